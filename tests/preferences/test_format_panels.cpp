// The video and audio settings panels and the container with its quality row,
// over encoders built in code.
#include "FormatSetFixture.h"
#include "QAudioSetWidget.h"
#include "QFormatSetWidget.h"
#include "QVideoSetWidget.h"
#include "QZVRadioButton.h"
#include "QZVSDComboBox.h"

#include <gtest/gtest.h>

#include <QLineEdit>

using namespace formatset;

namespace {

// A video panel loaded with the H.264 encoder; `current` is the size the
// encoder's defaults start from.
struct VideoPanel
{
    // Changes a copy, so enc keeps its original defaults for tests to compare with. The encoder
    // goes in before the codec list, because the list is what fills the boxes and the selection
    // starts from the encoder's defaults.
    explicit VideoPanel(int w = 1280, int h = 720, bool sameSource = false, int autoFlags = 0)
    {
        MediaEncoderChunk e = enc.video;
        e.Default.width = w;
        e.Default.height = h;
        e.sourceFile = sameSource;
        e.formatAuto = autoFlags;
        panel.resize(560, 110);
        panel.setMediaEncoderInfo(e);
        panel.setVideoCodecInfo(e.VCode);
    }
    // Public so that tests can take codec lists and defaults from it. Declared before the panel,
    // it is built first and destroyed last.
    Encoders enc;
    QVideoSetWidget panel;
};

} // namespace

TEST(VideoSetPanel, RefillSelectsLargestSizeNotAboveCurrent)
{
    // 1600x900 lies between two entries and drops to 1280x720; 4000x3000 is above them all and
    // takes the largest. 320x240 has nothing at or below it, so the smallest entry is taken even
    // though it is bigger.
    const struct {
        int w, h;
        const char* expect;
    } rows[] = { { 1600, 900, "1280x720" }, { 320, 240, "640x480" }, { 4000, 3000, "1920x1080" } };
    for (const auto& row : rows) {
        VideoPanel v(row.w, row.h);
        EXPECT_EQ(items(v.panel.m_cmbResolution), (QStringList{ "640x480", "1280x720", "1920x1080" }));
        EXPECT_EQ(v.panel.m_cmbResolution->currentText(), row.expect) << row.w;
        // The stored size must move together with the text, so 1600x900 does not survive behind a
        // box showing 1280x720.
        const MediaDefInfo cur = v.panel.getCurFormatInfo();
        EXPECT_EQ(resolutionToText(unsigned(cur.width), unsigned(cur.height), "x"), row.expect);
    }
}

TEST(VideoSetPanel, FrameRateChoicesStoreRationalRates)
{
    VideoPanel v;
    ASSERT_TRUE(focusIn(&v.panel, v.panel.m_cmbFrame));
    EXPECT_EQ(items(v.panel.m_cmbFrame),
              (QStringList{ "23.976 fps", "24 fps", "29.97 fps", "30 fps", "59.94 fps" }));
    // The broadcast rates are kept as fractions: 30000/1001 is about 29.97, 24000/1001 about
    // 23.976 and 60000/1001 about 59.94. Whole rates use a scale of 1. Each row differs from the
    // one before it, so each choice is a real change.
    const struct {
        const char* text;
        int fps, scale;
    } rows[] = { { "29.97 fps", 30000, 1001 }, { "23.976 fps", 24000, 1001 }, { "59.94 fps", 60000, 1001 },
                 { "30 fps", 30, 1 }, { "24 fps", 24, 1 } };
    for (const auto& row : rows) {
        chooseRow(v.panel.m_cmbFrame, v.panel.m_cmbFrame->findText(row.text));
        const MediaDefInfo cur = v.panel.getCurFormatInfo();
        // The frame rate value and the fps and scale pair describe the same rate and have to
        // change together.
        EXPECT_EQ(QBaseFormatSet::frameRateText(cur.FrameRate), row.text);
        EXPECT_EQ(cur.fps, row.fps) << row.text;
        EXPECT_EQ(cur.scale, row.scale) << row.text;
    }
}

