/*
 * Answers lookups between preset names, the media engine's names and ids, and the text shown to
 * the user. The lookup methods scan constant tables from the top and return the first exact match,
 * while the array methods hand out a whole table with its row count. The last two methods choose a
 * format name by comparing text. No method changes a table, so calls can come in any order.
 */
#include "QFormatAnalysisManager.h"

#include "ZVAVCodecAnalysis.h"

#include <QStringList>

namespace {

// Ids follow the engine's codec numbering; the H265, APNG and WEBP ids are
// their four letters read big-endian, XVID and DIVX the engine's own tags.
const ZVEncoder kVideoEncoders[] = {
    {"MPEG-4", "MP43", 17},
    {"Sorenson H263", "FLV1", 22},
    {"VP8", "VP8 ", 141},
    {"VP9", "VP9 ", 169},
    {"Motion JPEG", "MJPG", 8},
    {"MPEG-4", "MP4V", 13},
    {"WMV1", "WMV1", 18},
    {"WMV2", "WMV2", 19},
    {"WMV3", "WMV3", 72},
    {"Theora", "THEO", 31},
    {"MPEG-1", "MPLV", 1},
    {"MPEG-2", "MP2V", 2},
    {"H263", "H263", 5},
    {"H264", "H264", 28},
    {"HEVC", "H265", 1211250229},
    {"Xvid", "XVID", 1145656920},
    {"Divx", "DIVX", 808802372},
    {"NTSC DV", "DV60", 25},
    {"PAL DV", "DV50", 25},
    {"VC-1", "VC-1", 71},
    {"Apple ProRes 422", "PR42", 149},
    {"Apple ProRes 4444", "PR44", 149},
    {"Apple ProRes 422(LT)", "PRLT", 149},
    {"Apple ProRes 422(HQ)", "PRHQ", 149},
    {"Apple ProRes 422(Proxy)", "PRPX", 149},
    {"APNG", "APNG", 1095781959},
    {"GIF", "GIF ", 98},
    {"WEBP", "WEBP", 1464156752},
    {"BMP", "BMP ", 79},
    {"PNG", "PNG ", 62},
    {"TIFF", "TIFF", 97},
    {"JPG", "JPEG", 8},
};

const ZVEncoder kAudioEncoders[] = {
    {"PCM", "PLU8", 65541},
    {"PCM", "PL16", 65536},
    {"PCM", "PL24", 65548},
    {"PCM", "PB16", 65537},
    {"PCM", "PB24", 65549},
    {"PCM", "PCMF", 65557},
    {"AC-3", "AC-3", 86019},
    {"EAC-3", "EAC3", 86057},
    {"WMA9", "WMA3", 86054},
    {"WMA8", "WMA2", 86024},
    {"WMA7", "WMA1", 86023},
    {"MP3", "MP3 ", 86017},
    {"AAC", "AAC ", 86018},
    {"Vorbis", "VBIS", 86021},
    {"MPEG-2 Audio", "MP2A", 86016},
    {"APE", "APE ", 65536},
    {"IMA 4:1", "CAF ", 69632},
    {"FLAC", "FLAC", 86028},
    {"AMR_NB", "AMRN", 73728},
    {"ADPCM", "SWFA", 69645},
    {"DTS", "DTS ", 86020},
    {"AMR_WB", "AMRW", 73729},
    {"ALAC", "ALAC", 86032},
};

const ZVFileFormat kFileFormats[] = {
    {"ipod", "ipod"},     {"mp4", "mp4"},     {"mov", "mov"},       {"3gp", "3gp"},
    {"avi", "avi"},       {"asf", "asf"},     {"flv", "flv"},       {"mkv", "matroska"},
    {"webm", "webm"},     {"mpeg1", "mpeg"},  {"mpeg2", "vob"},     {"vcd", "vcd"},
    {"dvd", "dvd"},       {"ts", "mpegts"},   {"ogg", "ogg"},       {"wav", "wav"},
    {"mp3", "mp3"},       {"aac", "adts"},    {"flac", "flac"},     {"frame dump", "framedump"},
    {"dv", "dv"},         {"swf", "swf"},     {"ac3", "ac3"},       {"aiff", "aiff"},
    {"au", "au"},         {"ape", "ape"},     {"amr", "amr"},       {"3g2", "3g2"},
    {"f4v", "f4v"},       {"mp2", "mp2"},     {"gif", "gif"},       {"webp", "webp"},
    {"apng", "apng"},     {"bmp", "bmp"},     {"png", "png"},       {"tiff", "tiff"},
    {"jpg", "jpeg"},
};

// The list is handed out as char***, which needs plain char pointers, so the macro casts const
// away from the literals. Writing to these texts is undefined behaviour; treat them as read-only.
#define ZV_SUFFIX(s) const_cast<char*>(s)
char* g_suffixs[] = {
    ZV_SUFFIX("m4v"),  ZV_SUFFIX("avi"),  ZV_SUFFIX("mts"),  ZV_SUFFIX("ts"),     ZV_SUFFIX("m2ts"),
    ZV_SUFFIX("m2t"),  ZV_SUFFIX("tp"),   ZV_SUFFIX("trp"),  ZV_SUFFIX("mp4"),    ZV_SUFFIX("mpg"),
    ZV_SUFFIX("mpeg"), ZV_SUFFIX("3gp"),  ZV_SUFFIX("3g2"),  ZV_SUFFIX("wmv"),    ZV_SUFFIX("asf"),
    ZV_SUFFIX("rm"),   ZV_SUFFIX("rmvb"), ZV_SUFFIX("dat"),  ZV_SUFFIX("mov"),    ZV_SUFFIX("flv"),
    ZV_SUFFIX("f4v"),  ZV_SUFFIX("mkv"),  ZV_SUFFIX("dv"),   ZV_SUFFIX("dvr-ms"), ZV_SUFFIX("h.264"),
    ZV_SUFFIX("nsv"),  ZV_SUFFIX("vob"),  ZV_SUFFIX("webm"), ZV_SUFFIX("ogv"),    ZV_SUFFIX("swf"),
    ZV_SUFFIX("caf"),  ZV_SUFFIX("mp3"),  ZV_SUFFIX("mp2"),  ZV_SUFFIX("m4a"),    ZV_SUFFIX("aac"),
    ZV_SUFFIX("ac3"),  ZV_SUFFIX("ogg"),  ZV_SUFFIX("aiff"), ZV_SUFFIX("ape"),    ZV_SUFFIX("flac"),
    ZV_SUFFIX("wav"),  ZV_SUFFIX("wma"),  ZV_SUFFIX("m4b"),  ZV_SUFFIX("m4p"),    ZV_SUFFIX("m4r"),
    ZV_SUFFIX("mka"),  ZV_SUFFIX("au"),   ZV_SUFFIX("amr"),  ZV_SUFFIX("png"),    ZV_SUFFIX("jpg"),
    ZV_SUFFIX("jpeg"), ZV_SUFFIX("bmp"),  ZV_SUFFIX("gif"),  ZV_SUFFIX("heic"),   ZV_SUFFIX("webp"),
    ZV_SUFFIX("tiff"),
};
#undef ZV_SUFFIX

// Takes the array by reference so the compiler supplies N; a plain pointer does not compile here,
// which prevents a wrong count.
template <typename T, int N> constexpr int countOf(const T (&)[N])
{
    return N;
}

} // namespace

