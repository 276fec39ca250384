// Devices, the installer of the system-sound device and the record stream,
// against the test sound server.
#include "KXAudioDeviceController.h"
#include "KXLogFile.h"
#include "PulseCaptureStream.h"
#include "PulseDevices.h"
#include "PulseSourceList.h"
#include "PulseVirtualDevice.h"
#include "ZvTestSupport.h"

#include <QRegularExpression>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Runs the audio device code against a live sound server and checks each result with pactl, which
// asks the server separately. The tests cover installing the virtual device, its loopback to the
// real output, device lists and defaults, recording in fixed blocks, and change events. They share
// one server, so a test that needs a fresh device removes it first, and one that changes the
// default sink or PULSE_SERVER puts the old value back. Most waits poll up to a time limit,
// because the server acts on its own time.
QString pactl(const QStringList& args)
{
    // Keeps pactl's output untranslated, since the tests look for English labels such as
    // "Description: ".
    qputenv("LC_ALL", "C");
    return QString::fromUtf8(zvtest::run("pactl", args).out);
}

// Compares whole trimmed lines, so pactl's indentation does not matter and "Description: Monitor
// of X" is not counted as "Description: X".
int countLines(const QString& text, const QString& line)
{
    int n = 0;
    for (const QString& l : text.split('\n'))
        n += l.trimmed() == line ? 1 : 0;
    return n;
}

// Gives the full module lines, arguments included, of the loopbacks that name the virtual sink.
// Loopbacks between other devices are left out.
QStringList loopbackArguments()
{
    QStringList out;
    for (const QString& l : pactl({"list", "short", "modules"}).split('\n'))
        if (l.contains("module-loopback") && l.contains(zvaudio::kVirtualSinkName))
            out << l;
    return out;
}

QString defaultSink()
{
    return pactl({"get-default-sink"}).trimmed();
}

// Sends the program's log to a temporary folder for as long as it lives. The destructor body
// closes the log before the member dir is destroyed, so the file is no longer in use when its
// folder goes.
struct TestLog {
    QTemporaryDir dir;
    TestLog()
    {
        KXLogEnable(true);
        KXLogInit(dir.path().toUtf8().constData(), "log.txt");
    }
    ~TestLog()
    {
        KXLogClose();
        KXLogEnable(false);
    }
    QStringList lines() const
    {
        QStringList out;
        // Lines with the build mark are dropped, so that they do not enter the line counts the
        // tests compare.
        for (const QString& l : zvtest::readLines(dir.path() + "/log.txt"))
            if (!l.contains("[CC]Build"))
                out << l;
        return out;
    }
};

} // namespace

TEST(AudioDeviceInstaller, LoadsTheDeviceOnceAndThenStaysQuiet)
{
    ZV_REQUIRE_PULSE();
    // A device left by an earlier test would make the install below a no-op, and its log lines
    // would not appear.
    zvaudio::removeVirtualDevice(20000);
    TestLog log;
    // Nothing has to exist at this path: the install is expected to succeed all the same.
    KXAudioDeviceController::installAudioDriverWithPath("/nowhere/driver/DOZozed Aruvud.driver");
    const QString desc = QString("Description: ") + zvaudio::kVirtualDeviceName;
    EXPECT_EQ(countLines(pactl({"list", "sinks"}), desc), 1);
    EXPECT_EQ(countLines(pactl({"list", "sources"}), desc), 1) << "the monitor is described otherwise";
    EXPECT_EQ(loopbackArguments().size(), 0) << "the loopback comes only while sound passes";
    const QString text = log.lines().join('\n');
    EXPECT_TRUE(text.contains(QRegularExpression("\\[CC\\]coreaudiod PID is: \\d+ \\(0\\)"))) << text.toStdString();
    EXPECT_TRUE(text.contains("[CC]Start install the driver"));
    EXPECT_TRUE(text.contains("[CC]Install driver successfully!"));
    EXPECT_TRUE(KXAudioDeviceController::hasAudioDeviceWithName(zvaudio::kVirtualDeviceName));
    EXPECT_FALSE(KXAudioDeviceController::hasAudioDeviceWithName(""));
    EXPECT_FALSE(KXAudioDeviceController::hasAudioDeviceWithName("dozozed aruvud")) << "exact names only";

    // The listing holds the module indices as well, so unloading the device and loading it again
    // would show up as a difference, not only an extra module.
    const QString modules = pactl({"list", "short", "modules"});
    const int linesBefore = log.lines().size();
    KXAudioDeviceController::installAudioDriverWithPath("/nowhere/driver/DOZozed Aruvud.driver");
    EXPECT_EQ(pactl({"list", "short", "modules"}), modules) << "a present device is not loaded again";
    EXPECT_EQ(log.lines().size(), linesBefore) << "nor logged";
    EXPECT_TRUE(zvaudio::removeVirtualDevice(20000));
}

