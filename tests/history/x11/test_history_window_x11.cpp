// The History window on a real display and the real engine, opened the way
// the main widget opens it, over a fixture history: a 10 s MP4, an MP3 with a
// cover and a PNG. Modal boxes are answered by a polling timer.
#include "KxTestMedia.h"
#include "QAskTipDlg.h"
#include "QAudioID3TagDlg.h"
#include "QConvertProgressDlg.h"
#include "QHistoryChunk.h"
#include "QHistoryDlgEx.h"
#include "QHistoryListWgtEx.h"
#include "QHistoryManager.h"
#include "QHistoryPlayControlWgt.h"
#include "QHistoryPlayWgt.h"
#include "QImageControlWgt.h"
#include "QImageShowWgt.h"
#include "QProjectConfig.h"
#include "QProjectSetting.h"
#include "QScreenToolBox.h"
#include "QVideoEditingSettings.h"
#include "QZVBaseButton.h"
#include "QZVCheckBox.h"
#include "QZVGraphicsPictureItem.h"
#include "QZVLineEdit.h"
#include "QZVMenu.h"
#include "QZVMessageBox.h"
#include "QZVProjectSetting.h"
#include "QZVSDComboBox.h"
#include "QZVScreenDrawWidget.h"
#include "QZVSelectShapeWgt.h"
#include "ZVConverterObject.h"
#include "ZvCapturedLog.h"
#include "ZvTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QWindow>
#include <QTableView>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Picture and sound are both 10 s long, so a trim of 2 to 5 s lies well inside. At 25 pictures a
// second one picture lasts 0.04 s, which is the tolerance used for the exported length.
QString tenSecondClip()
{
    return zvtest::media("hw_clip10.mp4", {"-f", "lavfi", "-i", "testsrc2=d=10:s=320x180:r=25", "-f", "lavfi", "-i",
                                           "sine=d=10", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac",
                                           "-shortest"});
}

// Carries a known title, so that the tag test can tell a rewritten file from an untouched one.
QString toneWithTitle()
{
    return zvtest::media("hw_tone.mp3", {"-f", "lavfi", "-i", "sine=d=6", "-metadata", "title=Before"});
}

// Returns the target's path, or an empty string when the copy failed, which SetUp checks for.
QString copyTo(const QString& source, const QString& target)
{
    QDir().mkpath(QFileInfo(target).absolutePath());
    // QFile::copy does not overwrite, so an existing target would make it fail.
    QFile::remove(target);
    return QFile::copy(source, target) ? target : QString();
}

// A file that cannot be probed gives 0, since absent JSON values turn into empty ones on the way.
// A length check then fails instead of crashing.
double probedDuration(const QString& path)
{
    return kxtest::ffprobe(path).value("format").toObject().value("duration").toString().toDouble();
}

// The output options drop the section wrapper and the key, so only the title itself and a line end
// are left; the latter is trimmed. Without a title the result is empty.
QString probedTitle(const QString& path)
{
    return QString::fromUtf8(zvtest::run("ffprobe", {"-v", "error", "-show_entries", "format_tags=title", "-of",
                                                     "default=nw=1:nk=1", path})
                                 .out)
        .trimmed();
}

QString xpath(const QString& expr, const QString& file)
{
    return QString::fromUtf8(zvtest::run("xmllint", {"--xpath", expr, file}).out).trimmed();
}

// Answers every modal box while it lives: the export question (OK, the
// deletion box as told), the tag dialog (a new title, OK), the progress
// dialog (Cancel when told) and any message box (its last button, recorded).
struct ModalAnswerer
{
    // The box is clicked, not set, so this ticks it only because each question opens with the box
    // clear.
    bool tickDelete = false;
    bool cancelProgress = false;
    // Written into the title editor of every tag dialog that opens, so it must be set before the
    // tag button is pressed.
    QString newTitle;
    QStringList messages;
    QTimer timer;

