// The format list base (table, proxy, icon delegate, row buttons) and the
// format list delegate.
#include "QBaseDetailsModel.h"
#include "QBaseFormatView.h"
#include "QDelegateControl.h"
#include "QFEBaseChunk.h"
#include "QFormatListDelegate.h"
#include "QProjectConfig.h"
#include "QZVBaseSortModel.h"
#include "QZVStyleButton.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The least subclass: a plain chunk model and the row buttons in column 0.
class RowsView : public QBaseFormatView
{
public:
    // Init() runs here because it leads to the two overrides below, and virtual calls made from a
    // base constructor would not reach them. m_withModel is already set by then, as
    // InitSourceModel reads it.
    explicit RowsView(bool withModel = true)
        : m_withModel(withModel)
    {
        Init();
        resize(300, 200);
    }
    // The group is created without a parent, so the view has to delete it itself.
    ~RowsView() override { delete m_group; }

    QDelegateControl* group() const { return m_group; }
    using QBaseFormatView::InitChunkCtrl;

protected:
    // Returning early leaves the view without a source model, the case the "bare" view tests.
    void InitSourceModel() override
    {
        if (!m_withModel)
            return;
        m_sourceModel = new QBaseDetailsModel(this);
        m_sourceModel->setHeaderList({"Name"});
    }
    // Puts the base's delete and edit buttons into one group for column 0, held to the right edge
    // with 4 pixels between them. The click test relies on this: the left part of a row is free of
    // buttons.
    void InitOptionDelegate() override
    {
        m_group = new QDelegateControl(0);
        m_group->addButton(m_btnDelete);
        m_group->addButton(m_btnEdit);
        m_group->setDrawAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_group->setDrawSpacing(4);
        m_delegate->addButtonWidget(m_group);
    }

private:
    bool m_withModel;
    QDelegateControl* m_group = nullptr;
};

QFEBaseChunk* addNode(QFEBaseChunk& parent, const QString& name, int sortId, const QString& icon = QString())
{
    auto* c = new QFEBaseChunk();
    c->setName(name);
    c->setIcon(icon);
    parent.AddChild(c, false);
    c->setSortId(sortId);
    return c;
}

// Goes through the table's rows and not the node's children, so the names come in sorted order.
QStringList viewNames(RowsView& v)
{
    QStringList names;
    for (int r = 0; r < v.tableViewRows(); ++r)
        names << v.getChunkByTableView(r)->Name();
    return names;
}

// The icon cell as the delegate paints it for one chunk.
QImage paintedIcon(QFEBaseIconDelegate& d, QAbstractItemModel& model, int row)
{
    QImage img(60, 40, QImage::Format_ARGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    QStyleOptionViewItem opt;
    opt.rect = QRect(0, 0, 60, 40);
    d.paintIcon(&p, opt, model.index(row, 0));
    return img;
}

} // namespace

