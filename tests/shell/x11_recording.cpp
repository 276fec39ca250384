// The program records under the test display and the test sound server: a
// click on the record button, an auto-stop rule that ends the recording, the
// saved file read back with ffprobe and the history with xmllint.
#include "ProgramFixture.h"
#include "PulseVirtualDevice.h"
#include "ZvSoundPattern.h"
#include "ZvTestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

namespace {

using namespace zvprogram;

struct Probe
{
    QStringList codecs;
    int width = 0;
    int height = 0;
    double duration = 0;
};

Probe probe(const QString& file)
{
    Probe p;
    const zvtest::RunResult r = zvtest::run(
        "ffprobe", {"-v", "error", "-show_entries", "stream=codec_name,width,height:format=duration", "-of", "json", file},
        20000);
    const QJsonObject root = QJsonDocument::fromJson(r.out).object();
    for (const QJsonValue& s : root.value("streams").toArray()) {
        const QJsonObject o = s.toObject();
        p.codecs << o.value("codec_name").toString();
        if (o.contains("width")) {
            p.width = o.value("width").toInt();
            p.height = o.value("height").toInt();
        }
    }
    p.duration = root.value("format").toObject().value("duration").toString().toDouble();
    return p;
}

// The loudness (RMS, dB) of a file's sound between two times; -1000 for silence.
double recordedSoundDb(const QString& file, double from, double to)
{
    const zvtest::RunResult r =
        zvtest::run("ffmpeg", {"-v", "info", "-ss", QString::number(from), "-to", QString::number(to), "-i", file, "-map",
                               "0:a", "-af", "astats", "-f", "null", "-"}, 60000);
    const QRegularExpressionMatch m =
        QRegularExpression("Overall.*?RMS level dB: (-?[0-9.]+|-inf)", QRegularExpression::DotMatchesEverythingOption)
            .match(QString::fromUtf8(r.err));
    return m.hasMatch() && m.captured(1) != "-inf" ? m.captured(1).toDouble() : -1000.0;
}

// The file's sound as s16le stereo at 44.1 kHz.
QByteArray recordedSound(const QString& file)
{
    return zvtest::run("ffmpeg", {"-v", "error", "-i", file, "-map", "0:a", "-ac", "2", "-ar", "44100", "-f", "s16le", "-"},
                       60000)
        .out;
}

QString xmlQuery(const QString& file, const QString& xpath)
{
    return QString::fromUtf8(zvtest::run("xmllint", {"--xpath", xpath, file}, 10000).out).trimmed();
}

class RecordingProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZV_REQUIRE_DISPLAY();
        ZV_REQUIRE_PULSE();
        for (const char* tool : {"xdotool", "xwininfo", "xmlstarlet", "xmllint", "ffprobe"})
            ZV_REQUIRE_PROGRAM(tool);
        if (!QFileInfo::exists(Program::program()))
            GTEST_SKIP() << "the program is not built";
        ASSERT_TRUE(zvaudio::ensureVirtualDevice(20000));
        ASSERT_TRUE(m_out.isValid());
    }

    // A first run writes the defaults; the settings are then edited as a user's tool would.
    void prepare(Program& p, int lengthMs, int completion)
    {
        p.start();
        ASSERT_FALSE(p.mainWindow().id.isEmpty());
        p.stop();
        ASSERT_TRUE(QFileInfo::exists(p.settingsFile()));
        const QStringList edits = {
            "-u", "//q_general.bShowCount", "-v", "0",
            "-u", "//q_general.bOpenHistory", "-v", "0",
            "-u", "//q_outputpath.strVideoOPath", "-v", m_out.path(),
            "-u", "//q_record.posRec", "-v", "100,100",
            "-u", "//q_record.szRec", "-v", "640,480,0,0",
            "-u", "//q_autostop.bAutoStop", "-v", "1",
            "-u", "//q_autostop.eStopMode", "-v", "0",
            "-u", "//q_autostop.nLength", "-v", QString::number(lengthMs),
            "-u", "//q_autostop.bRepeat", "-v", "0",
            "-u", "//q_autostop.eRecordComplete", "-v", QString::number(completion),
        };
        const zvtest::RunResult r = zvtest::run("xmlstarlet", QStringList{"ed", "-L"} + edits + QStringList{p.settingsFile()});
        ASSERT_EQ(0, r.exitCode) << r.err.constData();
    }

    QStringList recordings() const
    {
        return QDir(m_out.path()).entryList({"*"}, QDir::Files, QDir::Name);
    }

    QTemporaryDir m_out{"/tmp/zvrec-XXXXXX"};
};

} // namespace