TEST(VideoSetPanel, TypedResolutionIsTakenOnlyWithinRange)
{
    // A star is accepted as separator and rewritten as "x", and a size outside the list is kept if
    // it is in range. Zero, a negative or oversized width and plain text bring back the previous
    // size, 640x480.
    const struct {
        const char* typed;
        const char* shown;
        bool dropped;
    } rows[] = { { "1280*720", "1280x720", false }, { "800x600", "800x600", false }, { "0x720", "640x480", true },
                 { "-640x480", "640x480", true }, { "100000x720", "640x480", true }, { "abc", "640x480", true } };
    for (const auto& row : rows) {
        // A new panel for each row, so the size to fall back to is known and no earlier entry is
        // left in the list.
        VideoPanel v(640, 480);
        ASSERT_TRUE(focusIn(&v.panel, v.panel.m_cmbResolution));
        // Pasted rather than typed key by key: the box's inline completion
        // would otherwise offer a listed size after the first digit.
        QLineEdit* edit = v.panel.m_cmbResolution->lineEdit();
        edit->setText(row.typed);
        // Return is what commits the text; setText() alone only changes what the edit shows.
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(v.panel.m_cmbResolution->currentText(), row.shown) << row.typed;
        const MediaDefInfo cur = v.panel.getCurFormatInfo();
        EXPECT_EQ(resolutionToText(unsigned(cur.width), unsigned(cur.height), "x"), row.shown) << row.typed;
        // An editable combo box can add committed text to its list, so a rejected entry must also
        // be absent there, not just replaced in the edit.
        if (row.dropped)
            EXPECT_EQ(v.panel.m_cmbResolution->findText(row.typed), -1) << row.typed;
    }
}

TEST(VideoSetPanel, TypedBitRateIsCappedAndNonsenseRestored)
{
    VideoPanel v;
    ASSERT_TRUE(focusIn(&v.panel, v.panel.m_cmbVBitRate));
    QLineEdit* edit = v.panel.m_cmbVBitRate->lineEdit();
    // Selecting everything makes the typed digits replace the old number and its unit instead of
    // being inserted into them.
    edit->selectAll();
    QTest::keyClicks(edit, "5000000");
    QTest::keyClick(edit, Qt::Key_Return);
    // 5000000 is cut to the upper limit of 1000000, and the box shows the cut value with its unit.
    EXPECT_EQ(v.panel.getCurFormatInfo().VBitRate, 1000000);
    EXPECT_EQ(v.panel.m_cmbVBitRate->currentText(), "1000000 kbps");
    edit->selectAll();
    // Text without a number restores the last accepted value, here the capped one, and is not kept
    // as an entry.
    QTest::keyClicks(edit, "fast");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(v.panel.getCurFormatInfo().VBitRate, 1000000);
    EXPECT_EQ(v.panel.m_cmbVBitRate->currentText(), "1000000 kbps");
    EXPECT_EQ(v.panel.m_cmbVBitRate->findText("fast"), -1);
}

TEST(VideoSetPanel, AutoEntryNeedsSupportAndSameSource)
{
    // Both conditions have to hold: the encoder's flags include the frame rate, and it takes its
    // values from the source. The third row has the source but a flag for another setting, so it
    // lists nothing.
    const struct {
        bool same;
        int flags;
        bool listed;
    } rows[] = { { true, AutoFrameRate, true }, { false, AutoFrameRate, false }, { true, AutoResolution, false },
                 { false, 0, false } };
    for (const auto& row : rows) {
        VideoPanel v(1280, 720, row.same, row.flags);
        // The first check wants the entry at the top when it is listed. It would also accept an
        // entry further down when none is expected, which the second check rules out.
        EXPECT_EQ(v.panel.m_cmbFrame->findText("Auto") == 0, row.listed) << row.same << row.flags;
        EXPECT_EQ(v.panel.m_cmbFrame->findText("Auto") >= 0, row.listed);
    }
}

