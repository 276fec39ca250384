/*
 * Checks the base helpers of the kit: size texts, tolerant comparison, line splitting, the style
 * registry and image drawing. The registry is a singleton that reports through Qt's message
 * handler, so its tests share global records, and a fixture resets both around each test. The
 * drawing tests mostly paint on a device whose engine only notes the target and source rectangles,
 * which lets the geometry be compared exactly without looking at pixels. One test paints on a real
 * image to confirm the visible result.
 */
#include "QBaseImageDraw.h"
#include "QVeAnyUtiliy.h"
#include "QZVInitStyleManager.h"
#include "ZvTestSupport.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPaintEngine>

// ---- utilities ------------------------------------------------------------

TEST(KitUtilities, ConverSizeTable)
{
    struct Case { unsigned long long bytes; const char* text; };
    const Case cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.00 KB"},
        {1536, "1.50 KB"},
        {1048575, "1024.00 KB"},
        {1048576, "1.00 MB"},
        {1073741823ULL, "1024.00 MB"},
        {1073741824ULL, "1.00 GB"},
        {1099511627775ULL, "1024.00 GB"},
        {1099511627776ULL, "1.00 T"},
        {3ULL * 1099511627776ULL / 2, "1.50 T"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QString(c.text), QVeAnyUtiliy::converSize(c.bytes)) << c.bytes;
}

// The tolerance is absolute: a difference of 5e-7 counts as equal, while 1e-6 does not, in either
// argument order. The sum 0.1 + 0.2 misses 0.3 only by binary rounding.
TEST(KitUtilities, EqualDouble)
{
    EXPECT_TRUE(QVeAnyUtiliy::equalDouble(0.1 + 0.2, 0.3));
    EXPECT_FALSE(QVeAnyUtiliy::equalDouble(1.0, 1.00001));
    EXPECT_FALSE(QVeAnyUtiliy::equalDouble(1e-6, 0.0));
    EXPECT_FALSE(QVeAnyUtiliy::equalDouble(0.0, 1e-6));
    EXPECT_TRUE(QVeAnyUtiliy::equalDouble(5.0, 5.0 + 5e-7));
}

namespace {
// The limits given to the splitter and the checks on its lines are both measured here, so the
// tests need no fixed pixel widths and still work if Qt substitutes another font.
int widthOf(const QFont& f, const QString& s)
{
    return QFontMetrics(f).boundingRect(QRect(0, 0, 0, 0), Qt::TextSingleLine, s).width();
}
} // namespace

TEST(KitUtilities, SplitLongWordByCharacters)
{
    QFont f("DejaVu Sans", 12);
    const QString word = "abcdefghijklmnopqrstuvwxyz";
    const int width = widthOf(f, "abcdefg");
    QString out = QVeAnyUtiliy::splitStringline(word, f, width);
    QStringList lines = out.split('\n');
    ASSERT_GT(lines.size(), 2);
    // Joining the pieces gives the word back, so no letter is lost or doubled and no hyphen is
    // added.
    EXPECT_EQ(word, lines.join(""));
    for (int i = 0; i < lines.size(); ++i) {
        EXPECT_LE(widthOf(f, lines[i]), width) << lines[i].toStdString();
        EXPECT_FALSE(lines[i].isEmpty());
        // Each line but the last is as long as fits.
        if (i + 1 < lines.size()) {
            EXPECT_GT(widthOf(f, lines[i] + lines[i + 1].left(1)), width);
        }
    }
}

TEST(KitUtilities, SplitKeepsDoubleSpacesAndWrapsWords)
{
    QFont f("DejaVu Sans", 12);
    EXPECT_EQ(QString("one  two"), QVeAnyUtiliy::splitStringline("one  two", f, 1000));
    // The larger of the two widths lets either pair fit on a line, while a third word does not.
    // The space at the break gives way to the newline.
    const int width = std::max(widthOf(f, "alpha beta"), widthOf(f, "gamma delta"));
    EXPECT_EQ(QString("alpha beta\ngamma delta"),
              QVeAnyUtiliy::splitStringline("alpha beta gamma delta", f, width));
    EXPECT_EQ(QString(), QVeAnyUtiliy::splitStringline("", f, 10));
}

