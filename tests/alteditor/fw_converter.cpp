// The framework's converter, merge converter and reverse conversion against
// the recording fake: states, fallbacks and what reaches the engine.
#include "KXCodecFake.h"
#include "QBaseConvertController.h"
#include "QMediaSilenceDetectionThread.h"
#include "QZVConverter.h"
#include "QueuedLog.h"
#include "ZvTestSupport.h"
#include "kxcodec.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

QList<int> valuesOf(const QueuedIntLog& log)
{
    return log.values;
}

// A run has ended when its latest state is 3, 4 or 6: in the tests below 3 follows a stop, 4 a
// success and 6 a failure. An empty log is not final, so a wait keeps going until the first signal
// arrives.
bool isFinal(const QueuedIntLog& states)
{
    const QList<int>& v = states.values;
    return !v.isEmpty() && (v.last() == 3 || v.last() == 4 || v.last() == 6);
}

// Counts whole-line matches, arguments included.
int countOf(const std::vector<std::string>& calls, const std::string& line)
{
    return int(std::count(calls.begin(), calls.end(), line));
}

} // namespace

TEST(AltConverter, StatesAndFallbacks)
{
    // opens and starts are the fake's answers to successive open and start calls, 0 for refused.
    // When a list runs out its last value goes on being used, so a single 0 refuses every try.
    struct Case
    {
        const char* name;
        int video, audio;
        bool lossless;
        const char* format;
        std::vector<int64_t> opens, starts;
        QList<int> states;
        std::vector<std::string> wantLines;  // "%" is the configuration
        std::vector<std::string> wantFormats;  // the formats of the open calls, in order
    };
    // A refused open is tried once more in another container: mov when there is video, mp3 for
    // audio alone. A refused lossless start is tried three times in the same format; mp4 then gets
    // a fourth try as mov, while mkv gives up. State 2 follows a successful open, so a failed open
    // ends 0, 1, 6 and a failed start 0, 1, 2, 6. The retries send no states of their own.
    const Case cases[] = {
        {"plain", 28, 86018, false, "mp4", {1}, {1}, {0, 1, 2, 5, 4}, {}, {"\"mp4\""}},
        {"reopen as mov", 28, 86018, false, "mkv", {0, 1}, {1}, {0, 1, 2, 5, 4},
         {"ConfigSetVideoCodec(%, 28)", "ConfigSetAudioCodec(%, 86018)"}, {"\"mkv\"", "\"mov\""}},
        {"audio only reopens as mp3", -1, 86017, false, "ogg", {0, 1}, {1}, {0, 1, 2, 5, 4},
         {"ConfigSetAudioCodec(%, 86017)"}, {"\"ogg\"", "\"mp3\""}},
        {"second open fails too", 28, 86018, false, "mkv", {0, 0}, {1}, {0, 1, 6}, {}, {"\"mkv\"", "\"mov\""}},
        {"lossless start retries", 28, 86018, true, "mp4", {1}, {0, 0, 0, 1}, {0, 1, 2, 5, 4},
         {"ConfigSetSubtlCopyIndex(%, 0)", "ConfigSetSubtlIndex(%, -1)"},
         {"\"mp4\"", "\"mp4\"", "\"mp4\"", "\"mov\""}},
        {"lossless mkv gives up", 28, 86018, true, "mkv", {1}, {0}, {0, 1, 2, 6}, {},
         {"\"mkv\"", "\"mkv\"", "\"mkv\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fake for each case restarts both the answers and the label numbers; the "cfg#1"
        // used below depends on that.
        kxfake::FakeEngine fake;
        fake.answer("ConverterOpenFile", c.opens);
        fake.answer("ConverterStart", c.starts);
        // One unfinished poll comes before completion, so the run passes through its working
        // state.
        fake.answer("ConverterIsCompleted", {0, 1});
        QBaseConvertController* controller = new QBaseConvertController;
        QBaseConverterInfo& info = *controller->converterInfo();
        info.sourcePath = "/in.mp4";
        info.destPath = "/out";
        info.outputFormat = c.format;
        info.lossless = c.lossless;
        // The -1 of the audio-only case becomes 0xFFFFFFFF here, which is how the record says
        // there is no video.
        info.videoEnc.nFormatID = uint32_t(c.video);
        info.audioEnc.nFormatID = uint32_t(c.audio);
        {
            // The converter lives in this inner block so that it is destroyed before the
            // controller is released and the references are counted.
            QZVConverter converter;
            converter.setEnsureSuccess(true);
            // Connected before the start, so the first state cannot be missed.
            QueuedIntLog states(&converter, &QZVConverter::emitConvertState);
            QueuedIntLog progress(&converter, &QZVConverter::emitConvertProgress);
            ASSERT_TRUE(converter.startConvert(controller));
            // The wait runs the event loop, which the queued signals need in order to arrive. The
            // wait() after it lets the worker finish before the fake's log is read.
            QTRY_VERIFY_WITH_TIMEOUT(isFinal(states), 20000);
            converter.wait();
            EXPECT_EQ(c.states, valuesOf(states));
            EXPECT_EQ(c.states.last(), converter.convertProcessState());
            // Progress ends at 10000 in each of these cases, the failed ones included, so it does
            // not tell success from failure.
            EXPECT_EQ(10000, valuesOf(progress).last());
            const auto cfgs = fake.calls({"ConfigCreate"});
            const auto config = fake.calls({"ConverterOpenFile"});
            std::vector<std::string> formats;
            for (const std::string& open : fake.calls({"ConverterOpenFile"})) {
                // The format is the argument after the destination. The searched text is eight
                // characters long, so q + 8 is where the format starts, and it runs to the next
                // comma. Its quotes are kept, which is why the expected formats carry them.
                const size_t q = open.find("\"/out\", ");
                formats.push_back(open.substr(q + 8, open.find(',', q + 8) - q - 8));
            }
            EXPECT_EQ(c.wantFormats, formats);
            // The first configuration made by this case's fake. Settings written to a later one
            // would not match.
            const std::string label = "cfg#1";
            for (const std::string& w : c.wantLines) {
                std::string line = w;
                line.replace(line.find('%'), 1, label);
                // At least once rather than exactly once, so a retry that writes the same setting
                // again is accepted.
                EXPECT_GE(countOf(fake.calls({"Config"}), line), 1) << line;
            }
        }
        controller->release();
        EXPECT_TRUE(fake.expectAllReleased());
    }
}

TEST(AltConverter, UnknownLengthSendsOnlyTheEnds)
{
    kxfake::FakeEngine fake;
    // Three unfinished polls give the converter room to send progress in between. No length is
    // supplied, so it has nothing to work a share out of and is expected to send just 1 and 10000.
    fake.answer("ConverterIsCompleted", {0, 0, 0, 1});
    QBaseConvertController* controller = new QBaseConvertController;
    controller->converterInfo()->sourcePath = "/in.mp4";
    controller->converterInfo()->destPath = "/out.mp4";
    {
        QZVConverter converter;
        QueuedIntLog states(&converter, &QZVConverter::emitConvertState);
        QueuedIntLog progress(&converter, &QZVConverter::emitConvertProgress);
        ASSERT_TRUE(converter.startConvert(controller));
        QTRY_VERIFY_WITH_TIMEOUT(isFinal(states), 20000);
        converter.wait();
        EXPECT_EQ((QList<int> {1, 10000}), valuesOf(progress));
    }
    controller->release();
    EXPECT_TRUE(fake.expectAllReleased());
}

namespace {
// Holds the job in its configuration step until the test lets it go.
class HeldController : public QBaseConvertController
{
public:
    // Atomic because the test's thread sets it while the converter's worker reads it.
    std::atomic<bool> go {false};
    // Called on the worker while the configuration is being written. It checks the flag every 10
    // ms, up to 2000 times, so a test that never sets it is held for about 20 seconds and not for
    // ever.
    bool setAdvancedEffectConfig(void*) override
    {
        for (int i = 0; i < 2000 && !go; ++i)
            QThread::msleep(10);
        return true;
    }
};
} // namespace

TEST(AltConverter, StopBeforeTheOpenEndsStoppedAndStillTags)
{
    kxfake::FakeEngine fake;
    auto* controller = new HeldController;
    controller->converterInfo()->sourcePath = "/in.mp4";
    controller->converterInfo()->destPath = "/out.mp3";
    controller->converterInfo()->audioTags.title = "T";
    {
        QZVConverter converter;
        QueuedIntLog states(&converter, &QZVConverter::emitConvertState);
        ASSERT_TRUE(converter.startConvert(controller));
        // The stop is requested while the worker is still held, and the worker is let go
        // afterwards. In the other order the open could win the race and the test would sometimes
        // fail.
        converter.stopConvert(false);
        controller->go = true;
        QTRY_VERIFY_WITH_TIMEOUT(isFinal(states), 20000);
        converter.wait();
        // State 2 is missing because nothing was opened, and 3 marks the run as stopped.
        EXPECT_EQ((QList<int> {0, 1, 3}), valuesOf(states));
        EXPECT_EQ(3, converter.convertProcessState());
        // This prefix covers both ConverterOpenFile and ConverterOpenStream.
        EXPECT_TRUE(fake.calls({"ConverterOpen"}).empty());
        // The converter handle is closed even though no file was opened on it.
        EXPECT_FALSE(fake.calls({"ConverterClose"}).empty());
    }
    controller->release();
    EXPECT_TRUE(fake.expectAllReleased());
}

TEST(AltConverter, MergerCompleteAtOnceAndLimits)
{
    kxfake::FakeEngine fake;
    // Complete at the first poll, so the merge never sees an unfinished one.
    fake.answer("MergerIsCompleted", {1});
    QBaseConvertController* controller = new QBaseConvertController;
    controller->converterInfo()->sourcePath = "/a.mp4";
    controller->converterInfo()->destPath = "/out.mp4";
    controller->converterInfo()->outputFormat = "mp4";
    {
        QZVMergeConverter merger;
        QueuedIntLog states(&merger, &QZVConverter::emitConvertState);
        ASSERT_TRUE(merger.startConvert(controller));
        // The same controller is used for the start and as the task to merge, and one release() by
        // the test must still balance the references.
        ASSERT_TRUE(merger.addMergerTask(controller));
        QTRY_VERIFY_WITH_TIMEOUT(isFinal(states), 20000);
        merger.wait();
        // A merge reports just working and done here, without the 0, 1, 2 that a plain conversion
        // sends first.
        EXPECT_EQ((QList<int> {5, 4}), valuesOf(states));
    }
    controller->release();

    fake.clearLog();
    // A zero width, a zero height and a third argument of 64 each end in a limit of 1. The
    // restoring call then sends 0.
    QZVConverter::setStartConvertMaxInfo(0, 1080, 30, false);
    QZVConverter::setStartConvertMaxInfo(1920, 0, 30, false);
    QZVConverter::setStartConvertMaxInfo(1920, 1080, 64, false);
    QZVConverter::setAllFinishRestore();
    EXPECT_EQ((std::vector<std::string> {"UtilSetMaxConverters(1)", "UtilSetMaxConverters(1)",
                                         "UtilSetMaxConverters(1)", "UtilSetMaxConverters(0)"}),
              fake.calls({"UtilSetMaxConverters"}));
    EXPECT_TRUE(fake.expectAllReleased());
}

TEST(ReverseConversion, SizeAndCodecByRequest)
{
    QTemporaryDir dir;
    // Filler bytes will do as the source, since the fake engine decodes nothing.
    const QString src = dir.path() + "/in.mp4";
    ASSERT_TRUE(zvtest::writeFile(src, QByteArray(100, 'x')));
    // Full HD is scaled by two thirds, from 1920x1080 to 1280x720, and the portrait size by the
    // same factor to 720x1280. The smaller 1000x563 keeps its size, odd height included, and gets
    // codec 8 at quality 90 instead of codec 28 at quality 60.
    const struct
    {
        int w, h;
        const char* size;
        const char* codec;
        const char* quality;
    } cases[] = {
        {1920, 1080, "ConfigSetVideoSize(cfg#1, 1280, 720)", "ConfigSetVideoCodec(cfg#1, 28)",
         "ConfigSetVideoQuality(cfg#1, 60)"},
        {1000, 563, "ConfigSetVideoSize(cfg#1, 1000, 563)", "ConfigSetVideoCodec(cfg#1, 8)",
         "ConfigSetVideoQuality(cfg#1, 90)"},
        {1080, 1920, "ConfigSetVideoSize(cfg#1, 720, 1280)", "ConfigSetVideoCodec(cfg#1, 28)",
         "ConfigSetVideoQuality(cfg#1, 60)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // A new fake for each size keeps the configuration's label at "cfg#1", which the expected
        // lines have written in.
        kxfake::FakeEngine fake;
        fake.answer("ConverterIsCompleted", {1});
        QZVMediaInvertedConverter reverse;
        QueuedCountLog finish(&reverse, &QZVMediaInvertedConverter::emitFinish);
        reverse.startInvertConverter(src, dir.path() + "/out", c.w, c.h);
        // Waits for the finish signal by running the event loop. The thread is then joined before
        // its result and the log are read.
        QTRY_COMPARE_WITH_TIMEOUT(finish.count, 1, 20000);
        reverse.wait();
        EXPECT_TRUE(reverse.getIsSuccessed());
        // The whole list is compared, so each of the three settings must be written exactly once
        // and in this order.
        EXPECT_EQ((std::vector<std::string> {c.size, c.codec, c.quality}),
                  fake.calls({"ConfigSetVideoSize", "ConfigSetVideoCodec", "ConfigSetVideoQuality"}));
        const auto opens = fake.calls({"ConverterOpenStream"});
        ASSERT_EQ(1u, opens.size());
        EXPECT_NE(std::string::npos, opens[0].find("\"framedump\""));
        EXPECT_TRUE(fake.expectAllReleased());
    }
    // The name is stable for one path, so a later call can find the same file, and it differs for
    // another path. It is 32 lower-case hex digits with no extension, and the path does not have
    // to exist.
    const QString name = QZVMediaInvertedConverter::getTempFileName("/a/b.mp4");
    EXPECT_EQ(name, QZVMediaInvertedConverter::getTempFileName("/a/b.mp4"));
    EXPECT_NE(name, QZVMediaInvertedConverter::getTempFileName("/a/c.mp4"));
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(name).hasMatch()) << name.toStdString();
}
