// The audio input panel against the test sound server (a null sink as the
// speaker): the default output while it lives, the microphone list, the
// monitored output's volume and a tone lighting the system meter.
#include "QLumpProgress.h"
#include "QProjectSetting.h"
#include "QRecordAudioObject.h"
#include "QSwitchButtonOnOff.h"
#include "QZVComboBox.h"
#include "QZVProjectSetting.h"
#include "SelectRecordInputWgt.h"
#include "ZvTestSupport.h"

#include <QProcess>
#include <QTest>

namespace {

QString pactlText(const QStringList& args)
{
    qputenv("LC_ALL", "C");
    return QString::fromUtf8(zvtest::run("pactl", args).out).trimmed();
}

class InputPanelPulse : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        ZV_REQUIRE_PULSE();
        m_speaker = pactlText({"get-default-sink"});
        if (m_speaker == "zv_dozozed_aruvud")
            m_speaker = "zv_test_sink";
        m_settings = new QProjectSetting();
        m_settings->InitValues();
        QZVProjectSetting::projectInstance()->setProDataConfig(m_settings);
        m_micModule = pactlText({"load-module", "module-null-source", "source_name=zv_panel_mic",
                                 "description=PanelMic"});
    }
    void TearDown() override
    {
        if (!m_micModule.isEmpty())
            pactlText({"unload-module", m_micModule});
        if (!m_speaker.isEmpty())
            pactlText({"set-default-sink", m_speaker});
        QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);
        TempHomeTest::TearDown();
    }

    QString m_speaker;
    QString m_micModule;
    QProjectSetting* m_settings = nullptr;
};

} // namespace

TEST_F(InputPanelPulse, VirtualDeviceIsTheOutputWhileThePanelLives)
{
    for (bool leftByCrash : {false, true}) {
        if (leftByCrash) // a run before ended with the virtual device as the default
            pactlText({"set-default-sink", "zv_dozozed_aruvud"});
        auto* panel = new SelectRecordInputWgt(nullptr);
        EXPECT_EQ("zv_dozozed_aruvud", pactlText({"get-default-sink"})) << leftByCrash;
        EXPECT_FALSE(panel->savedOutputDevice().contains("DOZozed Aruvud"));

        QStringList mics;
        for (int i = 0; i < panel->micCombo()->count(); ++i)
            mics << panel->micCombo()->itemText(i);
        EXPECT_TRUE(mics.contains("PanelMic")) << mics.join("|").toStdString();
        for (const QString& m : mics) {
            EXPECT_FALSE(m.contains("DOZozed Aruvud")) << m.toStdString();
            EXPECT_FALSE(m.startsWith("Monitor of")) << m.toStdString();
        }
        delete panel;
        EXPECT_EQ(m_speaker, pactlText({"get-default-sink"})) << leftByCrash;
    }
}

TEST_F(InputPanelPulse, DeviceVolumeFollowsTheMonitoredOutput)
{
    SelectRecordInputWgt panel(nullptr);
    ASSERT_FALSE(panel.monitoredOutputDevice().isEmpty());
    pactlText({"set-sink-volume", m_speaker, "50%"});
    pactlText({"set-sink-mute", m_speaker, "0"});
    EXPECT_FLOAT_EQ(50.0f, panel.getDeviceVolume());
    pactlText({"set-sink-mute", m_speaker, "1"});
    EXPECT_FLOAT_EQ(0.0f, panel.getDeviceVolume());
    pactlText({"set-sink-mute", m_speaker, "0"});
    pactlText({"set-sink-volume", m_speaker, "100%"});
}

