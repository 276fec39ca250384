/*
 * Drives the rectangle painter, the line and text edits and the spin boxes with hand-made events
 * and signals, then reads back pixels, palettes, geometry and values. A strip of four coloured
 * quarters serves as the button picture, so one pixel tells which state was painted. A small
 * widget hosts the painter and forwards only its paint event, which leaves the tests to feed it
 * the other events themselves. Most checks follow directly on a synchronous call, but the
 * auto-repeat test has to let the event loop run for a real stretch of time.
 */
#include "QZVBaseButton.h"
#include "QZVBaseRectImageDraw.h"
#include "QZVLineEdit.h"
#include "QZVSpinBox.h"
#include "ZvTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QWheelEvent>

namespace {
// The order matters: the button test sees entry 0 at rest, 1 after the pointer enters, and 2 while
// pressed, focused or checked.
const QRgb kSegInputControls[4] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(128, 128, 128)};

// The width must be a multiple of 4. With 160, columns 0 to 39 give index 0 and column 40 gives 1;
// with 10 the quarter would be 2 and column 8 would index entry 4, past the array.
QImage stripInputControls(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            img.setPixel(x, y, kSegInputControls[x / (w / 4)]);
    return img;
}

// The focused flag stands in for real keyboard focus, so focus drawing can be tested without an
// active window.
class Plain : public QWidget, public QZVBaseRectImageDraw
{
public:
    Plain() : QZVBaseRectImageDraw(this) {}
    bool focused = false;
    bool drawHaveFocus() override { return focused; }
protected:
    void paintEvent(QPaintEvent* e) override { QZVBaseRectImageDraw::paintEvent(e); }
};

// A delta of 120 is one notch of an ordinary wheel. sendEvent delivers before it returns, so the
// value can be checked on the next line.
void wheel(QWidget& w, int delta)
{
    QWheelEvent e(QPointF(5, 5), QPointF(w.mapToGlobal(QPoint(5, 5))), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&w, &e);
}

} // namespace

// Icon and text are both set, yet without a background image every pixel must keep the white
// window fill.
TEST(RectPainter, NothingWithoutBackground)
{
    Plain p;
    p.resize(40, 20);
    QPalette pal = p.palette();
    pal.setColor(QPalette::Window, Qt::white);
    p.setPalette(pal);
    p.setAutoFillBackground(true);
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::black);
    p.setRectIcon(icon);
    p.setDrawText("Text");
    QImage g = p.grab().toImage();
    // Forcing the alpha byte to 255 leaves only the colour channels to compare.
    for (int y = 0; y < g.height(); ++y)
        for (int x = 0; x < g.width(); ++x)
            ASSERT_EQ(qRgb(255, 255, 255), g.pixel(x, y) | 0xFF000000);
    QImage bg(8, 8, QImage::Format_ARGB32);
    EXPECT_TRUE(p.setBackgroundImage(bg));
    EXPECT_TRUE(p.isCustomDraw());
    // A failed load does more than return false: it also drops the background set just before, so
    // custom drawing ends.
    EXPECT_FALSE(p.setBackgroundImage(QString("/nonexistent/bg.png")));
    EXPECT_FALSE(p.isCustomDraw());
}

TEST(RectPainter, BtnModeSegmentsAndFocus)
{
    Plain p;
    p.resize(40, 20);
    p.setBackgroundImage(stripInputControls(160, 40));
    p.setBtnMode(true);
    auto centre = [&] { QImage g = p.grab().toImage(); return g.pixel(20, 10) | 0xFF000000; };
    EXPECT_EQ(kSegInputControls[0], centre());
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&p, &enter); // plain widget: forward by hand
    p.enterEventDraw(&enter);
    EXPECT_EQ(kSegInputControls[1], centre());
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    EXPECT_TRUE(p.mousePressEventDraw(&press));
    EXPECT_FALSE(p.mousePressEventDraw(&press)); // already pressed
    EXPECT_EQ(kSegInputControls[2], centre());
    QMouseEvent rel(QEvent::MouseButtonRelease, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::NoButton,
                    Qt::NoModifier);
    p.mouseReleaseEventDraw(&rel);
    // No leave event was sent since the enter, and the state still returns to 0.
    EXPECT_EQ(0, p.btnState()); // never back to hover
    // The button state is 0 here, so the third segment comes from focus alone. Focus is then
    // turned off before the check state is tried, which keeps the two causes apart.
    p.setFocusDraw(true);
    p.focused = true;
    EXPECT_EQ(kSegInputControls[2], centre());
    p.focused = false;
    p.setCheckState(true);
    EXPECT_EQ(kSegInputControls[2], centre());
}

