// The gesture manager driven through its slots as the gesture widget drives
// it: presses, drags, releases and keys over an 800 x 600 view.
#include "QZVGOGestureManager.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>

namespace {

const QSize kMgrView(800, 600);
int ownerA, ownerB;

QZVGOGestureSetting itemAt(double x, double y, double w, double h, void* owner = &ownerA)
{
    QZVGOGestureSetting s;
    s.x = x;
    s.y = y;
    s.width = w;
    s.height = h;
    s.pOwner = owner;
    return s;
}

QZVGOGestureData mgrDataOf(const QZVGOGestureSetting& s)
{
    QZVGOGestureData d;
    d.setGestureSetting(s);
    return d;
}

class GestureManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QObject::connect(&m, &QZVGOGestureManager::emitUpdateGestureData,
                         [this](QZVGOGestureSetting s) { updates.append(s); });
        QObject::connect(&m, &QZVGOGestureManager::emitCurrentGestureDataChange,
                         [this](QZVGOGestureSetting s) { selections.append(s); });
        QObject::connect(&m, &QZVGOGestureManager::emitGestureOperateStart, [this] { ++starts; });
        QObject::connect(&m, &QZVGOGestureManager::emitGestureOperateEnd, [this] { ++ends; });
    }

    void give(const QList<QZVGOGestureSetting>& items)
    {
        QList<QZVGOGestureData> list;
        for (const QZVGOGestureSetting& s : items)
            list.append(mgrDataOf(s));
        m.setGestureDatas(list);
    }

    // A fresh start: nothing drawn (a drawn item would keep priority at the press).
    void restart(const QList<QZVGOGestureSetting>& items)
    {
        m.setPaintDatas({});
        give(items);
    }

    void press(QPoint p) { m.GestureMousePressPoint(p, kMgrView); }

    void moveTo(QPointF p, Qt::KeyboardModifiers mods = Qt::NoModifier, QSize view = kMgrView)
    {
        QMouseEvent e(QEvent::MouseMove, p, p, Qt::NoButton, Qt::LeftButton, mods);
        m.GestureMouseMovePoint(&e, view);
    }

    void key(QEvent::Type type, int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent e(type, k, mods);
        if (type == QEvent::KeyPress)
            m.GestureKeyPressEvent(&e);
        else
            m.GestureKeyReleaseEvent(&e);
    }

    QZVGOGestureSetting last() const { return updates.isEmpty() ? QZVGOGestureSetting() : updates.last(); }

    QZVGOGestureManager m;
    QList<QZVGOGestureSetting> updates;
    QList<QZVGOGestureSetting> selections;
    int starts = 0;
    int ends = 0;
};

} // namespace

TEST_F(GestureManagerTest, CornerDragsKeepTheRatioWithTheLargerFactor)
{
    // 200 x 150 px at (200, 150); the factor is applied to both sides.
    struct Case { QZVGOMoveState handle; QPoint from; QPoint by; double x, y, w, h; };
    const Case cases[] = {
        { MoveRightBottom, { 400, 300 }, { 40, 10 }, 0.25, 0.25, 0.3, 0.3 },   // width 1.2 wins
        { MoveRightBottom, { 400, 300 }, { 10, 30 }, 0.25, 0.25, 0.3, 0.3 },   // height 1.2 wins
        { MoveRightBottom, { 400, 300 }, { -100, 0 }, 0.25, 0.25, 0.25, 0.25 }, // 0.5 loses to 1.0
        { MoveLeftTop, { 200, 150 }, { -40, -10 }, 0.2, 0.2, 0.3, 0.3 },       // bottom right stays
        { MoveRightTop, { 400, 150 }, { 20, -30 }, 0.25, 0.2, 0.3, 0.3 },      // bottom left stays
        { MoveLeftBottom, { 200, 300 }, { -20, 15 }, 0.225, 0.25, 0.275, 0.275 }, // equal factors
    };
    for (const Case& k : cases) {
        updates.clear();
        restart({ itemAt(0.25, 0.25, 0.25, 0.25) });
        press(k.from);
        moveTo(k.from + k.by);
        m.GestureMouseRelease(kMgrView);
        ASSERT_FALSE(updates.isEmpty()) << k.handle;
        const QZVGOGestureSetting s = last();
        EXPECT_NEAR(s.x, k.x, 1e-9) << k.handle << " by " << k.by.x() << "," << k.by.y();
        EXPECT_NEAR(s.y, k.y, 1e-9) << k.handle;
        EXPECT_NEAR(s.width, k.w, 1e-9) << k.handle;
        EXPECT_NEAR(s.height, k.h, 1e-9) << k.handle;
        EXPECT_FALSE(s.bTurned);
    }
}