TEST(KitUtilities, SplitZeroAndNegativeWidthEnd)
{
    QFont f("DejaVu Sans", 12);
    // Width 0: one character per line; a negative width behaves the same and
    // must not loop forever.
    EXPECT_EQ(QString("a\nb\nc\n"), QVeAnyUtiliy::splitStringline("abc", f, 0));
    EXPECT_EQ(QString("a\nb\nc\n"), QVeAnyUtiliy::splitStringline("abc", f, -5));
    EXPECT_EQ(QString(), QVeAnyUtiliy::splitStringline("", f, -1));
    // The space gets no line of its own; it is dropped at the break.
    EXPECT_EQ(QString("a\nb\n"), QVeAnyUtiliy::splitStringline("a b", f, 0));
}

TEST(KitUtilities, ResourcePathBesideBinFolder)
{
    QString dir = QCoreApplication::applicationDirPath();
    // left() keeps the slash that ends the parent folder, and another is added: /opt/app/bin gives
    // /opt/app//Resources. The comparison is on text, so the double slash counts.
    QString expected = dir.left(dir.lastIndexOf('/') + 1) + "/Resources";
    EXPECT_EQ(expected, QVeAnyUtiliy::getResourcePath());
    EXPECT_FLOAT_EQ(1.0f, QVeAnyUtiliy::getDpiScale());
}

// ---- style registry -------------------------------------------------------

namespace {
// Message handlers and style functions are plain function pointers that cannot carry state, so
// what they see has to go into globals.
QStringList g_messages;
int g_styled = 0;
void captureMessages(QtMsgType, const QMessageLogContext&, const QString& msg) { g_messages << msg; }
// The counter shows how often a style ran and the object name shows which one ran last.
void styleA(void* w) { ++g_styled; static_cast<QWidget*>(w)->setObjectName("styledA"); }
void styleB(void* w) { ++g_styled; static_cast<QWidget*>(w)->setObjectName("styledB"); }

// Each test starts with empty records and leaves no registry behind, so styles set in one test
// cannot reach the next.
class StyleRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_messages.clear();
        g_styled = 0;
        m_old = qInstallMessageHandler(captureMessages);
    }
    void TearDown() override
    {
        // The old handler goes back first, so anything logged during the release no longer lands
        // in the captured list.
        qInstallMessageHandler(m_old);
        QZVInitStyleManager::releaseInstance();
    }
    QtMessageHandler m_old = nullptr;
};
} // namespace

TEST_F(StyleRegistryTest, EmptyTagIsCommon)
{
    auto* mgr = QZVInitStyleManager::getInstance();
    mgr->setControlStyleFun(ZV_UI::ControlLabel, styleA, QString());
    QLabel l;
    EXPECT_TRUE(QZVInitStyleManager::InitStyle(&l, ZV_UI::ControlLabel, QString(), "t"));
    EXPECT_TRUE(QZVInitStyleManager::InitStyle(&l, ZV_UI::ControlLabel, "Common", "t"));
    EXPECT_EQ(2, g_styled);
    mgr->setControlStyleFun(ZV_UI::ControlPushButton, styleB, "Common");
    // The empty tag and "Common" are the same key in both directions: set as one, found as the
    // other.
    EXPECT_EQ(ZVStyleFun(styleB), mgr->getControlStyleFun(ZV_UI::ControlPushButton, QString()));
    // A named tag never falls back to Common.
    EXPECT_FALSE(QZVInitStyleManager::InitStyle(&l, ZV_UI::ControlLabel, "Title", "Caller::fn"));
    // last() must not be called on an empty list, so this has to stop the test rather than just
    // record a failure.
    ASSERT_FALSE(g_messages.isEmpty());
    // The text contains the numeric value of the control type, so renumbering the enum would break
    // this expectation.
    EXPECT_EQ("Warning!!!QZVInitStyleManager::InitStyle:type(1)tagName(Title) StyleFun not configured!note(Caller::fn)",
              g_messages.last());
}

