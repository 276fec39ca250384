// The format picker over fixture template, custom and recent files: the
// category strip, search, choosing a row, the lossless note, closing on
// deactivation and the custom page's delete and edit.
#include "FormatPickerFixture.h"

#include "QCategoryWgt.h"
#include "QCostomFormatWgt.h"
#include "QDQNoteMessageBox.h"
#include "QDelegateControl.h"
#include "QFormatSetDialog.h"
#include "QMainFileTypeWgt.h"
#include "QMainFormatDlg.h"
#include "QRecentFormatWgt.h"
#include "QSubFileTypeWgt.h"
#include "QVideoSetWidget.h"
#include "QFormatSetWidget.h"
#include "QZVBaseButton.h"
#include "QZVCheckBox.h"
#include "QZVLineEdit.h"
#include "QZVListView.h"
#include "QZVMessageBox.h"
#include "QZVSDComboBox.h"
#include "QZVStyleButton.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTimer>

#include <functional>

using namespace MEDIA_FORMAT;
using formatpicker::PickerFilesTest;
using formatpicker::pickerNode;

namespace {

// Names of the rows a format list shows, top to bottom.
QStringList pickerRowNames(QBaseFormatView* view)
{
    // Goes through the view's row mapping, so the result follows the search filter and not the
    // full tree.
    QStringList names;
    for (int r = 0; r < view->tableViewRows(); ++r)
        names << view->getChunkByTableView(r)->Name();
    return names;
}

// Gives -1 when the name is not listed, so callers that need the row have to check it.
int pickerRowOf(QBaseFormatView* view, const QString& name)
{
    return pickerRowNames(view).indexOf(name);
}

// Clicks the name cell of a list's row.
void clickPickerRow(QBaseFormatView* view, const QString& name)
{
    const int row = pickerRowOf(view, name);
    // A failed assertion leaves this helper but not the calling test, whose own expectations then
    // fail on the choice that did not happen.
    ASSERT_GE(row, 0) << name.toStdString();
    QFETableView* table = view->tableView();
    const QPoint at = table->visualRect(table->model()->index(row, 1)).center();
    // The pointer is moved there first because the list reacts to the row under the mouse. Events
    // go to the viewport, since that is where an item view receives them and what visualRect() is
    // relative to.
    QTest::mouseMove(table->viewport(), at);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

QModelIndex pickerIndexOf(QBaseFormatView* view, const QString& name)
{
    return view->tableView()->model()->index(pickerRowOf(view, name), 0);
}

void deactivatePicker(QMainFormatDlg& dlg)
{
    // Sent directly and not posted, so the picker has reacted by the time this returns, and no
    // window manager is involved.
    QEvent e(QEvent::WindowDeactivate);
    QApplication::sendEvent(&dlg, &e);
}

// Counts (and closes) every note box that shows while it lives; a note
// where none is expected must not hang the test in exec().
class PickerNoteWatch
{
public:
    PickerNoteWatch()
    {
        // exec() runs an event loop of its own in which this timer still fires, so a note can be
        // closed although the test's code is blocked in the click. The cast gives null for any
        // other modal window, which is left alone.
        QObject::connect(&m_timer, &QTimer::timeout, [this]() {
            if (auto* note = qobject_cast<QDQNoteMessageBox*>(QApplication::activeModalWidget())) {
                ++shown;
                note->okButton()->click();
            }
        });
        // Polls every 20 ms, so an unexpected note delays the test briefly and then shows up in
        // the count.
        m_timer.start(20);
    }
    // Tests compare this with 0 after the click has returned.
    int shown = 0;

private:
    QTimer m_timer;
};

// A test writes its own current-format file, if it needs one, before it calls openPicker(). From
// then on the dialog uses the manager through a raw pointer, so the dialog has to be the first of
// the two to go.
class FormatPicker : public PickerFilesTest
{
protected:
    // A picker shown over a fresh manager (current format VP9 1080p unless
    // the test wrote another); the category "Hidden" is hidden before the
    // strip is built.
    void openPicker()
    {
        // Keeps a file that the test has already written; otherwise the default choice goes in
        // before the manager reads it.
        if (!QFile::exists(file("FormatCurrent.xml")))
            writeCurrent("Video", "MKV", "VP9 1080p");
        manager = makeManager();
        // The picker opens on the current format and walks the tree, so both must exist before it
        // is built.
        ASSERT_NE(manager->currentFormat(), nullptr);
        ASSERT_NE(manager->getRootNode(), nullptr);
        QFEBaseChunk* hidden = pickerNode(*manager, {"Hidden"});
        ASSERT_NE(hidden, nullptr);
        hidden->setShow(false);
        dlg = std::make_unique<QMainFormatDlg>(manager.get());
        dlg->resize(720, 480);
        dlg->show();
        // Clicks, visible rectangles and grabbed pixels depend on a window that is really on
        // screen with its layout done.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    }
    void TearDown() override
    {
        // The dialog goes before its manager, and the manager before the base, since destroying it
        // writes the files.
        dlg.reset();
        manager.reset();
        PickerFilesTest::TearDown();
    }

    // Declared before the dialog, so member destruction would keep the same order.
    std::unique_ptr<QZVFormatManager> manager;
    std::unique_ptr<QMainFormatDlg> dlg;
};

} // namespace

TEST_F(FormatPicker, StripOrderAndSearchByEncoderName)
{
    openPicker();
    QStringList tiles;
    // The strip stores its rows by interface; the cast gets back to the node type that has the
    // name.
    for (IBaseChunk* c : dlg->categoryWgt()->rows())
        tiles << dynamic_cast<QFEBaseChunk*>(c)->Name();
    ASSERT_EQ(tiles.size(), 5) << tiles.join(",").toStdString();
    EXPECT_EQ(tiles.first(), "Recent");
    EXPECT_EQ(tiles.last(), "Custom");
    EXPECT_EQ(tiles.at(1), "Device"); // the lowest sort id; Video and Web share theirs
    EXPECT_TRUE(tiles.contains("Video") && tiles.contains("Web"));
    EXPECT_FALSE(tiles.contains("Hidden"));
    EXPECT_FALSE(tiles.contains("Windows Only"));
    // The view's model has to agree with the list of rows checked above.
    EXPECT_EQ(dlg->categoryWgt()->listView()->model()->rowCount(), 5);

    ASSERT_TRUE(dlg->categoryWgt()->setListLocation("Video"));
    QMainFileTypeWgt* types = dlg->fileTypeWgt();
    QSubFileTypeWgt* subs = dlg->subTypeWgt();
    EXPECT_TRUE(subs->isVisible());
    EXPECT_FALSE(dlg->costomWgt()->isVisible());
    EXPECT_EQ(pickerRowNames(types), QStringList({"MP4", "MKV", "Keep"}));
    // value(0) gives an empty string for an empty list, so a failure is reported here and does not
    // become a bad access.
    EXPECT_EQ(pickerRowNames(subs).value(0), "H264 720p");

    struct SearchCase
    {
        const char* typed;
        QStringList types;
        QString firstEncoder; // of the sub-type list afterwards; empty: no rows
    };
    // The search ignores case, accepts part of a name and looks at type names as well as encoder
    // names: "mkv" is found by its type, "vP9 108" by an encoder. It filters types, not encoders,
    // so "ffv1" keeps MP4 with its full list, still headed by "H264 720p". The empty text comes
    // right after a search without results, to show that the full list returns.
    const SearchCase cases[] = {
        {"ffv1", {"MP4", "Keep"}, "H264 720p"},
        {"vP9 108", {"MKV"}, "VP9 1080p"},
        {"SAME AS", {"Keep"}, "Same as source"},
        {"mkv", {"MKV"}, "VP9 1080p"},
        {"no such encoder", {}, ""},
        {"", {"MP4", "MKV", "Keep"}, "H264 720p"},
    };
    for (const SearchCase& c : cases) {
        // A new spy for each case: every search must report its node exactly once, even when the
        // first type is the same as before.
        QSignalSpy nodes(types, &QBaseFormatView::emitCurNodeChange);
        types->searchEdit()->setText(c.typed);
        EXPECT_EQ(pickerRowNames(types), c.types) << c.typed;
        ASSERT_EQ(nodes.count(), 1) << c.typed;
        if (c.firstEncoder.isEmpty()) {
            // With no type left the signal carries null, and the encoder list has to empty itself
            // rather than keep its old rows.
            EXPECT_EQ(nodes.at(0).at(0).value<QFEBaseChunk*>(), nullptr);
            EXPECT_EQ(subs->tableViewRows(), 0) << c.typed;
        } else {
            EXPECT_EQ(pickerRowNames(subs).value(0), c.firstEncoder) << c.typed;
        }
    }
}

TEST_F(FormatPicker, RowClickChoosesAndAcceptsOtherClicksDoNothing)
{
    openPicker();
    // Shown on the current format.
    EXPECT_EQ(dlg->fileTypeWgt()->tableView()->selectionModel()->selectedRows().value(0).row(),
              pickerRowOf(dlg->fileTypeWgt(), "MKV"));
    EXPECT_EQ(dlg->subTypeWgt()->tableView()->selectionModel()->selectedRows().value(0).row(),
              pickerRowOf(dlg->subTypeWgt(), "VP9 1080p"));
    // The current format is under MKV, so another type is on view while the choice is still the
    // old one.
    ASSERT_TRUE(dlg->fileTypeWgt()->setListLocation("MP4"));
    QSubFileTypeWgt* subs = dlg->subTypeWgt();
    QSignalSpy changes(dlg.get(), &QMainFormatDlg::emitCurFormatChange);
    // A copy is needed because a choice changes the manager's object in place, so a pointer would
    // compare it with itself.
    QFEFormatChunk before = *manager->currentFormat();

    // Below the last row: nothing.
    QFETableView* table = subs->tableView();
    const QRect last = table->visualRect(table->model()->index(subs->tableViewRows() - 1, 1));
    // Makes sure that the point ten pixels below the last row is still inside the viewport;
    // otherwise the click would not test the empty area.
    ASSERT_LT(last.bottom() + 10, table->viewport()->height());
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(last.center().x(), last.bottom() + 10));
    // A choice from a sender that is none of the pages: nothing either.
    ASSERT_TRUE(QMetaObject::invokeMethod(dlg.get(), "OnSelectFormat", Qt::DirectConnection,
                                          Q_ARG(QFEBaseChunk*, pickerNode(*manager, {"Video", "MP4", "H264 720p"}))));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(dlg->isVisible());
    // The source link is checked as well as the name, since the ignored call passed a valid node
    // that could have been taken over.
    EXPECT_EQ(manager->currentFormat()->encoder, before.encoder);
    EXPECT_EQ(manager->currentFormat()->sourceChunk(), before.sourceChunk());

    clickPickerRow(subs, "H264 Deep");
    ASSERT_EQ(changes.count(), 1);
    auto* chosen = changes.at(0).at(0).value<QFEFormatChunk*>();
    // The signal hands out the manager's own object and not a copy.
    ASSERT_EQ(chosen, manager->currentFormat());
    EXPECT_EQ(chosen->categorie, "Video");
    EXPECT_EQ(chosen->mediaType, "MP4");
    EXPECT_EQ(chosen->encoder, "H264 Deep");
    // The chosen format has to be linked to the node in the tree, as well as carrying its three
    // names.
    EXPECT_EQ(chosen->sourceChunk(), pickerNode(*manager, {"Video", "MP4", "H264 Deep"}));
    EXPECT_EQ(dlg->result(), int(QDialog::Accepted));
    EXPECT_FALSE(dlg->isVisible());
}

TEST_F(FormatPicker, LosslessNoteOnceThenQuietAndNeverForSourceTypes)
{
    openPicker();
    ASSERT_TRUE(dlg->categoryWgt()->setListLocation("Video"));
    QSignalSpy changes(dlg.get(), &QMainFormatDlg::emitCurFormatChange);
    QSignalSpy flags(dlg.get(), &QMainFormatDlg::emitShowLosslessMsg);

    bool openDuringNote = false;
    bool answered = false;
    // Registered before the click, because the click does not return until the note has been
    // answered.
    zvtest::answerNextModal<QDQNoteMessageBox>([&](QDQNoteMessageBox* note) {
        EXPECT_TRUE(note->getMessage().contains("\"Lossless\" in \"Original\""));
        EXPECT_EQ(note->getTitle(), "Information");
        EXPECT_EQ(note->getMessageIcon(), QZVMessageBox::WarningIcon);
        EXPECT_TRUE(note->cancelButton()->isHidden());
        EXPECT_FALSE(note->checkBox()->isChecked());
        // Losing activation to the note keeps the picker.
        deactivatePicker(*dlg);
        // Both values are read inside the callback, as the note is closed by the time the click
        // returns.
        openDuringNote = dlg->isVisible() && dlg->isNoteOpen();
        // The box is ticked before OK, since OK ends the note and the flag is taken from the box.
        note->checkBox()->click();
        note->okButton()->click();
        answered = true;
    });
    clickPickerRow(dlg->subTypeWgt(), "FFV1 Lossless");
    // Without this, a note that did not appear would leave the expectations in the callback
    // unchecked.
    ASSERT_TRUE(answered);
    EXPECT_TRUE(openDuringNote);
    ASSERT_EQ(flags.count(), 1);
    // Ticking the box reports false, meaning that the note is not to be shown again.
    EXPECT_FALSE(flags.at(0).at(0).toBool());
    EXPECT_FALSE(dlg->showLosslessMsg());
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(manager->currentFormat()->encoder, "FFV1 Lossless");
    EXPECT_EQ(manager->currentFormat()->mediaType, "MP4");
    EXPECT_TRUE(dlg->isVisible()) << "a choice through the note leaves the picker open";
    EXPECT_FALSE(dlg->isNoteOpen());

    {
        PickerNoteWatch watch;
        // The same row once more: the flag is off now, so there is no note and the choice closes
        // the picker as usual.
        clickPickerRow(dlg->subTypeWgt(), "FFV1 Lossless");
        EXPECT_EQ(watch.shown, 0);
    }
    // Choosing the format that is already current still counts as a choice, so the signal comes a
    // second time.
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(flags.count(), 1);
    EXPECT_FALSE(dlg->isVisible());

    // A fresh picker (the note flag set again) inside the source-file type.
    dlg = std::make_unique<QMainFormatDlg>(manager.get());
    dlg->resize(720, 480);
    dlg->show();
    ASSERT_TRUE(dlg->categoryWgt()->setListLocation("Video"));
    ASSERT_TRUE(dlg->fileTypeWgt()->setListLocation("Keep"));
    {
        PickerNoteWatch watch;
        clickPickerRow(dlg->subTypeWgt(), "FFV1 Lossless");
        EXPECT_EQ(watch.shown, 0);
    }
    EXPECT_EQ(manager->currentFormat()->mediaType, "Keep");
    EXPECT_EQ(manager->currentFormat()->encoder, "FFV1 Lossless");
    EXPECT_FALSE(dlg->isVisible());
}

TEST_F(FormatPicker, DeactivationClosesUnlessAFormatDialogIsOpen)
{
    openPicker();
    ASSERT_TRUE(dlg->categoryWgt()->setListLocation("Video"));
    QSubFileTypeWgt* subs = dlg->subTypeWgt();
    bool openDuringDialog = false;
    // The same event is sent twice in this test: here with the format dialog open, where the
    // picker must stay, and at the end without it, where the picker must close.
    zvtest::answerNextModal<QFormatSetDialog>([&](QFormatSetDialog* format) {
        deactivatePicker(*dlg);
        openDuringDialog = dlg->isVisible();
        format->m_btnCancel->click();
    });
    // Returns after the dialog has been cancelled, so openDuringDialog is set by then.
    subs->OnEditListItem(pickerIndexOf(subs, "H264 720p"));
    EXPECT_TRUE(openDuringDialog);
    EXPECT_TRUE(dlg->isVisible());

    deactivatePicker(*dlg);
    EXPECT_FALSE(dlg->isVisible());
}

TEST_F(FormatPicker, CustomCurrentFormatIsShownAndCannotBeDeleted)
{
    // Written before openPicker(), which would otherwise supply its default choice.
    writeCurrent("Custom", "MP4", "My 720p");
    openPicker();
    ASSERT_EQ(manager->currentFormat()->sourceChunk(), pickerNode(*manager, {"Custom", "MP4", "My 720p"}));
    QCostomFormatWgt* custom = dlg->costomWgt();
    EXPECT_TRUE(custom->isVisible());
    EXPECT_FALSE(dlg->subTypeWgt()->isVisible());
    const QModelIndexList selected = custom->tableView()->selectionModel()->selectedRows();
    // Guards the access to the first selected row.
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(custom->getChunkByTableView(selected.at(0).row())->Name(), "My 720p");
    QFEBaseChunk* recentRoot = manager->RecentList()->rootChunk();
    const int recentBefore = recentRoot->GetChildCount();
    const QStringList rowsBefore = pickerRowNames(custom);

    // Through the row's own delete button.
    const int row = pickerRowOf(custom, "My 720p");
    QFETableView* table = custom->tableView();
    // Column 3 is where the row's buttons are drawn, and its cell is the area passed on to the
    // layout below.
    const QRect cell = table->visualRect(table->model()->index(row, 3));
    QTest::mouseMove(table->viewport(), cell.center());
    QRect deleteRect;
    // The buttons are painted by a delegate and are not placed as child widgets in each row, so
    // the delegate is asked where it puts the delete button in this cell.
    for (const auto& placed : custom->iconDelegate()->layoutRow(custom->getChunkByTableView(row),
                                                                 custom->iconDelegate()->columnWidget(3), cell, row))
        if (placed.widget == custom->deleteButton())
            deleteRect = placed.rect;
    // The rectangle starts empty and would stay so if the button were not in the layout; the click
    // would then miss.
    ASSERT_FALSE(deleteRect.isEmpty());
    QString refusal;
    zvtest::answerNextModal<QZVMessageBox>([&](QZVMessageBox* box) {
        refusal = box->getMessage();
        // The page marks itself as busy while the message is open and clears the mark afterwards,
        // which is checked again below.
        EXPECT_TRUE(custom->isClickDlg());
        ASSERT_EQ(box->buttons().size(), 1);
        box->buttons().at(0)->click();
    });
    // The row's buttons show on the hover row only: hover it where the button is.
    QMouseEvent move(QEvent::MouseMove, deleteRect.center(), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(table->viewport(), &move);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, deleteRect.center());
    // The text is filled in by the callback, so waiting for it also makes sure that the box has
    // really appeared.
    ZV_WAIT_TRUE(!refusal.isEmpty());
    EXPECT_EQ(refusal, "The selected format cannot be deleted because it is \nbeing used now.");
    // A refused deletion touches neither the page nor the recent list.
    EXPECT_EQ(pickerRowNames(custom), rowsBefore);
    EXPECT_EQ(recentRoot->GetChildCount(), recentBefore);
    EXPECT_FALSE(custom->isClickDlg());
    EXPECT_TRUE(dlg->isVisible());
}

TEST_F(FormatPicker, DeletingACustomFormatAsksAndTakesItsRecentEntries)
{
    ZV_REQUIRE_PROGRAM("xmllint");
    openPicker();
    ASSERT_TRUE(dlg->categoryWgt()->setListLocation("Custom"));
    QCostomFormatWgt* custom = dlg->costomWgt();
    ASSERT_EQ(pickerRowNames(custom), QStringList({"My 720p", "My Deep", "My Rate", "My Auto"}));
    QFEBaseChunk* recentRoot = manager->RecentList()->rootChunk();
    const int recentBefore = recentRoot->GetChildCount();

    // No keeps everything.
    zvtest::answerNextModal<QZVMessageBox>([](QZVMessageBox* box) {
        EXPECT_EQ(box->getMessage(), "Are you sure you want to delete a custom format?");
        ASSERT_EQ(box->buttons().size(), 2);
        // Button 1 is "No" and button 0, used further down, is "Yes".
        box->buttons().at(1)->click();
    });
    custom->OnDeleteListItem(pickerIndexOf(custom, "My 720p"));
    EXPECT_EQ(pickerRowNames(custom).size(), 4);
    EXPECT_EQ(recentRoot->GetChildCount(), recentBefore);

    // Yes removes it and both recent entries that point to it.
    zvtest::answerNextModal<QZVMessageBox>([](QZVMessageBox* box) { box->buttons().at(0)->click(); });
    // The index is looked up again for this call instead of keeping one from before the first
    // question.
    custom->OnDeleteListItem(pickerIndexOf(custom, "My 720p"));
    EXPECT_EQ(pickerRowNames(custom), QStringList({"My Deep", "My Rate", "My Auto"}));
    EXPECT_EQ(recentRoot->GetChildCount(), recentBefore - 2);

    // The files are written when the manager is destroyed, so they are read after this. TearDown()
    // resets both pointers again, which does nothing on null.
    dlg.reset();
    manager.reset(); // writes the files
    const QString costom = file("FormatCostom.xml");
    const QString recent = file("FormatRecent.xml");
    // "My Deep" is counted in both files to show that deletion removed the one format and did not
    // clear the lists. Custom items are found by name, recent ones by encoder.
    EXPECT_EQ(formatpicker::pickerXpath(costom, "count(//item[@name='My Deep'])"), "1");
    EXPECT_EQ(formatpicker::pickerXpath(costom, "count(//item[@name='My 720p'])"), "0");
    EXPECT_EQ(formatpicker::pickerXpath(recent, "count(//item[@encoder='My Deep'])"), "1");
    EXPECT_EQ(formatpicker::pickerXpath(recent, "count(//item[@encoder='My 720p'])"), "0");
}

TEST_F(FormatPicker, EditingACustomFormatNearTheCornerWritesAndChoosesIt)
{
    openPicker();
    QWidget host;
    // A tiny parent at the screen's origin, against which the position of the format dialog is
    // checked below.
    host.setGeometry(0, 0, 120, 90);
    dlg->setPopDlgParent(&host);
    ASSERT_TRUE(dlg->categoryWgt()->setListLocation("Custom"));
    QCostomFormatWgt* custom = dlg->costomWgt();
    QSignalSpy changes(dlg.get(), &QMainFormatDlg::emitCurFormatChange);
    // The node is kept across the edit, so the expectations on it prove that the format was
    // changed in place and not replaced by a new one.
    auto* mine = dynamic_cast<QFECostomEncoder*>(pickerNode(*manager, {"Custom", "MP4", "My Deep"}));
    ASSERT_NE(mine, nullptr);

    // Cancelled: nothing changes and the picker stays.
    zvtest::answerNextModal<QFormatSetDialog>([](QFormatSetDialog* format) {
        // The title is changed before cancelling, so a page that took it over regardless would be
        // caught.
        format->m_editTitle->setText("Never");
        format->m_btnCancel->click();
    });
    custom->OnEditListItem(pickerIndexOf(custom, "My Deep"));
    EXPECT_EQ(mine->Name(), "My Deep");
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(dlg->isVisible());

    QPoint placed;
    zvtest::answerNextModal<QFormatSetDialog>([&](QFormatSetDialog* format) {
        // Read while the dialog is open, because it is gone when the edit call returns.
        placed = format->pos();
        QZVSDComboBox* sizes = format->formatSetWidget()->getVideoWgt()->m_cmbResolution;
        const int big = sizes->findText("1920x1080");
        // findText() gives -1 for a missing entry, and selecting that would clear the box.
        ASSERT_GE(big, 0);
        sizes->setCurrentIndex(big);
        format->m_editTitle->setText("My Big");
        format->m_btnOk->click();
    });
    custom->OnEditListItem(pickerIndexOf(custom, "My Deep"));
    EXPECT_EQ(placed, QPoint(50, 50));
    EXPECT_EQ(mine->Name(), "My Big");
    EXPECT_EQ(mine->Default.width, 1920);
    EXPECT_EQ(mine->Default.height, 1080);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(manager->currentFormat()->categorie, "Custom");
    // The current format follows the new name and stays linked to the same node, although the node
    // was called "My Deep" when the edit began.
    EXPECT_EQ(manager->currentFormat()->encoder, "My Big");
    EXPECT_EQ(manager->currentFormat()->sourceChunk(), mine);
    EXPECT_FALSE(dlg->isVisible());
}

TEST_F(FormatPicker, RecentPageFillsTheAreaAndItsRowChooses)
{
    openPicker();
    // Pages laid out under the strip with the default margins of 8.
    EXPECT_EQ(dlg->categoryWgt()->geometry(), QRect(8, 8, 704, 40));
    EXPECT_EQ(dlg->fileTypeWgt()->geometry(), QRect(8, 49, 160, 422));
    EXPECT_EQ(dlg->subTypeWgt()->geometry(), QRect(168, 49, 544, 422));
    EXPECT_EQ(dlg->costomWgt()->geometry(), QRect(168, 49, 544, 422));
    EXPECT_EQ(dlg->recentWgt()->geometry(), QRect(8, 49, 704, 422));

    ASSERT_TRUE(dlg->categoryWgt()->setListLocation("Recent"));
    EXPECT_TRUE(dlg->recentWgt()->isVisible());
    EXPECT_FALSE(dlg->fileTypeWgt()->isVisible());
    EXPECT_FALSE(dlg->subTypeWgt()->isVisible());
    EXPECT_FALSE(dlg->costomWgt()->isVisible());
    QRecentFormatWgt* recent = dlg->recentWgt();
    ASSERT_EQ(pickerRowNames(recent).value(0), "My Rate"); // the newest entry first

    QSignalSpy changes(dlg.get(), &QMainFormatDlg::emitCurFormatChange);
    clickPickerRow(recent, "My Rate");
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(manager->currentFormat()->categorie, "Custom");
    EXPECT_EQ(manager->currentFormat()->mediaType, "MP4");
    EXPECT_EQ(manager->currentFormat()->encoder, "My Rate");
    // A recent row stands for a format elsewhere in the tree, so the choice has to carry that
    // format's category and node and not those of the recent list.
    EXPECT_EQ(manager->currentFormat()->sourceChunk(), pickerNode(*manager, {"Custom", "MP4", "My Rate"}));
    EXPECT_FALSE(dlg->isVisible());
}

TEST_F(FormatPicker, CurrentFormatWithoutCategoryShowsTheFirstCategory)
{
    // Type and encoder are valid here; the category alone is missing.
    writeCurrent("", "MKV", "VP9 1080p");
    openPicker();
    ASSERT_TRUE(manager->currentFormat()->categorie.isEmpty());
    const QModelIndex tile = dlg->categoryWgt()->listView()->currentIndex();
    // The strip begins with "Recent", so the expected tile is taken from the tree's first child
    // and not from row 0.
    EXPECT_EQ(tile.data().toString(), manager->getRootNode()->GetChildByIndex(0)->Name());
    EXPECT_EQ(pickerRowNames(dlg->fileTypeWgt()), QStringList({"MP4", "MKV", "Keep"}));
    // The encoders listed are those of MP4, the first type, and not those of the MKV type named in
    // the file.
    EXPECT_EQ(pickerRowNames(dlg->subTypeWgt()).value(0), "H264 720p");
    EXPECT_TRUE(dlg->subTypeWgt()->isVisible());
}

TEST_F(FormatPicker, SeparatorLinesAndTheSelectedTileBar)
{
    openPicker();
    const QColor line(240, 242, 245);
    const QImage shot = dlg->grab().toImage();
    ASSERT_EQ(shot.size(), QSize(720, 480) * shot.devicePixelRatio());
    // Below the strip (y = 8 + 40) and right of the file types (x = 8 + 159).
    EXPECT_EQ(QColor(shot.pixel(400, 48)), line);
    EXPECT_EQ(QColor(shot.pixel(167, 300)), line);

    QZVListView* strip = dlg->categoryWgt()->listView();
    const QModelIndex current = strip->currentIndex();
    // The bar is drawn under the selected tile, so the test first makes sure which one that is.
    ASSERT_EQ(current.data().toString(), "Video");
    const QRect tile = strip->visualRect(current);
    // visualRect() uses viewport coordinates, so the viewport is grabbed and not the whole list.
    const QImage tiles = strip->viewport()->grab().toImage();
    const QColor bar(103, 107, 255);
    // QRect::bottom() is the last row inside the rectangle, so these two checks cover the rows one
    // and two pixels above it.
    EXPECT_EQ(QColor(tiles.pixel(tile.center().x(), tile.bottom() - 1)), bar);
    EXPECT_EQ(QColor(tiles.pixel(tile.center().x(), tile.bottom() - 2)), bar);
    EXPECT_NE(QColor(tiles.pixel(tile.left() + 4, tile.bottom() - 1)), bar) << "the bar is inset by 8";
    // The other tiles have no bar.
    const QRect other = strip->visualRect(strip->model()->index(0, 0));
    EXPECT_NE(QColor(tiles.pixel(other.center().x(), other.bottom() - 1)), bar);
}
