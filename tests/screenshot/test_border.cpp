// The selection border: resizing and moving limits, and its signal order.

#include "QDrawBorderDlg.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// Sent directly, the event is handled before the call returns, even though these widgets are never
// shown. The held buttons are passed explicitly because a move event has no button of its own.
void borderMove(QWidget* w, QPoint p, Qt::MouseButtons held)
{
    QMouseEvent move(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
}

// Hover at from, drag to to, release: the border's whole gesture.
void borderDrag(QDrawBorderDlg& b, QPoint from, QPoint to)
{
    borderMove(&b, from, Qt::NoButton);
    QTest::mousePress(&b, Qt::LeftButton, {}, from);
    // The halfway point makes each drag two moves: (200, 150) to (220, 160) passes through (210,
    // 155).
    borderMove(&b, (from + to) / 2, Qt::LeftButton);
    borderMove(&b, to, Qt::LeftButton);
    QTest::mouseRelease(&b, Qt::LeftButton, {}, to);
}
} // namespace

TEST(SelectionBorder, ResizeAndMoveLimits)
{
    // QRect's right and bottom are inclusive, so the left edge stops at 299 - 40 = 259, leaving a
    // width of 41. A minimum rectangle starting at 150 stops it earlier. A move ends at x = 1 on
    // the near side, but on the far side at 400 - 200 = 200, where the right edge is 399.
    struct Case { const char* name; QRect minRect; QPoint from, to; QRect expect; };
    // Border (100, 100) 200 x 100 in a 400 x 300 widget: right 299, bottom 199.
    const Case cases[] = {
        {"left edge stops 40 from the right", QRect(), {100, 149}, {390, 149}, QRect(QPoint(259, 100), QPoint(299, 199))},
        {"bottom edge stops 40 below the top", QRect(), {199, 199}, {199, 10}, QRect(QPoint(100, 100), QPoint(299, 140))},
        {"corner out to the widget border", QRect(), {299, 199}, {600, 500}, QRect(QPoint(100, 100), QPoint(399, 299))},
        {"never into the minimum rectangle", QRect(150, 120, 100, 50), {100, 149}, {390, 149}, QRect(QPoint(150, 100), QPoint(299, 199))},
        {"move stops inside the widget border (integer centres)", QRect(), {200, 150}, {-300, -300}, QRect(1, 1, 200, 100)},
        {"move keeps its size at the far side", QRect(), {200, 150}, {900, 900}, QRect(200, 200, 200, 100)},
    };
    for (const Case& c : cases) {
        // Each case gets a new widget, so one drag's result can't become the next one's start.
        QDrawBorderDlg b;
        b.resize(400, 300);
        b.setBorderRect(QPoint(100, 100), QSize(200, 100));
        b.setBorderMinRect(c.minRect);
        borderDrag(b, c.from, c.to);
        EXPECT_EQ(b.getSelectRect(), c.expect) << c.name;
    }
}

TEST(SelectionBorder, SignalsAndDisabledMove)
{
    QDrawBorderDlg b;
    b.resize(400, 300);
    b.setBorderRect(QPoint(100, 100), QSize(200, 100));
    QStringList log;
    QObject::connect(&b, &QDrawBorderDlg::emitPressMove, [&] { log << "press"; });
    QObject::connect(&b, &QDrawBorderDlg::emitBorderRect, [&](QRect) { log << "rect"; });
    QObject::connect(&b, &QDrawBorderDlg::emitMovedOrChanged, [&] { log << "done"; });
    borderDrag(b, {200, 150}, {220, 160});
    // Each of the two held moves gives a "rect". "press" comes with the first of them, not with
    // the button press: the plain click below logs only "done".
    EXPECT_EQ(log, QStringList({"press", "rect", "rect", "done"}));
    log.clear();
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(200, 150));
    EXPECT_EQ(log, QStringList({"done"}));

    // A right-button press starts no drag: moves keep hovering.
    log.clear();
    QTest::mousePress(&b, Qt::RightButton, {}, QPoint(220, 160));
    borderMove(&b, {250, 170}, Qt::RightButton);
    EXPECT_TRUE(log.isEmpty());
    QTest::mouseRelease(&b, Qt::RightButton, {}, QPoint(250, 170));

    // Moving disabled: inside shows the arrow and does nothing, handles still resize.
    b.setMoveEnable(false);
    // The earlier drag has moved the border by (20, 10), so the checks compare with its current
    // place.
    const QRect before = b.getSelectRect();
    borderDrag(b, {200, 170}, {250, 200});
    EXPECT_EQ(b.getSelectRect(), before);
    EXPECT_EQ(b.cursor().shape(), Qt::ArrowCursor);
    // The right edge goes from 319 to 349, short of the widget's limit of 399, so the full 30
    // pixels count.
    borderDrag(b, {before.right(), before.center().y()}, {before.right() + 30, before.center().y()});
    EXPECT_EQ(b.getSelectRect().width(), before.width() + 30);
}