TEST_F(StyleRegistryTest, NullWidgetAndReplacement)
{
    auto* mgr = QZVInitStyleManager::getInstance();
    EXPECT_FALSE(QZVInitStyleManager::InitStyle(nullptr, ZV_UI::ControlLabel, QString(), QString()));
    EXPECT_EQ("QZVInitStyleManager::InitStyle: wgt is empty!", g_messages.last());
    mgr->setControlStyleFun(ZV_UI::ControlLineEdit, styleA, "Edit");
    // Clearing here leaves out the message about the null widget, so the single entry must come
    // from the replacement.
    g_messages.clear();
    mgr->setControlStyleFun(ZV_UI::ControlLineEdit, styleB, "Edit");
    ASSERT_EQ(1, g_messages.size());
    EXPECT_EQ("QZVBaseControlStyle::addStyle: type(12),tagName(Edit) Style is exit! will cover old!",
              g_messages.first());
    QLabel l;
    EXPECT_TRUE(QZVInitStyleManager::InitStyle(&l, ZV_UI::ControlLineEdit, "Edit", QString()));
    EXPECT_EQ("styledB", l.objectName());
}

TEST_F(StyleRegistryTest, RecordsAddRemoveAndPrint)
{
    auto* mgr = QZVInitStyleManager::getInstance();
    mgr->setControlStyleFun(ZV_UI::ControlComboBox, styleA, "x");
    ASSERT_NE(nullptr, mgr->controlStyle(ZV_UI::ControlComboBox));
    EXPECT_EQ(ZV_UI::ControlComboBox, mgr->controlStyle(ZV_UI::ControlComboBox)->getControlType());
    // Adding a record for a type that already has one replaces it with a blank one, so the
    // function under "x" is gone for lookups through the manager as well.
    QZVBaseControlStyle* fresh = mgr->addControlStyle(ZV_UI::ControlComboBox);
    EXPECT_EQ(nullptr, fresh->styleFunction("x"));
    EXPECT_EQ(nullptr, mgr->getControlStyleFun(ZV_UI::ControlComboBox, "x"));
    EXPECT_FALSE(fresh->removeStyle("absent"));
    EXPECT_FALSE(mgr->removeControlStyle(ZV_UI::ZVControlStyleType(77)));
    EXPECT_TRUE(mgr->removeControlStyle(ZV_UI::ControlComboBox));
    EXPECT_EQ(nullptr, mgr->controlStyle(ZV_UI::ControlComboBox));

    mgr->setControlStyleFun(ZV_UI::ControlBackground, styleA, "a");
    mgr->setControlStyleFun(ZV_UI::ControlBackground, styleB, "b");
    g_messages.clear();
    mgr->printStlye(true);
    // Both entries have a function and neither is listed; only the heading for the type is
    // printed.
    ASSERT_EQ(1, g_messages.size());
    EXPECT_TRUE(g_messages.first().startsWith("ControlStyle Type:"));
    g_messages.clear();
    mgr->controlStyle(ZV_UI::ControlBackground)->addStyle("c", nullptr);
    mgr->printStlye(true);
    ASSERT_EQ(2, g_messages.size());
    // The entry with a null function is the one listed. Its index is 0 although it was added
    // third.
    EXPECT_TRUE(g_messages[1].startsWith("index(0),tagName(c), fun(0)"));

    // A released registry comes back empty.
    QZVInitStyleManager::releaseInstance();
    // The instance is fetched again because mgr belongs to the registry just released.
    EXPECT_EQ(nullptr, QZVInitStyleManager::getInstance()->controlStyle(ZV_UI::ControlBackground));
}

TEST_F(StyleRegistryTest, Palette)
{
    auto* mgr = QZVInitStyleManager::getInstance();
    QZVProjectPalette p = mgr->projectPalette();
    EXPECT_EQ(QColor(0, 0, 0), p.textColor);
    EXPECT_EQ(QColor(0, 0, 0), p.textColor2);
    EXPECT_EQ(QColor(0, 0, 0), p.textColor3);
    EXPECT_EQ(QColor(0, 0, 255), p.linkColor);
    EXPECT_EQ(255, p.linkColor.alpha());
    // p is a local copy, so these changes reach the manager only through setProjectPalette.
    p.textColor3 = Qt::red;
    p.linkColor = Qt::green;
    mgr->setProjectPalette(p);
    EXPECT_EQ(QColor(Qt::red), mgr->projectPalette().textColor3);
    EXPECT_EQ(QColor(Qt::green), mgr->projectPalette().linkColor);
}

