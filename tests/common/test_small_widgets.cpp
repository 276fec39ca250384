/*
 * Exercises the small custom widgets one by one: level meter, hotkey field, fading tip, tooltip
 * popup, on/off switch, slider and status toolbar. Input is synthetic: key, mouse and focus events
 * are sent directly, and private slots are invoked by name, so most results can be read at once.
 * Where time matters, a test either calls the tick itself, waits for an animation to stop, or lets
 * a timer look into a modal loop. Geometry is compared with numbers that follow from picture sizes
 * or from the sizes set in the test.
 */
#include "QCustomToolTip.h"
#include "QKeyListenerLineEdit.h"
#include "QLumpProgress.h"
#include "QProjectConfig.h"
#include "QStatusToolbar.h"
#include "QSwitchButtonOnOff.h"
#include "QZVBaseButton.h"
#include "ZvTestSupport.h"

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QLabel>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

QString resSmallWidgets(const QString& path)
{
    return QZVProjectPath::getResourcePath(QString()) + path;
}

// The content is plain grey because the widgets under test derive their geometry from the size
// alone.
QImage strip(int w, int h, const QString& path)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::gray);
    img.save(path);
    return img;
}

} // namespace

TEST(LevelMeter, VerticalColourMeterLightsFromTheBottom)
{
    QLumpProgress meter;
    meter.setOrientation(Qt::Vertical);
    meter.resize(10, 36);
    meter.setValue(0.5);
    // A lump of 5 px plus a 2 px gap makes a step of 7, and 36 / 7 gives 5 slots. Half of 5 is
    // 2.5, which lights 3.
    EXPECT_EQ(5, meter.slotCount());
    EXPECT_EQ(3, meter.litCount());
    EXPECT_EQ(50, meter.value());

    const QImage shot = meter.grab().toImage();
    // Slot i spans y = 31 - 7i .. 35 - 7i.
    for (int i = 0; i < 5; ++i) {
        // The middle row of slot i: 33 for the lowest slot, 5 for the highest.
        const QColor c = shot.pixelColor(5, 33 - 7 * i);
        SCOPED_TRACE(i);
        if (i < 3)
            EXPECT_EQ(QColor(255, 0, 0), c);
        else
            EXPECT_EQ(QColor(0, 0, 0), c);
    }
    // Gaps between lumps and the leftover at the top stay unpainted.
    const QColor window = meter.palette().color(QPalette::Window);
    // Slot 0 begins at 31 and slot 1 ends at 28, so row 29 is in the gap between them.
    EXPECT_EQ(window, shot.pixelColor(5, 29));
    EXPECT_EQ(window, shot.pixelColor(5, 1));
}

TEST(LevelMeter, LevelsValuesAndDegenerateGeometry)
{
    QLumpProgress meter;
    meter.setOrientation(Qt::Vertical);
    meter.resize(10, 36);
    // A double is a fraction of full scale and is limited to 0 to 1, while an integer is taken as
    // the percentage itself: 0.5 gave 50, 37 stays 37, and 0.004 is 0.4 percent and becomes 0.
    meter.setValue(1.7);
    EXPECT_EQ(5, meter.litCount());
    meter.setValue(-0.3);
    EXPECT_EQ(0, meter.litCount());
    meter.setValue(37);
    EXPECT_EQ(37, meter.value());
    meter.setValue(0.004);
    EXPECT_EQ(0, meter.value());

    meter.resize(10, 6); // shorter than one lump plus gap
    EXPECT_EQ(0, meter.slotCount());

    // A zero or negative step never divides: nothing is drawn.
    meter.resize(10, 36);
    // The lump of 5 plus a space of -5 gives a step of exactly 0.
    meter.setLumpSpace(-5);
    meter.setValue(1.0);
    EXPECT_EQ(0, meter.slotCount());
    EXPECT_EQ(0, meter.litCount());
    // Forces a paint with that zero step.
    meter.grab();

    QLumpProgress r;
    r.setOrientation(Qt::Vertical);
    r.resize(20, 40);
    r.setRadius(100);
    // Limited to half the 5 px lump, rounded down. The negative value that follows leaves it at 2.
    EXPECT_EQ(2, r.radius());
    r.setRadius(-1);
    EXPECT_EQ(2, r.radius());
}

