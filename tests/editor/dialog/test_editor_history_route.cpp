// The history list's edit route with the real editing dialog: a trim chosen
// in the editor comes back as an exported file of that length, probed with
// ffprobe.
#include "KxTestMedia.h"
#include "QHistoryChunk.h"
#include "QHistoryListWgtEx.h"
#include "QHistoryManager.h"
#include "QProjectConfig.h"
#include "QProjectSetting.h"
#include "QZVProjectSetting.h"
#include "QHistoryModel.h"
#include "QTrimOperationForm.h"
#include "QVEDualSlider.h"
#include "QVideoEditingDlg.h"
#include "QZVBaseButton.h"
#include "QZVMessageBox.h"
#include "ZvSkinFonts.h"
#include "ZvTestSupport.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

// Runs the whole edit route: a history file with one video record is written, the list loads it,
// and editItem opens the editor, whose OK starts an export. The steps depend on their order,
// because the record must be on disk before the list is built, and the output folder, dialog
// factory and modal handlers must be set before editItem. The export outlasts that call, so the
// test waits for the finish signal before it looks at the output.
TEST(EditorHistoryRoute, TrimInTheEditorExportsTheRange)
{
    KX_REQUIRE_FFMPEG();
    zvLoadSkinFonts();
    const QString made = kxtest::media("route_h264_10s.mp4", {"-f", "lavfi", "-i",
                                                              "testsrc2=size=320x240:rate=25:duration=10", "-c:v",
                                                              "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    const QString clip = QDir::homePath() + "/media/clip.mp4";
    QDir().mkpath(QDir::homePath() + "/media");
    ASSERT_TRUE(QFile::copy(made, clip));
    {
        QHistoryManager writer;
        // With automatic saving off, the file is written by the explicit SaveHistory below.
        writer.SetSaveAuto(false);
        auto* record = new QHistoryChunk(false);
        record->SetValue("FilePath", QNodeValue(clip));
        record->SetValue("MediaType", QNodeValue(QString("Video")));
        record->SetValue("FormatType", QNodeValue(QString("mp4")));
        record->SetValue("CreateTime", QNodeValue((unsigned long long)100));
        record->SetValue("FileSize", QNodeValue((unsigned long long)QFileInfo(clip).size()));
        writer.AddHistoryItem(record, false);
        ASSERT_TRUE(writer.SaveHistory(QZVProjectPath::getAppDataPath(QString(), QString()) + "/RecordHistory.xml"));
    }

    // Exports go to the output folder of the settings.
    auto* settings = new QProjectSetting;  // the settings holder owns it
    settings->loadAppPath();
    QZVProjectSetting::projectInstance()->setProDataConfig(settings);
    const QString outFolder = QDir::homePath() + "/out/video";
    // Set after the hand-over, which works because the holder keeps this same object.
    settings->q_outputpath.strVideoOPath = outFolder;
    QDir().mkpath(outFolder);

    QHistoryListWgtEx::setEditDialogFactory([](QWidget* parent) -> QDialog* { return new QVideoEditingDlg(parent); });
    QHistoryListWgtEx list;
    ASSERT_EQ(list.sortModel()->rowCount(), 1);
    QSignalSpy finished(&list, &QHistoryListWgtEx::emitConvertFinish);
    QString editedFile;
    zvtest::answerNextModal<QVideoEditingDlg>([&](QVideoEditingDlg* dlg) {
        editedFile = dlg->windowTitle();
        // 25 on the slider means 0.25, a start at 2.5 s of the ten; OK takes it without a click on
        // Trim.
        dlg->trimForm()->m_TrimDSlider->setStartValue(25);
        dlg->m_btnOK->click();
    });
    QStringList messages;
    zvtest::whenModal([&](QWidget* w) {
        // False for other modals, such as the editor itself, which the handler above answers.
        auto* box = qobject_cast<QZVMessageBox*>(w);
        if (!box)
            return false;
        messages << box->getMessage();
        box->close();
        return true;
    });
    list.editItem(list.sortModel()->index(0, 1));
    // The factory is static and would otherwise carry over into later tests.
    QHistoryListWgtEx::setEditDialogFactory(nullptr);
    EXPECT_EQ(editedFile, "Edit - clip.mp4");
    QTRY_VERIFY_WITH_TIMEOUT(finished.size() == 1, 60000);
    EXPECT_EQ(messages, QStringList{"Export successfully!"})
        << zvtest::readFile(QZVProjectPath::getAppDataPath(QString(), QString()) + "/log.txt").toStdString();

    QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);
    const QString out = outFolder + "/clip_Trim_001.mp4";
    ASSERT_TRUE(QFileInfo::exists(out));
    const double seconds = kxtest::ffprobe(out)["format"].toObject()["duration"].toString().toDouble();
    // 10 s less the 2.5 s cut off leaves 7.5 s. The tolerance of 0.1 s is two and a half frames at
    // 25 per second.
    EXPECT_NEAR(seconds, 7.5, 0.1);
}