// ---- image drawing --------------------------------------------------------

namespace {
// A paint device that records the image draws it receives.
struct DrawCall { QRectF target; QRectF source; };

// Claiming all features makes QPainter pass draws on unchanged instead of emulating them. begin()
// has to return true, or the painter would stay inactive and nothing would be recorded.
class RecordingEngine : public QPaintEngine
{
public:
    QList<DrawCall> calls;
    bool smooth = false;
    RecordingEngine() : QPaintEngine(AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& s) override
    {
        // The hints are meaningful only when their dirty flag is set, so other state changes must
        // leave the stored value alone.
        if (s.state() & DirtyHints)
            smooth = s.renderHints() & QPainter::SmoothPixmapTransform;
    }
    // Pixmaps and images go into one list, which keeps the order of mixed calls.
    void drawPixmap(const QRectF& r, const QPixmap&, const QRectF& sr) override { calls << DrawCall{r, sr}; }
    void drawImage(const QRectF& r, const QImage&, const QRectF& sr, Qt::ImageConversionFlags) override
    {
        calls << DrawCall{r, sr};
    }
    Type type() const override { return User; }
};

class RecordingDevice : public QPaintDevice
{
public:
    RecordingEngine engine;
    // The method is const in Qt, yet the engine records while painting. As a member of the device
    // it outlives the painter, so its calls can be read afterwards.
    QPaintEngine* paintEngine() const override { return const_cast<RecordingEngine*>(&engine); }
protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: case PdmHeight: return 1000;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        // Qt asks for this ratio multiplied by a fixed factor, to fit a fraction into an int. A
        // plain ratio of 1 keeps logical and device coordinates equal.
        case PdmDevicePixelRatioScaled: return 1 * int(devicePixelRatioFScale());
        case PdmDepth: return 32;
        default: return 1;
        }
    }
};
} // namespace

TEST(ImageDraw, DrawImageUsesDoubledSourceAndSmooth)
{
    QImage img(40, 40, QImage::Format_ARGB32);
    img.fill(Qt::blue);
    RecordingDevice dev;
    {
        QPainter p(&dev);
        QBaseImageDraw::drawImage(p, QRect(5, 6, 30, 30), QRect(0, 0, 10, 10), img);
        EXPECT_TRUE(p.renderHints() & QPainter::SmoothPixmapTransform);
        QPixmap pm(40, 40);
        QBaseImageDraw::drawPixmap(p, QRect(0, 0, 7, 8), QRect(1, 2, 3, 4), pm);
    }
    ASSERT_EQ(2, dev.engine.calls.size());
    EXPECT_EQ(QRectF(5, 6, 30, 30), dev.engine.calls[0].target);
    // Source rectangles are doubled and targets are left alone: (0, 0, 10, 10) becomes (0, 0, 20,
    // 20), and for the pixmap (1, 2, 3, 4) becomes (2, 4, 6, 8).
    EXPECT_EQ(QRectF(0, 0, 20, 20), dev.engine.calls[0].source);
    EXPECT_EQ(QRectF(2, 4, 6, 8), dev.engine.calls[1].source);
    EXPECT_TRUE(dev.engine.smooth);
}

TEST(ImageDraw, DrawImagePixels)
{
    // The top-left 20x20 pixels of the image are red: source (0,0,10,10)
    // shows only red.
    QImage img(40, 40, QImage::Format_ARGB32);
    img.fill(Qt::green);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            img.setPixel(x, y, qRgb(255, 0, 0));
    QImage out(16, 16, QImage::Format_ARGB32);
    out.fill(Qt::white);
    {
        QPainter p(&out);
        QBaseImageDraw::drawImage(p, QRect(0, 0, 16, 16), QRect(0, 0, 10, 10), img);
    }
    EXPECT_EQ(qRgb(255, 0, 0), out.pixel(1, 1));
    EXPECT_EQ(qRgb(255, 0, 0), out.pixel(8, 8));
    // This point lies near the far edge, where green would appear first if the source reached well
    // past the red square.
    EXPECT_EQ(qRgb(255, 0, 0), out.pixel(14, 14));
}

