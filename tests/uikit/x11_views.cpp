// Table, list and tab scroll views driven through the X server with xdotool.
#include "IBaseChunk.h"
#include "QBaseIconListDelegate.h"
#include "QCheckHeaderView.h"
#include "QDelegateControl.h"
#include "QZVBaseStyleDelegate.h"
#include "QZVCheckBox.h"
#include "QZVListView.h"
#include "QZVStyleButton.h"
#include "QZVTabScrollView.h"
#include "QZVTableView.h"
#include "QZvDynamicModel.h"
#include "ZvTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolTip>
#include <QWindow>

#include <memory>

namespace {
// Drives table, list and tab scroll views with real pointer events and checks what they paint,
// show as tool tips and signal. The table and list tests fill a set of titled chunks, hand it to a
// model, and wire that model into the view. The host is shown and exposed before a cell's
// rectangle is mapped to the screen and the pointer sent there. Results are read from the view,
// from signal spies and from QToolTip. Waits are chosen against the tool tip delay: shorter ones
// must find no new tip, longer ones must.
void moveToX11Views(const QPoint& p)
{
    zvtest::xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())});
}

// The tests declare this before their model, so it is destroyed after the model that was given the
// address of rows.
struct RowsX11Views
{
    std::vector<std::unique_ptr<IBaseChunk>> owned;
    // The same chunks as in owned, in the same order, as the plain pointers that setDatas takes.
    // Nothing is freed through them.
    std::vector<IBaseChunk*> rows;
    explicit RowsX11Views(int n)
    {
        for (int i = 0; i < n; ++i) {
            owned.push_back(std::make_unique<IBaseChunk>(false));
            owned.back()->SetTitle("Recording " + std::to_string(i));
            // This pointer stays good while owned grows, since a reallocation moves the unique_ptr
            // and not the chunk it points to.
            rows.push_back(owned.back().get());
        }
    }
};

// A template, so that the same titles can be laid over both the details model and the dynamic one.
template <typename Base> class TitledModel : public Base
{
public:
    using Base::Base;
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The base depends on the template argument, so chunkAt is found only through this->.
        IBaseChunk* c = this->chunkAt(index);
        // The column goes into the text so that a tool tip names its exact cell: row 3, column 2
        // gives "Recording 3 / 2". Other roles, and an index without a chunk, are left to the base
        // model.
        if (c && role == Qt::DisplayRole)
            return QString::fromStdString(c->GetTitle()) + QString(" / %1").arg(index.column());
        return Base::data(index, role);
    }
};

// Counts the tool tips the view asks for.
class CountingTable : public QZVTableView
{
public:
    using QZVTableView::QZVTableView;
    int asked = 0;

protected:
    QString showToolTipText(QModelIndex index) override
    {
        // Counted before the base answers, so a request that yields an empty text counts too.
        ++asked;
        return QZVTableView::showToolTipText(index);
    }
};

QImage solid(int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    return img;
}
} // namespace

