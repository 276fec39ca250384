// The overlay painter: placement, anchoring, tiling and loading, checked on
// the painted canvas with pixel probes and on the descriptions it writes back.
#include "QVEBaseTextPainter.h"
#include "ZvTestSupport.h"

#include <QFontMetrics>
#include <QImage>
#include <QTemporaryDir>

namespace {

// Tests paint opaque pictures from a temporary folder onto the painter's canvas and probe single
// pixels. Places without a picture stay transparent.
class PainterTest : public ::testing::Test
{
protected:
    // The file name holds only the size, so a second picture of the same size replaces the first,
    // whatever its colour.
    QString picture(int w, int h, QColor colour = Qt::red)
    {
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(colour);
        const QString path = m_dir.path() + QString("/p%1x%2.png").arg(w).arg(h);
        image.save(path);
        return path;
    }
    // Only alpha is tested; the threshold of 200 keeps faint, smoothed edge pixels from counting
    // as painted.
    static bool painted(const QImage* canvas, int x, int y) { return qAlpha(canvas->pixel(x, y)) > 200; }

    QTemporaryDir m_dir;
};

// Records the reads a load tries; the detected read and "PNG" fail.
class RecordingPainter : public QVEBaseTextPainter
{
public:
    bool load(const QString& path)
    {
        QImage image;
        return loadImage(&image, path);
    }
    QStringList tried;

protected:
    // A null format stands for detection by Qt. The attempt is noted before it can fail, so the
    // list shows failed reads as well.
    bool readImageFile(QImage* image, const QString& path, const char* format) override
    {
        tried << (format ? QString(format) : QString("auto"));
        // The QByteArray makes this a comparison of text; two char pointers would compare
        // addresses.
        if (!format || QByteArray(format) == "PNG")
            return false;
        return QVEBaseTextPainter::readImageFile(image, path, format);
    }
};

} // namespace

TEST_F(PainterTest, AnchoredPictureIsCentredAndWrittenBack)
{
    QVEBaseTextPainter painter;
    painter.setPlayPreviewWH(1000, 500);
    QVEPaintImageInfo info = painter.getImageInfo();
    info.strPath = picture(200, 50);
    // Anchor 18 centres the picture: (1000 - 200) / 2 = 400 and (500 - 50) / 2 = 225. It covers x
    // 400 to 599 and y 225 to 274, and the probes sit on both sides of these edges.
    info.transform.nAnchor = 18;
    painter.setImageInfo(info, false);
    const QImage* canvas = painter.textImage();
    ASSERT_NE(nullptr, canvas);
    EXPECT_EQ(QSize(1000, 500), canvas->size());
    EXPECT_TRUE(painted(canvas, 500, 250));
    EXPECT_TRUE(painted(canvas, 400, 225));
    EXPECT_TRUE(painted(canvas, 599, 274));
    EXPECT_FALSE(painted(canvas, 399, 250));
    EXPECT_FALSE(painted(canvas, 600, 250));
    EXPECT_FALSE(painted(canvas, 500, 224));
    EXPECT_FALSE(painted(canvas, 500, 275));
    const QVETransformInfo t = painter.getImageInfo().transform;
    // The placement is written back as fractions of the canvas: 400 / 1000, 225 / 500, 200 / 1000
    // and 50 / 500. The source width stays in pixels.
    EXPECT_DOUBLE_EQ(0.4, t.dX);
    EXPECT_DOUBLE_EQ(0.45, t.dY);
    EXPECT_DOUBLE_EQ(0.2, t.dWidth);
    EXPECT_DOUBLE_EQ(0.1, t.dHeight);
    EXPECT_EQ(200, t.dSrcWidth);
}

TEST_F(PainterTest, TilesInStaggeredRows)
{
    QVEBaseTextPainter painter;
    painter.setPlayPreviewWH(100, 200);
    QVEPaintImageInfo info;
    info.strPath = picture(30, 30);
    info.transform.bTiled = true;
    // The spacing counts on both sides of a picture, so the step is 30 + 2 * 20 = 70. The row
    // offset is a percentage of that step: 50% is 35.
    info.transform.nSpacing = 20;
    info.transform.nRowOffset = 50;
    painter.setImageInfo(info, false);
    const QImage* canvas = painter.textImage();
    ASSERT_NE(nullptr, canvas);
    // Step 70: even rows have centres at x 35 and 105, odd rows (shifted by -35) at 0, 70 and 140.
    for (int y : {35, 175}) {
        EXPECT_TRUE(painted(canvas, 35, y)) << y;
        EXPECT_FALSE(painted(canvas, 70, y)) << y;
        EXPECT_FALSE(painted(canvas, 0, y)) << y;
        EXPECT_TRUE(painted(canvas, 99, y)) << "second item of the row, from 90";
    }
    EXPECT_TRUE(painted(canvas, 0, 105));
    EXPECT_TRUE(painted(canvas, 70, 105));
    EXPECT_FALSE(painted(canvas, 35, 105));
    // The picture centred at x 0 covers -15 to 14, so 14 is painted and 16 is not.
    EXPECT_FALSE(painted(canvas, 16, 105));
    EXPECT_TRUE(painted(canvas, 14, 105));
    EXPECT_FALSE(painted(canvas, 35, 70)) << "the gap between rows";
}

