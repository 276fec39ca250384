// Real jobs of the framework's converter, merger, tag writer and silence
// detection, checked from outside with ffprobe and mutagen.
#include "KxTestMedia.h"
#include "QBaseConvertController.h"
#include "QMediaSilenceDetectionThread.h"
#include "QZVConverter.h"
#include "QueuedLog.h"
#include "ZvTestSupport.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

namespace {

// Both lavfi sources run without end, so -t 4 sets the length. The frame is 640x360, the size the
// jobs ask for.
QString fourSecondClip()
{
    return kxtest::media("s4.mp4", {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25", "-f", "lavfi", "-i",
                                    "sine=frequency=440", "-t", "4", "-c:v", "libx264", "-preset", "veryfast",
                                    "-c:a", "aac"});
}

// The same clip the export tests use (one cached file).
QString minuteClip()
{
    // A full minute leaves time for the stop test to interrupt the job while it is still
    // converting.
    return kxtest::media("clip60.mp4", {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25", "-f", "lavfi", "-i",
                                        "sine=frequency=440", "-t", "60", "-c:v", "libx264", "-preset", "ultrafast",
                                        "-c:a", "aac"});
}

QList<int> valuesOfMediaConvert(const QueuedIntLog& log)
{
    return log.values;
}

// Tells whether the last logged state ends a job. The tests expect 4 after a full run and 3 after
// a stop. 6 is accepted as well, so a wait ends at once on it and the check that follows reports
// the wrong state instead of a timeout. An empty log counts as still running.
bool finalState(const QueuedIntLog& states)
{
    const QList<int>& v = states.values;
    return !v.isEmpty() && (v.last() == 3 || v.last() == 4 || v.last() == 6);
}

// Gives the container's length in seconds. ffprobe writes the duration as a JSON string, so it
// goes through toString first; a missing value ends up as 0.
double durationOf(const QString& path)
{
    return kxtest::ffprobe(path).value("format").toObject().value("duration").toString().toDouble();
}

// Gives the first stream with this codec name, or an empty object when there is none, which
// callers can test with isEmpty.
QJsonObject streamOf(const QString& path, const QString& codec)
{
    for (const QJsonValue& s : kxtest::ffprobe(path).value("streams").toArray())
        if (s.toObject().value("codec_name").toString() == codec)
            return s.toObject();
    return {};
}

class AltJobs : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so the tests can rely on a valid
    // directory.
    void SetUp() override
    {
        KX_REQUIRE_FFMPEG();
        ASSERT_TRUE(m_dir.isValid());
    }
    QString path(const QString& name) const { return m_dir.path() + "/" + name; }

    // MP4 to MOV at H.264/AAC 640x360, 1 s from 1 s, with a picture and a text overlay.
    QBaseConvertController* movJob(const QString& out)
    {
        // The caller gets this controller with one reference and must release it after the
        // converters that use it are gone.
        auto* controller = new QBaseConvertController;
        QBaseConverterInfo& info = *controller->converterInfo();
        info.sourcePath = fourSecondClip();
        info.destPath = out;
        info.outputFormat = "mov";
        // With this id and the audio id below, the finished file is found to hold an h264 and an
        // aac stream.
        info.videoEnc.nFormatID = 28;
        info.videoEnc.nWidth = 640;
        info.videoEnc.nHeight = 360;
        info.audioEnc.nFormatID = 86018;
        // Both trim values are microseconds: the job starts 1 s into the clip and takes 2 s, which
        // is the 2.0 the test later measures.
        info.trim.start = 1000000;
        info.trim.duration = 2000000;
        QImage mark(32, 32, QImage::Format_ARGB32);
        mark.fill(Qt::red);
        mark.save(path("mark.png"));
        auto* images = new QImageSubMediaManager;
        auto* texts = new QTextSubMediaManager;
        info.setImageWatarmarkManager(images);
        info.setTextWatarmarkManager(texts);
        // The local references are given up once info has both managers. The pointers used below
        // therefore depend on info, and so on the controller staying alive.
        images->release();
        texts->release();
        // The manager is still empty and -1 names no entry, so the answer is null. A usable entry
        // comes from addMedia, whose result has to be cast to the settings type.
        auto* image = images->imageWatermark(-1);
        EXPECT_EQ(nullptr, image);
        image = static_cast<ZV_MEDIA_COM::QImageWatermarkSettings*>(images->addMedia());
        image->imageFile = path("mark.png");
        image->posX = image->posY = 0.1;
        image->width = image->height = 0.1;
        auto* text = static_cast<ZV_MEDIA_COM::QTextWatermarkSettings*>(texts->addMedia());
        text->text = "Hi";
        text->posX = 0.5;
        text->posY = 0.5;
        return controller;
    }