TEST(ViewsDisplay, GalleryTableHoverToolTipAndHeaderCheck)
{
    ZV_REQUIRE_DISPLAY();
    ZV_REQUIRE_PROGRAM("xdotool");
    QTemporaryDir dir;
    ASSERT_TRUE(solid(40, 56, QColor(60, 60, 60)).save(dir.path() + "/header.png"));
    ASSERT_TRUE(solid(28, 28, QColor(0, 160, 0)).save(dir.path() + "/checked.png"));
    ASSERT_TRUE(solid(28, 28, QColor(200, 200, 200)).save(dir.path() + "/unchecked.png"));
    ASSERT_TRUE(solid(28, 28, QColor(0, 0, 160)).save(dir.path() + "/partial.png"));

    RowsX11Views data(20);
    TitledModel<QBaseDetailsModel> model;
    model.setHeaderList({"Name", "Size", "Date"});
    model.setDatas(&data.rows);
    const QColor hover(200, 40, 40), plain(20, 20, 80);
    model.setHoverBgColor(hover, Qt::white);
    model.setItemBgColor(plain, plain);

    QWidget host;
    host.setGeometry(150, 150, 480, 420);
    auto* view = new CountingTable(&host);
    view->setGeometry(0, 0, 480, 420);
    auto* header = new QCheckHeaderView(Qt::Horizontal, view);
    view->setHorizontalHeader(header);
    view->setModel(&model);
    QZVBaseStyleDelegate delegate;
    delegate.setDrawBottomLine(false);
    view->setItemDelegate(&delegate);
    view->setSourceModel(&model);
    view->setStyleDelegate(&delegate);
    ASSERT_TRUE(header->setBackgroundImage(dir.path() + "/header.png"));
    header->setCheckImage(dir.path() + "/unchecked.png", dir.path() + "/checked.png", dir.path() + "/partial.png");
    header->setTristate(true);
    // The box starts partly checked, so that the first click below shows where a partial state
    // leads.
    header->OnStateChanged(1);
    ASSERT_EQ(Qt::PartiallyChecked, header->getCheckState());
    // The 150 ms waits below end well before this delay and the 1100 ms waits well after it.
    view->SetToolTipShowTime(800);
    view->SetToolTip(true);
    zvtest::showExposed(host);

    // Hovering row 3 paints row 3, and only it, in the hover colour.
    const QRect row3 = view->visualRect(model.index(3, 2));
    // The pointer rests 4 px inside the right edge of column 2, which leaves room for a later move
    // within the same cell.
    moveToX11Views(view->viewport()->mapToGlobal(QPoint(row3.right() - 4, row3.center().y())));
    zvtest::pumpEvents(150);
    EXPECT_EQ(3, view->hoverRow());
    // grab() renders the viewport itself instead of reading the screen, so neither the pointer nor
    // a tool tip can cover the sampled pixels.
    const QImage shot = view->viewport()->grab().toImage();
    const int x = row3.right() - 2;
    for (int r = 0; r < 10; ++r) {
        const QRect cell = view->visualRect(model.index(r, 2));
        // Cell rectangles are in logical pixels and the grabbed image in device pixels. At a ratio
        // of 2, logical x 400 is image column 800.
        const QColor c = shot.pixelColor(int(x * shot.devicePixelRatio()),
                                         int(cell.center().y() * shot.devicePixelRatio()));
        EXPECT_EQ(r == 3 ? hover : plain, c) << "row " << r;
    }

    // The tool tip comes after the rest and is not asked for again in the same cell.
    zvtest::pumpEvents(1100);
    EXPECT_EQ(1, view->asked);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ("Recording 3 / 2", QToolTip::text());
    // This is 8 px left and 2 px down from the first position, still in the same cell, so another
    // full delay must not raise the count.
    moveToX11Views(view->viewport()->mapToGlobal(QPoint(row3.right() - 12, row3.center().y() + 2)));
    zvtest::pumpEvents(1100);
    EXPECT_EQ(1, view->asked);
    // Another cell hides it and starts the delay again.
    const QRect row5 = view->visualRect(model.index(5, 1));
    moveToX11Views(view->viewport()->mapToGlobal(row5.center()));
    zvtest::pumpEvents(150);
    // Only 150 ms have passed in the new cell, so its tip is not due yet. The next wait brings the
    // rest to 1250 ms, past the 800 ms delay.
    EXPECT_EQ(1, view->asked);
    zvtest::pumpEvents(1100);
    EXPECT_EQ(2, view->asked);
    EXPECT_EQ("Recording 5 / 1", QToolTip::text());

    // The select-all box: a click from partial checks, the next unchecks.
    QSignalSpy checks(header, &QCheckHeaderView::checkChange);
    QZVCheckBox* box = header->checkBox();
    const QPoint boxCentre = box->mapToGlobal(box->rect().center());
    moveToX11Views(boxCentre);
    zvtest::xdotool({"click", "1"});
    EXPECT_EQ(Qt::Checked, header->getCheckState());
    zvtest::xdotool({"click", "1"});
    EXPECT_EQ(Qt::Unchecked, header->getCheckState());
    zvtest::xdotool({"click", "1"});
    EXPECT_EQ(Qt::Checked, header->getCheckState());
    // One signal per click, with the new state as its argument. The count is asserted first
    // because at(2) needs three entries.
    ASSERT_EQ(3, checks.count());
    EXPECT_TRUE(checks.at(0).at(0).toBool());
    EXPECT_FALSE(checks.at(1).at(0).toBool());
    EXPECT_TRUE(checks.at(2).at(0).toBool());
}

namespace {
class FixedTileDelegate : public QBaseIconListDelegate
{
public:
    using QBaseIconListDelegate::QBaseIconListDelegate;
    // A size that ignores the content, so that the button positions worked out below hold for
    // whatever a tile shows.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return QSize(100, 80); }
};
} // namespace

