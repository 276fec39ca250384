// Item geometry of the overlay editor: rotations, the point test, the hit
// test with its fixed order, snapping points and drawing data.
#include "QZVGOArithmeticClass.h"
#include "QZVGOGestureData.h"

#include <gtest/gtest.h>

#include <cmath>

using Arith = QZVGOArithmeticClass;

namespace {

const QSize kView(800, 600);

// 200 x 150 pixels at (200, 150) in an 800 x 600 view; centre (300, 225).
QZVGOGestureSetting quarterItem(int angle = 0)
{
    QZVGOGestureSetting s;
    s.x = 0.25;
    s.y = 0.25;
    s.width = 0.25;
    s.height = 0.25;
    s.angle = angle;
    s.pOwner = reinterpret_cast<void*>(0x1);
    return s;
}

QZVGOGestureData dataOf(const QZVGOGestureSetting& s)
{
    QZVGOGestureData d;
    d.setGestureSetting(s);
    return d;
}

QList<int> statesOf(const QZVGOPaintData& pd)
{
    QList<int> out;
    for (const QZVGOPaintPoint& p : pd.points)
        out << p.state;
    return out;
}

} // namespace

TEST(GestureArithmetic, SweptAngleIsClockwisePositiveWithinHalfTurn)
{
    struct Case { QPointF a, b; double degrees; };
    const QPointF c(0, 0);
    const Case cases[] = {
        { { 10, 0 }, { 0, 10 }, 90 },     // right to below: clockwise on screen
        { { 0, 10 }, { 10, 0 }, -90 },
        { { 10, 0 }, { 10, 10 }, 45 },
        // From 170 to -170 degrees is a short clockwise turn, not -340.
        { { -9.8481, 1.7365 }, { -9.8481, -1.7365 }, 20 },
        { { -9.8481, -1.7365 }, { -9.8481, 1.7365 }, -20 },
    };
    for (const Case& k : cases)
        EXPECT_NEAR(Arith::RotateAngleF(k.a, k.b, c), k.degrees, 0.01) << k.a.x() << "," << k.a.y();
    // Half a turn lands on the boundary, never beyond it.
    EXPECT_NEAR(std::fabs(Arith::RotateAngleF(QPointF(10, 0), QPointF(-10, 0), c)), 180.0, 1e-6);
    EXPECT_NEAR(Arith::RotateAngle(QPoint(110, 100), QPoint(100, 110), QPoint(100, 100)), 90, 1e-6);
}

TEST(GestureArithmetic, RotationsTurnClockwiseAndRoundOrTruncate)
{
    QPointF f;
    Arith::RotateFromAngleF(f, QPointF(10, 0), QPointF(0, 0), 90);
    EXPECT_NEAR(f.x(), 0, 1e-6);
    EXPECT_NEAR(f.y(), 10, 1e-6);
    // (8.66, 4.9999999999): with the editor's pi the sine of 30 degrees falls
    // just short of 0.5, so the truncating variant gives 4 where rounding gives 5.
    QPoint p;
    Arith::RotateFromAngle(p, QPoint(10, 0), QPoint(0, 0), 30);
    EXPECT_EQ(p, QPoint(8, 4));
    Arith::RotateFromDegree(&p, QPoint(10, 0), QPoint(0, 0), Arith::degreeToRadian(30));
    EXPECT_EQ(p, QPoint(9, 5));
    // The editor's constants, not the full-precision ones.
    EXPECT_DOUBLE_EQ(Arith::degreeToRadian(180), 3.1415926535);
}

TEST(GestureArithmetic, PointInSquareCountsLeftTopBottomButNotRight)
{
    QPointF sq[4] = { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } };
    struct Case { QPointF p; bool inside; };
    const Case cases[] = {
        { { 5, 5 }, true }, { { 0, 5 }, true }, { { 5, 0 }, true }, { { 5, 10 }, true },
        { { 10, 5 }, false }, { { 11, 5 }, false }, { { 5, -0.1 }, false }, { { 5, 10.1 }, false },
    };
    for (const Case& k : cases)
        EXPECT_EQ(Arith::pointIsIntoRect(k.p, sq), k.inside) << k.p.x() << "," << k.p.y();
    // The integer form tests the same way.
    QPoint isq[4] = { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } };
    EXPECT_TRUE(Arith::pointIsIntoRect(QPoint(0, 5), isq));
    EXPECT_FALSE(Arith::pointIsIntoRect(QPoint(10, 5), isq));
}

