// The editing dialog on the real engine and player manager over files made
// with ffmpeg: layout, pages by file kind, OK's signals, snapshots and the
// snapshot menu.
#include "KxTestMedia.h"
#include "QAudioTagForm.h"
#include "QCaptureSettingDlg.h"
#include "QZVComboBox.h"
#include "QBaseAudioDataWidget.h"
#include "QMediaElementWindow.h"
#include "QMediaForm.h"
#include "QMessageOpacityForm.h"
#include "QTrimOperationForm.h"
#include "QVEDualSlider.h"
#include "QVedioEditSettingXml.h"
#include "QVideoEditTag.h"
#include "QVideoEditingDlg.h"
#include "QVideoEditingSettings.h"
#include "QZVBaseButton.h"
#include "QZVLineEdit.h"
#include "QZVMessageBox.h"
#include "ZVPlayerManager.h"
#include "ZvSkinFonts.h"
#include "ZvSystemServices.h"
#include "ZvTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Drives the real editing dialog over ten-second generated clips and checks its geometry, page
// state, signals and the files it leaves on disk. The clip helpers feed setVideoFile, show() or
// exec() then opens the file, and the tests press the dialog's own buttons and read the result
// back through its accessors, ffprobe or identify. Snapshot folder and format live in static
// settings shared by the tests, so the fixture resets both before each of its tests. Where exec()
// is used, the clicks are queued beforehand with a zero timer, because exec() does not return
// until the dialog is closed.
QString editDlgH264()
{
    return kxtest::media("edit_h264_10s.mp4", {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=10",
                                               "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
}

QString editDlgSineMp3(const QString& name)
{
    const QString made = kxtest::media("edit_sine10.mp3", {"-f", "lavfi", "-i", "sine=frequency=440:duration=10",
                                                           "-c:a", "libmp3lame", "-b:a", "64k"});
    // A private copy: tags may be written into it.
    const QString copy = QDir::homePath() + "/" + name;
    // QFile::copy refuses to overwrite, so a copy from an earlier run must go first or its old
    // tags would stay in the file.
    QFile::remove(copy);
    QFile::copy(made, copy);
    // The copy inherits the permissions of its source; owner write access is set explicitly so
    // that tags can be saved into it.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    return copy;
}

// Gives each test an empty snapshot folder and known snapshot settings, which lets a test expect
// exactly one file after a snapshot.
class EditingDialogTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        zvLoadSkinFonts();
        // QSignalSpy keeps signal arguments as QVariants, so the tag struct has to be a registered
        // metatype before a spy watches emitAudioTagChange.
        qRegisterMetaType<VEAudioTagInfo>("VEAudioTagInfo");
    }
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so neither the
        // folder nor the settings are touched without ffmpeg.
        if (kxtest::mediaDir().isEmpty())
            GTEST_SKIP() << "no ffmpeg";
        shots = QDir::homePath() + "/shots";
        // Removed and created again rather than just created: files of the previous test would
        // otherwise be counted as new snapshots.
        QDir(shots).removeRecursively();
        QDir().mkpath(shots);
        QVedioEditSettingXml::setCaptrueImaPath(shots);
        QVedioEditSettingXml::setCaptureImgSuffix("PNG");
    }
    QString shots;
};

// Clicks Snapshot until the player has a picture to give (a frame must be decoded first).
QStringList editDlgSnapshotFiles(QVideoEditingDlg& dlg, const QString& folder)
{
    QStringList files;
    QElapsedTimer clock;
    clock.start();
    // Stops at the first file, so a good run leaves exactly one. A click that yields nothing is
    // repeated after 100 ms of event handling; after 15 seconds the empty list is returned and the
    // caller's size check fails.
    while (files.isEmpty() && clock.elapsed() < 15000) {
        dlg.trimForm()->m_btnSnapshot->click();
        zvtest::pumpEvents(100);
        files = QDir(folder).entryList(QDir::Files);
    }
    return files;
}

}  // namespace

