// The edit configuration writer against the recording fake engine: the whole
// default edit as a golden call list and log, the subtitle and audio stream
// choice as a table, crop and watermark rules, and the tag writers.
#include "ZvCapturedLog.h"
#include "KXCodecFake.h"
#include "ZVConfigManager.h"
#include "ZvTestSupport.h"
#include "kxcodec.h"

#include <QFile>
#include <QProcessEnvironment>

#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// Engine calls become Qt strings so that they can stand in one list with the log lines.
QStringList toQt(const Calls& calls)
{
    QStringList out;
    for (const std::string& c : calls)
        out << QString::fromStdString(c);
    return out;
}

// Runs one writer on a fresh configuration and returns the engine calls it made.
template <class Fn>
Calls callsOf(kxfake::FakeEngine& fake, Fn write, const std::vector<std::string>& prefixes = {"Config"})
{
    // The log is cleared after the configuration is created and read before it is released, so
    // neither step appears in the result. Clearing does not restart the handle numbers: a second
    // call on the same fake engine reports cfg#2, a third cfg#3.
    KXCodecConfigHandle cfg = KXCodec_ConfigCreate();
    fake.clearLog();
    write(cfg);
    Calls calls = fake.calls(prefixes);
    KXCodec_ConfigRelease(cfg);
    return calls;
}

// The tag tells closed captions from other subtitle streams, and the kind can keep a selected
// stream out of the lossless copy mask. Both default to a plain text stream.
EVSubtitleTrack subtitle(bool selected, uint32_t tag = 0, int kind = 0)
{
    EVSubtitleTrack t;
    t.selected = selected;
    t.streamInfo.codecTag = tag;
    t.streamInfo.kind = kind;
    return t;
}

EVAudioTrack audio(bool selected)
{
    EVAudioTrack t;
    t.selected = selected;
    return t;
}

} // namespace

TEST(ConfigWriter, DefaultEditMatchesTheGoldenCallsAndLog)
{
    kxfake::FakeEngine fake;
    Calls calls;
    QStringList log;
    {
        zvtest::CapturedLog capture;
        calls = callsOf(fake, [](void* cfg) { ZVConfigManager::setEditConfig(cfg, VEEditConfig()); }, {""});
        // The lines are taken while the capture is alive, and from the same run as the calls, so
        // the two halves of the golden file belong together.
        log = capture.lines();
    }
    QStringList actual;
    // The two headings keep calls and log lines apart, so a difference shows which half it is in.
    actual << "[calls]" << toQt(calls) << "[log]" << log;

    const QString golden = zvtest::fixturePath("engine/edit_config_default.txt");
    // With the variable set, this run's output replaces the golden file and is then read back, so
    // the comparison below only checks the round trip. The file object closes at the end of the
    // block, which puts the text on disk before it is read.
    if (QProcessEnvironment::systemEnvironment().contains("ZV_UPDATE_GOLDEN")) {
        QFile f(golden);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("# setEditConfig of a default edit: engine calls, then the log lines without time stamps.\n");
        f.write((actual.join('\n') + '\n').toUtf8());
    }
    QStringList expected = zvtest::readLines(golden);
    // An empty list has to stop the test here, since removeFirst() needs at least one entry.
    ASSERT_FALSE(expected.isEmpty()) << "missing " << golden.toStdString();
    // The first line is the heading written above, not part of the output.
    expected.removeFirst();
    EXPECT_EQ(actual, expected);
    EXPECT_TRUE(fake.expectAllReleased());
}

TEST(ConfigWriter, NullConfigurationWritesNothing)
{
    kxfake::FakeEngine fake;
    zvtest::CapturedLog capture;
    // Text and title are filled in, so a writer that went ahead without a configuration would have
    // something to send.
    VEEditConfig edit;
    edit.watermarkSettings.textInfo.text = "x";
    edit.audioTagInfo.title = "t";
    void* none = nullptr;
    ZVConfigManager::setEditConfigContainAudioTag(none, edit);
    ZVConfigManager::setAudioSettings(none, edit.audioSettings);
    ZVConfigManager::setConfigEqualizeSettings(none, edit.audioSettings.equalize);
    ZVConfigManager::setAudioTagInfoSettings(none, edit.audioTagInfo);
    EXPECT_TRUE(fake.log().empty());
    // Across the four calls just the edit heading is logged. The other three writers return
    // without a line.
    EXPECT_EQ(capture.lines(), QStringList{"[UI] ----------EditConfig---------Info---------"});
}

