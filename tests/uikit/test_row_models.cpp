/*
 * Drives the row model and its sort and filter proxy over records that the tests own. The model is
 * given the address of a vector of record pointers, so the records must outlive it and a direct
 * change to one shows up at the next read. Check state, deleted mark, column mask and filter id
 * live in the records; the model turns them into roles, and the proxy filters, sorts and colours
 * on top. The check summary signal carries 0 for none checked, 1 for some and 2 for all.
 */
#include "QBaseDetailsModel.h"
#include "QZVBaseSortModel.h"
#include "ZvTestSupport.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <memory>

namespace {

// A row model that answers the title as display text, so the proxy can sort.
class TitleModel : public QBaseDetailsModel
{
public:
    using QBaseDetailsModel::QBaseDetailsModel;
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole) {
            IBaseChunk* c = chunkAt(index);
            return c ? QVariant(QString::fromStdString(c->GetTitle())) : QVariant();
        }
        return QBaseDetailsModel::data(index, role);
    }
};

// Builds n numbered records and the raw pointer vector that the models take. Rows(4) gives titles
// "row 000" to "row 003" and ids "id0" to "id3", with records 0 and 3 marked deleted.
struct Rows
{
    // Owns the records on the heap, so their addresses in the pointer vector stay valid when this
    // vector grows.
    std::vector<std::unique_ptr<IBaseChunk>> owned;
    std::vector<IBaseChunk*> rows;
    explicit Rows(int n)
    {
        for (int i = 0; i < n; ++i) {
            owned.push_back(std::make_unique<IBaseChunk>(false));
            IBaseChunk* c = owned.back().get();
            c->SetID(i);
            // Padding to three digits makes text order equal number order, which the sort test
            // relies on.
            c->SetTitle(QString("row %1").arg(i, 3, 10, QChar('0')).toStdString());
            c->SetFilterId(QString("id%1").arg(i).toStdString());
            c->setIsDeleted(i % 3 == 0);
            rows.push_back(c);
        }
    }
};

// A variant without a brush yields black here, the colour of a default QBrush.
QColor brushColor(const QVariant& v) { return v.value<QBrush>().color(); }

} // namespace

class RowModelTester : public ::testing::TestWithParam<int>
{};