// A null table is accepted and yields just the count. The rows are static, so the caller must not
// free them, and pointer and count belong together only for the same video flag.
int QFormatAnalysisManager::getEncoderArray(const ZVEncoder** table, bool video)
{
    if (table)
        *table = video ? kVideoEncoders : kAudioEncoders;
    return video ? countOf(kVideoEncoders) : countOf(kAudioEncoders);
}

// The match is case-sensitive and includes the padding spaces of the keys: "VP8 " gives 141, while
// "VP8" matches no row and gives 0. Video rows are searched first, so a key added to both tables
// would resolve to the video id.
int QFormatAnalysisManager::getCodecIDForEncodeKey(QString key)
{
    for (const ZVEncoder& row : kVideoEncoders)
        if (key == QLatin1String(row.key))
            return row.codecId;
    for (const ZVEncoder& row : kAudioEncoders)
        if (key == QLatin1String(row.key))
            return row.codecId;
    return 0;
}

int QFormatAnalysisManager::getFileFormatArray(const ZVFileFormat** table)
{
    if (table)
        *table = kFileFormats;
    return countOf(kFileFormats);
}

// An unlisted name comes back unchanged: "mkv" becomes "matroska", while "matroska" itself passes
// through. The result does not tell whether a row was found.
QString QFormatAnalysisManager::getFileFormatForName(QString name)
{
    for (const ZVFileFormat& row : kFileFormats)
        if (name == QLatin1String(row.name))
            return QString::fromLatin1(row.formatName);
    return name;
}

