// Edit records: defaults, reset, deep copies, the stream choice from the track
// lists; and the UTF-8 to UTF-32 conversion shared by the tag writers.
#include "VEEditConfig.h"
#include "VEHelper.h"
#include "Utf32Text.h"

#include <gtest/gtest.h>

#include <QVariant>

#include <memory>

namespace {

// The defaults, kind 0 and tag 0, describe a plain stream that may be copied. A track's stream
// number is not stored here; it follows from the position in the list.
EVSubtitleTrack subtitleRecords(bool selected, int kind = 0, uint32_t tag = 0)
{
    EVSubtitleTrack t;
    t.selected = selected;
    t.streamInfo.kind = kind;
    t.streamInfo.codecTag = tag;
    return t;
}

EVAudioTrack audioRecords(bool selected)
{
    EVAudioTrack t;
    t.selected = selected;
    return t;
}

} // namespace

TEST(EditRecords, ConstructionAndResetGiveTheDefaults)
{
    VEEditConfig c;
    EXPECT_EQ(c.firstSelectedAudioStream(), -1);
    EXPECT_EQ(c.firstSelectedSubtitleStream(), -1);
    EXPECT_EQ(c.audioCopyMask(), 0u);
    EXPECT_EQ(c.subtitleCopyMask(), 0u);
    // The three image records share one type but not one default: only the video effect starts
    // with mix model 1.
    EXPECT_EQ(c.videoEffectWkSettings.imageInfo.mixmodel, 1u);
    EXPECT_EQ(c.frameWkSettings.imageInfo.mixmodel, 0u);
    EXPECT_EQ(c.watermarkSettings.imageInfo.mixmodel, 0u);
    for (const VEWatermarkSettings* w : {&c.videoEffectWkSettings, &c.frameWkSettings, &c.watermarkSettings}) {
        EXPECT_EQ(w->imageInfo.width, 1.0);
        EXPECT_EQ(w->imageInfo.height, 1.0);
    }
    // A record on its own starts with a size of 0, while those inside the config start at 1.0, so
    // the config sets that size itself. Changing the record's own default would not be enough to
    // change the config's.
    const VEWatermarkSettings alone;
    EXPECT_EQ(alone.imageInfo.width, 0.0);
    EXPECT_EQ(alone.imageInfo.height, 0.0);
    EXPECT_EQ(alone.textInfo.font_size, 28u);
    EXPECT_EQ(c.cropSettings.pad, 1);
    EXPECT_EQ(c.cropSettings.color, 0xFF000000u);
    EXPECT_EQ(c.cropSettings.crop_width, 1.0);
    EXPECT_EQ(c.subtitleSettings.font_size, 18u);
    EXPECT_EQ(c.subtitleSettings.margin_v, 0.05);
    EXPECT_EQ(c.m_programValueInfo.subtlType, -1);
    EXPECT_EQ(c.audioBackgroundSettings.weight, 50u);
    EXPECT_EQ(c.audioSettings.equalize.count, 0);
    EXPECT_EQ(c.audioSettings.equalize.frequencies, nullptr);

    // Reset restores the settings but keeps the editor's item, chapter and audio lists.
    c.subltItemInfoList.append(VESubltItemInfo{"a", "b"});
    c.chapterList.append(VEChapterInfo());
    c.audiolist << "x.mp3";
    // From here on values are moved away from their defaults, so that a field which reset forgets
    // shows up below.
    c.audioTrackList.append(audioRecords(true));
    c.subtitleTrackList.append(subtitleRecords(true));
    c.audioTagInfo.title = "T";
    c.audioTagInfo.cover_size = 3;
    c.cropSettings.degree = 90;
    c.videoEffectWkSettings.imageInfo.mixmodel = 7;
    const double f[] = {100, 200}, g[] = {1, 2};
    c.audioSettings.equalize.setBands(f, g, 2);
    c.m_bKeepWatermarkCount = true;
    c.reset();
    EXPECT_EQ(c.subltItemInfoList.size(), 1);
    EXPECT_EQ(c.chapterList.size(), 1);
    EXPECT_EQ(c.audiolist.size(), 1);
    // Unlike the three lists above, the track lists describe the streams of one file and are
    // emptied.
    EXPECT_TRUE(c.audioTrackList.isEmpty());
    EXPECT_TRUE(c.subtitleTrackList.isEmpty());
    EXPECT_TRUE(c.audioTagInfo.title.isEmpty());
    EXPECT_EQ(c.audioTagInfo.cover_size, 0);
    EXPECT_EQ(c.cropSettings.degree, 0);
    EXPECT_EQ(c.videoEffectWkSettings.imageInfo.mixmodel, 1u);
    // The bands set above must be gone entirely, with the count back at 0 and the array pointer
    // null, not left pointing at old values.
    EXPECT_EQ(c.audioSettings.equalize.count, 0);
    EXPECT_EQ(c.audioSettings.equalize.gains, nullptr);
    EXPECT_FALSE(c.m_bKeepWatermarkCount);

    EXPECT_TRUE(QVariant::fromValue(c.cropSettings).isValid());
    // Looking a type up by name finds it only once it has been registered at run time, which this
    // test does not do itself.
    EXPECT_NE(QMetaType::type("VEWatermarkSettings"), int(QMetaType::UnknownType));
}