TEST(ConfigWriter, AudioAndSubtitleStreamChoice)
{
    const uint32_t cc = VEClosedCaptionTag;
    // The types are inputs to the choice, not stream positions: audioType 3 with an empty list
    // still gives index -1, and subtlType 5 still picks stream 0. In the table a subtlType of -1
    // means no subtitles, -2 closed captions, -3 an external file, and 0 or more a stream from the
    // list.
    struct Case {
        const char* name;
        int audioType;
        int subtlType;
        bool lossless;
        QString format;
        QList<EVAudioTrack> audios;
        QList<EVSubtitleTrack> subtitles;
        Calls expected;
    };
    // The index calls name the first selected entry, or -1 if there is none. The copy index calls
    // of lossless edits are bit masks over the list: audio entries 0 and 2 selected give 1 + 4 =
    // 5. A selected caption stream is left out of the subtitle mask for mp4 (mask 2 for entries 0
    // and 1) but kept for mov (mask 3). Audio is copied by mask even where audioType is -1.
    const Case cases[] = {
        {"no audio, no subtitles", -1, -1, false, "mp4", {audio(true)}, {},
         {"ConfigSetAudioIndex(cfg#1, -1)", "ConfigSetSubtlIndex(cfg#1, -1)"}},
        {"first selected audio; closed captions", 0, -2, false, "mp4", {audio(false), audio(true)}, {},
         {"ConfigSetAudioIndex(cfg#1, 1)", "ConfigEnableClosedCaption(cfg#1, 1)"}},
        {"external subtitle file", 3, -3, false, "mp4", {}, {},
         {"ConfigSetAudioIndex(cfg#1, -1)", "ConfigSetSubtlFile(cfg#1, \"/tmp/sub %s.srt\")"}},
        {"embedded stream, re-encoded", 0, 0, false, "mp4", {audio(true)}, {subtitle(false), subtitle(true)},
         {"ConfigSetAudioIndex(cfg#1, 0)", "ConfigSetSubtlIndex(cfg#1, 1)"}},
        {"lossless: captions then text into mp4", 0, 0, true, "mp4", {audio(true), audio(false), audio(true)},
         {subtitle(true, cc), subtitle(true)},
         {"ConfigSetAudioIndex(cfg#1, 0)", "ConfigSetAudioCopyIndex(cfg#1, 5)", "ConfigSetAudioCopyName(cfg#1, \"\")",
          "ConfigSetSubtlIndex(cfg#1, 0)", "ConfigSetSubtlCopyName(cfg#1, \"\")", "ConfigSetSubtlCopyIndex(cfg#1, 2)",
          "ConfigSetSubtlCodec(cfg#1, 94210)"}},
        {"lossless into mov copies captions as mov_text", 0, 5, true, "mov", {}, {subtitle(true, cc), subtitle(true)},
         {"ConfigSetAudioIndex(cfg#1, -1)", "ConfigSetAudioCopyIndex(cfg#1, 0)", "ConfigSetAudioCopyName(cfg#1, \"\")",
          "ConfigSetSubtlIndex(cfg#1, 0)", "ConfigSetSubtlCopyName(cfg#1, \"\")", "ConfigSetSubtlCopyIndex(cfg#1, 3)",
          "ConfigSetSubtlCodec(cfg#1, 94213)"}},
        {"lossless text stream: no codec call", -1, 0, true, "mkv", {audio(true)}, {subtitle(false, cc), subtitle(true)},
         {"ConfigSetAudioIndex(cfg#1, -1)", "ConfigSetAudioCopyIndex(cfg#1, 1)", "ConfigSetAudioCopyName(cfg#1, \"\")",
          "ConfigSetSubtlIndex(cfg#1, 1)", "ConfigSetSubtlCopyName(cfg#1, \"\")", "ConfigSetSubtlCopyIndex(cfg#1, 2)"}},
        {"nothing selected: the last entry's tag decides", 0, 0, true, "mkv", {}, {subtitle(false), subtitle(false, cc)},
         {"ConfigSetAudioIndex(cfg#1, -1)", "ConfigSetAudioCopyIndex(cfg#1, 0)", "ConfigSetAudioCopyName(cfg#1, \"\")",
          "ConfigSetSubtlIndex(cfg#1, -1)", "ConfigSetSubtlCopyName(cfg#1, \"\")", "ConfigSetSubtlCopyIndex(cfg#1, 0)",
          "ConfigSetSubtlCodec(cfg#1, 94210)"}},
        {"empty subtitle list", 0, 0, true, "mkv", {}, {},
         {"ConfigSetAudioIndex(cfg#1, -1)", "ConfigSetAudioCopyIndex(cfg#1, 0)", "ConfigSetAudioCopyName(cfg#1, \"\")",
          "ConfigSetSubtlIndex(cfg#1, -1)", "ConfigSetSubtlCopyName(cfg#1, \"\")", "ConfigSetSubtlCopyIndex(cfg#1, 0)"}},
        {"a kind-1 stream ends the copy mask", 0, 0, true, "mkv", {}, {subtitle(true), subtitle(false), subtitle(true, 0, 1)},
         {"ConfigSetAudioIndex(cfg#1, -1)", "ConfigSetAudioCopyIndex(cfg#1, 0)", "ConfigSetAudioCopyName(cfg#1, \"\")",
          "ConfigSetSubtlIndex(cfg#1, 0)", "ConfigSetSubtlCopyName(cfg#1, \"\")", "ConfigSetSubtlCopyIndex(cfg#1, 1)"}},
    };
    for (const Case& k : cases) {
        // Without a fresh engine the second row would report cfg#2 and miss its expected text.
        kxfake::FakeEngine fake;  // handle numbers start at 1 for every case
        VEEditConfig edit;
        edit.m_programValueInfo.audioType = k.audioType;
        edit.m_programValueInfo.subtlType = k.subtlType;
        // The path is set for every row, yet only the row with subtlType -3 expects a file call,
        // so a path alone must not cause one. Its %s has to reach the engine unchanged.
        edit.m_programValueInfo.subtlFile = "/tmp/sub %s.srt";
        edit.m_bLossless = k.lossless;
        edit.m_fileFormat = k.format;
        edit.audioTrackList = k.audios;
        edit.subtitleTrackList = k.subtitles;
        // The filter entries match the start of a call name: ConfigSetAudioCopy takes in both the
        // index and the name call. A new stream call in the writer is not checked here until its
        // prefix is added.
        const Calls calls = callsOf(fake, [&](void* cfg) { ZVConfigManager::setEditConfig(cfg, edit); },
                                    {"ConfigSetAudioIndex", "ConfigSetAudioCopy", "ConfigSetSubtlIndex",
                                     "ConfigSetSubtlFile", "ConfigSetSubtlCopy", "ConfigSetSubtlCodec",
                                     "ConfigEnableClosedCaption"});
        EXPECT_EQ(calls, k.expected) << k.name;
    }
}

