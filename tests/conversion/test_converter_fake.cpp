// The converter against the recording fake engine: the configuration it
// writes, the chapter step, and the worker's callbacks for finish, failure,
// stop and an unknown length.
#include "CAVConverter.h"
#include "CAVEncodeParam.h"
#include "KXCodecFake.h"
#include "ZvTestSupport.h"
#include "kxcodec.h"

#include <QElapsedTimer>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// Runs SetConvertConfig on a fresh config and returns what it wrote. The log is cleared after the
// create call and read before the release, so neither shows up in the result and calls.back() is
// the last setting written. The label is handed out through the reference because the handle is
// gone by the time the caller compares lines.
Calls configCallsFor(kxfake::FakeEngine& fake, CAVEncodeParam& p, std::string& label)
{
    void* cfg = KXCodec_ConfigCreate();
    label = fake.label(cfg);
    fake.clearLog();
    CAVConverter::SetConvertConfig(cfg, &p);
    Calls calls = fake.calls({"Config"});
    KXCodec_ConfigRelease(cfg);
    return calls;
}

// Expected lines are written with % where the config's label goes, since that label is known only
// at run time. Only the first % is replaced, and a line without one comes back unchanged.
std::string withLabel(std::string line, const std::string& label)
{
    const size_t at = line.find('%');
    if (at != std::string::npos)
        line.replace(at, 1, label);
    return line;
}

// Compares the whole line, arguments included. Position and repetition are not checked, so a test
// that cares about order has to compare by index or compare whole lists.
bool hasCall(const Calls& calls, const std::string& line)
{
    return std::find(calls.begin(), calls.end(), line) != calls.end();
}

// The opening parenthesis is part of the match so that one name cannot stand for a longer one:
// "ConfigSetWatermarkText" must not be found in a call to ConfigSetWatermarkTextPosition. rfind
// with position 0 tests the start of the line only.
bool hasCallNamed(const Calls& calls, const std::string& name)
{
    for (const std::string& c : calls)
        if (c.rfind(name + "(", 0) == 0)
            return true;
    return false;
}

// Callbacks as the worker sends them, from any thread.
struct CallbackLog
{
    std::mutex m;
    std::vector<std::pair<unsigned, int>> seen;

    // Static so that it can be passed as a plain function; the log itself travels as the user
    // pointer given to StartConvert. The log must therefore outlive the converter, which is why
    // the tests declare it first and destroy the converter before the log goes out of scope.
    static void record(unsigned value, void* user, convertState state)
    {
        auto* self = static_cast<CallbackLog*>(user);
        std::lock_guard<std::mutex> lock(self->m);
        self->seen.emplace_back(value, int(state));
    }
    // Returns a copy taken under the lock, so a test can walk the list while the worker may still
    // be appending to it.
    std::vector<std::pair<unsigned, int>> snapshot()
    {
        std::lock_guard<std::mutex> lock(m);
        return seen;
    }
    // Polls until the condition holds or 20 seconds have passed, and returns false on timeout. The
    // condition works on a copy with the lock already released, so a slow check does not hold up
    // the worker in record.
    bool waitFor(const std::function<bool(const std::vector<std::pair<unsigned, int>>&)>& done)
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

// The empty check must come first, because back() on an empty vector is undefined and waitFor may
// ask before the first callback has arrived.
bool endsWithState(const std::vector<std::pair<unsigned, int>>& s, int state)
{
    return !s.empty() && s.back().second == state;
}

// Parameters default to tags only, which skips the audio and video settings. Switching that off
// gives the tests the full configuration path.
CAVEncodeParam reencodeParams()
{
    CAVEncodeParam p;
    p.bTagsOnly = false;
    p.setFormatName("mp4");
    return p;
}

} // namespace

