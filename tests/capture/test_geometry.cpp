// Window records, fit rectangles, capturer bookkeeping and the current monitor.
#include "QBaseCapturer.h"
#include "QMultiMonitorEnumerator.h"
#include "QWindowEnumerator.h"
#include "QWndInfo.h"

#include "ZvTestSupport.h"

TEST(WCCommon, CalcDrawRect)
{
    // The picture is scaled to fit the area with its proportions kept, then centred. A 200 x 100
    // picture in a 100 x 100 area at (10, 10) becomes 100 x 50, and its top is 10 + (100 - 50) / 2
    // = 35. For the thumbnail, 1000 x 500 becomes 142 x 71 and the spare 11 rows give a top of 5.
    struct Case { QRect area; QSize size; QRect expected; };
    const Case cases[] = {
        {QRect(0, 0, 142, 82), QSize(0, 10), QRect(0, 0, 0, 0)},
        {QRect(10, 10, 100, 100), QSize(200, 100), QRect(10, 35, 100, 50)},
        {QRect(0, 0, 142, 82), QSize(1000, 500), QRect(0, 5, 142, 71)}, // the picker's thumbnails
        {QRect(0, 0, 100, 100), QSize(50, 100), QRect(25, 0, 50, 100)},
        {QRect(0, 0, 100, 50), QSize(200, 100), QRect(0, 0, 100, 50)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WCCommon::CalcDrawRect(c.area, c.size), c.expected) << c.size.width() << "x" << c.size.height();
    // A size with no width gives a rectangle of zero size at the origin. QRect counts its right
    // and bottom edges inclusively, so both are -1 for it.
    const QRect n = WCCommon::CalcDrawRect(QRect(0, 0, 142, 82), QSize(0, 10));
    EXPECT_EQ(n.right(), -1);
    EXPECT_EQ(n.bottom(), -1);
}

TEST(QWndInfo, CopiesAreDeep)
{
    QWndInfo a;
    a.m_nWindowId = 42;
    a.m_nProcessId = 7;
    a.m_strTitle = "Title";
    a.m_rcBounds = QRect(1, 2, 3, 4);
    a.m_pThumbnail = new QImage(4, 4, QImage::Format_RGB32);
    a.m_pThumbnail->fill(Qt::red);
    QWndInfo b(a);
    ASSERT_NE(b.m_pThumbnail, nullptr);
    EXPECT_NE(b.m_pThumbnail, a.m_pThumbnail);
    // Two QImage objects can still share one pixel buffer, so different object pointers alone
    // prove nothing. constBits() does not detach, so it shows the buffers as they really are.
    EXPECT_NE(b.m_pThumbnail->constBits(), a.m_pThumbnail->constBits());
    EXPECT_EQ(b.m_nWindowId, 42u);
    EXPECT_EQ(b.m_rcBounds, QRect(1, 2, 3, 4));
    QWndInfo c;
    c.m_pPixmap = nullptr;
    c = b;
    c = c; // self-assignment keeps the picture
    ASSERT_NE(c.m_pThumbnail, nullptr);
    EXPECT_EQ(c.m_pThumbnail->pixel(0, 0), QColor(Qt::red).rgb());
    // The call returns true although the stored bounds stay as they were, so true does not mean
    // that the rectangle was replaced.
    EXPECT_TRUE(c.UpdateRect(QRect(9, 9, 9, 9)));
    EXPECT_EQ(c.m_rcBounds, QRect(1, 2, 3, 4));
}

TEST(QX11Capturer, LeaveOutRemovesOneOccurrencePerRemainId)
{
    // Each id in remain cancels one equal entry in filters. With {1, 1} and {1} one entry is left,
    // and an id that is not in the list, such as 3, changes nothing.
    struct Case { QList<unsigned long long> filters, remain, expected; };
    const Case cases[] = {
        {{1, 2}, {2}, {1}},
        {{1, 1}, {1}, {1}},
        {{}, {3}, {}},
        {{5}, {}, {5}},
    };
    for (const Case& c : cases) {
        QX11Capturer cap; // not initialised: no display needed
        cap.SetWindowFilters(c.filters, false);
        cap.SetWindowRemain(c.remain);
        EXPECT_EQ(cap.LeaveOutList(), c.expected);
    }
}

TEST(QX11Capturer, AreaIsAlwaysClippedToTheScreen)
{
    QX11Capturer cap;
    cap.SetScreen(QRect(0, 0, 800, 600));
    // The window reaches to 900 x 700 on a screen of 800 x 600, so 100 x 100 of it is left.
    cap.SetCapturedWindow(0, QRect(700, 500, 200, 200));
    EXPECT_EQ(cap.CaptureArea(), QRect(700, 500, 100, 100));
    cap.SetWindowFilters({12}, false);
    EXPECT_EQ(cap.CaptureArea(), QRect(700, 500, 100, 100));
    // A null rectangle selects the whole screen rather than an empty area.
    cap.SetCapturedWindow(0, QRect());
    EXPECT_EQ(cap.CaptureArea(), QRect(0, 0, 800, 600));
    // The request to hide the cursor has no effect on this capturer, which goes on reporting the
    // cursor as not hidden.
    cap.SetCursorHidden(true);
    EXPECT_FALSE(cap.IsCursorHidden());
    EXPECT_EQ(cap.GetCapturerType(), QBaseCapturer::CapturerX11);
    // A type value that no capturer exists for gives a null pointer, so callers have to check the
    // result.
    EXPECT_EQ(QBaseCapturer::CreateCapturer(QBaseCapturer::CapturerType(1)), nullptr);
}

TEST(QGlobalCurrentMonitorInfo, LazyInitAndStoredValues)
{
    // The values are static and outlive a test. Clearing them first makes the getters below look
    // up a screen instead of returning what an earlier test stored.
    QGlobalCurrentMonitorInfo::SetName(QString());
    QGlobalCurrentMonitorInfo::SetGeometry(QRect());
    const QRect g = QGlobalCurrentMonitorInfo::GetGeometry();
    EXPECT_FALSE(g.isNull()); // some screen, never nothing
    EXPECT_FALSE(QGlobalCurrentMonitorInfo::GetName().isEmpty());
    QGlobalCurrentMonitorInfo::SetName("Other");
    QGlobalCurrentMonitorInfo::SetGeometry(QRect(5, 5, 10, 10));
    EXPECT_EQ(QGlobalCurrentMonitorInfo::GetGeometry(), QRect(5, 5, 10, 10));
    QGlobalCurrentMonitorInfo::SetMainScreenRect(QRect(1, 2, 3, 4));
    EXPECT_EQ(QGlobalCurrentMonitorInfo::GetMainScreenRect(), QRect(1, 2, 3, 4));
    // Empty values are put back so that later tests in this process do not see the made-up
    // monitor.
    QGlobalCurrentMonitorInfo::SetMainScreenRect(QRect());
    QGlobalCurrentMonitorInfo::SetName(QString());
    QGlobalCurrentMonitorInfo::SetGeometry(QRect());
}

TEST(QMultiMonitorEnumerator, RebuildsAndAnnouncesOncePerChange)
{
    QMultiMonitorEnumerator e;
    int changes = 0;
    QObject::connect(&e, &QMultiMonitorEnumerator::emitMonitorChanged, [&] { ++changes; });
    EXPECT_TRUE(e.GetMonitorsInfo().isEmpty()); // the constructor does not enumerate
    // The handler is called directly, so the test needs no real change of the desktop.
    e.OnDesktopGeometryChanged();
    EXPECT_EQ(changes, 1);
    ASSERT_FALSE(e.GetMonitorsInfo().isEmpty());
    int mains = 0;
    for (MonitorEntry* m : e.GetMonitorsInfo()) {
        EXPECT_FALSE(m->name.isEmpty());
        EXPECT_DOUBLE_EQ(m->scale, 1.0);
        // The flag adds 0 or 1 per monitor, so the sum checks that exactly one of them is the main
        // one.
        mains += m->main;
    }
    EXPECT_EQ(mains, 1);
    // Releasing empties the list without a signal, which is why the count is still 1 afterwards.
    e.ReleaseInfo();
    EXPECT_TRUE(e.GetMonitorsInfo().isEmpty());
    EXPECT_EQ(changes, 1);
}
