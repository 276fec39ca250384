// Watermark painter: blend arithmetic, row split, clipping, placement, text
// scale clamping, and agreement with ImageMagick's dissolve.
#include "QWatermarkPainter.h"

#include "ZvTestSupport.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>

#include <thread>

namespace {

QImage solid(int w, int h, QRgb c, QImage::Format f = QImage::Format_RGB32)
{
    QImage img(w, h, f);
    img.fill(c);
    return img;
}

// One pixel of source over one pixel of destination through the workers.
QRgb blendOne(QRgb src, QRgb dst, int alpha, bool additive = false)
{
    QImage s = solid(1, 1, src, QImage::Format_ARGB32);
    QImage d = solid(1, 1, dst, QImage::Format_ARGB32);
    // The parameter block holds raw pointers into the two pictures, so both must stay alive and
    // keep their buffers until the worker has returned.
    WatermarkBlendParam j;
    j.blend = true;
    j.alpha = alpha;
    j.src = s.constBits();
    j.srcWidth = j.srcHeight = 1;
    j.srcBytesPerLine = s.bytesPerLine();
    j.dst = d.bits();
    j.dstWidth = j.dstHeight = 1;
    j.dstBytesPerLine = d.bytesPerLine();
    // Part 0 of 1 covers the single row, so the worker runs directly on this thread without a
    // pool.
    if (additive)
        QWatermarkPainter::AdditiveWorker(&j, 0, 1);
    else
        QWatermarkPainter::BlendWorker(&j, 0, 1);
    return d.pixel(0, 0);
}

// Gives the largest difference in any colour channel over all pixels. Alpha is ignored, and the
// loops follow the size of the first picture, so the second must be at least as large.
int maxChannelDiff(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = qMax(worst, qAbs(qRed(p) - qRed(q)));
            worst = qMax(worst, qAbs(qGreen(p) - qGreen(q)));
            worst = qMax(worst, qAbs(qBlue(p) - qBlue(q)));
        }
    return worst;
}

} // namespace