TEST(FormatListBase, RowsFollowTheNodeSortedByIdAndLookups)
{
    QFEBaseChunk node;
    addNode(node, "Late", 9);
    addNode(node, "Twice", 2)->setIcon("upper");
    addNode(node, "Early", 1);
    addNode(node, "Twice", 5)->setIcon("lower");

    RowsView view;
    QSignalSpy nodes(&view, &QBaseFormatView::emitCurNodeChange);
    view.parentNodeChange(&node);
    // Showing a node emits once with a null chunk: the new rows start with nothing chosen.
    ASSERT_EQ(1, nodes.count());
    EXPECT_EQ(nullptr, nodes.takeFirst().at(0).value<QFEBaseChunk*>());
    // The ids 9, 2, 1 and 5 in order of adding become 1, 2, 5, 9. The "Twice" with id 2 carries
    // the icon "upper" and lands in row 1, which tells the two apart below.
    EXPECT_EQ(QStringList({"Early", "Twice", "Twice", "Late"}), viewNames(view));
    EXPECT_EQ(nullptr, view.getChunkByTableView(-1));
    // The row count is one past the last row, so this and -1 test both ends of the valid range.
    EXPECT_EQ(nullptr, view.getChunkByTableView(view.tableViewRows()));

    // Empty names find nothing and change nothing; a name present twice
    // selects the upper row.
    EXPECT_FALSE(view.setListLocation(""));
    EXPECT_FALSE(view.setListLocation("Absent"));
    EXPECT_EQ(0, nodes.count());
    EXPECT_TRUE(view.tableView()->selectionModel()->selectedRows().isEmpty());
    EXPECT_TRUE(view.setListLocation("Twice"));
    ASSERT_EQ(1, nodes.count());
    EXPECT_EQ(QString("upper"), nodes.takeFirst().at(0).value<QFEBaseChunk*>()->Icon());
    EXPECT_EQ(1, view.tableView()->selectionModel()->selectedRows().value(0).row());

    // A null node shows nothing.
    view.parentNodeChange(nullptr);
    EXPECT_EQ(0, view.tableViewRows());
    EXPECT_EQ(nullptr, view.parentNode());

    // Without a source model the table stays empty and unconnected.
    RowsView bare(false);
    bare.parentNodeChange(&node);
    EXPECT_EQ(0, bare.tableViewRows());
    EXPECT_EQ(nullptr, bare.deleteButton());
}

TEST(FormatListBase, RowsWithoutAChunkNeverSortFirst)
{
    // The using line makes lessThan public, so the comparison can be called without a sort.
    struct Probe : QFEBaseSortModel
    {
        using QFEBaseSortModel::lessThan;
    };
    QStandardItemModel plain(2, 1);
    Probe probe;
    probe.setSourceModel(&plain);
    const QModelIndex a = plain.index(0, 0), b = plain.index(1, 0);
    // False both ways makes the two rows equal in order, which keeps the comparison consistent for
    // sorting. An invalid index must be handled too.
    EXPECT_FALSE(probe.lessThan(a, b));
    EXPECT_FALSE(probe.lessThan(b, a));
    EXPECT_FALSE(probe.lessThan(QModelIndex(), a));
}

TEST(FormatListBase, RowButtonPressKeepsSelectionAndItsClickDeletes)
{
    QFEBaseChunk node;
    // The child count before each add serves as the sort id, giving 0, 1, 2. Child index and table
    // row are therefore the same, which the layoutRow call below depends on.
    for (const char* n : {"One", "Two", "Three"})
        addNode(node, n, node.GetChildCount());
    RowsView view;
    view.parentNodeChange(&node);
    for (int i = 0; i < node.GetChildCount(); ++i)
        view.InitChunkCtrl(node.GetChildByIndex(i));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.resetControlLocation();

    QFETableView* table = view.tableView();
    table->selectRow(0);
    const QModelIndex current = table->currentIndex();
    // The spies are made after selectRow, so they record only what the mouse does.
    QSignalSpy presses(table, &QFETableView::emitIsClickedItem);
    QSignalSpy selects(&view, &QBaseFormatView::emitSelectFormat);

    const int row = 1;
    const QRect cell = table->visualRect(table->model()->index(row, 0));
    QTest::mouseMove(table->viewport(), cell.center());
    auto* delegate = view.iconDelegate();
    QRect deleteRect;
    // Asks the delegate where it places the buttons of this row and picks out the delete button by
    // its address, so the test needs no fixed coordinates.
    for (const auto& placed : delegate->layoutRow(node.GetChildByIndex(row), view.group(), cell, row))
        if (placed.widget == view.deleteButton())
            deleteRect = placed.rect;
    // An empty rectangle would mean the button was not placed, and the press below would hit some
    // other spot.
    ASSERT_FALSE(deleteRect.isEmpty());
    QTest::mouseMove(table->viewport(), deleteRect.center());
    // Press and release are sent apart so that the state between them can be checked: row 0 stays
    // current and selected, and the table reports no item press.
    QTest::mousePress(table->viewport(), Qt::LeftButton, Qt::NoModifier, deleteRect.center());
    EXPECT_EQ(current, table->currentIndex());
    EXPECT_EQ(QList<int>{0}, [&] {
        QList<int> rows;
        for (const QModelIndex& i : table->selectionModel()->selectedRows())
            rows << i.row();
        return rows;
    }());
    EXPECT_EQ(0, presses.count());
    // The release completes the click and deletes "Two", without the row being reported as
    // selected.
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, Qt::NoModifier, deleteRect.center());
    EXPECT_EQ(0, selects.count());
    EXPECT_EQ(QStringList({"One", "Three"}), viewNames(view));

    // A press on an item away from the buttons reports the item, then its click selects it.
    const QRect first = table->visualRect(table->model()->index(0, 0));
    // Three pixels in from the corner is inside the item but far from the buttons at the right.
    // Row 0 is still "One" after the deletion.
    QTest::mouseMove(table->viewport(), first.topLeft() + QPoint(3, 3));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, first.topLeft() + QPoint(3, 3));
    ASSERT_EQ(1, presses.count());
    EXPECT_TRUE(presses.at(0).at(0).toBool());
    ASSERT_EQ(1, selects.count());
    EXPECT_EQ(QString("One"), selects.at(0).at(0).value<QFEBaseChunk*>()->Name());
}