    // A modal box runs its own event loop inside the call that opened it, so the test's next line
    // is not reached until it closes. The timer still fires in that loop and can press the button.
    // The timer is a member, so the answering ends with this object.
    ModalAnswerer()
    {
        QObject::connect(&timer, &QTimer::timeout, [this]() { answer(); });
        timer.start(25);
    }
    // Handles the one active modal widget on each tick; boxes that follow each other are met on
    // later ticks. Only the text of message boxes is recorded, never that of the export question,
    // so the size of messages counts the notices and the tests can wait on it.
    void answer()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (!w)
            return;
        if (auto* ask = qobject_cast<QAskTipDlg*>(w)) {
            if (tickDelete)
                ask->askCheckBox()->click();
            ask->buttons().last()->click();
        } else if (auto* box = qobject_cast<QZVMessageBox*>(w)) {
            // The text is taken before the click, as the click may end the box.
            messages << box->getMessage();
            box->buttons().last()->click();
        } else if (auto* tags = qobject_cast<QAudioID3TagDlg*>(w)) {
            // The editor and the button are looked up by object name, so renaming them in the
            // dialog makes the lookup return null here.
            tags->findChild<QZVLineEdit*>("m_editTitle")->setText(newTitle);
            tags->findChild<QZVBaseButton*>("m_btnOK")->click();
        } else if (auto* progress = qobject_cast<QConvertProgressDlg*>(w)) {
            if (cancelProgress)
                progress->m_btnCancel->click();
        }
    }
};

// Gives each test a temporary home with its own settings, output folders, media copies and history
// file. SetUp writes the history last, and the tests open the window after that through open().
// They address rows by file path through rowOf, because row numbers change with filter and order.
class HistoryWindowTest : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        // The base class has to go first: the settings file and the history file are both placed
        // under the temporary home.
        zvtest::TempHomeTest::SetUp();
        ZV_REQUIRE_DISPLAY();
        ZV_REQUIRE_PROGRAM("ffmpeg");
        ZV_REQUIRE_PROGRAM("ffprobe");
        settings = new QProjectSetting;
        settings->loadAppPath();  // binds ProjectDatas.xml of the temporary home
        QZVProjectSetting::projectInstance()->setProDataConfig(settings);
        // All exports land below the temporary home, where the tests look for them under the names
        // they expect.
        settings->q_outputpath.strVideoOPath = homePath() + "/out/video";
        settings->q_outputpath.strAudioOPath = homePath() + "/out/audio";
        settings->q_outputpath.strSnapshotOPath = homePath() + "/out/shots";
        // Differs on purpose from the PNG source, so the crop test can see that the export follows
        // this setting and not the source's format.
        settings->q_general.strSnapshotFormat = "JPG";
        settings->q_record.eSortMode = 0;  // newest first
        settings->q_record.bSortAscend = false;
        for (const char* f : {"/out/video", "/out/audio", "/out/shots"})
            QDir().mkpath(homePath() + f);
        media = homePath() + "/media";
        // The tests delete, trim and retag these files, so they work on copies and leave the
        // generated media as they are.
        clip = copyTo(tenSecondClip(), media + "/clip.mp4");
        tone = copyTo(toneWithTitle(), media + "/tone.mp3");
        // The crop test cuts 50 x 30 at (20, 20) out of this picture, so it must stay at least 70
        // x 50. The same picture as a JPG serves as the cover of the audio record.
        QImage png(120, 80, QImage::Format_RGB32);
        png.fill(QColor(200, 60, 60));
        shot = media + "/shot.png";
        ASSERT_TRUE(png.save(shot));
        cover = homePath() + "/cover.jpg";
        ASSERT_TRUE(png.save(cover, "JPG"));
        ASSERT_FALSE(clip.isEmpty());
        ASSERT_FALSE(tone.isEmpty());
        // Comes after the copies, since each record stores the size of its file.
        writeHistory();
    }
    void TearDown() override
    {
        // The project instance outlives the test, so it must not keep the settings of a home that
        // is about to go.
        QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);
        zvtest::TempHomeTest::TearDown();
    }

    // Builds the three records with a manager of its own and saves them to the path the window's
    // history is read from. It has to run before a window is opened.
    void writeHistory()
    {
        QHistoryManager writer;
        // The file is written by the one SaveHistory at the end, when all three records are in.
        writer.SetSaveAuto(false);
        struct Spec
        {
            QString path, type, format, coverPath;
            unsigned long long created;
        };
        // The creation times fall from clip to tone to shot, so newest first gives just that order
        // and ascending the reverse. By name the order is clip, shot, tone, which differs from
        // both, so no sort can pass for another. Only the audio record has a cover.
        const Spec specs[] = {{clip, "Video", "mp4", QString(), 300},
                              {tone, "Audio", "mp3", cover, 200},
                              {shot, "Image", "png", QString(), 100}};
        for (const Spec& s : specs) {
            auto* record = new QHistoryChunk(false);
            record->SetValue("FilePath", QNodeValue(s.path));
            record->SetValue("MediaType", QNodeValue(s.type));
            record->SetValue("FormatType", QNodeValue(s.format));
            record->SetValue("CoverPath", QNodeValue(s.coverPath));
            record->SetValue("CreateTime", QNodeValue(s.created));
            // QFileInfo::size() is signed; the cast gives the value the same type as CreateTime.
            record->SetValue("FileSize", QNodeValue((unsigned long long)QFileInfo(s.path).size()));
            writer.AddHistoryItem(record, false);
        }
        ASSERT_TRUE(writer.SaveHistory(historyFile()));
    }
    QString historyFile() const { return QZVProjectPath::getAppDataPath(QString(), QString()) + "/RecordHistory.xml"; }

    // The window as the main widget opens it, shown without blocking.
    std::unique_ptr<QHistoryDlgEx> open(QHistorySortModelEx::FileType type, const QString& file = QString())
    {
        auto w = std::make_unique<QHistoryDlgEx>(nullptr);
        // Type and file are set before the window is shown, so it comes up with the right filter
        // and, if a file was named, with that file open.
        w->SetShowType(type);
        w->SetCurrentFile(file);
        w->show();
        // EXPECT and not ASSERT, because a fatal GoogleTest check returns without a value and
        // cannot stand in a function that returns one.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }
    // Searches the sorted and filtered rows as the list shows them. A path that is absent or
    // filtered out gives an invalid index. The result should be used at once and not kept, as an
    // export or another order moves the rows.
    QModelIndex rowOf(QHistoryDlgEx& w, const QString& path)
    {
        QHistorySortModelEx* model = w.m_pHistoryListWgt->sortModel();
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex i = model->index(r, 1);
            if (w.m_pHistoryListWgt->recordOfProxyIndex(i)->Value("FilePath").toQString() == path)
                return i;
        }
        return QModelIndex();
    }
    // The paths from the top row down, so a comparison with a list checks order and content
    // together.
    QStringList rowPaths(QHistoryDlgEx& w)
    {
        QStringList paths;
        QHistorySortModelEx* model = w.m_pHistoryListWgt->sortModel();
        for (int r = 0; r < model->rowCount(); ++r)
            paths << w.m_pHistoryListWgt->recordOfProxyIndex(model->index(r, 0))->Value("FilePath").toQString();
        return paths;
    }
    // Makes the clip current with a 2-5 s trim and presses Export (`beforeExport` runs
    // right before the press).
    void exportClipRange(QHistoryDlgEx& w, ModalAnswerer& answers, const std::function<void()>& beforeExport = {})
    {
        w.m_pHistoryListWgt->ClickItemView(rowOf(w, clip));
        // A duration above 0 tells that the file is open; the range is set only after that.
        ZV_WAIT_TRUE(w.m_wgtPlay->playDuration() > 0);
        // The times are in microseconds: 2000000 to 5000000 is 2 s to 5 s, a clip of 3 s.
        w.m_pHistoryListWgt->GetCurrentSettings()->setTrimTimeNoSeekPlayer(2000000, 5000000);
        w.m_wgtPlayControl->m_btnTrim->click();
        ZV_WAIT_TRUE(w.m_wgtPlayControl->m_btnExport->isEnabled());
        if (beforeExport)
            beforeExport();
        // Counted before the click, because the export question and even the final notice may come
        // and go while the click is still being handled. Counting afterwards could miss the notice
        // and wait for one that never comes.
        const int before = answers.messages.size();
        w.m_wgtPlayControl->m_btnExport->click();
        // Any new message ends the wait, success or failure, so the caller has to check the last
        // text itself.
        ZV_WAIT_TRUE_FOR(answers.messages.size() > before, 60000);
    }

    QProjectSetting* settings = nullptr;
    QString media, clip, tone, shot, cover;
};

}  // namespace