TEST_F(GestureManagerTest, DraggingPastTheOppositeSideFlips)
{
    struct Case { QPoint from, to; double x, y, w, h; bool turned, mirrored; };
    const Case cases[] = {
        // Top-left past bottom-right: the old bottom-right corner is the new top-left.
        { { 200, 150 }, { 500, 400 }, 0.5, 0.5, 0.125, 0.125, true, false },
        { { 200, 225 }, { 450, 225 }, 0.5, 0.25, 0.0625, 0.25, false, true },     // left past right
        { { 300, 150 }, { 300, 350 }, 0.25, 0.5, 0.25, 50.0 / 600, true, true },  // top past bottom
        { { 300, 300 }, { 300, 100 }, 0.25, 100.0 / 600, 0.25, 50.0 / 600, true, true }, // bottom past top
    };
    for (const Case& k : cases) {
        updates.clear();
        QZVGOGestureSetting s = itemAt(0.25, 0.25, 0.25, 0.25);
        restart({ s });
        press(k.from);
        moveTo(k.to);
        m.GestureMouseRelease(kMgrView);
        ASSERT_FALSE(updates.isEmpty());
        const QZVGOGestureSetting r = last();
        EXPECT_NEAR(r.x, k.x, 1e-9) << k.to.x() << "," << k.to.y();
        EXPECT_NEAR(r.y, k.y, 1e-9);
        EXPECT_NEAR(r.width, k.w, 1e-9);
        EXPECT_NEAR(r.height, k.h, 1e-9);
        EXPECT_EQ(r.bTurned, k.turned);
        EXPECT_EQ(r.bMirrored, k.mirrored);
    }
    // Flags toggle from their values at the press: a turned item flipped again is upright.
    updates.clear();
    QZVGOGestureSetting turned = itemAt(0.25, 0.25, 0.25, 0.25);
    turned.bTurned = true;
    restart({ turned });
    press(QPoint(200, 150));
    moveTo(QPoint(500, 400));
    EXPECT_FALSE(last().bTurned);
    moveTo(QPoint(210, 160)); // back again within the same drag: no flip
    EXPECT_TRUE(last().bTurned);
}

TEST_F(GestureManagerTest, MagnetSnapsAMoveWithinNinePixelsOfTheBorder)
{
    m.setMagnetEable(true);
    // Left edge at 80 px; the body press point is away from every handle.
    struct Case { int by; double x; };
    const Case cases[] = { { -71, 0.0 }, { -70, 10.0 / 800 }, { -89, 0.0 }, { -75, 0.0 } };
    for (const Case& k : cases) {
        updates.clear();
        restart({ itemAt(0.1, 0.25, 0.25, 0.25) });
        press(QPoint(150, 250));
        moveTo(QPoint(150 + k.by, 250));
        m.GestureMouseRelease(kMgrView);
        ASSERT_FALSE(updates.isEmpty());
        EXPECT_NEAR(last().x, k.x, 0.0000001) << "moved by " << k.by;
    }
    // Without the magnet nothing snaps.
    m.setMagnetEable(false);
    restart({ itemAt(0.1, 0.25, 0.25, 0.25) });
    press(QPoint(150, 250));
    moveTo(QPoint(79, 250));
    EXPECT_NEAR(last().x, 9.0 / 800, 1e-12);
}

TEST_F(GestureManagerTest, OtherItemsAttractButTheMovedOneDoesNot)
{
    m.setMagnetEable(true);
    const QZVGOGestureSetting a = itemAt(0.1, 0.25, 0.25, 0.25, &ownerA); // 80..280 px
    const QZVGOGestureSetting b = itemAt(0.6, 0.7, 0.1, 0.1, &ownerB);    // left edge at 480 px
    QObject::connect(&m, &QZVGOGestureManager::emitPressSaveAllGestureDatas,
                     [&] { m.setAllGestureDatas({ mgrDataOf(a), mgrDataOf(b) }); });
    restart({ a });
    press(QPoint(150, 250));
    moveTo(QPoint(345, 250)); // right edge 5 px before B's left edge
    EXPECT_NEAR(last().x, 0.35, 0.0000001);
    // 6 px from where A was pressed: its own old place does not pull it back.
    moveTo(QPoint(156, 250));
    EXPECT_NEAR(last().x, 86.0 / 800, 1e-12);
}