TEST(LevelMeter, ImagesSetLumpSizeAndCrossSize)
{
    QLumpProgress meter;
    meter.setOrientation(Qt::Vertical);
    meter.setBottomImage(resSmallWidgets("/image/lunp_bottom.png"));
    EXPECT_EQ(5, meter.lumpSize()); // one image is not enough
    meter.setTopImage(resSmallWidgets("/image/lunp_top.png"));
    const QImage lump(resSmallWidgets("/image/lunp_top.png"));
    // Pictures are shown at half their size; the height sets the lump and the width sets the
    // meter's fixed cross size.
    EXPECT_EQ(lump.height() / 2, meter.lumpSize());
    EXPECT_EQ(lump.width() / 2, meter.width());
    // A missing image falls back to colours and keeps the geometry.
    meter.setTopImage(resSmallWidgets("/image/no-such.png"));
    EXPECT_EQ(lump.height() / 2, meter.lumpSize());
}

TEST(HotkeyEdit, ReportsCombinationsButNotLoneModifiers)
{
    // A signal spy can record arguments of these types only if they are registered, so this comes
    // before the spy is built.
    qRegisterMetaType<Qt::Key>("Qt::Key");
    qRegisterMetaType<Qt::KeyboardModifiers>("Qt::KeyboardModifiers");
    QKeyListenerLineEdit edit;
    QSignalSpy spy(&edit, &QKeyListenerLineEdit::eimtShortcutChange);
    for (Qt::Key k : {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_Meta})
        QTest::keyPress(&edit, k);
    QKeyEvent unknown(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier);
    QApplication::sendEvent(&edit, &unknown);
    EXPECT_EQ(0, spy.count());
    // Holding Shift reports nothing by itself; the F5 that follows carries it as a modifier, so
    // the whole chord makes one signal.
    QTest::keyPress(&edit, Qt::Key_Shift, Qt::ShiftModifier);
    QTest::keyPress(&edit, Qt::Key_F5, Qt::ShiftModifier);
    ASSERT_EQ(1, spy.count());
    EXPECT_EQ(Qt::Key_F5, spy.at(0).at(0).value<Qt::Key>());
    EXPECT_EQ(Qt::KeyboardModifiers(Qt::ShiftModifier), spy.at(0).at(1).value<Qt::KeyboardModifiers>());
    QTest::keyPress(&edit, Qt::Key_A);
    ASSERT_EQ(2, spy.count());
    EXPECT_EQ(Qt::KeyboardModifiers(Qt::NoModifier), spy.at(1).at(1).value<Qt::KeyboardModifiers>());
}

TEST(HotkeyEdit, MouseSelectsAllAndFocusPausesHotkeys)
{
    QKeyListenerLineEdit edit;
    edit.setText("Ctrl+F1");
    // Puts the cursor inside the text with nothing selected, so a full selection afterwards must
    // come from the click.
    edit.setCursorPosition(2);
    QTest::mouseClick(&edit, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    EXPECT_EQ("Ctrl+F1", edit.selectedText());

    QSignalSpy focus(&edit, &QKeyListenerLineEdit::emitFocusState);
    // Focus events are sent by hand, so the test does not depend on the desktop activating a
    // window. The signal carries false on gaining focus and true on losing it.
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(&edit, &in);
    ASSERT_EQ(1, focus.count());
    EXPECT_FALSE(focus.at(0).at(0).toBool());
    EXPECT_EQ("Ctrl+F1", edit.selectedText());
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&edit, &out);
    ASSERT_EQ(2, focus.count());
    EXPECT_TRUE(focus.at(1).at(0).toBool());
    // Losing focus also clears the selection and moves the cursor to the start.
    EXPECT_FALSE(edit.hasSelectedText());
    EXPECT_EQ(0, edit.cursorPosition());
}