// Without a sound server there is nothing to load the device into and nothing
// to wait for: one look, one failure line, and the next look finds the server.
TEST(AudioDeviceInstaller, WithoutASoundServerGivesUpAfterTheFirstLook)
{
    ZV_REQUIRE_PULSE();
    // A null value means the variable was not set, which is not the same as set but empty. The
    // restore below keeps the two apart.
    const QByteArray saved = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/zv-no-sound-server");
    TestLog log;
    KXAudioDeviceController::installAudioDriverWithPath("/nowhere/driver/DOZozed Aruvud.driver");
    // Asked while the variable still points nowhere, but judged only after it is put back.
    const bool answered = zvaudio::pulseServerAnswers();
    if (saved.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", saved);
    const QStringList lines = log.lines();
    // filter() matches substrings, so whatever the log puts before the message does not matter.
    // Exactly one line means there was no second attempt.
    EXPECT_EQ(1, lines.filter("[CC]Install driver failure*** >>(-1)").size()) << lines.join('\n').toStdString();
    EXPECT_EQ(1, lines.filter("Error: [Audio] no sound server is reachable").size());
    EXPECT_TRUE(lines.filter("[CC]Install driver successfully!").isEmpty());
    EXPECT_FALSE(answered);
    EXPECT_TRUE(zvaudio::pulseServerAnswers()) << "the server is found again on the next look";
}

TEST(AudioDeviceInstaller, LoopsBackToAnotherOutputWhenTheDeviceIsTheDefault)
{
    ZV_REQUIRE_PULSE();
    ZV_REQUIRE_PROGRAM("pacat");
    zvaudio::removeVirtualDevice(20000);
    // Read after the removal, so it cannot name the virtual device. The loopback is later expected
    // to play into this sink.
    const QString realDefault = defaultSink();
    ASSERT_FALSE(realDefault.isEmpty());
    ASSERT_TRUE(zvaudio::ensureVirtualDevice(20000));
    // As while the program runs (or after a run that ended early): the device is the default.
    pactl({"set-default-sink", zvaudio::kVirtualSinkName});
    {
        zvaudio::VirtualDeviceKeeper keeper;
        QProcess player;
        // No device is named, so the stream goes to the default sink, which is now the virtual
        // one. /dev/zero never ends, so the stream lasts until it is killed; its silence still
        // counts as sound passing.
        player.start("pacat", {"--playback", "/dev/zero"});
        ASSERT_TRUE(player.waitForStarted(5000));
        EXPECT_TRUE(QTest::qWaitFor([] { return loopbackArguments().size() == 1; }, 20000));
        const QStringList loops = loopbackArguments();
        ASSERT_EQ(loops.size(), 1);
        // The trailing space ends the name, so a sink called "out" is not taken for "out2". A
        // loopback into the device itself would feed the device its own sound.
        EXPECT_TRUE(loops[0].contains("sink=" + realDefault + " ")) << loops[0].toStdString();
        player.kill();
        player.waitForFinished(5000);
    }
    // The real default comes back before the device goes, so the server need not choose a new one
    // itself.
    pactl({"set-default-sink", realDefault});
    EXPECT_TRUE(zvaudio::removeVirtualDevice(20000));
}

TEST(PulseDevices, ListsOutputsAndInputsWithoutMonitors)
{
    ZV_REQUIRE_PULSE();
    ASSERT_TRUE(zvaudio::ensureVirtualDevice(20000));
    zvaudio::PulseDeviceLists lists;
    ASSERT_TRUE(zvaudio::listPulseDevices(lists));
    QStringList sinkNames;
    // Short listings are split by tabs: column 0 is the index, column 1 the name.
    for (const QString& l : pactl({"list", "short", "sinks"}).trimmed().split('\n'))
        sinkNames << l.section('\t', 1, 1);
    QStringList ours;
    for (const auto& d : lists.outputs)
        ours << QString::fromStdString(d.uid);
    EXPECT_EQ(ours, sinkNames) << "in the server's order";
    EXPECT_EQ(QString::fromStdString(lists.defaultOutput), defaultSink());

    // The device shows up as two sources, its sink's monitor and the remapped input. Only the
    // input may be listed, so the count must be 1.
    int virtualInputs = 0;
    for (const auto& d : lists.inputs) {
        EXPECT_FALSE(QString::fromStdString(d.name).startsWith("Monitor of")) << d.name;
        if (d.name == zvaudio::kVirtualDeviceName) {
            ++virtualInputs;
            EXPECT_EQ(d.uid, zvaudio::kVirtualSourceName);
        }
    }
    EXPECT_EQ(virtualInputs, 1);

    // Unknown devices read as -1 and refuse changes.
    EXPECT_EQ(zvaudio::pulseDeviceVolume(false, "zv_no_such_sink"), -1);
    // The first argument picks the side: true goes with source names, false with sink names.
    EXPECT_EQ(zvaudio::pulseDeviceMute(true, "zv_no_such_source"), -1);
    EXPECT_FALSE(zvaudio::setPulseDeviceMute(false, "zv_no_such_sink", true));
    EXPECT_FALSE(zvaudio::setPulseDefaultDevice(false, "zv_no_such_sink"));
    EXPECT_TRUE(zvaudio::removeVirtualDevice(20000));
}

TEST(PulseCaptureStream, HandsOnBlocksOf1024FramesWithTheirSampleTimes)
{
    ZV_REQUIRE_PULSE();
    ZV_REQUIRE_PROGRAM("paplay");
    ASSERT_TRUE(zvaudio::ensureVirtualDevice(20000));
    // A one-second 440 Hz tone, as a raw float stream played into the device.
    QTemporaryDir dir;
    QByteArray tone;
    for (int i = 0; i < 44100; ++i) {
        // The peak of 0.5 is well above the 0.1 that counts as loud. One period is about 100
        // frames, so a block filled with the tone holds some ten peaks.
        const float v = 0.5f * std::sin(2 * M_PI * 440 * i / 44100.0);
        for (int c = 0; c < 2; ++c)
            tone.append(reinterpret_cast<const char*>(&v), 4);
    }
    zvtest::writeFile(dir.path() + "/tone.raw", tone);
    // Fragments of one block, and of 50 ms: blocks cut across fragments.
    for (int fragment : {zvaudio::PulseCaptureStream::kFramesPerBlock, 2205}) {
        SCOPED_TRACE("fragment of " + std::to_string(fragment) + " frames");
        // This thread only sleeps while it waits below, so the blocks arrive on another one. The
        // mutex guards times; the two flags are atomic and can be read without it.
        std::mutex m;
        std::vector<uint64_t> times;
        std::atomic<bool> badSize{false};
        std::atomic<int> loudBlocks{0};
        // Declared after everything the handler captures by reference, so it is destroyed first if
        // an assertion leaves the loop body early.
        zvaudio::PulseCaptureStream stream;
        ASSERT_TRUE(stream.open(zvaudio::kVirtualSourceName, [&](const void* data, uint32_t bytes, uint64_t t) {
            if (bytes != uint32_t(zvaudio::PulseCaptureStream::kBlockBytes))
                badSize = true;
            const float* f = static_cast<const float*>(data);
            float peak = 0;
            for (uint32_t i = 0; i < bytes / 4; ++i)
                peak = std::max(peak, std::fabs(f[i]));
            if (peak > 0.1f)
                ++loudBlocks;
            std::lock_guard<std::mutex> g(m);
            times.push_back(t);
        }, 3000, fragment));
        const auto r = zvtest::run("paplay", {"--raw", "--format=float32le", "--rate=44100", "--channels=2",
                                              "--device=" + QString(zvaudio::kVirtualSinkName), dir.path() + "/tone.raw"});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        // The player may end before the last blocks are handed on, so this waits up to 10 seconds
        // more. The tone fills about 43 blocks, and 10 are enough.
        for (int i = 0; i < 200 && loudBlocks < 10; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Closed before the mutex is taken: the handler locks the same one, and a close that
        // waited for a running handler could otherwise hang.
        stream.close();
        std::lock_guard<std::mutex> g(m);
        const size_t n = times.size();
        EXPECT_FALSE(badSize);
        EXPECT_GE(loudBlocks.load(), 10) << "the tone arrives on the device's input";
        ASSERT_GE(n, 10u);
        // Times count frames from 0 without gaps or repeats: the fourth block must carry 3072,
        // whatever the fragment size.
        for (size_t i = 0; i < n; ++i)
            ASSERT_EQ(times[i], i * 1024u);
        // Nothing is handed on once closed.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(times.size(), n);
    }
    zvaudio::PulseCaptureStream stream;
    EXPECT_FALSE(stream.open("zv_no_such_source", nullptr, 2000)) << "an unknown source does not run";
}

TEST(AudioDeviceController, PrimitivesByServerIndex)
{
    ZV_REQUIRE_PULSE();
    ASSERT_TRUE(zvaudio::ensureVirtualDevice(20000));
    // Finds a device's index by its exact name. Both returns must have the same type for the
    // lambda to compile, so kNoDevice has to match what toUInt() gives.
    const auto indexOf = [](const QString& kind, const QString& name) {
        for (const QString& l : pactl({"list", "short", kind}).trimmed().split('\n'))
            if (l.section('\t', 1, 1) == name)
                return l.section('\t', 0, 0).toUInt();
        return KXAudioDeviceController::kNoDevice;
    };
    const uint32_t virtualSink = indexOf("sinks", zvaudio::kVirtualSinkName);
    const uint32_t virtualSource = indexOf("sources", zvaudio::kVirtualSourceName);
    const uint32_t monitor = indexOf("sources", QString(zvaudio::kVirtualSinkName) + ".monitor");
    ASSERT_NE(virtualSink, KXAudioDeviceController::kNoDevice);
    ASSERT_NE(virtualSource, KXAudioDeviceController::kNoDevice);
    ASSERT_NE(monitor, KXAudioDeviceController::kNoDevice);

    // Outputs in the server's order with their descriptions; inputs without monitors.
    QList<uint32_t> sinkIndices;
    for (const QString& l : pactl({"list", "short", "sinks"}).trimmed().split('\n'))
        sinkIndices << l.section('\t', 0, 0).toUInt();
    QList<uint32_t> listed;
    // Type 2 asks for outputs and type 1 for inputs; type 3 takes both, so its count below is the
    // sum of the two.
    for (const auto& [id, name] : KXAudioDeviceController::audioDevices(2)) {
        listed << id;
        if (id == virtualSink)
            EXPECT_EQ(name, zvaudio::kVirtualDeviceName);
    }
    EXPECT_EQ(listed, sinkIndices);
    bool virtualInput = false;
    for (const auto& [id, name] : KXAudioDeviceController::audioDevices(1)) {
        EXPECT_NE(id, monitor);
        virtualInput = virtualInput || (id == virtualSource && name == zvaudio::kVirtualDeviceName);
    }
    EXPECT_TRUE(virtualInput);
    EXPECT_EQ(KXAudioDeviceController::audioDevices(3).size(),
              KXAudioDeviceController::audioDevices(1).size() + KXAudioDeviceController::audioDevices(2).size());

    struct StreamCase {
        int type;
        uint32_t id;
        bool has;
    };
    // The monitor is a source on the server but must not count as an input. Index 99999 stands for
    // a device that does not exist.
    const StreamCase streams[] = {
        {2, virtualSink, true},   {1, virtualSource, true}, {1, monitor, false},
        {3, virtualSource, true}, {2, 99999, false},        {3, 99999, false},
    };
    for (const StreamCase& c : streams)
        EXPECT_EQ(KXAudioDeviceController::hasStreams(c.type, c.id), c.has) << c.type << " " << c.id;
    // Null devices have no ports.
    EXPECT_FALSE(KXAudioDeviceController::hasDataSource(2, virtualSink));
    EXPECT_FALSE(KXAudioDeviceController::hasDataSource(1, 99999));

    // Kept to restore the default at the end, since the test makes the virtual sink the default.
    const QString before = defaultSink();
    EXPECT_EQ(KXAudioDeviceController::defaultDevice(2), indexOf("sinks", before));
    EXPECT_EQ(KXAudioDeviceController::defaultDevice(0), indexOf("sinks", before)) << "other types are outputs";
    EXPECT_EQ(KXAudioDeviceController::defaultDevice(1), indexOf("sources", pactl({"get-default-source"}).trimmed()));
    ASSERT_TRUE(KXAudioDeviceController::setDefaultDevice(2, virtualSink));
    EXPECT_EQ(defaultSink(), zvaudio::kVirtualSinkName);
    EXPECT_EQ(KXAudioDeviceController::defaultDevice(2), virtualSink);
    EXPECT_FALSE(KXAudioDeviceController::setDefaultDevice(2, 99999));
    EXPECT_FALSE(KXAudioDeviceController::setDefaultDevice(1, monitor)) << "a monitor is not an input";
    // Done before the removal, so that the default is not a sink about to vanish.
    pactl({"set-default-sink", before});
    EXPECT_TRUE(zvaudio::removeVirtualDevice(20000));
}

namespace {
// Polls every 20 ms without running an event loop. The condition is asked once more at the end, so
// a change during the last sleep still counts; it must therefore stay true once it holds, as a
// counter that only grows does.
template <class F>
bool pollWatchUntil(F ok, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!ok() && t.elapsed() < ms)
        QThread::msleep(20);
    return ok();
}
} // namespace

TEST(PulseDevices, WatchReportsADeviceThatComesAndGoesAndWaitFindsIt)
{
    ZV_REQUIRE_PULSE();
    // Lives outside the block, so it can still be read once the watch is gone.
    std::atomic<int> changes{0};
    {
        zvaudio::PulseDeviceWatch watch([&changes] { ++changes; });
        ASSERT_TRUE(watch.connected());
        // Read once connected, so that calls made while connecting do not pass for the new sink's
        // event.
        const int before = changes.load();
        // pactl prints the index of the loaded module, which is what unload-module needs later.
        const QString module =
            pactl({"load-module", "module-null-sink", "sink_name=zv_watch_probe",
                   "sink_properties=device.description=ZvWatchProbe"})
                .trimmed();
        ASSERT_FALSE(module.isEmpty());
        EXPECT_TRUE(pollWatchUntil([&] { return changes.load() > before; }, 20000)) << "no event for a new sink";
        EXPECT_TRUE(zvaudio::waitForPulseDevice("ZvWatchProbe", 20000));
        // Counted afresh, so the events already seen for the new sink do not answer for its
        // removal.
        const int listed = changes.load();
        pactl({"unload-module", module});
        EXPECT_TRUE(pollWatchUntil([&] { return changes.load() > listed; }, 20000)) << "no event for a sink gone";
        EXPECT_FALSE(zvaudio::waitForPulseDevice("ZvWatchProbe", 200)) << "gone from the lists";
    }
    // A watch that is gone is not called again.
    const int after = changes.load();
    const QString module = pactl({"load-module", "module-null-sink", "sink_name=zv_watch_probe2",
                                  "sink_properties=device.description=ZvWatchProbe2"})
                               .trimmed();
    // The wait gives the server time to announce the sink, so a watch that was still active would
    // have raised the count by now.
    EXPECT_TRUE(zvaudio::waitForPulseDevice("ZvWatchProbe2", 20000));
    pactl({"unload-module", module});
    EXPECT_EQ(changes.load(), after);
}