TEST_F(HistoryWindowTest, ModeZeroListsFiltersOpensPicturesAndTellsOfMissingFiles)
{
    auto w = open(QHistorySortModelEx::FileTypeAll);
    EXPECT_EQ(w->size(), QSize(1052, 512));
    EXPECT_EQ(w->m_pHistoryListWgt->x(), 751);
    QStringList entries;
    for (int i = 0; i < w->m_cmbType->count(); ++i)
        entries << w->m_cmbType->itemText(i);
    EXPECT_EQ(entries, QStringList({"All", "Video", "Audio", "Screenshot"}));
    EXPECT_TRUE(w->m_btnTag->isVisible());

    // Screenshot filters to the PNG without pressing it; the press opens the viewer.
    w->m_cmbType->setCurrentIndex(3);
    // The file of the only row left is not opened by the filter; the viewer stays hidden until the
    // row is pressed.
    EXPECT_EQ(rowPaths(*w), QStringList({shot}));
    EXPECT_FALSE(w->m_wgtImageView->isVisible());
    w->m_pHistoryListWgt->ClickItemView(rowOf(*w, shot));
    EXPECT_TRUE(w->m_wgtImageView->isVisible());
    EXPECT_TRUE(w->m_wgtImageViewCtrl->isVisible());
    EXPECT_FALSE(w->m_wgtPlay->isVisible());
    EXPECT_EQ(w->m_wgtImageView->imagePath(), shot);

    // A file removed behind the list's back: the notice, no player; the
    // list's own question (remove the row?) is closed without removing.
    w->m_cmbType->setCurrentIndex(0);
    // The record stays in the history, so the row is still there to be pressed.
    ASSERT_TRUE(QFile::remove(tone));
    // Each flag starts at the value that fails its check, so the test cannot pass if the timer
    // never meets the box.
    bool asked = false, missing = false, playerShown = true;
    int grey = 0;
    QTimer poll;
    // The press on the row does not return while the question is open, so the state of the window
    // behind it has to be read from this timer.
    QObject::connect(&poll, &QTimer::timeout, [&]() {
        auto* box = qobject_cast<QZVMessageBox*>(QApplication::activeModalWidget());
        // Only the first box is examined; later ticks leave the recorded values alone.
        if (!box || asked)
            return;
        asked = true;
        missing = w->isFileMissing();
        playerShown = w->m_wgtPlay->isVisible();
        const QImage painted = w->grab().toImage();
        // Covers the area left of the list, x from 0 to 748 and y from 22 to 451. Each pixel of
        // exactly this grey adds 1. Smoothed edges of letters have other shades and do not count,
        // so the check asks only for more than 20.
        for (int y = 22; y < 512 - 60; ++y)
            for (int x = 0; x < 1052 - 303; ++x)
                grey += painted.pixelColor(x, y) == QColor(153, 153, 153);
        // Closing is not an answer to the question, so the row must still be listed afterwards.
        box->closeButton()->click();
    });
    poll.start(25);
    // Returns only after the timer has closed the box, so the flags are final from here on.
    w->m_pHistoryListWgt->ClickItemView(rowOf(*w, tone));
    poll.stop();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(missing);
    EXPECT_FALSE(playerShown);
    EXPECT_GT(grey, 20) << "no notice text painted";
    EXPECT_TRUE(rowPaths(*w).contains(tone));

    // Escape outside full screen leaves the window as it is.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w.get(), &esc);
    // The key event itself is delivered directly; the short wait lets anything it may have queued,
    // such as a close, take effect before the checks.
    QTest::qWait(100);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isFullScreenMode());
}

