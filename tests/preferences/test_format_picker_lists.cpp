// The picker's lists on their own: row summaries of the encoder, custom and
// recent lists, the row buttons, the encoder list's format dialog, the recent
// page's delete and the note box.
#include "FormatPickerFixture.h"

#include "QCategoryWgt.h"
#include "QChunkControl.h"
#include "QCostomFormatWgt.h"
#include "QDelegateControl.h"
#include "QDQNoteMessageBox.h"
#include "QFormatSetDialog.h"
#include "QMainFileTypeWgt.h"
#include "QMainFormatDlg.h"
#include "QRecentFormatWgt.h"
#include "QSubFileTypeWgt.h"
#include "QZVBaseButton.h"
#include "QZVCheckBox.h"
#include "QZVLineEdit.h"
#include "QZVStyleButton.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>

using namespace MEDIA_FORMAT;
using formatpicker::PickerFilesTest;
using formatpicker::pickerNode;

namespace {

// Each row's name (column 1 for the encoder and custom lists, "type/encoder"
// for the recent list) with its summary, top to bottom.
QStringList pickerSummaryRows(QBaseFormatView& view, bool recent)
{
    QStringList rows;
    // The strings come from the table's model, not from the chunks, so a summary the view fails to
    // refresh shows up as a wrong row.
    QAbstractItemModel* model = view.tableView()->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        // A recent entry needs both its type and its encoder in the name: "MP4" in column 1 and
        // "My 720p" in column 2 give "MP4/My 720p", with the summary one column further right than
        // in the other lists.
        const QString name = recent ? model->index(r, 1).data().toString() + "/" + model->index(r, 2).data().toString()
                                    : model->index(r, 1).data().toString();
        rows << name + " = " + model->index(r, recent ? 3 : 2).data().toString();
    }
    return rows;
}

// Looks the row up by the chunk's name instead of the text shown, since a source-file encoder can
// be displayed under another name. The first match wins, and a name that no row has gives an
// invalid index.
QModelIndex pickerListIndexOf(QBaseFormatView& view, const QString& name)
{
    for (int r = 0; r < view.tableViewRows(); ++r)
        if (view.getChunkByTableView(r)->Name() == name)
            return view.tableView()->model()->index(r, 0);
    return QModelIndex();
}

// Holds the manager for one test. Loading is not part of the set-up, so a test has to call load()
// before it uses manager.
class PickerLists : public PickerFilesTest
{
protected:
    // Has to return void because ASSERT_NE leaves the function with a plain return. A failure
    // there ends load() only and not the test that called it.
    void load()
    {
        writeCurrent("Video", "MKV", "VP9 1080p");
        manager = makeManager();
        ASSERT_NE(manager->getRootNode(), nullptr);
    }
    void TearDown() override
    {
        // The manager goes first, while whatever the base fixture tears down is still in place.
        manager.reset();
        PickerFilesTest::TearDown();
    }
    std::unique_ptr<QZVFormatManager> manager;
};

} // namespace