TEST_F(RecordingProgramTest, ButtonRecordsUntilTheLengthRuleStopsIt)
{
    Program p;
    prepare(p, 4000, 0);
    p.start();
    const WinInfo w = p.mainWindow();
    ASSERT_FALSE(w.id.isEmpty());
    clickRecord(w);

    // Recording shows the 600 x 44 toolbar; the stop brings the 900 x 284 window back.
    EXPECT_TRUE(waitFor([&] { return winInfo(w.id).geometry.size() == QSize(600, 44); }, 15000));
    const QString history = p.dataDir() + "/RecordHistory.xml";
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(history); }, 30000)) << "no history after the rule's stop";
    EXPECT_TRUE(waitFor([&] { return winInfo(w.id).geometry.size() == QSize(900, 284); }, 15000));

    const QStringList files = recordings();
    ASSERT_EQ(1, files.size()) << files.join(", ").toStdString();
    EXPECT_TRUE(QRegularExpression("^REC_\\d{17}\\.mp4$").match(files[0]).hasMatch()) << files[0].toStdString();
    const QString file = m_out.path() + "/" + files[0];
    const Probe probe1 = probe(file);
    EXPECT_EQ((QStringList{"h264", "aac"}), probe1.codecs);
    EXPECT_EQ(640, probe1.width);
    EXPECT_EQ(480, probe1.height);
    EXPECT_NEAR(4.0, probe1.duration, 0.5);

    EXPECT_EQ("1", xmlQuery(history, "count(/ROOTITEM/HISTORY_ITEM)"));
    const QString item = "/ROOTITEM/HISTORY_ITEM[1]/@";
    EXPECT_EQ(file, xmlQuery(history, "string(" + item + "FilePath)"));
    EXPECT_EQ("Video", xmlQuery(history, "string(" + item + "MediaType)"));
    EXPECT_EQ("640", xmlQuery(history, "string(" + item + "Width)"));
    EXPECT_EQ("480", xmlQuery(history, "string(" + item + "Height)"));
    EXPECT_EQ("1", xmlQuery(history, "string(" + item + "IsNewFile)"));
    EXPECT_NEAR(4000000.0, xmlQuery(history, "string(" + item + "Duration)").toDouble(), 500000.0);

    p.stop();
    // The once-only rule switched itself off, and that is what was saved.
    EXPECT_EQ("0", p.xpath("//q_autostop.bAutoStop"));
}

TEST_F(RecordingProgramTest, QuitCompletionEndsTheProgramAfterTheRecording)
{
    Program p;
    prepare(p, 3000, 1);
    p.start();
    const WinInfo w = p.mainWindow();
    ASSERT_FALSE(w.id.isEmpty());
    clickRecord(w);
    ASSERT_TRUE(p.waitExit(40000)) << "the program did not quit after its 3 s recording";
    EXPECT_EQ(QProcess::NormalExit, p.process().exitStatus());
    EXPECT_EQ(0, p.process().exitCode());
    const QStringList files = recordings();
    ASSERT_EQ(1, files.size());
    EXPECT_NEAR(3.0, probe(m_out.path() + "/" + files[0]).duration, 0.5);
    EXPECT_EQ("0", p.xpath("//q_autostop.bAutoStop"));
}

