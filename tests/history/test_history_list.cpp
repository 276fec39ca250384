// The live history list: loading RecordHistory.xml, migrating History.xml,
// presses, filters, sort, reveal, rename and removal.
#include "CAVEncodeParam.h"
#include "QAskTipDlg.h"
#include "QHistoryChunk.h"
#include "QHistoryListWgtEx.h"
#include "QHistoryManager.h"
#include "QHistoryPlayWgt.h"
#include "QProjectConfig.h"
#include "QProjectSetting.h"
#include "QZVProjectSetting.h"
#include "ZVConverterObject.h"
#include "QTableViewEx.h"
#include "QVideoEditingSettings.h"
#include "QVideoSettingXml.h"
#include "QVedioEditSettingXml.h"
#include "QConverterOperate.h"
#include "QZVBaseButton.h"
#include "QZVCheckBox.h"
#include "QZVMenu.h"
#include "QZVMessageBox.h"
#include "ZvSystemServices.h"
#include "ZvTestSupport.h"
#include "convertedInfo.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegExp>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// The path is worked out anew on each call and not stored, so nothing carries over from one test
// to the next.
QString appDataFile(const QString& name)
{
    return QZVProjectPath::getAppDataPath(QString(), QString()) + "/" + name;
}

QString recordHistoryPath()
{
    return appDataFile("RecordHistory.xml");
}

// One second of 160 by 120 at 10 frames a second. The tests copy this clip under the names they
// need, so all the "recordings" have the same bytes.
QString videoMedia()
{
    return zvtest::media("hl_clip.mp4", {"-f", "lavfi", "-i", "testsrc=d=1:s=160x120:r=10", "-pix_fmt", "yuv420p"});
}

// Two seconds of tone. The title and date are checked later by the migration test, which expects
// them as the title "T" and the year "2019" in the record's edit settings.
QString audioMedia()
{
    return zvtest::media("hl_tone.mp3", {"-f", "lavfi", "-i", "sine=d=2", "-metadata", "title=T", "-metadata",
                                         "date=2019"});
}

// A copy of a cached media file under a new path.
QString copyMedia(const QString& source, const QString& target)
{
    // Creates the folders on the way, and removes an older target because QFile::copy does not
    // overwrite. A failed copy gives an empty string.
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::remove(target);
    return QFile::copy(source, target) ? target : QString();
}

// The defaults let a test that has one video and does not care about order write just {{path}}.
struct RecordSpec
{
    QString path;
    QString type = "Video";
    unsigned long long created = 0;
};

// Writes RecordHistory.xml with the given records, in order.
void writeRecordHistory(const QList<RecordSpec>& specs)
{
    QHistoryManager writer;
    // Saving is off, so the file is written once, by the explicit call at the end.
    writer.SetSaveAuto(false);
    for (const RecordSpec& spec : specs) {
        auto* record = new QHistoryChunk(false);
        record->SetValue("FilePath", QNodeValue(spec.path));
        record->SetValue("MediaType", QNodeValue(spec.type));
        record->SetValue("CreateTime", QNodeValue(spec.created));
        // Not the real size of the clips. Tests that depend on sizes write their own.
        record->SetValue("FileSize", QNodeValue((unsigned long long)1000));
        writer.AddHistoryItem(record, false);
    }
    // ASSERT_TRUE may stand here because the function returns void. It leaves only this helper,
    // and the calling test goes on.
    ASSERT_TRUE(writer.SaveHistory(recordHistoryPath()));
}

// Goes through the sort model, so the paths come in the order shown and rows hidden by a filter
// are left out.
QStringList rowPaths(QHistoryListWgtEx& list)
{
    QStringList paths;
    for (int r = 0; r < list.sortModel()->rowCount(); ++r)
        paths << list.recordOfProxyIndex(list.sortModel()->index(r, 0))->Value("FilePath").toQString();
    return paths;
}

// Gives -1 when the file is not shown, whether it was removed or only filtered out.
int rowOf(QHistoryListWgtEx& list, const QString& path)
{
    return rowPaths(list).indexOf(path);
}

// ItemNameChange takes an index of the source model, while rows are found in the sorted one, so
// the index is mapped back. Column 1 holds the name. The path must be a shown row, otherwise the
// index is invalid.
QModelIndex sourceIndexOf(QHistoryListWgtEx& list, const QString& path, int column = 1)
{
    return list.sortModel()->mapToSource(list.sortModel()->index(rowOf(list, path), column));
}

class HistoryListTest : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        // The base comes first because homePath, used for the media folder, belongs to it.
        zvtest::TempHomeTest::SetUp();
        // The clips and tones are made with ffmpeg, so this is checked before the first one is
        // needed.
        ZV_REQUIRE_PROGRAM("ffmpeg");
        media = homePath() + "/media";
        QDir().mkpath(media);
    }
    // Files in the media folder, made from the cached clip or tone.
    QString clip(const QString& name) { return copyMedia(videoMedia(), media + "/" + name); }
    QString tone(const QString& name) { return copyMedia(audioMedia(), media + "/" + name); }

    QString media;
};

}  // namespace

TEST_F(HistoryListTest, LoadDropsMissingFilesRewritesTheFileAndSelectsTheFirstRow)
{
    const QString a = clip("a.mp4"), b = clip("b.mp4"), c = clip("c.mp4");
    writeRecordHistory({{a, "Video", 300}, {b, "Video", 200}, {c, "Video", 100}});
    // Removed after the history was written and before the list is made, so the list meets a
    // record whose file is gone while it loads.
    QFile::remove(b);

    // Held by pointer, so that the test can destroy the widget halfway and look at the file it
    // writes.
    auto list = std::make_unique<QHistoryListWgtEx>();
    EXPECT_EQ(list->sortModel()->rowCount(), 2);
    EXPECT_FALSE(list->historyView()->isHidden());
    ASSERT_TRUE(list->historyView()->currentIndex().isValid());
    EXPECT_EQ(list->historyView()->currentIndex().row(), 0);
    ASSERT_NE(list->currentChunk(), nullptr);
    EXPECT_TRUE(list->currentChunk()->IsPlay());
    EXPECT_EQ(list->currentChunk(), list->recordOfProxyIndex(list->sortModel()->index(0, 0)));
    EXPECT_NE(list->GetCurrentSettings(), nullptr) << "every loaded record carries edit settings";

    // The list is still alive here, so two records in the file mean that loading itself wrote the
    // shortened history back.
    const auto count = zvtest::run("python3", {"-c",
                                               "import sys, xml.etree.ElementTree as E;"
                                               "print(len(E.parse(sys.argv[1]).getroot().findall('HISTORY_ITEM')))",
                                               recordHistoryPath()});
    EXPECT_EQ(count.out.trimmed(), "2");

    // The context menu's entries, in order.
    QStringList entries;
    for (QAction* action : list->tableMenu()->actions())
        entries << (action->isSeparator() ? QString("|") : action->text());
    EXPECT_EQ(entries, QStringList({"Open folder", "Rename", "Edit", "Play", "&Delete", "|", "Delete All"}));

    // Destroying the widget writes the history.
    QFile::remove(recordHistoryPath());
    // The file was just deleted, so its return can only be the work of the destructor.
    list.reset();
    ASSERT_TRUE(QFile::exists(recordHistoryPath()));
    QHistoryManager reader;
    reader.SetSaveAuto(false);
    reader.ReadHistory(recordHistoryPath(), false);
    EXPECT_EQ(reader.GetItemCount(), 2);
}

