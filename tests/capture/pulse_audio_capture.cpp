// Audio devices and audio capture against the test sound server; what reaches
// the engine is read from the recording fake engine's log.
#include "KXCodecFake.h"
#include "KXLogFile.h"
#include "MacAudioDevice.h"
#include "PulseSourceList.h"
#include "PulseVirtualDevice.h"
#include "QRecordAudioObject.h"
#include "ZvSystemServices.h"
#include "ZvTestSupport.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <QDir>
#include <QFile>

#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

namespace {

QString pactl(const QStringList& args)
{
    qputenv("LC_ALL", "C");
    return QString::fromUtf8(zvtest::run("pactl", args).out).trimmed();
}

int indexOf(MacAudioDevice& d, bool input, const char* uid)
{
    for (int i = 0; i < d.getDeviceCount(input); ++i)
        if (std::strcmp(d.getDeviceUID(input, i), uid) == 0)
            return i;
    return -1;
}

// The voluntary context switches of this process's thread of that name; -1
// when there is none.
long long threadSwitches(const QByteArray& name)
{
    const QStringList tasks = QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& t : tasks) {
        QFile comm("/proc/self/task/" + t + "/comm");
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name)
            continue;
        QFile status("/proc/self/task/" + t + "/status");
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:"))
                return line.mid(int(std::strlen("voluntary_ctxt_switches:"))).trimmed().toLongLong();
    }
    return -1;
}

uint64_t blockTime(uint64_t block)
{
    return block * 1024u * 1000000u / 44100u;
}

// One engine call of interest with the index of the captured block it came in
// (counted by the level reads, one per block while listening).
struct Push {
    int block;
    int64_t time;
};

std::vector<Push> pushes(const kxfake::FakeEngine& fake, const std::string& pushCall, int* blocks)
{
    std::vector<Push> out;
    int block = -1;
    int64_t time = 0;
    for (const std::string& l : fake.calls({"Frame", "Recorder", "Track"})) {
        if (l.rfind("FrameGetAudioWaveData(", 0) == 0)
            ++block;
        else if (l.rfind("FrameSetTime(", 0) == 0)
            time = std::stoll(l.substr(l.find(", ") + 2));
        else if (l.rfind(pushCall + "(", 0) == 0)
            out.push_back({block, time});
    }
    *blocks = block + 1;
    return out;
}

template <typename F>
bool waitUntil(F f, int ms = 15000)
{
    for (int i = 0; i < ms / 20 && !f(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return f();
}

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
    QString text() const { return zvtest::readFile(dir.path() + "/log.txt"); }
};

} // namespace

TEST(MacAudioDevice, VolumeMuteDefaultsAndBounds)
{
    ZV_REQUIRE_PULSE();
    ASSERT_TRUE(zvaudio::ensureVirtualDevice(20000));
    MacAudioDevice d;
    const int sink = indexOf(d, false, "zv_test_sink");
    const int virt = indexOf(d, false, zvaudio::kVirtualSinkName);
    ASSERT_GE(sink, 0);
    ASSERT_GE(virt, 0);
    EXPECT_STREQ(d.getDeviceName(false, virt), zvaudio::kVirtualDeviceName);

    const int before = d.getDeviceVolume(false, sink);
    EXPECT_TRUE(d.setDeviceVolume(false, sink, 50));
    EXPECT_TRUE(pactl({"get-sink-volume", "zv_test_sink"}).contains(" 50% ")) << pactl({"get-sink-volume", "zv_test_sink"}).toStdString();
    EXPECT_EQ(d.getDeviceVolume(false, sink), 50);
    EXPECT_FALSE(d.setDeviceVolume(false, sink, 101));
    EXPECT_FALSE(d.setDeviceVolume(false, sink, -1));
    EXPECT_EQ(d.getDeviceVolume(false, sink), 50) << "refused values write nothing";
    d.setDeviceVolume(false, sink, before);

    for (int mute : {1, 0}) {
        EXPECT_TRUE(d.setDeviceMute(false, sink, mute));
        EXPECT_EQ(pactl({"get-sink-mute", "zv_test_sink"}), mute ? "Mute: yes" : "Mute: no");
        EXPECT_EQ(d.getDeviceMute(false, sink), mute);
    }

    EXPECT_EQ(d.getDeviceName(true, -1), nullptr);
    EXPECT_EQ(d.getDeviceName(true, d.getDeviceCount(true)), nullptr);
    EXPECT_EQ(d.getDeviceVolume(false, -1), -1);
    EXPECT_EQ(d.getDeviceMute(false, d.getDeviceCount(false)), -1);

    // Another default output is a change; the same state is not.
    const QString realDefault = pactl({"get-default-sink"});
    EXPECT_FALSE(d.isNeedRefresh());
    const int other = virt == d.getDefaultIndex(false) ? sink : virt;
    pactl({"set-default-sink", d.getDeviceUID(false, other)});
    EXPECT_TRUE(d.isNeedRefresh());
    EXPECT_TRUE(d.refresh());
    EXPECT_EQ(d.getDefaultIndex(false), other);
    EXPECT_FALSE(d.isNeedRefresh());
    pactl({"set-default-sink", realDefault});
}