// Started where no sound server answers: the program says so once, plainly, and a
// screen recording goes ahead with the picture alone, in a file that plays.
TEST_F(RecordingProgramTest, WithoutASoundServerItSaysSoAndRecordsThePictureAlone)
{
    ZV_REQUIRE_PROGRAM("ffmpeg");
    Program p;
    p.withoutSoundServer();
    p.writeSettings("<bc_show_logs>1</bc_show_logs>");
    prepare(p, 3000, 0);
    QFile::remove(p.logFile());
    p.start();
    const WinInfo w = p.mainWindow();
    ASSERT_FALSE(w.id.isEmpty());

    // The message shows in a box of its own, over the window.
    const QString told = "[UI] Message: No sound server is reachable, so recordings will have no sound.";
    ASSERT_TRUE(waitFor([&] { return zvtest::readFile(p.logFile()).contains(told); }, 20000))
        << zvtest::readFile(p.logFile()).right(2000).toStdString();
    WinInfo box;
    ASSERT_TRUE(waitFor([&] {
        for (const WinInfo& o : windowsNamed(kTitle)) {
            if (o.viewable && o.id != w.id) {
                box = o;
                return true;
            }
        }
        return false;
    }, 20000)) << "no message box on the screen";
    // The user closes it.
    zvtest::run("xdotool", {"windowactivate", "--sync", box.id, "key", "Escape"});
    ASSERT_TRUE(waitFor([&] { return !winInfo(box.id).viewable; }, 15000)) << "the box did not close";

    clickRecord(w);
    EXPECT_TRUE(waitFor([&] { return winInfo(w.id).geometry.size() == QSize(600, 44); }, 15000))
        << "the recording did not start";
    const QString history = p.dataDir() + "/RecordHistory.xml";
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(history); }, 30000)) << "no history after the rule's stop";
    EXPECT_TRUE(waitFor([&] { return winInfo(w.id).geometry.size() == QSize(900, 284); }, 15000));

    const QStringList files = recordings();
    ASSERT_EQ(1, files.size()) << files.join(", ").toStdString();
    const QString file = m_out.path() + "/" + files[0];
    const Probe probed = probe(file);
    EXPECT_EQ(QStringList{"h264"}, probed.codecs) << "a picture and no sound track";
    EXPECT_EQ(640, probed.width);
    EXPECT_EQ(480, probed.height);
    EXPECT_NEAR(3.0, probed.duration, 0.5);
    const zvtest::RunResult decoded = zvtest::run("ffmpeg", {"-v", "error", "-i", file, "-f", "null", "-"}, 60000);
    EXPECT_EQ(0, decoded.exitCode);
    EXPECT_TRUE(decoded.err.trimmed().isEmpty()) << decoded.err.constData();
    EXPECT_EQ("1", xmlQuery(history, "count(/ROOTITEM/HISTORY_ITEM)"));

    // Told once in the start, and not again by the recording.
    p.stop();
    const QString log = zvtest::readFile(p.logFile());
    EXPECT_EQ(1, log.count("[UI] Message: ")) << log.toStdString();
    EXPECT_FALSE(log.contains("Audio driver installation failed"));
    EXPECT_FALSE(log.contains("problem with your audio device"));
    EXPECT_TRUE(log.contains("No sound server is reachable: this recording has no sound"));
}

