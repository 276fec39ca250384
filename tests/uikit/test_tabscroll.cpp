// Tab scroll views: page offsets, scrolling and the tab strip, offscreen.
#include "QZVBaseButton.h"
#include "QZVTabScrollView.h"
#include "ZvTestSupport.h"

#include <QApplication>
#include <QBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

namespace {

// Layout and show events can post further events, so a single pass of the event loop may leave the
// scroll range out of date. Five passes are a fixed budget, not a wait for a condition.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// A vertical view 600×350 with pages of the given heights (0: no page).
struct Pages
{
    QZVTabScrollView view{true};
    QList<QWidget*> pages;
    explicit Pages(const QList<int>& heights)
    {
        // A jump stops this many pixels short of the page's top, so the scroll targets in these
        // tests are the page offset minus 20.
        view.setItemPreviewHeight(20);
        for (int h : heights) {
            QWidget* page = nullptr;
            if (h > 0) {
                page = new QWidget();
                page->setFixedHeight(h);
            }
            // A height of 0 still adds a null entry, which keeps positions in this list equal to
            // tab indexes.
            pages.append(page);
            view.addItem(QString("Page %1").arg(pages.size()), QString(), page);
        }
        view.refreshPresetWgt();
        view.resize(600, 350);
        view.show();
        settle();
    }
    QScrollBar* bar() const { return view.contentAreaWgt()->scrollArea()->verticalScrollBar(); }
    int current() const { return view.tabAreaWgt()->getCurrentIndex(); }
};

} // namespace

TEST(TabScrollView, JumpsAndScrollingFollowPageOffsets)
{
    Pages p({300, 200, 400});
    QSignalSpy pageChanges(&p.view, &QZVTabScrollView::emitCurrentWgtChange);
    // Page 2 starts at 300 + 200 = 500; less the 20 px preview, the bar has to stop at 480.
    EXPECT_EQ(480, p.view.pageOffset(2) - 20);
    p.view.contentAreaToIndex(2);
    EXPECT_EQ(480, p.bar()->value());
    EXPECT_EQ(2, p.current());
    ASSERT_GE(pageChanges.count(), 1);
    EXPECT_EQ(p.pages[2], pageChanges.last().at(0).value<QWidget*>());

    p.bar()->setValue(0);
    EXPECT_EQ(0, p.current());
    // The jump target of page 1 is 300 - 20 = 280. A bar at 270 lies before it and still counts as
    // page 0, while 285 lies past it and counts as page 1.
    p.bar()->setValue(270);
    EXPECT_EQ(0, p.current());
    p.bar()->setValue(285);
    EXPECT_EQ(1, p.current());
    EXPECT_EQ(p.pages[1], pageChanges.last().at(0).value<QWidget*>());
    // The current tab is disabled so that it cannot be clicked again.
    EXPECT_FALSE(p.view.tabAreaWgt()->getItemWgt(1)->isEnabled());
}

// The last page can reach the top only if its height and whatever follows it fill the viewport.
// The preset widget supplies the difference: nothing for a 400 px page in a 350 px viewport, and
// 350 - 100 = 250 px for a 100 px page.
TEST(TabScrollView, FillerLetsTheLastPageReachTheTop)
{
    Pages tall({300, 200, 400});
    // The expected filler heights rest on this viewport height, so the test stops here if it
    // differs.
    ASSERT_EQ(350, tall.bar()->pageStep());
    ASSERT_TRUE(tall.view.presetWgt());
    EXPECT_TRUE(tall.view.presetWgt()->isHidden());

    Pages shortLast({300, 200, 100});
    ASSERT_TRUE(shortLast.view.presetWgt());
    EXPECT_FALSE(shortLast.view.presetWgt()->isHidden());
    EXPECT_EQ(250, shortLast.view.presetWgt()->height());
}