TEST_F(HistoryListTest, EmptyHistoryHidesTheViewAndCentresTheLabel)
{
    QHistoryListWgtEx list;
    EXPECT_TRUE(list.historyView()->isHidden());
    EXPECT_FALSE(list.HasFile());
    EXPECT_TRUE(list.IsFileListEmpty());
    // The label is placed according to the widget's size, so the list has to be shown and given
    // one.
    list.show();
    list.resize(640, 420);
    QLabel* label = list.nothingLabel();
    EXPECT_EQ(label->text(), "Nothing here yet!");
    // Half of the space left over on each side, with the label's current size. The position is
    // waited for, since it may only settle once events have been handled.
    const QPoint centred((640 - label->width()) / 2, (420 - label->height()) / 2);
    ZV_WAIT_EQ(label->pos(), centred);
    EXPECT_TRUE(label->isVisible());
    // A narrow and tall size makes both coordinates change, so a label that stayed in place would
    // be noticed.
    list.resize(300, 900);
    const QPoint again((300 - label->width()) / 2, (900 - label->height()) / 2);
    ZV_WAIT_EQ(label->pos(), again);
}

TEST_F(HistoryListTest, MigratesTheOlderHistoryOnceInReverseOrder)
{
    const QString a = clip("A.mp4"), b = clip("B.mp4"), c = tone("C.mp3");
    // A complete video entry of the older history, from which each entry below differs in what it
    // is meant to test.
    auto old = [](const QString& path) {
        convertedInfo info;
        info.strConvertedPath = path;
        info.bVideoFile = true;
        info.strFormat = "mp4";
        info.strResolution = "640*480";
        return info;
    };
    convertedInfo infoA = old(a);
    // With no format stored, "mp4" has to be found by looking at the file. The resolution is
    // written with an x, which is not read as one, so the width stays 0.
    infoA.strFormat.clear();
    infoA.strResolution = "1920x1080";
    // Milliseconds: divided by 1000 this gives 1700000000, where rounding would give 1700000001.
    infoA.llCreateTime = 1700000000999LL;
    convertedInfo infoB = old(b);
    // Written with the asterisk the older history uses, this is read as 1920 by 1080.
    infoB.strResolution = "1920*1080";
    convertedInfo infoC = old(c);
    // The flags say image and not video, yet the record must come out as "Audio", so they do not
    // decide the type of this mp3.
    infoC.bVideoFile = false;
    infoC.bImageFile = true;
    infoC.strFormat = "mp3";
    // A record whose file is gone is dropped from the older history too.
    convertedInfo gone = old(media + "/gone.mp4");
    // Saved in the order A, B, gone, C. The new list must hold C, B, A.
    for (convertedInfo* info : {&infoA, &infoB, &gone, &infoC})
        QVideoSettingXml::SaveConvertedInfo(info);
    // The migration depends on this file being absent, so the test makes sure that nothing has
    // created it yet.
    ASSERT_FALSE(QFile::exists(recordHistoryPath()));

    {
        QHistoryListWgtEx list;
        ASSERT_EQ(list.historyManager()->GetItemCount(), 3);
        QHistoryChunk* audio = list.historyManager()->GetItemAt(0);
        EXPECT_EQ(audio->Value("FilePath").toQString(), c);
        EXPECT_EQ(audio->Value("MediaType").toQString(), "Audio");
        // getData gives an untyped or more general pointer, and the cast relies on the list having
        // attached edit settings to the record.
        auto* settings = static_cast<QVideoEditingSettings*>(audio->getData());
        ASSERT_NE(settings, nullptr);
        VEAudioTagInfo tags;
        settings->getAudioTagInfo(tags);
        EXPECT_EQ(tags.title, "T");
        EXPECT_EQ(tags.year, "2019");
        EXPECT_NE(list.currentChunk(), nullptr);
    }

    // The widget has been destroyed by now, so this reads the final state of the new history.
    QHistoryManager reader;
    reader.SetSaveAuto(false);
    ASSERT_TRUE(reader.ReadHistory(recordHistoryPath(), false));
    ASSERT_EQ(reader.GetItemCount(), 3);
    EXPECT_EQ(reader.GetItemAt(0)->Value("FilePath").toQString(), c);
    EXPECT_EQ(reader.GetItemAt(1)->Value("FilePath").toQString(), b);
    EXPECT_EQ(reader.GetItemAt(2)->Value("FilePath").toQString(), a);
    QHistoryChunk* recA = reader.GetItemAt(2);
    QHistoryChunk* recB = reader.GetItemAt(1);
    // Records count whole seconds, the older history milliseconds.
    EXPECT_EQ(recA->Value("CreateTime").toQUInt64(), 1700000000ULL) << "milliseconds dropped, not rounded";
    EXPECT_EQ(recA->Value("Width").toInt(), 0) << "1920x1080 is no resolution";
    EXPECT_EQ(recA->Value("FormatType").toQString(), "mp4");
    EXPECT_EQ(recB->Value("Width").toInt(), 1920);
    EXPECT_EQ(recB->Value("Height").toInt(), 1080);
    EXPECT_EQ(recB->Value("MediaType").toQString(), "Video");

    // History.xml keeps the probed format and loses the missing file.
    convertedInfo* storedA = QVideoSettingXml::GetConvertedInfo(a);
    ASSERT_NE(storedA, nullptr);
    EXPECT_EQ(storedA->strFormat, "mp4");
    EXPECT_EQ(QVideoSettingXml::GetConvertedInfo(media + "/gone.mp4"), nullptr);

    // A second opening reads RecordHistory.xml and does not migrate again.
    QHistoryListWgtEx again;
    // A second migration would add the same three files again.
    EXPECT_EQ(again.historyManager()->GetItemCount(), 3);
}