// Uses no fixture and no media, because the path given here is only stored: the dialog is never
// shown. What counts is that names and argument types can be resolved at run time, where a rename
// would still compile but break the caller.
TEST(EditingDialogRoute, OffersWhatTheHistoryListCallsByName)
{
    zvLoadSkinFonts();
    QVideoEditingDlg dlg;
    // invokeMethod returns false when no invokable method has this name and these argument types.
    EXPECT_TRUE(QMetaObject::invokeMethod(&dlg, "setHiddenTag", Qt::DirectConnection, Q_ARG(int, 2)));
    EXPECT_TRUE(QMetaObject::invokeMethod(&dlg, "setVideoFile", Qt::DirectConnection, Q_ARG(QString, "/x/y.mp4"),
                                          Q_ARG(uint, 0u), Q_ARG(uint, 0u)));
    // indexOfSignal wants the normalized signature, without spaces or parameter names, and gives
    // -1 if there is none.
    for (const char* signal : {"emitConvertFile(VEEditConfig)", "emitAudioTagChange(VEAudioTagInfo,QString)",
                               "emitMediaCoverImage(QImage)"})
        EXPECT_GE(dlg.metaObject()->indexOfSignal(signal), 0) << signal;
    // Nothing is opened before the first show.
    EXPECT_EQ(dlg.windowTitle(), "Video Edit");

    // The trimmed length as hours, minutes and seconds.
    struct Case { uint64_t end; const char* text; };
    // Times are in microseconds: 3725000000 is 3725 s, or 1 h 2 min 5 s. The second case is 360000
    // s and shows that hours run on past 24 and may take three digits.
    for (const Case& c : {Case{3725000000ull, "01:02:05"}, Case{360000000000ull, "100:00:00"}}) {
        dlg.editSettings()->setTrimTimeNoSeekPlayer(0, c.end);
        EXPECT_EQ(dlg.getTrimTimeLength(), c.text);
    }
    // Without the player the settings no longer ask it.
    dlg.hideMediaForm();
    EXPECT_EQ(dlg.playerManager(), nullptr);
    // An end of 0 is also what a trim up to the right end reports on OK; with no player left it
    // gives a length of zero.
    dlg.editSettings()->setTrimTimeNoSeekPlayer(0, 0);
    EXPECT_EQ(dlg.getTrimTimeLength(), "00:00:00");
}

TEST_F(EditingDialogTest, VideoFileLayoutPagesAndKeys)
{
    QVideoEditingDlg dlg;
    // There are only tabs 0 and 1, so index 2 hides neither of them.
    dlg.setHiddenTag(2);
    dlg.setVideoFile(editDlgH264(), 0, 0);
    dlg.show();
    zvtest::pumpEvents(100);

    EXPECT_EQ(dlg.size(), QSize(686, 540));
    ASSERT_EQ(dlg.tabStrip()->tabCount(), 2);
    EXPECT_FALSE(dlg.tabStrip()->tabButton(1)->isHidden());
    EXPECT_TRUE(dlg.tabStrip()->tabButton(0)->isChecked());
    // The tag tab stays visible for a video but cannot be chosen; an audio file enables it.
    EXPECT_FALSE(dlg.tabStrip()->tabButton(1)->isEnabled());
    EXPECT_EQ(dlg.currentPage(), 0);
    EXPECT_EQ(dlg.trimForm()->geometry(), QRect(6, 398, 674, 86));
    // The buttons keep equal gaps of 15: OK ends at 516 + 70 = 586, Cancel starts at 601 and ends
    // at 671 in a dialog 686 wide.
    EXPECT_EQ(dlg.m_btnOK->geometry(), QRect(516, 501, 70, 28));
    EXPECT_EQ(dlg.m_btnCancel->geometry(), QRect(601, 501, 70, 28));
    // The media area ends at 47 + 351 = 398, exactly where the trim form begins. The tag page
    // starts at the same top edge but reaches down to 490, over the space of both.
    EXPECT_EQ(dlg.mediaForm()->geometry(), QRect(0, 47, 686, 351));
    EXPECT_EQ(dlg.tagForm()->geometry(), QRect(0, 47, 686, 443));
    EXPECT_TRUE(dlg.trimForm()->m_btnSnapshot->isEnabled());
    EXPECT_FALSE(dlg.mediaForm()->videoSurface()->isHidden());
    EXPECT_TRUE(dlg.mediaForm()->waveform()->isHidden());
    EXPECT_EQ(dlg.windowTitle(), "Edit - edit_h264_10s.mp4");

    VEEditConfig config;
    dlg.getEditConfig(config);
    // setVideoFile was given 0 by 0, so these values are the clip's own size.
    EXPECT_EQ(config.resolutionWidth, 320);
    EXPECT_EQ(config.resolutionHeight, 240);
    EXPECT_TRUE(config.chapterList.isEmpty());

    // QDialog normally rejects on Escape, which would hide it. The result is 0 both for a fresh
    // and for a rejected dialog, so the visibility check is the one that tells them apart.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&dlg, &escape);
    zvtest::pumpEvents(50);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), 0);
}

