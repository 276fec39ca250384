// Drawing gestures of the free-hand strokes and the sprayer.

#include "DrawTestUtil.h"
#include "QZVGraphicsEraserItem.h"
#include "QZVGraphicsPathItem.h"
#include "QZVGraphicsSprayerItem.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace drawtest;

namespace {

// Replays mouse gestures on the free-hand strokes and the sprayer, then checks the points, pens
// and pixels they leave behind. The stroke tests feed point lists to drawGesture and compare
// path() element by element through pathPoints. The sprayer tests count non-transparent pixels of
// the dot canvas with paintedPixels. One of them calls the start, move and end updates itself,
// because it needs to look at the canvas before the release crops it.
QList<QPointF> pathPoints(const QPainterPath& path)
{
    QList<QPointF> points;
    for (int i = 0; i < path.elementCount(); ++i)
        points << QPointF(path.elementAt(i));
    return points;
}

// The fields left alone keep their defaults, among them the opaque red pen that the recolouring
// test relies on.
QZVScreenShotStyleInfo widthStyle(int width)
{
    QZVScreenShotStyleInfo style;
    style.penWidth = width;
    return style;
}

// Exposes the single spray step.
class TestSprayer : public QZVGraphicsSprayerItem
{
public:
    using QZVGraphicsSprayerItem::QZVGraphicsSprayerItem;
    using QZVGraphicsSprayerItem::onSpray;
};

// An image with nothing painted gives 0 and a null extent.
int paintedPixels(const QImage& image, QRect* extent = nullptr)
{
    int count = 0;
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) {
                ++count;
                // Uniting with a null QRect returns the other rectangle, so the first painted
                // pixel sets the box instead of stretching it from (0, 0).
                box |= QRect(x, y, 1, 1);
            }
    if (extent)
        *extent = box;
    return count;
}

} // namespace

TEST(FreeHandStrokes, MarkerTakesAPointEvery14pxAcrossAnd5pxDown)
{
    struct Case {
        const char* name;
        QPointF step;
        QList<QPointF> expected;
    };
    // Moves of 1 px from 0 to 102; the release point is always appended.
    QList<QPointF> across, down;
    // 98 is 7 x 14 and the next multiple, 112, lies past the last move. The release at 102 is only
    // 4 px further on, yet it is expected as a point of its own.
    for (int x = 0; x <= 98; x += 14)
        across << QPointF(x, 0);
    across << QPointF(102, 0);
    // Downwards the last regular point is 100 = 20 x 5, and the release follows 2 px later.
    for (int y = 0; y <= 100; y += 5)
        down << QPointF(0, y);
    down << QPointF(0, 102);
    const QList<Case> cases = {{"right", QPointF(1, 0), across}, {"down", QPointF(0, 1), down}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawSceneFixture f;
        auto marker = new QZVGraphicsMarkerItem;
        f.scene.addItem(marker);
        marker->setStyleInfo(widthStyle(10));
        QList<QPointF> gesture;
        // Steps of 1 px land exactly on the multiples of 14 and 5. With coarser steps the kept
        // points would depend on where the samples fall.
        for (int i = 0; i <= 102; ++i)
            gesture << c.step * i;
        drawGesture(marker, gesture);
        EXPECT_EQ(pathPoints(marker->path()), c.expected);
        EXPECT_EQ(marker->pen().capStyle(), Qt::FlatCap);
        EXPECT_EQ(marker->pen().joinStyle(), Qt::MiterJoin);
    }
}

TEST(FreeHandStrokes, AFlickWithinThePenWidthStillLeavesAStroke)
{
    DrawSceneFixture f;
    auto pen = new QZVGraphicsPathItem;
    auto eraser = new QZVGraphicsEraserItem;
    f.scene.addItem(pen);
    f.scene.addItem(eraser);
    pen->setStyleInfo(widthStyle(8));
    eraser->setStyleInfo(widthStyle(16));
    // From press to release the flick covers (5, 3), about 5.8 px. That is less than either pen
    // width, so the points in between are dropped and only both ends remain.
    const QList<QPointF> flick = {QPointF(50, 50), QPointF(52, 51), QPointF(54, 52), QPointF(55, 53)};
    drawGesture(pen, flick);
    drawGesture(eraser, flick);
    EXPECT_EQ(pathPoints(pen->path()), (QList<QPointF>{QPointF(50, 50), QPointF(55, 53)}));
    EXPECT_EQ(pathPoints(eraser->path()), (QList<QPointF>{QPointF(50, 50), QPointF(55, 53)}));
    EXPECT_EQ(eraser->cacheMode(), QGraphicsItem::NoCache) << "it must reach the surface's own pixels";
    EXPECT_EQ(pen->cacheMode(), QGraphicsItem::DeviceCoordinateCache);

    // The pen keeps points one width apart; the eraser 2w + 8.
    auto pen2 = new QZVGraphicsPathItem;
    f.scene.addItem(pen2);
    pen2->setStyleInfo(widthStyle(4));
    // With width 4, x=3 is too close to 0 and is dropped, 4 is kept, 7 is only 3 px after 4 and is
    // dropped, and 9 ends the stroke.
    drawGesture(pen2, {QPointF(0, 0), QPointF(3, 0), QPointF(4, 0), QPointF(7, 0), QPointF(9, 0)});
    EXPECT_EQ(pathPoints(pen2->path()), (QList<QPointF>{QPointF(0, 0), QPointF(4, 0), QPointF(9, 0)}));
}