TEST(WatermarkBlend, PixelArithmetic)
{
    struct Case { QRgb src, dst; int alpha; bool additive; QRgb expected; };
    // Alpha 128 is about half, so 200 over 100 gives 150. At 255 an opaque source pixel replaces
    // the destination, while a source pixel with alpha 0 leaves it as it was, its own alpha of 200
    // included. The additive cases take the source colour and add the alphas: 100 + 200 is capped
    // at 255, and 20 + 100 gives 120.
    const Case cases[] = {
        {qRgba(200, 200, 200, 255), qRgba(100, 100, 100, 255), 128, false, qRgba(150, 150, 150, 255)},
        {qRgba(10, 20, 30, 255), qRgba(100, 100, 100, 255), 255, false, qRgba(10, 20, 30, 255)},  // copied
        {qRgba(10, 20, 30, 0), qRgba(100, 100, 100, 200), 255, false, qRgba(100, 100, 100, 200)}, // kept
        {qRgba(200, 0, 0, 255), qRgba(0, 0, 200, 255), 0, false, qRgba(0, 0, 200, 255)},          // alpha 0
        {qRgba(10, 20, 30, 100), qRgba(1, 2, 3, 200), 255, true, qRgba(10, 20, 30, 255)},          // additive
        {qRgba(10, 20, 30, 20), qRgba(1, 2, 3, 100), 255, true, qRgba(10, 20, 30, 120)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(blendOne(c.src, c.dst, c.alpha, c.additive), c.expected)
            << std::hex << c.src << " over " << c.dst << " at " << std::dec << c.alpha;
}

TEST(WatermarkBlend, RowsSplitBetweenParts)
{
    // Each part gets rows / parts rows and the last one also takes the remainder: 10 rows in 4
    // parts are 2, 2, 2 and 4. With fewer rows than parts, part 0 takes them all and the others
    // get none.
    struct Case { int rows, part, parts, first, count; };
    const Case cases[] = {
        {10, 0, 4, 0, 2}, {10, 1, 4, 2, 2}, {10, 2, 4, 4, 2}, {10, 3, 4, 6, 4},
        {3, 0, 4, 0, 3}, {3, 1, 4, 0, 0}, {3, 3, 4, 0, 0}, {0, 0, 4, 0, 0},
    };
    for (const Case& c : cases) {
        // Starting at -1 shows whether both results are written. The first row is compared only
        // when there are rows, since it has no meaning for an empty part.
        int first = -1, count = -1;
        QWatermarkPainter::SplitRows(c.rows, c.part, c.parts, &first, &count);
        EXPECT_EQ(count, c.count) << c.rows << " rows, part " << c.part;
        if (c.count)
            EXPECT_EQ(first, c.first);
    }
}

TEST(WatermarkBlend, ClipsAtTheEdgesAndSkipsWhatLiesOutside)
{
    QImage src = solid(10, 10, qRgb(255, 0, 0));
    QImage dst = solid(20, 20, qRgb(0, 0, 255));
    WatermarkBlendParam j;
    j.src = src.constBits();
    j.srcWidth = j.srcHeight = 10;
    j.srcBytesPerLine = src.bytesPerLine();
    j.dst = dst.bits();
    j.dstWidth = j.dstHeight = 20;
    j.dstBytesPerLine = dst.bytesPerLine();
    // Of the 10 x 10 picture, 5 columns and 4 rows remain inside the frame. The last red pixel is
    // therefore (4, 3), and its neighbours (5, 3) and (4, 4) stay blue.
    j.x = -5;
    j.y = -6;
    // Each call blends only the rows of its own part, so all four are needed for the whole
    // picture. Here they run one after another on this thread.
    for (int part = 0; part < 4; ++part)
        QWatermarkPainter::BlendWorker(&j, part, 4);
    EXPECT_EQ(dst.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(dst.pixel(4, 3), qRgb(255, 0, 0));
    EXPECT_EQ(dst.pixel(5, 3), qRgb(0, 0, 255));
    EXPECT_EQ(dst.pixel(4, 4), qRgb(0, 0, 255));
    // This has to be a deep copy. The worker writes through the raw pointer in j.dst, which
    // detaches nothing, so a plain assignment would share the buffer, change along with the frame
    // and make the comparison below pass whatever was drawn.
    const QImage before = dst.copy();
    // At x = -30 the picture ends left of the frame, and at y = 25 it begins below the last of the
    // 20 rows. Neither call may write a pixel.
    j.x = -30;
    QWatermarkPainter::BlendWorker(&j, 3, 4);
    j.x = 15;
    j.y = 25;
    QWatermarkPainter::BlendWorker(&j, 3, 4);
    EXPECT_EQ(dst, before);
}

TEST(WatermarkText, VerticalText)
{
    EXPECT_EQ(QWatermarkPainter::VerticalText("AB"), "A\nB");
    EXPECT_EQ(QWatermarkPainter::VerticalText("A"), "A");
    EXPECT_EQ(QWatermarkPainter::VerticalText("ABC"), "A\nB\nC");
    // A line break already in the text comes out as two, not as the three that a break between
    // every two characters would give.
    EXPECT_EQ(QWatermarkPainter::VerticalText("A\nB"), "A\n\nB");
}

// Gives each test a fresh folder, settings holder and painter. The painter is declared last and so
// destroyed first, before the settings it was given.
class WatermarkPainterTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp() keeps the test body from running, so no test works with a folder
    // that could not be made.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString savePicture(const QImage& img, const QString& name)
    {
        const QString p = m_dir.filePath(name);
        img.save(p);
        return p;
    }
    QTemporaryDir m_dir;
    QWatermarkSettingsHolder m_settings;
    QWatermarkPainter m_painter;
};

TEST_F(WatermarkPainterTest, NeedsADeviceAndASetting)
{
    // Drawing needs both a device and a setting. It fails with neither, and below it still fails
    // with only the device.
    EXPECT_FALSE(m_painter.OnDrawWatermarkEx());
    QImage frame = solid(50, 50, qRgb(0, 0, 0));
    m_painter.SetPaintDevice(&frame);
    EXPECT_FALSE(m_painter.OnDrawWatermarkEx());
    m_painter.SetWatermarkTextSetting(&m_settings);
    m_painter.SetPaintDevice(nullptr); // ignored
    // The frame set earlier is still in use, since the null device did not replace it. A text
    // setting left at its defaults is enough for the call to succeed.
    EXPECT_TRUE(m_painter.OnDrawWatermarkEx());
    EXPECT_FALSE(m_painter.PreProcessWatermarkImage()); // no image setting
}

TEST_F(WatermarkPainterTest, OpaquePictureIsCopiedExactlyAndCellNineMeansTopLeft)
{
    QImage pic(60, 50, QImage::Format_RGB32);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 60; ++x)
            pic.setPixel(x, y, qRgb(x * 4, y * 5, 77));
    WatermarkImageValues v;
    v.strImagePath = savePicture(pic, "pic.png");
    // Cells 0 to 8 are the regular ones, with 4 in the centre and 8 at the bottom right; a value
    // of 9 ends up at the top left.
    v.nAlign = 9;
    m_settings.SetImageValues(v);
    m_painter.SetWatermarkImageSetting(&m_settings);
    ASSERT_TRUE(m_painter.PreProcessWatermarkImage());
    QImage frame = solid(200, 150, qRgb(1, 2, 3));
    m_painter.SetPaintDevice(&frame);
    ASSERT_TRUE(m_painter.OnDrawWatermarkEx());
    EXPECT_EQ(frame.copy(0, 0, 60, 50), pic);
    // The first pixel to the right of the 60 pixel wide picture still has the frame's colour.
    EXPECT_EQ(frame.pixel(60, 0), qRgb(1, 2, 3));

    v.nAlign = 8; // bottom right
    // Only the placement changes, so the picture is not prepared again: the draw reads the new
    // cell from the settings. In the 200 x 150 frame the corner lies at 200 - 60 = 140 and 150 -
    // 50 = 100.
    m_settings.SetImageValues(v);
    frame.fill(qRgb(1, 2, 3));
    ASSERT_TRUE(m_painter.OnDrawWatermarkEx());
    EXPECT_EQ(frame.copy(140, 100, 60, 50), pic);
}

TEST_F(WatermarkPainterTest, StaggeredTilesShiftOddRows)
{
    // Left half red, right half blue; 50 x 50 tiles with no spacing.
    QImage pic = solid(50, 50, qRgb(255, 0, 0));
    // The temporary painter ends with this statement, so the picture is complete before it is
    // saved.
    QPainter(&pic).fillRect(25, 0, 25, 50, QColor(0, 0, 255));
    WatermarkImageValues v;
    v.strImagePath = savePicture(pic, "tile.png");
    v.bTiled = true;
    v.nTileSpace = 0;
    // A value of 10 fits a shift of half a tile in odd rows: with 25 pixels, x = 5 falls on tile
    // column 30, which is blue, and x = 199 on column 24, which is red. At 20 the odd row shows
    // the same colours as an unshifted one, where x = 199 is column 49 and blue.
    struct Case { int staggered; QRgb oddRowLeft; };
    for (const Case& c : {Case{20, qRgb(255, 0, 0)}, Case{10, qRgb(0, 0, 255)}}) {
        v.nTileStaggered = c.staggered;
        m_settings.SetImageValues(v);
        m_painter.SetWatermarkImageSetting(&m_settings);
        ASSERT_TRUE(m_painter.PreProcessWatermarkImage());
        QImage frame = solid(200, 100, qRgb(0, 0, 0));
        m_painter.SetPaintDevice(&frame);
        ASSERT_TRUE(m_painter.OnDrawWatermarkEx());
        // With tiles 50 pixels high, y = 25 lies in row 0, which does not move, and y = 75 in row
        // 1.
        EXPECT_EQ(frame.pixel(5, 25), qRgb(255, 0, 0)) << c.staggered;
        EXPECT_EQ(frame.pixel(5, 75), c.oddRowLeft) << c.staggered;
        EXPECT_EQ(frame.pixel(199, 75), c.staggered == 10 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    }
}

TEST_F(WatermarkPainterTest, TextSizeIsClampedAndWrittenBackOnTheGuiThread)
{
    WatermarkTextValues t;
    t.strText = "Zenvora";
    t.dPointSize = 12;
    t.dScaleX = 5; // 0.6 pt: clamped to 1
    t.dScaleY = 5;
    t.nWidth = 80;
    t.nHeight = 20;
    m_settings.SetTextValues(t);
    m_painter.SetWatermarkTextSetting(&m_settings);
    QImage frame = solid(100, 50, qRgb(0, 0, 0));
    m_painter.SetPaintDevice(&frame);
    ASSERT_TRUE(m_painter.OnDrawWatermarkEx());
    // The stored scale is the one that gives exactly the smallest size: 12 * 8.333 / 100 = 1
    // point. Storing it keeps the setting in step with what is drawn.
    EXPECT_NEAR(m_settings.GetTextValues().dScaleX, 100.0 / 12, 1e-9);
    EXPECT_NEAR(m_settings.GetTextValues().dScaleY, 100.0 / 12, 1e-9);

    // From a drawing thread the store happens on the GUI thread later.
    t.dScaleX = t.dScaleY = 100000; // 12000 pt: clamped to 1000
    m_settings.SetTextValues(t);
    // The worker has its own painter and frame, and shares only the settings holder with this
    // thread.
    std::thread worker([&] {
        QWatermarkPainter p;
        QImage f = solid(100, 50, qRgb(0, 0, 0));
        p.SetPaintDevice(&f);
        p.SetWatermarkTextSetting(&m_settings);
        p.OnDrawWatermarkEx();
    });
    worker.join();
    // The worker has drawn and ended, but the holder keeps the old value until this thread handles
    // its events. Then the scale becomes 1000 * 100 / 12, about 8333.3.
    EXPECT_EQ(m_settings.GetTextValues().dScaleX, 100000);
    QCoreApplication::processEvents();
    EXPECT_NEAR(m_settings.GetTextValues().dScaleX, 100000.0 / 12, 1e-9);

    // No size at all: nothing drawn, nothing written, no division by zero.
    t.dPointSize = 0;
    t.dScaleX = t.dScaleY = 100;
    m_settings.SetTextValues(t);
    frame.fill(qRgb(0, 0, 0));
    // The result is true although no pixel changed, so it does not tell a caller that something
    // was drawn.
    EXPECT_TRUE(m_painter.OnDrawWatermarkEx());
    EXPECT_EQ(frame, solid(100, 50, qRgb(0, 0, 0)));
    EXPECT_EQ(m_settings.GetTextValues().dScaleX, 100);
}

TEST_F(WatermarkPainterTest, ZeroTileSizeDoesNotHang)
{
    WatermarkTextValues t;
    t.strText = "x";
    t.bTiled = true;
    t.nTileSpace = 0;
    t.nWidth = 0;
    t.nMarginH = 0;
    t.nHeight = 0; // a 0 x 0 box: tiles of one pixel
    m_settings.SetTextValues(t);
    m_painter.SetWatermarkTextSetting(&m_settings);
    QImage frame = solid(16, 16, qRgb(0, 0, 0));
    m_painter.SetPaintDevice(&frame);
    // Returning at all is the main check here. A tile step of 0 + 0 pixels would never move past
    // the first tile, and the small frame keeps the number of one pixel tiles low.
    EXPECT_TRUE(m_painter.OnDrawWatermarkEx());
}

TEST_F(WatermarkPainterTest, ClearsBeforeDrawingAndDrawsOnOtherDevices)
{
    // With an empty text the fill is the only thing that can change the frame, so the pixel
    // checked below shows the clearing alone.
    m_painter.SetWatermarkTextSetting(&m_settings); // empty text: clearing only
    m_painter.SetIsInvalidBeforeDraw(true);
    m_painter.SetInvalidBrushColor(QColor(9, 8, 7));
    QImage frame = solid(20, 20, qRgb(0, 0, 0));
    m_painter.SetPaintDevice(&frame);
    ASSERT_TRUE(m_painter.OnDrawWatermarkEx());
    EXPECT_EQ(frame.pixel(10, 10), qRgb(9, 8, 7));
    // Turning the brush mode off makes the clearing use the brush picture instead of the colour.
    // The frame still holds the old colour, so the new pixel value proves the switch.
    m_painter.SetInvalidBrushMode(false);
    m_painter.SetInvalidBrushImage(solid(20, 20, qRgb(1, 1, 1)));
    ASSERT_TRUE(m_painter.OnDrawWatermarkEx());
    EXPECT_EQ(frame.pixel(10, 10), qRgb(1, 1, 1));

    // A pixmap cannot take the pooled blend; the picture is painted instead.
    WatermarkImageValues v;
    v.strImagePath = savePicture(solid(60, 60, qRgb(0, 255, 0)), "g.png");
    m_settings.SetImageValues(v);
    // No call to PreProcessWatermarkImage() follows, so the draw has to load the picture by
    // itself.
    m_painter.SetWatermarkImageSetting(&m_settings);
    m_painter.SetIsInvalidBeforeDraw(false);
    QPixmap pm(100, 100);
    pm.fill(Qt::black);
    m_painter.SetPaintDevice(&pm);
    ASSERT_TRUE(m_painter.OnDrawWatermarkEx());
    // A 60 pixel picture on a 100 pixel device covers the point (50, 50) whether it is placed at
    // an edge or in the centre, so the check does not depend on the default cell.
    EXPECT_EQ(pm.toImage().pixel(50, 50), qRgb(0, 255, 0));
}

// Alpha 128 over an opaque frame is ImageMagick's 50 % dissolve.
TEST_F(WatermarkPainterTest, HalfAlphaMatchesImageMagickDissolve)
{
    ZV_REQUIRE_PROGRAM("composite");
    QImage bg(240, 160, QImage::Format_RGB32);
    for (int y = 0; y < bg.height(); ++y)
        for (int x = 0; x < bg.width(); ++x)
            bg.setPixel(x, y, qRgb(x, (y * 3) % 256, 90));
    const QString bgPath = savePicture(bg, "bg.png");

    // Image watermark: an opaque gradient, centred, blended by the pool.
    QImage pic(120, 80, QImage::Format_RGB32);
    for (int y = 0; y < pic.height(); ++y)
        for (int x = 0; x < pic.width(); ++x)
            pic.setPixel(x, y, qRgb(255 - x, 2 * y, (x + y) % 256));
    WatermarkImageValues v;
    v.strImagePath = savePicture(pic, "wm.png");
    // The centre cell has to agree with the gravity given to composite below, or the two pictures
    // would be compared out of place.
    v.nAlign = 4;
    v.setting.alpha = 128;
    m_settings.SetImageValues(v);
    m_painter.SetWatermarkImageSetting(&m_settings);
    ASSERT_TRUE(m_painter.PreProcessWatermarkImage());
    QImage ours = bg.copy();
    m_painter.SetPaintDevice(&ours);
    ASSERT_TRUE(m_painter.OnDrawWatermarkEx());
    const QString refPath = m_dir.filePath("ref.png");
    zvtest::RunResult r = zvtest::run("composite", {"-dissolve", "50", "-gravity", "center", v.strImagePath, bgPath, refPath});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    QImage ref(refPath);
    // A reference that could not be read has an empty size and stops the test here, before the
    // pixels are compared.
    ASSERT_EQ(ref.size(), ours.size());
    // Alpha 128 of 255 is 50.2 %, not 50 %, which makes up to half a level of difference at full
    // contrast. Rounding on both sides adds to that, hence the tolerance of 2.
    EXPECT_LE(maxChannelDiff(ours, ref.convertToFormat(QImage::Format_RGB32)), 2);

    // Text watermark: the text drawn opaque on a clear layer, then the same
    // text at alpha 128 straight onto the frame.
    QWatermarkSettingsHolder textOnly;
    // The text gets a holder of its own, because m_settings still carries the picture from the
    // first half.
    WatermarkTextValues t;
    t.strText = "Zenvora Rec";
    t.colorText = QColor(250, 240, 10);
    t.dPointSize = 28;
    t.nWidth = 220;
    t.nHeight = 60;
    t.nAlign = 4;
    t.setting.bold = 1;
    textOnly.SetTextValues(t);
    QWatermarkPainter tp;
    tp.SetWatermarkTextSetting(&textOnly);
    // The layer needs an alpha channel: it carries the coverage of the glyphs to composite and
    // later tells solid text from edges.
    QImage layer(bg.size(), QImage::Format_ARGB32);
    layer.fill(Qt::transparent);
    tp.SetPaintDevice(&layer);
    ASSERT_TRUE(tp.OnDrawWatermarkEx());
    const QString layerPath = savePicture(layer, "text.png");
    // The same painter and text are used again with only the alpha and the device changed, so both
    // passes place the glyphs alike.
    t.setting.alpha = 128;
    textOnly.SetTextValues(t);
    QImage oursText = bg.copy();
    tp.SetPaintDevice(&oursText);
    ASSERT_TRUE(tp.OnDrawWatermarkEx());
    // Guards against a draw that does nothing, since the mean check further down could be lenient
    // towards a missing text.
    EXPECT_NE(oursText, bg);
    const QString refText = m_dir.filePath("reftext.png");
    // No gravity is needed, because the layer has the size of the background.
    r = zvtest::run("composite", {"-dissolve", "50", layerPath, bgPath, refText});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // Glyph edges are rasterised apart for a clear layer and an opaque frame
    // (gamma), so the edges are held to the mean, solid text and background
    // to the pixel.
    const QImage refImg = QImage(refText).convertToFormat(QImage::Format_RGB32);
    int solidWorst = 0, solidCount = 0;
    double sum = 0;
    for (int y = 0; y < bg.height(); ++y)
        for (int x = 0; x < bg.width(); ++x) {
            const QRgb p = oursText.pixel(x, y), q = refImg.pixel(x, y);
            // The difference of a pixel is that of its worst colour channel, as in
            // maxChannelDiff(), but kept per pixel so that edges can be judged apart.
            const int d = qMax(qAbs(qRed(p) - qRed(q)), qMax(qAbs(qGreen(p) - qGreen(q)), qAbs(qBlue(p) - qBlue(q))));
            sum += d;
            const int a = qAlpha(layer.pixel(x, y));
            // In the opaque layer an alpha of 0 is background and 255 is the body of a glyph.
            // Values in between are edges and count only towards the sum.
            if (a == 0 || a == 255) {
                solidWorst = qMax(solidWorst, d);
                // Only glyph bodies are counted here, not the background, so the count below shows
                // that solid text was really compared.
                solidCount += a == 255;
            }
        }
    EXPECT_GT(solidCount, 100); // the text really has a body
    EXPECT_LE(solidWorst, 2);
    // The mean is taken over the whole frame of 240 x 160 = 38400 pixels, background included, so
    // the edge differences may add up to 38400 levels at most.
    EXPECT_LE(sum / (bg.width() * bg.height()), 1.0);
}
