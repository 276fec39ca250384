// The edit convert controller against the recording fake: what an edited
// item writes into the engine configuration.
#include "KXCodecFake.h"
#include "QBaseVEMediaSetting.h"
#include "QDQConvertController.h"
#include "ZvTestSupport.h"
#include "kxcodec.h"

#include <algorithm>
#include <functional>

namespace {

using CallsFwEditconvert = std::vector<std::string>;

// Holds the changes one case makes. The function gets the source, the output format and the record
// with their defaults already filled in, so a case sets just what it is about.
struct EditJob
{
    std::function<void(QDQSrcVideoInfo&, QDQFormatInfo&, QBaseVEMediaInfo&)> set;
};

// Builds an MP4 job, lets the case alter it, and returns the configuration calls the controller
// makes for it. The three parts are handed to the setting after the case has run, and the
// controller gets the setting last because it refuses one without a source description.
CallsFwEditconvert editConfigCalls(kxfake::FakeEngine& fake, const EditJob& job)
{
    QDQSrcVideoInfo src;
    src.strFormat = "mp4";
    src.nWidth = 1280;
    src.nHeight = 720;
    src.nVideoCodecID = 28;
    src.nAudioCodecID = 86018;
    QDQFormatInfo out;
    out.strFormat = "mp4";
    out.strVideoEncoder = "H264";
    out.strAudioEncoder = "AAC ";
    QBaseVEMediaInfo record;
    record.strFilePath = "/in.mp4";
    job.set(src, out, record);
    // Declared before the controller, so it is destroyed after it and the pointer handed over
    // stays valid throughout.
    QBaseVEMediaSetting setting;
    setting.setSourceVideoFormat(src);
    setting.setOutputVideoFormat(out);
    setting.setVideoMediaInfo(record, false);
    QDQConvertController controller;
    EXPECT_TRUE(controller.setVEMediaSetting(&setting));
    void* cfg = KXCodec_ConfigCreate();
    // Cleared after the creation and read before the release, so neither of those calls appears
    // among the results.
    fake.clearLog();
    EXPECT_TRUE(controller.setOutputParamConfig(cfg));
    CallsFwEditconvert calls = fake.calls({"Config"});
    KXCodec_ConfigRelease(cfg);
    return calls;
}

// Matches the whole line, arguments included.
bool hasFwEditconvert(const CallsFwEditconvert& calls, const std::string& line)
{
    return std::find(calls.begin(), calls.end(), line) != calls.end();
}

// The search is allowed to match at position 0 and nowhere else, so it tests for a prefix. It is
// used for calls that must not happen with any arguments.
bool hasPrefix(const CallsFwEditconvert& calls, const std::string& prefix)
{
    return std::any_of(calls.begin(), calls.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

// The index is the stream's number in the source, which need not be its place in the list; the
// cases below rely on the difference.
subltItemInfo sourceSubtitle(int index, int codec)
{
    subltItemInfo s;
    s.nStreamIndex = index;
    s.nCodec = codec;
    s.bFromSource = true;
    return s;
}

// As with the subtitles, the index is the stream number and not the place in the list.
AudioItemInfo track(int index, bool enabled)
{
    AudioItemInfo a;
    a.nIndex = index;
    a.bEnabled = enabled;
    return a;
}

} // namespace

TEST(EditConvertController, WritesTheEditIntoTheConfiguration)
{
    // want holds whole lines, while absentPrefixes holds the beginnings of calls that must be
    // missing whatever their arguments.
    struct Case
    {
        const char* name;
        EditJob job;
        CallsFwEditconvert want;
        CallsFwEditconvert absentPrefixes;
    };
    const Case cases[] = {
        {"ProRes HQ profile",
         {[](QDQSrcVideoInfo&, QDQFormatInfo& o, QBaseVEMediaInfo&) { o.strFormat = "mov"; o.strVideoEncoder = "PRHQ"; }},
         {"ConfigSetVideoCodec(cfg#1, 149)", "ConfigSetVideoProfile(cfg#1, 3)"}, {}},
        {"ProRes key compared case-sensitively",
         {[](QDQSrcVideoInfo& s, QDQFormatInfo& o, QBaseVEMediaInfo&) {
             // The source is already codec 149, so the codec is still written although the
             // lower-case key is not recognised. The missing profile call is what shows that the
             // key did not match.
             s.nVideoCodecID = 149;
             o.nAutoFlags = 0x01;
             o.strVideoEncoder = "prhq";
         }},
         {"ConfigSetVideoCodec(cfg#1, 149)"}, {"ConfigSetVideoProfile"}},
        {"MP4 stream copy of two audio streams",
         {[](QDQSrcVideoInfo&, QDQFormatInfo& o, QBaseVEMediaInfo& r) {
             // Streams 1 and 2 are enabled, so the copy mask is 2 + 4 = 6 and the single index is
             // the first enabled one, 1. Nothing is encoded, hence no codec and no speed.
             o.bLossless = true;
             r.audio.tracks = {track(0, false), track(1, true), track(2, true)};
         }},
         {"ConfigSetAudioIndex(cfg#1, 1)", "ConfigSetAudioCopyIndex(cfg#1, 6)", "ConfigSetAudioCopyName(cfg#1, \"\")"},
         {"ConfigSetVideoCodec", "ConfigSetVideoSpeed"}},
        {"MOV stream copy takes mov_text and copies no subtitle stream",
         {[](QDQSrcVideoInfo&, QDQFormatInfo& o, QBaseVEMediaInfo& r) {
             // The mask stays 0 for MOV although there are two source subtitles; the first is
             // selected by index and converted to codec 94213.
             o.bLossless = true;
             o.strFormat = "mov";
             r.subtitle.items = {sourceSubtitle(0, 94210), sourceSubtitle(1, 0x43432020)};
         }},
         {"ConfigSetSubtlIndex(cfg#1, 0)", "ConfigSetSubtlCopyIndex(cfg#1, 0)", "ConfigSetSubtlCodec(cfg#1, 94213)"},
         {}},
        {"closed captions never in the subtitle mask",
         {[](QDQSrcVideoInfo&, QDQFormatInfo& o, QBaseVEMediaInfo& r) {
             // The caption stream 3 comes first and is the one selected, but its bit, 8, stays out
             // of the mask. Stream 1 alone gives 2.
             o.bLossless = true;
             r.subtitle.items = {sourceSubtitle(3, 0x43432020), sourceSubtitle(1, 94213)};
         }},
         {"ConfigSetSubtlIndex(cfg#1, 3)", "ConfigSetSubtlCopyIndex(cfg#1, 2)", "ConfigSetSubtlCodec(cfg#1, 94210)"},
         {}},
        {"APE to APE is decoded to PCM of the source depth (0 counts as 16)",
         {[](QDQSrcVideoInfo& s, QDQFormatInfo& o, QBaseVEMediaInfo&) {
             // Lossless is asked for, yet the audio gets a PCM codec and there is no copy mask, so
             // this pair is an exception to stream copying.
             s.strFormat = "ape";
             o.strFormat = "ape";
             o.bLossless = true;
         }},
         {"ConfigSetAudioCodec(cfg#1, 65536)", "ConfigSetAudioSampleFormat(cfg#1, 1)"},
         {"ConfigSetAudioCopyIndex", "ConfigSetVideoCrop"}},
        {"APE to APE at 24 bits",
         {[](QDQSrcVideoInfo& s, QDQFormatInfo& o, QBaseVEMediaInfo&) {
             // The depth now selects another PCM codec and sample format: 65548 and 2, against
             // 65536 and 1 for 16 bits.
             s.strFormat = "ape";
             s.nBitsPerSample = 24;
             o.strFormat = "ape";
             o.bLossless = true;
         }},
         {"ConfigSetAudioCodec(cfg#1, 65548)", "ConfigSetAudioSampleFormat(cfg#1, 2)"}, {}},
        {"speed 0 is sent as 1",
         {[](QDQSrcVideoInfo&, QDQFormatInfo&, QBaseVEMediaInfo& r) { r.speed.nSpeed = 0; }},
         {"ConfigSetVideoSpeed(cfg#1, 1)", "ConfigSetAudioSpeed(cfg#1, 1)"}, {}},
        {"music third value follows the speed",
         {[](QDQSrcVideoInfo&, QDQFormatInfo&, QBaseVEMediaInfo& r) {
             // At speed 200 the value is doubled: 50 * 200 / 100 = 100.
             audioBgItemInfo m;
             m.strPath = "/m.mp3";
             m.nValueC = 50;
             r.audio.musics.append(m);
             r.speed.nSpeed = 200;
         }},
         {"ConfigSetAudioBackgroundCount(cfg#1, 1)", "ConfigSetAudioBackgroundIndex(cfg#1, 0)",
          "ConfigSetAudioBackgroundFile(cfg#1, \"/m.mp3\")", "ConfigSetAudioBackgroundParamC(cfg#1, 100)",
          "ConfigSetVideoSpeed(cfg#1, 200)"},
         {}},
        {"watermark font loses its @, the subtitle font does not",
         {[](QDQSrcVideoInfo&, QDQFormatInfo&, QBaseVEMediaInfo& r) {
             // Both fonts start with the same name, so the difference in the result comes from the
             // two write paths.
             r.watermark.text.strFont = "@Arial";
             r.subtitle.strFont = "@Arial";
         }},
         {"ConfigSetWatermarkTextFont(cfg#1, \"Arial\")", "ConfigSetSubtlTextFont(cfg#1, \"@Arial\")"}, {}},
        {"subtitle outline in the second colour at its opacity",
         {[](QDQSrcVideoInfo&, QDQFormatInfo&, QBaseVEMediaInfo& r) {
             // Half of 255 is 127.5, cut to 0x7F, and goes above the colour to make 0x7F123456.
             // The outline colour is set to something else to show that it is not the one used.
             r.subtitle.nSecondColor = 0x123456;
             r.subtitle.nSecondOpacity = 50;
             r.subtitle.nOutlineColor = 0x11223344;
         }},
         {"ConfigEnableSubtlTextOutline(cfg#1, 1)",
          "ConfigSetSubtlTextOutlineColor(cfg#1, " + std::to_string(0x7F123456u) + ")"},
         {}},
        {"vertical flip at 90 degrees",
         {[](QDQSrcVideoInfo&, QDQFormatInfo&, QBaseVEMediaInfo& r) {
             // A vertical flip equals a mirror plus half a turn, so the rotation becomes 90 + 180
             // = 270.
             r.crop.nRotation = 90;
             r.crop.bVFlip = true;
         }},
         {"ConfigSetVideoMirror(cfg#1, 1)", "ConfigSetVideoRotate(cfg#1, 270)"}, {}},
        {"selections outside their lists count as none",
         {[](QDQSrcVideoInfo&, QDQFormatInfo&, QBaseVEMediaInfo& r) {
             // Each list has one entry, so the selections 4 and 1 are both past the end. The audio
             // index falls back to 0 rather than the track's stream 2, and no subtitle call is
             // made at all.
             r.audio.tracks = {track(2, true)};
             r.audio.nSelectedTrack = 4;
             r.subtitle.items = {sourceSubtitle(1, 94210)};
             r.subtitle.nSelected = 1;
         }},
         {"ConfigSetAudioIndex(cfg#1, 0)"}, {"ConfigSetSubtlIndex", "ConfigSetSubtlFile", "ConfigEnableClosedCaption"}},
        {"stored output values win over the computed crop",
         {[](QDQSrcVideoInfo&, QDQFormatInfo&, QBaseVEMediaInfo& r) {
             // The fit mode would lead to a computed crop; the stored flag overrides it. Of the
             // crop values just the first is set, so 0, 1, 1 are the stored defaults.
             r.crop.nFitMode = 2;
             r.crop.bStoredOutput = true;
             r.crop.dOutX = 0.5;
             r.crop.nAspectW = 3;
             r.crop.nAspectH = 2;
         }},
         {"ConfigSetVideoCrop(cfg#1, 0.5, 0, 1, 1)", "ConfigSetVideoAspectRatio(cfg#1, 3, 2)",
          "ConfigSetVideoPadAndColor(cfg#1, 0, 0)"},
         {}},
    };
    for (const Case& c : cases) {
        // A new fake for each case, because the expected lines name the configuration "cfg#1".
        kxfake::FakeEngine fake;
        const CallsFwEditconvert calls = editConfigCalls(fake, c.job);
        for (const std::string& line : c.want)
            EXPECT_TRUE(hasFwEditconvert(calls, line)) << c.name << ": " << line;
        for (const std::string& prefix : c.absentPrefixes)
            EXPECT_FALSE(hasPrefix(calls, prefix)) << c.name << ": " << prefix;
        EXPECT_TRUE(fake.expectAllReleased()) << c.name;
    }
}

TEST(EditConvertController, AnswersFromTheMediaSetting)
{
    // Before a setting is given the controller has to answer with empty values, and a null setting
    // is refused.
    QDQConvertController controller;
    EXPECT_FALSE(controller.setVEMediaSetting(nullptr));
    EXPECT_EQ("", controller.outFileFormat());
    EXPECT_EQ(0, controller.frontPresetWatermakerCount());

    QBaseVEMediaSetting setting;
    EXPECT_FALSE(controller.setVEMediaSetting(&setting)) << "no source description yet";
    QDQSrcVideoInfo src;
    // The disc and section flags go with a source that plays a part of its length, starting at 5 s
    // and lasting 3 s.
    src.strFormat = "matroska";
    src.bDisc = true;
    src.bPlaySection = true;
    src.nStartTime = 5000000;
    src.nDuration = 3000000;
    setting.setSourceVideoFormat(src);
    QDQFormatInfo out;
    out.strFormat = "mkv";
    setting.setOutputVideoFormat(out);
    setting.videoMediaInfo(false)->strFilePath = "/in.mkv";
    setting.videoMediaInfo(false)->audio.musics.append(audioBgItemInfo());
    ASSERT_TRUE(controller.setVEMediaSetting(&setting));
    EXPECT_EQ("/in.mkv", controller.converterInfo()->sourcePath);
    // The record gets the engine's format name, so the "mkv" chosen for output becomes "matroska".
    EXPECT_EQ("matroska", controller.converterInfo()->outputFormat);
    EXPECT_TRUE(controller.converterInfo()->dvdSource);
    EXPECT_EQ(4, controller.frontPresetWatermakerCount());
    EXPECT_EQ(1, controller.AudioBgCount());
    // The address is made up and not null, so the refusal has to come before anything is read
    // through it.
    EXPECT_FALSE(controller.setChapter(reinterpret_cast<void*>(1)));

    // A play section with a trim inside it.
    long long start = 0, duration = 0;
    // The trim counts from the start of the section: 5000000 + 1000000 = 6000000. The trim's
    // 500000 replaces the section's longer duration.
    controller.converterInfo()->trim.start = 1000000;
    controller.converterInfo()->trim.duration = 500000;
    controller.splitConvertTime(start, duration);
    EXPECT_EQ(6000000, start);
    EXPECT_EQ(500000, duration);

    out.bSourceFileType = true;  // keep the source's container
    setting.setOutputVideoFormat(out);
    EXPECT_EQ("matroska", controller.outFileFormat());

    QVEAudioInfo audio;
    // The index is returned in full, but a 64-bit mask has no bit 70, so the bit wraps to 70 - 64
    // = 6. Shifting by 70 directly would be undefined in C++.
    audio.tracks = {track(70, true)};
    // Both outputs start with wrong values, so the call has to write them for the checks to pass.
    int first = 9;
    unsigned long long mask = 0;
    ASSERT_TRUE(controller.getAudioLossless(&audio, first, mask));
    EXPECT_EQ(70, first);
    EXPECT_EQ(1ull << 6, mask) << "index mod 64";
    EXPECT_FALSE(controller.getAudioLossless(nullptr, first, mask));
}
