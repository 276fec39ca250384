// The media setting's pushes into a preview player, against the recording
// fake engine: which aspects reach the player, in which order, and what the
// pushes write back into the working record.
#include "KXCodecFake.h"
#include "QBaseVEMediaSetting.h"
#include "ZvTestSupport.h"
#include "kxcodec.h"
#include "kxcodec_dispatch.h"
#include "kxcodec_testing.h"

#include <algorithm>
#include <array>

namespace {

using CallsFwVepush = std::vector<std::string>;

// The fake answers null for every slot object; the player under test hands out real ones.
KXCodecDispatch g_pushTable;
// Keeps the fake's own entry so the replacement can still call it and have the request logged.
void* (*g_fakeSlotObject)(void*, int32_t) = nullptr;
// Their values are not used; each element just supplies a distinct, stable address that can serve
// as a slot object.
std::array<int, 16> g_slots {};

// A text box of 0.25 x 0.1 of a 640 x 360 frame, turned a quarter: corners as fractions.
int pushTextRect(void*, double* x, double* y)
{
    const double turned[4][2] = {{0.5, 0.3}, {0.5, 0.3 + 0.25 * 640 / 360}, {0.5 - 0.1 * 360 / 640, 0.3}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        x[i] = turned[i][0];
        y[i] = turned[i][1];
    }
    return 1;
}

// An index outside the array yields null instead of an address past its end.
void* pushSlotObject(void* player, int32_t index)
{
    g_fakeSlotObject(player, index);  // logged
    return index >= 0 && index < int(g_slots.size()) ? &g_slots[size_t(index)] : nullptr;
}

class VEPush : public ::testing::Test
{
protected:
    // Works on a copy of the fake's table and exchanges two entries, so the fake's own table stays
    // as it was. The copy must be installed before the player is created, and the source size is
    // set because text measuring and painted tracks depend on it.
    void SetUp() override
    {
        m_fakeTable = kxcodec_testing::activeDispatch();
        g_pushTable = *m_fakeTable;
        g_fakeSlotObject = g_pushTable.PlayerGetAudioBackgroundObject;
        g_pushTable.PlayerGetAudioBackgroundObject = pushSlotObject;
        g_pushTable.PlayerGetWatermarkTextRect = pushTextRect;
        kxcodec_testing::installDispatch(&g_pushTable);
        m_player = KXCodec_PlayerCreate(-1);
        QDQSrcVideoInfo src;
        src.nWidth = 640;
        src.nHeight = 360;
        m_setting.setSourceVideoFormat(src);
    }
    // The player is released while the changed table is still active, then the release check runs,
    // and the fake's table goes back last, before the fake itself is destroyed.
    void TearDown() override
    {
        KXCodec_PlayerRelease(m_player);
        EXPECT_TRUE(m_fake.expectAllReleased());
        kxcodec_testing::installDispatch(m_fakeTable);
    }

