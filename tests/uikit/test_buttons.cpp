/*
 * Drives the push button, check box and radio button with hand-made events and compares what they
 * paint and emit with expected values. The helpers build a strip of four coloured state pictures,
 * deliver mouse, enter and leave events straight to a widget, and read back the middle pixel of a
 * grab. A state is thus recognised by the colour on show, with no window on the screen. Rectangles
 * worked out during painting are read only after a grab, which forces that paint.
 */
#include "QZVBaseButton.h"
#include "QZVCheckBox.h"
#include "QZVRadioButton.h"
#include "ZvTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QtMath>

namespace {
// Indexed by button state: 0 normal, 1 hovered, 2 pressed, 3 disabled.
const QRgb kSeg[4] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(128, 128, 128)};

// The width has to be a multiple of four. For w = 160 a quarter is 40 pixels, so x = 159 gives
// index 3; for w = 10 a quarter is 2 and x = 8 would give index 4, past the end of kSeg.
QImage strip(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            img.setPixel(x, y, kSeg[x / (w / 4)]);
    return img;
}

QRgb centre(QWidget& w)
{
    QImage g = w.grab().toImage();
    // Alpha is forced to opaque because the qRgb values it is compared with are opaque.
    return g.pixel(g.width() / 2, g.height() / 2) | 0xFF000000;
}

