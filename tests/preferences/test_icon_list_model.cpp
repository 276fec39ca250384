/*
 * Checks the model behind the icon lists, first alone and then inside the cursor picker. The first
 * test fills one chunk and asks the model for each role it answers. The second installs the model
 * through the picker's static factory, builds a picker and looks for picture pixels in the grabbed
 * cells. The factory has to be set before the picker is built and is cleared again at the end.
 */
#include "IBaseChunk.h"
#include "QCursorSelectDlg.h"
#include "QIconListModel.h"
#include "QProjectConfig.h"
#include "QZVListView.h"

#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

TEST(IconListModel, AnswersTheTabledRolesAndNeverACheckState)
{
    IBaseChunk row;
    row.SetTitle("Arrow \xc3\xa9");
    row.setImage("/tmp/a.png");
    row.setItemMaskImage("/tmp/mask.png");
    // The chunk is checked and column 0 is named as the check column, so the invalid check state
    // below is the model's own answer and not a lack of data.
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
    // An invalid index gets no size, even though the item size is the same for the whole model.
    EXPECT_FALSE(model.data(QModelIndex(), Qt::SizeHintRole).isValid());
}

// The factory the program installs at start-up gives the cursor picker this
// model, and the picker still draws its eight cells through it.
TEST(IconListModel, CursorPickerDrawsItsCellsThroughTheInstalledModel)
{
    QCursorSelectDlg::setModelFactory(&QIconListModel::create);
    // The factory is shared by the whole program, so it is cleared even when an ASSERT leaves the
    // test early. The object is declared before the picker and therefore acts after the picker is
    // gone.
    struct Restore
    {
        ~Restore() { QCursorSelectDlg::setModelFactory(nullptr); }
    } restore;
    QCursorSelectDlg picker(QZVProjectPath::getResourcePath(QString()) + "/Cursor/Hightlight/");
    ASSERT_NE(nullptr, qobject_cast<QIconListModel*>(picker.model()));
    picker.show();
    // Item views put off their layout, so it is forced here to make sure visualRect() has real
    // cells to report.
    picker.m_listView->doItemsLayout();
    const QImage shot = picker.grab().toImage();
    QAbstractItemModel* m = picker.m_listView->model();
    ASSERT_EQ(8, m->rowCount());
    const QPoint origin = picker.m_listView->viewport()->mapTo(&picker, QPoint(0, 0));
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        // visualRect() is relative to the viewport, so the cell is moved into picker coordinates.
        // Cutting it to the image keeps the pixel loop inside the shot.
        const QRect cell = picker.m_listView->visualRect(m->index(i, 0)).translated(origin).intersected(shot.rect());
        ASSERT_FALSE(cell.isEmpty());
        // Coloured or light picture pixels, unlike the dark cell background.
        int picture = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                // Saturation and value run from 0 to 255. A pixel counts when it is clearly
                // coloured (above 80) or bright (above 150), and more than 20 such pixels show
                // that a picture was drawn.
                picture += (c.hsvSaturation() > 80 || c.value() > 150) ? 1 : 0;
            }
        EXPECT_GT(picture, 20);
    }
}