TEST(ConfigWriter, CropAspectPadAndFill)
{
    struct Case {
        const char* name;
        VECropSettings crop;
        int width, height;
        Calls expected;
    };
    // The base for the mode 2 rows: 16:9 turned by 90 degrees is sent as 9:16, while the copy
    // turned by -180 stays 16:9.
    VECropSettings rotated;
    rotated.ratio_type = 2;
    rotated.degree = 90;
    rotated.xratio = 16;
    rotated.yratio = 9;
    VECropSettings upsideDown = rotated;
    upsideDown.degree = -180;
    // The fill rows set a crop rectangle and a pan rectangle with different left edges, 0.1 and
    // 0.25, so the expected crop call shows which one was used. The ratio type keeps its default,
    // and then the 4:3 aspect is not swapped even at 270 degrees.
    VECropSettings fill;
    fill.fill_type = 1;
    fill.pad = 1;
    fill.degree = 270;
    fill.xratio = 4;
    fill.yratio = 3;
    fill.crop_left = 0.1;
    fill.pan_left = 0.25;
    fill.pan_width = 0.5;
    VECropSettings fillStraight = fill;
    fillStraight.degree = 0;
    // Only the pad differs from the fill case. Without it the second aspect call disappears and
    // the crop rectangle (0.1, 0, 1, 1) is sent instead of the pan rectangle.
    VECropSettings noPad = fill;
    noPad.pad = 0;
    // Order matters in these lists. When filling, a second aspect call made from the output size
    // follows the first: 1280 x 720 at 270 degrees becomes 720:1280, and at 0 degrees it stays
    // 1280:720. In every row the pad sent is 0, also where the settings ask for 1.
    const Case cases[] = {
        {"mode 2 turned a quarter swaps the aspect and drops the pad", rotated, 0, 0,
         {"ConfigSetVideoAspectRatio(cfg#1, 9, 16)", "ConfigSetVideoRotate(cfg#1, 90)", "ConfigSetVideoMirror(cfg#1, 0)",
          "ConfigSetVideoPadAndColor(cfg#1, 0, 4278190080)", "ConfigSetVideoCrop(cfg#1, 0, 0, 1, 1)"}},
        {"a negative half turn counts as straight", upsideDown, 0, 0,
         {"ConfigSetVideoAspectRatio(cfg#1, 16, 9)", "ConfigSetVideoRotate(cfg#1, -180)", "ConfigSetVideoMirror(cfg#1, 0)",
          "ConfigSetVideoPadAndColor(cfg#1, 0, 4278190080)", "ConfigSetVideoCrop(cfg#1, 0, 0, 1, 1)"}},
        {"fill turned three quarters", fill, 1280, 720,
         {"ConfigSetVideoAspectRatio(cfg#1, 4, 3)", "ConfigSetVideoRotate(cfg#1, 270)", "ConfigSetVideoMirror(cfg#1, 0)",
          "ConfigSetVideoAspectRatio(cfg#1, 720, 1280)", "ConfigSetVideoPadAndColor(cfg#1, 0, 4278190080)",
          "ConfigSetVideoCrop(cfg#1, 0.25, 0, 0.5, 1)"}},
        {"fill straight", fillStraight, 1280, 720,
         {"ConfigSetVideoAspectRatio(cfg#1, 4, 3)", "ConfigSetVideoRotate(cfg#1, 0)", "ConfigSetVideoMirror(cfg#1, 0)",
          "ConfigSetVideoAspectRatio(cfg#1, 1280, 720)", "ConfigSetVideoPadAndColor(cfg#1, 0, 4278190080)",
          "ConfigSetVideoCrop(cfg#1, 0.25, 0, 0.5, 1)"}},
        {"no pad: no fill", noPad, 1280, 720,
         {"ConfigSetVideoAspectRatio(cfg#1, 4, 3)", "ConfigSetVideoRotate(cfg#1, 270)", "ConfigSetVideoMirror(cfg#1, 0)",
          "ConfigSetVideoPadAndColor(cfg#1, 0, 4278190080)", "ConfigSetVideoCrop(cfg#1, 0.1, 0, 1, 1)"}},
    };
    for (const Case& k : cases) {
        kxfake::FakeEngine fake;
        // A capture per row makes the last line below the one this row logged.
        zvtest::CapturedLog capture;
        const Calls calls = callsOf(fake, [&](void* cfg) {
            ZVConfigManager::setConfigCropSettings(cfg, k.crop, k.width, k.height);
        });
        EXPECT_EQ(calls, k.expected) << k.name;
        // The log shows the crop rectangle even when the pan rectangle was sent.
        EXPECT_EQ(capture.lines().last(),
                  QString("[UI] crop_left:%1--crop_top:0--crop_width:1--crop_height:1").arg(k.crop.crop_left))
            << k.name;
    }
}

