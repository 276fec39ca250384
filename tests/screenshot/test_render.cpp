// Items rendered offscreen into PNG files and read back with ImageMagick.

#include "DrawTestUtil.h"
#include "QZVGraphicsArrowLineItem.h"
#include "QZVGraphicsEraserItem.h"
#include "QZVGraphicsPathItem.h"
#include "QZVGraphicsPointItem.h"
#include "QZVGraphicsRectItem.h"
#include "QZVGraphicsSortTagItem.h"

#include <QFontMetrics>
#include <QGraphicsView>

#include <cmath>

#include <gtest/gtest.h>

using namespace drawtest;

namespace {

// Fixes the pen width at 12, the value behind the 18-unit squares expected below; a caller that
// needs another size changes penWidth on the returned copy, as the tag size test does with 24.
QZVScreenShotStyleInfo tagStyle(const QColor& disk, const QColor& number)
{
    QZVScreenShotStyleInfo style;
    style.penWidth = 12;
    style.penColor = disk;
    style.textColor = number;
    return style;
}

// A tag numbered n placed by a click at c.
QZVGraphicsSortTagItem* placeTag(DrawSceneFixture& f, int n, const QPointF& c, const QZVScreenShotStyleInfo& style)
{
    // The tag joins the scene, which then owns it, before it gets a style and its click. It is
    // deselected at the end, so the pixels read later are those of an unselected tag.
    auto tag = new QZVGraphicsSortTagItem(n);
    f.scene.addItem(tag);
    tag->setStyleInfo(style);
    drawGesture(tag, {c});
    tag->setSelected(false);
    return tag;
}

int countIf(const QList<QColor>& colors, const std::function<bool(const QColor&)>& test)
{
    return int(std::count_if(colors.begin(), colors.end(), test));
}

// Lists the pixels row by row. QRect::right() and bottom() are the last column and row inside the
// rectangle, so the loops include them: QRect(45, 44, 11, 13) gives x 45 to 55 and y 44 to 56, 143
// points. An empty rectangle gives none.
QList<QPoint> areaPoints(const QRect& r)
{
    QList<QPoint> points;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            points << QPoint(x, y);
    return points;
}

// Sets colour and width and leaves the other style fields at their defaults.
QZVScreenShotStyleInfo coloured(const QColor& color, int width)
{
    QZVScreenShotStyleInfo style;
    style.penColor = color;
    style.penWidth = width;
    return style;
}

// What a transparent view over the scene shows, as the live surface does.
class SceneView
{
public:
    // Without frame and scroll bars, aligned top left and sized to the scene rectangle, the
    // viewport shows scene point (x, y) at pixel (x, y). The eraser tests rely on this when they
    // probe a grab with scene coordinates. The view does not own the scene, so it has to be
    // declared after the scene's holder and go first.
    explicit SceneView(QGraphicsScene* scene) : m_view(scene)
    {
        m_view.setFrameShape(QFrame::NoFrame);
        m_view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // This and the two lines below keep the widget from filling its background; with an opaque
        // one, the alpha checks on erased or empty pixels could not tell them from painted ones.
        m_view.setAttribute(Qt::WA_TranslucentBackground);
        m_view.viewport()->setAutoFillBackground(false);
        m_view.setStyleSheet(QStringLiteral("background: transparent"));
        m_view.resize(scene->sceneRect().size().toSize());
        m_view.show();
    }
    // Grabs the viewport, the widget the scene is painted on, rather than the view around it.
    QImage grab() { return m_view.viewport()->grab().toImage(); }

private:
    QGraphicsView m_view;
};

} // namespace

class RenderTest : public ::testing::Test
{
protected:
    void SetUp() override { ZV_REQUIRE_PROGRAM("convert"); }
    PngProbe probe;
};

