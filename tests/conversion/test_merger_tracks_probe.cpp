// The merger's worker, the track writer and the media probe against the
// recording fake engine.
#include "CAVConverter.h"
#include "CAVEncodeParam.h"
#include "CMediaProbe.h"
#include "KXCodecFake.h"
#include "ZvTestSupport.h"
#include "kxcodec.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using EventsMergerTracksProbe = std::vector<std::pair<unsigned, int>>;

// Callbacks as a worker sends them.
struct MergeLog
{
    // The merger's worker calls record while the test thread reads, so both sides take this lock.
    std::mutex m;
    EventsMergerTracksProbe seen;

    // Static so that it fits a plain callback pointer. The user argument must be the MergeLog
    // passed along with it, and that log has to outlive the converter.
    static void record(unsigned value, void* user, convertState state)
    {
        auto* self = static_cast<MergeLog*>(user);
        std::lock_guard<std::mutex> lock(self->m);
        self->seen.emplace_back(value, int(state));
    }
    // Returns a copy, so a caller can examine the events without holding the lock while more
    // arrive.
    EventsMergerTracksProbe snapshot()
    {
        std::lock_guard<std::mutex> lock(m);
        return seen;
    }
    // Polls every 10 ms and gives up after 20 s with false. The condition runs on a copy with the
    // lock free, so a slow condition does not hold up the worker.
    bool waitFor(const std::function<bool(const EventsMergerTracksProbe&)>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (done(snapshot()))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
};

// Each comparison adds 0 or 1, so the sum is the number of events that carry this state.
int countState(const EventsMergerTracksProbe& events, int state)
{
    int n = 0;
    for (const auto& e : events)
        n += e.second == state;
    return n;
}

// Start and length go into the parameters unchanged. The defaults leave both at 0, and only the
// test with two additions passes a real range.
CAVEncodeParam mergeParams(uint64_t start = 0, uint64_t length = 0)
{
    CAVEncodeParam p;
    p.bTagsOnly = false;
    p.setFormatName("mp4");
    p.nTimeRangeStart = start;
    p.nTimeRangeLength = length;
    return p;
}

// The size check comes first because the unsigned subtraction would wrap for a string shorter than
// the tail.
bool endsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

// Each case scripts the engine's answers and compares the whole event list, so an extra, missing
// or reordered callback fails. In the pairs, state 6 carries a percentage, 2 is the finish and 5
// the failure, both with value 0.
TEST(MergerWorker, ReportsGrowingClampedProgressThenOneEnd)
{
    struct Case
    {
        const char* name;
        std::vector<int64_t> total, current, completed, stopped;
        EventsMergerTracksProbe want;
    };
    // A percentage is current * 100 / total, sent only when it rises. In the first case 1000000 of
    // 4000000 gives 25, the repeat is silent, 3000000 gives 75 and 5000000 would be 125 but is
    // held at 100. In the second the total doubles, so 1200000 of 4000000 is 30, below the 50
    // already sent, and nothing goes out until 75. A total of 0 yields no percentage at all.
    const Case cases[] = {
        {"finished, clamped at 100", {4000000}, {1000000, 1000000, 3000000, 5000000}, {0, 0, 0, 0, 0, 1}, {0},
         {{25, 6}, {75, 6}, {100, 6}, {0, 2}}},
        {"a growing total never sends a fall", {2000000, 4000000}, {1000000, 1200000, 3000000}, {0, 0, 0, 1}, {0},
         {{50, 6}, {75, 6}, {0, 2}}},
        {"unknown length", {0}, {500000}, {0, 0, 0, 1}, {0}, {{0, 2}}},
        {"already complete", {1000000}, {0}, {1}, {0}, {{0, 2}}},
        {"engine gave up", {1000000}, {100000}, {0}, {0, 0, 1}, {{10, 6}, {0, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kxfake::FakeEngine fake;
        fake.answer("MergerGetTotalTime", c.total);
        fake.answer("MergerGetCurrentTime", c.current);
        fake.answer("MergerIsCompleted", c.completed);
        fake.answer("MergerIsStopped", c.stopped);
        // The text is scripted for every case, yet LastError must stay empty wherever the merge
        // finished. Only the case that ends in state 5 may show it.
        fake.answerText("MergerGetError", {"cannot write to the output: File too large"});
        MergeLog log;
        CAVEncodeParam p = mergeParams();
        IAVConverter* conv = CreateAVConverter();
        ASSERT_TRUE(conv->StartMerger("/out.mp4", &p));
        ASSERT_TRUE(conv->AddMergerTask("/a.mp4", &p, &log, MergeLog::record));
        // Either ending will do here, so a wrong one shows up in the comparison below instead of
        // as a timeout.
        EXPECT_TRUE(log.waitFor([](const EventsMergerTracksProbe& s) { return countState(s, 2) + countState(s, 5) > 0; }));
        EXPECT_EQ(countState(c.want, 5) ? "cannot write to the output: File too large" : "", conv->LastError());
        // Stopping after the worker has ended must not add a cancel event to the list.
        conv->StopMerger(false);
        EXPECT_EQ(c.want, log.snapshot());
        DestroyAVConverter(conv);
        EXPECT_EQ(c.want, log.snapshot()) << "nothing after the end";
        EXPECT_EQ(1u, fake.calls({"MergerRelease"}).size());
        EXPECT_TRUE(fake.expectAllReleased());
    }
}

// Two additions during one merge share a watcher and so give one finish. An addition after that
// finish needs a new watcher, which gives the second.
TEST(MergerWorker, OneWatcherForAdditionsAndANewOneAfterTheEnd)
{
    kxfake::FakeEngine fake;
    fake.answer("MergerGetTotalTime", {2000000});
    fake.answer("MergerGetCurrentTime", {1000000});
    // The last answer repeats once the list is used up, so every later question is also answered
    // with 1.
    fake.answer("MergerIsCompleted", {0, 0, 0, 1});
    MergeLog log;
    IAVConverter* conv = CreateAVConverter();
    CAVEncodeParam first = mergeParams(0, 2000000), second = mergeParams(1000000, 2000000);
    ASSERT_TRUE(conv->StartMerger("/out.mp4", &first));
    ASSERT_TRUE(conv->AddMergerTask("/a.mp4", &first, &log, MergeLog::record));
    ASSERT_TRUE(conv->AddMergerTask("/b.mp4", &second, &log, MergeLog::record));
    ASSERT_TRUE(log.waitFor([](const EventsMergerTracksProbe& s) { return countState(s, 2) > 0; }));
    // A second watcher would report a second finish on the sticky answer.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(1, countState(log.snapshot(), 2));
    const std::vector<std::string> adds = fake.calls({"MergerAddFile"});
    ASSERT_EQ(2u, adds.size());
    // The tail pins the second file's own range, start 1000000 and length 2000000, and not that of
    // the first addition.
    EXPECT_TRUE(endsWith(adds[1], "\"/b.mp4\", 1000000, 2000000, cfg#3)")) << adds[1];

    // An addition after the end is watched again.
    ASSERT_TRUE(conv->AddMergerTask("/c.mp4", &second, &log, MergeLog::record));
    // Completion still answers 1, so the new watcher can finish straight away. The count covers
    // the whole log, hence 2.
    EXPECT_TRUE(log.waitFor([](const EventsMergerTracksProbe& s) { return countState(s, 2) == 2; }));
    conv->StopMerger(false);
    DestroyAVConverter(conv);
    EXPECT_EQ(2, countState(log.snapshot(), 2));
    EXPECT_TRUE(fake.expectAllReleased());
}

// Runs with both values of the wait flag, because the cancel event must be in the log when
// StopMerger returns either way.
TEST(MergerWorker, StopWhileWatchedSendsOneCancelAndThenNothing)
{
    for (bool wait : {true, false}) {
        SCOPED_TRACE(wait ? "wait" : "no wait");
        kxfake::FakeEngine fake;
        fake.answer("MergerGetTotalTime", {1000000});
        // Position and total never change and no completion is scripted, so the merge cannot reach
        // its end before the stop.
        fake.answer("MergerGetCurrentTime", {300000});
        MergeLog log;
        CAVEncodeParam p = mergeParams();
        IAVConverter* conv = CreateAVConverter();
        ASSERT_TRUE(conv->StartMerger("/out.mp4", &p));
        ASSERT_TRUE(conv->AddMergerTask("/a.mp4", &p, &log, MergeLog::record));
        // One event proves that the watcher is running. Without this wait the stop could come
        // before the watcher had reported anything.
        ASSERT_TRUE(log.waitFor([](const EventsMergerTracksProbe& s) { return !s.empty(); }));
        conv->StopMerger(wait);
        // Taken right after the return, this is the reference for the later check that nothing
        // more is sent.
        const EventsMergerTracksProbe atReturn = log.snapshot();
        ASSERT_FALSE(atReturn.empty());
        EXPECT_EQ(std::make_pair(0u, 1), atReturn.back());
        EXPECT_EQ(1, countState(atReturn, 1));
        // Leaves time for a late callback to appear before the logs are compared.
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        conv->StopMerger(true);  // nothing left to stop
        DestroyAVConverter(conv);
        EXPECT_EQ(atReturn, log.snapshot());
        // The second stop and the destruction must not repeat any of these: one stop, one close
        // and one release, in that order.
        EXPECT_EQ((std::vector<std::string> {"MergerStop(merger#1)", "MergerClose(merger#1)", "MergerRelease(merger#1)"}),
                  fake.calls({"MergerStop", "MergerClose", "MergerRelease"}));
        EXPECT_TRUE(fake.expectAllReleased());
    }
}

// Walks through the refusals on a single converter: no output path, no merger, an engine that
// cannot open, a file the engine rejects and no file name. None of them may send a callback.
TEST(MergerWorker, FailedStartsAndAddsWatchNothing)
{
    kxfake::FakeEngine fake;
    fake.answer("MergerOpen", {0});
    MergeLog log;
    CAVEncodeParam p = mergeParams();
    IAVConverter* conv = CreateAVConverter();
    EXPECT_FALSE(conv->StartMerger(nullptr, &p));
    EXPECT_FALSE(conv->AddMergerTask("/a.mp4", &p, &log, MergeLog::record)) << "no merger yet";
    EXPECT_FALSE(conv->StartMerger("/out.mp4", &p));
    // A failed open has to end the start there, before the engine is told to run.
    EXPECT_TRUE(fake.calls({"MergerStart"}).empty());
    fake.answer("MergerAddFile", {0});
    // Scripted only after the failed start, so LastError can match this text only if it is read
    // from the engine during or after the addition below.
    fake.answerText("MergerGetError", {"merger cannot open /a.mp4"});
    EXPECT_FALSE(conv->AddMergerTask("/a.mp4", &p, &log, MergeLog::record));
    EXPECT_EQ("merger cannot open /a.mp4", conv->LastError());
    EXPECT_FALSE(conv->AddMergerTask(nullptr, &p, &log, MergeLog::record));
    DestroyAVConverter(conv);
    EXPECT_TRUE(log.snapshot().empty());
    EXPECT_EQ(1u, fake.calls({"MergerRelease"}).size());
    EXPECT_TRUE(fake.expectAllReleased());
}

// Stamps become microseconds as value * 1000000 / scale, with the fraction dropped.
TEST(TrackWriter, PacketTimesBecomeMicroseconds)
{
    struct Case
    {
        const char* name;
        uint64_t pts, dts;
        uint32_t duration, scale;
        bool accepted;
        std::vector<std::string> want;  // tails of the PacketSet lines
    };
    // 5000 ticks at 90000 a second are 55555.5 microseconds, passed on as 55555, and 1001 at 30000
    // give 33366. For 2^40 the product with 1000000 is about 2^60, so the calculation needs 64
    // bits throughout. A scale of 0 cannot be divided by and the packet is refused.
    const Case cases[] = {
        {"one second", 90000, 90000, 5000, 90000, true, {", 1000000)", ", 1000000)", ", 55555)"}},
        {"NTSC frame", 1001, 0, 1001, 30000, true, {", 33366)", ", 0)", ", 33366)"}},
        {"large stamps do not wrap", uint64_t(1) << 40, uint64_t(1) << 40, 0, 90000, true,
         {", 12216795864177)", ", 12216795864177)", ", 0)"}},
        {"no time scale", 90000, 90000, 5000, 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kxfake::FakeEngine fake;
        {
            // The converter lives in an inner block, so its destructor has run by the time the
            // engine is asked whether everything was released.
            CAVConverter conv;
            CTrackDesc desc;
            ASSERT_TRUE(conv.AddTrack(1, 28, &desc));
            // Drops the calls made by AddTrack, leaving only those of the packet under test.
            fake.clearLog();
            const unsigned char bytes[3] = {0, 0, 1};
            CTrackPacket packet;
            packet.nPts = c.pts;
            packet.nDts = c.dts;
            packet.nDuration = c.duration;
            packet.nTimeScale = c.scale;
            packet.nFlags = 1;
            packet.nSize = 3;
            packet.pData = bytes;
            EXPECT_EQ(c.accepted, conv.AddPacketToTrack(1, &packet));
            const std::vector<std::string> times = fake.calls({"PacketSetPts", "PacketSetDts", "PacketSetDuration"});
            // Must be an ASSERT: the loop below indexes want by the number of logged calls. For
            // the refused packet both are empty.
            ASSERT_EQ(c.want.size(), times.size());
            for (size_t i = 0; i < times.size(); ++i)
                EXPECT_TRUE(endsWith(times[i], c.want[i])) << times[i];
            if (c.accepted) {
                const std::vector<std::string> rest = fake.calls({"PacketSetFlags", "PacketSetData", "TrackPush"});
                ASSERT_EQ(3u, rest.size());
                EXPECT_TRUE(endsWith(rest[0], ", 1)"));
                EXPECT_TRUE(endsWith(rest[1], ", 3)"));
                // Only the track and the kind of handle are pinned, not the packet's number.
                EXPECT_EQ(0u, rest[2].rfind("TrackPushPacket(track#1, packet#", 0)) << rest[2];
            } else {
                // The refusal has to come before an engine packet exists, so there is none to
                // release.
                EXPECT_TRUE(fake.calls({"PacketCreate"}).empty());
            }
            EXPECT_FALSE(conv.AddPacketToTrack(7, &packet)) << "no such track";
            EXPECT_FALSE(conv.AddPacketToTrack(1, nullptr));
        }
        EXPECT_TRUE(fake.expectAllReleased());
    }
}

// One description holds both video and audio values, and the engine log shows which of them each
// kind of track takes.
TEST(TrackWriter, TracksAreDescribedByKindAndListedById)
{
    kxfake::FakeEngine fake;
    CAVConverter conv;
    const unsigned char setup[4] = {1, 2, 3, 4};
    CTrackDesc desc;
    desc.nWidth = 640;
    desc.nHeight = 360;
    desc.nFrameRate = 25;
    desc.nFrameRateScale = 1;
    desc.nAspectX = 2;
    desc.nAspectY = 1;
    desc.nSampleRate = 44100;
    desc.nChannels = 2;
    desc.nESDataLength = 4;
    desc.pESData = setup;
    // Kind 3 and a null description must be turned down before any engine track is created, as the
    // empty log confirms.
    EXPECT_FALSE(conv.AddTrack(3, 28, &desc)) << "no such kind";
    EXPECT_FALSE(conv.AddTrack(1, 28, nullptr));
    EXPECT_TRUE(fake.calls({"Track"}).empty());

    // The form with four arguments takes the id first, here 5, then the kind. The shorter form
    // uses the kind as the id, which is why the audio track is later found with id 2.
    ASSERT_TRUE(conv.AddTrack(5, 1, 28, &desc));
    ASSERT_TRUE(conv.AddTrack(2, 86018, &desc));
    ASSERT_TRUE(conv.AddTrack(8, 94213, &desc));
    // The display width is the picture width times the aspect ratio, 640 * 2 / 1 = 1280, with the
    // height kept at 360. Kind 8 gets a time base and no extra data, although the description
    // carries some. The track numbers are the engine's handles in order of creation, not the ids.
    EXPECT_EQ((std::vector<std::string> {
                  "TrackCreate(1)", "TrackSetCodec(track#1, 28)", "TrackSetVideoSize(track#1, 640, 360)",
                  "TrackSetFrameRate(track#1, 25, 1)", "TrackSetDisplaySize(track#1, 1280, 360)",
                  "TrackSetExtraData(track#1, ptr, 4)", "TrackCreate(2)", "TrackSetCodec(track#2, 86018)",
                  "TrackSetSampleRate(track#2, 44100)", "TrackSetChannels(track#2, 2)",
                  "TrackSetExtraData(track#2, ptr, 4)", "TrackCreate(8)", "TrackSetCodec(track#3, 94213)",
                  "TrackSetTimeBase(track#3, 1000, 1)"}),
              fake.calls({"Track"}));
    const CTrackInfo* audio = conv.GetTracksInfoOfType(2);
    ASSERT_NE(nullptr, audio);
    EXPECT_EQ(2u, audio->nID);
    EXPECT_EQ(2u, audio->nType);
    ASSERT_NE(nullptr, conv.GetTracksInfoOfType(1));
    EXPECT_EQ(5u, conv.GetTracksInfoOfType(1)->nID);
    // The converter is still alive at the final check, so this call alone must give back all
    // engine tracks.
    conv.ReleaseAllTracks();
    EXPECT_EQ(nullptr, conv.GetTracksInfoOfType(2));
    EXPECT_TRUE(fake.expectAllReleased());
}

namespace {

// The writer's callbacks fill this. The fields are atomic because one test reads them while
// another thread is still writing.
struct TrackProgress
{
    std::atomic<int> times {0};
    std::atomic<unsigned> lastTime {0};
    // Starts at the largest value, so a reported 0 can be told from no report at all.
    std::atomic<unsigned> lastQueued {~0u};
    static void time(unsigned ms, void* user)
    {
        auto* self = static_cast<TrackProgress*>(user);
        // The time is stored before the count goes up, so a reader that sees the new count also
        // finds a time.
        self->lastTime = ms;
        ++self->times;
    }
    static void queued(unsigned seconds, void* user) { static_cast<TrackProgress*>(user)->lastQueued = seconds; }
};

// A converter that holds an engine converter, as a failed synchronous open leaves it.
IAVConverter* converterWithEngineHandle(kxfake::FakeEngine& fake, CAVEncodeParam& p)
{
    // The answer 0 makes the open fail, which is what the expected false below relies on. The
    // caller owns the returned converter and must destroy it.
    fake.answer("ConverterOpenFile", {0});
    IAVConverter* conv = CreateAVConverter();
    EXPECT_FALSE(conv->StartConvert("/missing.mp4", "/x.mp4", &p, nullptr, nullptr, false));
    return conv;
}

} // namespace

// StartWithTrack blocks until the engine completes or stops, and its result tells the two apart.
// The tracks are released in every case, but the job is closed only if it was opened.
TEST(TrackWriter, StartWritesTheTracksOnTheCallersThread)
{
    struct Case
    {
        const char* name;
        int64_t opened;
        std::vector<int64_t> completed, stopped;
        bool result;
        size_t closes;
    };
    const Case cases[] = {
        {"written", 1, {0, 0, 1}, {0}, true, 1},
        {"the engine gives up", 1, {0}, {0, 0, 1}, false, 1},
        {"open fails", 0, {0}, {0}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kxfake::FakeEngine fake;
        CAVEncodeParam p = mergeParams();
        CTrackDesc desc;
        TrackProgress progress;
        {
            // A fresh converter has no engine converter yet, so the start is refused and the stop
            // does nothing. Neither may touch a track or a packet.
            IAVConverter* none = CreateAVConverter();
            EXPECT_FALSE(none->StartWithTrack("/out.mp4", &p, &progress, TrackProgress::time, TrackProgress::queued))
                << "no engine converter";
            none->StopWithTrack();
            DestroyAVConverter(none);
            EXPECT_TRUE(fake.calls({"Track", "Packet", "ConverterOpenTracks"}).empty());
        }
        IAVConverter* conv = converterWithEngineHandle(fake, p);
        ASSERT_TRUE(conv->AddTrack(1, 28, &desc));
        ASSERT_TRUE(conv->AddTrack(2, 86018, &desc));
        conv->StopWithTrack();
        // Stopping before any start still pushes a packet with data for each track, two for the
        // two tracks added.
        EXPECT_EQ(2u, fake.calls({"TrackPushPacket"}).size());
        EXPECT_EQ(2u, fake.calls({"PacketSetData"}).size());
        fake.answer("ConverterOpenTracks", {c.opened});
        fake.answer("ConverterIsCompleted", c.completed);
        fake.answer("ConverterIsStopped", c.stopped);
        fake.answer("ConverterGetCurrentTime", {2500000});
        fake.answer("TrackGetQueuedTime", {3000000});
        // Clears the failed file open and the pushes above, so the counts below belong to
        // StartWithTrack alone.
        fake.clearLog();
        EXPECT_EQ(c.result,
                  conv->StartWithTrack("/out.mp4", &p, &progress, TrackProgress::time, TrackProgress::queued));
        const std::vector<std::string> opens = fake.calls({"ConverterOpenTracks"});
        ASSERT_EQ(1u, opens.size());
        // The engine takes video, then audio, then a third slot that is null here as no such track
        // was added. The config number is left open.
        EXPECT_EQ(0u, opens[0].rfind("ConverterOpenTracks(conv#1, track#1, track#2, null, \"/out.mp4\", \"mp4\", cfg#", 0))
            << opens[0];
        EXPECT_EQ(c.closes, fake.calls({"ConverterClose"}).size());
        EXPECT_EQ(2u, fake.calls({"TrackRelease"}).size()) << "released in every case";
        if (c.opened == 1) {
            // The engine counts in microseconds. The time callback gets milliseconds, 2500000 /
            // 1000 = 2500, and the queue callback whole seconds, 3000000 / 1000000 = 3.
            EXPECT_EQ(2500u, progress.lastTime.load());
            EXPECT_EQ(3u, progress.lastQueued.load());
            const std::vector<std::string> queued = fake.calls({"TrackGetQueuedTime"});
            EXPECT_FALSE(queued.empty());
            for (const std::string& q : queued)
                EXPECT_EQ("TrackGetQueuedTime(track#1)", q) << "the video track's";
        }
        DestroyAVConverter(conv);
        EXPECT_TRUE(fake.expectAllReleased());
    }
}

// No completion is scripted, so the writing thread would wait on. StopConvert, called from the
// test's thread, has to end that wait. The queue callback is null here and must simply be skipped.
TEST(TrackWriter, StopFromAnotherThreadEndsTheWait)
{
    kxfake::FakeEngine fake;
    CAVEncodeParam p = mergeParams();
    CTrackDesc desc;
    TrackProgress progress;
    IAVConverter* conv = converterWithEngineHandle(fake, p);
    ASSERT_TRUE(conv->AddTrack(2, 86018, &desc));
    std::thread writer([&] { conv->StartWithTrack("/out.mp4", &p, &progress, TrackProgress::time, nullptr); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Three reports show that the writer is inside its waiting loop, so the stop does not hit it
    // during the start.
    while (progress.times < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GE(progress.times.load(), 3) << "the writer waits for the engine";
    conv->StopConvert();
    writer.join();
    // The writer closed its job and let its tracks go before the stop released the converter.
    const std::vector<std::string> calls = fake.calls({"ConverterStop", "ConverterClose", "ConverterRelease", "TrackRelease"});
    // The first close is the writer's own and the second comes from the stop. Releasing the
    // converter last matters because the writer uses it until its tracks are gone.
    EXPECT_EQ((std::vector<std::string> {"ConverterStop(conv#1)", "ConverterClose(conv#1)", "TrackRelease(track#1)",
                                         "ConverterClose(conv#1)", "ConverterRelease(conv#1)"}),
              calls);
    DestroyAVConverter(conv);
    EXPECT_TRUE(fake.expectAllReleased());
}

TEST(MediaProbe, ThumbnailTimeAndFrameRate)
{
    struct Case
    {
        uint64_t duration, thumbnailAt;
        int64_t num, den;
        uint32_t rate;
    };
    // A duration above 10000000 puts the thumbnail at its middle, so 10000002 gives 5000001. Up to
    // and including 10000000 the time is fixed at 10000000, even for a file of 4000000. The rate
    // is in hundredths of a frame with the rest dropped: 30000 * 100 / 1001 = 2997. A denominator
    // of 0 gives 0.
    const Case cases[] = {
        {30000000, 15000000, 30000, 1001, 2997},
        {4000000, 10000000, 25, 1, 2500},
        {10000000, 10000000, 24000, 0, 0},
        {10000002, 5000001, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration);
        kxfake::FakeEngine fake;
        fake.answer("InfoHasVideo", {1});
        fake.answer("InfoGetDuration", {int64_t(c.duration)});
        fake.answer("InfoGetVideoFrameRateNum", {c.num});
        fake.answer("InfoGetVideoFrameRateDen", {c.den});
        fake.answer("InfoGetVideoImage", {4});
        fake.answerText("InfoGetMetaData", {"T", "A"});
        {
            CMediaProbe probe("/in.mp4");
            ASSERT_TRUE(probe.isOpen());
            CProbeVideoInfo video;
            probe.GetVideoInfo(&video);
            EXPECT_EQ(c.rate, video.nFrameRate);
            CProbeMediaInfo media;
            probe.GetMediaInfo(&media);
            EXPECT_EQ(c.duration, media.nDuration);
            EXPECT_STREQ("T", media.pTitle);
            EXPECT_STREQ("A", media.pArtist);
            ASSERT_NE(nullptr, media.pThumbnail);
            // BM is the signature at the start of a bitmap file, so the thumbnail carries its file
            // header and not just pixels.
            EXPECT_EQ(0, std::memcmp(media.pThumbnail, "BM", 2));
            EXPECT_EQ((std::vector<std::string> {"InfoGetVideoImage(info#1, " + std::to_string(c.thumbnailAt) +
                                                 ", 1, 0, 0, 0)"}),
                      fake.calls({"InfoGetVideoImage"}));
            probe.GetMediaInfo(&media);  // a second thumbnail: both live until the probe goes
            fake.clearLog();
        }
        // Both images are freed through the info handle, so that has to happen before it is closed
        // and released.
        EXPECT_EQ((std::vector<std::string> {"InfoFreeVideoImage(info#1, ptr)", "InfoFreeVideoImage(info#1, ptr)",
                                             "InfoClose(info#1)", "InfoRelease(info#1)"}),
                  fake.log());
        EXPECT_TRUE(fake.expectAllReleased());
    }
}

// The values of 77 are markers: a record the probe has nothing for must come back exactly as it
// was passed in.
TEST(MediaProbe, RecordsOnlyForWhatTheFileHas)
{
    kxfake::FakeEngine fake;
    fake.answer("InfoHasVideo", {0});
    fake.answer("InfoHasAudio", {1});
    fake.answer("InfoGetAudioSampleRate", {44100});
    fake.answer("InfoGetAudioChannels", {2});
    fake.answerText("InfoGetAudioCodecName", {"aac"});
    {
        CMediaProbe probe("/sound.m4a");
        CProbeVideoInfo video;
        video.nWidth = 77;
        CProbeMediaInfo media;
        media.nDuration = 77;
        CProbeAudioInfo audio;
        probe.GetVideoInfo(&video);
        probe.GetMediaInfo(&media);
        probe.GetAudioInfo(&audio);
        // A null record must be tolerated, and the answers already given stay as they are.
        probe.GetAudioInfo(nullptr);
        EXPECT_EQ(77u, video.nWidth);
        EXPECT_EQ(77u, media.nDuration);
        EXPECT_EQ(nullptr, media.pThumbnail);
        EXPECT_EQ(44100u, audio.nSampleRate);
        EXPECT_EQ(2u, audio.nChannels);
        EXPECT_STREQ("aac", audio.pCodecName);
    }
    // Without video the probe must not even ask for the duration or video details, and there is no
    // thumbnail to free.
    EXPECT_TRUE(fake.calls({"InfoGetVideo", "InfoGetDuration", "InfoFree"}).empty());

    // A file that does not open: the probe is released at once and answers nothing.
    fake.answer("InfoOpen", {0});
    fake.clearLog();
    {
        CMediaProbe probe("/missing.mp4");
        EXPECT_FALSE(probe.isOpen());
        CProbeAudioInfo audio;
        probe.GetAudioInfo(&audio);
        EXPECT_EQ(0u, audio.nSampleRate);
    }
    // There is no InfoClose because the open failed. The handle is number 2 since the same fake
    // engine already served the first probe.
    EXPECT_EQ((std::vector<std::string> {"InfoCreate(-1)", "InfoOpen(info#2, \"/missing.mp4\")", "InfoRelease(info#2)"}),
              fake.log());
    {
        // A null path counts as a file that does not open, and destroying such a probe must leave
        // nothing behind.
        CMediaProbe none(nullptr);
        EXPECT_FALSE(none.isOpen());
    }
    EXPECT_TRUE(fake.expectAllReleased());
}