TEST(ConfigWriter, WatermarkPartsFontsAndLiteralLogText)
{
    kxfake::FakeEngine fake;
    zvtest::CapturedLog capture;
    VEWatermarkSettings textOnly;
    // The percent signs would be read as conversions if this text were ever used as a format
    // string, so it must come out unchanged both in the engine call and in the log.
    textOnly.textInfo.text = "100% mine %s%n";
    // The engine gets the font name without its leading @, while the log keeps the name as it was
    // set.
    textOnly.textInfo.font_name = "@Noto Sans";
    const Calls calls = callsOf(fake, [&](void* cfg) { ZVConfigManager::setConfigWatermarkSettings(cfg, textOnly, 2); });
    // The count is asserted, not just expected, because the lines below index into the list up to
    // 19.
    ASSERT_EQ(calls.size(), 20u);
    EXPECT_EQ(calls[0], "ConfigSetWatermarkIndex(cfg#1, 2)");
    EXPECT_EQ(calls[1], "ConfigSetWatermarkText(cfg#1, \"100% mine %s%n\")");
    EXPECT_EQ(calls[7], "ConfigSetWatermarkTextFont(cfg#1, \"Noto Sans\")");
    EXPECT_EQ(calls[19], "ConfigSetWatermarkTextSpacingV(cfg#1, 0)");
    // No image is set, so not one image call may reach the engine, although the log does carry an
    // image line.
    for (const std::string& c : calls)
        EXPECT_EQ(c.find("WatermarkImage"), std::string::npos) << c;

    VESubtitleSettings sub;
    sub.font_name = "@Serif";
    const Calls subCalls = callsOf(fake, [&](void* cfg) { ZVConfigManager::setConfigSubtitleSettings(cfg, sub); });
    ASSERT_EQ(subCalls.size(), 19u);
    // The handle is cfg#2 because this is the second configuration made on the same fake engine.
    EXPECT_EQ(subCalls[3], "ConfigSetSubtlTextFont(cfg#2, \"Serif\")");

    VEAudioBackgroundSettings music;
    music.music = "/tmp/%s%n %d.mp3";
    // This start time is above 4294967295, the largest 32-bit value, so a log line that narrowed
    // it would show a different number.
    music.start_time = 5000000000ULL;
    const Calls musicCalls = callsOf(fake, [&](void* cfg) {
        ZVConfigManager::setConfigAudioBackgroundSettings(cfg, music, 0);
    });
    EXPECT_EQ(musicCalls.size(), 8u);
    EXPECT_EQ(musicCalls[1], "ConfigSetAudioBackgroundFile(cfg#3, \"/tmp/%s%n %d.mp3\")");

    // One capture spans all three writers, so these lines come from the watermark, the subtitle
    // and the music settings together.
    const QStringList log = capture.lines();
    EXPECT_TRUE(log.contains("[UI] image:")) << "the image part is logged even when not sent";
    EXPECT_TRUE(log.contains("[UI] text:100% mine %s%n"));
    EXPECT_TRUE(log.contains("[UI] font_name:@Noto Sans"));
    EXPECT_TRUE(log.contains("[UI] font_name:@Serif"));
    EXPECT_TRUE(log.contains("[UI] text_color:-1"));
    EXPECT_TRUE(log.contains("[UI] music:/tmp/%s%n %d.mp3"));
    EXPECT_TRUE(log.contains("[UI] start_time:5000000000--duration:0"));
}