TEST_F(GestureManagerTest, ControlSuspendsTheMagnetUntilReleased)
{
    m.setMagnetEable(true);
    give({ itemAt(0.1, 0.25, 0.25, 0.25) });
    press(QPoint(150, 250));
    // As the window system reports Control: without the modifier on the press,
    // with it on the release; Qt turns both around.
    key(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
    moveTo(QPoint(79, 250));
    EXPECT_NEAR(last().x, 9.0 / 800, 1e-12);
    key(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
    moveTo(QPoint(79, 250));
    EXPECT_NEAR(last().x, 0.0, 0.0000001);
    // Control held during the drag itself suspends it as well; losing the focus ends that.
    moveTo(QPoint(78, 250), Qt::ControlModifier);
    EXPECT_NEAR(last().x, 8.0 / 800, 1e-12);
    moveTo(QPoint(78, 250));
    EXPECT_NEAR(last().x, 8.0 / 800, 1e-12);
    m.GestureFocusOutEvent(nullptr);
    moveTo(QPoint(78, 250));
    EXPECT_NEAR(last().x, 0.0, 0.0000001);
}

TEST_F(GestureManagerTest, AnItemTurnedByAWholeTurnSnapsLikeAnUprightOne)
{
    m.setMagnetEable(true);
    // Right edge dragged to 5 px before the vertical centre line.
    for (int angle : { 0, 360, -360 }) {
        updates.clear();
        QZVGOGestureSetting s = itemAt(0.25, 0.25, 0.125, 0.25);
        s.angle = angle;
        restart({ s });
        press(QPoint(300, 225));
        moveTo(QPoint(395, 225));
        m.GestureMouseRelease(kMgrView);
        ASSERT_FALSE(updates.isEmpty()) << angle;
        EXPECT_NEAR(last().x, 0.25, 1e-9) << angle;
        EXPECT_NEAR(last().width, 0.25, 0.0000001) << angle;
    }
}

TEST_F(GestureManagerTest, ATurnedItemSnapsItsDraggedHandleOntoAMagnetLine)
{
    m.setMagnetEable(true);
    // 100 x 40 px around (400, 200), turned a quarter: its right handle is drawn at (400, 250).
    QZVGOGestureSetting s = itemAt(350.0 / 800, 0.3, 100.0 / 800, 40.0 / 600);
    s.angle = 90;
    give({ s });
    press(QPoint(400, 250));
    moveTo(QPoint(400, 295)); // 5 px above the view's horizontal centre line
    ASSERT_FALSE(updates.isEmpty());
    QZVGOGestureSetting r = last();
    EXPECT_NEAR(r.width, 150.0 / 800, 1e-6);
    EXPECT_NEAR(r.height, 40.0 / 600, 1e-6);
    QZVGOGestureData d = mgrDataOf(r);
    const QList<QPointF> pts = d.getPointListForAngle(&r, kMgrView, true);
    EXPECT_NEAR(pts.at(3).x(), 400, 1e-6); // right handle
    EXPECT_NEAR(pts.at(3).y(), 300, 1e-6);
    EXPECT_NEAR(pts.at(7).y(), 150, 1e-6); // the left handle stayed
}

TEST_F(GestureManagerTest, ArrowKeysStepOneResolutionPixelFixedItemsToo)
{
    QZVGOGestureSetting s = itemAt(0.25, 0.25, 0.25, 0.25);
    s.bFixed = true;
    give({ s });
    press(QPoint(250, 200));
    m.GestureMouseRelease(kMgrView);
    key(QEvent::KeyPress, Qt::Key_Right);
    EXPECT_DOUBLE_EQ(last().x, 0.25 + 1.0 / 800);
    key(QEvent::KeyPress, Qt::Key_Down);
    EXPECT_DOUBLE_EQ(last().y, 0.25 + 1.0 / 600);
    m.setResolution(QSize(1920, 1080));
    key(QEvent::KeyPress, Qt::Key_Left);
    EXPECT_DOUBLE_EQ(last().x, 0.25 + 1.0 / 800 - 1.0 / 1920);
    key(QEvent::KeyPress, Qt::Key_Up);
    EXPECT_DOUBLE_EQ(last().y, 0.25 + 1.0 / 600 - 1.0 / 1080);
    EXPECT_EQ(last().pOwner, &ownerA);
    // The drawn item follows.
    EXPECT_DOUBLE_EQ(m.paintDatas().first().gestureSetting().x, last().x);
    // A fixed item does not move by drag.
    const int before = updates.size();
    press(QPoint(250, 200));
    moveTo(QPoint(300, 250));
    m.GestureMouseRelease(kMgrView);
    EXPECT_EQ(updates.size(), before);
    EXPECT_EQ(ends, 0);
}

TEST_F(GestureManagerTest, AResizeToNothingKeepsOneResolutionPixel)
{
    m.setResolution(QSize(1000, 500));
    give({ itemAt(0.25, 0.25, 0.25, 0.25) });
    press(QPoint(400, 225));   // right handle
    moveTo(QPoint(200, 225));  // onto the left edge
    EXPECT_DOUBLE_EQ(last().width, 1.0 / 1000);
    EXPECT_NEAR(last().height, 0.25, 1e-9);
    m.GestureMouseRelease(kMgrView);
    restart({ itemAt(0.25, 0.25, 0.25, 0.25) });
    press(QPoint(400, 300));   // bottom-right corner onto the top-left one
    moveTo(QPoint(200, 150));
    EXPECT_DOUBLE_EQ(last().width, 1.0 / 1000);
    EXPECT_DOUBLE_EQ(last().height, 1.0 / 500);
}

TEST_F(GestureManagerTest, EmptyViewOrResolutionChangesNothing)
{
    give({ itemAt(0.25, 0.25, 0.25, 0.25) });
    press(QPoint(400, 225));
    moveTo(QPoint(300, 225), Qt::NoModifier, QSize(0, 600));
    moveTo(QPoint(300, 225), Qt::NoModifier, QSize(800, -1));
    EXPECT_TRUE(updates.isEmpty());
    m.setResolution(QSize(0, 0));
    moveTo(QPoint(200, 225)); // would need one resolution pixel
    key(QEvent::KeyPress, Qt::Key_Right);
    EXPECT_TRUE(updates.isEmpty());
    EXPECT_DOUBLE_EQ(m.currentData().gestureSetting().width, 0.25);
    EXPECT_DOUBLE_EQ(m.currentData().gestureSetting().x, 0.25);
}

TEST_F(GestureManagerTest, TextContentScaleFollowsTheSize)
{
    QZVGOGestureSetting s = itemAt(0.25, 0.25, 0.25, 0.25);
    s.bTextType = true;
    s.contentScale = QPointF(100, 80);
    give({ s });
    press(QPoint(400, 300));
    moveTo(QPoint(440, 310));
    EXPECT_NEAR(last().contentScale.x(), 120, 1e-6);
    EXPECT_NEAR(last().contentScale.y(), 96, 1e-6);
    EXPECT_NEAR(m.paintDatas().first().gestureSetting().contentScale.x(), 120, 1e-6);
    // Not for other items.
    m.GestureMouseRelease(kMgrView);
    restart({ itemAt(0.25, 0.25, 0.25, 0.25) });
    press(QPoint(400, 300));
    moveTo(QPoint(440, 310));
    EXPECT_EQ(last().contentScale, QPointF(100, 100));
}

TEST_F(GestureManagerTest, RotateDragAddsTheSweptAngle)
{
    // Square 600 x 600 view so the angle follows the mouse exactly.
    QZVGOGestureSetting s = itemAt(0.25, 0.25, 0.5, 0.5);
    give({ s });
    m.GestureMousePressPoint(QPoint(315, 300), QSize(600, 600)); // rotate handle
    QMouseEvent e(QEvent::MouseMove, QPointF(300, 315), QPointF(300, 315), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    m.GestureMouseMovePoint(&e, QSize(600, 600));
    EXPECT_EQ(last().angle, 90);
}

TEST_F(GestureManagerTest, PressChoosesAmongOverlappingItems)
{
    // B lies over A; A is the drawn (selected) item, B comes first in the hit list.
    const QZVGOGestureSetting a = itemAt(0.25, 0.25, 0.25, 0.25, &ownerA);
    const QZVGOGestureSetting b = itemAt(0.3, 0.3, 0.25, 0.25, &ownerB);
    QObject::connect(&m, &QZVGOGestureManager::emitMousePressGetGestureDatas, [&] { give({ b, a }); });
    m.setPaintDatas({ mgrDataOf(a) });
    press(QPoint(380, 200)); // body of both, outside A's centre square
    m.GestureMouseRelease(kMgrView);
    ASSERT_FALSE(selections.isEmpty());
    EXPECT_EQ(selections.last().pOwner, &ownerB);
    EXPECT_TRUE(selections.last().bSelected);
    ASSERT_EQ(m.paintDatas().size(), 1);
    EXPECT_EQ(m.paintDatas().first().gestureSetting().pOwner, &ownerB);

    m.setPaintDatas({ mgrDataOf(a) });
    press(QPoint(300, 225)); // A's centre square keeps A
    m.GestureMouseRelease(kMgrView);
    EXPECT_EQ(selections.last().pOwner, &ownerA);

    press(QPoint(10, 10)); // empty space deselects
    m.GestureMouseRelease(kMgrView);
    EXPECT_EQ(selections.last().pOwner, nullptr);
    EXPECT_TRUE(m.paintDatas().isEmpty());
    EXPECT_TRUE(m.currentData().isNull());
}

TEST_F(GestureManagerTest, ASecondPressDuringAPressIsIgnored)
{
    give({ itemAt(0.25, 0.25, 0.25, 0.25) });
    press(QPoint(250, 200));
    press(QPoint(10, 10));
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(selections.size(), 1);
    EXPECT_EQ(m.currentData().gestureSetting().pOwner, &ownerA);
    // A drag that began on empty space changes nothing but still ends an operation.
    m.GestureMouseRelease(kMgrView);
    press(QPoint(10, 10));
    moveTo(QPoint(20, 20));
    m.GestureMouseRelease(kMgrView);
    EXPECT_EQ(ends, 1);
}

TEST(GestureManagerCursor, CursorByStateAndAngle)
{
    QZVGOGestureManager m;
    struct Case { QZVGOMoveState state; int angle; Qt::CursorShape shape; };
    const Case cases[] = {
        { MoveLeft, 90, Qt::SizeVerCursor }, { MoveLeft, 0, Qt::SizeHorCursor },
        { MoveLeft, -90, Qt::SizeVerCursor }, { MoveRight, 180, Qt::SizeHorCursor },
        { MoveLeft, 45, Qt::SizeFDiagCursor }, { MoveLeft, 135, Qt::SizeBDiagCursor },
        { MoveLeftTop, 0, Qt::SizeFDiagCursor }, { MoveRightBottom, 22, Qt::SizeFDiagCursor },
        { MoveRightBottom, 23, Qt::SizeVerCursor }, { MoveLeftTop, 90, Qt::SizeBDiagCursor },
        { MoveLeftTop, 157, Qt::SizeHorCursor }, { MoveLeftTop, 158, Qt::SizeFDiagCursor },
        { MoveRightTop, 0, Qt::SizeBDiagCursor }, { MoveLeftBottom, 90, Qt::SizeFDiagCursor },
        { MoveTop, 0, Qt::SizeVerCursor }, { MoveBottom, 90, Qt::SizeHorCursor },
        { MoveTop, 400, Qt::SizeBDiagCursor }, { MoveBody, 30, Qt::SizeAllCursor },
        { MoveNone, 0, Qt::ArrowCursor },
    };
    for (const Case& k : cases)
        EXPECT_EQ(m.getCursorFromMouseMoveState(k.state, k.angle).shape(), k.shape) << k.state << " at " << k.angle;
    // The rotate cursor is the resource picture, hot spot in the middle.
    const QCursor rotate = m.getCursorFromMouseMoveState(MoveRotate, 0);
    EXPECT_EQ(rotate.shape(), Qt::BitmapCursor);
    EXPECT_EQ(rotate.hotSpot(), QPoint(rotate.pixmap().width() / 2, rotate.pixmap().height() / 2));
}