// Scrolls to the end until all 250 rows have been fetched, in batches of 100, 100 and 50. Then it
// presses the button on one tile and releases it on another, which must not count as a click.
TEST(ViewsDisplay, ListFetchesInBatchesAndTileButtonsNeedOneTile)
{
    ZV_REQUIRE_DISPLAY();
    ZV_REQUIRE_PROGRAM("xdotool");
    RowsX11Views data(250);
    TitledModel<QZvDynamicModel> model;
    model.setHeaderList({"Name"});
    // The spy is in place before setDatas, so the first batch is counted as well.
    QSignalSpy populated(&model, &QZvDynamicModel::numberPopulated);

    QWidget host;
    host.setGeometry(200, 120, 440, 360);
    auto* view = new QZVListView(&host);
    view->setGeometry(0, 0, 440, 360);
    view->setSpacing(0);
    view->setModel(&model);
    FixedTileDelegate delegate;
    view->setItemDelegate(&delegate);
    view->setSourceModel(&model);
    view->setStyleDelegate(&delegate);
    QZVStyleButton button;
    QImage strip(320, 40, QImage::Format_ARGB32);
    strip.fill(Qt::darkCyan);
    QImage none;
    button.setButtonImage(strip, none, false);
    button.setPos(QPoint(30, 30));
    QDelegateControl group(0);
    group.addButton(&button);
    group.setHoverShow(false);
    // One button object serves the tiles, reached through its group. The index sent with
    // clickWidgt is what tells the tiles apart.
    delegate.addButtonWidget(&group);
    QSignalSpy clicks(&delegate, &QBaseIconListDelegate::clickWidgt);

    model.setDatas(&data.rows);
    zvtest::showExposed(host);
    EXPECT_EQ(100, model.rowCount());
    QScrollBar* bar = view->verticalScrollBar();
    // Two jumps to the end are enough: 100 rows become 200, then 250. The limit of ten makes a
    // stalled fetch fail in the check below instead of looping for ever.
    for (int i = 0; i < 10 && model.rowCount() < 250; ++i) {
        // The maximum is read anew in each round, since every batch of rows makes the scroll range
        // longer.
        bar->setValue(bar->maximum());
        zvtest::pumpEvents(150);
    }
    EXPECT_EQ(250, model.rowCount());
    ASSERT_EQ(3, populated.count());
    EXPECT_EQ(100, populated.at(0).at(0).toInt());
    EXPECT_EQ(100, populated.at(1).at(0).toInt());
    EXPECT_EQ(50, populated.at(2).at(0).toInt());

    // Back to the top, so that tiles 0 and 1 lie inside the viewport where the pointer can reach
    // them.
    bar->setValue(0);
    zvtest::pumpEvents(150);
    const QRect tile0 = view->visualRect(model.index(0, 0));
    const QRect tile1 = view->visualRect(model.index(1, 0));
    ASSERT_EQ(QSize(100, 80), tile0.size());
    auto buttonCentre = [&](const QRect& tile) {
        // 30, 30 is the position given to setPos, and 20, 10 leads from there into the button. For
        // a tile at 0, 0 the point is 50, 40.
        return view->viewport()->mapToGlobal(tile.topLeft() + QPoint(30 + 20, 30 + 10));
    };
    // Pressed on tile 0's button, released over tile 1's: nothing is clicked.
    moveToX11Views(buttonCentre(tile0));
    zvtest::xdotool({"mousedown", "1"});
    // The pointer stops 10 px short first, so the last step before the release is a move within
    // tile 1.
    moveToX11Views(buttonCentre(tile1) - QPoint(10, 0));
    moveToX11Views(buttonCentre(tile1));
    zvtest::xdotool({"mouseup", "1"});
    EXPECT_EQ(0, clicks.count());
    EXPECT_EQ(1, button.getBtnState());
    // A press and release on one tile's button clicks it.
    zvtest::xdotool({"click", "1"});
    ASSERT_EQ(1, clicks.count());
    // The pointer has not moved since the release over tile 1, so the click belongs to row 1.
    EXPECT_EQ(1, clicks.at(0).at(0).value<QModelIndex>().row());
    EXPECT_EQ(1, view->hoverRow());
}