TEST(ConfigWriter, EqualiserAndOutputTags)
{
    kxfake::FakeEngine fake;
    VEAudioSettings audio;
    audio.uVolume = 50;
    const double f[] = {31.5, 1000, 16000}, g[] = {3, -2, 6};
    // The frequencies and gains are parallel arrays, and the 3 is the number of bands in each.
    // They reach the engine in the same order.
    audio.equalize.setBands(f, g, 3);
    EXPECT_EQ(callsOf(fake, [&](void* cfg) { ZVConfigManager::setAudioSettings(cfg, audio); }),
              (Calls{"ConfigSetAudioVolume(cfg#1, 50)", "ConfigSetAudioRate(cfg#1, 100)", "ConfigSetAudioSpeed(cfg#1, 100)",
                     "ConfigSetAudioEqualize(cfg#1, [31.5, 1000, 16000], [3, -2, 6], 3)"}));
    // Settings without bands still make the call, with null arrays and a count of 0.
    EXPECT_EQ(callsOf(fake, [&](void* cfg) { ZVConfigManager::setConfigEqualizeSettings(cfg, VEEqualizeSettings()); }),
              (Calls{"ConfigSetAudioEqualize(cfg#2, null, null, 0)"}));

    VEAudioTagInfo tags;
    tags.title = "Title";
    // The length is given explicitly and matches cover_size, so the picture is created from
    // exactly these 8 bytes.
    tags.cover_image = QByteArray("\x89PNG....", 8);
    tags.cover_size = 8;
    const Calls calls = callsOf(fake, [&](void* cfg) { ZVConfigManager::setAudioTagInfoSettings(cfg, tags); },
                                {"ConfigSetMetaData", "Picture"});
    // Thirteen text tags, then the creation, handover and release of the picture, make 16 calls.
    ASSERT_EQ(calls.size(), 16u);
    const char* keys[] = {"title", "artist", "album_artist", "composer", "album", "genre", "track",
                          "year", "date", "grouping", "comment", "disc", "copyright"};
    // Only the title is set, yet all thirteen keys are sent in this fixed order, so empty tags are
    // written too.
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(calls[size_t(i)], std::string("ConfigSetMetaData(cfg#3, \"") + keys[i] + "\", ptr)");
    EXPECT_EQ(calls[13], "PictureCreate(ptr, 8)");
    // Calls that carry a picture handle are compared by their beginning only, so the handle's own
    // text does not matter. The release must come after the handover, as the picture is needed
    // until then.
    EXPECT_EQ(calls[14].rfind("ConfigSetMetaData(cfg#3, \"cover_image\", ", 0), 0u) << calls[14];
    EXPECT_EQ(calls[15].rfind("PictureRelease(", 0), 0u) << calls[15];

    // A count larger than the bytes held never reads past them.
    tags.cover_size = 1 << 20;
    // The claimed 1048576 bytes are cut to the 8 that the array holds.
    const Calls capped = callsOf(fake, [&](void* cfg) { ZVConfigManager::setAudioTagInfoSettings(cfg, tags); },
                                 {"PictureCreate"});
    EXPECT_EQ(capped, (Calls{"PictureCreate(ptr, 8)"}));
    EXPECT_TRUE(fake.expectAllReleased());
}