// Feeds one encoder list, then a custom and a recent list, with different parent nodes and
// compares the complete rows, so order and number of rows are checked along with the texts.
TEST_F(PickerLists, SummariesByFlagsAndKindOfList)
{
    load();
    QSubFileTypeWgt subs(nullptr);
    subs.parentNodeChange(pickerNode(*manager, {"Video", "MP4"}));
    // Bits 0x02 (size), 0x100 (bit depth), 0x80 (audio bit rate) make a
    // field automatic; a lossless encoder without values reads "Auto".
    EXPECT_EQ(pickerSummaryRows(subs, false),
              QStringList({"H264 720p = 1280x720", "H264 Deep = 24 bit", "H264 Audio Rate = 128 kbps",
                           "H264 Automatic = Auto", "FFV1 Lossless = Auto"}));
    // Changed defaults of an encoder replace its template values.
    auto* h720 = dynamic_cast<MediaEncoderChunk*>(pickerNode(*manager, {"Video", "MP4", "H264 720p"}));
    // The values are written straight into the encoder's own defaults, without a signal to the
    // list. That is why the same node is handed to the list again before row 0 is read, which then
    // turns from 1280x720 to 854x480.
    QFECustomDefInfo* changed = h720->customDefInfo();
    changed->width = 854;
    changed->height = 480;
    subs.parentNodeChange(pickerNode(*manager, {"Video", "MP4"}));
    EXPECT_EQ(pickerSummaryRows(subs, false).value(0), "H264 720p = 854x480");

    // A source-file encoder reads "Auto", and "Automatic" as its name only
    // for the host whose sign is "Clip Trimmer".
    subs.parentNodeChange(pickerNode(*manager, {"Video", "Keep"}));
    EXPECT_EQ(pickerSummaryRows(subs, false).value(0), "Same as source = Auto");
    QFEListStyleUi trimmer;
    trimmer.stringSign = "Clip Trimmer";
    // No parentNodeChange follows this call, so the new style alone has to change the name in the
    // row that is already listed.
    subs.setListStyleUi(trimmer);
    EXPECT_EQ(pickerSummaryRows(subs, false).value(0), "Automatic = Auto");

    QCostomFormatWgt custom(nullptr);
    custom.parentNodeChange(pickerNode(*manager, {"Custom", "MP4"}));
    EXPECT_EQ(pickerSummaryRows(custom, false), QStringList({"My 720p = 1280x720", "My Deep = 24 bit",
                                                       "My Rate = 112 kbps", "My Auto = Auto"}));

    // Recent entries, newest first: flags and bit depth do not count, a
    // custom entry shows its custom format's own values and a source-file
    // encoder "Auto".
    QRecentFormatWgt recent(nullptr);
    QFEBaseChunk* recentRoot = manager->RecentList()->rootChunk();
    // This entry names an encoder "Gone" and is given no source chunk, which makes it the one the
    // recent list has to drop.
    auto* unlinked = new QFEFormatChunk();
    unlinked->categorie = "Video";
    unlinked->mediaType = "MP4";
    unlinked->encoder = "Gone";
    unlinked->setSortId(99);
    recentRoot->AddChild(unlinked, false);
    // Counted after the extra entry was added, so the expected drop by one means that just this
    // entry went. The drop is checked on the root itself: showing the list changes the data behind
    // it, not only the rows.
    const int withUnlinked = recentRoot->GetChildCount();
    recent.parentNodeChange(recentRoot);
    EXPECT_EQ(recentRoot->GetChildCount(), withUnlinked - 1) << "the unlinked entry leaves the recent root";
    // H264 Deep reads "24 bit" in the encoder list above but 1280x720 here, because bit depth is
    // left out for recent entries. My 720p is listed twice, so equal names are not merged.
    EXPECT_EQ(pickerSummaryRows(recent, true),
              QStringList({"MP4/My Rate = 112 kbps", "MP4/My 720p = 1280x720", "MKV/VP9 1080p = 1920x1080",
                           "MP4/My 720p = 1280x720", "Keep/Same as source = Auto", "MP4/My Deep = 640x360",
                           "MP4/H264 Deep = 1280x720"}));
}

// Covers which buttons a row offers and what the recent page's delete does with and without a
// manager.
TEST_F(PickerLists, RowButtonsLosslessHasNoEditAndRecentDeleteIsImmediate)
{
    load();
    QSubFileTypeWgt subs(nullptr);
    subs.parentNodeChange(pickerNode(*manager, {"Video", "MP4"}));
    for (const char* name : {"H264 720p", "FFV1 Lossless"}) {
        QFEBaseChunk* encoder = pickerNode(*manager, {"Video", "MP4", name});
        const bool lossless = QString(name) == "FFV1 Lossless";
        // An attribute for the edit button on the encoder's chunk control means the row offers
        // editing: it is present for H264 720p and null for FFV1 Lossless.
        EXPECT_EQ(encoder->getChunkControl()->getControlAttribute(subs.editButton()) == nullptr, lossless) << name;
    }
    // The encoder list's button group holds the edit button only.
    ASSERT_NE(subs.iconDelegate()->columnWidget(3), nullptr);
    EXPECT_EQ(subs.iconDelegate()->columnWidget(3)->count(), 1);
    EXPECT_EQ(subs.iconDelegate()->columnWidget(3)->widgetFromIndex(0), subs.editButton());

    // The recent page's own delete image; its delete asks nothing.
    QRecentFormatWgt recent(nullptr);
    const QImage own(QZVProjectPath::getResourcePath() + "/image/format/btn_recent_delete.png");
    // Without this stop a missing image file could go unnoticed, since two null images compare
    // equal.
    ASSERT_FALSE(own.isNull());
    // Both sides are converted to one pixel format because QImage's comparison also takes the
    // format into account.
    EXPECT_EQ(recent.deleteButton()->normalImage().convertToFormat(QImage::Format_ARGB32),
              own.convertToFormat(QImage::Format_ARGB32));
    QFEBaseChunk* recentRoot = manager->RecentList()->rootChunk();
    recent.parentNodeChange(recentRoot);
    // Taken after parentNodeChange, which may itself remove unlinked entries from the root.
    const int before = recentRoot->GetChildCount();
    recent.OnDeleteListItem(recent.tableView()->model()->index(0, 0)); // no manager: nothing
    EXPECT_EQ(recentRoot->GetChildCount(), before);
    recent.setFormatManager(manager.get());
    // No answer for a modal box is queued here, so a confirmation question would hold the test up
    // at this call.
    recent.OnDeleteListItem(recent.tableView()->model()->index(0, 0));
    EXPECT_EQ(recentRoot->GetChildCount(), before - 1);
    EXPECT_EQ(recent.tableViewRows(), before - 1);
    // The first row was MP4/My Rate; with it deleted, the former second row moves to the top.
    EXPECT_EQ(pickerSummaryRows(recent, true).value(0), "MP4/My 720p = 1280x720");
}