TEST(ViewsDisplay, TabClickScrollsToItsPage)
{
    ZV_REQUIRE_DISPLAY();
    ZV_REQUIRE_PROGRAM("xdotool");
    QZVTabScrollView view(true);
    view.setGeometry(250, 200, 600, 350);
    view.setItemPreviewHeight(20);
    QList<QWidget*> pages;
    // The heights put the tops of the pages at 0, 300 and 500, which the scroll positions below
    // are worked out from.
    for (int h : {300, 200, 400}) {
        auto* page = new QWidget();
        page->setFixedHeight(h);
        pages.append(page);
        view.addItem(QString("Page %1").arg(pages.size()), QString(), page);
    }
    view.refreshPresetWgt();
    // Connected after the pages are set up, so that only changes from here on are recorded. The
    // test reads the last signal and does not rely on there being just one.
    QSignalSpy pageChanges(&view, &QZVTabScrollView::emitCurrentWgtChange);
    zvtest::showExposed(view);
    QWidget* tab2 = view.tabAreaWgt()->getItemWgt(2);
    ASSERT_TRUE(tab2);
    moveToX11Views(tab2->mapToGlobal(tab2->rect().center()));
    zvtest::xdotool({"click", "1"});
    QScrollBar* bar = view.contentAreaWgt()->scrollArea()->verticalScrollBar();
    // Page 2 starts at 300 + 200 = 500, and the preview height of 20 keeps that much of the page
    // before it in view: 500 - 20 = 480.
    EXPECT_EQ(480, bar->value());
    EXPECT_EQ(2, view.tabAreaWgt()->getCurrentIndex());
    ASSERT_GE(pageChanges.count(), 1);
    EXPECT_EQ(pages[2], pageChanges.last().at(0).value<QWidget*>());
    // Scrolling by hand moves the tab.
    bar->setValue(285);
    // Page 1 starts at 300, so with the 20 px preview its tab takes over at 280: 285 is past that,
    // 270 is not.
    EXPECT_EQ(1, view.tabAreaWgt()->getCurrentIndex());
    bar->setValue(270);
    EXPECT_EQ(0, view.tabAreaWgt()->getCurrentIndex());
}

// A right click on a row opens its menu at the pointer, as History does: the row's tool
// tip, due a moment later, does not come over the menu, nor while the menu is open.
TEST(ViewsDisplay, RowToolTipLeavesTheRowMenuUncovered)
{
    ZV_REQUIRE_DISPLAY();
    ZV_REQUIRE_PROGRAM("xdotool");
    RowsX11Views data(10);
    TitledModel<QBaseDetailsModel> model;
    model.setHeaderList({"Name", "Size"});
    model.setDatas(&data.rows);
    QWidget host;
    host.setGeometry(150, 150, 480, 420);
    auto* view = new QZVTableView(&host);
    view->setGeometry(0, 0, 480, 420);
    view->setModel(&model);
    view->setSourceModel(&model);
    const int restMs = 600;
    view->SetToolTipShowTime(restMs);
    view->SetToolTip(true);
    QMenu menu;
    menu.addAction("Play");
    menu.addAction("Delete");
    // popup() returns at once, unlike exec(), so the test can go on watching while the menu is
    // open.
    QObject::connect(view, &QWidget::customContextMenuRequested, &menu,
                     [&](const QPoint& at) { menu.popup(view->viewport()->mapToGlobal(at)); });
    zvtest::showExposed(host);

    const QRect row2 = view->visualRect(model.index(2, 0));
    moveToX11Views(view->viewport()->mapToGlobal(row2.center()));
    // The right click follows the move directly, so the tip's delay is still running when the menu
    // opens.
    zvtest::xdotool({"click", "3"}, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }, 10000)) << "no menu";
    // Past the rest the tip waited for, with the pointer still over the row.
    zvtest::pumpEvents(3 * restMs);
    EXPECT_TRUE(menu.isVisible());
    EXPECT_FALSE(QToolTip::isVisible()) << "the tip \"" << QToolTip::text().toStdString() << "\" covers the menu";
    menu.close();
    // The pointer is still over row 2 and has not moved. Two full delays give a tip left pending
    // by the menu time to appear.
    zvtest::pumpEvents(2 * restMs);
    EXPECT_FALSE(QToolTip::isVisible()) << "a tip after the menu, without a move";
    // The next cell has its tip again.
    moveToX11Views(view->viewport()->mapToGlobal(view->visualRect(model.index(4, 1)).center()));
    EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 10000));
}