TEST(VideoSetPanel, AutoFlagFollowsKeyboardFocusOnly)
{
    VideoPanel v(1280, 720, true, AutoFrameRate | AutoVBitRate);
    QWidget other;
    other.resize(50, 50);
    v.panel.setDefaultInfo(v.enc.video.Default, true);
    chooseRow(v.panel.m_cmbFrame, v.panel.m_cmbFrame->findText("30 fps"));
    // No focus: the choice is taken as a value, flags untouched.
    EXPECT_EQ(v.panel.getCurFormatInfo().fps, 30);
    // Row 0 is "Auto". Without focus it neither sets the flag nor replaces the 30 fps chosen
    // before.
    chooseRow(v.panel.m_cmbFrame, 0);
    EXPECT_FALSE(v.panel.getUseAutoFlags().testFlag(AutoFrameRate));
    EXPECT_EQ(v.panel.getCurFormatInfo().fps, 30);

    ASSERT_TRUE(focusIn(&v.panel, v.panel.m_cmbFrame));
    chooseRow(v.panel.m_cmbFrame, 0);
    EXPECT_TRUE(v.panel.getUseAutoFlags().testFlag(AutoFrameRate));
    // With focus the same row sets the flag, and the value goes back to the source's 25 fps rather
    // than staying at 30.
    EXPECT_EQ(v.panel.getCurFormatInfo().FrameRate, v.panel.sourceDefaultInfo().FrameRate);
    EXPECT_EQ(v.panel.getCurFormatInfo().fps, 25);

    // A program refill (a new codec list) leaves the flags alone.
    const QFlags<formatAutoPolicy> before = v.panel.getUseAutoFlags();
    v.panel.setVideoCodecInfo(v.enc.video.VCode);
    EXPECT_EQ(v.panel.getUseAutoFlags(), before);
    EXPECT_EQ(v.panel.m_cmbFrame->currentIndex(), 0);

    // A concrete choice with focus clears it again.
    chooseRow(v.panel.m_cmbFrame, v.panel.m_cmbFrame->findText("24 fps"));
    EXPECT_FALSE(v.panel.getUseAutoFlags().testFlag(AutoFrameRate));
}

TEST(VideoSetPanel, ZeroBitRateShowsAsNumberAndCodecHidesRows)
{
    VideoPanel v;
    MediaDefInfo d = v.enc.video.Default;
    // Zero has to be shown as a number and not as an empty box.
    d.VBitRate = 0;
    v.panel.setDefaultInfo(d, true);
    EXPECT_EQ(v.panel.m_cmbVBitRate->currentText(), "0 kbps");

    std::vector<size_t> audio;
    // Connected before the new codec list is set, because that call is what sends the signal. The
    // sizes are collected to check both how often it comes and how many codecs it carries.
    QObject::connect(&v.panel, &QVideoSetWidget::emitAudioCodeChange,
                     [&audio](std::vector<AudioCodecInfo> l) { audio.push_back(l.size()); });
    std::vector<VideoCodecInfo> list = v.enc.video.VCode;
    // These two fields of the codec decide which row is seen: bit rate off and quality on swaps
    // them.
    list[0].useBitRate = false;
    list[0].useQuality = true;
    v.panel.setVideoCodecInfo(list);
    EXPECT_TRUE(v.panel.m_cmbVBitRate->isHidden());
    EXPECT_FALSE(v.panel.m_cmbQuality->isHidden());
    // The braces make a vector with the single element 2: one signal, carrying two audio codecs.
    EXPECT_EQ(audio, std::vector<size_t>{ 2u });
    // With automatic showing off, a codec that uses bit rate again does not bring the row back.
    v.panel.setAutoShowBitRate(false);
    list[0].useBitRate = true;
    v.panel.setVideoCodecInfo(list);
    EXPECT_TRUE(v.panel.m_cmbVBitRate->isHidden());
}

TEST(AudioSetPanel, ChannelBitRateSelection)
{
    Encoders enc;
    // A mid value of 128 raises 96 to 128 but does not pull 300 down, which ends at the top entry,
    // 192. With a mid value of 0 the current rate decides: 150 drops to 128, while 32 is below
    // every entry, so the box shows row 0 and the stored rate remains 32.
    const struct {
        int mid, current, expectRate, expectIndex;
    } rows[] = { { 128, 96, 128, 1 }, { 0, 32, 32, 0 }, { 0, 150, 128, 1 }, { 128, 300, 192, 2 } };
    for (const auto& row : rows) {
        // The encoders are shared by all rows, so the value is set again each time, before the
        // panel is filled.
        enc.ab2.midData = row.mid;
        QAudioSetWidget panel;
        MediaEncoderChunk e = enc.audio;
        e.Default.ABitRate = row.current;
        panel.setMediaEncoderInfo(e);
        panel.setAudioCodecInfo(e.ACode);
        EXPECT_EQ(items(panel.m_cmbABitRate), (QStringList{ "64 kbps", "128 kbps", "192 kbps" }));
        EXPECT_EQ(panel.m_cmbABitRate->currentIndex(), row.expectIndex) << row.mid << " " << row.current;
        EXPECT_EQ(panel.getCurFormatInfo().ABitRate, row.expectRate) << row.mid << " " << row.current;
    }
}