TEST(QRecordAudioObject, VolumeScalesOnlyBelowTheThreshold)
{
    struct Case {
        float volume;
        float expected;
    };
    for (const Case c : {Case{100.f, 0.8f}, Case{99.6f, 0.8f}, Case{50.f, 0.4f}, Case{0.f, 0.f}}) {
        float samples[4] = {0.8f, 0.8f, 0.8f, 0.8f};
        QRecordAudioObject::applyVolume(samples, 4, c.volume);
        for (float s : samples)
            EXPECT_FLOAT_EQ(s, c.expected) << "volume " << c.volume;
    }
}

TEST(QRecordAudioObject, RecorderGetsEveryBlockOnceFourBlocksLate)
{
    ZV_REQUIRE_PULSE();
    ASSERT_TRUE(zvaudio::ensureVirtualDevice(20000));
    kxfake::FakeEngine fake;
    void* recorder = KXCodec_RecorderCreate(0);
    {
        QRecordAudioObject audio(QRecordAudioObject::TypeSystemSound);
        QSignalSpy fail(&audio, &QRecordAudioObject::emitAudioRecordFail);
        audio.setRecorder(recorder);
        audio.setListend(true);
        audio.setStart();
        audio.setStartRecorder(true);
        int blocks = 0;
        ASSERT_TRUE(waitUntil([&] { return pushes(fake, "RecorderPushAudioFrame", &blocks).size() >= 12; }));
        audio.setStop();
        EXPECT_EQ(fail.count(), 0);
    }
    int blocks = 0;
    const std::vector<Push> p = pushes(fake, "RecorderPushAudioFrame", &blocks);
    ASSERT_GE(p.size(), 12u);
    // The first block recorded, from its time stamp.
    int first = 0;
    while (blockTime(uint64_t(first)) < uint64_t(p[0].time))
        ++first;
    ASSERT_EQ(blockTime(uint64_t(first)), uint64_t(p[0].time));
    for (size_t i = 0; i < p.size(); ++i) {
        EXPECT_EQ(uint64_t(p[i].time), blockTime(first + i)) << "push " << i << ": each block once, in order";
        if (i + 4 < p.size()) {
            EXPECT_EQ(p[i].block, first + int(i) + 4) << "push " << i << " comes with the fifth block after it";
        }
    }
    EXPECT_EQ(first + int(p.size()), blocks) << "the kept blocks are pushed at the stop";
    EXPECT_EQ(p.back().block, blocks - 1);
    KXCodec_RecorderRelease(recorder);
}

// This process's record streams on the sound server as "Corked" values ("yes", "no").
QStringList ownCaptureCorks()
{
    QStringList corks;
    for (const zvtest::PulseStream& s : zvtest::pulseStreamsOf(QCoreApplication::applicationPid(), "source-outputs"))
        corks << s.corked;
    return corks;
}