    // Gives access to the live working record, not a copy. Edits take effect at the next push, and
    // values written back by a push can be read here afterwards.
    QBaseVEMediaInfo& working() { return *m_setting.videoMediaInfo(false); }
    // Clearing the log first means the returned calls belong to this one push. The prefixes narrow
    // the result to the group of calls a test is about.
    CallsFwVepush push(const std::vector<std::string>& prefixes = {"Player", "Track", "Frame"})
    {
        m_fake.clearLog();
        m_setting.refreshMediaSetting(m_player);
        return m_fake.calls(prefixes);
    }
    // Compares the complete line with all arguments, while hasPrefix below accepts any arguments.
    static bool has(const CallsFwVepush& calls, const std::string& line)
    {
        return std::find(calls.begin(), calls.end(), line) != calls.end();
    }
    static bool hasPrefix(const CallsFwVepush& calls, const std::string& prefix)
    {
        return std::any_of(calls.begin(), calls.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }

    kxfake::FakeEngine m_fake;
    const KXCodecDispatch* m_fakeTable = nullptr;
    QBaseVEMediaSetting m_setting;
    void* m_player = nullptr;
};

} // namespace

// The first push sends the program index ahead of everything else, followed by the watermark
// count. After it, the setting compares the record with what it sent before, so an unedited record
// causes no calls.
TEST_F(VEPush, OpeningPushesEverythingOnceThenOnlyEdits)
{
    working().nProgramIndex = 2;
    working().watermark.text.strText = "hello";
    m_fake.clearLog();
    ASSERT_TRUE(m_setting.openMediaInit(m_player));
    const CallsFwVepush first = m_fake.calls({"Player"});
    ASSERT_GE(first.size(), 2u);
    EXPECT_EQ("PlayerSetProgrIndex(player#1, 2)", first[0]);
    EXPECT_EQ("PlayerSetVideoWatermarkMaxCount(player#1, 4)", first[1]);
    EXPECT_TRUE(has(first, "PlayerSetWatermarkText(player#1, \"hello\")"));
    EXPECT_TRUE(push().empty()) << "a second push with no edit makes no engine call";
    EXPECT_FALSE(m_setting.openMediaInit(nullptr));
    EXPECT_FALSE(m_setting.refreshMediaSetting(nullptr));
}

TEST_F(VEPush, SpeedOnlyChangeSendsTheAudioAndSpeedBatches)
{
    audioBgItemInfo music;
    music.strPath = "/m.mp3";
    working().audio.musics.append(music);
    // This push takes care of the new music item, so the next one differs from it by the speed
    // alone.
    push();
    ASSERT_EQ(&g_slots[1], working().audio.musics[0].pSlot);
    // The music value ParamB follows the speed as rate x 100 / speed: 100 x 100 / 200 = 50. This
    // is why a speed change also repeats the audio batch. The file and slot calls are absent
    // because the item keeps its slot.
    working().speed.nSpeed = 200;
    const CallsFwVepush expected = {
        "PlayerSetVideoWatermarkMaxCount(player#1, 4)",
        "PlayerBeginSettings(player#1)",
        "PlayerSetAudioIndex(player#1, 0)",
        "PlayerSetAudioVolume(player#1, 100)",
        "PlayerSetAudioParamA(player#1, 0, 0)",
        "PlayerSetAudioParamB(player#1, 0)",
        "PlayerSetAudioBackgroundCount(player#1, 2)",
        "PlayerSelectAudioBackgroundObject(player#1, ptr)",
        "PlayerSetAudioBackgroundMixMode(player#1, 1)",
        "PlayerSetAudioBackgroundLoop(player#1, 0)",
        "PlayerSetAudioBackgroundShowTime(player#1, 0, 0)",
        "PlayerSetAudioBackgroundVolume(player#1, 100)",
        "PlayerSetAudioBackgroundParamA(player#1, 0, 0)",
        "PlayerSetAudioBackgroundParamB(player#1, 50)",
        "PlayerSetAudioBackgroundParamC(player#1, 0)",
        "PlayerEndSettings(player#1)",
        "PlayerBeginSettings(player#1)",
        "PlayerChangeSpeed(player#1, 200)",
        "PlayerSetAudioRate(player#1, 50)",
        "PlayerEndSettings(player#1)",
    };
    // The whole list is compared, so an extra call, a missing one or a different order fails, as
    // would a call outside its begin and end pair.
    EXPECT_EQ(expected, push());
}

// A vertical flip equals a mirror plus a half turn. So -90 with a vertical flip becomes 270 + 180
// = 450, that is 90, mirrored. Both flips together cancel the mirror and leave the half turn: 90 +
// 180 = 270. A rotation of 450 is brought down to 90.
TEST_F(VEPush, OrientationAndPadding)
{
    struct Case { int rotation; bool h, v; int fit; const char* mirror; const char* rotate; const char* pad; };
    const Case cases[] = {
        {-90, false, true, 0, "1", "90", "PlayerSetVideoPadAndColor(player#1, 1, 23072768)"},
        {450, false, false, 1, "0", "90", "PlayerSetVideoPadAndColor(player#1, 0, 4294967295)"},
        {90, true, true, 2, "0", "270", "PlayerSetVideoPadAndColor(player#1, 0, 0)"},
        {0, false, false, 5, "0", "0", nullptr},
    };
    for (const Case& c : cases) {
        m_setting.resetCompSetting();
        QVECropInfo& crop = working().crop;
        crop.nRotation = c.rotation;
        crop.bHFlip = c.h;
        crop.bVFlip = c.v;
        crop.nFitMode = c.fit;
        crop.dCropX = 0.25;
        const CallsFwVepush calls = push({"PlayerSetVideo"});
        EXPECT_TRUE(has(calls, std::string("PlayerSetVideoMirror(player#1, ") + c.mirror + ")")) << c.rotation;
        EXPECT_TRUE(has(calls, std::string("PlayerSetVideoRotate(player#1, ") + c.rotate + ")")) << c.rotation;
        // Fit modes 0 to 2 are expected to send a padding call. Mode 5 has none and uses the crop
        // and aspect ratio calls instead.
        if (c.pad) {
            EXPECT_TRUE(has(calls, c.pad)) << c.rotation;
        } else {
            EXPECT_FALSE(hasPrefix(calls, "PlayerSetVideoPadAndColor"));
            EXPECT_TRUE(has(calls, "PlayerSetVideoCrop(player#1, 0.25, 0, 1, 1)")) << "the crop as stored";
            EXPECT_TRUE(has(calls, "PlayerSetVideoAspectRatio(player#1, 0, 0)"));
        }
    }
}

// A new slot is made by raising the count from 1 to 2 and asking for the object at index 1, the
// last one. It has to be selected before the file and the other values are sent, since those calls
// carry no slot of their own.
TEST_F(VEPush, FirstMusicItemGetsANewSlot)
{
    audioBgItemInfo music;
    music.strPath = "/m.mp3";
    music.nVolume = 80;
    music.bLoop = true;
    working().audio.musics.append(music);
    const CallsFwVepush expected = {
        "PlayerSetAudioBackgroundCount(player#1, 1)",
        "PlayerSetAudioBackgroundCount(player#1, 2)",
        "PlayerGetAudioBackgroundObject(player#1, 1)",
        "PlayerSelectAudioBackgroundObject(player#1, ptr)",
        "PlayerSetAudioBackgroundFile(player#1, \"/m.mp3\")",
        "PlayerSetAudioBackgroundMixMode(player#1, 1)",
        "PlayerSetAudioBackgroundLoop(player#1, 2)",
        "PlayerSetAudioBackgroundShowTime(player#1, 0, 0)",
        "PlayerSetAudioBackgroundVolume(player#1, 80)",
        "PlayerSetAudioBackgroundParamA(player#1, 0, 0)",
        "PlayerSetAudioBackgroundParamB(player#1, 100)",
        "PlayerSetAudioBackgroundParamC(player#1, 0)",
    };
    EXPECT_EQ(expected, push({"PlayerSetAudioBackground", "PlayerGetAudioBackground", "PlayerSelectAudioBackground"}));
    // The slot is written back into the record, which is how the next push knows the item is
    // already in the player.
    EXPECT_EQ(&g_slots[1], working().audio.musics[0].pSlot);

    // The second value is scaled by the audio rate over the speed; a speed of 0 counts as 1.
    struct Case { int rate, speed; const char* line; };
    // With the same formula, 200 x 100 / 100 gives 200, and a speed of 0 gives 100 x 100 / 1 =
    // 10000 without dividing by zero.
    for (const Case& c : {Case {200, 100, "PlayerSetAudioBackgroundParamB(player#1, 200)"},
                          Case {100, 0, "PlayerSetAudioBackgroundParamB(player#1, 10000)"}}) {
        working().audio.nAudioRate = c.rate;
        working().speed.nSpeed = c.speed;
        const CallsFwVepush calls = push({"PlayerSetAudioBackground"});
        EXPECT_TRUE(has(calls, c.line)) << c.rate << " " << c.speed;
        EXPECT_FALSE(hasPrefix(calls, "PlayerSetAudioBackgroundFile")) << "a kept slot keeps its file";
    }
}

// The item is given a slot as if an earlier push had placed it. The push removes that object
// first, then lowers the count to 1, and drops the item from the record so it is not removed a
// second time.
TEST_F(VEPush, RemovedMusicItemLeavesThePlayer)
{
    audioBgItemInfo music;
    music.pSlot = &g_slots[1];
    music.bRemoved = true;
    working().audio.musics.append(music);
    const CallsFwVepush expected = {
        "PlayerRemoveAudioBackgroundObject(player#1, ptr, 0)",
        "PlayerSetAudioBackgroundCount(player#1, 1)",
    };
    EXPECT_EQ(expected, push({"PlayerSetAudioBackground", "PlayerRemoveAudioBackground", "PlayerGetAudioBackground"}));
    EXPECT_TRUE(working().audio.musics.isEmpty());
}

// The second colour is used for the outline when its opacity is above 0. An opacity of 50 becomes
// 50 x 255 / 100 = 127, or 7F, in the top byte.
TEST_F(VEPush, SubtitleOutline)
{
    QVESubtitleInfo& s = working().subtitle;
    s.nSecondColor = 0x123456;
    s.nSecondOpacity = 50;
    s.nOutlineColor = 0x11223344;
    CallsFwVepush calls = push({"PlayerEnableSubtl", "PlayerSetSubtlTextOutlineColor"});
    EXPECT_EQ((CallsFwVepush {"PlayerEnableSubtlTextOutline(player#1, 1)",
                      "PlayerSetSubtlTextOutlineColor(player#1, " + std::to_string(0x7F123456u) + ")"}),
              calls);
    // At zero opacity the outline is switched off and the colour sent is the stored outline
    // colour, unchanged.
    s.nSecondOpacity = 0;
    calls = push({"PlayerEnableSubtl", "PlayerSetSubtlTextOutlineColor"});
    EXPECT_EQ((CallsFwVepush {"PlayerEnableSubtlTextOutline(player#1, 0)",
                      "PlayerSetSubtlTextOutlineColor(player#1, " + std::to_string(0x11223344u) + ")"}),
              calls);

    // Closed captions: only their switch before the styling; out of range: none at all.
    subltItemInfo cc;
    cc.bClosedCaptions = true;
    cc.nStreamIndex = 4;
    s.items.append(cc);
    s.nSelected = 0;
    calls = push({"PlayerSetSubtlIndex", "PlayerSetSubtlFile", "PlayerEnableClosedCaption"});
    EXPECT_EQ((CallsFwVepush {"PlayerEnableClosedCaption(player#1, 1)"}), calls);
    // The list has one item, so 3 is out of range. The push then clears index, captions and file,
    // which also undoes the caption switch from the step before.
    s.nSelected = 3;
    calls = push({"PlayerSetSubtlIndex", "PlayerSetSubtlFile", "PlayerEnableClosedCaption"});
    EXPECT_EQ((CallsFwVepush {"PlayerSetSubtlIndex(player#1, 0)", "PlayerEnableClosedCaption(player#1, 0)",
                      "PlayerSetSubtlFile(player#1, null)"}),
              calls);
}

TEST_F(VEPush, PaintedWatermarkParts)
{
    // An empty image-data path clears its slot and paints nothing.
    working().watermark.text.strText = "plain";
    CallsFwVepush calls = push();
    auto at = std::find(calls.begin(), calls.end(), "PlayerSetWatermarkIndex(player#1, 1)");
    ASSERT_NE(calls.end(), at);
    // The entry after the index call is read next, so the list must not end there. The two have to
    // be neighbours because the stream call applies to the slot selected last.
    ASSERT_NE(calls.end(), at + 1);
    EXPECT_EQ("PlayerSetWatermarkImageStream(player#1, null)", *(at + 1));
    EXPECT_FALSE(hasPrefix(calls, "Track"));
    EXPECT_FALSE(hasPrefix(calls, "Frame"));

    // A text-image part becomes a one-frame track covering the frame; its placement is written back.
    QVETextImgDataWatermarkInfo& part = working().watermark.textImage;
    // The part is a reference into the working record, so the placement that the push writes back
    // can be read from it at the end.
    part.text.strText = "mark";
    part.text.nAlignment = 32;  // centre, centre
    part.text.nFontSize = 40;
    calls = push();
    // The track has the size of the source, and the text is painted at its place inside that
    // frame. The image therefore sits at 0, 0 with size 1 x 1. The same frame is pushed twice, and
    // the track is released once the player has received it.
    const CallsFwVepush expected = {
        "PlayerSetWatermarkIndex(player#1, 2)",
        "TrackCreate(1)",
        "TrackSetCodec(track#1, " + std::to_string(0x4D52584Bu) + ")",
        "TrackSetVideoSize(track#1, 640, 360)",
        "TrackSetFormat(track#1, 30)",
        "TrackPushFrame(track#1, frame#1)",
        "TrackPushFrame(track#1, frame#1)",
        "PlayerSetWatermarkImageTrack(player#1, track#1)",
        "TrackRelease(track#1)",
        "PlayerSetWatermarkImagePosition(player#1, 0, 0)",
        "PlayerSetWatermarkImageSize(player#1, 1, 1)",
        "PlayerSetWatermarkImageSizeMode(player#1, 1)",
    };
    // The written-back placement must not count as an edit, or each push would cause another one.
    const CallsFwVepush sent = push({"PlayerSetWatermark", "Track"});
    EXPECT_TRUE(sent.empty()) << "nothing changed since";
    CallsFwVepush painted;
    bool inSlot = false;
    // Cuts out the calls for slot 2: an index call opens or closes the stretch, depending on its
    // number. Frame calls and batch marks are left out, as they are not part of what is compared.
    for (const std::string& line : calls) {
        if (line.rfind("PlayerSetWatermarkIndex", 0) == 0)
            inSlot = line == "PlayerSetWatermarkIndex(player#1, 2)";
        if (inSlot && line.rfind("Frame", 0) != 0 && line.rfind("PlayerBegin", 0) != 0
            && line.rfind("PlayerEnd", 0) != 0)
            painted.push_back(line);
    }
    EXPECT_EQ(expected, painted);
    // A centred box has its left edge at 0.5 minus half its width, so these limits mean a width
    // above 0 and below 0.4. A range is used because the painted width depends on the font.
    EXPECT_GT(part.text.dX, 0.3);
    EXPECT_LT(part.text.dX, 0.5);
    EXPECT_GT(part.text.dMeasuredW, 0.0);
}

// The replaced rectangle call reports a box turned a quarter. The result must be the sides of the
// text itself, 160/640 = 0.25 and 36/360 = 0.1, not the extent of the turned box.
TEST_F(VEPush, TextPartIsMeasuredByItsOwnSides)
{
    QVETextWatermarkInfo& text = working().watermark.text;
    text.strText = "turned";
    text.dX = 0.7;
    const CallsFwVepush calls = push({"PlayerSetWatermarkTextPosition"});
    // Measured at the origin first, then placed.
    EXPECT_EQ((CallsFwVepush {"PlayerSetWatermarkTextPosition(player#1, 0, 0)", "PlayerSetWatermarkTextPosition(player#1, 0.7, 0)"}),
              calls);
    EXPECT_NEAR(0.25, text.dMeasuredW, 1e-9);
    EXPECT_NEAR(0.1, text.dMeasuredH, 1e-9);

    // An empty text is not measured.
    text.strText.clear();
    // Asks for a measure on purpose, to show that an empty text clears the request and the old
    // width without measuring.
    text.bRemeasure = true;
    const CallsFwVepush empty = push({"PlayerSetWatermarkText"});
    EXPECT_EQ(1, std::count(empty.begin(), empty.end(), "PlayerSetWatermarkText(player#1, \"\")"))
        << "sent once, without a measuring push";
    EXPECT_EQ(0.0, text.dMeasuredW);
    EXPECT_FALSE(text.bRemeasure);
}