// Settings handed over before the first show must survive it, and a second show must not seed them
// again or send another cover image.
TEST_F(EditingDialogTest, FirstShowSeedsTheSettingsOnce)
{
    QVideoEditingDlg dlg;
    VEEditConfig given;
    VEChapterInfo chapter;
    chapter.title = "Kept";
    chapter.text = "Kept, 00:00:00-00:00:05";
    chapter.endTime = 5000000;
    given.chapterList = {chapter};
    dlg.setEditConfig(given);
    // A size other than zero wins over the clip's 320 by 240, as the config read back below shows.
    dlg.setVideoFile(editDlgH264(), 160, 120);
    // The spy has to be in place before show(), since the cover is sent as a result of the first
    // show.
    QSignalSpy covers(&dlg, &QVideoEditingDlg::emitMediaCoverImage);
    dlg.show();
    zvtest::pumpEvents(50);
    dlg.hide();
    dlg.show();
    ASSERT_EQ(covers.size(), 1);
    EXPECT_FALSE(covers.at(0).at(0).value<QImage>().isNull());
    VEEditConfig config;
    dlg.getEditConfig(config);
    EXPECT_EQ(config.resolutionWidth, 160);
    EXPECT_EQ(config.resolutionHeight, 120);
    ASSERT_EQ(config.chapterList.size(), 1);
    EXPECT_EQ(config.chapterList[0].title, QByteArray("Kept"));
}

TEST_F(EditingDialogTest, AudioFileEnablesTagsAndShowsTheWaveform)
{
    QVideoEditingDlg dlg;
    dlg.setVideoFile(editDlgSineMp3("wave.mp3"), 0, 0);
    dlg.show();
    zvtest::pumpEvents(100);
    EXPECT_TRUE(dlg.tabStrip()->tabButton(1)->isEnabled());
    EXPECT_FALSE(dlg.trimForm()->m_btnSnapshot->isEnabled());
    EXPECT_FALSE(dlg.trimForm()->m_btnSnapshotMenu->isEnabled());
    QMediaForm* media = dlg.mediaForm();
    EXPECT_TRUE(media->videoSurface()->isHidden());
    EXPECT_FALSE(media->waveform()->isHidden());
    EXPECT_EQ(media->waveform()->pos(),
              QPoint((media->width() - media->waveform()->width()) / 2, (media->height() - media->waveform()->height()) / 2));

    // Levels of the playing sine reach the bars. The waveform draws its bars
    // once per new block, so the grab is taken as a block arrives.
    QImage shot;
    QAudioDataWidget* wave = media->waveform();
    QObject::connect(dlg.playerManager(), &ZVPlayerManager::emitAudioData, &dlg,
                     [&](unsigned char* data, int) {
                         // Keeps only the first usable grab. The middle column must be above zero,
                         // so blocks that arrive before the tone has raised the bars are passed
                         // over.
                         if (shot.isNull() && data && wave->columnValue(wave->columnCount() / 2) > 0)
                             shot = media->grab().toImage();
                     },
                     Qt::DirectConnection);
    QTRY_VERIFY_WITH_TIMEOUT(!shot.isNull(), 20000);
    EXPECT_EQ(shot.pixelColor(8, 8), QColor(0, 0, 0));
    // Counts pixels of the exact bar colour inside a 6 pixel margin; asking for more than 50 keeps
    // a few stray pixels from passing as bars.
    int bars = 0;
    for (int y = 6; y < shot.height() - 6; ++y)
        for (int x = 6; x < shot.width() - 6; ++x)
            bars += shot.pixelColor(x, y) == QColor(253, 94, 105);
    EXPECT_GT(bars, 50);

    // The tag page alone on tab 1.
    dlg.tabStrip()->tabButton(1)->click();
    EXPECT_EQ(dlg.currentPage(), 1);
    EXPECT_TRUE(dlg.trimForm()->isHidden());
    EXPECT_TRUE(dlg.mediaForm()->isHidden());
    EXPECT_FALSE(dlg.tagForm()->isHidden());
}