void send(QWidget& w, QEvent::Type t, Qt::MouseButton b, QPoint p = QPoint(5, 5))
{
    // The last button argument lists the buttons still held after the event: none on a release, b
    // on a press or a move.
    QMouseEvent e(t, p, w.mapToGlobal(p), b, t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(b),
                  Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

void enterLeave(QWidget& w, QEvent::Type t)
{
    QEvent e(t);
    QApplication::sendEvent(&w, &e);
}
} // namespace

TEST(ButtonPainter, FaceSizesButtonAndStatesPickSegments)
{
    QZVBaseButton b;
    QImage face = strip(160, 60);
    b.setButtonImage(&face, false, false);
    // One state is 160 / 4 = 40 by 60 pixels, and the picture is at double resolution, so the
    // button becomes 20 by 30.
    EXPECT_EQ(QSize(20, 30), b.size());
    EXPECT_EQ(kSeg[0], centre(b));
    enterLeave(b, QEvent::Enter);
    EXPECT_EQ(1, b.getBtnState());
    EXPECT_EQ(kSeg[1], centre(b));
    send(b, QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_EQ(kSeg[2], centre(b));
    send(b, QEvent::MouseButtonRelease, Qt::LeftButton);
    // A release goes back to state 0 and not to hover, although no Leave has been sent yet.
    EXPECT_EQ(0, b.getBtnState());
    enterLeave(b, QEvent::Leave);
    EXPECT_EQ(0, b.getBtnState());

    // The face is held by value: the caller's image may go away.
    {
        QImage temp = strip(80, 20);
        b.setButtonImage(&temp, false, false);
    }
    // 80 by 20 gives a state of 20 by 20 pixels, shown at half that size. The picture is painted
    // after temp is gone.
    EXPECT_EQ(QSize(10, 10), b.size());
    EXPECT_EQ(kSeg[0], centre(b));
    EXPECT_FALSE(b.setButtonImage(QString("/nonexistent/face.png"), true));
}

TEST(ButtonPainter, CheckedShowsPressedAndDisabledSticks)
{
    QZVBaseButton b;
    QImage face = strip(160, 60);
    b.setButtonImage(face, false);
    b.setTextColor(Qt::black, Qt::red, Qt::blue, Qt::gray);
    b.setCheckable(true);
    b.setChecked(true);
    // Hover is set on purpose: the checked look has to win over it, so the pressed segment and the
    // third text colour are expected.
    b.setBtnState(1);
    EXPECT_EQ(kSeg[2], centre(b));
    EXPECT_EQ(QColor(Qt::blue), b.currentDrawColor());
    b.setChecked(false);

    b.setEnabled(false);
    EXPECT_EQ(3, b.getBtnState());
    EXPECT_EQ(kSeg[3], centre(b));
    // While disabled, none of press, release, enter or leave may move the state away from 3; only
    // enabling the button brings it back to 0.
    send(b, QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_EQ(3, b.getBtnState());
    send(b, QEvent::MouseButtonRelease, Qt::LeftButton);
    enterLeave(b, QEvent::Enter);
    enterLeave(b, QEvent::Leave);
    EXPECT_EQ(3, b.getBtnState());
    b.setEnabled(true);
    EXPECT_EQ(0, b.getBtnState());
}

TEST(ButtonPainter, BadgeNumbers)
{
    QZVBaseButton b;
    QImage face(400, 120, QImage::Format_ARGB32);
    face.fill(Qt::white);
    b.setButtonImage(face, false);
    // Checked with ASSERT since the pixel positions below rest on it: 400 / 4 / 2 = 50 wide and
    // 120 / 2 = 60 high, which puts the badge at x 30 to 49 and y 0 to 19.
    ASSERT_EQ(QSize(50, 60), b.size());
    QImage plain = b.grab().toImage();
    for (int i = 0; i < 99; ++i)
        b.addItemCount();
    QImage n99 = b.grab().toImage();
    b.addItemCount();
    EXPECT_EQ(100, b.itmeCount());
    QImage n100 = b.grab().toImage();
    // The badge is the 20x20 circle at the top-right corner.
    EXPECT_EQ(qRgb(255, 120, 0), n99.pixel(40, 3) | 0xFF000000);
    // A pixel well away from the badge must not change when the badge appears.
    EXPECT_EQ(plain.pixel(10, 40), n99.pixel(10, 40));
    EXPECT_NE(n99, n100); // "99" and "99+" differ

    // Compare with the texts drawn the same way.
    auto badge = [](const QString& text, int px) {
        // Draws the expected text on a badge-coloured square of the same size, as a reference for
        // the amount of white in the real badge.
        QImage img(20, 20, QImage::Format_ARGB32);
        img.fill(qRgb(255, 120, 0));
        QPainter p(&img);
        QFont f = p.font();
        f.setFamily("Tahoma");
        f.setPixelSize(px);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, 20, 20), Qt::AlignCenter, text);
        return img;
    };
    // Counts nearly pure white pixels. The badge colour has green 120, so the background and the
    // paler edges of the glyphs are left out.
    auto whiteCount = [](const QImage& img, QRect r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += qRed(img.pixel(x, y)) > 250 && qGreen(img.pixel(x, y)) > 250 ? 1 : 0;
        return n;
    };
    // The middle of the badge: its left edge is at 30, so 34 here matches 4 in the 20 by 20
    // reference picture. The circle's rim stays outside.
    const QRect inner(34, 4, 12, 12);
    // Three characters are drawn at 9 pixels and two at 11. Up to 12 of the 144 pixels may differ,
    // which allows for small shifts in glyph placement.
    EXPECT_NEAR(whiteCount(badge("99+", 9), QRect(4, 4, 12, 12)), whiteCount(n100, inner), 12);
    EXPECT_NEAR(whiteCount(badge("99", 11), QRect(4, 4, 12, 12)), whiteCount(n99, inner), 12);
    // After the reset the whole button must look exactly as it did before the first count.
    b.resetCount();
    EXPECT_EQ(plain, b.grab().toImage());

    // A missing badge image draws the number without the circle.
    b.setTagBgImage("/nonexistent/badge.png", QString());
    b.addItemCount();
    QImage noCircle = b.grab().toImage();
    EXPECT_NE(qRgb(255, 120, 0), noCircle.pixel(40, 3) | 0xFF000000);
}

TEST(ButtonPainter, TextAndIconRectangles)
{
    QZVBaseButton b;
    QImage face(800, 60, QImage::Format_ARGB32);
    face.fill(Qt::white);
    b.setButtonImage(face, true);
    ASSERT_EQ(100, b.width());
    b.setText("Record");
    b.setIconRect(QRect(QPoint(4, 0), QPoint(23, 19)));
    // Zero width and height ask for the rest of the button. The grab fills them in: 100 - 24 = 76
    // wide and the full height.
    b.setTextRect(QRect(24, 0, 0, 0));
    b.grab();
    EXPECT_EQ(76, b.textRect().width());
    EXPECT_EQ(b.height(), b.textRect().height());

    QZVBaseButton c;
    c.setButtonImage(face, true);
    QImage icon(20, 10, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    c.setBtnIcon(icon);
    c.setIconRect(QRect(-1, -1, 0, 0));
    c.grab();
    // The 20 by 10 icon shows at 10 by 5. On a 100 by 30 button that puts it at x = (100 - 10) / 2
    // = 45 and y = (30 - 5) / 2 = 12, rounded down.
    EXPECT_EQ(QRect(45, 12, 10, 5), c.iconRect());
    c.resize(200, 30);
    c.grab();
    // The -1 values are replaced at the first paint, so the icon is not centred again; at a width
    // of 200 that would give x = 95.
    EXPECT_EQ(QRect(45, 12, 10, 5), c.iconRect());
}

TEST(Buttons, MouseSignalsCarryPressOffset)
{
    // QSignalSpy can only record arguments whose type is known to Qt's meta-type system.
    qRegisterMetaType<QMouseEvent*>("QMouseEvent*");
    QZVBaseButton b;
    b.resize(80, 30);
    QSignalSpy down(&b, &QZVBaseButton::mouseDown);
    QSignalSpy move(&b, &QZVBaseButton::mouseMove);
    QSignalSpy release(&b, &QZVBaseButton::mouseRelease);
    QSignalSpy clicked(&b, &QAbstractButton::clicked);
    send(b, QEvent::MouseButtonPress, Qt::RightButton, QPoint(7, 3));
    // The right button emits no mouseDown, and the single click counted further down shows that it
    // does not click either.
    EXPECT_EQ(0, down.count());
    send(b, QEvent::MouseButtonRelease, Qt::RightButton, QPoint(7, 3));
    send(b, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(12, 5));
    ASSERT_EQ(1, down.count());
    EXPECT_EQ(12, down[0][1].toInt());
    send(b, QEvent::MouseMove, Qt::LeftButton, QPoint(30, 6));
    send(b, QEvent::MouseMove, Qt::LeftButton, QPoint(50, 9));
    ASSERT_EQ(2, move.count());
    // Both moves report the x of the press, 12, and not their own 30 and 50.
    EXPECT_EQ(12, move[0][1].toInt());
    EXPECT_EQ(12, move[1][1].toInt());
    EXPECT_EQ(5, b.getPressMapValueY());
    send(b, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(20, 9));
    EXPECT_EQ(1, release.count());
    EXPECT_EQ(1, clicked.count());

    // The space bar does not click.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QKeyEvent rel(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(&b, &press);
    QApplication::sendEvent(&b, &rel);
    EXPECT_EQ(1, clicked.count());
    // Unlike the key, this call does emit clicked.
    b.seedClick();
    EXPECT_EQ(2, clicked.count());
}

TEST(Buttons, CheckBoxImagesAndLayout)
{
    QZVCheckBox box;
    box.resize(100, 10);
    // The colour stripes are 16 pixels wide, so each 32-pixel half holds two of them: red and
    // green on the left, blue and grey on the right.
    QImage checked = strip(64, 32);     // two states: left enabled, right disabled
    QImage unchecked(64, 32, QImage::Format_ARGB32);
    unchecked.fill(Qt::white);
    box.setCheckImage(&checked, &unchecked, nullptr, true, false);
    EXPECT_EQ(QRect(0, 0, 16, 16), box.checkRect());
    // The height was set to 10 and is raised to fit the 16-pixel picture.
    EXPECT_EQ(16, box.height());
    box.setChecked(true);
    QImage g = box.grab().toImage();
    // Widget pixel 4 comes from source pixel 8 when enabled and from 32 + 8 = 40 when disabled; 40
    // / 16 = 2, hence kSeg[2].
    EXPECT_EQ(kSeg[0], g.pixel(4, 8) | 0xFF000000);  // enabled half: pixels 0..31
    box.setEnabled(false);
    g = box.grab().toImage();
    EXPECT_EQ(kSeg[2], g.pixel(4, 8) | 0xFF000000);  // disabled half: pixels 32..63
    box.setEnabled(true);

    // A partially checked box without a partial image draws no check.
    box.setTristate(true);
    box.setCheckState(Qt::PartiallyChecked);
    box.grab();

    box.setText(QString());
    box.adjustSize();
    // Without text the gap of 5 is dropped too, leaving just the picture.
    EXPECT_EQ(16, box.width());
    box.setText("Remember");
    box.adjustSize();
    // Sized to the text's width rounded up, the measure eliding uses.
    EXPECT_EQ(16 + 5 + qCeil(QFontMetricsF(box.font()).horizontalAdvance("Remember")), box.width());

    // A missing first file leaves the images as they were.
    box.setCheckImage("/nonexistent/a.png", "/nonexistent/b.png", QString(), true);
    EXPECT_TRUE(box.isCustomDraw());
    EXPECT_EQ(QRect(0, 0, 16, 16), box.checkRect());

    // A click on the text toggles it.
    box.setCheckState(Qt::Unchecked);
    // With three states a Qt check box steps from unchecked to partially checked first; with two,
    // one click checks it.
    box.setTristate(false);
    const QPoint onText(box.width() - 3, 8);
    send(box, QEvent::MouseButtonPress, Qt::LeftButton, onText);
    send(box, QEvent::MouseButtonRelease, Qt::LeftButton, onText);
    EXPECT_TRUE(box.isChecked());
}

TEST(Buttons, RadioDrawnAsButton)
{
    // The process id keeps test runs that go on at the same time out of each other's directory.
    const QString dir = QDir::tempPath() + "/zv_radio_" + QString::number(QCoreApplication::applicationPid());
    QDir().mkpath(dir);
    strip(160, 60).save(dir + "/face.png");
    QZVRadioButton r;
    r.setCheckImage(dir + "/face.png", QString(), true, false);
    EXPECT_TRUE(r.isDrawAsButton());
    EXPECT_EQ(QSize(20, 30), r.size());
    r.adjustSize();
    // Sizing to content must keep the size taken from the face.
    EXPECT_EQ(QSize(20, 30), r.size());
    send(r, QEvent::MouseButtonPress, Qt::LeftButton);
    // The press alone checks it, with no release sent.
    EXPECT_TRUE(r.isChecked());
    EXPECT_EQ(kSeg[2], centre(r));
    QDir(dir).removeRecursively();
}