TEST(Sprayer, NarrowPenSpraysNothing)
{
    DrawSceneFixture f;
    auto sprayer = new QZVGraphicsSprayerItem;
    f.scene.addItem(sprayer);
    sprayer->setStyleInfo(widthStyle(2));
    drawGesture(sprayer, {QPointF(50, 50), QPointF(60, 55), QPointF(70, 60)});
    ASSERT_NE(sprayer->dotImage(), nullptr);
    EXPECT_EQ(paintedPixels(*sprayer->dotImage()), 0);
    EXPECT_FALSE(sprayer->getPath().isEmpty()) << "the track is kept";
}

TEST(Sprayer, EachSprayStaysInItsCircleAndTheReleaseCropsTheCanvas)
{
    DrawSceneFixture f;
    auto sprayer = new TestSprayer;
    f.scene.addItem(sprayer);
    QZVScreenShotStyleInfo style = widthStyle(12);
    style.penColor = QColor(0, 0, 255);
    sprayer->setStyleInfo(style);
    sprayer->updateStartPoint(QPointF(100, 100));
    ASSERT_NE(sprayer->dotImage(), nullptr);
    EXPECT_EQ(sprayer->dotImage()->size(), QSize(200, 200)) << "the canvas covers the scene while drawing";
    // Twenty sprays on one spot report 360 dots together, which gives a dot outside the circle
    // many chances to show up in the extent below.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(sprayer->onSpray(QPointF(100, 100), 6), 18);
    EXPECT_EQ(sprayer->onSpray(QPointF(100, 100), 1), 0);

    QRect extent;
    const int painted = paintedPixels(*sprayer->dotImage(), &extent);
    // With nothing painted the extent would be null, the pixel loops below would not run and
    // blueOnly would stay true without having tested anything.
    EXPECT_GT(painted, 0);
    // Dots are truncated to whole pixels and antialiased, so allow one pixel.
    EXPECT_TRUE(QRect(93, 93, 15, 15).contains(extent)) << extent.x() << "," << extent.y() << " "
                                                        << extent.width() << "x" << extent.height();
    bool blueOnly = true;
    for (int y = extent.top(); y <= extent.bottom(); ++y)
        for (int x = extent.left(); x <= extent.right(); ++x) {
            const QColor c = sprayer->dotImage()->pixelColor(x, y);
            // Alpha is left out of the comparison, so a half-transparent edge pixel passes as long
            // as its colour is pure blue.
            if (c.alpha() > 0 && (c.red() != 0 || c.green() != 0 || c.blue() != 255))
                blueOnly = false;
        }
    EXPECT_TRUE(blueOnly);

    sprayer->updateMovePoint(QPointF(130, 110));
    sprayer->updateEndPoint(QPointF(130, 110));
    // After the release the canvas no longer has the scene's 200 x 200 but the size of the item's
    // bounding rectangle, and the record's image must match it.
    const QRect q = sprayer->boundingRect().toRect();
    EXPECT_EQ(sprayer->dotImage()->size(), q.size());
    QZVGraphicsItemInfo info;
    sprayer->getItemInfo(info);
    EXPECT_EQ(info.image.size(), q.size());
    EXPECT_EQ(paintedPixels(info.image), paintedPixels(*sprayer->dotImage()));
}

TEST(Sprayer, ColourChangeRecoloursOnlyExactOldColour)
{
    // ARGB32 is not premultiplied, so the pixel with alpha 128 keeps red at exactly 255 and
    // differs from the old colour by its alpha alone.
    QImage dots(10, 10, QImage::Format_ARGB32);
    dots.fill(Qt::transparent);
    dots.setPixel(1, 1, qRgba(255, 0, 0, 255));
    dots.setPixel(2, 2, qRgba(255, 0, 0, 255));
    dots.setPixel(3, 3, qRgba(255, 0, 0, 128)); // an antialiased edge
    dots.setPixel(4, 4, qRgba(0, 200, 0, 255));
    QPainterPath track;
    track.moveTo(5, 5);
    track.lineTo(10, 10);
    DrawSceneFixture f;
    auto sprayer = new QZVGraphicsSprayerItem(track, dots);
    f.scene.addItem(sprayer);
    // The sprayer still has the default pen colour, opaque red, so that is the old colour here.
    // Pixels (1, 1) and (2, 2) match it and turn blue; the others differ in alpha or colour and
    // stay.
    QZVScreenShotStyleInfo blue;
    blue.penColor = QColor(0, 0, 255);
    sprayer->setStyleInfo(blue);
    const QImage& now = *sprayer->dotImage();
    EXPECT_EQ(now.pixel(1, 1), qRgba(0, 0, 255, 255));
    EXPECT_EQ(now.pixel(2, 2), qRgba(0, 0, 255, 255));
    EXPECT_EQ(now.pixel(3, 3), qRgba(255, 0, 0, 128));
    EXPECT_EQ(now.pixel(4, 4), qRgba(0, 200, 0, 255));
    EXPECT_EQ(now.pixel(0, 0), qRgba(0, 0, 0, 0));
    EXPECT_EQ(sprayer->styleInfo().penColor, QColor(0, 0, 255));
}