TEST_F(HistoryWindowTest, AudioModeShowsOnlyAudioAndOpensTheFirstRow)
{
    // Set before the window is made, so that it is built for this mode.
    settings->n_project_mode = ProjectMode_Audio;
    auto w = open(QHistorySortModelEx::FileTypeAudio);
    EXPECT_FALSE(w->m_cmbType->isVisible());
    EXPECT_EQ(w->m_cmbType->count(), 1);
    EXPECT_EQ(rowPaths(*w), QStringList({tone}));
    // No file was named when opening, so the window picked the first row of the filtered list by
    // itself.
    EXPECT_EQ(w->m_pHistoryListWgt->currentChunk()->Value("FilePath").toQString(), tone);
    EXPECT_TRUE(w->m_wgtPlay->isVisible());
    EXPECT_TRUE(w->m_btnTag->isVisible());
}

TEST_F(HistoryWindowTest, DateTwiceFlipsTheOrderAndTheSettingsKeepIt)
{
    settings->q_record.eSortMode = 0;
    settings->q_record.bSortAscend = false;
    auto w = open(QHistorySortModelEx::FileTypeAll);
    EXPECT_EQ(rowPaths(*w), QStringList({clip, tone, shot}));  // newest first
    w->sortAction(QHistorySortModelEx::SortByName)->trigger();
    EXPECT_EQ(rowPaths(*w), QStringList({clip, shot, tone}));  // names ascending
    // Coming back from another key does not flip the order: date returns as it was left, newest
    // first. Only triggering the key that is already active turns it round, as the next step does.
    w->sortAction(QHistorySortModelEx::SortByTime)->trigger();
    EXPECT_EQ(rowPaths(*w), QStringList({clip, tone, shot}));  // its own last direction
    w->sortAction(QHistorySortModelEx::SortByTime)->trigger();
    EXPECT_EQ(rowPaths(*w), QStringList({shot, tone, clip}));
    ASSERT_TRUE(settings->saveValues());
    const QString file = settings->configPath();
    // The dot belongs to the element's name, as XML allows it there; q_record is not an element of
    // its own. Mode 0 is the order by date, and 1 in the next check means ascending.
    EXPECT_EQ(xpath("string(/*/COMMON/q_record.eSortMode)", file), "0");
    EXPECT_EQ(xpath("string(/*/COMMON/q_record.bSortAscend)", file), "1");
    // File name keeps the order it had.
    w->sortAction(QHistorySortModelEx::SortByName)->trigger();
    // Flipping the date order did not touch this one, so each key has a direction of its own.
    EXPECT_EQ(rowPaths(*w), QStringList({clip, shot, tone}));
}