TEST(FormatListBase, IconFallsBackToTheDefaultSubTypeIcon)
{
    QFEBaseChunk node;
    addNode(node, "empty", 0, "");
    addNode(node, "missing", 1, "no_such_icon");
    addNode(node, "explicit", 2, "def_subType_icon.png");
    addNode(node, "own", 3, "mp4");
    RowsView view;
    view.parentNodeChange(&node);
    QFEBaseIconDelegate* d = view.iconDelegate();
    EXPECT_EQ(QZVProjectPath::getResourcePath() + "/image/icon/def_subType_icon.png", d->defIconPath());
    QAbstractItemModel& m = *view.tableView()->model();
    // Row 2 names the default icon outright and is the reference picture. The sort ids 0 to 3 make
    // the rows follow the order of adding.
    const QImage fallback = paintedIcon(*d, m, 2);
    // If a real icon looked like the fallback, the two comparisons below would prove nothing.
    EXPECT_NE(fallback, paintedIcon(*d, m, 3)) << "a real icon differs from the fallback";
    EXPECT_EQ(fallback, paintedIcon(*d, m, 0));
    EXPECT_EQ(fallback, paintedIcon(*d, m, 1));
    // Something was drawn over the white cell fill.
    int dark = 0;
    for (int y = 0; y < fallback.height(); ++y)
        for (int x = 0; x < fallback.width(); ++x)
            dark += qGray(fallback.pixel(x, y)) < 200 ? 1 : 0;
    // Equal pictures could also both be blank, so more than 20 pixels darker than grey 200 are
    // required.
    EXPECT_GT(dark, 20);
}

TEST(FormatListBase, StyleRecordReachesTableDelegateAndModels)
{
    QFEListStyleUi def;
    EXPECT_EQ(QColor(103, 107, 255), def.selectedTextColor);
    EXPECT_EQ(25, def.rowHeight);
    EXPECT_TRUE(def.showQualityWgt);

    RowsView view;
    QFEListStyleUi s;
    // The values all differ, so a colour or size that reaches the wrong place is noticed. The
    // components 1, 2, 3 must appear as #010203 in the style sheet.
    s.bgColor = QColor(1, 2, 3);
    s.selectedBgColor = QColor(10, 20, 30);
    s.hoverBgColor = QColor(40, 50, 60);
    s.rowHeight = 33;
    s.font.setPointSize(21);
    view.setListStyleUi(s);
    EXPECT_EQ(QString("QTableView{border:none;background:#010203;}"), view.tableView()->styleSheet());
    EXPECT_EQ(QColor(10, 20, 30), view.iconDelegate()->getSelectedBackgroundColor());
    EXPECT_EQ(QColor(40, 50, 60), view.iconDelegate()->styleUi().hoverBgColor);
    EXPECT_EQ(QColor(40, 50, 60), view.sortModel()->hoverBgColor());
    EXPECT_EQ(33, view.tableView()->verticalHeader()->defaultSectionSize());
    EXPECT_EQ(21, view.sourceModel()->textFont().pointSize());
}