TEST(ConverterConfig, WritesTheParametersAsTheEngineTakesThem)
{
    struct Case
    {
        const char* name;
        std::function<void(CAVEncodeParam&)> set;
        // Lines that must be present, in any order, with % for the config's label.
        std::vector<std::string> want;
        // Either a full line with %, which rules out just those arguments, or a bare name, which
        // rules out any call to that function.
        std::vector<std::string> absent;
    };
    // Frame rate: 2997 is passed over 100, while a rate of 30000 with a scale of 1001 is passed as
    // that fraction. Subtitles with a count of 2: choice 0 gives index -1, choice 2 gives index 1
    // (one-based to zero-based), choice 3 (count + 1) turns on closed captions and choice 4 (count
    // + 2) takes the file. A 90 degree rotation swaps the aspect, so 16:9 is written as 9:16. A
    // leading @ is dropped from a font name, and an empty name is passed on as empty.
    const Case cases[] = {
        {"zero channels and rate", [](CAVEncodeParam&) {},
         {"ConfigSetAudioChannels(%, 2)", "ConfigSetAudioSampleRate(%, 44100)", "ConfigSetVideoCrop(%, 0, 0, 1, 1)",
          "ConfigSetWatermarkImageLoop(%, 1)", "ConfigSetAudioRateMode(%, 1)"},
         {"ConfigSetFrameRate", "ConfigSetVideoSize", "ConfigSetVideoBitrate", "ConfigSetAudioBitrate",
          "ConfigSetVideoProfile", "ConfigSetAudioEncoderName", "ConfigSetWatermarkText",
          "ConfigSetWatermarkImageFile"}},
        {"hundredths", [](CAVEncodeParam& p) { p.VideoParam.nFrameRate = 2997; p.VideoParam.nFrameRate_fps = 30000; },
         {"ConfigSetFrameRate(%, 2997, 100)"}, {}},
        {"fraction",
         [](CAVEncodeParam& p) { p.VideoParam.nFrameRate_fps = 30000; p.VideoParam.nFrameRate_scale = 1001; },
         {"ConfigSetFrameRate(%, 30000, 1001)"}, {}},
        {"h264 and aac",
         [](CAVEncodeParam& p) { p.VideoParam.nFormatID = 28; p.AudioParam.nFormatID = 86018; },
         {"ConfigSetVideoEncodeOption(%, 2)", "ConfigSetVideoProfile(%, 66)", "ConfigSetAudioEncoderName(%, \"aac\")"},
         {}},
        {"h265", [](CAVEncodeParam& p) { p.VideoParam.nFormatID = int32_t(0x48323635); },
         {"ConfigSetVideoEncodeOption(%, 2)", "ConfigSetVideoProfile(%, 1)"}, {"ConfigSetAudioEncoderName"}},
        {"sizes and bit rates",
         [](CAVEncodeParam& p) {
             p.VideoParam.nWith = 640; p.VideoParam.nHeight = 360;
             // Bit rates are multiplied by 1000 on the way to the engine: 2000 becomes 2000000 and
             // 128 becomes 128000.
             p.VideoParam.nBitRate = 2000; p.AudioParam.nBitRate = 128;
         },
         {"ConfigSetVideoSize(%, 640, 360)", "ConfigSetVideoBitrate(%, 2000000)", "ConfigSetAudioBitrate(%, 128000)"},
         {}},
        {"fonts", [](CAVEncodeParam& p) { p.strSubtitleFont = "@Arial"; p.textWatermark.fontName = ""; },
         {"ConfigSetSubtlTextFont(%, \"Arial\")", "ConfigSetWatermarkTextFont(%, \"\")"}, {}},
        {"subtitle 0 of 2", [](CAVEncodeParam& p) { p.nSubtitleCount = 2; p.nSubtitleChoice = 0; },
         {"ConfigSetSubtlIndex(%, -1)"}, {"ConfigEnableClosedCaption", "ConfigSetSubtlFile"}},
        {"subtitle 2 of 2", [](CAVEncodeParam& p) { p.nSubtitleCount = 2; p.nSubtitleChoice = 2; },
         {"ConfigSetSubtlIndex(%, 1)"}, {}},
        {"closed captions", [](CAVEncodeParam& p) { p.nSubtitleCount = 2; p.nSubtitleChoice = 3; },
         {"ConfigEnableClosedCaption(%, 1)"}, {"ConfigSetSubtlIndex", "ConfigSetSubtlFile"}},
        {"subtitle file",
         [](CAVEncodeParam& p) { p.nSubtitleCount = 2; p.nSubtitleChoice = 4; p.strSubtitleFile = "/tmp/s.srt"; },
         {"ConfigSetSubtlFile(%, \"/tmp/s.srt\")"}, {"ConfigSetSubtlIndex"}},
        {"crop mode 2 turned",
         [](CAVEncodeParam& p) { p.nCropChoice = 2; p.nRotation = 90; p.nAspectX = 16; p.nAspectY = 9; },
         {"ConfigSetVideoAspectRatio(%, 9, 16)", "ConfigSetVideoPadAndColor(%, 0, 4278190080)",
          "ConfigSetVideoRotate(%, 90)"},
         {"ConfigSetVideoAspectRatio(%, 16, 9)"}},
        {"fit to the output",
         [](CAVEncodeParam& p) {
             // Both ratios are expected: the chosen 4:3 and then the output's own 640:360. The
             // four crop values pass through unscaled.
             p.nAspectMode = 1; p.nAspectX = 4; p.nAspectY = 3;
             p.VideoParam.nWith = 640; p.VideoParam.nHeight = 360;
             p.dCrop2[0] = 0.25; p.dCrop2[1] = 0; p.dCrop2[2] = 0.5; p.dCrop2[3] = 1;
         },
         {"ConfigSetVideoAspectRatio(%, 4, 3)", "ConfigSetVideoAspectRatio(%, 640, 360)",
          "ConfigSetVideoPadAndColor(%, 0, 4278190080)", "ConfigSetVideoCrop(%, 0.25, 0, 0.5, 1)"},
         {}},
        {"watermarks",
         [](CAVEncodeParam& p) {
             // Positions and outline size are in thousandths, so 250 becomes 0.25 and 800 becomes
             // 0.8.
             p.textWatermark.text = "hi"; p.textWatermark.posX = 250; p.textWatermark.outlineSize = 800;
             // The scale loses its fraction instead of being rounded: 50.9 is written as 50. The Y
             // scale is not set here and goes out as 100.
             p.strImageWatermarkFile = "/tmp/w.png"; p.dImageWatermarkScaleX = 50.9; p.nImageWatermarkPosY = 500;
         },
         {"ConfigSetWatermarkText(%, \"hi\")", "ConfigSetWatermarkTextPosition(%, 0.25, 0)",
          "ConfigSetWatermarkTextOutlineSize(%, 0.8)", "ConfigSetWatermarkImageFile(%, \"/tmp/w.png\")",
          "ConfigSetWatermarkImageScale(%, 50, 100)", "ConfigSetWatermarkImagePosition(%, 0, 0.5)"},
         {}},
    };
    kxfake::FakeEngine fake;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh parameters for each case, so a row lists only what differs from the defaults and
        // nothing leaks from the row before.
        CAVEncodeParam p = reencodeParams();
        c.set(p);
        std::string label;
        const Calls calls = configCallsFor(fake, p, label);
        for (const std::string& w : c.want)
            EXPECT_TRUE(hasCall(calls, withLabel(w, label))) << w;
        for (const std::string& a : c.absent) {
            if (a.find('%') != std::string::npos)
                EXPECT_FALSE(hasCall(calls, withLabel(a, label))) << a;
            else
                EXPECT_FALSE(hasCallNamed(calls, a)) << a;
        }
        // The tags always close the list.
        EXPECT_EQ(withLabel("ConfigSetMetaData(%, \"copyright\", ptr)", label), calls.back());
    }
    EXPECT_TRUE(fake.expectAllReleased());
}