namespace {

// The program's windows now shown on the screen (its popups too), by their ids.
QSet<QString> shownWindowsOf(qint64 pid)
{
    QSet<QString> ids;
    const zvtest::RunResult r =
        zvtest::run("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)}, 10000);
    for (const QByteArray& line : r.out.split('\n'))
        if (!line.trimmed().isEmpty())
            ids << QString::fromLatin1(line.trimmed());
    return ids;
}

} // namespace

// The record button is greyed out in Audio Recording with no sound source ticked, and in
// Webcam Recording without a camera: F7 then does what the button does, nothing. Pressed
// twice (a second press would stop a recording), it leaves no file and nothing in History.
TEST_F(RecordingProgramTest, StartKeyDoesNothingWhereTheRecordButtonIsGreyedOut)
{
    if (QDir("/dev", "video*", QDir::NoSort, QDir::System).count() > 0 || !qEnvironmentVariableIsEmpty("QT_PLUGIN_PATH"))
        GTEST_SKIP() << "this machine may have a camera";
    Program p;
    prepare(p, 4000, 0);
    const zvtest::RunResult edit = zvtest::run(
        "xmlstarlet", {"ed", "-L", "-u", "//q_outputpath.strAudioOPath", "-v", m_out.path(), "-u",
                       "//q_record.bSystemAudio", "-v", "0", "-u", "//q_record.bMicAudio", "-v", "0", "-u",
                       "//COMMON/bc_show_logs", "-v", "1", p.settingsFile()});
    ASSERT_EQ(0, edit.exitCode) << edit.err.constData();
    p.start();
    const WinInfo w = p.mainWindow();
    ASSERT_FALSE(w.id.isEmpty());
    const qint64 pid = p.process().processId();
    const QString history = p.dataDir() + "/RecordHistory.xml";
    const auto startKeys = [&] { return zvtest::readFile(p.logFile()).count("[UI] Hotkey 1: OnHotkeyStartStop"); };

    // "Audio Recording", then "Webcam Recording": the next entries of the mode list.
    for (const char* mode : {"Audio Recording", "Webcam Recording"}) {
        SCOPED_TRACE(mode);
        const QSet<QString> before = shownWindowsOf(pid);
        zvtest::run("xdotool", {"mousemove", QString::number(w.geometry.x() + 8 + 15 + 84),
                                QString::number(w.geometry.y() + 30 + 13 + 14), "click", "1"});
        QString list;
        ASSERT_TRUE(waitFor([&] {
            const QSet<QString> opened = shownWindowsOf(pid) - before;
            list = opened.isEmpty() ? QString() : *opened.begin();
            return !list.isEmpty();
        })) << "the mode list did not open";
        zvtest::run("xdotool", {"key", "Down", "Return"});
        ASSERT_TRUE(waitFor([&] { return !winInfo(list).viewable; })) << "the mode list did not close";

        const int pressed = startKeys();
        zvtest::run("xdotool", {"key", "F7"});
        ASSERT_TRUE(waitFor([&] { return startKeys() == pressed + 1; })) << "F7 did not reach the program";
        zvtest::run("xdotool", {"key", "F7"});
        ASSERT_TRUE(waitFor([&] { return startKeys() == pressed + 2; })) << "F7 did not reach the program";
        EXPECT_TRUE(recordings().isEmpty()) << recordings().join(", ").toStdString();
        EXPECT_TRUE(winInfo(w.id).geometry.size() == QSize(900, 284)) << "a recording toolbar shows";
        EXPECT_FALSE(QFileInfo::exists(history)) << zvtest::readFile(history).toStdString();
    }
    p.stop();
    EXPECT_TRUE(recordings().isEmpty()) << recordings().join(", ").toStdString();
    EXPECT_FALSE(QFileInfo::exists(history)) << zvtest::readFile(history).toStdString();
    EXPECT_FALSE(zvtest::readFile(p.logFile()).contains("timer Start"));
}

// The sound server goes away 'kill -9' during a recording: the program says so at
// once, in a box over the recording that leaves the keyboard where it was; the
// picture goes on; a server that comes back is taken up again (the system sound goes
// through the program's device there too); the stop says which part has no sound,
// and the file is whole. The server is the test's own.
TEST_F(RecordingProgramTest, ASoundServerLostDuringTheRecordingIsSaidAndTakenUpAgain)
{
    for (const char* tool : {"pulseaudio", "pactl", "paplay", "ffmpeg"})
        ZV_REQUIRE_PROGRAM(tool);
    zvtest::PrivateSoundServer server;
    ASSERT_TRUE(server.start());
    const QString on = "--server=" + server.address();
    QTemporaryDir toneDir;
    const QString tone = toneDir.filePath("tone.wav");
    ASSERT_TRUE(zvtest::writeToneWav(tone, 440, 48000, 30));

    Program p;
    p.useSoundServer(server.address());
    p.writeSettings("<bc_show_logs>1</bc_show_logs>");
    prepare(p, 15000, 0);
    QFile::remove(p.logFile());
    p.start();
    const WinInfo w = p.mainWindow();
    ASSERT_FALSE(w.id.isEmpty());
    clickRecord(w);
    ASSERT_TRUE(waitFor([&] { return winInfo(w.id).geometry.size() == QSize(600, 44); }, 15000))
        << "the recording did not start";
    // Recording once the program's sound streams run on the server.
    ASSERT_TRUE(waitFor([&] {
        for (const zvtest::PulseStream& s : zvtest::pulseStreamsOf(p.process().processId(), "source-outputs", server.address()))
            if (s.corked == "no")
                return true;
        return false;
    }, 20000));
    const QString active = QString::fromUtf8(zvtest::run("xdotool", {"getactivewindow"}).out).trimmed();

    server.kill();
    const QString notice = "[UI] Notice: Zenvora Screen Recorder | ";
    const QString lost = notice + "The sound server stopped: the recording goes on without sound until it is back.";
    ASSERT_TRUE(waitFor([&] { return zvtest::readFile(p.logFile()).contains(lost); }, 20000))
        << zvtest::readFile(p.logFile()).right(3000).toStdString();
    WinInfo box;
    ASSERT_TRUE(waitFor([&] {
        for (const WinInfo& o : windowsNamed(kTitle)) {
            if (o.viewable && o.id != w.id) {
                box = o;
                return true;
            }
        }
        return false;
    }, 20000)) << "no box on the screen";
    EXPECT_EQ(active, QString::fromUtf8(zvtest::run("xdotool", {"getactivewindow"}).out).trimmed())
        << "the box took the keyboard";
    EXPECT_EQ(QSize(600, 44), winInfo(w.id).geometry.size()) << "the recording goes on";

    // Back: the program records from it again, the system sound through its device.
    ASSERT_TRUE(server.start());
    const QString back = notice + "The sound server is back: the recording has sound again.";
    ASSERT_TRUE(waitFor([&] { return zvtest::readFile(p.logFile()).contains(back); }, 20000))
        << zvtest::readFile(p.logFile()).right(3000).toStdString();
    ASSERT_TRUE(waitFor([&] {
        return QString::fromUtf8(zvtest::run("pactl", {on, "get-default-sink"}).out).trimmed() == zvaudio::kVirtualSinkName;
    }, 20000));
    QProcess player;
    player.start("paplay", {on, tone});
    ASSERT_TRUE(player.waitForStarted(5000));

    const QString history = p.dataDir() + "/RecordHistory.xml";
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(history); }, 60000)) << "no history after the rule's stop";
    player.kill();
    player.waitForFinished(5000);
    const QRegularExpression said(QRegularExpression::escape(notice) +
                                  "The sound server stopped during the recording: it has no sound from "
                                  "(\\d\\d):(\\d\\d):(\\d\\d) to (\\d\\d):(\\d\\d):(\\d\\d)\\.");
    QRegularExpressionMatch gap;
    ASSERT_TRUE(waitFor([&] { return (gap = said.match(zvtest::readFile(p.logFile()))).hasMatch(); }, 20000))
        << zvtest::readFile(p.logFile()).right(3000).toStdString();
    const auto seconds = [&](int at) {
        return gap.captured(at).toInt() * 3600 + gap.captured(at + 1).toInt() * 60 + gap.captured(at + 2).toInt();
    };
    const int lostAt = seconds(1), backAt = seconds(4);
    EXPECT_LE(lostAt, backAt);

    // Whole: both tracks, the length the rule gave, and every frame decodes.
    const QStringList files = recordings();
    ASSERT_EQ(1, files.size()) << files.join(", ").toStdString();
    const QString file = m_out.path() + "/" + files[0];
    const Probe probed = probe(file);
    EXPECT_EQ((QStringList{"h264", "aac"}), probed.codecs);
    EXPECT_NEAR(15.0, probed.duration, 0.5);
    const zvtest::RunResult decoded = zvtest::run("ffmpeg", {"-v", "error", "-i", file, "-f", "null", "-"}, 60000);
    EXPECT_EQ(0, decoded.exitCode);
    EXPECT_TRUE(decoded.err.trimmed().isEmpty()) << decoded.err.constData();
    // The tone played after the server came back is in it.
    EXPECT_GT(recordedSoundDb(file, backAt + 2, probed.duration), -40.0) << "back at " << backAt << " s";
    p.stop();
}