TEST_F(HistoryListTest, AnEmptyRecordHistoryNeverStartsTheMigration)
{
    convertedInfo info;
    info.strConvertedPath = clip("old.mp4");
    info.bVideoFile = true;
    info.strFormat = "mp4";
    QVideoSettingXml::SaveConvertedInfo(&info);
    // Writes a history without any record. Its mere existence is enough to stop the migration,
    // although the older history has an entry with an existing file.
    writeRecordHistory({});
    QHistoryListWgtEx list;
    EXPECT_EQ(list.historyManager()->GetItemCount(), 0);
    EXPECT_TRUE(list.historyView()->isHidden());
}

TEST_F(HistoryListTest, RenameThroughTheNameCell)
{
    const QString clipPath = clip("clip.mp4");
    const QString other = clip("taken.mp4");
    const QString dotted = clip("My.Clip.final.mov");
    writeRecordHistory({{clipPath, "Video", 300}, {other, "Video", 200}, {dotted, "Video", 100}});
    QHistoryListWgtEx list;
    // With false the newest comes first, so the rows are clip, taken and My.Clip.final.
    list.SetSortMode(QHistorySortModelEx::SortByTime, false);
    list.SetCurrentFile(other);  // the player has taken.mp4, not clip.mp4
    QSignalSpy tips(&list, &QHistoryListWgtEx::emitChangeNameFailureToolTip);
    QSignalSpy plays(&list, &QHistoryListWgtEx::emitPlayFile);
    // The same record object is watched through the refused names and the final rename, which
    // changes its path in place.
    QHistoryChunk* record = list.recordOfProxyIndex(list.sortModel()->index(rowOf(list, clipPath), 0));

    struct Case
    {
        QString name;
        int reason;  // -1: no tip
    };
    // Reason 0 stands for a name that is blank or has a separator or colon in it, and 1 for a name
    // another file already has. The unchanged name is no failure and gives no tip.
    const Case refused[] = {{"a/b", 0}, {"a:b", 0}, {"a\\b", 0}, {"", 0}, {"   ", 0}, {"taken", 1}, {"clip", -1}};
    for (const Case& c : refused) {
        tips.clear();
        // The name is given without its extension. "taken" therefore collides with taken.mp4.
        list.ItemNameChange(sourceIndexOf(list, clipPath), c.name);
        EXPECT_TRUE(QFile::exists(clipPath)) << c.name.toStdString();
        EXPECT_EQ(record->Value("FilePath").toQString(), clipPath) << c.name.toStdString();
        if (c.reason < 0) {
            EXPECT_EQ(tips.size(), 0) << c.name.toStdString();
        } else {
            ASSERT_EQ(tips.size(), 1) << c.name.toStdString();
            // The second argument of the signal carries the reason.
            EXPECT_EQ(tips.at(0).at(1).toInt(), c.reason) << c.name.toStdString();
        }
    }
    // Hidden files are listed too, because an empty name with the extension added would be ".mp4",
    // which a plain listing leaves out.
    EXPECT_EQ(QDir(media).entryList(QDir::Files | QDir::Hidden).size(), 3) << "no stray file such as .mp4";

    list.ItemNameChange(sourceIndexOf(list, clipPath), "holiday");
    EXPECT_FALSE(QFile::exists(clipPath));
    EXPECT_TRUE(QFile::exists(media + "/holiday.mp4"));
    EXPECT_EQ(record->Value("FilePath").toQString(), media + "/holiday.mp4");
    EXPECT_EQ(plays.size(), 0) << "only the player item is reopened";

    // The editor offers the name up to its last point and keeps the extension.
    QTableViewEx* view = list.historyView();
    // Opens the real editor of the name cell, which then is the only line edit looked for in the
    // view.
    view->edit(list.sortModel()->index(rowOf(list, dotted), 1));
    QLineEdit* editor = view->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // Only ".mov" is cut off. The earlier points belong to the name.
    EXPECT_EQ(editor->text(), "My.Clip.final");
    editor->setText("X");
    // Sent by hand in place of the Enter key or a change of focus. The rename is then waited for,
    // as it may need the event loop.
    emit editor->editingFinished();
    ZV_WAIT_TRUE(QFile::exists(media + "/X.mov"));
    EXPECT_FALSE(QFile::exists(dotted));
    QTest::qWait(50);  // lets the queued failure tips of the refused names run
}

TEST_F(HistoryListTest, RenamingThePlayerItemClosesAndReopensIt)
{
    const QString clipPath = clip("clip.mp4");
    writeRecordHistory({{clipPath}});
    QHistoryListWgtEx list;
    // The rest depends on the list having made its first row the player's item by itself.
    ASSERT_EQ(list.playerChunk(), list.currentChunk());
    QStringList events;
    QObject::connect(&list, &QHistoryListWgtEx::emitClosePlayFile, [&](bool seek) {
        events << QString("close %1").arg(seek);
        // Stores the position while the close signal is being handled. It can only appear in the
        // play signal if the list closes first, renames, and then reads the stored time.
        list.OnSetCurrentPlayTime(4321);  // what the window does before closing its player
    });
    QObject::connect(&list, &QHistoryListWgtEx::emitPlayFile,
                     [&](QString path, bool image, bool start, qlonglong seek) {
                         events << QString("play %1 %2 %3 %4").arg(path).arg(image).arg(start).arg(seek);
                     });
    list.ItemNameChange(sourceIndexOf(list, clipPath), "holiday");
    // The close asks for the position to be kept. The play signal has the new path, no image, no
    // automatic start, and the 4321 stored in between.
    EXPECT_EQ(events, QStringList({"close 1", QString("play %1/holiday.mp4 0 0 4321").arg(media)}));
}