// Hands out the shared array itself, so a caller that replaces an entry changes it for later
// callers too.
int QFormatAnalysisManager::getSuffixArray(char*** list)
{
    if (list)
        *list = g_suffixs;
    return countOf(g_suffixs);
}

// The whole engine string must match, so "matroska" alone falls through to the end and is returned
// as it is. For "ACD" the brand decides: "APE" gives "ape", and an unknown brand gives "wav".
std::string QFormatAnalysisManager::formatForFormatName(std::string engineFormat, std::string brand)
{
    // The MP4 and Matroska families are named as the codec analysis names them.
    if (engineFormat == "mov,mp4,m4a,3gp,3g2,mj2" || engineFormat == "matroska,webm")
        return zvFormatFamilyName(engineFormat, brand);
    if (engineFormat == "DVD")
        return "vob";
    if (engineFormat == "Bluray")
        return "mpegts";
    if (engineFormat == "ACD") {
        if (brand == "FLAC")
            return "flac";
        if (brand == "APE")
            return "ape";
        if (brand == "MP3")
            return "mp3";
        return "wav"; // "BIN" and anything else
    }
    return engineFormat;
}

// The format is compared as given, the suffix after upper-casing. "MP4" with "mov" shows "MOV"
// because the suffix belongs to the group, and "MP4" with "xyz" stays "MP4". A format outside the
// groups ignores the suffix.
QString QFormatAnalysisManager::showFormatForFormatName(QString format, QString suffix)
{
    struct Group
    {
        QStringList formats;
        QStringList suffixes;
    };
    // Built once, on the first call. Each format stands in one group, so the order of groups does
    // not matter; keep it so when adding a row, because the first group holding the format
    // decides.
    static const Group groups[] = {
        {{"WMV", "WMA"}, {"WMV", "WMA", "ASF"}},
        {{"RMVB"}, {"RMVB", "RM", "RA"}},
        {{"OGV", "OGG"}, {"OGV", "OGG"}},
        {{"MPG"}, {"MPG", "MPEG", "VOB", "DAT"}},
        {{"TS"}, {"TS", "M2TS", "M2T", "TP", "TRP"}},
        {{"MP4", "M4A"}, {"MP4", "M4A", "MOV", "M4V", "M4B", "M4P", "M4R", "3GP", "3G2"}},
        {{"MKV", "MKA"}, {"MKV", "MKA", "WEBM"}},
        {{"MP3"}, {"MP3", "MP2", "MPA"}},
        {{"FLV"}, {"FLV", "FLA"}},
        {{"MJPEG"}, {"JPEG", "JPG"}},
    };
    const QString ext = suffix.toUpper();
    QString result = format.toUpper();
    for (const Group& group : groups) {
        if (!group.formats.contains(format))
            continue;
        // A suffix outside the group leaves the format's own name, except that "MJPEG" with a
        // suffix such as "avi" shows as "JPEG".
        if (group.suffixes.contains(ext))
            result = ext;
        else if (format == QLatin1String("MJPEG"))
            result = QStringLiteral("JPEG");
        return result;
    }
    if (format == QLatin1String("DVD"))
        return QStringLiteral("DVD");
    if (format == QLatin1String("Bluray"))
        return QStringLiteral("BD");
    if (format == QLatin1String("ACD"))
        return QStringLiteral("CD");
    return result;
}
