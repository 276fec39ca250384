// The recording road of the main widget with the real engine under the test
// display and sound server: the toolbar's cut gives two playable files, and
// the shut-down completion asks first and writes the settings before the
// power request, which goes to a recording backend.
#include "AppIdentity.h"
#include "QMainWgt.h"
#include "QProjectConfig.h"
#include "QProjectSetting.h"
#include "QRecordingToolbarWgt.h"
#include "QShutdownTipsDlg.h"
#include "QZVBaseButton.h"
#include "QZVProjectSetting.h"
#include "ZvSystemServices.h"
#include "ZvTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimer>

namespace {

class RoadX11Test : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        ZV_REQUIRE_DISPLAY();
        ZV_REQUIRE_PULSE();
        ZV_REQUIRE_PROGRAM("ffprobe");
        TempHomeTest::SetUp();
        zvapp::setupIdentity();
        m_settings = new QProjectSetting();
        m_settings->InitValues();
        m_settings->loadAppPath(); // the program's own settings file
        QZVProjectSetting::projectInstance()->setProDataConfig(m_settings);
        m_settings->q_general.bShowCount = false;
        m_settings->q_general.bOpenHistory = false;
        m_settings->q_general.bWarningHideToolbar = false;
        m_settings->q_general.bWarningExcludeFailed = false;
        m_out = QDir::homePath() + "/out";
        m_settings->q_outputpath.strVideoOPath = m_out;
        m_settings->q_record.posRec = QPoint(100, 100);
        m_settings->q_record.szRec = QSize(320, 240);
        m_settings->q_record.bSystemAudio = true;
    }
    void TearDown() override
    {
        ZvPower::setBackend(nullptr);
        delete m_widget;
        m_widget = nullptr;
        delete m_host;
        m_host = nullptr;
        QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);
        TempHomeTest::TearDown();
    }
    void build()
    {
        m_host = new QWidget();
        m_host->resize(900, 284);
        m_widget = new QMainWgt(ProjectMode_Full, m_host);
        m_widget->setGeometry(8, 30, 884, 246);
        m_host->show();
        QTest::qWait(200);
    }
    QStringList recordings() const { return QDir(m_out).entryList({"REC_*"}, QDir::Files, QDir::Name); }
    int historyEntries() const
    {
        return zvtest::readFile(QZVProjectPath::getAppDataPath() + "/RecordHistory.xml").count("<HISTORY_ITEM");
    }
    // Lets the engine record for a while; the files are only checked for being playable.
    static void recordABit() { QTest::qWait(1500); }

    QProjectSetting* m_settings = nullptr;
    QWidget* m_host = nullptr;
    QMainWgt* m_widget = nullptr;
    QString m_out;
};

double probedDuration(const QString& file, QStringList* codecs)
{
    const zvtest::RunResult r = zvtest::run(
        "ffprobe", {"-v", "error", "-show_entries", "stream=codec_name:format=duration", "-of", "json", file}, 20000);
    const QJsonObject root = QJsonDocument::fromJson(r.out).object();
    for (const QJsonValue& s : root.value("streams").toArray())
        *codecs << s.toObject().value("codec_name").toString();
    return root.value("format").toObject().value("duration").toString().toDouble();
}

} // namespace

TEST_F(RoadX11Test, ToolbarCutGivesTwoPlayableFilesAndTwoHistoryEntries)
{
    build();
    m_widget->OnBtnRecord();
    ASSERT_EQ(RecordState_Recording, m_widget->GetRecordState());
    auto* cut = m_widget->recordingToolbar()->findChild<QZVBaseButton*>("m_btnCut");
    ASSERT_TRUE(cut);
    recordABit();
    cut->click();
    EXPECT_EQ(RecordState_Recording, m_widget->GetRecordState());
    EXPECT_EQ(1, historyEntries());
    recordABit();
    m_widget->OnTrayStopRecord();
    EXPECT_EQ(RecordState_Stopped, m_widget->GetRecordState());
    const QStringList files = recordings();
    ASSERT_EQ(2, files.size()) << files.join(", ").toStdString();
    for (const QString& f : files) {
        SCOPED_TRACE(f.toStdString());
        QStringList codecs;
        EXPECT_GT(probedDuration(m_out + "/" + f, &codecs), 0.5);
        EXPECT_EQ((QStringList{"h264", "aac"}), codecs);
    }
    EXPECT_EQ(2, historyEntries());
}

TEST_F(RoadX11Test, ShutDownCompletionAsksAndSavesBeforeThePowerRequest)
{
    m_settings->q_autostop.bAutoStop = true;
    m_settings->q_autostop.eStopMode = 0;
    m_settings->q_autostop.nLength = 1000;
    m_settings->q_autostop.eRecordComplete = 3;
    build();
    const QString settingsFile = QZVProjectPath::getAppDataPath() + "/ProjectDatas.xml";
    QStringList calls;
    ZvPower::setBackend([&](ZvPower::Action a) {
        // What the file says at the moment of the request.
        const bool saved = zvtest::readFile(settingsFile).contains("<q_autostop.bAutoStop>0</q_autostop.bAutoStop>");
        calls << QString("%1 saved=%2").arg(a == ZvPower::PowerOff ? "poweroff" : "suspend").arg(saved);
        return true;
    });

    for (const QString& answer : {QString("Cancel"), QString("Shut down")}) {
        SCOPED_TRACE(answer.toStdString());
        calls.clear();
        QFile::remove(settingsFile);
        m_settings->q_autostop.bAutoStop = true;
        QString message;
        QTimer answerer;
        QObject::connect(&answerer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QShutdownTipsDlg*>(QApplication::activeModalWidget());
            if (!box)
                return;
            message = box->getMessage();
            for (QZVBaseButton* b : box->buttons()) {
                if (b->text() == answer)
                    b->click();
            }
        });
        answerer.start(50);
        m_widget->OnBtnRecord();
        ASSERT_EQ(RecordState_Recording, m_widget->GetRecordState());
        // The length rule stops the recording; the notice runs inside that stop.
        QTRY_VERIFY_WITH_TIMEOUT(m_widget->GetRecordState() == RecordState_Stopped && !message.isEmpty(), 20000);
        QTest::qWait(100);
        EXPECT_EQ("Computer will shut down after 30 seconds.", message.toStdString());
        if (answer == "Cancel")
            EXPECT_TRUE(calls.isEmpty()) << calls.join(", ").toStdString();
        else
            EXPECT_EQ("poweroff saved=1", calls.join(", ").toStdString());
    }
}