TEST(TabScrollView, TabClicksAndRepeatedSelection)
{
    Pages p({300, 200, 400});
    auto* strip = p.view.tabAreaWgt();
    QSignalSpy changed(strip, &QZVBaseScrollTabFrame::currentIndexChanged);
    QSignalSpy activated(strip, &QZVBaseScrollTabFrame::activated);
    auto* tab1 = qobject_cast<QAbstractButton*>(strip->getItemWgt(1));
    ASSERT_TRUE(tab1);
    tab1->click();
    EXPECT_EQ(1, changed.count());
    EXPECT_EQ(1, activated.count());
    // A click scrolls like a jump by index: 300 - 20 = 280.
    EXPECT_EQ(280, p.bar()->value());
    // A clicked tab stays enabled; clicking it again re-emits both signals.
    tab1->click();
    EXPECT_EQ(2, changed.count());
    EXPECT_EQ(2, activated.count());
    EXPECT_EQ(1, changed.last().at(0).toInt());
    EXPECT_EQ(1, p.current());

    // Selecting the current index again emits nothing but still scrolls.
    p.bar()->setValue(300);
    // Drops the two clicks recorded so far, so that the zero below speaks for setCurrentIndex
    // alone. A bar at 300 is still on page 1, because page 2 takes over near 500 - 20 = 480.
    changed.clear();
    p.view.setCurrentIndex(1);
    EXPECT_EQ(0, changed.count());
    EXPECT_EQ(280, p.bar()->value());
    // A null strip is refused and the present one stays in place.
    p.view.setTabAreaWgt(nullptr);
    EXPECT_EQ(strip, p.view.tabAreaWgt());
}

TEST(TabScrollView, PageWithoutWidgetGetsATabOnly)
{
    Pages p({300, 0, 400});
    EXPECT_EQ(3, p.view.count());
    EXPECT_EQ(3, qobject_cast<QZVBtnScrollTabFrame*>(p.view.tabAreaWgt())->scrollAreaWgt()->count());
    // The tab without a widget adds no height, so page 2 follows page 0 directly.
    EXPECT_EQ(300, p.view.pageOffset(2));
    p.view.contentAreaToIndex(1);
    EXPECT_EQ(0, p.bar()->value());
    // 290 is past 300 - 20 = 280, so the current index goes from 0 to 2 and passes over the empty
    // tab.
    p.bar()->setValue(290);
    EXPECT_EQ(2, p.current());
}

TEST(TabScrollView, SeparatorBetweenStripAndContent)
{
    QZVTabScrollView view(true);
    QZVTabScrollViewStyle style;
    style.tabAreaSize = 164;
    style.separatorWidth = 1;
    style.separatorColor = QColor(255, 0, 255);
    view.setViewUiStyle(style);
    view.resize(500, 300);
    view.show();
    settle();
    // The strip fills columns 0 to 163, the separator column 164, and the content starts at 165.
    // The pixel probes below test the separator and its neighbour on each side.
    EXPECT_EQ(QRect(0, 0, 164, 300), view.tabAreaWgt()->geometry());
    EXPECT_EQ(165, view.contentAreaWgt()->x());
    const QImage img = view.grab().toImage();
    EXPECT_EQ(QColor(255, 0, 255), img.pixelColor(164, 150));
    EXPECT_NE(QColor(255, 0, 255), img.pixelColor(165, 150));
    EXPECT_NE(QColor(255, 0, 255), img.pixelColor(163, 150));
}

TEST(ScrollAreaWgt, ItemsAndDirections)
{
    QZVScrollAreaWgt row(QZVScrollAreaWgt::LeftAligned);
    EXPECT_EQ(Qt::ScrollBarAlwaysOff, row.scrollArea()->verticalScrollBarPolicy());
    EXPECT_EQ(0, row.wgtMainLayout()->spacing());
    QZVScrollAreaWgt column;
    EXPECT_EQ(12, column.wgtMainLayout()->spacing());
    EXPECT_EQ(Qt::ScrollBarAlwaysOff, column.scrollArea()->horizontalScrollBarPolicy());
    auto* a = new QWidget();
    auto* b = new QWidget();
    // A null widget is ignored, which is why the count below is 2 and b has index 1.
    column.addItemWgt(nullptr);
    column.addItemWgt(a);
    column.addItemWgt(b);
    EXPECT_EQ(2, column.count());
    EXPECT_EQ(1, column.getItemWgtIndex(b));
    EXPECT_EQ(a, column.getItmeWgt(0));
    EXPECT_EQ(nullptr, column.getItmeWgt(5));
    column.removeItemWgt(a);
    EXPECT_EQ(0, column.getItemWgtIndex(b));
    EXPECT_EQ(-1, column.getItemWgtIndex(a));
    // Removing an item takes it out of the list without destroying it, so the test deletes it
    // here.
    delete a;

    QZVBtnScrollTabFrame strip(QZVBtnScrollTabFrame::Vertical);
    auto* button = new QZVBaseButton();
    EXPECT_TRUE(strip.addItem(button));
    EXPECT_FALSE(strip.addItem(button));
    EXPECT_FALSE(strip.addItem(nullptr));
    EXPECT_TRUE(button->isCheckable());
}