TEST(RectPainter, TextAndIconGeometry)
{
    Plain p;
    p.resize(100, 24);
    p.setBackgroundImage(QImage(8, 8, QImage::Format_ARGB32));
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    p.setRectIcon(icon);
    p.grab();
    // The 32-pixel icon gets a 16-pixel square, centred in the height: (24 - 16) / 2 = 4.
    EXPECT_EQ(QRect(0, 4, 16, 16), p.iconRect());
    EXPECT_EQ(QMargins(1, 1, 1, 1), p.drawTextMargins());
    p.setDrawTextMargins(QMargins(70000, 2, 3, 4)); // kept as 16-bit values
    // 70000 wraps to 70000 - 65536 = 4464.
    EXPECT_EQ(qint16(70000), p.drawTextMargins().left());
    p.setTextColor(Qt::black, Qt::red, Qt::blue, Qt::gray);
    EXPECT_EQ(QColor(Qt::black), p.drawTextColor());
    p.setBtnMode(true);
    p.setCheckState(true);
    // Of the four colours the first applies at rest and the third once the button is checked.
    EXPECT_EQ(QColor(Qt::blue), p.drawTextColor());
}

// Acceptable input needs at least one digit other than zero. Zeros alone and the empty text are
// Intermediate, because further typing can still complete them, whereas Invalid would block the
// keystroke.
TEST(LineEdit, NumberOnlyValidator)
{
    QZVLineEdit e;
    e.onlyInputNumber();
    const QValidator* v = e.validator();
    ASSERT_NE(nullptr, v);
    struct Case { const char* text; QValidator::State state; };
    const Case cases[] = {{"7", QValidator::Acceptable}, {"007", QValidator::Acceptable},
                          {"120", QValidator::Acceptable}, {"0", QValidator::Intermediate},
                          {"000", QValidator::Intermediate}, {"-1", QValidator::Invalid},
                          {"1a", QValidator::Invalid}, {"", QValidator::Intermediate}};
    for (const Case& c : cases) {
        QString t = c.text;
        // validate() takes the text and the position by non-const reference, hence the locals.
        int pos = 0;
        EXPECT_EQ(c.state, v->validate(t, pos)) << c.text;
    }
}

TEST(LineEdit, PlaceholderColourSwapsOnFocus)
{
    QWidget host;
    auto* e = new QZVLineEdit(&host);
    auto* other = new QLineEdit(&host);
    other->move(0, 40);
    QPalette pal = e->palette();
    // Black has to be in the palette before the placeholder colour is set, since it is the colour
    // expected back on focus.
    pal.setColor(QPalette::Text, Qt::black);
    e->setPalette(pal);
    e->setPlaceholderText("File name");
    e->setPlaceholderTextColor(Qt::gray, true);
    EXPECT_EQ(QColor(Qt::gray), e->palette().color(QPalette::Text));
    EXPECT_EQ("File name", e->placeholderText());
    host.show();
    // Sending focus events directly keeps the result independent of whether the window system
    // activates the host.
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(e, &in);
    EXPECT_EQ(QString(), e->placeholderText());
    EXPECT_EQ(QColor(Qt::black), e->palette().color(QPalette::Text));
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(e, &out);
    EXPECT_EQ("File name", e->placeholderText());
    EXPECT_EQ(QColor(Qt::gray), e->palette().color(QPalette::Text));
    // This time text is entered before focus is lost, so the normal colour must stay; grey would
    // make typed text look like a placeholder.
    QApplication::sendEvent(e, &in);
    e->setText("typed");
    QApplication::sendEvent(e, &out);
    EXPECT_EQ(QColor(Qt::black), e->palette().color(QPalette::Text));
}

TEST(LineEdit, CustomPlaceholderOnlyWhenEmptyAndUnfocused)
{
    QZVLineEdit e;
    e.resize(120, 24);
    QImage blank = e.grab().toImage();
    e.setCustomPlaceholderText("Search");
    e.setCustomPlaceholderColor(Qt::red);
    QImage shown = e.grab().toImage();
    EXPECT_NE(blank, shown);
    // The text passes through empty once more before the final grab, so the placeholder has to go
    // again when new text arrives.
    e.setText("x");
    e.clear();
    e.setText("abc");
    QImage withText = e.grab().toImage();
    bool red = false;
    // The thresholds accept a strong red rather than pure red, which also catches slightly blended
    // glyph pixels.
    for (int y = 0; y < withText.height(); ++y)
        for (int x = 0; x < withText.width(); ++x)
            red = red || (qRed(withText.pixel(x, y)) > 200 && qGreen(withText.pixel(x, y)) < 60);
    EXPECT_FALSE(red);
}