TEST(GestureHitTest, EveryHandleOfAPlainItem)
{
    const QZVGOGestureData d = dataOf(quarterItem());
    struct Case { QPoint p; QZVGOMoveState state; };
    const Case cases[] = {
        { { 200, 150 }, MoveLeftTop }, { { 300, 150 }, MoveTop }, { { 400, 150 }, MoveRightTop },
        { { 400, 225 }, MoveRight }, { { 400, 300 }, MoveRightBottom }, { { 300, 300 }, MoveBottom },
        { { 200, 300 }, MoveLeftBottom }, { { 200, 225 }, MoveLeft },
        { { 315, 225 }, MoveRotate },  // 15 px right of the centre, inside the body
        { { 250, 200 }, MoveBody }, { { 100, 100 }, MoveNone },
        // The top-right hit square spans x 395..405: its left side is in, its right side out.
        { { 395, 150 }, MoveRightTop }, { { 405, 150 }, MoveNone }, { { 400, 145 }, MoveRightTop },
    };
    for (const Case& k : cases)
        EXPECT_EQ(d.getMoveStateFromMouseMovePoint(k.p, kView, false), k.state) << k.p.x() << "," << k.p.y();
}

TEST(GestureHitTest, NegativeAngleIsTakenBackCorrectly)
{
    // A handle drawn at -30 degrees is found where it is drawn, as at 330.
    for (int angle : { -30, 330, 390 }) {
        QZVGOGestureSetting s = quarterItem(angle);
        QZVGOGestureData d = dataOf(s);
        const QList<QPointF> pts = d.getPointListForAngle(&s, kView, true);
        ASSERT_EQ(pts.size(), 9);
        EXPECT_EQ(d.getMoveStateFromMouseMovePoint(pts.at(2).toPoint(), kView, false), MoveRightTop) << angle;
        EXPECT_EQ(d.getMoveStateFromMouseMovePoint(pts.at(6).toPoint(), kView, false), MoveLeftBottom) << angle;
    }
}

TEST(GestureHitTest, FixedOrderOnSmallItems)
{
    // 4 x 4 pixels: every hit square covers the middle point.
    QZVGOGestureSetting s = quarterItem();
    s.width = 4.0 / 800;
    s.height = 4.0 / 600;
    const QPoint middle(202, 152);
    EXPECT_EQ(dataOf(s).getMoveStateFromMouseMovePoint(middle, kView, false), MoveTop);
    s.bKeepRatio = true; // no edge squares: the bottom-left corner comes first
    EXPECT_EQ(dataOf(s).getMoveStateFromMouseMovePoint(middle, kView, false), MoveLeftBottom);
}

TEST(GestureHitTest, MissingHandlesAndCentreOnly)
{
    QZVGOGestureSetting keep = quarterItem();
    keep.bKeepRatio = true;
    EXPECT_EQ(dataOf(keep).getMoveStateFromMouseMovePoint(QPoint(300, 150), kView, false), MoveBody);
    EXPECT_EQ(dataOf(keep).getMoveStateFromMouseMovePoint(QPoint(400, 300), kView, false), MoveRightBottom);

    QZVGOGestureSetting fixedAngle = quarterItem();
    fixedAngle.bRotatable = false;
    EXPECT_EQ(dataOf(fixedAngle).getMoveStateFromMouseMovePoint(QPoint(315, 225), kView, false), MoveBody);

    const QZVGOGestureData d = dataOf(quarterItem());
    EXPECT_EQ(d.getMoveStateFromMouseMovePoint(QPoint(250, 200), kView, true), MoveNone);
    EXPECT_EQ(d.getMoveStateFromMouseMovePoint(QPoint(302, 228), kView, true), MoveBody);
    EXPECT_EQ(d.getMoveStateFromMouseMovePoint(QPoint(400, 300), kView, true), MoveRightBottom);
}

TEST(GestureGeometry, SnapPointLists)
{
    QZVGOGestureSetting s = quarterItem();
    const QZVGOGestureData d = dataOf(s);
    EXPECT_TRUE(d.getNearPointList(&s, kView, MoveNone).isEmpty());
    EXPECT_TRUE(d.getNearPointList(&s, kView, MoveRotate).isEmpty());
    EXPECT_TRUE(d.getNearPointList(nullptr, kView, MoveBody).isEmpty());
    const QList<QPointF> body = d.getNearPointList(&s, kView, MoveBody);
    const QList<QPointF> want = { { 0.25, 0.25 }, { 0.5, 0.25 }, { 0.25, 0.5 }, { 0.5, 0.5 }, { 0.375, 0.375 } };
    ASSERT_EQ(body.size(), want.size());
    for (int i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(body.at(i).x(), want.at(i).x(), 1e-12) << i;
        EXPECT_NEAR(body.at(i).y(), want.at(i).y(), 1e-12) << i;
    }
    const QList<QPointF> bottom = d.getNearPointList(&s, kView, MoveBottom);
    ASSERT_EQ(bottom.size(), 1);
    EXPECT_NEAR(bottom.first().x(), 0.375, 1e-12);
    EXPECT_NEAR(bottom.first().y(), 0.5, 1e-12);

    // Turned a quarter clockwise the top-left corner sits at the top right of the centre.
    QZVGOGestureSetting turned = quarterItem(90);
    const QList<QPointF> px = d.getPointListForAngle(&turned, kView, true);
    EXPECT_NEAR(px.at(0).x(), 375, 1e-6);
    EXPECT_NEAR(px.at(0).y(), 125, 1e-6);
    // An empty view has no normalised points instead of infinite ones.
    EXPECT_TRUE(d.getNearPointList(&s, QSize(0, 600), MoveBody).isEmpty());
    EXPECT_TRUE(d.getPointListForAngle(&s, QSize(800, 0), false).isEmpty());
}

