// The edited picture: placement, crop mode, the crop frame's size on screen
// and the export read back from a PNG by ImageMagick.

#include "DrawTestUtil.h"
#include "QZVGraphicsPictureItem.h"
#include "QZVGraphicsPointItem.h"
#include "QZVGraphicsRectItem.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace drawtest;

namespace {
struct PictureFixture : DrawSceneFixture
{
    QTemporaryDir dir;
    PictureFixture() : DrawSceneFixture(QRectF(0, 0, 400, 300)) {}

    // 100 x 60: left half opaque green, right half fully transparent.
    QImage makePng()
    {
        const QString path = dir.filePath("in.png");
        zvtest::run("convert", {"-size", "100x60", "xc:none", "-fill", "rgb(0,200,0)", "-draw",
                                "rectangle 0,0 49,59", "PNG32:" + path});
        QImage image(path);
        return image;
    }
};
} // namespace

TEST(DrawPicture, PlacedInTheCentreWithoutUndoStep)
{
    PictureFixture f;
    f.undo.push(new QUndoCommand("older"));
    QSignalSpy count(&f.scene, &QZVScreenDrawScene::emitItemCountChange);
    QImage image(101, 51, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    f.scene.setEditPicture(image);
    ASSERT_TRUE(f.scene.getPictureItem());
    EXPECT_EQ(f.scene.getPictureItem()->pos(), QPointF(150, 125));
    EXPECT_EQ(f.scene.getDrawRect(), QRectF(150, 125, 101, 51));
    EXPECT_TRUE(f.scene.isEditPicture());
    ASSERT_FALSE(count.isEmpty());
    EXPECT_EQ(count.last()[0].toInt(), 0);
    EXPECT_EQ(f.undo.count(), 0);
    EXPECT_EQ(f.scene.itemsRect(false), QRectF(150, 125, 101, 51));
}

TEST(DrawPicture, CropExportKeepsTransparencyAndDrawings)
{
    PictureFixture f;
    if (!zvtest::haveProgram("convert") || !zvtest::haveProgram("identify"))
        GTEST_SKIP() << "ImageMagick missing";
    const QImage image = f.makePng();
    ASSERT_EQ(image.size(), QSize(100, 60));
    f.scene.setEditPicture(image);
    auto picture = f.scene.getPictureItem();
    ASSERT_EQ(picture->pos(), QPointF(151, 121));

    // A blue rectangle drawn on the picture, at picture (10..40, 10..40).
    auto rect = new QZVGraphicsRectItem;
    rect->setParentItem(picture);
    QZVScreenShotStyleInfo style;
    style.penColor = QColor(0, 0, 255);
    style.penWidth = 4;
    rect->setStyleInfo(style);
    drawGesture(rect, {QPointF(10, 10), QPointF(25, 25), QPointF(40, 40)});
    rect->setSelected(true);

    // Outside crop mode the export is the picture's own size, at any zoom.
    f.scene.onViewScaleChange(2.0);
    EXPECT_EQ(f.scene.getEditPictrue().size(), QSize(100, 60));

    f.scene.onClipPicture(true);
    auto crop = picture->getClipItem();
    ASSERT_TRUE(crop);
    EXPECT_EQ(crop->rect(), QRectF(0, 0, 100, 60)); // starts as the whole picture
    crop->setRect(QRectF(5, 5, 70, 40));
    const QImage out = f.scene.getEditPictrue();
    ASSERT_EQ(out.size(), QSize(70, 40));
    const QString path = f.dir.filePath("out.png");
    ASSERT_TRUE(out.save(path, "PNG"));
    const zvtest::RunResult id = zvtest::run("identify", {"-format", "%wx%h", path});
    EXPECT_EQ(QString::fromLatin1(id.out).trimmed(), "70x40");
    // Export (0,0) is picture (5,5). Frame of the rectangle at picture x=10:
    // export x=5; green inside; transparent in the right half, no white.
    const QList<QColor> px = pngPixels(path, {QPoint(5, 20), QPoint(20, 20), QPoint(60, 20), QPoint(60, 35)});
    ASSERT_EQ(px.size(), 4);
    EXPECT_EQ(px[0], QColor(0, 0, 255, 255));
    EXPECT_EQ(px[1], QColor(0, 200, 0, 255));
    EXPECT_EQ(px[2].alpha(), 0);
    EXPECT_EQ(px[3].alpha(), 0);
    // Crop mode comes back, drawing off, nothing selected.
    EXPECT_TRUE(f.scene.getClipPictrue());
    EXPECT_TRUE(crop->isVisible());
    EXPECT_FALSE(f.scene.drawEnable());
    EXPECT_TRUE(f.scene.selectedItems().isEmpty());

    // A crop narrower than one unit exports nothing.
    crop->setRect(QRectF(5, 5, 0.5, 40));
    EXPECT_TRUE(f.scene.getEditPictrue().isNull());
}

TEST(DrawPicture, NoPictureAndHasChangedReports)
{
    PictureFixture f;
    EXPECT_TRUE(f.scene.getEditPictrue().isNull());
    EXPECT_EQ(f.scene.itemsRect(false), QRectF(0, 0, 0, 0));
    f.manager.setShowClipMask(false);
    QImage image(80, 40, QImage::Format_ARGB32);
    image.fill(Qt::red);
    f.scene.setEditPicture(image);
    QSignalSpy changed(&f.scene, &QZVScreenDrawScene::emitPictureHasChange);
    f.scene.onClipPicture(true);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_TRUE(changed[0][0].toBool());
    f.scene.onClipPicture(false);
    ASSERT_EQ(changed.size(), 2);
    EXPECT_FALSE(changed[1][0].toBool());
    // With one drawing, leaving crop mode reports nothing.
    (new QZVGraphicsRectItem(QRectF(5, 5, 20, 20)))->setParentItem(f.scene.getPictureItem());
    f.scene.onClipPicture(true);
    f.scene.onClipPicture(false);
    EXPECT_EQ(changed.size(), 3);
}

TEST(DrawPicture, CropFrameKeepsItsSizeOnScreen)
{
    PictureFixture f;
    QImage image(80, 40, QImage::Format_ARGB32);
    image.fill(Qt::red);
    f.scene.setEditPicture(image);
    f.scene.onClipPicture(true);
    auto crop = f.scene.getPictureItem()->getClipItem();
    struct Case { double scale; int frame; int handle; };
    for (const Case& c : {Case{2.0, 2, 5}, Case{0.5, 8, 20}, Case{1.0, 4, 10}}) {
        f.scene.onViewScaleChange(c.scale);
        EXPECT_EQ(crop->pen().width(), c.frame) << c.scale;
        EXPECT_EQ(crop->getBorderSize(), qMax(c.frame, c.handle)) << c.scale;
        for (QZVGraphicsPointItem* point : crop->points())
            EXPECT_EQ(point->getStyleInfo().pointSize, QSize(c.handle, c.handle)) << c.scale;
    }
}