TEST_F(RenderTest, NumberedTagDiskAndNumberColours)
{
    struct Case {
        QColor disk, number;
        // Tells number pixels from disk pixels by thresholds, since smoothed glyph edges mix both
        // colours. The red disk has no green or blue, so high values of both mean the white
        // number; the yellow disk is high in red and green, so low values of both mean the black
        // one.
        std::function<bool(const QColor&)> isNumber;
    };
    const QList<Case> cases = {
        {QColor(255, 0, 0), QColor(255, 255, 255), [](const QColor& c) { return c.green() > 180 && c.blue() > 180; }},
        {QColor(254, 254, 4), QColor(0, 0, 0), [](const QColor& c) { return c.red() < 80 && c.green() < 80; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.disk.name().toStdString());
        DrawSceneFixture f(QRectF(0, 0, 100, 100));
        QZVGraphicsSortTagItem* tag = placeTag(f, 7, QPointF(50, 50), tagStyle(c.disk, c.number));
        EXPECT_EQ(tag->rect(), QRectF(41, 41, 18, 18));
        const QImage image = renderScene(f.scene, QRectF(0, 0, 100, 100));

        // Reads y = 50 from x = 36 to 63, both included, so row[i] belongs to x = 36 + i. A disk
        // from x = 42 to 57 gives 16 painted pixels, one less on each side than the tag's square,
        // which covers 41 to 58.
        const QList<QColor> row = probe.read(image, rowPoints(50, 36, 63));
        ASSERT_EQ(row.size(), 28);
        int first = -1, painted = 0;
        for (int i = 0; i < row.size(); ++i) {
            // Partly covered edge pixels count as painted too, so the 16 is the full extent of the
            // disk and not just its solid part.
            if (row[i].alpha() > 0) {
                ++painted;
                if (first < 0)
                    first = 36 + i;
            }
        }
        EXPECT_EQ(painted, 16) << "a 16-pixel disk inside the 18-pixel square";
        EXPECT_EQ(first, 42);
        EXPECT_EQ(row[44 - 36], QColor(c.disk.red(), c.disk.green(), c.disk.blue(), 255));

        const QList<QColor> middle = probe.read(image, areaPoints(QRect(45, 44, 11, 13)));
        EXPECT_GT(countIf(middle, c.isNumber), 3) << "the number shows in its own colour";
    }
}

TEST_F(RenderTest, TagSizeFollowsItsNumberAndStyle)
{
    DrawSceneFixture f(QRectF(0, 0, 100, 100));
    QZVGraphicsSortTagItem* tag = placeTag(f, 7, QPointF(50, 50), tagStyle(Qt::red, Qt::white));
    // Repeats the style the tag already has. If that moved or resized it, the rectangle expected
    // after the next change would be off.
    tag->setStyleInfo(tagStyle(Qt::red, Qt::white));
    QZVScreenShotStyleInfo bigger = tagStyle(Qt::red, Qt::white);
    bigger.penWidth = 24;
    // Twice the pen width doubles the side from 18 to 36. With the centre kept at 50, the corner
    // moves from 41 to 50 - 18 = 32.
    tag->setStyleInfo(bigger);
    EXPECT_EQ(tag->rect(), QRectF(32, 32, 36, 36)) << "grows around its centre";

    QFont font;
    font.setPixelSize(12);
    const int textWidth = QFontMetrics(font).width(QStringLiteral("1000"));
    // Makes sure the number is wider than the 18-unit square that pen width 12 gives, so that the
    // text and not the pen decides the width checked below.
    ASSERT_GT(textWidth, 18);
    QZVGraphicsSortTagItem* wide = placeTag(f, 1000, QPointF(50, 50), tagStyle(Qt::red, Qt::white));
    // Integer division rounds the text width plus 8 down to an even number: a text 27 wide would
    // give 35 / 2 * 2 = 34.
    EXPECT_EQ(int(wide->rect().width()), (textWidth + 8) / 2 * 2);
}

TEST_F(RenderTest, MarkerIsTranslucent)
{
    DrawSceneFixture f(QRectF(0, 0, 100, 100));
    auto marker = new QZVGraphicsMarkerItem;
    f.scene.addItem(marker);
    marker->setStyleInfo(coloured(QColor(0, 0, 255), 10));
    drawGesture(marker, {QPointF(10, 50), QPointF(50, 50), QPointF(90, 50)});
    marker->setSelected(false);
    // The probe sits on the middle point of the gesture, where its two segments meet. One layer of
    // the marker has alpha 120; two painted over each other would come to about 184, so this also
    // checks that the stroke does not darken where it joins. The pen colour passed in is opaque,
    // so the translucency is the item's own.
    const QColor inside = probe.read(renderScene(f.scene, QRectF(0, 0, 100, 100)), QPoint(50, 50));
    EXPECT_EQ(inside, QColor(0, 0, 255, 120));
}

TEST_F(RenderTest, ShortArrowIsAThinLine)
{
    DrawSceneFixture f(QRectF(0, 0, 100, 100));
    auto arrow = new QZVGraphicsArrowLineItem;
    f.scene.addItem(arrow);
    arrow->setStyleInfo(coloured(QColor(0, 128, 0), 20));
    // The line is about 15 units long, less than its pen width of 20. The column probed at x = 48
    // reaches 6 pixels above and below it and has to find paint just in the middle.
    drawGesture(arrow, {QPointF(40, 50), QPointF(55, 50.5)});
    arrow->setSelected(false);
    const QImage image = renderScene(f.scene, QRectF(0, 0, 100, 100));
    const QList<QColor> column = probe.read(image, {QPoint(48, 44), QPoint(48, 50), QPoint(48, 56)});
    ASSERT_EQ(column.size(), 3);
    EXPECT_EQ(column[0].alpha(), 0);
    EXPECT_GT(column[1].alpha(), 0);
    EXPECT_NEAR(column[1].green(), 128, 6);
    EXPECT_EQ(column[2].alpha(), 0);
    EXPECT_TRUE(arrow->contains(QPointF(41, 50)));
    // This is the exact midpoint of the line from (40, 50) to (55, 50.5), so a point on the line
    // itself is refused, while (41, 50), one unit from the start, is accepted.
    EXPECT_FALSE(arrow->contains(QPointF(47.5, 50.25))) << "hit only near its ends";

    // Long enough, the same arrow has a head as wide as its barbs allow.
    arrow->setLine(QLineF(10, 50, 90, 50));
    // Both points lie 15 units behind the tip at x = 90 and 5 units off the axis. With barbs at
    // 0.5 radians the head is about 15 * tan(0.5) = 8.2 units to each side there, so both are
    // solid.
    const QList<QColor> head = probe.read(renderScene(f.scene, QRectF(0, 0, 100, 100)),
                                          {QPoint(75, 45), QPoint(75, 55)});
    ASSERT_EQ(head.size(), 2);
    EXPECT_EQ(head[0].alpha(), 255);
    EXPECT_EQ(head[1].alpha(), 255);

    // The head follows the width, also when the style changes.
    EXPECT_NEAR(arrow->arrowPath().boundingRect().height(), 2 * 20 * std::sin(0.5), 0.01);
    arrow->setStyleInfo(coloured(QColor(0, 128, 0), 40));
    // Each barb is as long as the pen is wide and leaves the axis at 0.5 radians, so the height is
    // about 19.2 for width 20 and 38.4 for width 40. The path has to be rebuilt by setStyleInfo()
    // alone, as the line is not set again.
    EXPECT_NEAR(arrow->arrowPath().boundingRect().height(), 2 * 40 * std::sin(0.5), 0.01);
}

// A: red rectangle, then an eraser down x = 50, then B: blue rectangle.
struct EraserScene
{
    DrawSceneFixture f{QRectF(0, 0, 100, 100)};
    // These three pointers do not own their items: each item is handed to the scene with addItem()
    // and lives as long as the scene keeps it.
    QZVGraphicsRectItem* a = nullptr;
    QZVGraphicsEraserItem* eraser = nullptr;
    QZVGraphicsRectItem* b = nullptr;

    explicit EraserScene(bool editPicture)
    {
        // The mode is set before the first item exists, so all three are created and drawn under
        // it.
        f.scene.setIsEditPicture(editPicture);
        a = new QZVGraphicsRectItem;
        f.scene.addItem(a);
        a->setStyleInfo(coloured(QColor(255, 0, 0), 6));
        drawGesture(a, {QPointF(20, 20), QPointF(80, 80)});
        eraser = new QZVGraphicsEraserItem;
        f.scene.addItem(eraser);
        eraser->setStyleInfo(coloured(QColor(0, 0, 0), 16));
        // The track has 26 points, 4 units apart, from y = 0 to 100. At width 16 around x = 50 it
        // covers about x 42 to 58, which cuts the top and bottom edges of A but not its sides at
        // 20 and 80.
        QList<QPointF> track;
        for (int y = 0; y <= 100; y += 4)
            track << QPointF(50, y);
        drawGesture(eraser, track);
        b = new QZVGraphicsRectItem;
        f.scene.addItem(b);
        b->setStyleInfo(coloured(QColor(0, 0, 255), 6));
        drawGesture(b, {QPointF(30, 5), QPointF(70, 12)});
        f.scene.clearSelection();
    }
};

TEST_F(RenderTest, EraserOverAPictureHidesOnlyEarlierDrawings)
{
    EraserScene s(true);
    // Ids grow in order of creation. The expectations below depend on it: an eraser affects A,
    // which has a smaller id, and leaves B, which has a larger one.
    ASSERT_LT(s.a->getItemId(), s.eraser->getItemId());
    ASSERT_LT(s.eraser->getItemId(), s.b->getItemId());
    EXPECT_TRUE(s.f.scene.itemWithErasure(s.a));
    EXPECT_FALSE(s.f.scene.itemWithErasure(s.b));
    EXPECT_TRUE(s.f.scene.getClipPath(s.b).isEmpty());

    const QList<QColor> before = probe.read(renderScene(s.f.scene, QRectF(0, 0, 100, 100)),
                                            {QPoint(30, 20), QPoint(50, 20), QPoint(50, 5), QPoint(50, 80)});
    ASSERT_EQ(before.size(), 4);
    EXPECT_EQ(before[0], QColor(255, 0, 0, 255)) << "A away from the track";
    EXPECT_EQ(before[1].alpha(), 0) << "A under the track is hidden";
    EXPECT_EQ(before[2], QColor(0, 0, 255, 255)) << "B drawn later crosses the track";
    EXPECT_EQ(before[3].alpha(), 0);

    // A view keeps A in its device cache; moving A must not show it stale.
    SceneView view(&s.f.scene);
    // Paints A once before it moves. Without this grab the next one would be the first painting,
    // and an outdated cache could not show up.
    view.grab();
    s.a->setPos(10, 0);
    QCoreApplication::processEvents(); // the scene's pending updates, as the event loop runs them
    const QImage seen[2] = {view.grab(), renderScene(s.f.scene, QRectF(0, 0, 100, 100))};
    for (const QImage& image : seen) {
        SCOPED_TRACE(&image == &seen[0] ? "the view" : "the scene");
        // A moved right by 10, so x = 65 shows what was at 55, under the track before, and x = 45
        // shows what was at 35, in the open before. The left edge went from 20 to 30, which leaves
        // x = 20 empty.
        const QList<QColor> after = probe.read(image, {QPoint(65, 20), QPoint(45, 20), QPoint(20, 20)});
        ASSERT_EQ(after.size(), 3);
        EXPECT_EQ(after[0], QColor(255, 0, 0, 255)) << "what was hidden and moved away shows";
        EXPECT_EQ(after[1].alpha(), 0) << "the moved part now under the track is hidden";
        EXPECT_EQ(after[2].alpha(), 0) << "nothing of A is left at its old place";
    }

    // Moving the eraser uncovers what it left and hides what it reaches.
    s.eraser->setPos(-20, 0);
    QCoreApplication::processEvents();
    const QImage moved[2] = {view.grab(), renderScene(s.f.scene, QRectF(0, 0, 100, 100))};
    for (const QImage& image : moved) {
        SCOPED_TRACE(&image == &moved[0] ? "the view" : "the scene");
        // The track now lies around x = 30, about 22 to 38, while A still has its top edge from 30
        // to 90. The two pixels therefore swap roles compared with the first check.
        const QList<QColor> pixels = probe.read(image, {QPoint(30, 20), QPoint(50, 20)});
        ASSERT_EQ(pixels.size(), 2);
        EXPECT_EQ(pixels[0].alpha(), 0);
        EXPECT_EQ(pixels[1], QColor(255, 0, 0, 255));
    }
}

TEST_F(RenderTest, EraserOverTheLiveScreenClearsThePixels)
{
    EraserScene s(false);
    SceneView view(&s.f.scene);
    const QImage image = view.grab();
    // Matching sizes confirm that view pixels can be addressed with scene coordinates below.
    ASSERT_EQ(image.size(), QSize(100, 100));

    const QList<QColor> pixels = probe.read(image, {QPoint(30, 20), QPoint(50, 20), QPoint(50, 80), QPoint(50, 5)});
    ASSERT_EQ(pixels.size(), 4);
    EXPECT_EQ(pixels[0], QColor(255, 0, 0, 255));
    EXPECT_LE(pixels[1].alpha(), 1) << "the track is cleared over A";
    EXPECT_LE(pixels[2].alpha(), 1);
    EXPECT_EQ(pixels[3], QColor(0, 0, 255, 255)) << "B drawn later paints over the track";
}

TEST_F(RenderTest, HandleIsARingAroundADotAndAutoDisplayFollowsItsOwner)
{
    DrawSceneFixture f(QRectF(0, 0, 40, 40));
    auto owner = new QZVGraphicsRectItem(QRectF(10, 10, 20, 20));
    f.scene.addItem(owner);
    owner->setStyleInfo(coloured(QColor(0, 0, 255), 4));
    owner->setPointsVisible(true);
    QZVGraphicsPointItem* handle = owner->points()[0]; // at (10, 10)
    // The handle has a radius of 5 around (10, 10). The point 4 units to its left meets the ring,
    // and 7 units to its left is outside it. The owner's 4-wide outline reaches only to x = 8, so
    // it colours neither of these.
    const QList<QColor> ring = probe.read(renderScene(f.scene, QRectF(0, 0, 40, 40)),
                                          {QPoint(6, 10), QPoint(9, 9), QPoint(3, 10)});
    ASSERT_EQ(ring.size(), 3);
    EXPECT_EQ(ring[0], QColor(255, 255, 255, 255)) << "outer ring";
    EXPECT_EQ(ring[1], QColor(255, 0, 0, 255)) << "inner dot";
    EXPECT_EQ(ring[2].alpha(), 0) << "10 px across";

    handle->setAutoDisplay(true);
    handle->update();
    EXPECT_EQ(probe.read(renderScene(f.scene, QRectF(0, 0, 40, 40)), QPoint(6, 10)).alpha(), 0)
        << "hidden while its owner is not selected";
    // QGraphicsScene::items() leaves out invisible items, so finding the handle here shows that it
    // skips its painting but is not hidden as an item.
    EXPECT_TRUE(f.scene.items(QPointF(6, 10)).contains(handle)) << "yet it still takes presses";
}