TEST(ConverterConfig, TagsOnlyWritesTheThirteenTagsAndTheCover)
{
    kxfake::FakeEngine fake;
    CAVEncodeParam p;  // tags only by default
    // The same format id makes the re-encoding case above write video options. Here it must have
    // no effect, which the exact call count below proves.
    p.VideoParam.nFormatID = 28;
    p.tagInfo.title = "T";
    // The length is given explicitly: four escaped bytes plus the six characters of " cover" make
    // 10. The space also ends the last escape, as the c that follows is itself a hex digit and
    // would be read into it.
    p.tagInfo.cover_image = QByteArray("\xFF\xD8\xFF\xE0 cover", 10);
    p.tagInfo.cover_size = 1000;  // more than the bytes present
    std::string label;
    const Calls calls = configCallsFor(fake, p, label);
    const char* keys[] = {"title", "artist", "album_artist", "composer", "album", "genre", "track",
                          "year", "date", "grouping", "comment", "disc", "copyright"};
    // Thirteen tags plus the cover. This has to be an ASSERT, because the checks below index up to
    // calls[13].
    ASSERT_EQ(14u, calls.size());
    // Comparing by index fixes the order of the tags as well as their presence.
    for (size_t i = 0; i < 13; ++i)
        EXPECT_EQ(withLabel(std::string("ConfigSetMetaData(%, \"") + keys[i] + "\", ptr)", label), calls[i]);
    // Only the start of the line is compared, since the picture's number and what follows it are
    // not fixed here.
    EXPECT_EQ(0u, calls[13].rfind(withLabel("ConfigSetMetaData(%, \"cover_image\", picture#", label), 0)) << calls[13];
    const Calls pictures = fake.calls({"PictureCreate"});
    ASSERT_EQ(1u, pictures.size());
    EXPECT_NE(std::string::npos, pictures[0].find(", 10)")) << "the cover is never read past its bytes";
    EXPECT_TRUE(fake.expectAllReleased());
}