TEST(GestureGeometry, PaintDataOfPlainKeepRatioAndFixedAngleItems)
{
    QZVGOGestureData plain = dataOf(quarterItem());
    plain.setMoveState(MoveRight);
    const QZVGOPaintData pd = plain.getGesturePaintData(kView);
    EXPECT_EQ(statesOf(pd), (QList<int>{ 1, 7, 4, 6, 5, 8, 2, 3, 9, 10 }));
    ASSERT_EQ(pd.lines.size(), 9); // eight frame pieces and the rotate connector
    for (const QZVGOPaintPoint& p : pd.points)
        EXPECT_EQ(p.bHighlight, p.state == MoveRight) << p.state;
    // The top-left piece runs between the handle circles.
    ASSERT_EQ(pd.lines.at(0).size(), 2);
    EXPECT_EQ(pd.lines.at(0).at(0), QPointF(205, 150));
    EXPECT_EQ(pd.lines.at(0).at(1), QPointF(295, 150));
    // Connector from the centre handle to the rotate handle.
    EXPECT_EQ(pd.lines.at(8).at(0), QPointF(305, 225));
    EXPECT_EQ(pd.lines.at(8).at(1), QPointF(310, 225));

    QZVGOGestureSetting k = quarterItem();
    k.bKeepRatio = true;
    const QZVGOPaintData kd = dataOf(k).getGesturePaintData(kView);
    EXPECT_EQ(statesOf(kd), (QList<int>{ 1, 4, 5, 2, 9, 10 }));
    ASSERT_EQ(kd.lines.size(), 5);
    // Bottom-left piece: up the left side to the top-left point.
    ASSERT_EQ(kd.lines.at(3).size(), 2);
    EXPECT_EQ(kd.lines.at(3).at(0), QPointF(200, 295));
    EXPECT_EQ(kd.lines.at(3).at(1), QPointF(200, 155));

    QZVGOGestureSetting n = quarterItem();
    n.bRotatable = false;
    const QZVGOPaintData nd = dataOf(n).getGesturePaintData(kView);
    EXPECT_EQ(statesOf(nd), (QList<int>{ 1, 7, 4, 6, 5, 8, 2, 3, 9 }));
    EXPECT_EQ(nd.lines.size(), 8);

    // Pieces vanish where the item is smaller than the gaps around the handles.
    QZVGOGestureSetting tiny = quarterItem();
    tiny.width = 8.0 / 800;
    tiny.height = 8.0 / 600;
    const QZVGOPaintData td = dataOf(tiny).getGesturePaintData(kView);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(td.lines.at(i).isEmpty()) << i;
}

TEST(GestureGeometry, RotateByMouseAddsTheSweptAngle)
{
    QZVGOGestureSetting s = quarterItem(10);
    s.x = 0.25;
    s.y = 0.25;
    s.width = 0.5;
    s.height = 0.5; // centre (300, 300) in a square 600 x 600 view
    QZVGOGestureData d = dataOf(s);
    d.RotateGestureSettingAngle(QPoint(400, 300), QPoint(300, 400), QSize(600, 600));
    EXPECT_EQ(d.gestureSetting().angle, 100);
    d.RotateGestureSettingAngle(QPoint(400, 300), QPoint(300, 400), QSize(0, 600));
    EXPECT_EQ(d.gestureSetting().angle, 100);
}

TEST(GestureGeometry, CopyAndResetKeepTheRotatePlacement)
{
    QZVGOGestureData d(quarterItem(), QSize(1920, 1080));
    d.setMoveState(MoveBody);
    d.setRotatePtType(QZVGOGestureData::RotatePtTop);
    const QZVGOGestureData copy = d;
    EXPECT_EQ(copy.getResolution(), QSize(1920, 1080));
    EXPECT_EQ(copy.getMoveState(), MoveBody);
    EXPECT_FALSE(copy.isNull());
    d.reset();
    EXPECT_TRUE(d.isNull());
    EXPECT_EQ(d.getMoveState(), MoveNone);
    EXPECT_EQ(d.getResolution(), QSize(0, 0));
    EXPECT_EQ(d.getRotatePtType(), QZVGOGestureData::RotatePtTop);
    // With the handle above the item the hit square moves there.
    QZVGOGestureData top = dataOf(quarterItem());
    top.setRotatePtType(QZVGOGestureData::RotatePtTop);
    EXPECT_EQ(top.getMoveStateFromMouseMovePoint(QPoint(300, 135), kView, false), MoveRotate);
}
