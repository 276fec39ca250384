/*
 * Translates codec names, container names and decimal frame rates into ids, container names and
 * fractions, and picks a container for a codec id or a probed format. The name lookups scan two
 * constant tables, and no state is kept between calls, so the order of calls does not matter.
 * Unknown input is not reported as an error; each method has a fallback result instead.
 */
#include "ZVAVCodecAnalysis.h"

#include <cstring>

namespace {

struct NameId
{
    const char* name;
    unsigned id;
};

// The profile's own codec names; they differ from the encoder keys of the
// format tables ("AC3" against "AC-3", "Xvid" in mixed case).
const NameId kFourccIds[] = {
    {"AC3", 86019},  {"in24", 65549}, {"mp43", 17},    {"wma3", 86054}, {"wma2", 86024},
    {"wma1", 86023}, {"MP3", 86017},  {"VP8", 141},    {"VP9", 169},    {"AAC", 86018},
    {"MJPG", 8},     {"MP4V", 13},    {"OGG", 86021},  {"WMV1", 18},    {"WMV2", 19},
    {"VBIS", 86021}, {"mpg1", 1},     {"HMP2", 2},     {"mp2v", 2},     {"mp1v", 1},
    {"H263", 5},     {"H264", 28},    {"H265", 1211250229u}, {"Xvid", 1145656920u},
    {"DIVX", 808802372u}, {"MP2A", 86016}, {"PCM", 65536}, {"APE", 65536}, {"caf", 69632},
    {"DV60", 25},    {"flac", 86028}, {"AMRN", 73728}, {"flv1", 22},    {"fmp3", 69645},
    {"DV50", 25},    {"WMV3", 72},    {"vc-1", 71},    {"pcmb", 65537}, {"alac", 86032},
    {"OGV", 31},
};

struct NamePair
{
    const char* name;
    const char* container;
};

// Only names that differ from their container's name need a row, even if just in case as with
// "WebM"; formatOfFourCC returns the rest unchanged.
const NamePair kContainers[] = {
    {"m4v", "mp4"},  {"wmv", "asf"},      {"mkv", "matroska"}, {"mpg", "mpeg"},
    {"ts", "mpegts"}, {"m4a", "mp4"},     {"DivX", "avi"},     {"ogv", "ogg"},
    {"WebM", "webm"}, {"trp", "mpegts"},  {"wma", "asf"},      {"mka", "matroska"},
    {"aac", "adts"}, {"m4b", "mp4"},      {"m4r", "mp4"},      {"alac", "mov"},
};

} // namespace

// The comparison is exact and case-sensitive: "Xvid" is found, while "xvid" gives 0, the result
// for an unknown name.
unsigned ZVAVCodecAnalysis::codecIDOfFourcc(std::string name)
{
    for (const NameId& row : kFourccIds)
        if (name == row.name)
            return row.id;
    return 0;
}

std::string ZVAVCodecAnalysis::formatOfFourCC(std::string name)
{
    for (const NamePair& row : kContainers)
        if (name == row.name)
            return row.container;
    return name;
}

void ZVAVCodecAnalysis::GetVideoFrameRate(double fps, unsigned& num, unsigned& den)
{
    num = 0;
    den = 1;
    // The three ranges catch rounded forms of the fractional rates, so 23.976 and 23.98 both
    // become 24000/1001, while exactly 24 falls through to 24/1.
    if (fps > 23.5 && fps < 23.99) {
        num = 24000;
        den = 1001;
    } else if (fps > 29.5 && fps < 29.99) {
        num = 30000;
        den = 1001;
    } else if (fps > 59.5 && fps < 59.99) {
        num = 60000;
        den = 1001;
    } else {
        // The small offset keeps a rate just below a whole number from being cut down: 24.995
        // becomes 25. Other fractions are lost, so 12.5 gives 12, and negative rates give 0.
        const double whole = fps + 0.01;
        num = whole > 0 ? unsigned(whole) : 0;
        den = 1;
    }
}

std::string ZVAVCodecAnalysis::formatOfCodecID(unsigned codecId, std::string& suffix)
{
    // This is the id that "AAC" has in the table above. The suffix differs from the container
    // here, so callers need both results.
    if (codecId == 86018) {
        suffix = "m4a";
        return "mp4";
    }
    if (codecId == 86058) {
        suffix = "asf";
        return "asf";
    }
    suffix = "mp3";
    return "mp3";
}

std::string zvFormatFamilyName(const std::string& engineFormat, const std::string& brand)
{
    auto startsWith = [&brand](const char* prefix) { return brand.rfind(prefix, 0) == 0; };
    if (engineFormat == "mov,mp4,m4a,3gp,3g2,mj2") {
        // Brands are four characters long and padded with spaces, so the trailing blanks are part
        // of the comparison.
        if (brand == "qt  ")
            return "mov";
        if (brand == "f4v ")
            return "f4v";
        // Only the prefix is compared because the fourth character varies: "3gp4" and "3gp5" both
        // give "3gp". A brand such as "isom" matches nothing and ends as "mp4".
        if (startsWith("3gp"))
            return "3gp";
        if (startsWith("3g2"))
            return "3g2";
        return "mp4";
    }
    if (engineFormat == "matroska,webm") {
        if (brand == "matroska")
            return "matroska";
        if (brand == "webm")
            return "webm";
        return "mp4";
    }
    return engineFormat;
}

std::string ZVAVCodecAnalysis::formatForFormatName(std::string engineFormat, std::string brand)
{
    return zvFormatFamilyName(engineFormat, brand);
}
