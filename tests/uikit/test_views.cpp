// Icon list delegate, incremental row model, table and list views and the
// check header, offscreen.
#include "IBaseChunk.h"
#include "QBaseIconListDelegate.h"
#include "QChunkControl.h"
#include "QCheckHeaderView.h"
#include "QDelegateControl.h"
#include "QZVCheckBox.h"
#include "QZVListView.h"
#include "QZVStyleButton.h"
#include "QZVTableView.h"
#include "QZvDynamicModel.h"
#include "ZvTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <memory>

namespace {

// Draws four equal bands side by side, one for each button state; an idle button shows the first,
// which is why the tests look for red. The width should be a multiple of 4, because w / 4 rounds
// down and a new QImage starts with undefined pixels.
QImage makeStripViews(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32);
    const QColor colours[4] = {Qt::red, Qt::green, Qt::blue, QColor(128, 128, 128)};
    QPainter p(&img);
    for (int i = 0; i < 4; ++i)
        p.fillRect(i * w / 4, 0, w / 4, h, colours[i]);
    return img;
}

// Rows with a title as display text and an optional mark path.
class TileModel : public QBaseDetailsModel
{
public:
    using QBaseDetailsModel::QBaseDetailsModel;
    // One path serves all rows. It is read on each data() call, so a test can change it between
    // two paints.
    QString markPath;
    QVariant data(const QModelIndex& index, int role) const override
    {
        // An index without a record gives null here, and the request then goes to the base class
        // like any other role.
        IBaseChunk* c = chunkAt(index);
        if (c && role == Qt::DisplayRole)
            return QString::fromStdString(c->GetTitle());
        if (c && role == Qt::UserRole)
            return markPath;
        return QBaseDetailsModel::data(index, role);
    }
};

// Owns the records and offers them as the list of plain pointers that the models take. A model
// keeps the address of rows, so this object has to be declared before the model in order to
// outlive it.
struct RowsViews
{
    std::vector<std::unique_ptr<IBaseChunk>> owned;
    std::vector<IBaseChunk*> rows;
    explicit RowsViews(int n)
    {
        for (int i = 0; i < n; ++i) {
            owned.push_back(std::make_unique<IBaseChunk>(false));
            owned.back()->SetTitle("Tile " + std::to_string(i));
            rows.push_back(owned.back().get());
        }
    }
};