    // The directory and all outputs in it are removed when the fixture is destroyed after each
    // test.
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(AltJobs, ConvertsTrimmedWithOverlaysAndStops)
{
    QBaseConvertController* controller = movJob(path("out.mov"));
    {
        QZVConverter converter;
        // The logs are made before the start, because the expected list begins with the very first
        // state, 0.
        QueuedIntLog states(&converter, &QZVConverter::emitConvertState);
        QueuedIntLog progress(&converter, &QZVConverter::emitConvertProgress);
        ASSERT_TRUE(converter.startConvert(controller));
        QTRY_VERIFY_WITH_TIMEOUT(finalState(states), 60000);
        // The whole sequence is compared, not just the end, so an added, lost or reordered state
        // fails here.
        EXPECT_EQ((QList<int> {0, 1, 2, 5, 4}), valuesOfMediaConvert(states));
        const QList<int> p = valuesOfMediaConvert(progress);
        for (int i = 1; i < p.size(); ++i)
            EXPECT_LE(p[i - 1], p[i]);  // the closing 10000 may repeat the last poll
        // 10000 stands for a finished job, so progress here is not a percentage.
        EXPECT_EQ(10000, p.last());
    }
    const QJsonObject video = streamOf(path("out.mov"), "h264");
    EXPECT_EQ(640, video.value("width").toInt());
    EXPECT_EQ(360, video.value("height").toInt());
    EXPECT_FALSE(streamOf(path("out.mov"), "aac").isEmpty());
    // The margin is one frame at 25 frames a second, 0.04 s, plus 1 ms for rounding.
    EXPECT_NEAR(2.0, durationOf(path("out.mov")), 0.04 + 0.001);

    // A stop after the first progress ends stopped.
    {
        QZVConverter converter;
        QueuedIntLog states(&converter, &QZVConverter::emitConvertState);
        QueuedIntLog progress(&converter, &QZVConverter::emitConvertProgress);
        // The same controller is used again, which is possible because the first converter has
        // ended with its scope. What is not changed here stays from movJob, including the start at
        // 1 s and both overlays.
        controller->converterInfo()->sourcePath = minuteClip();
        controller->converterInfo()->destPath = path("stopped.mov");
        controller->converterInfo()->trim.duration = 0;
        ASSERT_TRUE(converter.startConvert(controller));
        // The second progress value shows the job is under way. A final state also ends the wait,
        // so a job that fails early reaches the check below without using up the minute.
        QTRY_VERIFY_WITH_TIMEOUT(progress.values.size() >= 2 || finalState(states), 60000);
        converter.stopConvert(true);
        QTRY_VERIFY_WITH_TIMEOUT(finalState(states), 20000);
        // A job that had finished before the stop would end with 4 and fail here.
        EXPECT_EQ(3, valuesOfMediaConvert(states).last());
    }
    controller->release();
}

TEST_F(AltJobs, MergerJoinsTwoClips)
{
    auto* controller = new QBaseConvertController;
    QBaseConverterInfo& info = *controller->converterInfo();
    info.sourcePath = fourSecondClip();
    info.destPath = path("merged.mp4");
    info.outputFormat = "mp4";
    info.videoEnc.nFormatID = 28;
    info.videoEnc.nWidth = 640;
    info.videoEnc.nHeight = 360;
    info.audioEnc.nFormatID = 86018;
    {
        QZVMergeConverter merger;
        QueuedIntLog states(&merger, &QZVConverter::emitConvertState);
        // The start opens the merge but adds no clip of its own; each addMergerTask call does. The
        // length shows it: 4 s and 1 s make 5 s, while a clip counted at the start would bring 9
        // s.
        ASSERT_TRUE(merger.startConvert(controller));
        ASSERT_TRUE(merger.addMergerTask(controller));
        // The trim is changed between two calls with the same controller. The first task must
        // already have taken its settings: if it read these later values, both parts would last 1
        // s and the result 2 s instead of 5 s.
        info.trim.start = 1000000;
        info.trim.duration = 1000000;
        ASSERT_TRUE(merger.addMergerTask(controller));
        QTRY_VERIFY_WITH_TIMEOUT(finalState(states), 60000);
        // The order matters: wait for the final state, let the merger's thread end, then call
        // finishMerger. The file is measured only after that.
        merger.wait();
        EXPECT_EQ(4, valuesOfMediaConvert(states).last());
        merger.finishMerger();
    }
    EXPECT_NEAR(5.0, durationOf(path("merged.mp4")), 0.1);
    controller->release();
}

TEST_F(AltJobs, TagsReachAnMp3Output)
{
    const QString mp3 = path("song.mp3");
    // This MP3 is made in the test's own directory and not through the shared media cache, because
    // the test writes tags into it.
    ASSERT_EQ(0, zvtest::run("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=440", "-t", "1", "-c:a",
                                        "libmp3lame", mp3})
                     .exitCode);
    auto* controller = new QBaseConvertController;
    ZV_MEDIA_COM::QAudioTagSetting& tags = controller->converterInfo()->audioTags;
    // Only the destination path and the tags are set. setAudioTag works on the file already there,
    // with no source and no conversion.
    controller->converterInfo()->destPath = mp3;
    tags.title = "Title";
    tags.artist = "Artist";
    QImage cover(16, 16, QImage::Format_RGB32);
    cover.fill(Qt::blue);
    cover.save(path("cover.png"));
    const QByteArray coverBytes = zvtest::readBytes(path("cover.png"));
    // The setting holds a pointer to the array, not the bytes, so coverBytes must live until
    // setAudioTag has returned.
    tags.pCoverImage = &coverBytes;
    tags.cover_size = uint32_t(coverBytes.size());
    EXPECT_TRUE(controller->setAudioTag());
    controller->release();
    // The program is asked for after the release, so leaving the test at this point would not
    // leave the controller behind.
    ZV_REQUIRE_PROGRAM("mutagen-inspect");
    const QByteArray shown = zvtest::run("mutagen-inspect", {mp3}).out;
    // TIT2, TPE1 and APIC are the ID3v2 frames for title, artist and attached picture.
    EXPECT_TRUE(shown.contains("TIT2=Title")) << shown.constData();
    EXPECT_TRUE(shown.contains("TPE1=Artist")) << shown.constData();
    EXPECT_TRUE(shown.contains("APIC")) << shown.constData();
}