TEST(EditRecords, CopiesOwnTheirEqualiserAndTexts)
{
    // Held on the heap so that the source can be destroyed before its copies are read.
    auto source = std::make_unique<VEEditConfig>();
    const double f[] = {31.5, 1000, 16000}, g[] = {3, -2, 6};
    source->audioSettings.equalize.setBands(f, g, 3);
    source->watermarkSettings.textInfo.text = "mark";
    // Copy construction and assignment are separate operations in C++, so each gets its own object
    // and both go through the same checks.
    VEEditConfig copy(*source);
    VEEditConfig assigned;
    assigned = *source;
    // Different addresses show that the arrays were duplicated. With shared arrays the copies
    // would be left with dangling pointers once the source is gone.
    EXPECT_NE(copy.audioSettings.equalize.frequencies, source->audioSettings.equalize.frequencies);
    EXPECT_NE(assigned.audioSettings.equalize.gains, source->audioSettings.equalize.gains);
    source.reset();
    for (const VEEditConfig* c : {&copy, &assigned}) {
        ASSERT_EQ(c->audioSettings.equalize.count, 3);
        EXPECT_EQ(c->audioSettings.equalize.frequencies[2], 16000.0);
        EXPECT_EQ(c->audioSettings.equalize.gains[1], -2.0);
        EXPECT_EQ(c->watermarkSettings.textInfo.text, QByteArray("mark"));
    }
    VEEditConfig& self = copy;
    // An assignment that freed its own arrays before copying would lose the bands here; the first
    // gain must still be 3.
    copy = self;
    EXPECT_EQ(copy.audioSettings.equalize.gains[0], 3.0);

    // Half-given bands are no bands.
    VEEqualizeSettings e;
    // The count of 3 is ignored when one array is missing, and the array that was given is dropped
    // too, so count and pointers always agree in this case.
    e.setBands(f, nullptr, 3);
    EXPECT_EQ(e.count, 0);
    EXPECT_EQ(e.frequencies, nullptr);
}