TEST_F(HistoryListTest, PressOnAMissingFileAsksToRemoveIt)
{
    const QString a = clip("a.mp4"), b = clip("b.mp4");
    writeRecordHistory({{a, "Video", 200}, {b, "Video", 100}});
    QHistoryListWgtEx list;
    list.SetSortMode(QHistorySortModelEx::SortByTime, false);
    ASSERT_EQ(rowPaths(list), QStringList({a, b}));
    // Deleted after loading, so the row is still there and the press is what discovers the loss.
    QFile::remove(b);
    QHistoryChunk* recB = list.recordOfProxyIndex(list.sortModel()->index(1, 0));

    // The box's close button keeps the row with its mark.
    zvtest::answerNextModal<QZVMessageBox>([](QZVMessageBox* box) { box->closeButton()->click(); });
    // The box is modal and holds this call until it is answered, so the answer has to be prepared
    // before the press.
    list.ClickItemView(list.sortModel()->index(1, 0));
    EXPECT_EQ(list.sortModel()->rowCount(), 2);
    // The row is only marked. It stays in the list and even becomes the current one.
    EXPECT_TRUE(recB->isDeleted());
    EXPECT_EQ(list.currentChunk(), recB);

    // "Remove" drops it and tells the window to close it.
    list.ClickItemView(list.sortModel()->index(0, 0));
    // The press before this line moved back to the first row, so the next one is a change of row
    // again. The spy starts after it and counts the removal alone.
    QSignalSpy closes(&list, &QHistoryListWgtEx::emitClosePlayFile);
    zvtest::answerNextModal<QZVMessageBox>([](QZVMessageBox* box) {
        ASSERT_EQ(box->buttons().size(), 1);
        EXPECT_EQ(box->buttons().first()->text(), "Remove");
        box->buttons().first()->click();
    });
    list.ClickItemView(list.sortModel()->index(1, 0));
    EXPECT_EQ(rowPaths(list), QStringList({a}));
    EXPECT_EQ(closes.size(), 1);
    // The removed record was both the current and the player's item. Neither may go on pointing at
    // it.
    EXPECT_EQ(list.playerChunk(), nullptr);
    EXPECT_EQ(list.currentChunk(), nullptr);
}

TEST_F(HistoryListTest, ASecondPressOnTheCurrentRowHandsNothingOver)
{
    writeRecordHistory({{clip("a.mp4")}});
    QHistoryListWgtEx list;
    QSignalSpy changed(&list, &QHistoryListWgtEx::emitCurrentItemChanged);
    QSignalSpy plays(&list, &QHistoryListWgtEx::emitPlayFile);
    QSignalSpy settings(&list, &QHistoryListWgtEx::emitEditSettings);
    // The first row is already current from loading, so even the first press by the test is a
    // repeated one. The window is told which item is current but is not asked to play it or to
    // take its settings again.
    list.ClickItemView(list.sortModel()->index(0, 0));
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.at(0).at(1).value<QHistorySortModelEx::FileType>(), QHistorySortModelEx::FileTypeVideo);
    EXPECT_EQ(plays.size(), 0);
    EXPECT_EQ(settings.size(), 0);
}

TEST_F(HistoryListTest, DeleteRemovesRowsAndOnlyTickedFiles)
{
    const QString a = clip("a.mp4"), b = clip("b.mp4"), c = clip("c.mp4");
    writeRecordHistory({{a, "Video", 300}, {b, "Video", 200}, {c, "Video", 100}});
    QHistoryListWgtEx list;
    list.SetSortMode(QHistorySortModelEx::SortByTime, false);
    QTableViewEx* view = list.historyView();

    // Unticked: the row goes, the file stays.
    view->selectRow(rowOf(list, b));
    // Prepared before the call that opens the box. Ending it with 1 accepts the removal, and with
    // 0 cancels it.
    zvtest::answerNextModal<QAskTipDlg>([](QAskTipDlg* box) {
        EXPECT_EQ(box->askCheckBox()->text(), "Delete local file(s) as well");
        box->done(1);
    });
    list.ActDeleteFile();
    EXPECT_EQ(rowPaths(list), QStringList({a, c}));
    EXPECT_TRUE(QFile::exists(b));

    // Ticked: the row and its file go.
    view->clearSelection();
    // Together with the cleared selection this makes c the only row that is removed.
    view->selectRow(rowOf(list, c));
    zvtest::answerNextModal<QAskTipDlg>([](QAskTipDlg* box) {
        // The box starts unticked, so one click asks for the file to be deleted as well.
        box->askCheckBox()->click();
        box->done(1);
    });
    list.ActDeleteFile();
    EXPECT_EQ(rowPaths(list), QStringList({a}));
    EXPECT_FALSE(QFile::exists(c));

    // Cancel removes nothing.
    view->selectRow(0);
    zvtest::answerNextModal<QAskTipDlg>([](QAskTipDlg* box) { box->done(0); });
    list.ActDeleteFile();
    EXPECT_EQ(rowPaths(list), QStringList({a}));
}

namespace {

// The message boxes the list showed without waiting: their texts, and closed.
QString historyListShownMessages()
{
    QString text;
    // Runs pending events first, so that boxes opened from the event loop are visible when the
    // windows are looked through.
    QCoreApplication::processEvents();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QZVMessageBox*>(w); box && box->isVisible()) {
            text += box->getMessage() + "\n";
            // Closed after reading, so that the next call returns only messages that came later.
            box->close();
        }
    }
    QCoreApplication::processEvents();
    return text;
}

}  // namespace

// A rename or a removal stands only together with the list that holds it: when the list
// cannot be saved the file keeps its name and its row, and the user is told why, each time.
TEST_F(HistoryListTest, ARenameOrARemovalIsKeptOnlyWithItsList)
{
    const QString a = clip("a.mp4"), b = clip("b.mp4");
    writeRecordHistory({{a, "Video", 2}, {b, "Video", 1}});
    QHistoryListWgtEx list;
    list.SetSortMode(QHistorySortModelEx::SortByTime, false);
    // The list's folder is gone: no save of it can succeed.
    list.historyManager()->SetSavePath(media + "/gone/RecordHistory.xml");
    // Tried twice, because a list that reports only its first failure would pass a single attempt.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        list.ItemNameChange(sourceIndexOf(list, a), "holiday");
        // The file keeps its old name as well as the record. A file renamed without its list would
        // no longer be found at the next start.
        EXPECT_TRUE(QFile::exists(a));
        EXPECT_FALSE(QFile::exists(media + "/holiday.mp4"));
        EXPECT_EQ(rowPaths(list), QStringList({a, b}));
        // Also closes the boxes, so the text seen in the second round belongs to that round.
        const QString told = historyListShownMessages();
        EXPECT_TRUE(told.contains("could not be saved") && told.contains("The folder does not exist."))
            << told.toStdString();
    }
    list.historyView()->selectRow(rowOf(list, b));
    zvtest::answerNextModal<QAskTipDlg>([](QAskTipDlg* box) {
        // Ticked, so the file itself would be deleted if the removal went through. It must still
        // exist afterwards.
        box->askCheckBox()->click();
        box->done(1);
    });
    list.ActDeleteFile();
    EXPECT_TRUE(QFile::exists(b));
    EXPECT_EQ(rowPaths(list), QStringList({a, b}));
    const QString told = historyListShownMessages();
    EXPECT_TRUE(told.contains("Delete failed") && told.contains("The folder does not exist.")) << told.toStdString();

    // Once the list can be saved again, both are made.
    list.historyManager()->SetSavePath(QHistoryManager::defaultPath());
    list.ItemNameChange(sourceIndexOf(list, a), "holiday");
    EXPECT_TRUE(QFile::exists(media + "/holiday.mp4"));
    // Looks into the written file, since a new name shown in the list would not prove that it was
    // saved.
    EXPECT_TRUE(zvtest::readFile(QHistoryManager::defaultPath()).contains("holiday.mp4"));
    // A successful rename shows no message. An earlier box left open would appear here too.
    EXPECT_EQ(historyListShownMessages(), "");
}