// Each case gets its own dialog and records the signals in arrival order. Comparing the lists
// therefore checks both which signals come and that the tags come before the conversion. With
// nothing changed, OK still accepts but emits neither.
TEST_F(EditingDialogTest, OkEmitsTheTrimAfterChangedTags)
{
    struct Case { bool trim; bool tags; QStringList expected; };
    const Case cases[] = {
        {true, false, {"convert"}},
        {true, true, {"tags", "convert"}},
        {false, false, {}},
    };
    for (const Case& c : cases) {
        QVideoEditingDlg dlg;
        dlg.setVideoFile(editDlgH264(), 0, 0);
        QStringList order;
        VEEditConfig converted;
        QObject::connect(&dlg, &QVideoEditingDlg::emitConvertFile, [&](VEEditConfig config) {
            order << "convert";
            converted = config;
        });
        QObject::connect(&dlg, &QVideoEditingDlg::emitAudioTagChange, [&](VEAudioTagInfo tags, QString) {
            order << "tags";
            EXPECT_EQ(tags.title, QByteArray("Edited"));
        });
        QTimer::singleShot(0, &dlg, [&]() {
            if (c.trim) {
                // Start handle at 0.25, end handle at the right end, Trim, then OK.
                dlg.trimForm()->m_TrimDSlider->setStartValue(25);
                // The slider is set in hundredths and read back as a fraction, so 25 becomes 0.25.
                EXPECT_EQ(dlg.trimForm()->m_TrimDSlider->getStartValue(), 0.25f);
                dlg.trimForm()->m_btnTrim->click();
            }
            if (c.tags)
                dlg.tagForm()->m_editTitle->setText("Edited");
            dlg.m_btnOK->click();
        });
        EXPECT_EQ(dlg.exec(), 1);
        EXPECT_EQ(order, c.expected) << c.trim << c.tags;
        if (c.trim) {
            // A quarter of the ten-second clip is 2.5 s, or 2500000 microseconds. The end handle
            // was left at the right end, which is reported as 0 and not as 10000000.
            EXPECT_EQ(converted.trimStartTime, 2500000u);
            EXPECT_EQ(converted.trimEndTime, 0u);
            EXPECT_TRUE(converted.isTrim);
        }
    }
}

// Without a trim, OK itself saves the tags into the file. Success is one signal and a title that
// ffprobe can read; failure is a message box and no signal, yet both end in an accepted dialog.
TEST_F(EditingDialogTest, TagsWithoutTrimAreWrittenOrTheFailureShown)
{
    const QString path = editDlgSineMp3("tags.mp3");
    {
        QVideoEditingDlg dlg;
        dlg.setVideoFile(path, 0, 0);
        QSignalSpy tags(&dlg, &QVideoEditingDlg::emitAudioTagChange);
        QTimer::singleShot(0, &dlg, [&]() {
            dlg.tagForm()->m_editTitle->setText("Written");
            dlg.m_btnOK->click();
        });
        EXPECT_EQ(dlg.exec(), 1);
        EXPECT_EQ(tags.size(), 1);
        const QJsonObject probed = kxtest::ffprobe(path);
        EXPECT_EQ(probed["format"].toObject()["tags"].toObject()["title"].toString(), "Written");
    }
    // A file that cannot be written: an error box, no signal, still accepted.
    const QString lockedPath = editDlgSineMp3("gone.mp3");
    QVideoEditingDlg dlg;
    dlg.setVideoFile(lockedPath, 0, 0);
    QSignalSpy tags(&dlg, &QVideoEditingDlg::emitAudioTagChange);
    bool boxShown = false;
    // Set up before exec(), because the box opens inside the OK click and blocks it until somebody
    // closes the box.
    zvtest::answerNextModal<QZVMessageBox>([&](QZVMessageBox* box) {
        boxShown = true;
        box->close();
    });
    QTimer::singleShot(0, &dlg, [&]() {
        dlg.tagForm()->m_editTitle->setText("Lost");
        // The file is gone by the time of OK; permissions would not stop a
        // test run as root.
        QFile::remove(lockedPath);
        // A directory of the same name keeps the path from being created anew as a file: it cannot
        // be opened for writing, even by root.
        QDir().mkpath(lockedPath);
        dlg.m_btnOK->click();
    });
    EXPECT_EQ(dlg.exec(), 1);
    EXPECT_EQ(tags.size(), 0);
    EXPECT_TRUE(boxShown);
}

