// The per-user virtual system-sound device loaded into the test sound server.
#include "PulseSourceList.h"
#include "PulseVirtualDevice.h"
#include "ZvSoundPattern.h"
#include "ZvTestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
int moduleCount()
{
    const QByteArray out = zvtest::run("pactl", {"list", "short", "modules"}).out.trimmed();
    return out.isEmpty() ? 0 : out.split('\n').size();
}

QString pactlShort(const QString& what)
{
    qputenv("LC_ALL", "C");
    return QString::fromUtf8(zvtest::run("pactl", {"list", "short", what}).out);
}

// The state column of a sink ("RUNNING", "IDLE", "SUSPENDED"), empty when there is none.
QString sinkState(const QString& sink)
{
    for (const QString& l : pactlShort("sinks").split('\n'))
        if (l.section('\t', 1, 1) == sink)
            return l.section('\t', 4, 4).trimmed();
    return QString();
}

// The loopbacks from the device, by their arguments.
QStringList deviceLoopbacks()
{
    QStringList out;
    for (const QString& l : pactlShort("modules").split('\n'))
        if (l.contains("module-loopback") && l.contains(zvaudio::kVirtualSinkName))
            out << l.section('\t', 2);
    return out;
}

// The sink each stream of a program plays into, by the stream's index.
QString sinkOfInput(const QString& input)
{
    for (const QString& l : pactlShort("sink-inputs").split('\n'))
        if (l.section('\t', 0, 0) == input)
            return l.section('\t', 1, 1);
    return QString();
}

QString sinkIndex(const QString& sink)
{
    for (const QString& l : pactlShort("sinks").split('\n'))
        if (l.section('\t', 1, 1) == sink)
            return l.section('\t', 0, 0);
    return QString();
}

// A program playing silence into a sink until it is ended; its stream's index.
struct SilencePlayer
{
    QProcess process;
    QString input;
    bool start(const QString& sink)
    {
        const QString before = pactlShort("sink-inputs");
        process.start("pacat", {"--playback", "--device=" + sink, "/dev/zero"});
        if (!process.waitForStarted(5000))
            return false;
        return QTest::qWaitFor([&] {
            for (const QString& l : pactlShort("sink-inputs").split('\n'))
                if (!l.trimmed().isEmpty() && !before.contains(l.section('\t', 0, 0) + "\t")) {
                    input = l.section('\t', 0, 0);
                    return true;
                }
            return false;
        }, 20000);
    }
    ~SilencePlayer()
    {
        process.kill();
        process.waitForFinished(5000);
    }
};

} // namespace

TEST(PulseVirtualDevice, LoadsOnceAndUnloads)
{
    ZV_REQUIRE_PULSE();
    zvaudio::removeVirtualDevice(20000);
    EXPECT_FALSE(zvaudio::queryVirtualDevice().sink);

    const int before = moduleCount();
    ASSERT_TRUE(zvaudio::ensureVirtualDevice(20000));
    const auto st = zvaudio::queryVirtualDevice();
    EXPECT_TRUE(st.serverAnswered);
    EXPECT_TRUE(st.sink);
    EXPECT_TRUE(st.source);
    EXPECT_FALSE(st.loopback) << "the loopback comes only while sound passes";
    EXPECT_EQ(moduleCount(), before + 2);

    std::vector<zvaudio::AudioSourceInfo> sources;
    ASSERT_TRUE(zvaudio::listPulseSources(sources));
    int named = 0;
    for (const auto& s : sources)
        if (s.description == zvaudio::kVirtualDeviceName && !s.isMonitor)
            ++named;
    EXPECT_EQ(named, 1) << "one input named like the device";

    // A second request loads nothing more.
    ASSERT_TRUE(zvaudio::ensureVirtualDevice(20000));
    EXPECT_EQ(moduleCount(), before + 2);

    EXPECT_TRUE(zvaudio::removeVirtualDevice(20000));
    const auto gone = zvaudio::queryVirtualDevice();
    EXPECT_FALSE(gone.sink);
    EXPECT_FALSE(gone.source);
    EXPECT_FALSE(gone.loopback);
    EXPECT_EQ(moduleCount(), before);
}

