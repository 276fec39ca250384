// The convert controller, its overlay managers and the job records against
// the recording fake: what reaches the configuration, and that every engine
// reference a record takes is given back.
#include "KXCodecFake.h"
#include "QBaseConvertController.h"
#include "ZvTestSupport.h"
#include "kxcodec.h"

#include <algorithm>
#include <functional>

namespace {

using Calls = std::vector<std::string>;

// Puts the configuration's label in place of the first '%', since the expected lines are written
// before the label is known. A line without '%' is returned unchanged.
std::string subst(std::string line, const std::string& label)
{
    const size_t at = line.find('%');
    if (at != std::string::npos)
        line.replace(at, 1, label);
    return line;
}

// Compares whole lines, so the label and each argument must match as well as the call name.
bool has(const Calls& calls, const std::string& line)
{
    return std::find(calls.begin(), calls.end(), line) != calls.end();
}

// Runs write on a new configuration and returns the logged calls that start with one of the
// prefixes. The label is filled in before write runs, and callers need it afterwards to complete
// their expected lines.
Calls configCalls(kxfake::FakeEngine& fake, const std::function<void(void*)>& write, std::string& label,
                  const std::vector<std::string>& prefixes = {"Config"})
{
    void* cfg = KXCodec_ConfigCreate();
    label = fake.label(cfg);
    // Drops the creation call from the log; it also starts with "Config" and would make an empty
    // result impossible.
    fake.clearLog();
    write(cfg);
    // Taken before the release below, so that call stays out of the result too.
    Calls calls = fake.calls(prefixes);
    KXCodec_ConfigRelease(cfg);
    return calls;
}

} // namespace

TEST(ConvertController, WritesTheJobIntoTheConfiguration)
{
    // In want and absent, '%' stands for the configuration's label. A line in absent guards
    // against the value that must not get through, as well as the right one being written.
    struct Case
    {
        const char* name;
        std::function<void(QBaseConverterInfo&)> set;
        std::vector<std::string> want;
        std::vector<std::string> absent;
    };
    // For rm the requested ids 5 and 7 are replaced by 28 and 86018, and the absent line shows
    // that 5 is not written first. The 32-bit and 24-bit rows share sample format 2, but the codec
    // becomes 65544 just where PCM (65536) was asked for with 32 bits. A quality of 0xFFFFFFFF
    // counts as not set, so the bit rate is used.
    const Case cases[] = {
        {"rm re-encoded as mp4",
         [](QBaseConverterInfo& i) { i.outputFormat = "rm"; i.videoEnc.nFormatID = 5; i.audioEnc.nFormatID = 7; },
         {"ConfigSetVideoCodec(%, 28)", "ConfigSetAudioCodec(%, 86018)", "ConfigSetVideoProfile(%, 66)",
          "ConfigSetAudioEncoderName(%, \"aac\")"},
         {"ConfigSetVideoCodec(%, 5)"}},
        {"32-bit PCM",
         [](QBaseConverterInfo& i) { i.audioEnc.nFormatID = 65536; i.audioEnc.nBitsPerSample = 32; },
         {"ConfigSetAudioSampleFormat(%, 2)", "ConfigSetAudioCodec(%, 65544)"}, {}},
        {"24-bit", [](QBaseConverterInfo& i) { i.audioEnc.nBitsPerSample = 24; },
         {"ConfigSetAudioSampleFormat(%, 2)"}, {"ConfigSetAudioCodec(%, 65544)"}},
        {"subtitle none", [](QBaseConverterInfo& i) { i.subtitleChoice.subtitleCount = 2; },
         {"ConfigSetSubtlIndex(%, -1)"}, {"ConfigEnableClosedCaption(%, 1)"}},
        {"closed captions",
         [](QBaseConverterInfo& i) { i.subtitleChoice.subtitleCount = 2; i.subtitleChoice.subtitleSelect = 3; },
         {"ConfigEnableClosedCaption(%, 1)"}, {}},
        {"quality wins over bit rate",
         [](QBaseConverterInfo& i) { i.videoEnc.nQuality = 80; i.videoEnc.nBitRate = 5000; },
         {"ConfigSetVideoQuality(%, 80)"}, {"ConfigSetVideoBitrate(%, 5000)"}},
        {"all-ones quality uses the bit rate",
         [](QBaseConverterInfo& i) { i.videoEnc.nQuality = 0xFFFFFFFFu; i.videoEnc.nBitRate = 5000; },
         {"ConfigSetVideoBitrate(%, 5000)"}, {}},
        {"fill frame",
         [](QBaseConverterInfo& i) {
             // The output size is passed on as the aspect ratio 640 to 360. One crop value is
             // changed, so the expected 0.25, 0, 1, 1 also pins the defaults of the other three.
             // The pad colour 4278190080 is 0xFF000000.
             i.crop.fillFrame = 1; i.videoEnc.nWidth = 640; i.videoEnc.nHeight = 360; i.crop.fill[0] = 0.25;
         },
         {"ConfigSetVideoAspectRatio(%, 640, 360)", "ConfigSetVideoPadAndColor(%, 0, 4278190080)",
          "ConfigSetVideoCrop(%, 0.25, 0, 1, 1)"},
         {}},
    };
    // One fake serves all the cases, so the check after the loop finds a reference leaked by any
    // of them.
    kxfake::FakeEngine fake;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created with new and given up through release(), not delete. The defaults are fresh for
        // each case, so one row's settings cannot reach the next.
        QBaseConvertController* controller = new QBaseConvertController;
        c.set(*controller->converterInfo());
        std::string label;
        const Calls calls = configCalls(fake, [&](void* cfg) { EXPECT_TRUE(controller->setOutputParamConfig(cfg)); }, label);
        for (const std::string& w : c.want)
            EXPECT_TRUE(has(calls, subst(w, label))) << w;
        for (const std::string& a : c.absent)
            EXPECT_FALSE(has(calls, subst(a, label))) << a;
        controller->release();
    }
    EXPECT_TRUE(fake.expectAllReleased());
}

