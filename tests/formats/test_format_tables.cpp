// Encoder, file-format and suffix tables, the profile codec names and the
// frame-rate rule.
#include "QFormatAnalysisManager.h"
#include "ZVAVCodecAnalysis.h"

#include "ZvTestSupport.h"

#include <QStringList>

namespace {

// Writes one table as tab-separated lines of title, key and codec id. The text is complete before
// the local tables object is destroyed, so the row pointer is not used after it.
QString dumpEncoders(bool video)
{
    QFormatAnalysisManager tables;
    const ZVEncoder* rows = nullptr;
    // The call returns the number of rows and sets the pointer to the first one; the array is
    // walked by that count.
    const int n = tables.getEncoderArray(&rows, video);
    QString out;
    for (int i = 0; i < n; ++i)
        out += QStringLiteral("%1\t%2\t%3\n").arg(QString::fromUtf8(rows[i].title), QString::fromLatin1(rows[i].key))
                   .arg(rows[i].codecId);
    return out;
}

} // namespace

// The dumps are compared as whole texts, so row order, padding blanks and the last line break all
// matter. An intended change to a table needs the same change in its fixture.
TEST(FormatTables, DumpsEqualTheReferenceTables)
{
    QFormatAnalysisManager tables;
    EXPECT_EQ(dumpEncoders(true), zvtest::readFile(zvtest::fixturePath("formats/video_encoders.tsv")));
    EXPECT_EQ(dumpEncoders(false), zvtest::readFile(zvtest::fixturePath("formats/audio_encoders.tsv")));

    const ZVFileFormat* formats = nullptr;
    const int nFormats = tables.getFileFormatArray(&formats);
    QString dump;
    for (int i = 0; i < nFormats; ++i)
        dump += QStringLiteral("%1\t%2\n").arg(QString::fromLatin1(formats[i].name),
                                                QString::fromLatin1(formats[i].formatName));
    // The fixed count still fails if a row disappears from both the table and its fixture.
    EXPECT_EQ(nFormats, 37);
    EXPECT_EQ(dump, zvtest::readFile(zvtest::fixturePath("formats/file_formats.tsv")));

    char** suffixes = nullptr;
    const int nSuffixes = tables.getSuffixArray(&suffixes);
    QString suffixDump;
    for (int i = 0; i < nSuffixes; ++i)
        suffixDump += QString::fromLatin1(suffixes[i]) + "\n";
    EXPECT_EQ(nSuffixes, 56);
    EXPECT_EQ(suffixDump, zvtest::readFile(zvtest::fixturePath("formats/suffixes.tsv")));
}

// Encoder keys are matched by exact case and with their padding blank: "VP8 " gives 141, while
// "VP8" and "h264" give 0 for not found.
TEST(FormatTables, KeyAndNameLookupsAreExact)
{
    QFormatAnalysisManager t;
    EXPECT_EQ(t.getCodecIDForEncodeKey("VP8"), 0);
    EXPECT_EQ(t.getCodecIDForEncodeKey("VP8 "), 141);
    EXPECT_EQ(t.getCodecIDForEncodeKey("h264"), 0);
    EXPECT_EQ(t.getCodecIDForEncodeKey("H264"), 28);
    // Several keys may share one codec id, so an id cannot be turned back into a single key.
    EXPECT_EQ(t.getCodecIDForEncodeKey("DV60"), t.getCodecIDForEncodeKey("DV50"));
    EXPECT_EQ(t.getCodecIDForEncodeKey("MJPG"), t.getCodecIDForEncodeKey("JPEG"));
    for (const char* key : {"PR42", "PR44", "PRLT", "PRHQ", "PRPX"})
        EXPECT_EQ(t.getCodecIDForEncodeKey(key), 149) << key;
    EXPECT_EQ(t.getCodecIDForEncodeKey("AAC "), 86018);
    EXPECT_EQ(t.getCodecIDForEncodeKey("APE "), 65536);

    EXPECT_EQ(t.getFileFormatForName("mkv"), "matroska");
    // A name without an entry comes back unchanged. Here the case differs, so "MKV" does not
    // become "matroska".
    EXPECT_EQ(t.getFileFormatForName("MKV"), "MKV");
    EXPECT_EQ(t.getFileFormatForName("jpg"), "jpeg");
    EXPECT_EQ(t.getFileFormatForName("aac"), "adts");
}