TEST(FormatListDelegate, StateImagesOnTheirBackgrounds)
{
    QTemporaryDir dir;
    // Writes an 8 by 8 picture of one colour and returns its path, so a single pixel tells which
    // icon was drawn. The directory lives until the test ends.
    auto solid = [&](const char* name, QColor c) {
        QImage img(8, 8, QImage::Format_ARGB32);
        img.fill(c);
        const QString path = dir.filePath(name);
        img.save(path);
        return path.toStdString();
    };
    IBaseChunk row;
    row.setStringValue("SelectedIcon", solid("sel.png", Qt::red));
    row.setStringValue("NormarIcon", solid("norm.png", Qt::blue));
    // Has only a normal icon, and its file does not exist, so loading it fails.
    IBaseChunk broken;
    broken.setStringValue("NormarIcon", dir.filePath("missing.png").toStdString());
    // The model is given the address of this vector, so both it and the two chunks stay in place
    // while the model is used.
    std::vector<IBaseChunk*> rows{&row, &broken};
    QBaseDetailsModel model;
    model.setHeaderList({"Format"});
    model.setItemBgColor(QColor(0, 200, 0), QColor(0, 200, 0));
    model.setDatas(&rows);
    QZVBaseSortModel proxy;
    proxy.setItemBgColor(QColor(0, 200, 0), QColor(0, 200, 0));
    proxy.setSourceModel(&model);

    QFormatListDelegate d;
    d.setSelectedBackgroundColor(QColor(250, 250, 0));
    // Margins of 20 in a 60 by 60 cell leave the middle 20 by 20 for the image. Pixel (30, 30)
    // thus shows the icon, and (10, 30) the background beside it.
    d.setImageMargins(20, 20, 20, 20);
    auto paint = [&](int r, bool selected) {
        QImage img(60, 60, QImage::Format_ARGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        QStyleOptionViewItem opt;
        opt.rect = img.rect();
        if (selected)
            opt.state |= QStyle::State_Selected;
        d.drawImage(&p, opt, proxy.index(r, 0));
        return img;
    };
    // Hovering changes only the icon, to red on the green background; selection changes the
    // background to yellow as well. When the image fails, the background shows in the centre too.
    const struct
    {
        const char* what;
        int row;
        bool selected;
        int hover;
        QColor centre, edge;
    } cases[] = {
        {"normal", 0, false, -1, Qt::blue, QColor(0, 200, 0)},
        {"hovered", 0, false, 0, Qt::red, QColor(0, 200, 0)},
        {"selected", 0, true, -1, Qt::red, QColor(250, 250, 0)},
        {"image fails", 1, false, -1, QColor(0, 200, 0), QColor(0, 200, 0)},
    };
    for (const auto& c : cases) {
        // Set for each case, with -1 for no row, so the hover of one case does not reach the next.
        d.setHoverRow(c.hover);
        const QImage img = paint(c.row, c.selected);
        EXPECT_EQ(c.centre, img.pixelColor(30, 30)) << c.what;
        EXPECT_EQ(c.edge, img.pixelColor(10, 30)) << c.what;
        // The picture was filled with white before painting, so a black corner can only come from
        // the delegate itself.
        EXPECT_EQ(QColor(0, 0, 0), img.pixelColor(0, 0)) << c.what << ": corner outside the rounded tile";
    }
}