TEST(FadingTip, HoldsFadesAndHidesOnTheLastTick)
{
    QWidget host;
    host.resize(600, 400);
    // Owned by the host and destroyed with it.
    QTipWidget* tip = new QTipWidget(&host);
    tip->SetHoldTime(3000);
    tip->SetGradientTime(1000);
    tip->SetInterval(40);
    tip->resize(488, 50);
    // Showing the host shows its child, and that starts the tip's countdown.
    host.show();
    ASSERT_TRUE(tip->isVisible());
    EXPECT_TRUE(tip->timer()->isActive());
    // The label sits centred on the plate.
    EXPECT_EQ((488 - tip->label()->width()) / 2, tip->label()->x());

    // 3000 ms at 40 ms a tick is 75 ticks, and the fade covers the last 1000 ms, or 25 ticks.
    // After tick 50 there are 1000 ms left and the factor is still 1; after tick 51 it is 960 /
    // 1000 = 0.96. The event loop does not run here, so the real timer adds no ticks of its own.
    for (int i = 1; i <= 74; ++i) {
        QMetaObject::invokeMethod(tip, "OnTimer");
        if (i == 50)
            EXPECT_DOUBLE_EQ(1.0, tip->opacityFactor());
        if (i == 51) {
            EXPECT_DOUBLE_EQ(0.96, tip->opacityFactor());
            // The plate's full alpha is 170, so 163.2 rounds to 163.
            EXPECT_EQ(qRound(170 * 0.96), tip->plateColor().alpha());
        }
    }
    EXPECT_TRUE(tip->isVisible());
    // Tick 75 uses up the time: the tip hides, stops its timer and sets the factor back to 1 for
    // the next showing.
    QMetaObject::invokeMethod(tip, "OnTimer");
    EXPECT_FALSE(tip->isVisible());
    EXPECT_FALSE(tip->timer()->isActive());
    EXPECT_DOUBLE_EQ(1.0, tip->opacityFactor());

    // Shown again: a fresh full hold.
    tip->show();
    EXPECT_EQ(3000, tip->remainingTime());
    EXPECT_EQ(170, tip->plateColor().alpha());

    // No hold time: never hides by itself.
    tip->hide();
    tip->SetHoldTime(0);
    tip->show();
    EXPECT_FALSE(tip->timer()->isActive());
}

TEST(ToolTipPopup, SizesFromTheTextAndClosesOnPlainKeys)
{
    QCustomToolTip tip;
    tip.setTextSize(QSize(280, 30));
    tip.setText("Edit failed. The file name is duplicated.");
    tip.show();
    // The text size plus 20 px on every side: 280 + 40 by 30 + 40. The label sits 5 px lower than
    // that border.
    EXPECT_EQ(QSize(320, 70), tip.size());
    EXPECT_EQ(QPoint(20, 25), tip.label()->pos());
    EXPECT_TRUE(tip.closeTimer()->isActive());
    EXPECT_EQ(1500, tip.closeTimer()->interval());
    EXPECT_EQ(QColor(0, 0, 0), tip.label()->palette().color(QPalette::WindowText));

    QWidget other;
    // The tip watches keys through an event filter, so it reacts to keys sent to another widget.
    // Shift+A and Shift alone leave it open; a plain A closes it.
    other.installEventFilter(&tip);
    QKeyEvent shiftA(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, "A");
    QApplication::sendEvent(&other, &shiftA);
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    QApplication::sendEvent(&other, &shift);
    EXPECT_TRUE(tip.isVisible());
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(&other, &a);
    EXPECT_FALSE(tip.isVisible());
}

