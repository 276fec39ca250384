/*
 * Translates between four-character codes, codec ids, container names and frame-rate fractions.
 * Most calls go to a temporary ZVAVCodecAnalysis or to zvFormatFamilyName; the ".mpg" choice and
 * the MP4 tag switch are decided here. The class holds no state, so calls need no order.
 */
#include "ZVAVCodecAnalysisApi.h"

#include "ZVAVCodecAnalysis.h"

#include <cstdint>

namespace {

// Packs four characters with the first in the highest byte: "avc1" gives 0x61766331. It is
// constexpr so the results can serve as case labels.
constexpr unsigned int mp4Tag(const char (&s)[5])
{
    // The uint8_t casts stop a negative char from sign-extending over the other bytes.
    return (unsigned(uint8_t(s[0])) << 24) | (unsigned(uint8_t(s[1])) << 16) | (unsigned(uint8_t(s[2])) << 8) |
           unsigned(uint8_t(s[3]));
}

} // namespace

int ZVAVCodecAnalysisApi::codecIDOfFourcc(std::string code)
{
    return int(ZVAVCodecAnalysis().codecIDOfFourcc(code));
}

std::string ZVAVCodecAnalysisApi::formatOfFourCC(std::string container, std::string codec)
{
    // MPEG-1 pictures keep the plain MPEG container; anything else in ".mpg" is a DVD program stream.
    if (container == "mpg")
        return codec == "mp1v" ? "mpeg" : "vob";
    // The codec matters only for "mpg"; here it is ignored.
    return ZVAVCodecAnalysis().formatOfFourCC(container);
}

void ZVAVCodecAnalysisApi::GetVideoFrameRate(double fps, unsigned int& num, unsigned int& den)
{
    ZVAVCodecAnalysis().GetVideoFrameRate(fps, num, den);
}

std::string ZVAVCodecAnalysisApi::formatOfCodecID(unsigned int codecId, std::string& suffix)
{
    return ZVAVCodecAnalysis().formatOfCodecID(codecId, suffix);
}

std::string ZVAVCodecAnalysisApi::formatForFormatName(std::string formatName, std::string brand)
{
    return zvFormatFamilyName(formatName, brand);
}

unsigned int ZVAVCodecAnalysisApi::M4vCodecIDOfFourcc(unsigned int tag)
{
    switch (tag) {
    case mp4Tag("aac "): return 86018;
    case mp4Tag("ac-3"): return 86019;
    case mp4Tag("alaw"): return 65543;
    case mp4Tag("avc1"):
    case mp4Tag("drmi"): return 28;
    case mp4Tag("ec-3"): return 86057;
    case mp4Tag("mp4v"): return 13;
    case mp4Tag("tx3g"): return 94213;
    case mp4Tag("ulaw"): return 65542;
    default: return tag;  // "c608" and unknown tags keep their value
    }
}
