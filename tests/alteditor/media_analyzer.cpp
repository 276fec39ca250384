// The media analyser over files made with ffmpeg, on the real engine.
#include "KxTestMedia.h"
#include "QDQFormatInfo.h"
#include "QVEBaseMediaAnalyzer.h"
#include "QVEMediaInfo.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds the file the first test reads: two audio streams tagged eng and und, and one subtitle
// stream tagged fre with the title Forced. Each tag stands for a different naming case, so
// changing one here changes the expected names below.
QString analyzerStreamsMkv()
{
    const QString srt = kxtest::mediaDir() + "/analyzer_forced.srt";
    QFile f(srt);
    // The subtitle text is written once and kept for later runs. When the file exists the open is
    // skipped, and QFile accepts the close below on a file that was never opened.
    if (!f.exists() && f.open(QIODevice::WriteOnly))
        f.write("1\n00:00:00,000 --> 00:00:01,000\nBonjour\n\n");
    f.close();
    return kxtest::media("analyzer_streams.mkv",
                         {"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-f", "lavfi", "-i",
                          "sine=frequency=220:duration=2", "-i", srt, "-map", "0:a", "-map", "1:a", "-map", "2:s",
                          "-c:a", "aac", "-c:s", "srt", "-metadata:s:a:0", "language=eng", "-metadata:s:a:1",
                          "language=und", "-metadata:s:s:0", "language=fre", "-metadata:s:s:0", "title=Forced"});
}

QString analyzerTaggedMp3()
{
    const QString cover = kxtest::mediaDir() + "/analyzer_cover.png";
    // The picture is one flat colour and is coded as PNG here and again inside the MP3. PNG is
    // lossless, so the test may ask for exactly 200, 20, 20 after the round trip.
    if (!QFile::exists(cover)) {
        QImage red(64, 48, QImage::Format_RGB32);
        red.fill(QColor(200, 20, 20));
        red.save(cover);
    }
    return kxtest::media("analyzer_tagged.mp3",
                         {"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-i", cover, "-map", "0:a", "-map",
                          "1:v", "-c:a", "libmp3lame", "-c:v", "png", "-disposition:v", "attached_pic",
                          "-id3v2_version", "3", "-metadata", "title=Analyser Song", "-metadata", "artist=Test Band"});
}

} // namespace

TEST(MediaAnalyzer, StreamsAreNamedByLanguageTitleAndCodec)
{
    KX_REQUIRE_FFMPEG();
    QVEBaseMediaAnalyzer analyzer(analyzerStreamsMkv(), nullptr);
    QBaseVEMediaInfo info;
    ASSERT_TRUE(analyzer.getVEMediaInfo(info, -1));
    // Asked with index -1, the analyzer settles on program 0.
    EXPECT_EQ(0, info.nProgramIndex);
    ASSERT_EQ(2, info.audio.tracks.size());
    EXPECT_EQ("English (aac)", info.audio.tracks[0].strName.toStdString());
    EXPECT_EQ("Undefined (aac)", info.audio.tracks[1].strName.toStdString());
    EXPECT_EQ(1, info.audio.tracks[1].nIndex);
    EXPECT_EQ(1, info.audio.tracks[0].nChannels);
    EXPECT_EQ(86018, info.audio.tracks[0].nCodecID);
    EXPECT_GT(info.audio.tracks[0].nDataLen, 0u) << "the AAC set-up bytes are copied";
    ASSERT_EQ(1, info.subtitle.items.size());
    // The name is built from language, title and codec: fre becomes French, the title follows in
    // brackets, then the codec name. The audio tracks have no title, so theirs is only language
    // and codec.
    EXPECT_EQ("French (Forced)(subrip)", info.subtitle.items[0].strName.toStdString());
    // The subtitle is the third stream mapped into the file, yet its index is 0: the number counts
    // among subtitles, not among all streams.
    EXPECT_EQ(0, info.subtitle.items[0].nStreamIndex);

    QDQSrcVideoInfo source;
    ASSERT_TRUE(analyzer.getSrcVideoInfo(source, 0));
    EXPECT_FALSE(source.bHasVideo);
    EXPECT_EQ(2, source.nAudioStreamCount);
    EXPECT_EQ("mkv", source.strSuffix.toStdString());
    // Durations are in microseconds, so 2 s is 2000000. AAC is coded in whole frames, hence the
    // margin of 0.1 s.
    EXPECT_NEAR(2000000, double(source.nDuration), 100000);
    EXPECT_FALSE(analyzer.isAppleDrmFile(0));
    EXPECT_FALSE(analyzer.isAudibleDrmFile(0));
}

TEST(MediaAnalyzer, TagsAndCoverOfAnMp3)
{
    KX_REQUIRE_FFMPEG();
    QVEBaseMediaAnalyzer analyzer(analyzerTaggedMp3(), nullptr);
    QDQAudioTagInfo tags;
    ASSERT_TRUE(analyzer.getAudioTagInfo(tags, -1));
    EXPECT_EQ("Analyser Song", tags.title.toStdString());
    EXPECT_EQ("Test Band", tags.artist.toStdString());
    QImage fromTags;
    ASSERT_TRUE(fromTags.loadFromData(tags.cover)) << "the cover bytes are a picture";
    EXPECT_EQ(tags.cover.size(), tags.nCoverLen);
    EXPECT_EQ(QSize(64, 48), fromTags.size());

    // Read again from the cache: still the same.
    QDQAudioTagInfo again;
    ASSERT_TRUE(analyzer.getAudioTagInfo(again, -1));
    EXPECT_EQ("Analyser Song", again.title.toStdString());

    QImage cover;
    // The box has the picture's own size, so no scaling can blend pixels and the exact colour test
    // below holds.
    ASSERT_TRUE(analyzer.getMediaCoverImage(cover, 64, 48, -1));
    ASSERT_FALSE(cover.isNull());
    EXPECT_EQ(QSize(64, 48), cover.size());
    EXPECT_EQ(QColor(200, 20, 20), cover.pixelColor(32, 24));
}

TEST(MediaAnalyzer, DiscSuffixIsCheckedAndAnswersFalse)
{
    KX_REQUIRE_FFMPEG();
    QTemporaryDir dir;
    const QString iso = dir.path() + "/film.ISO";
    QFile f(iso);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Only the name, with its suffix in capitals, suggests a disc. The content is 4096 zero bytes,
    // so nothing inside bears it out.
    f.write(QByteArray(4096, '\0'));
    f.close();
    QVEBaseMediaAnalyzer analyzer(iso, nullptr);
    EXPECT_FALSE(analyzer.checkIsDVDFile());
    EXPECT_FALSE(analyzer.IsDVDEncrypt());
    EXPECT_TRUE(analyzer.dvdFileFormat().isEmpty());
    EXPECT_FALSE(analyzer.loadFileInfo()) << "zeros are no media";
    EXPECT_TRUE(analyzer.getProgramName().isEmpty());
}