// A pause of the recording: what the capture kept goes to the recorder at once, the
// stream is corked (the server sends nothing to throw away), and after the resume
// every block follows the last one before the pause, its stamp on by exactly the
// paused time, so the sound runs on where it stopped.
TEST(QRecordAudioObject, APauseCorksTheStreamAndTheSoundFollowsOnAfterIt)
{
    ZV_REQUIRE_PULSE();
    ASSERT_TRUE(zvaudio::ensureVirtualDevice(20000));
    kxfake::FakeEngine fake;
    void* recorder = KXCodec_RecorderCreate(0);
    const uint64_t pausedUs = 1500000;
    int blocks = 0, blocksAtPause = 0;
    size_t beforePause = 0;
    {
        QRecordAudioObject audio(QRecordAudioObject::TypeSystemSound);
        audio.setRecorder(recorder);
        audio.setListend(true);
        audio.setStart();
        audio.setStartRecorder(true);
        ASSERT_TRUE(waitUntil([&] { return pushes(fake, "RecorderPushAudioFrame", &blocks).size() >= 8; }));
        EXPECT_EQ(ownCaptureCorks(), QStringList{"no"});
        audio.pauseCapture();
        beforePause = pushes(fake, "RecorderPushAudioFrame", &blocksAtPause).size();
        EXPECT_TRUE(waitUntil([&] { return ownCaptureCorks() == QStringList{"yes"}; })) << ownCaptureCorks().join(" ").toStdString();
        audio.resumeCapture(pausedUs);
        EXPECT_TRUE(waitUntil([&] { return ownCaptureCorks() == QStringList{"no"}; }));
        ASSERT_TRUE(waitUntil([&] { return pushes(fake, "RecorderPushAudioFrame", &blocks).size() >= beforePause + 8; }));
        audio.setStop();
    }
    const std::vector<Push> p = pushes(fake, "RecorderPushAudioFrame", &blocks);
    ASSERT_GT(p.size(), beforePause + 4);
    // The stream's own block times: the first block recorded, from its time stamp.
    int first = 0;
    while (blockTime(uint64_t(first)) < uint64_t(p[0].time))
        ++first;
    ASSERT_EQ(blockTime(uint64_t(first)), uint64_t(p[0].time));
    EXPECT_EQ(first + int(beforePause), blocksAtPause) << "every block captured before the pause is recorded";
    // Within a microsecond: block times are whole microseconds.
    for (size_t i = 0; i < p.size(); ++i)
        EXPECT_NEAR(double(p[i].time), double(blockTime(first + i) + (i < beforePause ? 0 : pausedUs)), 1.0)
            << "push " << i << " of " << p.size() << ", " << beforePause << " before the pause";
    KXCodec_RecorderRelease(recorder);
}

TEST(QRecordAudioObject, TrackStampsLeaveOutThePause)
{
    ZV_REQUIRE_PULSE();
    kxfake::FakeEngine fake;
    QRecordAudioObject audio(QRecordAudioObject::TypeMicrophone);
    audio.setListend(true);
    audio.setStart();
    ASSERT_NE(audio.getTrack(), nullptr);
    audio.SetPauseDuration(2000000);
    audio.setStartRecorder(true);
    int blocks = 0;
    ASSERT_TRUE(waitUntil([&] { return pushes(fake, "TrackPushFrame", &blocks).size() >= 5; }));
    audio.setStop();
    const std::vector<Push> p = pushes(fake, "TrackPushFrame", &blocks);
    for (const Push& x : p)
        EXPECT_EQ(x.time, int64_t(blockTime(uint64_t(x.block))) - 2000000);
    EXPECT_TRUE(fake.calls({"RecorderPush"}).empty());
}