TEST_F(EditingDialogTest, SnapshotsGoToTheChosenFolderInASafeFormat)
{
    {
        // The format comes from the snapshot settings dialog of the menu.
        QVedioEditSettingXml::setCaptureImgSuffix("JPG");
        QVideoEditingDlg dlg;
        dlg.setVideoFile(editDlgH264(), 0, 0);
        dlg.show();
        EXPECT_EQ(dlg.snapshotFormat(), "JPG");
        // The handler is registered first because trigger() only returns once the settings dialog
        // has been answered.
        zvtest::answerNextModal<QCaptureSettingDlg>([](QCaptureSettingDlg* settings) {
            settings->m_cmbFormat->setCurrentIndex(1);
            settings->m_btnOk->click();
        });
        dlg.settingsAction()->trigger();
        EXPECT_EQ(dlg.snapshotFormat(), "PNG");
        EXPECT_EQ(dlg.snapshotFolder(), shots);
        const QStringList files = editDlgSnapshotFiles(dlg, shots);
        ASSERT_EQ(files.size(), 1);
        EXPECT_TRUE(QRegularExpression("^ScreenCapture_\\d{17}\\.png$").match(files[0]).hasMatch()) << files[0].toStdString();
        // identify looks at the content, so a JPEG merely named .png would fail. The size is that
        // of the clip's frame, not of the widget showing it.
        const zvtest::RunResult id = zvtest::run("identify", {"-format", "%m %w %h", shots + "/" + files[0]});
        EXPECT_EQ(QString::fromUtf8(id.out).trimmed(), "PNG 320 240");
        ASSERT_NE(dlg.toast(), nullptr);
        EXPECT_EQ(dlg.toast()->m_lblText->text(), "Snapshot successfully!");

        // Open Folder reveals the snapshot folder (queued).
        QString revealed;
        ZvFileReveal::setBackend([&](const QString& p) {
            revealed = p;
            return true;
        });
        dlg.openFolderAction()->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!revealed.isEmpty(), 5000);
        // The backend is static and its lambda refers to the local string above, so it must be
        // taken out before this block ends.
        ZvFileReveal::setBackend(nullptr);
        EXPECT_EQ(QDir(revealed).absolutePath(), QDir(shots).absolutePath());
    }
    // The next block expects exactly one file again, so the PNG just taken has to go.
    QDir(shots).removeRecursively();
    QDir().mkpath(shots);
    {
        // A stored suffix that is no image format never reaches the path.
        QVedioEditSettingXml::setCaptureImgSuffix("../x");
        QVideoEditingDlg dlg;
        dlg.setVideoFile(editDlgH264(), 0, 0);
        dlg.show();
        const QStringList files = editDlgSnapshotFiles(dlg, shots);
        ASSERT_EQ(files.size(), 1);
        EXPECT_TRUE(files[0].endsWith(".jpg")) << files[0].toStdString();
        const zvtest::RunResult id = zvtest::run("identify", {"-format", "%m", shots + "/" + files[0]});
        EXPECT_EQ(QString::fromUtf8(id.out).trimmed(), "JPEG");
        // Home is the parent of the shots folder, so a file led upwards by the stored suffix would
        // turn up here.
        EXPECT_EQ(QDir(QDir::homePath()).entryList({"*.jpg", "x*"}, QDir::Files).size(), 0);
    }
    {
        // A missing folder: the message, no file.
        const QString missing = QDir::homePath() + "/no/such/folder";
        QVedioEditSettingXml::setCaptrueImaPath(missing);
        QVideoEditingDlg dlg;
        dlg.setVideoFile(editDlgH264(), 0, 0);
        dlg.show();
        // One click is enough, since the folder message does not wait for a decoded frame. Unlike
        // the snapshot settings dialog, this path does not create the folder.
        dlg.trimForm()->m_btnSnapshot->click();
        ASSERT_NE(dlg.toast(), nullptr);
        EXPECT_EQ(dlg.toast()->m_lblText->text(), "\"" + missing + "\"is not exists");
        EXPECT_FALSE(QDir(missing).exists());
    }
}