TEST_F(HistoryListTest, DeleteAllTakesOnlyTheShownRows)
{
    const QString song = tone("song.mp3"), talk = tone("talk.mp3"), video = clip("song.mp4");
    writeRecordHistory({{song, "Audio", 3}, {talk, "Audio", 2}, {video, "Video", 1}});
    QHistoryListWgtEx list;
    list.showFileType(QHistorySortModelEx::FileTypeAudio);
    // The search ignores case. song.mp4 matches the text too, but is hidden by the audio filter,
    // and talk.mp3 is hidden by the search, so one row is left.
    list.OnSearchString("SONG");
    ASSERT_EQ(rowPaths(list), QStringList({song}));
    zvtest::answerNextModal<QAskTipDlg>([](QAskTipDlg* box) { box->done(1); });
    list.ActDeleteAll();
    // Counts the rows shown under the filter. The two hidden records are still in the history, as
    // the lines below show.
    EXPECT_TRUE(list.IsFileListEmpty());
    EXPECT_TRUE(list.historyView()->isHidden());
    list.OnSearchString("");
    list.showFileType(QHistorySortModelEx::FileTypeAll);
    QStringList left = rowPaths(list);
    // Sorted here because the test is about which records are left, not about their order.
    left.sort();
    EXPECT_EQ(left, QStringList({video, talk}));
    // The box was accepted without its tick, so the file stays.
    EXPECT_TRUE(QFile::exists(song));
}

TEST_F(HistoryListTest, RemovingThePlayerItemTellsTheWindowOnce)
{
    const QString a = clip("a.mp4"), b = clip("b.mp4");
    writeRecordHistory({{a, "Video", 2}, {b, "Video", 1}});
    QHistoryListWgtEx list;
    list.SetSortMode(QHistorySortModelEx::SortByTime, false);
    // Makes a the player's item, so that the removal of both rows includes it.
    list.SetCurrentFile(a);
    ASSERT_EQ(list.playerChunk()->Value("FilePath").toQString(), a);
    QStringList events;
    QObject::connect(&list, &QHistoryListWgtEx::emitClosePlayFile,
                     [&](bool seek) { events << QString("close %1").arg(seek); });
    QObject::connect(&list, &QHistoryListWgtEx::emitCancelSelect, [&]() { events << "cancel"; });
    // Both rows go; the window hears of the player item once.
    list.historyView()->selectAll();
    zvtest::answerNextModal<QAskTipDlg>([](QAskTipDlg* box) { box->done(1); });
    list.ActDeleteFile();
    // The close comes before the cancelled selection. Its 0 says that the position need not be
    // kept, unlike the 1 sent when a file is renamed and reopened.
    EXPECT_EQ(events, QStringList({"close 0", "cancel"}));
    EXPECT_EQ(list.playerChunk(), nullptr);
    EXPECT_FALSE(list.HasFile());
}

TEST_F(HistoryListTest, OpenFolderHandsThePathToTheFileManager)
{
    const QString a = clip("a.mp4");
    writeRecordHistory({{a}});
    QStringList revealed;
    // Takes the place of the file manager for this test, noting the path and reporting success.
    ZvFileReveal::setBackend([&](const QString& path) {
        revealed << path;
        return true;
    });
    QHistoryListWgtEx list;
    // The point for the menu is computed from the row's rectangle, so the view must have a size
    // and be shown.
    list.resize(400, 300);
    list.show();
    QTableViewEx* view = list.historyView();
    const QPoint onRow = view->visualRect(list.sortModel()->index(0, 1)).center();
    // Opens the menu as if on this row. Its first entry, "Open folder", is then triggered from
    // code, without a click.
    list.showTableMenu(onRow);
    EXPECT_TRUE(list.tableMenu()->actions().at(0)->isEnabled());
    list.tableMenu()->hide();
    list.tableMenu()->actions().at(0)->trigger();
    // The backend refers to a local list, so it is taken out before the test ends.
    ZvFileReveal::setBackend(nullptr);
    EXPECT_EQ(revealed, QStringList({a}));
}

TEST_F(HistoryListTest, SortKeepsTheCurrentFileAndExactCaseWins)
{
    // The names differ in case only, so this needs a file system that tells them apart.
    const QString lower = clip("t/clip.mp4"), upper = clip("t/Clip.mp4"), other = clip("t/b.mp4");
    writeRecordHistory({{lower, "Video", 3}, {upper, "Video", 2}, {other, "Video", 1}});
    QHistoryListWgtEx list;
    list.SetSortMode(QHistorySortModelEx::SortByTime, false);
    ASSERT_EQ(rowPaths(list).first(), lower);

    // clip.mp4 is newer and stands first. A search that ignored case from the start would stop
    // there instead of at Clip.mp4.
    EXPECT_TRUE(list.SetCurrentFile(upper));
    EXPECT_EQ(list.currentChunk()->Value("FilePath").toQString(), upper);
    EXPECT_TRUE(list.SetCurrentFile(media + "/t/B.MP4")) << "without an exact match, case is ignored";
    EXPECT_EQ(list.currentChunk()->Value("FilePath").toQString(), other);
    EXPECT_FALSE(list.SetCurrentFile(media + "/t/none.mp4"));

    // Current before the order is turned round, so that the path read back below shows whether it
    // survived the sort.
    list.SetCurrentFile(upper);
    list.SetSortMode(QHistorySortModelEx::SortByTime, true);
    // With true the oldest comes first, and b.mp4 has the lowest time.
    EXPECT_EQ(rowPaths(list).first(), other);
    QString path;
    // Type and flag start with values other than those expected, so the call has to write both of
    // them.
    QHistorySortModelEx::FileType type = QHistorySortModelEx::FileTypeNone;
    bool id3 = true;
    list.GetCurrentFilePath(path, type, id3);
    EXPECT_EQ(path, upper);
    EXPECT_EQ(type, QHistorySortModelEx::FileTypeVideo);
    EXPECT_FALSE(id3);

    // Hiding the player item leaves no current row.
    EXPECT_FALSE(list.showFileType(QHistorySortModelEx::FileTypeAudio));
    EXPECT_TRUE(list.historyView()->isHidden());
}