TEST(ImageDraw, NineGridCellSizes)
{
    QImage img(60, 30, QImage::Format_ARGB32);
    img.fill(Qt::gray);
    struct Case { QRect rect; int cw, ch; };
    // The 60 x 30 image counts as 30 x 15 after halving, and a third of that gives cells of 10 x
    // 5. In the 12 x 6 rectangle a third is smaller, so the cells shrink to 4 x 2.
    const Case cases[] = {{QRect(0, 0, 100, 40), 10, 5}, {QRect(3, 4, 12, 6), 4, 2}};
    for (const Case& c : cases) {
        RecordingDevice dev;
        {
            QPainter p(&dev);
            QBaseImageDraw::drawBtnImageBg(p, c.rect, img, true);
        }
        const auto& calls = dev.engine.calls;
        ASSERT_EQ(9, calls.size());
        const int x = c.rect.x(), y = c.rect.y(), w = c.rect.width(), h = c.rect.height();
        // top-left, top-right, bottom-right corners and the centre
        EXPECT_EQ(QRectF(x, y, c.cw, c.ch), calls[0].target);
        EXPECT_EQ(QRectF(0, 0, 2 * c.cw, 2 * c.ch), calls[0].source);
        EXPECT_EQ(QRectF(x + w - c.cw, y, c.cw, c.ch), calls[1].target);
        // In the small case the target starts at 3 + 12 - 4 = 11, and the source at 2 * (30 - 4) =
        // 52 with a size of 8 x 4.
        EXPECT_EQ(QRectF(2 * (30 - c.cw), 0, 2 * c.cw, 2 * c.ch), calls[1].source);
        EXPECT_EQ(QRectF(x + w - c.cw, y + h - c.ch, c.cw, c.ch), calls[4].target);
        EXPECT_EQ(QRectF(2 * (30 - c.cw), 2 * (15 - c.ch), 2 * c.cw, 2 * c.ch), calls[4].source);
        // The centre comes last and takes what the corners leave: for the small case 12 - 8 = 4
        // wide and 6 - 4 = 2 high.
        EXPECT_EQ(QRectF(x + c.cw, y + c.ch, w - 2 * c.cw, h - 2 * c.ch), calls[8].target);
        EXPECT_EQ(QRectF(2 * c.cw, 2 * c.ch, 2 * (30 - 2 * c.cw), 2 * (15 - 2 * c.ch)), calls[8].source);
    }
    // Without the grid the whole (even) image is stretched once.
    QImage odd(61, 31, QImage::Format_ARGB32);
    RecordingDevice dev;
    {
        QPainter p(&dev);
        QBaseImageDraw::drawBtnImageBg(p, QRect(0, 0, 50, 20), odd, false);
    }
    ASSERT_EQ(1, dev.engine.calls.size());
    // Halving in whole numbers and doubling again turns 61 x 31 into 60 x 30, so the last column
    // and row are left out.
    EXPECT_EQ(QRectF(0, 0, 60, 30), dev.engine.calls[0].source);
}

TEST(ImageDraw, RoundedPathCapsRadius)
{
    QRectF r(1, 2, 50, 20.7);
    QPainterPath path = QBaseImageDraw::GetRoundedRectanglePath(r, 100);
    ASSERT_GT(path.elementCount(), 0);
    // The radius of 100 is cut to 10, the whole part of half the height of 20.7. The path starts
    // at the right end of the top edge, x = 51 - 10 = 41, and runs left to x = 11.
    EXPECT_EQ(QPointF(51 - 10, 2), QPointF(path.elementAt(0)));
    EXPECT_EQ(QPointF(1 + 10, 2), QPointF(path.elementAt(1)));
    // Only the radius is rounded down; the outline keeps the fractional height.
    EXPECT_EQ(r, path.boundingRect());
    // Ends where it started, without an explicit close.
    EXPECT_EQ(QPointF(path.elementAt(0)), path.currentPosition());
    QPainterPath small = QBaseImageDraw::GetRoundedRectanglePath(QRectF(0, 0, 40, 40), 4);
    // A radius below the cap is used as given: 40 - 4 = 36.
    EXPECT_EQ(QPointF(36, 0), QPointF(small.elementAt(0)));
}
