/*
 * Makes a three-second test clip with ffmpeg in a temporary folder the first time a test asks for
 * it, and reads media files back as JSON through ffprobe. The folder and its state are static, so
 * later calls in the process reuse the clip.
 */
#include "KxTestMedia.h"

#include "ZvTestSupport.h"

#include <QDir>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace kxtest {

QString mediaDir() {
    static QTemporaryDir dir(QDir::tempPath() + "/kxmedia-XXXXXX");
    static int state = 0;  // 0 not tried, 1 ready, 2 unavailable
    if (state == 0) {
        // Set before the attempt, so a failed one is not repeated: later calls return an empty
        // string at once.
        state = 2;
        if (dir.isValid() && zvtest::haveProgram("ffmpeg") && zvtest::haveProgram("ffprobe")) {
            auto r = zvtest::run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25",
                                            "-f", "lavfi", "-i", "sine=frequency=440", "-t", "3", "-metadata", "title=T",
                                            "-c:v", "libx264", "-preset", "veryfast", "-c:a", "aac", dir.path() + "/s.mp4"});
            if (r.exitCode == 0) state = 1;
        }
    }
    return state == 1 ? dir.path() : QString();
}

QString sampleMp4() { return mediaDir() + "/s.mp4"; }

QJsonObject ffprobe(const QString& path) {
    auto r = zvtest::run("ffprobe", {"-v", "error", "-show_format", "-show_streams", "-show_chapters", "-of", "json", path});
    return QJsonDocument::fromJson(r.out).object();
}

}  // namespace kxtest
