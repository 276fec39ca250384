// The task editor's drop-down lists opened on the test display: every row has
// the lists' row height, the popup holds them all, and each row's text fits.
#include "QMultiSelectComboBox.h"
#include "QRecordTaskInfo.h"
#include "QTaskEditDialog.h"
#include "QZVComboBox.h"
#include "TasksTestUtil.h"
#include "ZvSettingsTest.h"
#include "ZvTestSupport.h"

#include <QAbstractItemView>
#include <QFontMetrics>

namespace {

class TaskDropDowns : public zvtest::SettingsTest
{
};

// The editor's image combo look draws its popup rows this high.
const int kRowHeight = 20;

} // namespace

TEST_F(TaskDropDowns, RowsHaveTheRowHeightAndShowTheirText)
{
    ZV_REQUIRE_DISPLAY();
    QTaskEditDialog dlg;
    QRecordTaskInfo task;
    task.nc_record_type = 7;
    dlg.setTaskInfo(task, true);
    dlg.move(200, 100);
    zvtest::showExposed(dlg);

    const struct
    {
        QZVComboBox* box;
        const char* name;
    } boxes[] = {{dlg.m_cmbScreen, "screen"}, {dlg.m_cmbDispaly, "display"}, {dlg.m_cmbAudio, "audio"},
                 {dlg.m_cmbWebcam, "webcam"}, {dlg.m_cmbRepeat, "repeat"},  {dlg.m_cmbComplete, "complete"}};
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.name);
        if (b.box->count() == 0) // no camera on the test machine
            continue;
        b.box->showPopup();
        QAbstractItemView* view = b.box->view();
        ZV_WAIT_TRUE(view->isVisible());
        EXPECT_GE(view->viewport()->height(), b.box->count() * kRowHeight) << "the popup cuts off its last rows";
        for (int row = 0; row < b.box->count(); ++row) {
            const QRect r = view->visualRect(b.box->model()->index(row, b.box->modelColumn()));
            EXPECT_EQ(kRowHeight, r.height()) << "row " << row;
            EXPECT_EQ(row * kRowHeight, r.top()) << "row " << row;
            // Rows draw in their own font when they are widgets of their own.
            const QWidget* drawn = b.box->rowWidget(row);
            const QFontMetrics fm(drawn ? drawn->font() : view->font());
            const QString text = b.box->itemText(row);
            EXPECT_LE(fm.height(), r.height()) << "row " << row << " \"" << text.toStdString() << "\"";
            EXPECT_LT(fm.horizontalAdvance(text), r.width()) << "row " << row << " \"" << text.toStdString() << "\"";
        }
        b.box->hidePopup();
        ZV_WAIT_TRUE(!view->isVisible());
    }
}