TEST_F(HistoryWindowTest, FullScreenShowsTheBarOnlyUnderTheMouse)
{
    // Naming the clip opens it at once, so the player and its bar are there without a press on the
    // row.
    auto w = open(QHistorySortModelEx::FileTypeAll, clip);
    ASSERT_TRUE(w->m_wgtPlay->isVisible());
    w->m_wgtPlayControl->m_btnFullScreen->click();
    ASSERT_TRUE(w->isFullScreenMode());
    EXPECT_FALSE(w->m_pHistoryListWgt->isVisible());
    EXPECT_FALSE(w->m_btnDelete->isVisible());
    // The bar is placed once the window has its full-screen size.
    ZV_WAIT_TRUE(w->windowHandle() && w->windowHandle()->geometry() == w->windowHandle()->screen()->geometry());
    // The point mapped is one row below the bar, so this waits until the bar reaches the lower
    // edge of the screen, with a pixel or so to spare. Measured earlier, the rectangle taken next
    // would be in the wrong place.
    ZV_WAIT_TRUE(w->m_wgtPlayControl->mapToGlobal(QPoint(0, w->m_wgtPlayControl->height()))
                     .y() >= w->windowHandle()->screen()->geometry().bottom() - 1);
    // Kept in screen coordinates, because the cursor is moved on the screen and the bar hides
    // later.
    const QRect bar(w->m_wgtPlayControl->mapToGlobal(QPoint(0, 0)), w->m_wgtPlayControl->size());
    QCursor::setPos(bar.center());
    ZV_WAIT_TRUE(w->m_wgtPlayControl->isVisible());
    // Two bar heights above the centre is well outside the bar, whose upper edge is only half a
    // height away.
    QCursor::setPos(bar.center() - QPoint(0, bar.height() * 2));
    ZV_WAIT_TRUE(!w->m_wgtPlayControl->isVisible());
    // Escape leaves full screen and brings list and bar back.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w.get(), &esc);
    EXPECT_FALSE(w->isFullScreenMode());
    EXPECT_TRUE(w->m_pHistoryListWgt->isVisible());
    EXPECT_TRUE(w->m_wgtPlayControl->isVisible());
}

