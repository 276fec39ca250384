/*
 * Compares the X11 helpers with independent views of the same screen: xwininfo for window bounds,
 * xprop for the link between dialog and parent, and a separately fetched cursor image for the
 * drawn pointer. The window manager and other programs act in their own time, so the window tests
 * poll or pump events before they judge. Each test first requires a display and the programs it
 * runs.
 */
#include "QIAnyUtil.h"
#include "ZvTestSupport.h"
#include "ZvX11Pointer.h"

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QWidget>

namespace {

// Returns the first signed number that follows the label and a colon. Without a match the result
// is -100000, which lies outside the 16-bit range of X11 coordinates and so can't pass for a real
// bound.
int xwininfoValue(const QByteArray& out, const char* label)
{
    const QRegularExpression re(QString("%1:\\s*(-?[0-9]+)").arg(QRegularExpression::escape(label)));
    const QRegularExpressionMatch m = re.match(QString::fromUtf8(out));
    return m.hasMatch() ? m.captured(1).toInt() : -100000;
}

// A window of another program, ended with the test.
class XMessage
{
public:
    // Starts the program and polls until its window is visible or 20 seconds have passed. On a
    // timeout the id stays 0, which the test must check before using it.
    XMessage()
    {
        // The offset from the screen corner matters: bounds given relative to a parent window
        // instead of the root would then differ. The name is what the search below looks for.
        m_process.start("xmessage", {"-geometry", "+130+90", "-name", "zvwndrect", "window bounds"});
        QElapsedTimer t;
        t.start();
        while (!m_id && t.elapsed() < 20000) {
            const zvtest::RunResult r =
                zvtest::run("xdotool", {"search", "--onlyvisible", "--classname", "zvwndrect"}, 10000);
            // Only the first hit counts. No hit leaves an empty line, which converts to 0 and
            // keeps the loop going.
            m_id = r.out.split('\n').first().trimmed().toULongLong();
            if (!m_id)
                zvtest::pumpEvents(100);
        }
    }
    ~XMessage()
    {
        m_process.terminate();
        // Waits for the exit so that the QProcess member isn't destroyed while its program still
        // runs.
        m_process.waitForFinished(5000);
    }
    unsigned long long id() const { return m_id; }

private:
    QProcess m_process;
    unsigned long long m_id = 0;
};

} // namespace

TEST(AppUtilX11, WindowBoundsAreTheClientAreaInRootCoordinates)
{
    ZV_REQUIRE_DISPLAY();
    ZV_REQUIRE_PROGRAM("xmessage");
    ZV_REQUIRE_PROGRAM("xdotool");
    ZV_REQUIRE_PROGRAM("xwininfo");
    XMessage window;
    ASSERT_NE(window.id(), 0u);
    // The window manager may still be placing it: wait until two looks agree.
    QRect rect;
    // Kept outside the loop so that the checks below use the same xwininfo text the last rectangle
    // was compared with.
    QByteArray info;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 20000) {
        info = zvtest::run("xwininfo", {"-id", QString::number(window.id())}).out;
        rect = QIAnyUtil::GetWndRect(window.id());
        const QRect expected(xwininfoValue(info, "Absolute upper-left X"), xwininfoValue(info, "Absolute upper-left Y"),
                             xwininfoValue(info, "Width"), xwininfoValue(info, "Height"));
        if (rect == expected)
            break;
        zvtest::pumpEvents(100);
    }
    // After a timeout the loop just ends, and these separate checks show which value differs.
    EXPECT_EQ(rect.x(), xwininfoValue(info, "Absolute upper-left X")) << info.toStdString();
    EXPECT_EQ(rect.y(), xwininfoValue(info, "Absolute upper-left Y"));
    EXPECT_EQ(rect.width(), xwininfoValue(info, "Width"));
    EXPECT_EQ(rect.height(), xwininfoValue(info, "Height"));
    // Also catches a failed parse, where the width would be -100000.
    EXPECT_GT(rect.width(), 0);

    // Only the low 32 bits name the window.
    EXPECT_EQ(QIAnyUtil::GetWndRect(window.id() | (7ull << 32)), rect);
    EXPECT_TRUE(QIAnyUtil::GetWndRect(0).isNull());
    // The low 32 bits are zero here, so this is the same as asking for window 0.
    EXPECT_TRUE(QIAnyUtil::GetWndRect(1ull << 32).isNull());
    EXPECT_TRUE(QIAnyUtil::GetWndRect(0x7ffffff1).isNull());
}

TEST(AppUtilX11, CurrentCursorLeavesItsAlphaFootprintAtTheHotSpot)
{
    ZV_REQUIRE_DISPLAY();
    ZV_REQUIRE_PROGRAM("xdotool");
    ASSERT_EQ(zvtest::run("xdotool", {"mousemove", "100", "100"}).exitCode, 0);
    ZvX11Pointer::State state;
    ASSERT_TRUE(ZvX11Pointer::query(&state));
    ASSERT_EQ(state.pos, QPoint(100, 100));

    QImage target(300, 300, QImage::Format_ARGB32_Premultiplied);
    // Anything not drawn keeps alpha 0, so stray pixels outside the cursor count as mismatches
    // too.
    target.fill(Qt::transparent);
    ASSERT_TRUE(QIAnyUtil::DrawCurrentCursorEx(&target, state.pos));

    QImage cursor;
    QPoint hot;
    ASSERT_TRUE(ZvX11Pointer::cursorImage(&cursor, &hot));
    ASSERT_FALSE(cursor.isNull());
    cursor = cursor.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The hot spot, not the top left corner, belongs at the pointer. With a hot spot of (4, 4) the
    // image starts at (96, 96), and target pixel (100, 100) is compared with cursor pixel (4, 4).
    const QPoint origin = state.pos - hot;
    int mismatches = 0;
    int covered = 0;
    for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x) {
            const QPoint c(x - origin.x(), y - origin.y());
            const int expected = cursor.rect().contains(c) ? qAlpha(cursor.pixel(c)) : 0;
            const int got = qAlpha(target.pixel(x, y));
            covered += got > 0;
            // Reports the first five differences in detail and only counts the rest.
            if (got != expected && ++mismatches <= 5)
                ADD_FAILURE() << "alpha at " << x << "," << y << ": " << got << " != " << expected;
        }
    EXPECT_EQ(mismatches, 0);
    // A fully transparent cursor with nothing drawn would match everywhere, so at least one
    // visible pixel is demanded.
    EXPECT_GT(covered, 0);
}

TEST(AppUtilX11, DialogIsHandedToItsParentWindow)
{
    ZV_REQUIRE_DISPLAY();
    ZV_REQUIRE_PROGRAM("xprop");
    QWidget parent;
    parent.setGeometry(60, 60, 300, 200);
    parent.show();
    QDialog dialog(&parent);
    dialog.resize(120, 80);
    dialog.show();
    zvtest::pumpEvents(300);
    QIAnyUtil::SetDlgTopLevelForMac(&dialog);
    zvtest::pumpEvents(300);
    const QByteArray out = zvtest::run("xprop", {"-id", QString::number(dialog.winId()), "WM_TRANSIENT_FOR"}).out;
    // Lower case hexadecimal without padding, the form in which xprop prints window ids.
    const QString parentId = QString("0x%1").arg(parent.winId(), 0, 16);
    EXPECT_TRUE(QString::fromUtf8(out).contains(parentId)) << out.toStdString() << " / " << parentId.toStdString();
}