TEST(AudioSetPanel, BitDepthRowsAndOrder)
{
    Encoders enc;
    QAudioSetWidget panel;
    // Before any encoder is loaded the bit-rate row is the one on show.
    EXPECT_FALSE(panel.m_cmbABitRate->isHidden());
    EXPECT_TRUE(panel.m_cmbABitDepth->isHidden());
    MediaEncoderChunk e = enc.audio;
    // Name and title are both changed, so the default matches the PCM entry whichever of them is
    // compared.
    e.Default.ACode.setName("PCM");
    e.Default.ACode.title = "PCM";
    e.Default.BitDepth = 16;
    panel.setMediaEncoderInfo(e);
    panel.setAudioCodecInfo(e.ACode);
    EXPECT_EQ(panel.m_cmbAEncoder->currentText(), "PCM");
    // The list's own order is kept, with 24 before 16, and the default is selected by value and
    // not by position.
    EXPECT_EQ(items(panel.m_cmbABitDepth), (QStringList{ "24 bit", "16 bit" }));
    EXPECT_EQ(panel.m_cmbABitDepth->currentText(), "16 bit");
    EXPECT_TRUE(panel.m_cmbABitRate->isHidden());
    EXPECT_FALSE(panel.m_cmbABitDepth->isHidden());
    // A list without PCM falls back to its first codec and the bit-rate row.
    panel.setAudioCodecInfo({ enc.aacInfo });
    EXPECT_EQ(panel.getCurFormatInfo().ACode.title, "AAC");
    EXPECT_FALSE(panel.m_cmbABitRate->isHidden());
    EXPECT_TRUE(panel.m_cmbABitDepth->isHidden());
    // An empty codec list must also clear the boxes that depend on a codec, or old channels would
    // remain to choose from.
    panel.setAudioCodecInfo({});
    EXPECT_EQ(panel.m_cmbChannel->count(), 0);
}

TEST(FormatSetContainer, HighQualityPushesPresetAndEditsTurnCustom)
{
    Encoders enc;
    QFormatSetWidget c;
    c.resize(560, 293);
    MediaEncoderChunk e = enc.video;
    // 1600x900 is not listed, so the panel settles on 1280x720. That is why the high preset below
    // is expected from vb1280 and not from the data of another size.
    e.Default.width = 1600;
    e.Default.height = 900;
    c.setEncoderInfo(e);
    QList<int> model;
    QObject::connect(c.getQualityWgt(), &QSingleQualityWgt::emitSetModelChange,
                     [&model](FormatSetModel m) { model << int(m); });
    QTest::mouseClick(c.getQualityWgt()->m_radioHigh, Qt::LeftButton, {}, QPoint(5, 5));
    // One click gives one signal, and both panels have taken the preset along with its rates.
    EXPECT_EQ(model, QList<int>{ 0 });
    EXPECT_EQ(c.getVideoWgt()->getCurSetModel(), SetModel0);
    EXPECT_EQ(c.getAudioWgt()->getCurSetModel(), SetModel0);
    EXPECT_EQ(c.getVideoWgt()->getCurFormatInfo().VBitRate, enc.vb1280.highData);
    EXPECT_EQ(c.getAudioWgt()->getCurFormatInfo().ABitRate, enc.ab2.highData);

    // The combo needs focus for the choice to count as the user's edit.
    ASSERT_TRUE(focusIn(&c, c.getVideoWgt()->m_cmbFrame));
    chooseRow(c.getVideoWgt()->m_cmbFrame, 1);
    EXPECT_TRUE(c.getQualityWgt()->m_radioCustom->isChecked());
    EXPECT_EQ(c.getQualityWgt()->getSelectModel(), SetModel1);
    // The move to the custom button is silent: the count still includes just the click above.
    EXPECT_EQ(model.count(), 1);
}

