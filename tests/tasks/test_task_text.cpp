// The task editor as drawn: every text its controls show is drawn whole and
// in a colour apart from what is behind it (drop-downs closed and open, check
// boxes, radio buttons, labels, the length field).
#include "QProjectSetting.h"
#include "QRecordTaskInfo.h"
#include "QTaskEditDialog.h"
#include "QZVCheckBox.h"
#include "QZVComboBox.h"
#include "QZVProjectSetting.h"
#include "QZVRadioButton.h"
#include "QZVTimeEdit.h"
#include "TasksTestUtil.h"
#include "ZvSettingsTest.h"
#include "ZvTestSupport.h"
#include "ZvTextInk.h"

#include <QAbstractItemView>
#include <QLabel>

namespace {

class TaskText : public zvtest::SettingsTest
{
};

} // namespace

TEST_F(TaskText, EditorTextsAreDrawnWholeAndReadable)
{
    QTaskEditDialog dlg;
    QRecordTaskInfo task;
    task.nc_record_type = 3;
    task.nc_stop_type = 0;
    task.llc_duration = 5000;
    dlg.setTaskInfo(task, true);
    dlg.show();
    zvtest::pumpEvents(100);

    // The closed drop-downs with every row chosen in turn, and with the focus.
    for (QZVComboBox* box : {dlg.m_cmbScreen, dlg.m_cmbAudio, dlg.m_cmbComplete}) {
        for (int row = 0; row < box->count(); ++row) {
            box->setCurrentIndex(row);
            for (bool focus : {false, true}) {
                if (focus)
                    box->setFocus();
                const QImage shot = box->grab().toImage();
                // Inside the frame; the arrow sits in the last 24 pixels.
                zvtest::expectWholeText(shot, QRect(3, 3, box->width() - 27, box->height() - 6), box->itemText(row),
                                box->font(), qPrintable(box->objectName()));
            }
        }
        dlg.setFocus();
    }

    // The same lists open, with the current row highlighted.
    for (QZVComboBox* box : {dlg.m_cmbScreen, dlg.m_cmbAudio, dlg.m_cmbComplete}) {
        box->setCurrentIndex(box->count() - 1);
        box->showPopup();
        zvtest::pumpEvents(50);
        QAbstractItemView* view = box->view();
        ASSERT_TRUE(view->isVisible());
        const QImage shot = view->grab().toImage();
        for (int row = 0; row < box->count(); ++row) {
            const QRect r = view->visualRect(view->model()->index(row, 0));
            // Rows that are widgets of their own draw in their own font.
            const QWidget* drawn = box->rowWidget(row);
            zvtest::expectWholeText(shot, r.translated(view->viewport()->pos()), box->itemText(row),
                                    drawn ? drawn->font() : box->font(), qPrintable(box->objectName() + " row"));
        }
        box->hidePopup();
    }

    const QImage face = dlg.grab().toImage();
    auto inDialog = [&](QWidget* w, int fromLeft) {
        return QRect(w->mapTo(&dlg, QPoint(fromLeft, 0)), QSize(w->width() - fromLeft, w->height()));
    };
    for (QZVCheckBox* box : {dlg.m_chkScreen, dlg.m_chkAuido, dlg.m_chkLoop})
        zvtest::expectWholeText(face, inDialog(box, box->checkRect().width() + 2), box->text(), box->font(), "check box");
    for (QZVRadioButton* rb : {dlg.m_rbDuration, dlg.m_rbStopTime, dlg.m_rbStopRecord})
        zvtest::expectWholeText(face, inDialog(rb, rb->QZVBaseBoxDraw::checkRect().width() + 2), rb->text(), rb->font(),
                        "radio button");
    for (QLabel* l : {dlg.m_labName, dlg.m_labStartTime, dlg.m_labComplete, dlg.m_labEndRecord})
        zvtest::expectWholeText(face, inDialog(l, 0), l->text(), l->font(), "label");
    // The length field without its arrows.
    QZVDateTimeEdit* length = dlg.m_timeEditDuration;
    zvtest::expectWholeText(face, QRect(length->mapTo(&dlg, QPoint(0, 0)), QSize(length->width() - 20, length->height())),
                    length->text(), length->font(), "length");
}
