// The extended button's overlays, read back from a grab of the widget.
#include "QZVButtonExtend.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace {

std::string pngBytes(int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes.toStdString();
}

QImage grabButton(QZVButtonExtend& b)
{
    return b.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// First and last row (or column) of the given colour along a line through the middle.
QPair<int, int> spanOf(const QImage& img, QColor c, bool vertical)
{
    int first = -1, last = -1;
    const int n = vertical ? img.height() : img.width();
    for (int i = 0; i < n; ++i) {
        const QRgb px = vertical ? img.pixel(img.width() / 2, i) : img.pixel(i, img.height() / 2);
        if (px == c.rgb()) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    return {first, last};
}

}  // namespace

TEST(ButtonExtend, CoverFittedKeepingAspect)
{
    QZVButtonExtend b;
    b.resize(125, 125);
    b.setBackgroundColor(QColor(24, 24, 24));
    const QRect box(0, 0, 125, 125);

    ASSERT_TRUE(b.setTagImg(box, pngBytes(200, 100, Qt::green)));
    QImage img = grabButton(b);
    EXPECT_EQ(spanOf(img, Qt::green, true), qMakePair(31, 92));  // 62 rows from 31
    EXPECT_EQ(img.pixel(62, 5), QColor(24, 24, 24).rgb());

    ASSERT_TRUE(b.setTagImg(box, pngBytes(100, 200, Qt::blue)));
    img = grabButton(b);
    EXPECT_EQ(spanOf(img, Qt::blue, false), qMakePair(31, 92));

    // Bytes that do not decode hide the picture and answer false.
    EXPECT_FALSE(b.setTagImg(box, std::string("not an image")));
    EXPECT_FALSE(b.hasTag());
    img = grabButton(b);
    EXPECT_EQ(spanOf(img, Qt::blue, false).first, -1);
    EXPECT_NE(img.pixel(62, 5), QColor(24, 24, 24).rgb());
    EXPECT_FALSE(b.setTagImg(box, std::string()));
    EXPECT_FALSE(b.setTagImg(box, QImage()));

    // A path counts even when it does not load; nothing but the background is drawn.
    EXPECT_TRUE(b.setTagImg(box, QString("/no/such/cover.png")));
    EXPECT_EQ(grabButton(b).pixel(62, 62), QColor(24, 24, 24).rgb());
}

TEST(ButtonExtend, IconSwatch)
{
    QZVButtonExtend b;
    b.resize(80, 22);
    const QImage plain = grabButton(b);
    b.setIconColor(QColor(200, 10, 10));
    EXPECT_EQ(grabButton(b), plain) << "a null swatch rectangle draws nothing";

    b.setIconColorRect(QRect(5, 3, 16, 16));
    const QImage img = grabButton(b);
    EXPECT_EQ(img.pixel(12, 10), QColor(200, 10, 10).rgb());
    EXPECT_EQ(img.pixel(5, 10), QColor(128, 128, 128).rgb());
    EXPECT_EQ(img.pixel(12, 3), QColor(128, 128, 128).rgb());
}