// Two 100×80 tiles side by side, one 40×20 button at (50, 50) of each tile.
struct Tiles
{
    // The member order matters, since destruction runs backwards: the group goes before the button
    // it refers to, and the model before the rows it reads.
    RowsViews data{2};
    TileModel model;
    QZVStyleButton button;
    QDelegateControl group{0};
    Tiles()
    {
        model.setHeaderList({"name"});
        model.setDatas(&data.rows);
        // Each band is 80×40, twice the button's 40×20 in both directions.
        QImage strip = makeStripViews(320, 40);
        QImage none;
        button.setButtonImage(strip, none, false);
        button.resize(40, 20);
        button.setPos(QPoint(50, 50));
        group.addButton(&button);
        group.setHoverShow(false);
    }
    // Plays the part of the view: row 0 covers x 0 to 99 and row 1 covers 100 to 199.
    static QStyleOptionViewItem option(int row)
    {
        QStyleOptionViewItem opt;
        opt.rect = QRect(row * 100, 0, 100, 80);
        opt.state = QStyle::State_Enabled;
        return opt;
    }
    // Positions are in view coordinates, so the button of row 1 is hit from x 150, not 50. The
    // position and the row are passed separately, and the caller has to keep them in step. The
    // result is true if the delegate handled the event.
    bool send(QBaseIconListDelegate& d, QEvent::Type type, QPoint pos, int row)
    {
        QMouseEvent ev(type, pos, pos, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        return d.editorEvent(&ev, &model, option(row), model.index(row, 0));
    }
    // The canvas spans both tiles so that pixels can be read in view coordinates, but only the
    // given row is painted.
    QImage paint(QBaseIconListDelegate& d, int row)
    {
        QImage img(200, 80, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        d.paint(&p, option(row), model.index(row, 0));
        p.end();
        return img;
    }
};

} // namespace

// The same button object serves both tiles, so its own state cannot tell which row was pressed.
// The delegate therefore keeps the index of the press, and a release on another row gives no
// click.
TEST(IconListDelegate, ButtonClickNeedsPressAndReleaseOnTheSameTile)
{
    Tiles t;
    QBaseIconListDelegate d;
    d.addButtonWidget(&t.group);
    QSignalSpy clicks(&d, &QBaseIconListDelegate::clickWidgt);
    QSignalSpy buttonClicks(&t.button, &QZVStyleButton::emitClickIndex);

    EXPECT_TRUE(t.send(d, QEvent::MouseButtonPress, {60, 55}, 0));
    // The button reports 2 while pressed and 1 while the mouse is merely over it.
    EXPECT_EQ(2, t.button.getBtnState());
    EXPECT_TRUE(d.mouseInCtrlRect());
    EXPECT_EQ(t.model.index(0, 0), d.getIndexPress());
    // Released over the same button of the next tile: hover, no click.
    EXPECT_TRUE(t.send(d, QEvent::MouseButtonRelease, {160, 55}, 1));
    EXPECT_EQ(1, t.button.getBtnState());
    EXPECT_EQ(0, clicks.count());
    EXPECT_EQ(0, buttonClicks.count());

    EXPECT_TRUE(t.send(d, QEvent::MouseButtonPress, {160, 55}, 1));
    EXPECT_TRUE(t.send(d, QEvent::MouseButtonRelease, {160, 55}, 1));
    ASSERT_EQ(1, clicks.count());
    EXPECT_EQ(1, clicks.at(0).at(0).value<QModelIndex>().row());
    EXPECT_EQ(1, buttonClicks.count());

    // Leaving the button is handled once so the tile repaints; key events lie outside.
    EXPECT_TRUE(t.send(d, QEvent::MouseMove, {105, 5}, 1));
    EXPECT_FALSE(d.mouseInCtrlRect());
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    EXPECT_FALSE(d.editorEvent(&key, &t.model, Tiles::option(1), t.model.index(1, 0)));
}

TEST(IconListDelegate, HiddenControlsAndRowsWithoutButtons)
{
    Tiles t;
    QBaseIconListDelegate base;
    QZVListControlStyleDelegate control;
    // The cast gives both list entries the same pointer type; without it the type of the braced
    // list could not be deduced.
    for (QBaseIconListDelegate* d : {&base, static_cast<QBaseIconListDelegate*>(&control)}) {
        d->addButtonWidget(&t.group);
        d->setViewBgColor(Qt::white);
    }
    // The control variant looks up an attribute for the button in each row and passes over rows
    // that have none. The base delegate needs no such entry.
    t.data.rows[0]->getChunkControl()->addControl(&t.button, ControlButton);
    // (60, 55) lies inside the button, which covers x 50 to 89 and y 50 to 69, so red means that
    // the button was painted.
    EXPECT_EQ(QColor(Qt::red), t.paint(base, 0).pixelColor(60, 55));
    EXPECT_EQ(QColor(Qt::red), t.paint(control, 0).pixelColor(60, 55));

    base.setHideCtrl(true);
    control.setHideCtrl(true);
    // In the base delegate one switch turns off both painting and mouse handling.
    EXPECT_NE(QColor(Qt::red), t.paint(base, 0).pixelColor(60, 55));
    EXPECT_FALSE(t.send(base, QEvent::MouseButtonPress, {60, 55}, 0));
    // The control variant still paints but no longer answers.
    EXPECT_EQ(QColor(Qt::red), t.paint(control, 0).pixelColor(60, 55));
    EXPECT_FALSE(t.send(control, QEvent::MouseButtonPress, {60, 55}, 0));
    base.setHideCtrl(false);
    control.setHideCtrl(false);

    // A row hidden in its control set, or a record without controls shown.
    t.data.rows[0]->getChunkControl()->getControlAttribute(&t.button)->hidden = true;
    EXPECT_NE(QColor(Qt::red), t.paint(control, 0).pixelColor(60, 55));
    EXPECT_EQ(QColor(Qt::red), t.paint(base, 0).pixelColor(60, 55));
    // This switch sits on the record itself and does reach the base delegate, for painting as well
    // as for the mouse.
    t.data.rows[0]->setControlShow(false);
    EXPECT_NE(QColor(Qt::red), t.paint(base, 0).pixelColor(60, 55));
    EXPECT_FALSE(t.send(base, QEvent::MouseButtonPress, {60, 55}, 0));
    // No press on this delegate has been accepted so far, so there is no pressed index.
    EXPECT_FALSE(base.getIndexPress().isValid());
}

TEST(IconListDelegate, ControlVariantFollowsRowAttributes)
{
    Tiles t;
    QZVListControlStyleDelegate d;
    d.addButtonWidget(&t.group);
    QSignalSpy clicks(&d, &QBaseIconListDelegate::clickWidgt);
    // Row 1 has no attribute for the button: it takes no part.
    t.data.rows[0]->getChunkControl()->addControl(&t.button, ControlButton);
    EXPECT_FALSE(t.send(d, QEvent::MouseButtonPress, {160, 55}, 1));
    ControlAttribute* a = t.data.rows[0]->getChunkControl()->getControlAttribute(&t.button);
    a->enabled = false;
    // A disabled button still takes the press and the release, so both calls return true, but no
    // click is reported.
    EXPECT_TRUE(t.send(d, QEvent::MouseButtonPress, {60, 55}, 0));
    EXPECT_TRUE(t.send(d, QEvent::MouseButtonRelease, {60, 55}, 0));
    EXPECT_EQ(0, clicks.count());
    a->enabled = true;
    a->hoverOnly = true;
    // A control shown on hover only does not react until its row is the hover row. The same press
    // succeeds after setHoverRow(0).
    EXPECT_FALSE(t.send(d, QEvent::MouseButtonPress, {60, 55}, 0));
    d.setHoverRow(0);
    EXPECT_TRUE(t.send(d, QEvent::MouseButtonPress, {60, 55}, 0));
    EXPECT_TRUE(t.send(d, QEvent::MouseButtonRelease, {60, 55}, 0));
    EXPECT_EQ(1, clicks.count());

    // Without a record the default delegate handling answers.
    QStandardItemModel plain(1, 1);
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 55), QPointF(60, 55), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    EXPECT_FALSE(d.editorEvent(&move, &plain, Tiles::option(0), plain.index(0, 0)));
}