TEST(FormatTables, ProbedFormatNames)
{
    QFormatAnalysisManager t;
    // One probed name covers a whole container family, so the brand has to pick the member: "3gp5"
    // leads to "3gp", and "qt" without its two padding blanks is not recognised and ends as "mp4".
    const std::string mp4 = "mov,mp4,m4a,3gp,3g2,mj2";
    struct Case
    {
        std::string format, brand, expected;
    } cases[] = {
        {mp4, "qt  ", "mov"},       {mp4, "qt", "mp4"},          {mp4, "f4v ", "f4v"},
        {mp4, "3gp5", "3gp"},       {mp4, "3g2a", "3g2"},        {mp4, "", "mp4"},
        {"matroska,webm", "webm", "webm"}, {"matroska,webm", "matroska", "matroska"},
        {"matroska,webm", "", "mp4"}, {"DVD", "x", "vob"},      {"Bluray", "", "mpegts"},
        {"ACD", "BIN", "wav"},      {"ACD", "FLAC", "flac"},     {"ACD", "APE", "ape"},
        {"ACD", "MP3", "mp3"},      {"ACD", "", "wav"},          {"avi", "", "avi"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.formatForFormatName(c.format, c.brand), c.expected) << c.format << " / " << c.brand;

    // This class has a method of the same name that agrees on brands but returns the disc names
    // "DVD" and "ACD" unchanged, so the two are not interchangeable.
    ZVAVCodecAnalysis a;
    EXPECT_EQ(a.formatForFormatName(mp4, "3gp5"), "3gp");
    EXPECT_EQ(a.formatForFormatName("DVD", "any"), "DVD");
    EXPECT_EQ(a.formatForFormatName("ACD", "FLAC"), "ACD");

    // The label follows the suffix only when the suffix suits the format: MP4 with "mov" shows
    // MOV, but with "mkv" it stays MP4. Disc names get short labels such as BD and CD.
    struct Shown
    {
        const char* format;
        const char* suffix;
        const char* expected;
    } shown[] = {
        {"MP4", "mov", "MOV"}, {"MP4", "mkv", "MP4"}, {"mpeg", "mpg", "MPEG"}, {"MJPEG", "png", "JPEG"},
        {"MJPEG", "jpg", "JPG"}, {"WMA", "asf", "ASF"}, {"TS", "m2ts", "M2TS"}, {"DVD", "vob", "DVD"},
        {"Bluray", "", "BD"}, {"ACD", "", "CD"}, {"avi", "avi", "AVI"},
    };
    for (const Shown& s : shown)
        EXPECT_EQ(t.showFormatForFormatName(s.format, s.suffix), s.expected) << s.format << " " << s.suffix;
}

TEST(CodecAnalysis, ProfileCodecNames)
{
    ZVAVCodecAnalysis a;
    // Here the blank works the other way round from the encoder keys above: "MP3" is found, and
    // the padded "MP3 " gives 0.
    EXPECT_EQ(a.codecIDOfFourcc("MP3 "), 0u);
    EXPECT_EQ(a.codecIDOfFourcc("mp3"), 0u);
    EXPECT_EQ(a.codecIDOfFourcc("MP3"), 86017u);
    EXPECT_EQ(a.codecIDOfFourcc("OGG"), 86021u);
    EXPECT_EQ(a.codecIDOfFourcc("VBIS"), 86021u);
    EXPECT_EQ(a.codecIDOfFourcc("OGV"), 31u);
    EXPECT_EQ(a.codecIDOfFourcc("Xvid"), 1145656920u);
    EXPECT_EQ(a.codecIDOfFourcc("AC3"), 86019u);
    EXPECT_EQ(a.codecIDOfFourcc(""), 0u);

    EXPECT_EQ(a.formatOfFourCC("MKV"), "MKV");
    // Only the exact spelling is translated: "mkv" and "DivX" are, while "MKV" and "divx" come
    // back as given.
    EXPECT_EQ(a.formatOfFourCC("mkv"), "matroska");
    EXPECT_EQ(a.formatOfFourCC("mp4"), "mp4");
    EXPECT_EQ(a.formatOfFourCC("divx"), "divx");
    EXPECT_EQ(a.formatOfFourCC("DivX"), "avi");
    EXPECT_EQ(a.formatOfFourCC("aac"), "adts");

    std::string suffix;
    // The format is returned and the suffix is written through the reference. They can differ, as
    // in "mp4" with "m4a", and each call replaces the previous suffix.
    EXPECT_EQ(a.formatOfCodecID(86018, suffix), "mp4");
    EXPECT_EQ(suffix, "m4a");
    EXPECT_EQ(a.formatOfCodecID(86058, suffix), "asf");
    EXPECT_EQ(suffix, "asf");
    EXPECT_EQ(a.formatOfCodecID(86017, suffix), "mp3");
    EXPECT_EQ(suffix, "mp3");
}

// Rates close to an NTSC value become a fraction over 1001, so 29.97 gives 30000/1001. Rates just
// under a whole number go up, so 23.99 gives 24. Others lose their fraction: 12.5 gives 12 and
// 29.5 gives 29, without rounding.
TEST(CodecAnalysis, FrameRateSnapping)
{
    struct Case
    {
        double fps;
        unsigned num, den;
    } cases[] = {
        {29.97, 30000, 1001}, {30, 30, 1},       {23.99, 24, 1},   {23.976, 24000, 1001}, {0, 0, 1},
        {12.5, 12, 1},        {59.94, 60000, 1001}, {59.99, 60, 1}, {25, 25, 1},          {24.999, 25, 1},
        {23.5, 23, 1},        {29.5, 29, 1},
    };
    ZVAVCodecAnalysis a;
    for (const Case& c : cases) {
        // The start values of 7 reveal an output that was left unwritten, also for a rate of 0,
        // which must give 0/1.
        unsigned num = 7, den = 7;
        a.GetVideoFrameRate(c.fps, num, den);
        EXPECT_EQ(num, c.num) << c.fps;
        EXPECT_EQ(den, c.den) << c.fps;
    }
}
