/*
 * Drives a time edit that has its own up and down buttons made from images. The tests cover three
 * things: where the buttons are placed, how steps and typed text are reported as strings, and how
 * a held button repeats until it is released. Signals are emitted directly on the buttons and the
 * inner line edit, so no real mouse or keyboard input is needed. The repeat test depends on real
 * elapsed time and has to keep the event loop running.
 */
#include "QZVBaseButton.h"
#include "QZVTimeEdit.h"
#include "ZvTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

namespace {
QString arrowImage(const QTemporaryDir& dir)
{
    QImage img(128, 30, QImage::Format_ARGB32); // 16 x 15 buttons
    img.fill(Qt::gray);
    const QString p = dir.path() + "/arrow.png";
    img.save(p);
    return p;
}
} // namespace

TEST(TimeEdit, ButtonsStayWhereFirstPlaced)
{
    QTemporaryDir dir;
    QZVTimeEdit t(QTime(1, 2, 3));
    EXPECT_EQ(QTime(1, 2, 3), t.time());
    t.resize(100, 30);
    t.setBtnMargins(-1, 0, 2, 0);
    t.setUpAndDownBtnImage(arrowImage(dir), arrowImage(dir), true);
    ASSERT_NE(nullptr, t.upButton());
    t.resetBtnLocation();
    // 100 wide, less the 16 px button and the right margin of 2, gives 82. At a width of 120 the
    // same sum would give 102, yet the buttons keep their first place.
    EXPECT_EQ(82, t.upButton()->x());
    EXPECT_EQ(82, t.downButton()->x());
    EXPECT_EQ(15, t.downButton()->y());
    t.resize(120, 30);
    t.resetBtnLocation();
    EXPECT_EQ(82, t.upButton()->x());

    // An image that cannot be loaded removes both buttons, even those set up before.
    t.setUpAndDownBtnImage(dir.path() + "/missing.png", QString(), true);
    EXPECT_EQ(nullptr, t.upButton());
    EXPECT_EQ(nullptr, t.downButton());
}

TEST(TimeEdit, EditsAndStepsAreReported)
{
    QZVTimeEdit t;
    t.setDisplayFormat("HH:mm:ss");
    t.setTime(QTime(0, 0, 10));
    t.setCurrentSection(QDateTimeEdit::SecondSection);
    // The spy is attached after setTime, so only the step and the typed text are counted.
    QSignalSpy edited(&t, &QZVDateTimeEdit::emitTimeEdited);
    t.stepBy(1);
    ASSERT_EQ(1, edited.count());
    EXPECT_EQ("00:00:11", edited.last()[0].toString());
    // Typing in the inner line edit reports each keystroke.
    QLineEdit* le = t.findChild<QLineEdit*>();
    ASSERT_NE(nullptr, le);
    // Emitting the signal leaves the line edit's own text alone; the unfinished string is passed
    // on as it is.
    emit le->textEdited("00:00:1");
    EXPECT_EQ(2, edited.count());
    EXPECT_EQ("00:00:1", edited.last()[0].toString());
}

TEST(TimeEdit, HeldButtonRepeatsAndStops)
{
    QTemporaryDir dir;
    QZVTimeEdit t;
    t.setDisplayFormat("ss"); // one section: every step is a second
    t.resize(100, 30);
    t.setUpAndDownBtnImage(arrowImage(dir), arrowImage(dir), true);
    t.show();
    emit t.upButton()->pressed();
    emit t.upButton()->pressed(); // a second press restarts, never doubles, the timer
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 1050) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    emit t.upButton()->released();
    const int secs = QTime(0, 0).secsTo(t.time());
    // The range leaves room for timer jitter. Two timers at this rate would give at least 6 steps.
    EXPECT_GE(secs, 3);
    EXPECT_LE(secs, 5);
    timer.restart();
    while (timer.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(secs, QTime(0, 0).secsTo(t.time()));
}