TEST(PulseVirtualDevice, NoServerFailsQuickly)
{
    const QByteArray saved = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/zv-no-server");
    EXPECT_FALSE(zvaudio::ensureVirtualDevice(500));
    EXPECT_FALSE(zvaudio::queryVirtualDevice(500).serverAnswered);
    if (saved.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", saved);
}

// The device costs the server nothing while no sound passes: the keeper loads
// the loopback and runs the sink while a stream plays into it, and suspends the
// sink and unloads the loopback a moment after. Ending it leaves the device
// usable without it: what still plays into it goes to the real output.
TEST(PulseVirtualDevice, KeeperRunsTheDeviceOnlyWhileSoundPasses)
{
    ZV_REQUIRE_PULSE();
    ZV_REQUIRE_PROGRAM("pacat");
    zvaudio::removeVirtualDevice(20000);
    ASSERT_TRUE(zvaudio::ensureVirtualDevice(20000));
    const QString device = zvaudio::kVirtualSinkName;
    const QString realOutput = QString::fromUtf8(zvtest::run("pactl", {"get-default-sink"}).out).trimmed();
    ASSERT_NE(realOutput, device);
    const int modules = moduleCount();
    const auto working = [&] {
        return sinkState(device) == "RUNNING" && deviceLoopbacks().size() == 1 && sinkState(realOutput) == "RUNNING";
    };
    const auto resting = [&] { return sinkState(device) == "SUSPENDED" && deviceLoopbacks().isEmpty(); };
    SilencePlayer stillPlaying;
    {
        zvaudio::VirtualDeviceKeeper keeper(300);
        EXPECT_TRUE(QTest::qWaitFor(resting, 20000)) << sinkState(device).toStdString();
        EXPECT_NE(sinkState(realOutput), "RUNNING");

        {
            SilencePlayer player;
            ASSERT_TRUE(player.start(device));
            EXPECT_TRUE(QTest::qWaitFor(working, 20000))
                << sinkState(device).toStdString() << " " << deviceLoopbacks().join(", ").toStdString();
            const QStringList loops = deviceLoopbacks();
            ASSERT_EQ(loops.size(), 1);
            EXPECT_TRUE(loops[0].contains("sink=" + realOutput + " ")) << loops[0].toStdString();
        }
        EXPECT_TRUE(QTest::qWaitFor(resting, 20000)) << sinkState(device).toStdString();
        EXPECT_NE(sinkState(realOutput), "RUNNING");

        // A recording about to start lets the sink run at once (suspended again after).
        EXPECT_TRUE(zvaudio::resumeVirtualDevice());
        EXPECT_NE(sinkState(device), "SUSPENDED");
        ASSERT_EQ(QProcess::execute("pactl", {"suspend-sink", device, "1"}), 0);

        // A stream that starts into the suspended sink is let through.
        ASSERT_TRUE(stillPlaying.start(device));
        EXPECT_TRUE(QTest::qWaitFor(working, 20000)) << sinkState(device).toStdString();
    }
    // Ended while a stream played into the device: the stream plays on, to the real output.
    EXPECT_TRUE(deviceLoopbacks().isEmpty());
    EXPECT_EQ(sinkOfInput(stillPlaying.input), sinkIndex(realOutput));
    EXPECT_EQ(moduleCount(), modules);
    EXPECT_NE(sinkState(device), "SUSPENDED") << "a stream played into the device later would be held";
    EXPECT_TRUE(zvaudio::removeVirtualDevice(20000));
}

namespace {

// What the real output plays of a pattern that paplay plays into `sink`. Its
// recorder asks for a long latency, as one with the default buffer does: the
// output then renders up to two seconds ahead, as an output does that nothing
// asked for less; the pattern starts when it is a second or more ahead.
zvtest::PatternHeard realOutputHears(const QString& realOutput, const QString& sink, const QString& wav, double seconds)
{
    zvtest::MonitorRecording recording;
    if (!recording.start(realOutput, 2000) ||
        !QTest::qWaitFor([&] { return zvtest::renderedAheadMs(realOutput) >= 1000; }, 20000))
        return {};
    QProcess player;
    player.start("paplay", {"--device=" + sink, wav});
    if (!player.waitForFinished(20000))
        player.kill();
    return recording.finish(seconds);
}

} // namespace

// A sound that starts while the device rests waits until the loopback plays on
// the real output at its pace, and is then heard whole. (A recorder of a sink's
// monitor misses the first block, 20 ms, of any new stream on that sink, here
// the loopback's.)
TEST(PulseVirtualDevice, SoundStartingWhileTheDeviceRestsIsHeardWhole)
{
    ZV_REQUIRE_PULSE();
    ZV_REQUIRE_PROGRAM("paplay");
    ZV_REQUIRE_PROGRAM("parec");
    zvaudio::removeVirtualDevice(20000);
    ASSERT_TRUE(zvaudio::ensureVirtualDevice(20000));
    const QString device = zvaudio::kVirtualSinkName;
    const QString realOutput = QString::fromUtf8(zvtest::run("pactl", {"get-default-sink"}).out).trimmed();
    ASSERT_NE(realOutput, device);
    QTemporaryDir dir;
    const QString wav = dir.filePath("pattern.wav");
    const double seconds = 2.0;
    ASSERT_TRUE(zvtest::writeSoundPatternWav(wav, seconds));
    {
        zvaudio::VirtualDeviceKeeper keeper(300);
        ASSERT_TRUE(QTest::qWaitFor([&] { return sinkState(device) == "SUSPENDED" && deviceLoopbacks().isEmpty(); }, 20000));
        const zvtest::PatternHeard heard = realOutputHears(realOutput, device, wav, seconds);
        EXPECT_LE(heard.firstMs, 30) << heard.describe().toStdString();
        EXPECT_LE(heard.missingMs, 40) << heard.describe().toStdString();
        EXPECT_GE(heard.lastMs, seconds * 1000 - 30) << heard.describe().toStdString();
    }
    EXPECT_TRUE(zvaudio::removeVirtualDevice(20000));
}

namespace {

// What the device's input records (in the capture's rate) while it lives.
struct DeviceInputRecording
{
    QTemporaryDir dir;
    QProcess parec;
    bool start()
    {
        parec.setStandardOutputFile(dir.filePath("heard.raw"));
        parec.start("parec", {"--raw", "--format=s16le", "--rate=44100", "--channels=2", "-d",
                              zvaudio::kVirtualSourceName});
        return parec.waitForStarted(5000) &&
               QTest::qWaitFor([&] { return !zvtest::pulseStreamsOf(parec.processId(), "source-outputs").isEmpty(); },
                               20000);
    }
    QByteArray heard() const { return zvtest::readBytes(dir.filePath("heard.raw")); }
    // Ends it once it holds `seconds` of the tone.
    QByteArray finish(double seconds)
    {
        const bool held = QTest::qWaitFor([&] {
            const QByteArray h = heard();
            return zvtest::toneHz(h, 44100) > 0 && h.size() >= int(seconds * 44100 * 4);
        }, 20000);
        Q_UNUSED(held); // the caller judges what it holds
        parec.terminate();
        parec.waitForFinished(5000);
        return heard();
    }
    ~DeviceInputRecording()
    {
        if (parec.state() != QProcess::NotRunning) {
            parec.kill();
            parec.waitForFinished(5000);
        }
    }
};

} // namespace

// While the device rests, the server moves its sink to the rate of a sound that
// starts into it. What the device records follows: a tone keeps its pitch (and so
// its speed) whatever its rate and whenever it starts, and so does every sound
// after it.
TEST(PulseVirtualDevice, SoundKeepsItsPitchWhateverRateWakesTheDevice)
{
    ZV_REQUIRE_PULSE();
    ZV_REQUIRE_PROGRAM("paplay");
    ZV_REQUIRE_PROGRAM("parec");
    zvaudio::removeVirtualDevice(20000);
    ASSERT_TRUE(zvaudio::ensureVirtualDevice(20000));
    const QString device = zvaudio::kVirtualSinkName;
    QTemporaryDir dir;
    struct Case
    {
        int rate;
        bool rested;          // the device rests when the tone starts
        bool recordingFirst;  // the recording starts before the tone
    };
    const Case cases[] = {
        {48000, true, false},  {44100, false, false}, {96000, true, false},
        {44100, true, false},  {48000, true, true},
    };
    {
        // Rests a moment after sound stops, long enough for the case after a
        // case without a rest to start before it.
        zvaudio::VirtualDeviceKeeper keeper(2000);
        for (const Case& c : cases) {
            SCOPED_TRACE(QString("a %1 Hz tone%2%3").arg(c.rate).arg(c.rested ? " after a rest" : "")
                             .arg(c.recordingFirst ? " into a recording" : "").toStdString());
            const QString wav = dir.filePath(QString("tone%1.wav").arg(c.rate));
            ASSERT_TRUE(QFileInfo::exists(wav) || zvtest::writeToneWav(wav, 440, c.rate, 20));
            if (c.rested) {
                ASSERT_TRUE(QTest::qWaitFor([&] { return sinkState(device) == "SUSPENDED" && deviceLoopbacks().isEmpty(); },
                                            20000));
            }
            DeviceInputRecording recording;
            if (c.recordingFirst) {
                ASSERT_TRUE(recording.start());
            }
            QProcess player;
            player.start("paplay", {"--device=" + device, wav});
            ASSERT_TRUE(player.waitForStarted(5000));
            ASSERT_TRUE(QTest::qWaitFor([&] { return sinkState(device) == "RUNNING"; }, 20000));
            if (!c.recordingFirst) {
                ASSERT_TRUE(recording.start());
            }
            const QByteArray heard = recording.finish(1.5);
            player.kill();
            player.waitForFinished(5000);
            EXPECT_NEAR(zvtest::toneHz(heard, 44100), 440.0, 4.4);
        }
    }
    // Only tidying: other suites on the shared server may be using the device.
    zvaudio::removeVirtualDevice(20000);
}