// A press on the box only announces the state that should come next. The delegate does not store
// it in the record; whoever receives the signal has to do that.
TEST(IconListDelegate, CheckBoxPressReportsTheNextState)
{
    QTemporaryDir dir;
    QImage box(32, 32, QImage::Format_ARGB32);
    box.fill(Qt::blue);
    ASSERT_TRUE(box.save(dir.path() + "/box.png"));
    Tiles t;
    QBaseIconListDelegate d;
    d.setCheckboxImage(dir.path() + "/box.png", dir.path() + "/box.png", dir.path() + "/box.png");
    // The 32 px image is used at double resolution, which makes the box 16 wide. Centred in the 80
    // px tile it starts at (80 - 16) / 2 = 32.
    EXPECT_EQ(16, d.checkboxWidth());
    QSignalSpy spy(&d, &QBaseIconListDelegate::emitCheckStateChange);
    // Box at (5, 32) of the 80-high tile.
    EXPECT_TRUE(t.send(d, QEvent::MouseButtonPress, {10, 40}, 0));
    // The first press left the record as it was, so the test sets it to checked by hand to see the
    // report change from 2 to 0.
    t.data.rows[0]->SetCheck(2);
    EXPECT_TRUE(t.send(d, QEvent::MouseButtonPress, {10, 40}, 0));
    ASSERT_EQ(2, spy.count());
    EXPECT_EQ(2, spy.at(0).at(1).toInt());
    EXPECT_EQ(0, spy.at(1).at(1).toInt());
    // Still 2 although the last report said 0.
    EXPECT_EQ(2, t.data.rows[0]->GetCheck());
    EXPECT_FALSE(t.send(d, QEvent::MouseButtonPress, {2, 40}, 0));
    // The box starts at x 5, so x 2 misses it. An offset of 4 widens the sensitive area to the
    // left as far as x 1, and the same press now counts.
    d.setCheckboxOffest(4);
    EXPECT_TRUE(t.send(d, QEvent::MouseButtonPress, {2, 40}, 0));
    d.setCheckboxEnable(false);
    EXPECT_FALSE(t.send(d, QEvent::MouseButtonPress, {10, 40}, 0));
    // Two presses on the box and one in the widened area; the misses and the disabled press add
    // nothing.
    EXPECT_EQ(3, spy.count());
    // The box is painted whatever the enabled flag says.
    EXPECT_EQ(QColor(Qt::blue), t.paint(d, 0).pixelColor(12, 40));
}