TEST_F(AltJobs, SilenceDetectionFindsTheTones)
{
    // The sound is 1 s of tone, 2 s of silence and 1 s of tone, so the tones lie at 0 to 1 s and 3
    // to 4 s.
    const QString wav = kxtest::media(
        "tone-gap-tone.wav", {"-f", "lavfi", "-i", "aevalsrc=sin(440*2*PI*t):s=44100:d=1", "-f", "lavfi", "-i",
                              "aevalsrc=0:s=44100:d=2", "-f", "lavfi", "-i", "aevalsrc=sin(440*2*PI*t):s=44100:d=1",
                              "-filter_complex", "[0][1][2]concat=n=3:v=0:a=1", "-c:a", "pcm_s16le"});
    QMediaSilenceDetectionThread detect;
    QueuedCountLog finish(&detect, &QMediaSilenceDetectionThread::emitFinish);
    QueuedIntLog progress(&detect, &QMediaSilenceDetectionThread::emitProgress);
    detect.startDetect(wav, 500000, 100000);
    QTRY_COMPARE_WITH_TIMEOUT(finish.count, 1, 30000);
    QList<qlonglong> sections;
    detect.getValidSection(sections);
    // The list is flat, with start and end in turn and in microseconds. Four entries are two
    // sections: 0 to 1000000 and 3000000 to 4000000.
    ASSERT_EQ(4, sections.size());
    const qlonglong frame = 50000;  // generous for one decoded block
    EXPECT_NEAR(0, sections[0], frame);
    EXPECT_NEAR(1000000, sections[1], frame);
    EXPECT_NEAR(3000000, sections[2], frame);
    EXPECT_NEAR(4000000, sections[3], frame);
    EXPECT_EQ(100, progress.values.last());

    // A stopped detection ends empty, still with 100 and the finish.
    QMediaSilenceDetectionThread stopped;
    QueuedCountLog stoppedFinish(&stopped, &QMediaSilenceDetectionThread::emitFinish);
    QueuedIntLog stoppedProgress(&stopped, &QMediaSilenceDetectionThread::emitProgress);
    // The pass is held at its first progress until the stop is under way.
    std::atomic<bool> reached {false}, stopping {false};
    // The direct connection runs this in the thread that emits, so sleeping here holds the
    // detection itself. A queued call would run in the test's thread and hold nothing.
    QObject::connect(&stopped, &QMediaSilenceDetectionThread::emitProgress, &stopped, [&](int value) {
        // The exchange lets only the first progress value hold the pass; later ones return at
        // once, as does the closing 100.
        if (value >= 100 || reached.exchange(true))
            return;
        // The wait is bounded at 2000 times 10 ms, about 20 s, so a test that fails before setting
        // the flag cannot block the pass for good.
        for (int i = 0; i < 2000 && !stopping; ++i)
            QThread::msleep(10);
        // The flag is set just before stopDetect is called, not after it. This pause gives the
        // call time to register before the pass goes on.
        QThread::msleep(200);
    }, Qt::DirectConnection);
    stopped.startDetect(wav, 500000, 100000);
    QTRY_VERIFY_WITH_TIMEOUT(reached.load(), 20000);
    stopping = true;
    stopped.stopDetect();
    QTRY_COMPARE_WITH_TIMEOUT(stoppedFinish.count, 1, 30000);
    // The list still holds the four values of the first detection, so finding it empty also shows
    // that getValidSection clears what it is given.
    stopped.getValidSection(sections);
    EXPECT_TRUE(sections.isEmpty());
    EXPECT_EQ(100, stoppedProgress.values.last());
}