TEST_F(HistoryListTest, AFileWithoutSuffixIsRenamedWithoutATrailingPoint)
{
    const QString notes = clip("notes");
    writeRecordHistory({{notes}});
    QHistoryListWgtEx list;
    list.OnSetCurrentPlayTime(0);
    // The suffix is empty, so joining name, point and suffix without a check would give "memo.".
    list.ItemNameChange(sourceIndexOf(list, notes), "memo");
    EXPECT_TRUE(QFile::exists(media + "/memo"));
    EXPECT_EQ(list.currentChunk()->Value("FilePath").toQString(), media + "/memo");
}

TEST_F(HistoryListTest, SnapshotBecomesAnImageRowKeepingSuffixCaseAndCurrentItem)
{
    const QString a = clip("a.mp4");
    writeRecordHistory({{a, "Video", 300}});
    QHistoryListWgtEx list;
    // Remembered as a pointer, to see that adding a row does not move the current item.
    QHistoryChunk* current = list.currentChunk();
    ASSERT_NE(current, nullptr);

    const QString shot = zvtest::writePicture(media + "/shot.png", QSize(64, 48), Qt::darkCyan);
    list.OnAddSnapshot(shot);
    ASSERT_EQ(list.sortModel()->rowCount(), 2);
    EXPECT_EQ(list.currentChunk(), current);
    QHistoryChunk* added = nullptr;
    // The new row's place depends on the sort, so both rows are searched for the picture's path.
    for (int row = 0; row < 2; ++row)
        if (list.recordOfProxyIndex(list.sortModel()->index(row, 0))->Value("FilePath").toQString() == shot)
            added = list.recordOfProxyIndex(list.sortModel()->index(row, 0));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Value("MediaType").toQString(), "Image");
    EXPECT_EQ(added->Value("FormatType").toQString(), "png");
    // Width, height and size have to be read from the picture, as OnAddSnapshot is given nothing
    // but the path.
    EXPECT_EQ(added->Value("Width").toInt(), 64);
    EXPECT_EQ(added->Value("Height").toInt(), 48);
    EXPECT_EQ(added->Value("FileSize").toQInt64(), QFileInfo(shot).size());

    // The history file holds the new record too.
    const auto paths = zvtest::run("python3", {"-c",
                                               "import sys, xml.etree.ElementTree as E;"
                                               "r=E.parse(sys.argv[1]).getroot().findall('HISTORY_ITEM');"
                                               "print(len(r))",
                                               recordHistoryPath()});
    EXPECT_EQ(paths.out.trimmed(), "2");
    ASSERT_TRUE(list.SetCurrentFile(shot));
    // A record added while running needs edit settings as much as a loaded one.
    EXPECT_NE(list.GetCurrentSettings(), nullptr);
}

TEST_F(HistoryListTest, ImageExportAddsAScreenCaptureFileAndOptionallyDropsTheSource)
{
    const QString src = zvtest::writePicture(media + "/src.png", QSize(40, 30), Qt::darkCyan);
    const QString keep = clip("keep.mp4");
    writeRecordHistory({{src, "Image", 300}, {keep, "Video", 100}});
    QHistoryListWgtEx list;
    ASSERT_NE(list.currentChunk(), nullptr);
    // The picture is the first row and so becomes current on loading. OnExport works on the
    // current item.
    QHistoryChunk* source = list.currentChunk();
    ASSERT_EQ(source->Value("FilePath").toQString(), src);
    const QString folder = homePath() + "/Documents/Converted/Snapshot";

    // A null picture fails with an error box and changes nothing.
    QZVMessageBox::Icon failIcon = QZVMessageBox::NoIcon;
    QString failText;
    // The box is modal, so its icon and text are copied while it is open and checked after
    // OnExport returns.
    zvtest::answerNextModal<QZVMessageBox>([&](QZVMessageBox* box) {
        failIcon = box->getMessageIcon();
        failText = box->getMessage();
        box->closeButton()->click();
    });
    list.OnExport(false, QImage());
    EXPECT_EQ(failIcon, QZVMessageBox::ErrorIcon);
    EXPECT_TRUE(failText.contains("Export failed!"));
    EXPECT_EQ(list.sortModel()->rowCount(), 2);

    // Half the width and a third of the height of the 40 by 30 source, so the size of the written
    // file shows that the edited picture was saved and not the source.
    QImage edited(20, 10, QImage::Format_RGB32);
    edited.fill(Qt::red);
    QStringList buttons;
    // Used for both exports. It clears the names each time and presses the last button, which is
    // "OK", so no folder is opened.
    auto answerOk = [&](QZVMessageBox* box) {
        buttons.clear();
        for (auto* b : box->buttons())
            buttons << b->text();
        box->buttons().last()->click();
    };

    // Without deletion: a new row, the source stays current.
    zvtest::answerNextModal<QZVMessageBox>(answerOk);
    list.OnExport(false, edited);
    EXPECT_EQ(buttons, QStringList({"Open folder", "OK"}));
    QStringList made = QDir(folder).entryList({"ScreenCapture_*"}, QDir::Files);
    ASSERT_EQ(made.size(), 1);
    // The name is the prefix and 17 digits. The file is a JPEG although the source is a PNG.
    EXPECT_TRUE(QRegExp("ScreenCapture_\\d{17}\\.jpg", Qt::CaseInsensitive).exactMatch(made.first())) << made.first().toStdString();
    EXPECT_EQ(QImage(folder + "/" + made.first()).size(), QSize(20, 10));
    EXPECT_EQ(list.sortModel()->rowCount(), 3);
    EXPECT_EQ(list.currentChunk(), source);

    // With deletion: the source row and file go, nothing points at them.
    QSignalSpy cancels(&list, &QHistoryListWgtEx::emitCancelSelect);
    QSignalSpy closes(&list, &QHistoryListWgtEx::emitClosePlayFile);
    zvtest::answerNextModal<QZVMessageBox>(answerOk);
    list.OnExport(true, edited);
    EXPECT_EQ(QDir(folder).entryList({"ScreenCapture_*"}, QDir::Files).size(), 2);
    // Still three: the new picture adds a row and the removed source takes one away.
    EXPECT_EQ(list.sortModel()->rowCount(), 3);
    EXPECT_EQ(rowOf(list, src), -1);
    EXPECT_FALSE(QFile::exists(src));
    EXPECT_EQ(list.currentChunk(), nullptr);
    EXPECT_EQ(list.playerChunk(), nullptr);
    EXPECT_EQ(cancels.size(), 1);
    // The removal of the source cancels the selection once and sends no close, unlike a removal by
    // the user.
    EXPECT_EQ(closes.size(), 0);

    // A later export has no current item and does nothing.
    list.OnExport(false, edited);
    // The second export left no current item, so this call returns without adding a row or showing
    // a box that would have to be answered.
    EXPECT_EQ(list.sortModel()->rowCount(), 3);
}