TEST(TextEdit, MarginsAndTextChanged)
{
    QZVTextEdit t;
    t.resize(200, 80);
    t.setEditMargins(4, 4, 4, 4);
    t.show();
    // The margins come off both sides: 200 - 8 = 192 and 80 - 8 = 72.
    EXPECT_EQ(QRect(4, 4, 192, 72), t.textEdit()->geometry());
    QSignalSpy spy(&t, &QZVTextEdit::textChanged);
    t.baseTextEdit()->setPlainText("hello");
    ASSERT_GE(spy.count(), 1);
    EXPECT_EQ("hello", spy.last()[0].toString());
    // The editor is given focus and then taken away, and the layout call that follows has to cope
    // with having no editor.
    t.baseTextEdit()->setFocus();
    t.setBaseTextEdit(nullptr);
    EXPECT_EQ(nullptr, t.textEdit());
    t.resetEditRect();
}

TEST(SpinBox, ButtonPlacement)
{
    QTemporaryDir dir;
    stripInputControls(128, 30).save(dir.path() + "/up.png");
    stripInputControls(128, 30).save(dir.path() + "/down.png");
    QZVSpinBox s;
    s.resize(120, 30);
    s.setUpAndDownBtnImage(dir.path() + "/up.png", dir.path() + "/down.png", true);
    ASSERT_NE(nullptr, s.upButton());
    // A button takes half of one strip quarter: 128 / 4 / 2 = 16 wide and 30 / 2 = 15 high.
    EXPECT_EQ(QSize(16, 15), s.upButton()->size());
    s.resetBtnLocation();
    // The buttons sit at the right edge, 120 - 16 = 104, with the down button directly below the
    // up button at y 15.
    EXPECT_EQ(QPoint(104, 0), s.upButton()->pos());
    EXPECT_EQ(QPoint(104, 15), s.downButton()->pos());
    EXPECT_EQ(Qt::NoFocus, s.upButton()->focusPolicy());

    QZVDoubleSpinBox d;
    d.resize(120, 30);
    d.setUpAndDownBtnImage(dir.path() + "/up.png", dir.path() + "/down.png", false);
    d.resetBtnLocation();
    EXPECT_EQ(QRect(104, 0, 16, 15), d.upButton()->geometry());
    EXPECT_EQ(QRect(104, 15, 16, 15), d.downButton()->geometry());

    // A missing up image removes the buttons.
    s.setUpAndDownBtnImage(dir.path() + "/missing.png", dir.path() + "/down.png", true);
    EXPECT_EQ(nullptr, s.upButton());
}

TEST(SpinBox, WheelPolicy)
{
    QZVSpinBox s;
    s.setRange(0, 100);
    s.setValue(10);
    s.setWheelEnablePolicy(QZVBaseRectImageDraw::WheelNever);
    wheel(s, 120);
    EXPECT_EQ(10, s.value());
    // The spin box is never shown and so cannot have focus, which makes this policy ignore the
    // wheel.
    s.setWheelEnablePolicy(QZVBaseRectImageDraw::WheelWithFocus);
    wheel(s, 120);
    EXPECT_EQ(10, s.value()); // no focus
    s.setWheelEnablePolicy(QZVBaseRectImageDraw::WheelAlways);
    wheel(s, 120);
    EXPECT_EQ(11, s.value());
}

TEST(SpinBox, AutoRepeatWhileHeld)
{
    QTemporaryDir dir;
    stripInputControls(128, 30).save(dir.path() + "/up.png");
    QZVSpinBox s;
    s.setRange(0, 1000);
    s.setValue(0);
    s.resize(120, 30);
    s.setUpAndDownBtnImage(dir.path() + "/up.png", dir.path() + "/up.png", true);
    s.show();
    // Two presses without a release leave one timer: the second restarts it.
    emit s.upButton()->pressed();
    emit s.upButton()->pressed();
    zvtest::pumpEvents(1050);
    emit s.upButton()->released();
    const int byTimer = s.value();
    // The range allows for timer jitter. A second timer running alongside would about double the
    // count and break the upper bound.
    EXPECT_GE(byTimer, 3);
    EXPECT_LE(byTimer, 5);
    zvtest::pumpEvents(300);
    EXPECT_EQ(byTimer, s.value()); // stopped on release
}