TEST(QRecordAudioObject, CaptureThreadSleepsUntilItsStop)
{
    ZV_REQUIRE_PULSE();
    kxfake::FakeEngine fake;
    QRecordAudioObject audio(QRecordAudioObject::TypeMicrophone);
    audio.setListend(true);
    audio.setStart();
    const long long before = threadSwitches("zv-mic-audio");
    ASSERT_GE(before, 0) << "the capture thread runs";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Blocks come on the sound server's thread; this one only waits.
    EXPECT_LE(threadSwitches("zv-mic-audio") - before, 2) << "the thread sleeps until woken, it does not poll";
    audio.setStop();
    EXPECT_EQ(threadSwitches("zv-mic-audio"), -1) << "the stop wakes the thread and it has ended";
}

TEST(QRecordAudioObject, LevelsOnlyStreamSendsTheLouderOfEachFourBlocks)
{
    ZV_REQUIRE_PULSE();
    kxfake::FakeEngine fake;
    QRecordAudioObject audio(QRecordAudioObject::TypeMicrophone);
    QSignalSpy volume(&audio, &QRecordAudioObject::emitVolume);
    audio.setListend(true);
    audio.setLevelsOnly(true);
    audio.setStart();
    int blocks = 0;
    ASSERT_TRUE(waitUntil([&] {
        pushes(fake, "TrackPushFrame", &blocks);
        return blocks >= 13;
    }));
    audio.setStop();
    pushes(fake, "TrackPushFrame", &blocks);
    ASSERT_FALSE(volume.isEmpty());
    EXPECT_EQ(volume.takeLast()[0].toInt(), -10000) << "the end of the capture";
    EXPECT_EQ(volume.count(), blocks / 4);
}

TEST(QRecordAudioObject, SystemMeterStreamRestsWhileNothingPlaysIntoTheDevice)
{
    ZV_REQUIRE_PULSE();
    ASSERT_TRUE(zvaudio::ensureVirtualDevice());
    ASSERT_EQ(zvaudio::virtualSinkPlayers(), 0);
    kxfake::FakeEngine fake;
    QRecordAudioObject audio(QRecordAudioObject::TypeSystemSound);
    // Readings come on the sound server's thread.
    std::mutex lock;
    QList<int> got;
    QObject::connect(&audio, &QRecordAudioObject::emitVolume, &audio, [&](int v) {
        std::lock_guard<std::mutex> g(lock);
        got << v;
    }, Qt::DirectConnection);
    const auto readings = [&] {
        std::lock_guard<std::mutex> g(lock);
        return got;
    };
    audio.setListend(true);
    audio.setLevelsOnly(true);
    audio.setStart();
    // Nothing plays: the meter is told "nothing" once and the stream stops.
    ASSERT_TRUE(waitUntil([&] { return readings().contains(-10000); }));
    const int rested = readings().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(readings().size(), rested) << "no readings while nothing plays";

    // A tone into the device: readings come again, and show it.
    const QString tone = pactl({"load-module", "module-sine", "sink=zv_dozozed_aruvud", "frequency=1000"});
    ASSERT_FALSE(tone.isEmpty());
    EXPECT_TRUE(waitUntil([&] { return readings().mid(rested).count() >= 4 && readings().last() > 1000; }))
        << "readings after the tone started: " << readings().mid(rested).size();

    // It ends: "nothing" again and the readings stop.
    pactl({"unload-module", tone});
    EXPECT_TRUE(waitUntil([&] { return readings().lastIndexOf(-10000) >= rested; }));
    const int ended = readings().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_LE(readings().size() - ended, 1) << "at most a block that was on its way";
    audio.setStop();
}

TEST(QRecordAudioObject, WithoutTheVirtualDeviceTheStartEndsAtOnce)
{
    ZV_REQUIRE_PULSE();
    zvaudio::removeVirtualDevice(20000);
    TestLog log;
    kxfake::FakeEngine fake;
    QRecordAudioObject audio(QRecordAudioObject::TypeSystemSound);
    QSignalSpy volume(&audio, &QRecordAudioObject::emitVolume);
    QSignalSpy fail(&audio, &QRecordAudioObject::emitAudioRecordFail);
    QSignalSpy finished(&audio, &QRecordAudioObject::sigAudioRecordObjectFinished);
    audio.setRecorder(reinterpret_cast<void*>(0x1));
    audio.setStart();
    // The owner learns the end on return: every signal was emitted before.
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(fail.count(), 1);
    ASSERT_EQ(volume.count(), 1);
    EXPECT_EQ(volume[0][0].toInt(), -10000);
    audio.setStart();
    EXPECT_EQ(finished.count(), 1) << "a second start while not stopped does nothing";
    audio.setStop();
    audio.setStop();
    EXPECT_TRUE(log.text().contains("[UI] 1:AudioObject::OnExecute in--->"));
    EXPECT_TRUE(log.text().contains("[UI] 1:AudioObject::OnExecute end--->"));
}

