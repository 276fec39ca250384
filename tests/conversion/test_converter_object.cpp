// The export job's naming and its relay of converter states.
#include "CAVEncodeParam.h"
#include "KXCodecFake.h"
#include "ZVConverterObject.h"
#include "ZvTestSupport.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <chrono>
#include <thread>

// The name comes back through the third argument and the full path as the result, and both are
// checked. Files on disk decide which counter is free, so the cases work in a real temporary
// folder.
TEST(ConverterObject, OutputNamesTakeTheFirstFreeCounter)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString d = dir.path();
    // An existing tag is cut off before a new one is added: with clip_Trim_001.mp4 present, the
    // source of that name gives clip_Trim_002.mp4, not a second tag behind the first. Only the
    // last tag counts, so a_Trim_b_Trim_c keeps a_Trim_b. The old number is not continued either:
    // clip_Edit_7 gives 001 when that is free. A name without an extension gets none.
    const struct
    {
        const char* folder;  // "@" is the temporary folder
        const char* file;
        std::vector<const char*> existing;
        const char* name;
        bool edit;
    } cases[] = {
        {"@/", "clip.mp4", {}, "clip_Trim_001.mp4", false},
        {"@", "clip.mp4", {}, "clip_Trim_001.mp4", false},  // one separator added
        {"@/", "clip.mp4", {"clip_Trim_001.mp4"}, "clip_Trim_002.mp4", false},
        {"@/", "clip_Trim_001.mp4", {"clip_Trim_001.mp4"}, "clip_Trim_002.mp4", false},
        {"@/", "clip", {}, "clip_Trim_001", false},
        {"@/", "a_Trim_b_Trim_c.mov", {}, "a_Trim_b_Trim_001.mov", false},
        {"@/", "clip.mp4", {"clip_Edit_001.mp4"}, "clip_Edit_002.mp4", true},
        {"@/", "clip_Edit_7.mp4", {}, "clip_Edit_001.mp4", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + c.file);
        // Emptied for each case, because files left by the previous one would take up counters.
        QDir(d).removeRecursively();
        QDir().mkpath(d);
        for (const char* e : c.existing)
            ASSERT_TRUE(zvtest::writeFile(d + "/" + e, "x"));
        const QString folder = QString(c.folder).replace("@", d);
        QString name;
        const QString path = c.edit ? ZVConverterObject::getEditOutputPath(folder, c.file, name)
                                    : ZVConverterObject::getOutputPath(folder, c.file, name);
        EXPECT_EQ(c.name, name);
        EXPECT_EQ(d + "/" + c.name, path);
    }

    // The counter grows past three digits.
    QDir(d).removeRecursively();
    QDir().mkpath(d);
    // Fills 001 to 999 with zero padding to three digits, so that 1000 is the first free number.
    for (int n = 1; n <= 999; ++n)
        ASSERT_TRUE(zvtest::writeFile(d + QString("/v_Trim_%1.mp4").arg(n, 3, 10, QChar('0')), ""));
    QString name;
    EXPECT_EQ(d + "/v_Trim_1000.mp4", ZVConverterObject::getOutputPath(d, "v.mp4", name));
    EXPECT_EQ("v_Trim_1000.mp4", name);
}