TEST_F(HistoryListTest, ExportParametersFollowTheRecordTypeFormatAndName)
{
    // Handed to the project settings, which keep it until the call at the end of the test frees
    // it.
    auto* settings = new QProjectSetting;
    QZVProjectSetting::projectInstance()->setProDataConfig(settings);
    // Three different folders, so that the folder in the result tells which type was recognised.
    settings->q_outputpath.strVideoOPath = "/out/video/";
    settings->q_outputpath.strAudioOPath = "/out/audio/";
    settings->q_outputpath.strSnapshotOPath = "/out/snap/";
    QHistoryListWgtEx list;

    // A record's type, path and format, followed by what the conversion settings must contain for
    // it.
    struct Case
    {
        const char* type;
        const char* path;
        const char* format;
        const char* folder;
        const char* name;
        const char* suffix;
        const char* engineFormat;  // null: none
    };
    // The suffix comes from the path and keeps its case, while the engine's format name comes from
    // the stored format: MP4 becomes mp4, MKV becomes matroska, TS becomes mpegts and AAC becomes
    // adts. For clip.part.MP4 only the part after the last point is the suffix.
    const Case cases[] = {
        {"Video", "/m/clip.part.MP4", "MP4", "/out/video/", "clip.part.MP4", "MP4", "mp4"},
        {"Image", "/m/shot.png", "PNG", "/out/snap/", "shot.png", "png", "png"},
        {"Audio", "/m/tone.mp3", "MP3", "/out/audio/", "tone.mp3", "mp3", "mp3"},
        // A recording stores the engine's name; a recovered or older entry its suffix.
        {"Video", "/m/rec.mkv", "matroska", "/out/video/", "rec.mkv", "mkv", "matroska"},
        {"Video", "/m/old.mkv", "MKV", "/out/video/", "old.mkv", "mkv", "matroska"},
        {"Video", "/m/old.ts", "TS", "/out/video/", "old.ts", "ts", "mpegts"},
        {"Audio", "/m/old.aac", "AAC", "/out/audio/", "old.aac", "aac", "adts"},
        {"video", "/m/noext", "", "/out/audio/", "noext", "", nullptr},  // type compared with case
    };
    for (const Case& c : cases) {
        // A new record and a new config for each case, so that no value is left from the one
        // before.
        QHistoryChunkEx record;
        record.SetValue("MediaType", QNodeValue(c.type));
        record.SetValue("FilePath", QNodeValue(c.path));
        record.SetValue("FormatType", QNodeValue(c.format));
        ConvertConfig config;
        list.getConvertParamConfig(config, &record);
        SCOPED_TRACE(c.path);
        EXPECT_EQ(config.strOutputFolder, c.folder);
        EXPECT_EQ(config.strSourcePath, c.path);
        EXPECT_EQ(config.strSourceFileName, c.name);
        EXPECT_EQ(config.strSourceSuffix, c.suffix);
        EXPECT_TRUE(config.strOutputPath.isEmpty());
        ASSERT_NE(config.pEncodeParam, nullptr);
        // Compared as text, because the names are C strings. An empty format must leave the
        // pointer null instead of pointing to an empty string.
        if (c.engineFormat)
            EXPECT_STREQ(config.pEncodeParam->pFormatName, c.engineFormat);
        else
            EXPECT_EQ(config.pEncodeParam->pFormatName, nullptr);
    }
    QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);  // frees it
}

namespace {

// Stands in for the editing dialog of the edit route: records what the list
// asks of it and, once running, hands back tags and closes.
class FakeEditDialog : public QDialog
{
    Q_OBJECT
public:
    using QDialog::QDialog;
    // Stays at -1 until the list sets a tag, so a call that never came can be told from a real
    // value.
    int hiddenTag = -1;
    QString videoFile;
    // Q_INVOKABLE enters the method in the meta-object, so it can be called by name by code that
    // does not know this class.
    Q_INVOKABLE void setHiddenTag(int tag) { hiddenTag = tag; }
    Q_INVOKABLE void setVideoFile(QString path, uint, uint) { videoFile = path; }
    // Opens no window and returns at once. The tags are sent from inside exec, when the list has
    // made its connections and the dialog still exists.
    int exec() override
    {
        VEAudioTagInfo tags;
        tags.title = "From the editor";
        emit emitAudioTagChange(tags, QString());
        return 1;
    }

signals:
    void emitConvertFile(VEEditConfig config);
    void emitAudioTagChange(VEAudioTagInfo tags, QString imagePath);
    void emitMediaCoverImage(QImage image);
};

}  // namespace