TEST(ConvertController, LosslessWritesNothingAndNamesTheRmFallback)
{
    kxfake::FakeEngine fake;
    QBaseConvertController* controller = new QBaseConvertController;
    QBaseConverterInfo& info = *controller->converterInfo();
    info.outputFormat = "rm";
    info.videoEnc.nFormatID = 5;
    // With lossless off, the getters answer with the replacements for rm: mp4 and 28.
    EXPECT_EQ("mp4", controller->converterFileFormat());
    EXPECT_EQ(28, controller->converterVideoEncFormatID());
    // Nothing but this flag changes, and the same getters now return the stored "rm" and 5. The
    // replacement is therefore worked out at each call and does not overwrite the record.
    info.lossless = true;
    EXPECT_EQ("rm", controller->converterFileFormat());
    EXPECT_EQ(5, controller->converterVideoEncFormatID());
    EXPECT_TRUE(controller->isCreateSConverter());
    std::string label;
    // Both setters report success although no call is logged: in a lossless job, having nothing to
    // write is not a failure.
    EXPECT_TRUE(configCalls(fake, [&](void* cfg) {
        EXPECT_TRUE(controller->setOutputParamConfig(cfg));
        EXPECT_TRUE(controller->setWatarmarkerConfig(cfg));
    }, label).empty());
    // A null configuration is refused with false, even in lossless mode where nothing would be
    // written to it.
    EXPECT_FALSE(controller->setOutputParamConfig(nullptr));
    controller->release();
    EXPECT_TRUE(fake.expectAllReleased());
}