TEST(ConverterObject, RelayTurnsStatesIntoProgressAndOneFinish)
{
    // A progress signal is expected for the three end states too, carrying the value as given. The
    // finish signal belongs to the end states alone, and only Finished makes it true.
    const struct
    {
        unsigned value;
        convertState state;
        int finishes;
        bool ok;
    } cases[] = {
        {37, convertState_Progress, 0, false},
        {100, convertState_Finished, 1, true},
        {0, convertState_Cancelled, 1, false},
        {0, convertState_Failed, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        ZVConverterObject job;
        QSignalSpy progress(&job, &ZVConverterObject::emitConvertProgress);
        QSignalSpy finish(&job, &ZVConverterObject::emitConvertedFinish);
        job.UpdataConverPro(c.value, c.state);
        ASSERT_EQ(1, progress.count());
        EXPECT_EQ(c.value, progress.at(0).at(0).toUInt());
        ASSERT_EQ(c.finishes, finish.count());
        // With no finish signal the spy is empty, and at(0) would be out of range.
        if (c.finishes)
            EXPECT_EQ(c.ok, finish.at(0).at(0).toBool());
    }
}

TEST(ConverterObject, ConfigCopiesAreDeep)
{
    ConvertConfig a;
    a.pEncodeParam = new CAVEncodeParam;
    a.pEncodeParam->setFormatName("mp4");
    a.strSourcePath = "/x/clip.mp4";
    // The copy must own its own parameter object. Sharing the pointer would leave b with a
    // dangling one as soon as a is cleared.
    ConvertConfig b = a;
    ASSERT_NE(nullptr, b.pEncodeParam);
    EXPECT_NE(a.pEncodeParam, b.pEncodeParam);
    EXPECT_STREQ("mp4", b.pEncodeParam->pFormatName);
    a.clear();
    EXPECT_EQ(nullptr, a.pEncodeParam);
    EXPECT_TRUE(a.strSourcePath.isEmpty());
    EXPECT_EQ("/x/clip.mp4", b.strSourcePath);
}

// The worker reports its end through a queued relay, so the job may have
// finished (its end queued, not yet told) when the user cancels or the next
// job starts. Forced here: the fake converter completes at once, and the test
// waits, without running the event loop, until the worker has released it.
TEST(ConverterObject, QueuedEndOfAFinishedJobYieldsToACancelOrTheNextJob)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    kxfake::FakeEngine fake;
    // Complete at the first look, so the worker runs to its end without any help from the event
    // loop.
    fake.answer("ConverterIsCompleted", {1});
    ConvertConfig config;
    config.pEncodeParam = new CAVEncodeParam;
    config.pEncodeParam->setFormatName("mp4");
    config.strOutputFolder = dir.path();
    config.strSourcePath = "/in/clip.mp4";
    config.strSourceFileName = "clip.mp4";
    // Counts releases before the start, because the engine is shared by both blocks and its log
    // still holds those of earlier jobs. The wait sleeps instead of processing events; otherwise
    // the queued end would be delivered here and the situation under test would be lost.
    const auto startAndLetItFinish = [&](ZVConverterObject& job) {
        const size_t released = fake.calls({"ConverterRelease"}).size();
        job.startToConverter();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (fake.calls({"ConverterRelease"}).size() == released && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_GT(fake.calls({"ConverterRelease"}).size(), released) << "the converter never finished";
    };
    // Reads the folder anew at each call, so it shows the files as they are at that moment.
    const auto outputs = [&] { return QDir(dir.path()).entryList(QDir::Files); };

    {
        SCOPED_TRACE("cancel");
        ZVConverterObject job;
        job.setConvertParamConfig(config);
        QSignalSpy progress(&job, &ZVConverterObject::emitConvertProgress);
        QSignalSpy finish(&job, &ZVConverterObject::emitConvertedFinish);
        startAndLetItFinish(job);
        job.onCancelConvert();  // joins the worker: its end is queued by now
        // Runs the event loop for the first time since the start, so the worker's queued end and
        // the cancel's own end now meet.
        QTRY_COMPARE_WITH_TIMEOUT(finish.count(), 1, 20000);
        // One more pass, to let a second finish signal show up before the count is checked again.
        QCoreApplication::processEvents();
        EXPECT_EQ(1, finish.count());
        EXPECT_FALSE(finish.at(0).at(0).toBool());
        EXPECT_TRUE(job.wasCancelled());
        // A single progress value of 0, the cancel's. The finished job's 100 must not get through.
        ASSERT_EQ(1, progress.count());
        EXPECT_EQ(0u, progress.at(0).at(0).toUInt());
        EXPECT_EQ(QStringList(), outputs()) << "a cancelled export leaves no file";
    }
    {
        SCOPED_TRACE("cancel, then the next job");
        ZVConverterObject job;
        job.setConvertParamConfig(config);
        QSignalSpy finish(&job, &ZVConverterObject::emitConvertedFinish);
        startAndLetItFinish(job);
        job.onCancelConvert();
        // Started while the first job's end and its cancel may still be queued. Neither may be
        // taken for the end of this job.
        startAndLetItFinish(job);
        QTRY_COMPARE_WITH_TIMEOUT(finish.count(), 1, 20000);
        QCoreApplication::processEvents();
        EXPECT_EQ(1, finish.count()) << "only the next job's own end";
        EXPECT_TRUE(finish.at(0).at(0).toBool());
        // The counter is still 001: a file left behind by the cancelled job would have pushed this
        // one to 002.
        EXPECT_EQ(QStringList{"clip_Trim_001.mp4"}, outputs());
    }
}
