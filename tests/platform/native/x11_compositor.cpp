// The compositor watcher and the screen backdrop on the test display: a
// compositor that starts or stops is reported, and the backdrop holds the
// screen (opaque) only while nothing can show through.
#include "ZvBackdrop.h"
#include "ZvCompositor.h"
#include "ZvTestSupport.h"

#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QWidget>

namespace {

// Each test starts with no compositor on the display. TearDown stops one that is still running and
// waits until it is seen to be gone, because the next SetUp asserts that none is active.
class CompositorWatch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZV_REQUIRE_DISPLAY();
        ZV_REQUIRE_PROGRAM("xcompmgr");
        ZV_REQUIRE_PROGRAM("xsetroot");
        ASSERT_FALSE(ZvCompositor::isActive()) << "a compositor runs on the test display";
    }
    void TearDown() override
    {
        if (m_xcompmgr) {
            m_xcompmgr->terminate();
            m_xcompmgr->waitForFinished(10000);
            m_xcompmgr.reset();
            const bool gone = QTest::qWaitFor([] { return !ZvCompositor::isActive(); }, 10000);
            EXPECT_TRUE(gone);
        }
    }
    // Set only while a test's compositor runs; a test that stops it itself resets this, and
    // TearDown then has nothing to do.
    std::unique_ptr<QProcess> m_xcompmgr;
};

} // namespace

TEST_F(CompositorWatch, StartAndStopAreReported)
{
    ZvCompositor* watch = ZvCompositor::instance();
    ASSERT_FALSE(watch->active());
    // Connected before the process starts, so the first change cannot be missed.
    QSignalSpy changes(watch, &ZvCompositor::activeChanged);
    m_xcompmgr.reset(new QProcess);
    m_xcompmgr->start("xcompmgr", QStringList());
    ASSERT_TRUE(m_xcompmgr->waitForStarted(10000));
    ZV_WAIT_TRUE(changes.count() >= 1);
    EXPECT_TRUE(changes.last().at(0).toBool());
    EXPECT_TRUE(watch->active());
    EXPECT_TRUE(ZvCompositor::isActive());

    m_xcompmgr->terminate();
    ASSERT_TRUE(m_xcompmgr->waitForFinished(10000));
    m_xcompmgr.reset();
    ZV_WAIT_TRUE(!watch->active());
    EXPECT_FALSE(changes.last().at(0).toBool());
    // One report for the start and one for the stop; a repeated report of the same state would
    // fail here.
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(CompositorWatch, BackdropOnlyWithoutCompositorAndOpaque)
{
    zvtest::run("xsetroot", {"-solid", "#3070c0"});
    QWidget mark;
    // Bypassing the window manager keeps the mark unframed and exactly where it is put, which the
    // pixel checks below depend on.
    mark.setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    QPalette p = mark.palette();
    p.setColor(QPalette::Window, QColor(200, 40, 40));
    mark.setPalette(p);
    mark.setAutoFillBackground(true);
    mark.setGeometry(300, 300, 100, 100);
    zvtest::showExposed(mark);

    const QRect area(250, 250, 200, 200);
    ZvBackdrop backdrop;
    // Grabs again until the mark is painted: picture pixel (100, 100) is screen (350, 350), inside
    // the mark's 300 to 399.
    ZV_WAIT_TRUE(backdrop.grab(area) && backdrop.image().pixel(100, 100) == qRgb(200, 40, 40));
    ASSERT_TRUE(backdrop.grabIfNeeded(area));
    EXPECT_EQ(backdrop.area(), area);
    // Pixel (10, 10) is screen (260, 260), outside the mark. qRgb() carries full alpha, so the
    // comparison covers opacity too.
    EXPECT_EQ(backdrop.image().pixel(10, 10), qRgb(0x30, 0x70, 0xc0)) << "alpha set, colour kept";

    // Painted into a window at (200, 200): the part under its own rectangle.
    QImage into(100, 100, QImage::Format_ARGB32_Premultiplied);
    into.fill(Qt::transparent);
    {
        // Ends with this block, so painting is finished before the pixels are read.
        QPainter painter(&into);
        backdrop.paint(painter, QRect(90, 90, 10, 10), QPoint(200, 200)); // (290, 290): the desktop
        backdrop.paint(painter, QRect(0, 0, 10, 10), QPoint(200, 200));   // outside the picture
    }
    EXPECT_EQ(into.pixel(95, 95), qRgb(0x30, 0x70, 0xc0));
    // Screen (205, 205) lies before the picture's start at 250, so the transparent fill is still
    // there.
    EXPECT_EQ(qAlpha(into.pixel(5, 5)), 0);

    m_xcompmgr.reset(new QProcess);
    m_xcompmgr->start("xcompmgr", QStringList());
    ZV_WAIT_TRUE(ZvCompositor::isActive());
    EXPECT_FALSE(backdrop.grabIfNeeded(area)) << "with a compositor the overlay stays see-through";
    // The refused grab also drops the picture held from before.
    EXPECT_TRUE(backdrop.isNull());
    // The root colour outlives the test, so a neutral one is put back.
    zvtest::run("xsetroot", {"-solid", "#808080"});
}