// The sound server goes away during a recording and comes back: the capture says
// both, records from the server again (the system-sound device made there anew), and
// places the sound after the gap as far on as the clock went between the last block
// before and the first after.
TEST(QRecordAudioObject, ASoundServerThatComesBackIsRecordedAgainInItsTime)
{
    ZV_REQUIRE_PROGRAM("pulseaudio");
    zvtest::PrivateSoundServer server;
    ASSERT_TRUE(server.start());
    struct ServerForThisTest {
        QByteArray saved = qgetenv("PULSE_SERVER");
        explicit ServerForThisTest(const QString& address) { qputenv("PULSE_SERVER", address.toUtf8()); }
        ~ServerForThisTest() { qputenv("PULSE_SERVER", saved); }
    } onIt(server.address());
    ASSERT_TRUE(zvaudio::ensureVirtualDevice(20000));
    kxfake::FakeEngine fake;
    void* recorder = KXCodec_RecorderCreate(0);
    // Each block's arrival, on the capture's clock, as its level goes out.
    std::mutex lock;
    std::vector<qint64> before, after;
    int lost = 0, back = 0;
    {
        QRecordAudioObject audio(QRecordAudioObject::TypeSystemSound);
        QObject::connect(&audio, &QRecordAudioObject::emitVolume, &audio, [&](int level) {
            std::lock_guard<std::mutex> g(lock);
            if (level >= 0)
                (lost ? after : before).push_back(ZvClock::monotonicUs());
        }, Qt::DirectConnection);
        QObject::connect(&audio, &QRecordAudioObject::emitSoundServerLost, &audio, [&] {
            std::lock_guard<std::mutex> g(lock);
            ++lost;
        }, Qt::DirectConnection);
        QObject::connect(&audio, &QRecordAudioObject::emitSoundServerBack, &audio, [&] {
            std::lock_guard<std::mutex> g(lock);
            ++back;
        }, Qt::DirectConnection);
        const auto locked = [&](const std::function<bool()>& f) {
            std::lock_guard<std::mutex> g(lock);
            return f();
        };
        audio.setRecorder(recorder);
        audio.setListend(true);
        audio.setStart();
        audio.setStartRecorder(true);
        int blocks = 0;
        ASSERT_TRUE(waitUntil([&] { return pushes(fake, "RecorderPushAudioFrame", &blocks).size() >= 8; }));
        server.kill();
        ASSERT_TRUE(waitUntil([&] { return locked([&] { return lost == 1; }); }));
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(waitUntil([&] { return locked([&] { return back == 1 && after.size() >= 8; }); }, 20000));
        audio.setStop();
    }
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(back, 1);
    int blocks = 0;
    const std::vector<Push> p = pushes(fake, "RecorderPushAudioFrame", &blocks);
    // One gap between two blocks; every other block follows the one before.
    const int64_t block = int64_t(blockTime(1));
    std::vector<int64_t> gaps;
    for (size_t i = 1; i < p.size(); ++i)
        if (std::llabs(p[i].time - p[i - 1].time - block) > 1)
            gaps.push_back(p[i].time - p[i - 1].time - block);
    ASSERT_EQ(gaps.size(), 1u);
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty());
    // The new block ends as it arrives: the gap is the time between the two
    // arrivals less the new block (the clock is read a moment after each level).
    EXPECT_NEAR(double(gaps[0]), double(after.front() - before.back() - block), 50000.0);
    KXCodec_RecorderRelease(recorder);
}