TEST(FormatSetContainer, InitialSetModelAppliesOnlyWithoutCustomRecord)
{
    Encoders enc;
    {
        QFormatSetWidget c;
        // Set ahead of the encoder, because loading the encoder is when the initial model is
        // applied.
        c.setInitSetModel(SetModel2);
        c.setEncoderInfo(enc.video);
        EXPECT_TRUE(c.getQualityWgt()->m_radioSamll->isChecked());
        EXPECT_EQ(c.getVideoWgt()->getCurSetModel(), SetModel2);
        EXPECT_EQ(c.getAudioWgt()->getCurSetModel(), SetModel2);
    }
    {
        // 1 is never applied: the node's own model stays.
        QFormatSetWidget c;
        MediaEncoderChunk e = enc.video;
        e.Default.SetModel = 0;
        c.setInitSetModel(SetModel1);
        c.setEncoderInfo(e);
        EXPECT_TRUE(c.getQualityWgt()->m_radioHigh->isChecked());
        EXPECT_EQ(c.getQualityWgt()->getSelectModel(), SetModel0);
    }
    {
        QFormatSetWidget c;
        MediaEncoderChunk e = enc.video;
        QFECustomDefInfo custom;
        // The cast assigns just the MediaDefInfo part and leaves the other fields of the custom
        // record as constructed.
        static_cast<MediaDefInfo&>(custom) = e.Default;
        custom.VBitRate = 4000;
        custom.SetModel = 0;
        e.setCustomDefInfo(&custom);
        c.setInitSetModel(SetModel2);
        c.setEncoderInfo(e);
        // The record's own model 0 wins over the initial model 2. Its 4000 kbps becomes the
        // current value, while the source defaults keep the node's 3000.
        EXPECT_EQ(c.getQualityWgt()->getSelectModel(), SetModel0);
        EXPECT_EQ(c.getVideoWgt()->getCurFormatInfo().VBitRate, 4000);
        EXPECT_EQ(c.getVideoWgt()->sourceDefaultInfo().VBitRate, 3000);
        // The record was declared after the encoder and is destroyed before it, so the pointer is
        // cleared while both are alive.
        e.setCustomDefInfo(nullptr);
    }
}

TEST(FormatSetContainer, CollectedRecordHoldsOnlyThePanelsFlags)
{
    Encoders enc;
    QFormatSetWidget c;
    MediaEncoderChunk e = enc.video;
    e.sourceFile = true;
    e.formatAuto = AutoFrameRate | AutoSampleRate;
    e.Default.UseAutoFlags = AutoFrameRate | AutoSampleRate;
    c.setEncoderInfo(e);
    MediaDefInfo record;
    // Fills the record with extra bits beforehand. The exact comparison below then shows that
    // collecting replaces the flags instead of adding to them.
    record.UseAutoFlags = 0x1FF;
    c.getCostomDefInfo(record);
    EXPECT_EQ(record.UseAutoFlags, int(AutoFrameRate | AutoSampleRate));
    EXPECT_EQ(record.width, 1280);
    EXPECT_EQ(record.ACode.title, "AAC");
    EXPECT_EQ(record.SetModel, c.getQualityWgt()->getSelectModel());
}

TEST(FormatSetContainer, AudioOnlyNodeHidesVideoForGood)
{
    Encoders enc;
    QFormatSetWidget c;
    c.resize(560, 183);
    c.setEncoderInfo(enc.audio);
    EXPECT_TRUE(c.getVideoWgt()->isHidden());
    EXPECT_EQ(c.getAudioWgt()->m_cmbAEncoder->currentText(), "AAC");
    // Loading a video encoder afterwards does not bring the video panel back, so a container that
    // began with an audio node stays that way.
    c.setEncoderInfo(enc.video);
    EXPECT_TRUE(c.getVideoWgt()->isHidden());
    c.setShowQualityWgt(false);
    // Shown by hand to test the layout: without the quality row the video panel has to move up to
    // the top edge.
    c.getVideoWgt()->show();
    c.resetControlLocation();
    EXPECT_EQ(c.getVideoWgt()->y(), 0);
}