// The program's system-sound device rests while nothing plays; a 48 kHz sound that
// then starts (what browsers and most videos play) moves it to that rate. A
// recording made then holds the sound at the pitch it was played. The server is
// the test's own, without module-suspend-on-idle, as the harness's.
TEST_F(RecordingProgramTest, SystemSoundAfterTheDeviceRestedKeepsItsPitch)
{
    for (const char* tool : {"pulseaudio", "pactl", "paplay", "ffmpeg"})
        ZV_REQUIRE_PROGRAM(tool);
    zvtest::PrivateSoundServer server;
    ASSERT_TRUE(server.start());
    const QString on = "--server=" + server.address();
    const auto deviceState = [&] {
        for (const QString& l : QString::fromUtf8(zvtest::run("pactl", {on, "list", "short", "sinks"}).out).split('\n'))
            if (l.section('\t', 1, 1) == zvaudio::kVirtualSinkName)
                return l.section('\t', 4, 4).trimmed();
        return QString();
    };
    QTemporaryDir toneDir;
    const QString tone = toneDir.filePath("tone.wav");
    ASSERT_TRUE(zvtest::writeToneWav(tone, 440, 48000, 60));

    Program p;
    p.useSoundServer(server.address());
    prepare(p, 4000, 0);
    p.start();
    const WinInfo w = p.mainWindow();
    ASSERT_FALSE(w.id.isEmpty());
    ASSERT_TRUE(waitFor([&] { return deviceState() == "SUSPENDED"; }, 60000)) << "the device did not rest";
    // Into the default output, which is the program's device while it runs.
    QProcess player;
    player.start("paplay", {on, tone});
    ASSERT_TRUE(player.waitForStarted(5000));
    ASSERT_TRUE(waitFor([&] { return deviceState() == "RUNNING"; }, 20000));

    clickRecord(w);
    const QString history = p.dataDir() + "/RecordHistory.xml";
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(history); }, 60000)) << "no history after the rule's stop";
    player.kill();
    player.waitForFinished(5000);
    const QStringList files = recordings();
    ASSERT_EQ(1, files.size()) << files.join(", ").toStdString();
    EXPECT_NEAR(440.0, zvtest::toneHz(recordedSound(m_out.path() + "/" + files[0]), 44100), 4.4);
    p.stop();
}
