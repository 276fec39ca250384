// Small media files made once per test run with ffmpeg, and ffprobe's view of them.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace kxtest {

// A scratch folder of this process; empty when ffmpeg is missing.
QString mediaDir();
// `ffmpeg <args> name`, made once per build tree (shared by every test process); copy before changing it.
QString media(const QString& name, const QStringList& args);
// testsrc2 640x360 at 25 fps + sine, 3 s, H.264/AAC in MP4, title "T".
QString sampleMp4();
// ffprobe -show_format -show_streams -show_chapters as JSON.
QJsonObject ffprobe(const QString& path);
// The peak of a sound file as ffmpeg's volumedetect measures it, on the level blocks' scale (32767).
double peakOf(const QString& path);

}  // namespace kxtest

#define KX_REQUIRE_FFMPEG()                                         \
    do {                                                            \
        if (kxtest::mediaDir().isEmpty()) GTEST_SKIP() << "no ffmpeg"; \
    } while (0)