TEST_F(HistoryWindowTest, TrimExportAddsAThreeSecondFileAndOptionallyDropsTheSource)
{
    auto w = open(QHistorySortModelEx::FileTypeAll, clip);
    ModalAnswerer answers;
    // The deletion box is left clear in this first export, so the source must survive it.
    exportClipRange(*w, answers);
    ASSERT_EQ(answers.messages.last(), "Export successfully!");
    // The name is made of the source's base name, "_Trim_" and a number of three digits; the
    // second export below gets 002, as 001 is taken.
    const QString out = homePath() + "/out/video/clip_Trim_001.mp4";
    ASSERT_TRUE(QFileInfo::exists(out));
    // The trim from 2 s to 5 s gives 3 s; the tolerance is one picture at 25 a second.
    EXPECT_NEAR(probedDuration(out), 3.0, 0.04);
    EXPECT_TRUE(rowPaths(*w).contains(out));
    EXPECT_TRUE(QFileInfo::exists(clip));

    // The history file holds the new record like its source.
    const QDomDocument doc = zvtest::loadXml(historyFile());
    // Stays null unless an item with the output's path is found, so the check after the loop tells
    // a record that was never saved from one with wrong values.
    QDomElement added;
    for (QDomElement e = doc.documentElement().firstChildElement("HISTORY_ITEM"); !e.isNull();
         e = e.nextSiblingElement("HISTORY_ITEM"))
        if (e.attribute("FilePath") == out)
            added = e;
    ASSERT_FALSE(added.isNull()) << zvtest::readFile(historyFile()).toStdString();
    EXPECT_EQ(added.attribute("IsNewFile"), "1");
    EXPECT_EQ(added.attribute("MediaType"), "Video");
    EXPECT_EQ(added.attribute("FormatType"), "mp4");

    // Its thumbnail: <appdata>/Temp/<md5 of the output path>.JPG within 60 x 45.
    const QString digest = QString::fromUtf8(
        zvtest::run("python3", {"-c", "import hashlib, sys; print(hashlib.md5(sys.argv[1].encode()).hexdigest())", out})
            .out).trimmed();
    // An MD5 digest has 32 hex digits; any other length means that the helper program did not
    // deliver one, and the path built from it would be pointless.
    ASSERT_EQ(digest.size(), 32);
    const QString thumb = QZVProjectPath::getAppDataPath(QString(), QString()) + "/Temp/" + digest + ".JPG";
    EXPECT_EQ(added.attribute("CoverPath"), thumb);
    // Gives format, width and height in one line. The 320 x 180 clip fitted into 60 x 45 comes to
    // about 60 x 34, so only the upper limits are checked.
    const QString kind = QString::fromUtf8(zvtest::run("identify", {"-format", "%m %w %h", thumb}).out).trimmed();
    const QStringList parts = kind.split(' ');
    ASSERT_EQ(parts.size(), 3) << kind.toStdString();
    EXPECT_EQ(parts[0], "JPEG");
    EXPECT_LE(parts[1].toInt(), 60);
    EXPECT_LE(parts[2].toInt(), 45);

    // With deletion the source row and file go.
    answers.tickDelete = true;
    exportClipRange(*w, answers);
    ASSERT_EQ(answers.messages.last(), "Export successfully!");
    EXPECT_TRUE(QFileInfo::exists(homePath() + "/out/video/clip_Trim_002.mp4"));
    EXPECT_FALSE(QFileInfo::exists(clip));
    EXPECT_FALSE(rowPaths(*w).contains(clip));
    // The quotes make this a search for a whole attribute value, so a longer path that merely
    // contains the clip's path would not count.
    EXPECT_FALSE(zvtest::readFile(historyFile()).contains("\"" + clip + "\""));
}