TEST_F(PainterTest, ScaleZeroIsDrawnAtOnePercent)
{
    QVEBaseTextPainter painter;
    painter.setPlayPreviewWH(400, 400);
    QVEPaintImageInfo info;
    info.strPath = picture(200, 200);
    // Scales are percentages. Zero is raised to 1, which leaves 200 * 0.01 = 2 pixels around the
    // middle of the canvas, and the raised value is written back.
    info.transform.dScaleX = 0;
    info.transform.dScaleY = 0;
    info.transform.nAnchor = 18;
    painter.setImageInfo(info, false);
    const QImage* canvas = painter.textImage();
    ASSERT_NE(nullptr, canvas);
    EXPECT_TRUE(painted(canvas, 199, 199));
    EXPECT_FALSE(painted(canvas, 196, 196));
    EXPECT_FALSE(painted(canvas, 203, 203));
    EXPECT_DOUBLE_EQ(1.0, painter.getImageInfo().transform.dScaleX);
    EXPECT_DOUBLE_EQ(1.0, painter.getImageInfo().transform.dScaleY);
}

TEST_F(PainterTest, FitsANewPictureToHalfTheCanvas)
{
    QVEBaseTextPainter painter;
    painter.setPlayPreviewWH(1000, 500);
    QVEPaintImageInfo info;
    info.strPath = picture(200, 50);
    // With true the painter picks the scale itself. Half the canvas is 500 by 250; the width
    // reaches its limit first, as the height is then only 50 * 2.5 = 125.
    painter.setImageInfo(info, true);
    const QVETransformInfo t = painter.getImageInfo().transform;
    EXPECT_DOUBLE_EQ(250.0, t.dScaleX);  // 500 / 200
    EXPECT_DOUBLE_EQ(0.5, t.dWidth) << "fractions once drawn untiled";
}

TEST_F(PainterTest, TextIsAnchoredAndVerticalTextHasALinePerCharacter)
{
    QVEBaseTextPainter painter;
    painter.setPlayPreviewWH(1000, 500);
    QVEPaintTextInfo info = painter.getTextInfo();
    info.strText = "abc";
    info.transform.nAnchor = 18;
    painter.setTextInfo(info);
    ASSERT_NE(nullptr, painter.textImage());
    // The family falls back on this system: sizes come from the same metrics.
    QFont font = info.font;
    // The measuring font needs the same style name as the painter's, or the expected sizes could
    // differ from the drawn ones.
    font.setStyleName("Normal");
    const QSize line = QFontMetrics(font).size(Qt::TextExpandTabs, "abc");
    QVETransformInfo t = painter.getTextInfo().transform;
    EXPECT_DOUBLE_EQ(double((1000 - line.width()) / 2) / 1000, t.dX);
    EXPECT_DOUBLE_EQ(double((500 - line.height()) / 2) / 500, t.dY);
    EXPECT_DOUBLE_EQ(double(line.width()) / 1000, t.dWidth);

    info.bVertical = true;
    painter.setTextInfo(info);
    // Vertical text is measured with a line break between the characters. The breaks must stay out
    // of the stored description, which still reads "abc".
    const QSize column = QFontMetrics(font).size(Qt::TextExpandTabs, "a\nb\nc");
    t = painter.getTextInfo().transform;
    EXPECT_DOUBLE_EQ(double(column.height()) / 500, t.dHeight);
    EXPECT_GT(column.height(), 2 * line.height());
    EXPECT_EQ("abc", painter.getTextInfo().strText) << "the description keeps its text";

    // bVertical is still set here. A single character must measure as one line, so no break may
    // follow the last character.
    info.strText = "a";
    painter.setTextInfo(info);
    EXPECT_DOUBLE_EQ(double(QFontMetrics(font).size(Qt::TextExpandTabs, "a").height()) / 500,
                     painter.getTextInfo().transform.dHeight);
}

TEST_F(PainterTest, LoadTriesTheFormatsInOrder)
{
    RecordingPainter painter;
    const QString jpeg = m_dir.path() + "/photo";
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // The file has no suffix, so the format must be named on saving, and loading gets no hint from
    // the name either.
    ASSERT_TRUE(image.save(jpeg, "JPG"));
    EXPECT_TRUE(painter.load(jpeg));
    // The list ends at JPG because the first successful read stops the search; a missing file runs
    // through to JPEG.
    EXPECT_EQ((QStringList {"auto", "PNG", "JPG"}), painter.tried);

    painter.tried.clear();
    EXPECT_FALSE(painter.load(m_dir.path() + "/missing"));
    EXPECT_EQ((QStringList {"auto", "PNG", "JPG", "BMP", "JPEG"}), painter.tried);
}

TEST_F(PainterTest, NothingToDrawMeansNoCanvas)
{
    QVEBaseTextPainter painter;
    painter.setPlayPreviewWH(100, 100);
    EXPECT_EQ(nullptr, painter.textImage());
    // Asking for the canvas directly makes no difference while there is neither text nor picture.
    painter.createImage();
    EXPECT_EQ(nullptr, painter.textImage());

    QVEBaseTextPainter sizeless;
    QVEPaintTextInfo info;
    info.strText = "x";
    sizeless.setTextInfo(info);
    EXPECT_EQ(nullptr, sizeless.textImage()) << "a zero canvas size";
    // The text set earlier is kept while there is no size, so giving the size is enough to get a
    // canvas.
    sizeless.setPlayPreviewWH(50, 20);
    ASSERT_NE(nullptr, sizeless.textImage());
    EXPECT_EQ(QSize(50, 20), sizeless.textImage()->size());
}
