#include "IBaseChunk.h"
#include "QCursorSelectDlg.h"
#include "QIconListModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

TEST(IconListModel, AnswersTheTabledRolesAndNeverACheckState)
{
    IBaseChunk row;
    row.SetTitle("Arrow \xc3\xa9");
    row.setImage("/tmp/a.png");
    row.setItemMaskImage("/tmp/mask.png");
    row.SetCheck(1);
    std::vector<IBaseChunk*> rows{&row};

    QIconListModel model;
    model.setItemSize(QSize(40, 30));
    model.setCheckInColumn(0);
    model.setDatas(&rows);
    ASSERT_EQ(1, model.rowCount());
    EXPECT_EQ(1, model.columnCount());
    const QModelIndex i = model.index(0, 0);

    EXPECT_EQ(QString::fromUtf8("Arrow \xc3\xa9"), model.data(i, Qt::DisplayRole).toString());
    EXPECT_EQ(QString("/tmp/a.png"), model.data(i, Qt::DecorationRole).toString());
    EXPECT_EQ(QString::fromUtf8("Arrow \xc3\xa9"), model.data(i, Qt::ToolTipRole).toString());
    EXPECT_FALSE(model.data(i, Qt::CheckStateRole).isValid());
    EXPECT_EQ(QSize(40, 30), model.data(i, Qt::SizeHintRole).toSize());
    EXPECT_EQ(QString("/tmp/mask.png"), model.data(i, Qt::UserRole).toString());
    // Other roles still come from the base model (the row record pointer).
    EXPECT_EQ(static_cast<void*>(&row), model.data(i, 259).value<void*>());
    EXPECT_FALSE(model.data(QModelIndex(), Qt::SizeHintRole).isValid());
}