// Runs the format dialog three ways from one picker: cancel, save and apply, then create and
// apply. The spies are not cleared in between, so later counts include the earlier steps.
TEST_F(PickerLists, FormatDialogCancelCreateAndSaveFromTheEncoderList)
{
    load();
    QMainFormatDlg dlg(manager.get());
    dlg.resize(720, 480);
    dlg.show();
    QSubFileTypeWgt* subs = dlg.subTypeWgt();
    ASSERT_TRUE(dlg.fileTypeWgt()->setListLocation("MP4"));
    // The spies start after the file type is chosen, so signals sent by that choice are not
    // counted.
    QSignalSpy changes(&dlg, &QMainFormatDlg::emitCurFormatChange);
    QSignalSpy created(subs, &QSubFileTypeWgt::emitCreateCostom);
    QSignalSpy finished(subs, &QBaseFormatView::emitFormatOperationFinish);
    QSignalSpy applied(subs, &QSubFileTypeWgt::emitSelectFormatEx);

    // Cancelled twice: nothing is emitted, and the second edit deletes the
    // first edit's dialog.
    zvtest::answerNextModal<QFormatSetDialog>([](QFormatSetDialog* d) { d->m_btnCancel->click(); });
    subs->OnEditListItem(pickerListIndexOf(*subs, "H264 720p"));
    // QPointer becomes null by itself when its object is destroyed. It is still set after the
    // first cancel and null after the second edit, which shows when the old dialog is deleted.
    QPointer<QFormatSetDialog> first = subs->formatDialog();
    ASSERT_FALSE(first.isNull());
    zvtest::answerNextModal<QFormatSetDialog>([](QFormatSetDialog* d) { d->m_btnCancel->click(); });
    subs->OnEditListItem(pickerListIndexOf(*subs, "H264 720p"));
    EXPECT_TRUE(first.isNull());
    EXPECT_NE(subs->formatDialog(), nullptr);
    // Counts cannot be negative, so a sum of zero means that none of the four signals was sent.
    EXPECT_EQ(changes.count() + created.count() + finished.count() + applied.count(), 0);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(subs->isClickDlg());

    // Save and apply keeps the picker open and stores the encoder's own
    // defaults with the custom list.
    auto* deep = dynamic_cast<MediaEncoderChunk*>(pickerNode(*manager, {"Video", "MP4", "H264 Deep"}));
    // The IfAny getter reports missing defaults without creating them. Null here is what makes the
    // later non-null check prove that saving created them.
    ASSERT_EQ(deep->customDefInfoIfAny(), nullptr);
    zvtest::answerNextModal<QFormatSetDialog>([](QFormatSetDialog* d) {
        // The slot is called by its name, so renaming it still compiles and the call fails only at
        // run time. The direct connection runs it before the handler returns.
        QMetaObject::invokeMethod(d, "onBtnSaveAndApply", Qt::DirectConnection);
    });
    subs->OnEditListItem(pickerListIndexOf(*subs, "H264 Deep"));
    // Stops the test here if nothing was sent, since at(0) below needs a recorded signal.
    ASSERT_EQ(applied.count(), 1);
    EXPECT_FALSE(applied.at(0).at(1).toBool());
    ASSERT_NE(deep->customDefInfoIfAny(), nullptr);
    const auto& infos = manager->CostomList()->customDefInfos();
    // The search compares pointers: the custom list must hold the very object the encoder uses,
    // not an equal copy.
    EXPECT_NE(std::find(infos.begin(), infos.end(), deep->customDefInfoIfAny()), infos.end());
    EXPECT_EQ(manager->currentFormat()->encoder, "H264 Deep");
    ASSERT_EQ(finished.count(), 1);
    EXPECT_FALSE(dlg.isVisible()) << "the finish that follows closes the picker";

    // Create and apply: a new custom format under the custom root's MP4,
    // made the current format; the picker closes.
    dlg.show();
    // The category is chosen before the file type because MP4 exists under both Video and Custom.
    ASSERT_TRUE(dlg.categoryWgt()->setListLocation("Video"));
    ASSERT_TRUE(dlg.fileTypeWgt()->setListLocation("MP4"));
    zvtest::answerNextModal<QFormatSetDialog>([](QFormatSetDialog* d) {
        d->m_editTitle->setText("Fresh");
        d->m_btnOk->click();
    });
    subs->OnEditListItem(pickerListIndexOf(*subs, "H264 720p"));
    ASSERT_EQ(created.count(), 1);
    auto* fresh = created.at(0).at(0).value<QFECostomEncoder*>();
    // The signal carries the node that sits in the tree, compared by pointer, so a receiver can
    // use it as the list's own entry.
    EXPECT_EQ(fresh, pickerNode(*manager, {"Custom", "MP4", "Fresh"}));
    EXPECT_EQ(fresh->sourceEncoder(), pickerNode(*manager, {"Video", "MP4", "H264 720p"}));
    EXPECT_EQ(fresh->Icon(), "mp4_sub");
    EXPECT_EQ(manager->currentFormat()->categorie, "Custom");
    EXPECT_EQ(manager->currentFormat()->encoder, "Fresh");
    // The current format points at the new custom format, while the link to H264 720p is kept one
    // step further, in that format's sourceEncoder().
    EXPECT_EQ(manager->currentFormat()->sourceChunk(), fresh);
    // One finish came from save and apply and one from this step.
    EXPECT_EQ(finished.count(), 2);
    EXPECT_FALSE(dlg.isVisible());
}

