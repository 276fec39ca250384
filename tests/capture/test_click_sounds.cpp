// The shipped click sounds are short MP3 files the engine can read.
#include "ZvTestSupport.h"

TEST(ClickSounds, EachIsOneShortMp3Stream)
{
    ZV_REQUIRE_PROGRAM("ffprobe");
    // ffprobe prints one key=value pair per line here, so the number of codec_type lines is the
    // number of streams. Cover art embedded in the MP3 would count as a second stream and fail the
    // check.
    for (const char* name : {"LMouseClick.mp3", "RMouseClick.mp3"}) {
        const QString path = zvtest::sourceDir() + "/resources/Cursor/Sound/" + name;
        const auto r = zvtest::run("ffprobe", {"-v", "error", "-show_entries", "stream=codec_type,codec_name:format=duration",
                                               "-of", "default=nw=1", path});
        ASSERT_EQ(r.exitCode, 0) << name << r.err.toStdString();
        const QStringList lines = QString::fromUtf8(r.out).trimmed().split('\n');
        EXPECT_EQ(lines.filter("codec_type=").size(), 1) << name;
        EXPECT_TRUE(lines.contains("codec_name=mp3")) << name;
        const QStringList d = lines.filter("duration=");
        ASSERT_EQ(d.size(), 1) << name;
        // The prefix "duration=" is nine characters long, so mid(9) leaves the number. Text that
        // is no number, such as N/A, converts to 0 and fails the check for more than 0.
        const double seconds = d[0].mid(9).toDouble();
        EXPECT_GT(seconds, 0.0) << name;
        EXPECT_LT(seconds, 0.5) << name;
    }
}