// The models stay consistent under Qt's model checker with every filter mode.
TEST_P(RowModelTester, ModelAndProxyPassModelTester)
{
    Rows data(GetParam());
    TitleModel model;
    model.setHeaderList({"a", "b", "c"});
    // Attached before the model has data, so the change made by setDatas is checked too. In Fatal
    // mode a broken rule aborts the run instead of recording a failure.
    QAbstractItemModelTester t1(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setDatas(&data.rows);

    QZVBaseSortModel proxy;
    proxy.setSourceModel(&model);
    QAbstractItemModelTester t2(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (auto mode : {QZVBaseSortModel::FilterOnlyDeleted, QZVBaseSortModel::FilterNotDeleted,
                      QZVBaseSortModel::FilterAll}) {
        proxy.setDeleteFilter(mode);
        // Counts the expected rows straight from the records. With 250 records, 84 have an index
        // divisible by 3 and are deleted, which leaves 166 for the opposite mode.
        int expect = 0;
        for (IBaseChunk* c : data.rows)
            expect += mode == QZVBaseSortModel::FilterAll || (c->isDeleted() == (mode == QZVBaseSortModel::FilterOnlyDeleted));
        EXPECT_EQ(expect, proxy.rowCount());
    }
    // From here on the calls have no expectations of their own; the two model testers judge the
    // signals they cause.
    proxy.setFilterIdSet("id1,id2");
    proxy.sort(0, Qt::DescendingOrder);
    proxy.setAllItemCheck(true);
    model.refeshRow(0);
    model.refreshData(0, 1);
    model.refresh();
    if (!data.rows.empty()) {
        data.owned.push_back(std::make_unique<IBaseChunk>(false));
        data.rows.push_back(data.owned.back().get());
        // The model reads the caller's vector, so the new record has to be in it before the model
        // is told about the last row.
        model.insertRefeshLastRow();
        EXPECT_EQ(int(data.rows.size()), model.rowCount());
    }
    // Detaching the vector must empty the proxy as well, with no call on the proxy itself.
    model.setDatas(nullptr);
    EXPECT_EQ(0, proxy.rowCount());
}

INSTANTIATE_TEST_SUITE_P(Sizes, RowModelTester, ::testing::Values(0, 1, 250));

TEST(RowModel, CheckSummaryEmitsNoneSomeAll)
{
    TitleModel model;
    QSignalSpy spy(&model, &QBaseDetailsModel::itemCheckChange);
    model.refreshCheckState();
    EXPECT_EQ(0, spy.count()); // no vector

    Rows empty(0);
    model.setDatas(&empty.rows);
    model.refreshCheckState();
    ASSERT_EQ(1, spy.count());
    // With a vector but no rows the summary is 2, the same as when everything is checked. Without
    // a vector nothing is reported at all.
    EXPECT_EQ(2, spy.takeFirst().at(0).toInt());

    Rows data(3);
    model.setHeaderList({"a"});
    model.setDatas(&data.rows);
    model.refreshCheckState();
    EXPECT_EQ(0, spy.takeFirst().at(0).toInt());
    // Checks one of three rows. The write reports the summary by itself, here 1, without a call to
    // refreshCheckState.
    EXPECT_TRUE(model.setData(model.index(1, 0), 2, Qt::CheckStateRole));
    EXPECT_EQ(1, spy.takeFirst().at(0).toInt());
    model.OnStateChanged(true);
    ASSERT_EQ(3, spy.count()); // once per row
    // The summary is worked out again after each row is written, so just the last of the three
    // reports describes the final state.
    EXPECT_EQ(2, spy.last().at(0).toInt());
    EXPECT_EQ(2, data.rows[0]->GetCheck());
}

TEST(RowModel, RolesFlagsAndColours)
{
    Rows data(3);
    // Rows(3) marks record 0 as deleted. The mark is moved to record 2, so that rows 0 and 1 show
    // the ordinary colours and row 2 the deleted one.
    data.rows[0]->setIsDeleted(false);
    data.rows[2]->setIsDeleted(true);
    // Switches off one cell, not the row: the edit role below is false for column 1 of this record
    // and true for column 0.
    data.rows[1]->setColumnEnable(1, false);
    QBaseDetailsModel model;
    model.setHeaderList({"a", "b"});
    model.setDatas(&data.rows);
    model.setItemBgColor(QColor(1, 1, 1), QColor(2, 2, 2));
    model.setItemTextColor(QColor(10, 10, 10), QColor(20, 20, 20));

    EXPECT_EQ(2, model.columnCount());
    EXPECT_EQ("b", model.headerData(1, Qt::Horizontal).toString());
    EXPECT_FALSE(model.headerData(2, Qt::Horizontal).isValid());
    EXPECT_FALSE(model.headerData(0, Qt::Vertical).isValid());
    EXPECT_FALSE(model.index(3, 0).isValid());
    EXPECT_FALSE(model.index(0, 0, model.index(0, 0)).isValid());

    EXPECT_EQ(int(Qt::ItemIsSelectable | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled), int(model.flags(model.index(0, 1))));
    // 57 is selectable 1, drop enabled 8, user checkable 16 and enabled 32. Column 0 is the check
    // column here, so it has the checkable flag on top of those of column 1.
    EXPECT_EQ(57, int(model.flags(model.index(0, 0))));
    EXPECT_EQ(0, int(model.flags(QModelIndex())));

    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_FALSE(model.data(model.index(r, c), Qt::DisplayRole).isValid());
    EXPECT_FALSE(model.data(model.index(0, 1), Qt::CheckStateRole).isValid());
    EXPECT_EQ(0, model.data(model.index(0, 0), Qt::CheckStateRole).toInt());
    EXPECT_FALSE(model.data(model.index(1, 1), Qt::EditRole).toBool());
    EXPECT_TRUE(model.data(model.index(1, 0), Qt::EditRole).toBool());
    EXPECT_EQ(data.rows[1], model.data(model.index(1, 0), ChunkRole).value<void*>());
    EXPECT_TRUE(model.data(model.index(2, 0), ChunkDeletedRole).toBool());
    EXPECT_EQ("Tahoma", model.data(model.index(0, 0), Qt::FontRole).value<QFont>().family());
    EXPECT_EQ(12, model.data(model.index(0, 0), Qt::FontRole).value<QFont>().pixelSize());

    // Backgrounds first, second, first; texts second, first, then the deleted colour.
    EXPECT_EQ(QColor(1, 1, 1), brushColor(model.data(model.index(0, 0), Qt::BackgroundRole)));
    EXPECT_EQ(QColor(2, 2, 2), brushColor(model.data(model.index(1, 0), Qt::BackgroundRole)));
    EXPECT_EQ(QColor(1, 1, 1), brushColor(model.data(model.index(2, 0), Qt::BackgroundRole)));
    EXPECT_EQ(QColor(20, 20, 20), brushColor(model.data(model.index(0, 0), Qt::ForegroundRole)));
    EXPECT_EQ(QColor(10, 10, 10), brushColor(model.data(model.index(1, 0), Qt::ForegroundRole)));
    EXPECT_EQ(QColor(255, 140, 71), brushColor(model.data(model.index(2, 0), Qt::ForegroundRole)));

    // The hover colours take precedence over the alternating ones set above, for background and
    // text alike.
    model.setHoverRow(1);
    EXPECT_EQ(QColor(51, 51, 51), brushColor(model.data(model.index(1, 0), Qt::BackgroundRole)));
    EXPECT_EQ(QColor(255, 255, 255), brushColor(model.data(model.index(1, 0), Qt::ForegroundRole)));
}

TEST(RowModel, LockedCheckIsRefusedButStillReported)
{
    Rows data(2);
    data.rows[0]->setCheckEnable(false);
    QBaseDetailsModel model;
    model.setHeaderList({"a"});
    model.setDatas(&data.rows);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy summary(&model, &QBaseDetailsModel::itemCheckChange);
    // The return value is true even though the record refuses the check, so a caller can't tell
    // from it whether anything changed. The record keeps 0 and no dataChanged is sent.
    EXPECT_TRUE(model.setData(model.index(0, 0), 2, Qt::CheckStateRole));
    EXPECT_EQ(0, data.rows[0]->GetCheck());
    EXPECT_EQ(0, changed.count());
    EXPECT_EQ(1, summary.count());
    EXPECT_TRUE(model.setData(model.index(1, 0), 2, Qt::UserRole));
    EXPECT_EQ(1, changed.count());
    EXPECT_EQ(1, summary.count()); // the user role does not report
    // The edit role can be read, as an enabled flag, but not written.
    EXPECT_FALSE(model.setData(model.index(1, 0), 2, Qt::EditRole));
}

TEST(SortModel, IdFilterMatchesAnywhereInTheSet)
{
    Rows data(4);
    for (IBaseChunk* c : data.rows)
        c->setIsDeleted(false);
    data.rows[0]->SetFilterId("alpha");
    data.rows[1]->SetFilterId("beta");
    // "ha" is not an entry of the set, yet it occurs inside "alpha". The match is a plain text
    // search in the whole set string, so this row is hidden too.
    data.rows[2]->SetFilterId("ha");
    data.rows[3]->SetFilterId("");
    TitleModel model;
    model.setHeaderList({"a"});
    model.setDatas(&data.rows);
    QZVBaseSortModel proxy;
    proxy.setSourceModel(&model);
    QSignalSpy resets(&proxy, &QAbstractItemModel::modelReset);
    proxy.setFilterIdSet("alpha,beta");
    // Setting the same ids again must not reset the proxy, which would make views drop their
    // selection and scroll position.
    proxy.setFilterIdSet("alpha,beta");
    EXPECT_EQ(1, resets.count());
    ASSERT_EQ(1, proxy.rowCount());
    // Ids found in the set are the ones hidden. The record with an empty id stays visible,
    // although an empty text occurs in any string.
    EXPECT_EQ(data.rows[3], proxy.data(proxy.index(0, 0), ChunkRole).value<void*>());
}

TEST(SortModel, CheckAllVisibleRowsSortAndColoursByProxyRow)
{
    Rows data(4);
    data.rows[1]->setCheckEnable(false);
    TitleModel model;
    model.setHeaderList({"a"});
    model.setDatas(&data.rows);
    QZVBaseSortModel proxy;
    proxy.setSourceModel(&model);
    proxy.setDeleteFilter(QZVBaseSortModel::FilterNotDeleted); // hides rows 0 and 3
    ASSERT_EQ(2, proxy.rowCount());

    QSignalSpy sorted(&proxy, &QZVBaseSortModel::emitSort);
    proxy.sort(0, Qt::DescendingOrder);
    ASSERT_EQ(1, sorted.count());
    // Records 1 and 2 are visible, so descending order puts record 2 in proxy row 0 and record 1
    // in proxy row 1.
    EXPECT_EQ("row 002", proxy.data(proxy.index(0, 0)).toString());

    QSignalSpy summary(&proxy, &QZVBaseSortModel::itemCheckChange);
    QSignalSpy sourceSummary(&model, &QBaseDetailsModel::itemCheckChange);
    // Writes to the visible records without a summary signal from the proxy or the source model. A
    // caller that needs the new state asks getItemChangeState.
    proxy.setAllItemCheck(true);
    EXPECT_EQ(0, summary.count());
    EXPECT_EQ(0, sourceSummary.count());
    EXPECT_EQ(2, data.rows[2]->GetCheck());
    EXPECT_EQ(0, data.rows[1]->GetCheck()); // refused
    EXPECT_EQ(0, data.rows[0]->GetCheck()); // hidden
    // One of the two visible rows is checked, since record 1 refused, so the state is 1.
    EXPECT_EQ(1, proxy.getItemChangeState());
    // Proxy row 0 is record 2, the one checked row. Unchecking it through the proxy does send a
    // summary, now 0.
    proxy.itemCheckStateChanged(proxy.index(0, 0), 0);
    ASSERT_EQ(1, summary.count());
    EXPECT_EQ(0, summary.takeFirst().at(0).toInt());

    proxy.setItemBgColor(QColor(1, 1, 1), QColor(2, 2, 2));
    EXPECT_EQ(QColor(1, 1, 1), brushColor(proxy.data(proxy.index(0, 0), Qt::BackgroundRole)));
    EXPECT_EQ(QColor(2, 2, 2), brushColor(proxy.data(proxy.index(1, 0), Qt::BackgroundRole)));
    // Now records 0 and 3 are the visible ones, and the deleted text colour reaches the caller
    // through the proxy.
    proxy.setDeleteFilter(QZVBaseSortModel::FilterOnlyDeleted);
    EXPECT_EQ(QColor(255, 140, 71), brushColor(proxy.data(proxy.index(0, 0), Qt::ForegroundRole)));
}