TEST(ConvertController, OverlaySlotsAndItems)
{
    kxfake::FakeEngine fake;
    QBaseConvertController* controller = new QBaseConvertController;
    auto* images = new QImageSubMediaManager;
    auto* texts = new QTextSubMediaManager;
    // The record must take its references before the test drops its own below. The two pointers
    // stay usable after that until the controller is released.
    controller->converterInfo()->setImageWatarmarkManager(images);
    controller->converterInfo()->setTextWatarmarkManager(texts);
    images->release();
    texts->release();  // the record holds them now
    auto* upside = static_cast<ZV_MEDIA_COM::QImageWatermarkSettings*>(images->addMedia());
    // Upside down adds half a turn to the angle: 270 + 180 = 450, which is 90 after taking off a
    // full turn. That is the image angle expected below.
    upside->upsideDown = 1;
    upside->angle = 270;
    // The second image keeps its defaults and is expected to be written with angle 0.
    images->addMedia();
    for (int i = 0; i < 3; ++i)
        texts->addMedia();
    EXPECT_EQ(18u, texts->textWatermark(0)->size);
    EXPECT_EQ(255u, texts->textWatermark(0)->alpha);
    EXPECT_EQ(0xFFFFFFFFu, texts->textWatermark(0)->color);
    EXPECT_EQ(1, texts->textWatermark(0)->topmost);
    // With two images the valid indexes are 0 and 1, so -1 and 2 are the nearest ones outside on
    // either side.
    EXPECT_EQ(nullptr, images->findMedia(-1));
    EXPECT_EQ(nullptr, images->findMedia(2));
    // Two images and three texts need three slots, not five, because an image and a text can share
    // one. The count is the larger of the two.
    EXPECT_EQ(3, controller->WatermakerCount());
    EXPECT_EQ(0, controller->AudioBgCount());

    std::string label;
    // The prefixes cut the log down to the slot calls, so the whole sequence can be compared,
    // order included.
    const Calls calls = configCalls(fake, [&](void* cfg) { EXPECT_TRUE(controller->setWatarmarkerConfig(cfg)); }, label,
                                    {"ConfigSetWatermarkCount", "ConfigSetWatermarkIndex", "ConfigSetWatermarkImageAngle"});
    // The count comes first, then the images fill slots 0 and 1, then the texts begin again at
    // slot 0 and go on to 2. An index call has to come before the values meant for that slot.
    const Calls want = {
        subst("ConfigSetWatermarkCount(%, 3)", label),     subst("ConfigSetWatermarkIndex(%, 0)", label),
        subst("ConfigSetWatermarkImageAngle(%, 90)", label), subst("ConfigSetWatermarkIndex(%, 1)", label),
        subst("ConfigSetWatermarkImageAngle(%, 0)", label),  subst("ConfigSetWatermarkIndex(%, 0)", label),
        subst("ConfigSetWatermarkIndex(%, 1)", label),     subst("ConfigSetWatermarkIndex(%, 2)", label),
    };
    EXPECT_EQ(want, calls);
    controller->release();
    EXPECT_TRUE(fake.expectAllReleased());
}

