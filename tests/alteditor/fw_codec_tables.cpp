// The codec and container lookups.
#include "ZVAVCodecAnalysisApi.h"
#include "ZvTestSupport.h"

namespace {
// Packs four characters with the first in the top byte, so "avc1" becomes 0x61766331. The
// parameter is a five-char array, four characters and the terminator, so a literal of another
// length does not compile.
constexpr unsigned tagOf(const char (&s)[5])
{
    // Each char goes through uint8_t first; a negative char would otherwise sign-extend and
    // overwrite the bytes above it.
    return (unsigned(uint8_t(s[0])) << 24) | (unsigned(uint8_t(s[1])) << 16) | (unsigned(uint8_t(s[2])) << 8) |
           unsigned(uint8_t(s[3]));
}
} // namespace

TEST(CodecTables, CodesContainersRatesAndTags)
{
    ZVAVCodecAnalysisApi api;
    // Letter case matters here: "H264" gives 28 but "h264" gives 0, while "alac" is found in lower
    // case.
    const struct { const char* code; int id; } ids[] = {
        {"H264", 28}, {"H265", 1211250229}, {"h264", 0}, {"AAC", 86018}, {"DIVX", 808802372}, {"alac", 86032},
        {"", 0},
    };
    for (const auto& c : ids)
        EXPECT_EQ(c.id, api.codecIDOfFourcc(c.code)) << c.code;

    // For "mpg" the codec decides: mp1v gives mpeg, mp2v or no codec gives vob. The upper-case
    // "MKV" has no mapping and comes back unchanged.
    const struct { const char* container; const char* codec; const char* want; } containers[] = {
        {"mpg", "mp1v", "mpeg"}, {"mpg", "mp2v", "vob"}, {"mpg", "", "vob"}, {"mkv", "", "matroska"},
        {"m4b", "", "mp4"}, {"aac", "", "adts"}, {"mp4", "", "mp4"}, {"MKV", "", "MKV"},
    };
    for (const auto& c : containers)
        EXPECT_EQ(c.want, api.formatOfFourCC(c.container, c.codec)) << c.container << "/" << c.codec;

    // The close pairs fence the tolerance: 23.976 becomes 24000/1001, but 23.99 already counts as
    // 24/1.
    const struct { double fps; unsigned num, den; } rates[] = {
        {23.976, 24000, 1001}, {23.99, 24, 1}, {24.999, 25, 1}, {25.0, 25, 1}, {29.97, 30000, 1001},
        {59.94, 60000, 1001},
    };
    for (const auto& c : rates) {
        // Start at zero so that a call which leaves them unwritten fails the comparison.
        unsigned num = 0, den = 0;
        api.GetVideoFrameRate(c.fps, num, den);
        EXPECT_EQ(c.num, num) << c.fps;
        EXPECT_EQ(c.den, den) << c.fps;
    }

    const struct { unsigned id; const char* format; const char* suffix; } byId[] = {
        {86018, "mp4", "m4a"}, {86058, "asf", "asf"}, {86017, "mp3", "mp3"}, {28, "mp3", "mp3"},
    };
    for (const auto& c : byId) {
        // A new string for each row, so a suffix left by the row before cannot pass.
        std::string suffix;
        EXPECT_EQ(c.format, api.formatOfCodecID(c.id, suffix)) << c.id;
        EXPECT_EQ(c.suffix, suffix) << c.id;
    }

    // One format list serves several containers, and the second argument picks among them: "qt  "
    // gives mov, "3gp5" gives 3gp.
    EXPECT_EQ("mov", api.formatForFormatName("mov,mp4,m4a,3gp,3g2,mj2", "qt  "));
    EXPECT_EQ("3gp", api.formatForFormatName("mov,mp4,m4a,3gp,3g2,mj2", "3gp5"));
    EXPECT_EQ("webm", api.formatForFormatName("matroska,webm", "webm"));
    EXPECT_EQ("avi", api.formatForFormatName("avi", ""));

    // Two tags may share an id, as avc1 and drmi do with 28. A tag without a mapping, such as
    // zzzz, comes back as its own number.
    const struct { unsigned tag, id; } tags[] = {
        {tagOf("avc1"), 28}, {tagOf("drmi"), 28}, {tagOf("aac "), 86018}, {tagOf("tx3g"), 94213},
        {tagOf("c608"), tagOf("c608")}, {tagOf("zzzz"), tagOf("zzzz")},
    };
    for (const auto& c : tags)
        EXPECT_EQ(c.id, api.M4vCodecIDOfFourcc(c.tag));
}