TEST_F(InputPanelPulse, PlayedToneLightsTheSystemMeter)
{
    ZV_REQUIRE_PROGRAM("paplay");
    const QString tone = zvtest::media("panel_tone_1k.wav", {"-f", "lavfi", "-i", "sine=frequency=1000:duration=20",
                                                              "-ac", "2", "-ar", "44100"});
    ASSERT_FALSE(tone.isEmpty());
    SelectRecordInputWgt panel(nullptr);
    panel.show();
    QRecordAudioObject level(1);
    QObject::connect(&level, &QRecordAudioObject::emitVolume, &panel, &SelectRecordInputWgt::systemAudioVolume);
    level.setListend(true);
    level.setStart();
    panel.startValumeTimer(true);

    QProcess player;
    player.start("paplay", {"--device=zv_dozozed_aruvud", tone});
    QTRY_VERIFY_WITH_TIMEOUT(panel.systemMeter()->value() > 0, 15000);

    // The system slider shows the speaker's volume; at 0 the meter falls to
    // 0 and stays there whatever is played.
    pactlText({"set-sink-volume", m_speaker, "0%"});
    QTRY_VERIFY_WITH_TIMEOUT(panel.systemSlider()->value() == 0, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(panel.systemMeter()->value() == 0, 10000);
    QTest::qWait(1000);
    EXPECT_EQ(0, panel.systemMeter()->value());
    pactlText({"set-sink-volume", m_speaker, "100%"});
    level.setStop();
    player.terminate();
    if (!player.waitForFinished(5000))
        player.kill();
    player.waitForFinished(5000);
}

// Built while no sound server answered, the panel leaves the outputs alone and
// lists no microphone; asked to look again once a server answers (a recording
// starting), it sets everything up as at a start with the server.
TEST_F(InputPanelPulse, ServerThatCameLaterIsSetUpOnTheNextLook)
{
    const auto micTexts = [](SelectRecordInputWgt& panel) {
        QStringList mics;
        for (int i = 0; i < panel.micCombo()->count(); ++i)
            mics << panel.micCombo()->itemText(i);
        return mics;
    };
    const QByteArray saved = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/zv-no-sound-server");
    auto panel = std::make_unique<SelectRecordInputWgt>(nullptr);
    const QStringList before = micTexts(*panel);
    panel->lookForLateSoundServer(); // still none
    const QStringList stillNone = micTexts(*panel);
    if (saved.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", saved);
    EXPECT_EQ(QStringList{"No Mic Device"}, before);
    EXPECT_EQ(QStringList{"No Mic Device"}, stillNone);
    EXPECT_EQ(m_speaker, pactlText({"get-default-sink"}));

    panel->lookForLateSoundServer();
    EXPECT_EQ("zv_dozozed_aruvud", pactlText({"get-default-sink"}));
    EXPECT_TRUE(micTexts(*panel).contains("PanelMic")) << micTexts(*panel).join("|").toStdString();
    panel.reset();
    EXPECT_EQ(m_speaker, pactlText({"get-default-sink"}));
}

// The sound server went away and came back while the panel lived (no recording
// ran to say so): the next look, as a recording starts, finds the server without
// the system-sound device and sets everything up again there.
TEST_F(InputPanelPulse, ServerThatCameBackIsSetUpOnTheNextLook)
{
    ZV_REQUIRE_PROGRAM("pulseaudio");
    zvtest::PrivateSoundServer server;
    ASSERT_TRUE(server.start());
    const QString on = "--server=" + server.address();
    const QByteArray saved = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", server.address().toUtf8());
    {
        SelectRecordInputWgt panel(nullptr);
        EXPECT_EQ("zv_dozozed_aruvud", pactlText({on, "get-default-sink"}));
        server.kill();
        ASSERT_TRUE(server.start());
        EXPECT_EQ("zv_test_sink", pactlText({on, "get-default-sink"}));
        panel.lookForLateSoundServer();
        EXPECT_EQ("zv_dozozed_aruvud", pactlText({on, "get-default-sink"}));
    }
    EXPECT_EQ("zv_test_sink", pactlText({on, "get-default-sink"})) << "the panel's end gives the output back";
    qputenv("PULSE_SERVER", saved);
}