TEST_F(HistoryWindowTest, FailedAndCancelledExportsKeepEverything)
{
    auto w = open(QHistorySortModelEx::FileTypeAll, clip);
    ModalAnswerer answers;
    // Deletion is asked for in every export made through the button here, so a failed export that
    // still dropped its source would show in the rows and on the disk.
    answers.tickDelete = true;
    // An output folder that cannot exist: a path through a regular file.
    ASSERT_TRUE(zvtest::writeFile(homePath() + "/blocker", "x"));
    // The parent is a plain file, so no folder can be created below it.
    settings->q_outputpath.strVideoOPath = homePath() + "/blocker/video";
    // The rows before any export. Both failures are compared with this list, so it also catches a
    // row added for a file that was never finished.
    const QStringList before = rowPaths(*w);
    exportClipRange(*w, answers);
    // The reason comes with it: here the folder the export goes to.
    EXPECT_TRUE(answers.messages.last().startsWith("Export failed!\nThe output folder " + homePath() + "/blocker/video"))
        << answers.messages.last().toStdString();
    EXPECT_EQ(rowPaths(*w), before);
    EXPECT_TRUE(QFileInfo::exists(clip));

    // A disk that fills half way (a file size limit, where no small file system can be
    // mounted): the engine's own reason is the message's, and the log has it.
    settings->q_outputpath.strVideoOPath = homePath() + "/out/video";
    {
        zvtest::CapturedLog log;
        std::unique_ptr<zvtest::FileSizeLimit> limit;
        // The limit of 24 * 1024 = 24576 bytes starts just before the press, so loading the clip
        // and setting the range are not affected by it.
        exportClipRange(*w, answers, [&]() { limit = std::make_unique<zvtest::FileSizeLimit>(24 * 1024); });
        // Lifted as soon as the notice has come, so the log and whatever is written later are not
        // cut off.
        limit.reset();
        EXPECT_EQ(answers.messages.last().toStdString(), "Export failed!\ncannot write to the output: File too large");
        EXPECT_TRUE(log.text().contains("[KXCodec] cannot write to the output: File too large")) << log.text().toStdString();
        EXPECT_TRUE(log.text().contains("Error: [UI] export failed: cannot write to the output: File too large"));
    }
    EXPECT_EQ(rowPaths(*w), before);
    EXPECT_TRUE(QFileInfo::exists(clip));
    // The part written before the limit struck must be gone; the next export can then take the
    // number 001.
    EXPECT_FALSE(QFileInfo::exists(homePath() + "/out/video/clip_Trim_001.mp4"));

    // Cancelled while it runs: the job is told right after it started, before
    // its end can be shown, so the cancel holds however fast the job ends.
    settings->q_outputpath.strVideoOPath = homePath() + "/out/video";
    w->m_pHistoryListWgt->ClickItemView(rowOf(*w, clip));
    ZV_WAIT_TRUE(w->m_wgtPlay->playDuration() > 0);
    w->m_pHistoryListWgt->GetCurrentSettings()->setTrimTimeNoSeekPlayer(2000000, 5000000);
    // A plain export without a limit. It has to finish first, since the converter that the cancel
    // is tied to exists only after an export has begun.
    w->m_pHistoryListWgt->OnExport(false);  // makes the job
    // The third message: two came from the failed exports above.
    ZV_WAIT_TRUE_FOR(answers.messages.size() == 3, 60000);
    ASSERT_NE(w->m_pHistoryListWgt->converter(), nullptr);
    // The list is the context object, so the connection ends with it. The same converter serves
    // the next export, which is why a connection made now still catches its start.
    QObject::connect(w->m_pHistoryListWgt->converter(), &ZVConverterObject::emitConvertedStart,
                     w->m_pHistoryListWgt, [&]() {
                         // Queued, so the cancel runs when control is back in the event loop and
                         // not in the middle of the start signal. The method is found by its name
                         // at run time; renaming it would break this without a compiler error.
                         QMetaObject::invokeMethod(w->m_pHistoryListWgt, "cancelConvert", Qt::QueuedConnection);
                     });
    // Taken after the successful export, so it includes that export's row; the cancelled job must
    // add nothing to it.
    const QStringList withOne = rowPaths(*w);
    w->m_pHistoryListWgt->OnExport(true);
    ZV_WAIT_TRUE_FOR(answers.messages.size() == 4, 60000);
    EXPECT_EQ(answers.messages.last(), "Export failed!\nThe export was cancelled.");
    EXPECT_EQ(rowPaths(*w), withOne);
    EXPECT_TRUE(QFileInfo::exists(clip));
    // 001 belongs to the export that succeeded, so 002 is the name the cancelled job would have
    // left behind.
    EXPECT_FALSE(QFileInfo::exists(homePath() + "/out/video/clip_Trim_002.mp4"));

    // A range ending before it starts exports nothing.
    ASSERT_NE(w->m_pHistoryListWgt->GetCurrentSettings(), nullptr);
    // The reverse of the range used so far: start at 5 s, end at 2 s.
    w->m_pHistoryListWgt->GetCurrentSettings()->setTrimTimeNoSeekPlayer(5000000, 2000000);
    w->m_pHistoryListWgt->OnExport(false);
    ZV_WAIT_TRUE(answers.messages.size() == 5);
    EXPECT_EQ(answers.messages.last(), "Export failed!\nThe range to export is empty.");
    EXPECT_EQ(rowPaths(*w), withOne);
}

TEST_F(HistoryWindowTest, AudioExportKeepsTheCoverAndTagsReachTheFile)
{
    auto w = open(QHistorySortModelEx::FileTypeAll, tone);
    ModalAnswerer answers;
    answers.newTitle = "After";
    ASSERT_TRUE(w->m_btnTag->isEnabled());
    // The click holds the test until the tag dialog is closed by the answerer, which types the new
    // title and presses OK. The file is probed straight afterwards, so the tag must be written by
    // the time the click returns.
    w->m_btnTag->click();
    EXPECT_EQ(probedTitle(tone), "After");

    ZV_WAIT_TRUE(w->m_wgtPlay->playDuration() > 0);
    // Read before the export, while the source is still the current record.
    const QString sourceCover = w->m_pHistoryListWgt->currentChunk()->Value("CoverPath").toQString();
    EXPECT_FALSE(sourceCover.isEmpty());
    w->m_pHistoryListWgt->GetCurrentSettings()->setTrimTimeNoSeekPlayer(1000000, 3000000);
    w->m_pHistoryListWgt->OnExport(false);
    ZV_WAIT_TRUE_FOR(answers.messages.size() == 1, 60000);
    ASSERT_EQ(answers.messages.last(), "Export successfully!");
    const QString out = homePath() + "/out/audio/tone_Trim_001.mp3";
    ASSERT_TRUE(QFileInfo::exists(out));
    // The record is fetched only if the path is listed, so no invalid index from rowOf is passed
    // on; otherwise the pointer stays null and the check below stops the test.
    QHistoryChunk* added = nullptr;
    for (const QString& p : rowPaths(*w))
        if (p == out)
            added = w->m_pHistoryListWgt->recordOfProxyIndex(rowOf(*w, out));
    ASSERT_NE(added, nullptr);
    // The very same path, not a copy: an audio export goes on using its source's cover, whereas
    // the video export gets a thumbnail named after its own path.
    EXPECT_EQ(added->Value("CoverPath").toQString(), sourceCover);
    EXPECT_EQ(added->Value("MediaType").toQString(), "Audio");
}