TEST(EditRecords, StreamChoiceFromTheTrackLists)
{
    struct Case {
        const char* name;
        QList<EVSubtitleTrack> subtitles;
        QString format;
        // Position in the list of the first selected track, or -1 when none is selected.
        int firstSubtitle;
        // Bit n stands for the track at list position n, so a lone track at position 2 gives 0x4.
        uint64_t subtitleMask;
    };
    const uint32_t cc = VEClosedCaptionTag;
    // In the first case position 2 is selected but has kind 1, so 0x4 is missing and 0x1 remains.
    // In the second, mp4 drops the caption at position 0 and keeps 0x2, yet the first selected
    // stream is still 0: that choice looks at the selection alone, not at the format.
    const Case cases[] = {
        {"kind 1 ends the copyable streams", {subtitleRecords(true), subtitleRecords(false), subtitleRecords(true, 1)}, "mp4", 0, 0x1},
        {"closed captions are copied into mov only", {subtitleRecords(true, 0, cc), subtitleRecords(true)}, "mp4", 0, 0x2},
        {"mov takes closed captions", {subtitleRecords(true, 0, cc), subtitleRecords(true)}, "mov", 0, 0x3},
        {"format name is case sensitive", {subtitleRecords(true, 0, cc)}, "MOV", 0, 0x0},
        {"nothing selected", {subtitleRecords(false), subtitleRecords(false)}, "mkv", -1, 0x0},
        {"later selection", {subtitleRecords(false), subtitleRecords(false), subtitleRecords(true)}, "mkv", 2, 0x4},
    };
    for (const Case& k : cases) {
        VEEditConfig c;
        c.subtitleTrackList = k.subtitles;
        c.m_fileFormat = k.format;
        EXPECT_EQ(c.firstSelectedSubtitleStream(), k.firstSubtitle) << k.name;
        EXPECT_EQ(c.subtitleCopyMask(), k.subtitleMask) << k.name;
    }

    VEEditConfig c;
    // Positions 1 and 3 are selected, which gives binary 1010, or 0xA.
    c.audioTrackList = {audioRecords(false), audioRecords(true), audioRecords(false), audioRecords(true)};
    EXPECT_EQ(c.firstSelectedAudioStream(), 1);
    EXPECT_EQ(c.audioCopyMask(), 0xAu);
    // Positions beyond the mask's 64 bits are never copied (and never shift out of range).
    for (int i = 0; i < 70; ++i)
        c.audioTrackList.append(audioRecords(true));
    // The list now has 74 tracks. Positions 4 to 63 fill the upper bits, and only the unselected
    // positions 0 and 2, together 0x5, stay clear.
    EXPECT_EQ(c.audioCopyMask(), ~uint64_t(0) & ~uint64_t(0x5));
}

TEST(TextConversion, Utf8ToUtf32IsStrictAndOwning)
{
    struct Case {
        const char* name;
        const char* utf8;
        std::u32string expected;  // empty with valid == false: null result
        bool valid;
    };
    // Conversion is all or nothing: "ab" followed by a cut-off character gives null, not the
    // readable "ab". When adding cases, mind that a hex escape swallows each hex digit after it;
    // the letters t and z used here end it.
    const Case cases[] = {
        {"empty", "", U"", true},
        {"ascii", "Title 100%", U"Title 100%", true},
        {"two, three and four bytes", "\xC3\xA9t\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x8E\xB5", U"\u00E9t\u00E9 \u4E2D \U0001F3B5", true},
        {"highest code point", "\xF4\x8F\xBF\xBF", U"\U0010FFFF", true},
        {"stray continuation byte", "a\x80", U"", false},
        {"invalid lead byte", "\xFF", U"", false},
        {"overlong slash", "\xC0\xAF", U"", false},
        {"overlong three-byte", "\xE0\x80\xAF", U"", false},
        {"truncated at the end", "ab\xE4\xB8", U"", false},
        {"truncated before ascii", "\xE4\xB8z", U"", false},
        {"surrogate", "\xED\xA0\x80", U"", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", U"", false},
    };
    for (const Case& k : cases) {
        // Both entry points get the same input and must agree, on refusals as well as on text.
        const zvtext::Utf32Buffer shared = zvtext::utf8ToUtf32(k.utf8);
        const zvtext::Utf32Buffer editor = VEHelper::ConvertCharToUtft32(k.utf8);
        if (!k.valid) {
            EXPECT_EQ(shared, nullptr) << k.name;
            EXPECT_EQ(editor, nullptr) << k.name;
            continue;
        }
        // Empty text is valid and gives a buffer holding only the terminator, so null is left to
        // mean failure.
        ASSERT_NE(shared, nullptr) << k.name;
        ASSERT_NE(editor, nullptr) << k.name;
        const std::u32string got(reinterpret_cast<const char32_t*>(shared.get()), zvtext::utf32Length(shared.get()));
        EXPECT_EQ(got, k.expected) << k.name;
        // The element right after the text must be zero: "Title 100%" has 10 characters, so index
        // 10 is checked.
        EXPECT_EQ(shared[k.expected.size()], 0) << k.name;
        // No length is passed here, so the string ends at the first zero and the comparison also
        // proves the editor's terminator.
        EXPECT_EQ(std::u32string(reinterpret_cast<const char32_t*>(editor.get())), k.expected) << k.name;
    }
    EXPECT_EQ(VEHelper::ConvertCharToUtft32(nullptr), nullptr);
}
