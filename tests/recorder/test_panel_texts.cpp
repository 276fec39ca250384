// Texts of the recorder's panels as drawn: the auto-stop editor and the
// reminder draw theirs whole; the area and audio input panels keep their fixed
// widths, and an entry drawn shortened there shows whole in the tool tip.
#include "QAutoStopDlg.h"
#include "QAutoStopWgt.h"
#include "QInitCtrlStyle.h"
#include "QRecorderMessage.h"
#include "QZVCheckBox.h"
#include "QZVSDComboBox.h"
#include "QProjectSetting.h"
#include "QZVBaseButton.h"
#include "QZVComboBox.h"
#include "QZVProjectSetting.h"
#include "SelectRecordAreaWgt.h"
#include "ZvSettingsTest.h"
#include "ZvTestSupport.h"
#include "ZvTextInk.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QLabel>

namespace {

// Adds nothing to the settings fixture; it gives these tests a suite name of their own. They
// render widgets to images and look for the complete text, or check the tool tip where the width
// is fixed.
class PanelTexts : public zvtest::SettingsTest
{
};

} // namespace

TEST_F(PanelTexts, ShortenedAreaEntryShowsWholeInTheTip)
{
    SelectRecordAreaWgt panel(nullptr);
    auto* button = panel.findChild<QZVBaseButton*>("m_btnRecordArea");
    ASSERT_NE(nullptr, button);
    panel.setRecordSize(QSize(640, 480));
    panel.SelectCustomArea();
    const QString whole = "Select area to record";
    EXPECT_EQ(whole, panel.areaButtonText());
    // Whether the text fits depends on the fonts of the machine, so both outcomes are accepted. If
    // it was shortened, the tip has the whole text on a line above the size.
    if (button->text() == whole)
        EXPECT_EQ("640*480", button->toolTip());
    else
        EXPECT_EQ(whole + "\n640*480", button->toolTip());

    // A short entry is drawn whole: the tip keeps only the size.
    QFont narrow = button->font();
    narrow.setPixelSize(6);
    button->setFont(narrow);
    // The text is fitted to the button when the area is selected, so the selection is repeated
    // after the font change. At 6 pixels it fits.
    panel.SelectCustomArea();
    EXPECT_EQ(whole, button->text());
    EXPECT_EQ("640*480", button->toolTip());
}

TEST_F(PanelTexts, DeviceListFaceShowsTheWholeNameInTheTip)
{
    QZVComboBox mics;
    QInitCtrlStyle::InitZVComboxMain(&mics, 128, 22);
    const QString name = "Sine source at 440 Hz";
    mics.addItem("Default");
    mics.addItem(name);
    mics.setCurrentIndex(1);
    EXPECT_EQ(QSize(128, 22), mics.size());
    EXPECT_EQ(name, mics.toolTip());

    // Open, the list is as wide as its longest row and every row shows whole.
    mics.show();
    mics.showPopup();
    // Lets the list lay itself out and paint before its rows are grabbed.
    zvtest::pumpEvents(50);
    for (int row = 0; row < mics.count(); ++row) {
        QZVComboBoxItem* item = mics.rowWidget(row);
        ASSERT_NE(nullptr, item);
        const QImage shot = item->grab().toImage();
        // The rectangle leaves out the row's outermost pixels at the left, top and bottom, so an
        // edge line is not taken for text.
        zvtest::expectWholeText(shot, QRect(1, 1, item->width() - 1, item->height() - 2), mics.itemText(row),
                                item->font(), "device row");
    }
    mics.hidePopup();
}

TEST_F(PanelTexts, AutoStopAndReminderTextsAreDrawnWhole)
{
    // Must be set before the dialog is built, since the panel takes its state from the record
    // then.
    m_settings->q_autostop.bAutoStop = true; // the controls enabled
    QAutoStopDlg dlg(nullptr);
    dlg.show();
    zvtest::pumpEvents(50);
    QAutoStopWgt& panel = *dlg.panel();
    const QImage shot = dlg.grab().toImage();
    // Gives the text part of a widget in the dialog's coordinates, because the image covers the
    // whole dialog. With 4 and 18 trimmed, a box 100 pixels wide leaves 78, starting 4 pixels in.
    auto area = [&](QWidget* w, int left, int right) {
        return QRect(w->mapTo(&dlg, QPoint(left, 0)), QSize(w->width() - left - right, w->height()));
    };
    QZVCheckBox* on = panel.m_chkAutoStop;
    // The text starts to the right of the check mark, so its width and a gap of 2 pixels are cut
    // off.
    zvtest::expectWholeText(shot, area(on, on->checkRect().width() + 2, 0), on->text(), on->font(), "check box");
    for (QLabel* l : {panel.m_labCondition, panel.m_labLength, panel.m_labComplete})
        zvtest::expectWholeText(shot, area(l, 0, 0), l->text(), l->font(), "label");
    for (QZVSDComboBox* box : {panel.m_cmbCondition, panel.m_cmbComplete})
        zvtest::expectWholeText(shot, area(box, 4, 18), box->currentText(), box->font(), "drop-down");

    // Their lists open: every row whole, the current one too.
    for (QZVSDComboBox* box : {panel.m_cmbCondition, panel.m_cmbComplete}) {
        static_cast<QComboBox*>(box)->showPopup();
        zvtest::pumpEvents(50);
        QAbstractItemView* view = box->view();
        ASSERT_TRUE(view->isVisible());
        const QImage rows = view->grab().toImage();
        for (int row = 0; row < box->count(); ++row) {
            // visualRect() counts from the viewport, while the image was taken of the whole view
            // including its frame; without the shift each row would be looked for slightly off.
            const QRect r = view->visualRect(view->model()->index(row, 0)).translated(view->viewport()->pos());
            zvtest::expectWholeText(rows, r.adjusted(1, 0, -1, 0), box->itemText(row), box->font(), "list row");
        }
        // Closed before the next list opens, so that two pop-ups are never open together.
        static_cast<QComboBox*>(box)->hidePopup();
    }

    QRecorderMessage reminder;
    reminder.show();
    zvtest::pumpEvents(50);
    QZVCheckBox* note = reminder.m_chkNote;
    const QImage box = reminder.grab().toImage();
    zvtest::expectWholeText(box,
                            QRect(note->mapTo(&reminder, QPoint(note->checkRect().width() + 2, 0)),
                                  QSize(note->width() - note->checkRect().width() - 2, note->height())),
                            note->text(), note->font(), "reminder check box");
}