TEST_F(HistoryListTest, EditRouteOpensTheInstalledDialogOnTheRow)
{
    const QString a = clip("a.mp4");
    writeRecordHistory({{a, "Video", 100}});
    QHistoryListWgtEx list;
    QSignalSpy timers(&list, &QHistoryListWgtEx::emitStartPlayerTimer);
    QSignalSpy pauses(&list, &QHistoryListWgtEx::emitPausePlayer);
    const QModelIndex row = list.sortModel()->index(0, 1);

    // Without a dialog library the route does nothing but resume the timer.
    QHistoryListWgtEx::setEditDialogFactory(nullptr);
    list.editItem(row);
    // Each run of the route sends the timer signal twice, first false to stop it and then true to
    // resume it, even when there is no dialog to open.
    ASSERT_EQ(timers.size(), 2);
    EXPECT_FALSE(timers.at(0).at(0).toBool());
    EXPECT_TRUE(timers.at(1).at(0).toBool());

    // The application's screenshot folder becomes the editor's.
    QConverterOperate::setScreenshotsPath(homePath() + "/shots/");
    // Set by the factory and cleared by the destroyed signal, so a null at the end means that the
    // route deleted the dialog.
    FakeEditDialog* made = nullptr;
    QString hiddenAndFile;
    QHistoryListWgtEx::setEditDialogFactory([&](QWidget* parent) {
        made = new FakeEditDialog(parent);
        QObject::connect(made, &QObject::destroyed, [&]() { made = nullptr; });
        // Reads the tag and the path while the dialog is alive. Afterwards made is null and they
        // could not be asked for.
        QObject::connect(made, &FakeEditDialog::emitAudioTagChange, [&]() {
            hiddenAndFile = QString("%1 %2").arg(made->hiddenTag).arg(made->videoFile);
        });
        return made;
    });
    list.editItem(row);
    // The factory refers to locals of this test, so it is removed as soon as the route has
    // returned.
    QHistoryListWgtEx::setEditDialogFactory(nullptr);
    EXPECT_EQ(hiddenAndFile, "2 " + a);
    EXPECT_EQ(made, nullptr);  // destroyed when the route ends
    // The title sent from exec has gone through the list into the record.
    EXPECT_EQ(list.currentChunk()->Value("Title").toQString(), "From the editor");
    // Totals over both runs: two pauses, and two timer signals for each run.
    EXPECT_EQ(pauses.size(), 2);
    EXPECT_EQ(timers.size(), 4);
    EXPECT_EQ(QVedioEditSettingXml::getCaptrueImaSavePath(), homePath() + "/shots/");
    // The path is shared by the whole program and would otherwise still be set in later tests.
    QConverterOperate::setScreenshotsPath(QString());
}

#include "test_history_list.moc"

// Files that changed behind the list's back: a cut-off recording, an empty one and a
// text file under a recording's name. The list shows their real sizes (probed again)
// and the player says for each that it cannot be played.
TEST_F(HistoryListTest, ChangedAndBrokenFilesShowTheirRealSizeAndAPlayerMessage)
{
    const QString cut = clip("cut.mp4"), empty = clip("empty.mkv"), text = clip("text.mp4");
    writeRecordHistory({{cut, "Video", 300}, {empty, "Video", 200}, {text, "Video", 100}});
    {
        QHistoryManager fix; // the sizes and durations of the intact files
        fix.SetSaveAuto(false);
        fix.ReadHistory(recordHistoryPath(), false);
        for (int i = 0; i < fix.GetItemCount(); ++i) {
            // All three files are copies of one clip, so the size of cut.mp4 is right for each of
            // them at this point. The stored values are correct until the files are changed below.
            fix.GetItemAt(i)->SetValue("FileSize", QNodeValue((unsigned long long)QFileInfo(cut).size()));
            fix.GetItemAt(i)->SetValue("Duration", QNodeValue((unsigned long long)1000000));
        }
        ASSERT_TRUE(fix.SaveHistory(recordHistoryPath()));
    }
    // Read before the file is overwritten with its own first third.
    const QByteArray whole = zvtest::readBytes(cut);
    // Makes sure that a third of it is still a fair amount of data, so the cut file is a different
    // case from the empty one.
    ASSERT_GT(whole.size(), 1000);
    ASSERT_TRUE(zvtest::writeFile(cut, whole.left(whole.size() / 3)));
    ASSERT_TRUE(zvtest::writeFile(empty, QByteArray()));
    ASSERT_TRUE(zvtest::writeFile(text, "this is not a video\n"));

    // Created after the files were changed, so it loads records whose stored sizes no longer fit.
    QHistoryListWgtEx list;
    ASSERT_EQ(list.sortModel()->rowCount(), 3);
    QHistoryPlayWgt player;
    player.resize(320, 240);
    for (const QString& path : {cut, empty, text}) {
        SCOPED_TRACE(path.toStdString());
        const int row = rowOf(list, path);
        ASSERT_GE(row, 0);
        QHistoryChunk* record = list.recordOfProxyIndex(list.sortModel()->index(row, 0));
        EXPECT_EQ(record->Value("FileSize").toQInt64(), QFileInfo(path).size());
        // The record said 1000000 before. A 0 shows that the file was probed again and the old
        // duration was not kept.
        EXPECT_EQ(record->Value("Duration").toQUInt64(), 0u);

        player.setPlayFile(path, 0, 0);
        EXPECT_TRUE(player.openFailure().startsWith("This file cannot be played: ")) << player.openFailure().toStdString();
        // The label is found by its object name. It must be visible and show the same text as
        // openFailure.
        auto* line = player.findChild<QLabel*>("playerOpenFailure");
        ASSERT_TRUE(line);
        EXPECT_FALSE(line->isHidden());
        EXPECT_EQ(line->text(), player.openFailure());
        player.OnPlay(); // nothing to play: nothing starts
        EXPECT_FALSE(player.isPlaying());
    }
    // The text file is last in the loop, so the player still holds its message here.
    EXPECT_TRUE(player.openFailure().contains("damaged")); // the text file
    // Opened again after the text file, so the message must be replaced and not kept from the
    // previous file.
    player.setPlayFile(empty, 0, 0);
    EXPECT_TRUE(player.openFailure().contains("empty"));

    // The file on disk now holds the real sizes too.
    QHistoryManager reader;
    reader.SetSaveAuto(false);
    reader.ReadHistory(recordHistoryPath(), false);
    ASSERT_EQ(reader.GetItemCount(), 3);
    // The list is still alive, so these sizes were saved after the new probing and not by the
    // destructor.
    for (int i = 0; i < 3; ++i) {
        const QString path = reader.GetItemAt(i)->Value("FilePath").toQString();
        EXPECT_EQ(reader.GetItemAt(i)->Value("FileSize").toQInt64(), QFileInfo(path).size()) << path.toStdString();
    }
}
