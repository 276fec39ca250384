// The pointer drawn onto a picture shared with the screen grabber's copy of
// the screen: in place, and put back afterwards.
#include "QPointerOverlay.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

QImage screenPicture()
{
    QImage img(200, 120, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgb(x, y, (x * y) & 0xff));
    return img;
}

QImage pointerImage()
{
    QImage c(16, 24, QImage::Format_ARGB32_Premultiplied);
    c.fill(Qt::transparent);
    QPainter p(&c);
    p.fillRect(2, 2, 10, 18, QColor(255, 255, 255, 200));
    return c;
}

// What drawing the pointer on a picture of one's own gives.
QImage drawnOnACopy(const QImage& screen, const QImage& cursor, QPoint at, QPoint hot)
{
    QImage copy = screen.copy();
    QPainter(&copy).drawImage(at - hot, cursor);
    return copy;
}

} // namespace

TEST(PointerOverlay, SharedPictureIsDrawnInPlaceAndPutBack)
{
    const QImage cursor = pointerImage();
    const QPoint hot(2, 2);
    const struct
    {
        const char* what;
        QPoint at;
    } cases[] = {
        {"inside", QPoint(50, 40)},
        {"across the top left corner", QPoint(3, 1)},
        {"across the bottom right corner", QPoint(195, 115)},
        {"outside", QPoint(400, 400)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage original = screenPicture();
        QImage grabbers = original.copy(); // the grabber's copy of the screen
        const uchar* pixels = grabbers.constBits();
        const QImage expected = drawnOnACopy(original, cursor, c.at, hot);
        {
            QPointerOverlay overlay;
            QImage picture = grabbers; // shared, as a grab hands it out
            overlay.draw(&picture, cursor, c.at, hot);
            EXPECT_EQ(picture.constBits(), pixels) << "not copied";
            EXPECT_TRUE(picture == expected);
            overlay.restore();
            EXPECT_TRUE(grabbers == original) << "put back";
            overlay.restore(); // twice is harmless
            EXPECT_TRUE(grabbers == original);
        }
        EXPECT_EQ(grabbers.constBits(), pixels);
    }
}

TEST(PointerOverlay, OwnPictureKeepsThePointerAndANewDrawPutsTheLastBack)
{
    const QImage cursor = pointerImage();
    const QImage original = screenPicture();
    QPointerOverlay overlay;

    QImage own = original.copy();
    overlay.draw(&own, cursor, QPoint(60, 60), QPoint());
    overlay.restore();
    EXPECT_TRUE(own == drawnOnACopy(original, cursor, QPoint(60, 60), QPoint())) << "nothing shared: drawn for good";

    QImage grabbers = original.copy();
    {
        QImage first = grabbers;
        overlay.draw(&first, cursor, QPoint(20, 20), QPoint());
    }
    {
        // The next picture comes before the first was put back: the first
        // pointer goes before the second is drawn.
        QImage second = grabbers;
        overlay.draw(&second, cursor, QPoint(120, 80), QPoint());
        EXPECT_TRUE(second == drawnOnACopy(original, cursor, QPoint(120, 80), QPoint()));
    }
    overlay.restore();
    EXPECT_TRUE(grabbers == original);

    // Going away puts back as well.
    {
        QPointerOverlay scoped;
        QImage picture = grabbers;
        scoped.draw(&picture, cursor, QPoint(100, 30), QPoint());
    }
    EXPECT_TRUE(grabbers == original);
}