TEST(IconListDelegate, TextShadowMarginsAndMark)
{
    Tiles t;
    QBaseIconListDelegate d;
    d.setViewBgColor(Qt::white);
    d.setDrawTextMargins(70000, 0, 0, 0);
    // Stored as a 16-bit value, 70000 becomes 70000 - 65536 = 4464.
    EXPECT_EQ(4464, d.drawTextMargins().left());
    d.setDrawTextMargins(1, 1, 1, 1);

    // Paints the shadow alone on a fresh white canvas for each probe, so a darker pixel can only
    // come from the shadow.
    auto shadowAt = [&](int y) {
        QImage img(100, 80, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        d.DrawTextShadow(&p, Tiles::option(0), t.model.index(0, 0));
        p.end();
        return img.pixelColor(50, y);
    };
    // No shadow rectangle has been set yet, so nothing is drawn.
    EXPECT_EQ(QColor(Qt::white), shadowAt(79));
    d.setTextShadowRect(QRect(QPoint(0, 60), QPoint(99, 79)));
    EXPECT_EQ(QColor(Qt::white), shadowAt(59));
    // The shadow grows darker from top to bottom: nearly clear at row 60, where the rectangle
    // begins, and nearly black at row 79, where it ends. The limits leave room for rounding in the
    // gradient.
    EXPECT_GT(shadowAt(60).red(), 240);
    EXPECT_LT(shadowAt(79).red(), 15);
    EXPECT_LT(shadowAt(75).red(), shadowAt(65).red());

    // A mark path that does not load draws nothing; one that does covers the tile.
    t.model.markPath = "/nonexistent/mark.png";
    const QImage plain = t.paint(d, 0);
    QTemporaryDir dir;
    // Twice the 100×80 tile in each direction, so at double resolution the mark covers it exactly.
    QImage mark(200, 160, QImage::Format_ARGB32);
    mark.fill(Qt::magenta);
    ASSERT_TRUE(mark.save(dir.path() + "/mark.png"));
    t.model.markPath = "";
    EXPECT_EQ(plain, t.paint(d, 0));
    t.model.markPath = dir.path() + "/mark.png";
    EXPECT_EQ(QColor(Qt::magenta), t.paint(d, 0).pixelColor(20, 20));
}

TEST(IconListDelegate, HoverFrameOnHoverRowOnly)
{
    Tiles t;
    QBaseIconListDelegate d;
    d.setHoverFrameWidth(2);
    d.setHoverFrameColor(Qt::cyan);
    d.setHoverRow(1);
    EXPECT_TRUE(d.isHoverItem(t.model.index(1, 0)));
    EXPECT_FALSE(d.isHoverItem(t.model.index(0, 0)));
    // The 2 px frame of tile 1 covers columns 100 and 101. Column 1 of tile 0 is the matching
    // place on a row that is not hovered.
    EXPECT_EQ(QColor(Qt::cyan), t.paint(d, 1).pixelColor(101, 40));
    EXPECT_NE(QColor(Qt::cyan), t.paint(d, 0).pixelColor(1, 40));
}

// The model starts with no visible rows and releases them in batches through canFetchMore and
// fetchMore, as Qt views expect. It reads the caller's vector directly instead of keeping a copy.
TEST(DynamicModel, HandsOutRowsInBatchesOfAHundred)
{
    RowsViews data(250);
    QZvDynamicModel model;
    EXPECT_EQ(0, model.rowCount());
    EXPECT_FALSE(model.canFetchMore(QModelIndex()));
    model.setHeaderList({"name"});
    QSignalSpy populated(&model, &QZvDynamicModel::numberPopulated);
    model.setDatas(&data.rows);
    EXPECT_EQ(0, model.rowCount());
    // Indexes reach the whole vector; the check summary covers it too.
    EXPECT_TRUE(model.index(249, 0).isValid());
    EXPECT_FALSE(model.index(250, 0).isValid());
    // The last batch holds the remaining 250 - 200 = 50 rows. The signal carries the size of the
    // batch, not the running total.
    for (int expected : {100, 200, 250}) {
        ASSERT_TRUE(model.canFetchMore(QModelIndex()));
        model.fetchMore(QModelIndex());
        EXPECT_EQ(expected, model.rowCount());
    }
    EXPECT_FALSE(model.canFetchMore(QModelIndex()));
    ASSERT_EQ(3, populated.count());
    EXPECT_EQ(100, populated.at(0).at(0).toInt());
    EXPECT_EQ(100, populated.at(1).at(0).toInt());
    EXPECT_EQ(50, populated.at(2).at(0).toInt());

    model.resetCount();
    EXPECT_EQ(0, model.rowCount());
    model.fetchMore(QModelIndex());
    // Unlike resetCount, a refresh keeps the rows already handed out, so the count stays at 100.
    model.refresh();
    EXPECT_EQ(100, model.rowCount());
    populated.clear();
    model.resetCount();
    model.loadAllData();
    EXPECT_EQ(250, model.rowCount());
    // Loading everything still goes through the batches, so it sends three signals, not one.
    EXPECT_EQ(3, populated.count());

    // A vector that shrank under the model never yields rows that are gone.
    data.rows.resize(120);
    EXPECT_EQ(120, model.rowCount());
}

// A three-state QCheckBox would normally pass through the partial state when clicked. Here a click
// moves between checked and unchecked, and the partial state is set from code only.
TEST(CheckHeader, ClickNeverLeavesThePartialState)
{
    QCheckHeaderView header(Qt::Horizontal);
    header.setTristate(true);
    QSignalSpy spy(&header, &QCheckHeaderView::checkChange);
    header.checkBox()->click();
    EXPECT_EQ(Qt::Checked, header.getCheckState());
    header.checkBox()->click();
    EXPECT_EQ(Qt::Unchecked, header.getCheckState());
    ASSERT_EQ(2, spy.count());
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    EXPECT_FALSE(spy.at(1).at(0).toBool());

    // The numbers are those of Qt::CheckState: 0 unchecked, 1 partial, 2 checked.
    header.OnStateChanged(1);
    EXPECT_EQ(Qt::PartiallyChecked, header.getCheckState());
    header.checkBox()->click();
    EXPECT_EQ(Qt::Checked, header.getCheckState());
    header.OnStateChanged(0);
    EXPECT_EQ(Qt::Unchecked, header.getCheckState());
    // The three clicks are the only reports. States set through OnStateChanged do not come back as
    // signals, so a model can update the header without starting a loop.
    EXPECT_EQ(3, spy.count());

    header.setTristate(false);
    header.OnStateChanged(2);
    EXPECT_EQ(Qt::Checked, header.getCheckState());
    // With three states switched off, a partial state is shown as unchecked.
    header.OnStateChanged(1);
    EXPECT_EQ(Qt::Unchecked, header.getCheckState());
}

TEST(CheckHeader, SortSectionsAndImages)
{
    QCheckHeaderView header(Qt::Horizontal);
    header.setSortEnable(2, false);
    // Switching off the same section twice records it once, so a single call is enough to enable
    // it again.
    header.setSortEnable(2, false);
    EXPECT_EQ(QList<int>{2}, header.noSortSections());
    EXPECT_FALSE(header.sortEnable(2));
    header.setSortEnable(2, true);
    EXPECT_TRUE(header.sortEnable(2));

    QTemporaryDir dir;
    // The image setters return false when the file cannot be loaded.
    EXPECT_FALSE(header.setBackgroundImage(dir.path() + "/missing.png"));
    EXPECT_FALSE(header.setOrderFlagsImage(dir.path() + "/missing.png"));
    QImage bg(40, 30, QImage::Format_ARGB32);
    bg.fill(QColor(10, 20, 30));
    ASSERT_TRUE(bg.save(dir.path() + "/bg.png"));
    EXPECT_TRUE(header.setSlipImage(dir.path() + "/bg.png"));
    EXPECT_TRUE(header.setOrderFlagsImage(dir.path() + "/bg.png"));
}

// The header moves its check box while painting, and only if it has a background image. Each
// grab() below is there to force such a paint.
TEST(CheckHeader, BoxFollowsTheCheckSectionOnlyWithABackground)
{
    QTemporaryDir dir;
    QImage check(28, 28, QImage::Format_ARGB32);
    check.fill(Qt::darkGreen);
    ASSERT_TRUE(check.save(dir.path() + "/check.png"));
    QStandardItemModel model(2, 3);
    model.setHorizontalHeaderLabels({"Name", "Size", "Date"});
    QZVTableView view;
    auto* header = new QCheckHeaderView(Qt::Horizontal, &view);
    view.setHorizontalHeader(header);
    view.setModel(&model);
    header->setCheckImage(dir.path() + "/check.png", dir.path() + "/check.png", QString());
    header->setCheckInColumn(1);
    // The box goes 8 px right of the section's left edge, and -1 asks for vertical centring.
    header->setCheckPos(8, -1);
    view.resize(400, 200);
    view.show();
    // Starts from a known place, so that the first check can tell that painting did not move the
    // box.
    header->checkBox()->move(0, 0);
    header->grab();
    EXPECT_EQ(QPoint(0, 0), header->checkBox()->pos());

    QImage bg(40, 60, QImage::Format_ARGB32);
    bg.fill(QColor(10, 20, 30));
    ASSERT_TRUE(bg.save(dir.path() + "/bg.png"));
    ASSERT_TRUE(header->setBackgroundImage(dir.path() + "/bg.png"));
    // The header takes its height from the image, all 60 px of it, without halving for double
    // resolution.
    EXPECT_EQ(60, header->height());
    header->grab();
    EXPECT_EQ(QPoint(header->sectionPosition(1) + 8, (60 - header->checkBox()->height()) / 2),
              header->checkBox()->pos());
}

TEST(KitViews, KeysBecomeSignals)
{
    RowsViews data(3);
    TileModel model;
    model.setHeaderList({"name"});
    model.setDatas(&data.rows);
    QZVTableView table;
    table.setModel(&model);
    QZVListView list;
    list.setModel(&model);
    QSignalSpy tableEnter(&table, &QZVTableView::emitEnterSelect);
    QSignalSpy listEnter(&list, &QZVListView::emitEnterSelect);
    QSignalSpy back(&list, &QZVListView::emitKeyBackspace);
    QSignalSpy current(&table, &QZVTableView::emitCurrentChanged);
    // Sends the key straight to the widget, so the view needs neither to be shown nor to have the
    // focus, and the signals have arrived when the call returns.
    auto press = [](QWidget* w, int key) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    press(&table, Qt::Key_Return);
    press(&list, Qt::Key_Return);
    press(&list, Qt::Key_Backspace);
    // Nothing is selected yet, so Return reports nothing. Backspace needs no selection.
    EXPECT_EQ(0, tableEnter.count());
    EXPECT_EQ(0, listEnter.count());
    EXPECT_EQ(1, back.count());
    table.selectRow(1);
    // Selects the row without making it the current index, so Return on the list has to go by the
    // selection alone.
    list.selectionModel()->select(model.index(2, 0), QItemSelectionModel::Select);
    press(&table, Qt::Key_Return);
    press(&list, Qt::Key_Return);
    EXPECT_EQ(1, tableEnter.count());
    EXPECT_EQ(1, listEnter.count());
    // selectRow also moves the current index, which the table reports through its own signal.
    ASSERT_GE(current.count(), 1);
    EXPECT_EQ(1, current.last().at(0).value<QModelIndex>().row());
}

TEST(KitViews, HoverRowReachesModelAndDelegate)
{
    RowsViews data(3);
    TileModel model;
    model.setHeaderList({"name"});
    model.setDatas(&data.rows);
    QZVListView list;
    QBaseIconListDelegate delegate;
    list.setModel(&model);
    list.setItemDelegate(&delegate);
    // setItemDelegate makes the view paint with the delegate; this separate call is what lets the
    // list pass the hover row on to it.
    list.setStyleDelegate(&delegate);
    // Without a recorded model only the delegate learns the row.
    list.updateRow(2);
    EXPECT_EQ(2, delegate.hoverRow());
    EXPECT_EQ(-1, list.hoverRow());
    // setModel alone is not enough for hovering: once the model is recorded here as well,
    // updateRow reaches the model, the delegate and the list together.
    list.setSourceModel(&model);
    list.updateRow(1);
    EXPECT_EQ(1, model.hoverRow());
    EXPECT_EQ(1, delegate.hoverRow());
    EXPECT_EQ(1, list.hoverRow());
    // When the mouse leaves, all three go back to -1, which stands for no hover row, so that no
    // row keeps its hover look.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&list, &leave);
    EXPECT_EQ(-1, model.hoverRow());
    EXPECT_EQ(-1, delegate.hoverRow());
    EXPECT_EQ(-1, list.hoverRow());
}