TEST_F(HistoryWindowTest, ImageViewerExportsTheDrawnCrop)
{
    auto w = open(QHistorySortModelEx::FileTypeImage, shot);
    ASSERT_TRUE(w->m_wgtImageView->isVisible());
    ModalAnswerer answers;
    QImageControlWgt* bar = w->m_wgtImageViewCtrl;
    // Kept for both directions: editing makes the bar 50 higher for the tool box, and Cancel has
    // to bring it back to this height.
    const int barHeight = bar->height();
    bar->editButton()->click();
    EXPECT_EQ(bar->height(), barHeight + 50);
    QScreenToolBox* box = bar->toolBox();
    ASSERT_TRUE(box->isVisible());
    QZVScreenDrawScene* scene = w->m_wgtImageView->drawWidget()->drawScene();

    // A rectangle drawn with the mouse on the picture.
    QTest::mouseClick(box->shapePicker()->button(QZVItemKind::Rect), Qt::LeftButton);
    QWidget* viewport = w->m_wgtImageView->drawWidget()->drawView()->viewport();
    // Points around the centre of the viewport are used, so the drag starts and ends on the
    // picture however it is placed in the view.
    const QPoint centre = viewport->rect().center();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, centre - QPoint(30, 20));
    // Six steps of (10, 6) from (-30, -20) off the centre end at (30, 16), the point where the
    // button is released.
    for (int i = 1; i <= 6; ++i) {
        // Built by hand so that the left button counts as held during the move, as in a real drag.
        // A move is not caused by a button itself, hence NoButton before it.
        QMouseEvent move(QEvent::MouseMove, centre - QPoint(30, 20) + QPoint(10 * i, 6 * i), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, centre + QPoint(30, 16));
    ZV_WAIT_EQ(scene->drawItemCount(), 1);

    // A crop of 50 x 30 picture pixels.
    QTest::mouseClick(box->shapePicker()->button(QZVItemKind::ClipRect), Qt::LeftButton);
    QZVGraphicsPictureItem* picture = scene->getPictureItem();
    ASSERT_NE(picture->getClipItem(), nullptr);
    // Set directly and not dragged, so the crop is exact in picture pixels whatever scale the view
    // uses. It runs from (20, 20) to (70, 50), inside the 120 x 80 picture.
    picture->getClipItem()->setRect(QRectF(20, 20, 50, 30));
    ZV_WAIT_TRUE(box->exportButton()->isEnabled());

    box->exportButton()->click();
    ZV_WAIT_TRUE(answers.messages.size() == 1);
    EXPECT_EQ(answers.messages.last(), "Export successfully!");
    const QStringList made = QDir(homePath() + "/out/shots").entryList({"ScreenCapture_*"}, QDir::Files);
    ASSERT_EQ(made.size(), 1);
    // The picture is a PNG, but the extension follows the snapshot format from SetUp, in lower
    // case.
    EXPECT_TRUE(QRegularExpression("^ScreenCapture_\\d{17}\\.jpg$").match(made.first()).hasMatch())
        << made.first().toStdString();
    const QString out = homePath() + "/out/shots/" + made.first();
    // The size of the crop itself, so neither the view's scale nor the whole picture went into the
    // file.
    EXPECT_EQ(QString::fromUtf8(zvtest::run("identify", {"-format", "%w %h", out}).out).trimmed(), "50 30");
    QHistoryChunk* added = w->m_pHistoryListWgt->recordOfProxyIndex(rowOf(*w, out));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Value("FormatType").toQString(), "jpg");
    EXPECT_EQ(added->Value("MediaType").toQString(), "Image");

    // Cancel restores the plain picture and hides the tool box.
    box->cancelButton()->click();
    // The drawn rectangle counted as 1 before; none may be left after Cancel.
    EXPECT_EQ(scene->drawItemCount(), 0);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(bar->height(), barHeight);
}