TEST(ToolTipPopup, PopupRunsModallyAndTakesStayOnTop)
{
    QWidget parent;
    parent.setWindowFlags(parent.windowFlags() | Qt::WindowStaysOnTopHint);
    Qt::WindowFlags seen;
    QSize seenSize;
    // popup() blocks until the tip closes, so flags and size are read from inside its loop at 100
    // ms, well before the 1500 ms timeout.
    QTimer::singleShot(100, [&] {
        if (auto* tip = qobject_cast<QCustomToolTip*>(QApplication::activeModalWidget())) {
            seen = tip->windowFlags();
            seenSize = tip->size();
        }
    });
    QElapsedTimer t;
    t.start();
    const int r = QCustomToolTip::popup(&parent, QPoint(10, 10), QString(), resSmallWidgets("/image/common/rect.png"), QSize(0, 30));
    EXPECT_EQ(0, r);
    // Below the 1500 ms interval on purpose, since Qt's default timers may fire slightly early.
    EXPECT_GE(t.elapsed(), 1400);
    EXPECT_TRUE(seen & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(QSize(340, 53), seenSize);
}

TEST(SwitchButton, GeometryFromTheStripsAndStateChanges)
{
    zvtest::TempHome home;
    strip(200, 60, home.path() + "/track.png");
    strip(24, 24, home.path() + "/knob.png");
    QSwitchButtonOnOff sw;
    sw.SetBottomImage(home.path() + "/track.png");
    sw.SetTopImage(home.path() + "/knob.png");
    // The strips hold four states side by side and are shown at half size: 200 / 4 / 2 = 25 by 60
    // / 2 = 30. The knob becomes 3 by 12, so it rests at y (30 - 12) / 2 = 9, at x 1 when off and
    // 25 - 3 - 1 = 21 when on.
    EXPECT_EQ(QSize(25, 30), sw.size());
    EXPECT_EQ(QPoint(1, 9), sw.offPosition());
    EXPECT_EQ(QPoint(21, 9), sw.onPosition());
    EXPECT_EQ(sw.offPosition(), sw.knobPosition());

    // emitClicked is overloaded, so the bool version has to be named.
    QSignalSpy clicked(&sw, qOverload<bool>(&QSwitchButtonOnOff::emitClicked));
    sw.SetCurrentState(true);
    EXPECT_TRUE(sw.GetCurrentState());
    // The state changes at once while the knob slides, so its position can be compared only after
    // the animation stops. Setting the state from code emits nothing.
    QTRY_COMPARE_WITH_TIMEOUT(sw.animation()->state(), QAbstractAnimation::Stopped, 2000);
    EXPECT_EQ(sw.onPosition(), sw.knobPosition());
    EXPECT_EQ(0, clicked.count());

    // Press, then release outside: nothing flips.
    sw.show();
    QTest::mousePress(&sw, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // The release event below still says (5, 5), inside the switch. Moving the real cursor away is
    // what makes it count as outside.
    QCursor::setPos(sw.mapToGlobal(QPoint(200, 200)));
    QTest::mouseRelease(&sw, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(sw.GetCurrentState());
    EXPECT_EQ(0, clicked.count());
    EXPECT_EQ(0, sw.look());
    // Press and release on it: turns off, tells once, the knob slides back.
    QCursor::setPos(sw.mapToGlobal(QPoint(5, 5)));
    QTest::mousePress(&sw, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(&sw, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(sw.GetCurrentState());
    ASSERT_EQ(1, clicked.count());
    EXPECT_FALSE(clicked.at(0).at(0).toBool());
    QTRY_COMPARE_WITH_TIMEOUT(sw.animation()->state(), QAbstractAnimation::Stopped, 2000);
    EXPECT_EQ(sw.offPosition(), sw.knobPosition());
    EXPECT_EQ(3, sw.look());
    // Switched on again and the spy cleared, so that a click wrongly taken while disabled would
    // show both as a flip and as a signal.
    sw.SetCurrentState(true);
    QTRY_COMPARE_WITH_TIMEOUT(sw.animation()->state(), QAbstractAnimation::Stopped, 2000);
    clicked.clear();

    // Disabled: presses and releases do nothing.
    sw.setEnabled(false);
    QCursor::setPos(sw.mapToGlobal(QPoint(5, 5)));
    QTest::mouseClick(&sw, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(sw.GetCurrentState());
    EXPECT_EQ(0, clicked.count());

    // A missing file leaves no frames and a warning.
    sw.SetBottomImage(home.path() + "/missing.png");
    // Paints once with no track frames to draw.
    sw.grab();
}

TEST(SwitchButton, DisabledSliderSwapsFillAndThumb)
{
    QSliderDisabled slider;
    slider.setBtnImage(resSmallWidgets("/image/common/slider_btn.png"));
    // The thumb has to exist before its state can be read through the pointer.
    ASSERT_TRUE(slider.getButton());
    slider.setEnabled(false);
    EXPECT_FALSE(slider.isEnabled());
    EXPECT_EQ(3, slider.getButton()->getBtnState());
    EXPECT_FALSE(slider.getButton()->isEnabled());
    // A repeated disable must change nothing: the thumb stays in state 3, and enabling still
    // brings it back to 0.
    slider.setEnabled(false);
    EXPECT_EQ(3, slider.getButton()->getBtnState());
    slider.setEnabled(true);
    EXPECT_TRUE(slider.isEnabled());
    EXPECT_EQ(0, slider.getButton()->getBtnState());
}

TEST(StatusToolbar, DarkFixedPanelHidesOnDeactivation)
{
    QStatusToolbar bar;
    EXPECT_EQ(QSize(100, 30), bar.size());
    EXPECT_EQ(QBaseDrawWidget::NoStretch, bar.stretchPolicy());
    EXPECT_EQ(0, bar.moveTopHeight());
    EXPECT_EQ(QColor(24, 24, 24), bar.getBackgrounColor());
    EXPECT_EQ("QStatusToolbar", bar.objectName());
    bar.show();
    // Sent by hand, so hiding does not depend on another window really taking the focus.
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&bar, &deactivate);
    EXPECT_FALSE(bar.isVisible());
}