TEST(ConverterChapters, OnlyThePartsInsideTheRangeAtTheJobsSpeed)
{
    // Times are in microseconds, as in the range fields below.
    struct Chapter { uint64_t start, length; };
    struct Case
    {
        const char* name;
        // A rangeLength of 0 means up to the end of the source.
        uint64_t rangeStart, rangeLength;
        uint32_t speed;
        bool tagsOnly;
        std::vector<Chapter> chapters;
        std::vector<std::string> want;  // ConfigAddChapter lines
    };
    const uint64_t s = 1000000;
    // The first range covers 10 s to 20 s. Chapter 5-15 s is cut to 10-15 s and written as start
    // 0, length 5 s; chapter 12-32 s is cut to 12-20 s and written as 2 s and 8 s. Those wholly
    // outside, and the empty one at 20 s, are dropped. Titles keep the source numbering, so the
    // second line written is still "Chapter 3". At speed 200 a start of 4 s becomes 2 s and a
    // length of 2 s becomes 1 s.
    const Case cases[] = {
        {"range 10 s + 10 s", 10 * s, 10 * s, 100, true,
         {{5 * s, 10 * s}, {25 * s, 5 * s}, {12 * s, 20 * s}, {0, 5 * s}, {20 * s, 0}},
         {"ConfigAddChapter(%, 0, 5000000, \"Chapter 1\")", "ConfigAddChapter(%, 2000000, 8000000, \"Chapter 3\")"}},
        {"to the end", 10 * s, 0, 100, true,
         {{5 * s, 10 * s}, {25 * s, 5 * s}},
         {"ConfigAddChapter(%, 0, 5000000, \"Chapter 1\")", "ConfigAddChapter(%, 15000000, 5000000, \"Chapter 2\")"}},
        {"speed 200 halves", 0, 0, 200, false, {{4 * s, 2 * s}},
         {"ConfigAddChapter(%, 2000000, 1000000, \"Chapter 1\")"}},
        {"speed 0 counts as 100", 0, 0, 0, false, {{4 * s, 2 * s}},
         {"ConfigAddChapter(%, 4000000, 2000000, \"Chapter 1\")"}},
        {"tags only ignores the speed", 0, 0, 200, true, {{4 * s, 2 * s}},
         {"ConfigAddChapter(%, 4000000, 2000000, \"Chapter 1\")"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine per case, so the scripted answers start from their first value and the log
        // holds this case only.
        kxfake::FakeEngine fake;
        std::vector<int64_t> starts, lengths;
        // Starts and durations are separate engine calls, so each chapter is split over two answer
        // lists that must stay in the same order.
        for (const Chapter& ch : c.chapters) {
            starts.push_back(int64_t(ch.start));
            lengths.push_back(int64_t(ch.length));
        }
        fake.answer("InfoGetChapterCount", {int64_t(c.chapters.size())});
        fake.answer("InfoGetChapterStartTime", starts);
        fake.answer("InfoGetChapterDuration", lengths);
        CAVEncodeParam p;
        p.bTagsOnly = c.tagsOnly;
        p.nSpeed = c.speed;
        p.nTimeRangeStart = c.rangeStart;
        p.nTimeRangeLength = c.rangeLength;
        void* cfg = KXCodec_ConfigCreate();
        const std::string label = fake.label(cfg);
        {
            CAVConverter converter;
            converter.SetChapter(cfg, &p);
        }
        Calls want;
        for (const std::string& w : c.want)
            want.push_back(withLabel(w, label));
        // Comparing the whole list also catches extra chapters and a wrong order.
        EXPECT_EQ(want, fake.calls({"ConfigAddChapter"}));
        EXPECT_EQ(1u, fake.calls({"InfoRelease"}).size());
        KXCodec_ConfigRelease(cfg);
        EXPECT_TRUE(fake.expectAllReleased());
    }
}

TEST(ConverterWorker, ReportsGrowingProgressThenOneEnd)
{
    struct Case
    {
        const char* name;
        // Scripted engine answers, in the order in which the worker's polling receives them.
        std::vector<int64_t> total, current, completed, stopped;
        std::vector<std::pair<unsigned, int>> want;
    };
    // In the first case 0 gives no callback, 250000 of 1000000 gives 25 once although it is read
    // twice, and 2000000 is held at 100 instead of 200. State 6 is progress, 2 the finish and 5
    // the failure. A total of 0 allows no percentage, so that job reports nothing before its end.
    // A job that is complete at the first look sends its end alone.
    const Case cases[] = {
        {"finished", {1000000}, {0, 250000, 250000, 600000, 2000000}, {0, 0, 0, 0, 0, 1}, {0},
         {{25, 6}, {60, 6}, {100, 6}, {100, 2}}},
        {"unknown length", {0}, {500000}, {0, 0, 0, 1}, {0}, {{100, 2}}},
        {"engine gave up", {1000000}, {100000}, {0, 0, 0}, {0, 0, 1}, {{10, 6}, {0, 5}}},
        {"already complete", {1000000}, {0}, {1}, {0}, {{100, 2}}},
    };
    const std::string why = "cannot write to the output: No space left on device";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kxfake::FakeEngine fake;
        fake.answer("ConverterGetTotalTime", c.total);
        fake.answer("ConverterGetCurrentTime", c.current);
        fake.answer("ConverterIsCompleted", c.completed);
        fake.answer("ConverterIsStopped", c.stopped);
        // The text is on offer in the successful cases too, so an empty LastError there shows that
        // it was not picked up without a failure.
        fake.answerText("ConverterGetError", {why});
        CallbackLog log;
        CAVEncodeParam p = reencodeParams();
        IAVConverter* conv = CreateAVConverter();
        ASSERT_TRUE(conv->StartConvert("/in.mp4", "/out.mp4", &p, &log, CallbackLog::record, false));
        // Waits for either ending, so a job that ends the wrong way fails in the comparison below
        // instead of running into the timeout.
        EXPECT_TRUE(log.waitFor([](const auto& s) { return endsWithState(s, 2) || endsWithState(s, 5); }));
        // The engine's reason is asked for, before its handle goes, only when the job failed.
        EXPECT_EQ(endsWithState(c.want, 5) ? why : std::string(), conv->LastError());
        // Destroyed before the log and the release count are compared, so that a late extra
        // callback or a second release would be seen.
        DestroyAVConverter(conv);
        EXPECT_EQ(c.want, log.snapshot());
        // Exactly one release of the engine converter, by the worker.
        EXPECT_EQ(1u, fake.calls({"ConverterRelease"}).size());
        EXPECT_EQ(1u, fake.calls({"ConverterStart"}).size());
        EXPECT_TRUE(fake.expectAllReleased());
    }
}

TEST(ConverterWorker, StopWhilePollingSendsOneCancelAndThenNothing)
{
    // No answer is scripted for completion, and the position stays at 30 percent, so the job can
    // end only through the stop.
    kxfake::FakeEngine fake;
    fake.answer("ConverterGetTotalTime", {1000000});
    fake.answer("ConverterGetCurrentTime", {300000});
    CallbackLog log;
    CAVEncodeParam p = reencodeParams();
    IAVConverter* conv = CreateAVConverter();
    ASSERT_TRUE(conv->StartConvert("/in.mp4", "/out.mp4", &p, &log, CallbackLog::record, false));
    // The first callback proves that the worker is polling. Without this wait the stop could come
    // before it had begun.
    ASSERT_TRUE(log.waitFor([](const auto& s) { return !s.empty(); }));
    conv->StopConvert();
    // Taken right after StopConvert returns: the cancel must already have been delivered by then,
    // not some time later.
    const auto atReturn = log.snapshot();
    ASSERT_FALSE(atReturn.empty());
    EXPECT_EQ(std::make_pair(0u, 1), atReturn.back());
    int cancels = 0;
    for (const auto& e : atReturn)
        cancels += e.second == 1;
    EXPECT_EQ(1, cancels);
    // Stopping again and destroying send nothing further and release once.
    conv->StopConvert();
    DestroyAVConverter(conv);
    EXPECT_EQ(atReturn, log.snapshot());
    EXPECT_EQ(1u, fake.calls({"ConverterStop"}).size());
    EXPECT_EQ(1u, fake.calls({"ConverterRelease"}).size());
    EXPECT_TRUE(fake.expectAllReleased());
}

TEST(ConverterWorker, FailedSynchronousStartsSendNothingAndStopAtOnce)
{
    // Covers both engine calls that can fail before a worker has anything to poll. An answer of 0
    // is the failure.
    for (const char* failing : {"ConverterOpenFile", "ConverterStart"}) {
        SCOPED_TRACE(failing);
        kxfake::FakeEngine fake;
        fake.answer(failing, {0});
        fake.answerText("ConverterGetError", {"mp4 cannot hold the attachment stream 2 (ttf): the copy would lose it"});
        CallbackLog log;
        CAVEncodeParam p = reencodeParams();
        IAVConverter* conv = CreateAVConverter();
        // A synchronous failure is told through the return value and LastError, and the callback
        // stays silent, so the caller does not hear of it twice.
        EXPECT_FALSE(conv->StartConvert("/in.mp4", "/out.mp4", &p, &log, CallbackLog::record, false));
        EXPECT_EQ("mp4 cannot hold the attachment stream 2 (ttf): the copy would lose it", conv->LastError());
        // Times the stop and the destroy together. With no job running, neither may sit waiting
        // for an end that will not come.
        QElapsedTimer t;
        t.start();
        conv->StopConvert();
        DestroyAVConverter(conv);
        EXPECT_LT(t.elapsed(), 5000) << "nothing to wait for";
        EXPECT_TRUE(log.snapshot().empty());
        EXPECT_EQ(1u, fake.calls({"ConfigRelease"}).size());
        EXPECT_TRUE(fake.expectAllReleased());
    }
}

TEST(ConverterWorker, AsynchronousOpenProbesChaptersOnTheWorker)
{
    struct Case
    {
        const char* name;
        int64_t openResult;
        std::vector<std::pair<unsigned, int>> want;
    };
    // Both cases begin with value 1 in state 3. Since StartConvert has already returned true, a
    // failed open can only be reported as a callback, here (0, 5).
    const Case cases[] = {
        {"opens", 1, {{1, 3}, {100, 2}}},
        {"open fails", 0, {{1, 3}, {0, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kxfake::FakeEngine fake;
        fake.answer("ConverterOpenFile", {c.openResult});
        fake.answer("ConverterIsCompleted", {1});
        fake.answer("InfoGetChapterCount", {1});
        fake.answer("InfoGetChapterDuration", {1000000});
        CallbackLog log;
        CAVEncodeParam p = reencodeParams();
        IAVConverter* conv = CreateAVConverter();
        ASSERT_TRUE(conv->StartConvert("/in.mp4", "/out.mp4", &p, &log, CallbackLog::record, true));
        // Waits for two entries because the first is only the opening notice; the end is the
        // second.
        EXPECT_TRUE(log.waitFor([](const auto& s) { return s.size() >= 2; }));
        DestroyAVConverter(conv);
        EXPECT_EQ(c.want, log.snapshot());
        // Expected in the failing case as well, so the chapter step does not depend on a
        // successful open.
        EXPECT_EQ(1u, fake.calls({"ConfigAddChapter"}).size());
        EXPECT_EQ(1u, fake.calls({"ConverterRelease"}).size());
        EXPECT_TRUE(fake.expectAllReleased());
    }
}
