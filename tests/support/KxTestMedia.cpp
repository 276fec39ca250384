/*
 * Makes clips with ffmpeg and measures them for tests, leaving the caching and the running of
 * programs to zvtest.
 */
#include "KxTestMedia.h"

#include "ZvTestSupport.h"

#include <QDir>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cmath>

namespace kxtest {

QString mediaDir() {
    static QTemporaryDir dir(QDir::tempPath() + "/kxmedia-XXXXXX");
    // Both statics are set on the first call, so later calls neither make another folder nor look
    // for the programs again.
    static const bool ok = dir.isValid() && zvtest::haveProgram("ffmpeg") && zvtest::haveProgram("ffprobe");
    return ok ? dir.path() : QString();
}

QString media(const QString& name, const QStringList& args) {
    const QString path = zvtest::media(name, args);
    EXPECT_FALSE(path.isEmpty()) << "ffmpeg could not make " << name.toStdString();
    return path;
}

QString sampleMp4() {
    return media("s.mp4", {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25", "-f", "lavfi", "-i", "sine=frequency=440",
                           "-t", "3", "-metadata", "title=T", "-c:v", "libx264", "-preset", "veryfast", "-c:a", "aac"});
}

QJsonObject ffprobe(const QString& path) {
    auto r = zvtest::run("ffprobe", {"-v", "error", "-show_format", "-show_streams", "-show_chapters", "-of", "json", path});
    return QJsonDocument::fromJson(r.out).object();
}

double peakOf(const QString& path) {
    const QByteArray err = zvtest::run("ffmpeg", {"-hide_banner", "-i", path, "-af", "volumedetect", "-f", "null", "-"}).err;
    const int at = err.indexOf("max_volume:");
    if (at < 0) return -1;
    const double dB = err.mid(at + 11).trimmed().split(' ').value(0).toDouble();
    // Decibels become a sample value: -6.0 dB gives 32767 * 10^-0.3, about 16422, and 0 dB gives
    // 32767. The -1 above stands apart, since a power of ten is positive.
    return 32767 * std::pow(10.0, dB / 20);
}

}  // namespace kxtest