// Closes the box in each possible way and checks the result code, the tick and the button
// positions, then checks the options of a box shown without exec().
TEST(PickerNoteBox, CheckStateButtonsAndPlacement)
{
    struct Case
    {
        const char* how;
        // The tick is set through preset before the box opens, and through toggle by a click while
        // it is open.
        bool preset;
        bool toggle;
        std::function<void(QDQNoteMessageBox*)> close;
        int result;
    };
    const Case cases[] = {
        {"ok", false, true, [](QDQNoteMessageBox* b) { b->okButton()->click(); }, QDialog::Accepted},
        {"cancel", false, true, [](QDQNoteMessageBox* b) { b->cancelButton()->click(); }, QDialog::Rejected},
        {"title close", false, true, [](QDQNoteMessageBox* b) { b->closeButton()->click(); },
         QZVMessageBox::ResultClose},
        {"preset", true, false, [](QDQNoteMessageBox* b) { b->okButton()->click(); }, QDialog::Accepted},
    };
    for (const Case& c : cases) {
        QDQNoteMessageBox box;
        box.setMessage("Note");
        box.setChecked(c.preset);
        bool shownChecked = false;
        QRect ok, cancel;
        QSize size;
        // The handler runs inside exec(), so the geometry is read while the box is shown and laid
        // out. The captured locals outlive that call.
        zvtest::answerNextModal<QDQNoteMessageBox>([&](QDQNoteMessageBox* b) {
            shownChecked = b->checkBox()->isChecked();
            ok = b->okButton()->geometry();
            cancel = b->cancelButton()->geometry();
            size = b->size();
            if (c.toggle)
                b->checkBox()->click();
            c.close(b);
        });
        EXPECT_EQ(box.exec(), c.result) << c.how;
        EXPECT_EQ(shownChecked, c.preset) << c.how;
        // The tick differs from the preset exactly when it was clicked. Unticked and clicked gives
        // true even for cancel and title close, so the choice is kept however the box ends.
        EXPECT_EQ(box.getChecked(), c.preset != c.toggle) << c.how;
        const QMargins m = box.getTransparentMg();
        EXPECT_EQ(ok.size(), QSize(66, 25)) << c.how;
        // The OK button ends 20 px inside the right margin: a box 400 wide with margins of 10 puts
        // it at x = 400 - 66 - 10 - 20 = 304. The offset of 12 centres its 25 px in the 50 px
        // strip at the bottom.
        EXPECT_EQ(ok.topLeft(), QPoint(size.width() - 66 - m.right() - 20, size.height() - m.left() - 50 + 12))
            << c.how;
        // Cancel has the same size and stands 10 px to the left of OK, so an OK button at x = 304
        // puts it at 228.
        EXPECT_EQ(cancel.topLeft(), QPoint(ok.x() - 10 - 66, ok.y())) << c.how;
    }

    QDQNoteMessageBox quiet;
    quiet.setShowBtnCancel(false);
    quiet.setStrCheck("Ask later");
    EXPECT_EQ(quiet.checkBox()->text(), "Ask later");
    // isVisible() is true only when the parent window is shown as well, so the box has to be shown
    // before the buttons are checked.
    quiet.show();
    EXPECT_TRUE(quiet.okButton()->isVisible());
    EXPECT_FALSE(quiet.cancelButton()->isVisible());
    EXPECT_TRUE(quiet.buttons().isEmpty()) << "the kit box adds none of its own";
    quiet.checkBox()->click();
    EXPECT_TRUE(quiet.getChecked());
}