TEST(ConvertController, ChaptersAreClippedToTheTrimAtTheJobsSpeed)
{
    // One second in the units of the trim and the chapter times.
    const uint64_t s = 1000000;
    const struct
    {
        const char* name;
        uint32_t speed;
        bool lossless;
        const char* want;
    } cases[] = {
        {"normal", 100, false, "ConfigAddChapter(%, 0, 3000000, \"Chapter 2\")"},
        {"speed 200", 200, false, "ConfigAddChapter(%, 0, 1500000, \"Chapter 2\")"},
        {"speed 0 counts as 100", 0, false, "ConfigAddChapter(%, 0, 3000000, \"Chapter 2\")"},
        {"lossless ignores the speed", 200, true, "ConfigAddChapter(%, 0, 3000000, \"Chapter 2\")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kxfake::FakeEngine fake;
        // The answers are handed out in order, one per call. Chapter 1 runs from 0 to 5 s and
        // chapter 2 from 10 to 20 s. The trim covers 15 to 18 s, so just chapter 2 overlaps it,
        // for 3 s, and it begins at 0 on the trimmed clock. At speed 200 those 3 s shrink to 1.5
        // s.
        fake.answer("InfoGetChapterCount", {2});
        fake.answer("InfoGetChapterStartTime", {0, int64_t(10 * s)});  // the first ends before the trim
        fake.answer("InfoGetChapterDuration", {int64_t(5 * s), int64_t(10 * s)});
        QBaseConvertController* controller = new QBaseConvertController;
        QBaseConverterInfo& info = *controller->converterInfo();
        info.trim.start = int64_t(15 * s);
        info.trim.duration = int64_t(3 * s);
        // A speed of 0 has to be taken as 100, since it would otherwise be a division by zero when
        // the times are scaled.
        info.audioEffect.speed = c.speed;
        info.lossless = c.lossless;
        std::string label;
        const Calls calls = configCalls(fake, [&](void* cfg) { EXPECT_TRUE(controller->setChapter(cfg)); }, label,
                                        {"ConfigAddChapter"});
        // The full list is compared, so a stray entry for the skipped chapter would fail. The kept
        // chapter retains its own number, "Chapter 2", although it is the first one written.
        EXPECT_EQ(Calls {subst(c.want, label)}, calls);
        controller->release();
        EXPECT_TRUE(fake.expectAllReleased());
    }
}

TEST(ConverterRecords, CopiesShareHandlesAndGiveThemBack)
{
    kxfake::FakeEngine fake;
    {
        QBaseConverterInfo a;
        EXPECT_TRUE(fake.log().empty()) << "a default record makes no engine call";
        a.sourceStream = KXCodec_StreamCreate();
        a.audioTrack = KXCodec_TrackCreate(2);
        auto* manager = new QAudioSubMediaManager;
        // The record takes its own reference here, which lets the test give up the one from new on
        // the next line.
        a.setAudioBgManager(manager);
        manager->release();
        {
            // Copying takes one reference on each handle and the assignment to c takes another,
            // which makes the two counted below. The self-assignment must leave that count alone.
            QBaseConverterInfo b(a);
            QBaseConverterInfo c;
            c = b;
            c = c;
            EXPECT_EQ(a.sourceStream, c.sourceStream);
            EXPECT_EQ(2u, fake.calls({"StreamAddRef"}).size());
            EXPECT_EQ(2u, fake.calls({"TrackAddRef"}).size());
            EXPECT_EQ(a.audioBgManager(), c.audioBgManager());
        }
        // b and c are gone and have each given one reference back. Record a still holds the one
        // from creation, which is released at the end of the outer block.
        EXPECT_EQ(2u, fake.calls({"StreamRelease"}).size());

        ZV_MEDIA_COM::QImageWatermarkSettings image;
        image.imageStream = KXCodec_StreamCreate();
        image.maskStream = KXCodec_StreamCreate();
        // Releasing the old handles before taking the new ones would leave the record with dead
        // handles here, as both sides are the same object.
        image = image;  // keeps its handles
        ZV_MEDIA_COM::QImageWatermarkSettings copy(image);
        EXPECT_EQ(image.imageStream, copy.imageStream);

        ZV_MEDIA_COM::QAudioBackgroundSettings audio;
        // Zero bands with null arrays is a valid call and leaves no storage behind.
        audio.setEqInfo(0, nullptr, nullptr);
        EXPECT_EQ(nullptr, audio.eqFirst);
        double f[2] = {31.5, 63}, g[2] = {2, -1};
        audio.setEqInfo(2, f, g);
        // The copy must get arrays of its own, since handles are shared but band values are not.
        // The checks read index 1, the last of the two bands, so a copy that stopped short would
        // show.
        ZV_MEDIA_COM::QAudioBackgroundSettings audioCopy(audio);
        ASSERT_NE(nullptr, audioCopy.eqFirst);
        EXPECT_NE(audio.eqFirst, audioCopy.eqFirst);
        EXPECT_EQ(63, audioCopy.eqFirst[1]);
        EXPECT_EQ(-1, audioCopy.eqSecond[1]);
    }
    // Checked after the block, when the records have been destroyed. On failure it prints the
    // first reference still held.
    EXPECT_TRUE(fake.expectAllReleased()) << (fake.unreleased().empty() ? "" : fake.unreleased()[0]);
}

TEST(ConvertController, Utf8Check)
{
    EXPECT_TRUE(QBaseConvertController::IsUTF8("plain"));
    // The accented letters take two bytes each and the Japanese characters three, so both lengths
    // are covered.
    EXPECT_TRUE(QBaseConvertController::IsUTF8("Ünï 日本"));
    EXPECT_FALSE(QBaseConvertController::IsUTF8("\xF0\x9F\x98\x80"));  // four-byte lead
    // 0x80 is a continuation byte with no lead byte before it.
    EXPECT_FALSE(QBaseConvertController::IsUTF8("\x80"));
    EXPECT_FALSE(QBaseConvertController::IsUTF8("\xE6\x97"));  // cut off
}
