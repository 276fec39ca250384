/*
 * Paints images and frames into small off-screen canvases and checks single pixels. The image
 * tests go through one helper that starts from a transparent canvas, so a pixel with alpha 0 was
 * not painted. They cover the ways of fitting an image into a rectangle, the background, overlay
 * and corner settings, and missing images. The later tests cover frame images and the delegate's
 * own frame, margin and background handling. Sources are drawn at double resolution, so an image
 * covers half its pixel size in logical units.
 */
#include "QZVViewDrawDelegate.h"
#include "ZvTestSupport.h"

#include <QPainter>
#include <QStandardItemModel>
#include <QTemporaryDir>

namespace {

// 400×200: four 100-px vertical bands red, lime, blue, yellow (ImageMagick).
QImage bandsImage(QTemporaryDir& dir)
{
    const QString path = dir.filePath("bands.png");
    auto r = zvtest::run("convert", {"-size", "100x200", "xc:red", "xc:lime", "xc:blue", "xc:yellow", "+append", path});
    EXPECT_EQ(0, r.exitCode) << r.err.constData();
    return QImage(path);
}

// The draw info is taken by value, so a test can change its own copy between calls. The image goes
// in as a pointer because drawing marks the caller's image with a pixel ratio.
QImage paint(QImage* image, QZVViewDrawDelegate::drawPhotoType type, ImageDrawInfo info, QSize canvas = {100, 100},
             QRect target = {0, 0, 100, 100})
{
    QImage out(canvas, QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    QPainter p(&out);
    QZVViewDrawDelegate::drawViewImage(&p, image, target, type, &info);
    p.end();
    return out;
}

// True as soon as one pixel of the row has any alpha. This relies on a transparent background,
// which clearInfo provides.
bool rowPainted(const QImage& img, int y)
{
    for (int x = 0; x < img.width(); ++x)
        if (qAlpha(img.pixel(x, y)) != 0)
            return true;
    return false;
}

ImageDrawInfo clearInfo()
{
    ImageDrawInfo info;
    info.backgroundColor = Qt::transparent;
    return info;
}

} // namespace

TEST(ViewImage, FitPaintsOnlyTheCentredBand)
{
    ZV_REQUIRE_PROGRAM("convert");
    QTemporaryDir dir;
    QImage img = bandsImage(dir);
    ASSERT_EQ(QSize(400, 200), img.size());
    // The image counts as 200×100 logical pixels. Scaled to a width of 100 it is 50 high, which
    // leaves 25 empty rows above and below and paints rows 25 to 74.
    QImage out = paint(&img, QZVViewDrawDelegate::PhotoFit, clearInfo());
    for (int y = 0; y < 100; ++y)
        EXPECT_EQ(y >= 25 && y <= 74, rowPainted(out, y)) << y;
    // Each band is 25 px wide after scaling, so x 12 falls in the first and x 87 in the last.
    EXPECT_EQ(QColor(Qt::red), out.pixelColor(12, 50));
    EXPECT_EQ(QColor(Qt::yellow), out.pixelColor(87, 50));
    EXPECT_EQ(2.0, img.devicePixelRatio()); // the caller's image is marked double resolution
}

TEST(ViewImage, CropTakesTheCentreColumns)
{
    ZV_REQUIRE_PROGRAM("convert");
    QTemporaryDir dir;
    QImage img = bandsImage(dir);
    // Logical source x 50..149, that is pixels 100..299: the lime and blue bands.
    QImage out = paint(&img, QZVViewDrawDelegate::PhotoCrop, clearInfo());
    // Each of the two visible bands takes 50 columns, so 45 and 55 sit on either side of the
    // border. Qt::green is pure (0, 255, 0), the colour that ImageMagick calls lime.
    for (int y : {0, 50, 99}) {
        EXPECT_EQ(QColor(Qt::green), out.pixelColor(5, y));
        EXPECT_EQ(QColor(Qt::green), out.pixelColor(45, y));
        EXPECT_EQ(QColor(Qt::blue), out.pixelColor(55, y));
        EXPECT_EQ(QColor(Qt::blue), out.pixelColor(95, y));
    }
    // A relatively taller image is cut top and bottom instead.
    QImage tall = img.transformed(QTransform().rotate(90));
    out = paint(&tall, QZVViewDrawDelegate::PhotoCrop, clearInfo());
    EXPECT_EQ(QColor(Qt::green), out.pixelColor(50, 5));
    EXPECT_EQ(QColor(Qt::blue), out.pixelColor(50, 95));
}

TEST(ViewImage, ActualSizeStretchAndBackground)
{
    QImage small(64, 64, QImage::Format_ARGB32);
    small.fill(Qt::red);
    ImageDrawInfo info;
    info.backgroundColor = Qt::white;
    // At double resolution the 64 px image covers 32×32 in the top left corner. Pixel 31 is its
    // last in each direction, and the background shows from 32 on.
    QImage out = paint(&small, QZVViewDrawDelegate::PhotoActualSize, info);
    EXPECT_EQ(QColor(Qt::red), out.pixelColor(31, 31));
    EXPECT_EQ(QColor(Qt::white), out.pixelColor(32, 31));
    EXPECT_EQ(QColor(Qt::white), out.pixelColor(31, 32));

    out = paint(&small, QZVViewDrawDelegate::PhotoStretch, info);
    EXPECT_EQ(QColor(Qt::red), out.pixelColor(99, 99));

    // The overlay is painted over the image.
    info.overlayColor = QColor(0, 0, 255, 255);
    out = paint(&small, QZVViewDrawDelegate::PhotoStretch, info);
    EXPECT_EQ(QColor(Qt::blue), out.pixelColor(50, 50));
}

TEST(ViewImage, NullImageFillsOnlyWhenAsked)
{
    QImage null;
    ImageDrawInfo info;
    info.backgroundColor = Qt::white;
    QImage out = paint(&null, QZVViewDrawDelegate::PhotoFit, info);
    // Without fillWhenEmpty a null image leaves even the background unpainted.
    EXPECT_EQ(0, qAlpha(out.pixel(50, 50)));

    info.fillWhenEmpty = true;
    info.overlayColor = QColor(255, 0, 0, 128);
    out = paint(&null, QZVViewDrawDelegate::PhotoFit, info);
    QColor c = out.pixelColor(50, 50);
    EXPECT_EQ(255, c.red());
    // Red at alpha 128 over white keeps red at 255 and lowers green to 255 - 128 = 127. The
    // tolerance of 2 allows for rounding in the blend.
    EXPECT_NEAR(127, c.green(), 2);

    info.overlayColor = Qt::transparent;
    info.radius = 10;
    // The mask paints the corners outside the radius in cornerColor. The middle of the left edge,
    // at (0, 50), lies outside any corner and stays white.
    info.useMask = true;
    info.cornerColor = Qt::black;
    out = paint(&null, QZVViewDrawDelegate::PhotoFit, info);
    EXPECT_EQ(QColor(Qt::black), out.pixelColor(0, 0));
    EXPECT_EQ(QColor(Qt::black), out.pixelColor(99, 99));
    EXPECT_EQ(QColor(Qt::white), out.pixelColor(50, 50));
    EXPECT_EQ(QColor(Qt::white), out.pixelColor(0, 50));

    // Clipped corners instead of a mask stay untouched.
    info.useMask = false;
    out = paint(&null, QZVViewDrawDelegate::PhotoFit, info);
    EXPECT_EQ(0, qAlpha(out.pixel(0, 0)));
    EXPECT_EQ(QColor(Qt::white), out.pixelColor(50, 50));

    // Nothing to paint with: no crash.
    QZVViewDrawDelegate::drawViewImage(nullptr, &null, QRect(0, 0, 10, 10), QZVViewDrawDelegate::PhotoFit, &info);
    // A null pointer is not the same as a null image: here nothing is painted although
    // fillWhenEmpty is still set.
    QImage none = paint(nullptr, QZVViewDrawDelegate::PhotoFit, info);
    EXPECT_EQ(0, qAlpha(none.pixel(50, 50)));
}

TEST(ViewImage, FrameImageHasRoundedCorners)
{
    // With a frame width of 0 the fill reaches the edge, so (30, 0) is white, while the corners
    // outside the radius of 20 take the corner colour.
    QImage img = QZVDrawViewRoundedInfo::createFrameImage(QRect(0, 0, 60, 60), 20, 0, Qt::transparent, Qt::black,
                                                          Qt::white, false);
    ASSERT_EQ(QSize(60, 60), img.size());
    EXPECT_EQ(QColor(Qt::black), img.pixelColor(0, 0));
    EXPECT_EQ(QColor(Qt::white), img.pixelColor(30, 30));
    EXPECT_EQ(QColor(Qt::white), img.pixelColor(30, 0));
    // Black is passed for the corners again, but with the last argument true they stay
    // transparent. The 8 px frame covers (30, 1), and the middle keeps its transparent fill.
    img = QZVDrawViewRoundedInfo::createFrameImage(QRect(0, 0, 60, 60), 20, 8, Qt::red, Qt::black, Qt::transparent,
                                                   true);
    EXPECT_EQ(0, qAlpha(img.pixel(0, 0)));
    EXPECT_EQ(0, qAlpha(img.pixel(30, 30)));
    EXPECT_EQ(QColor(Qt::red), img.pixelColor(30, 1));
}

namespace {
// Replaces the hover test with a plain flag, so that hovering can be switched without a view or a
// mouse.
class HoverDelegate : public QZVViewDrawDelegate
{
public:
    bool hover = false;
    bool isHoverItem(const QModelIndex&) const override { return hover; }
};
} // namespace

TEST(ViewImage, FramesAndQueries)
{
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), QBrush(QColor(10, 20, 30)), Qt::BackgroundRole);
    QModelIndex idx = model.index(0, 0);
    HoverDelegate d;
    QStyleOptionViewItem opt;
    opt.rect = QRect(0, 0, 40, 40);
    d.setFrameMargins(1, 2, 3, 4);
    // The right and bottom margins count from the last pixel, 39: 39 - 3 = 36 and 39 - 4 = 35.
    EXPECT_EQ(QRect(QPoint(1, 2), QPoint(36, 35)), d.itemFrameRect(opt, idx));
    d.setImageMargins(70000, -1, 0, 0);
    // Margins are kept as 16-bit values, so 70000 wraps to 70000 - 65536 = 4464, while -1 passes
    // unchanged.
    EXPECT_EQ(QMargins(qint16(70000), -1, 0, 0), d.ImageMargins());
    EXPECT_EQ(QColor(10, 20, 30), d.currtItemBgColor(opt, idx));
    EXPECT_FALSE(d.itemBgColor(QModelIndex()).isValid());
    opt.state |= QStyle::State_Selected;
    EXPECT_EQ(QColor(135, 135, 135), d.currtItemBgColor(opt, idx));

    // Selected with frame width 0, hovered with hover frame 2: the hover frame.
    d.setFrameMargins(0, 0, 0, 0);
    d.setHoverFrameWidth(2);
    d.setHoverFrameColor(Qt::green);
    d.hover = true;
    QImage out(40, 40, QImage::Format_ARGB32);
    out.fill(Qt::black);
    QPainter p(&out);
    d.DrawItemFrame(&p, opt, idx);
    p.end();
    // A 2 px frame covers columns 0, 1, 38 and 39; column 2 still shows the black canvas.
    EXPECT_EQ(QColor(Qt::green), out.pixelColor(1, 20));
    EXPECT_EQ(QColor(Qt::green), out.pixelColor(38, 20));
    EXPECT_EQ(QColor(Qt::black), out.pixelColor(2, 20));

    // Background: item colour inside, rounded-info colour in the corners.
    QZVDrawViewRoundedInfo info;
    info.radius = 6;
    info.color = Qt::red;
    d.setDrawRoundedInfo(info);
    // Clears the selected state set above; otherwise the selection grey would replace the item's
    // own colour.
    opt.state = QStyle::State_Enabled;
    out.fill(Qt::black);
    p.begin(&out);
    d.DrawBackground(&p, opt, idx);
    p.end();
    EXPECT_EQ(QColor(Qt::red), out.pixelColor(0, 0));
    EXPECT_EQ(QColor(10, 20, 30), out.pixelColor(20, 20));
}
