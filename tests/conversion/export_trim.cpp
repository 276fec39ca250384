// Real exports through the job object, as the history list starts them,
// checked from outside with ffprobe.
#include "CAVEncodeParam.h"
#include "KxTestMedia.h"
#include "ZVConverterObject.h"
#include "ZvCapturedLog.h"
#include "ZvFailureReasons.h"
#include "ZvTestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/xattr.h>

namespace {

// The comment tag is there to be lost: the tag test checks that it does not turn up in the export.
QString tenSecondClip()
{
    return kxtest::media("clip10.mp4", {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25", "-f", "lavfi", "-i",
                                        "sine=frequency=440", "-t", "10", "-metadata", "comment=from the source",
                                        "-c:v", "libx264", "-preset", "veryfast", "-c:a", "aac"});
}

// Long enough that a re-encode can be cancelled half way; the fastest preset keeps making it
// cheap.
QString minuteClip()
{
    return kxtest::media("clip60.mp4", {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25", "-f", "lavfi", "-i",
                                        "sine=frequency=440", "-t", "60", "-c:v", "libx264", "-preset", "ultrafast",
                                        "-c:a", "aac"});
}

// The job as the history list fills it for an edited item.
ConvertConfig historyJob(const QString& source, const QString& folder, const VEEditConfig& edit)
{
    ConvertConfig job;
    // The config holds a plain pointer to these parameters. Tests that need other settings change
    // them through it before the config is given to the job.
    auto* p = new CAVEncodeParam;
    p->bDVDSource = false;
    p->bTagsOnly = true;
    // The format comes from the suffix, "mp4" for "clip.mp4". A test whose format goes by another
    // name than its suffix sets it again afterwards.
    p->setFormatName(QFileInfo(source).suffix().toLower().toUtf8().constData());
    p->nTimeRangeStart = edit.trimStartTime;
    // An end of 0 means no end was set and gives length 0; subtracting a later start from it would
    // wrap around, as the times are unsigned. Otherwise 2000000 to 5000000 gives 3000000. The end
    // must not lie before the start.
    p->nTimeRangeLength = edit.trimEndTime ? edit.trimEndTime - edit.trimStartTime : 0;
    // The edit is stored here and again in the job below, so a change made to it afterwards has to
    // be made in both.
    p->editConfig = edit;
    job.pEncodeParam = p;
    job.strOutputFolder = folder;
    job.strSourcePath = source;
    job.strSourceFileName = QFileInfo(source).fileName();
    job.strSourceSuffix = QFileInfo(source).suffix();
    job.editConfig = edit;
    return job;
}

// Takes a length where the edit stores an end, both in microseconds: a start of 1000000 and a
// length of 8000000 end at 9000000.
VEEditConfig trimmed(uint64_t startUs, uint64_t lengthUs)
{
    VEEditConfig edit;
    edit.trimStartTime = startUs;
    edit.trimEndTime = startUs + lengthUs;
    return edit;
}

double durationOfExportTrim(const QJsonObject& probe)
{
    return probe.value("format").toObject().value("duration").toString().toDouble();
}

// Searches by codec name, so finding a stream also shows that it kept the expected codec.
QJsonObject streamOfExportTrim(const QJsonObject& probe, const QString& codec)
{
    for (const QJsonValue& s : probe.value("streams").toArray())
        if (s.toObject().value("codec_name").toString() == codec)
            return s.toObject();
    return {};
}

// Finds finished exports and leftovers by the name pattern of trimmed files. A folder that does
// not exist gives an empty list.
QStringList trimFiles(const QString& folder)
{
    return QDir(folder).entryList({"*_Trim_*"}, QDir::Files);
}

// Records the three signals of a job from the moment it is built, so it has to be created before
// startToConverter or the first signals are missed.
struct Spies
{
    explicit Spies(ZVConverterObject& job)
        : start(&job, &ZVConverterObject::emitConvertedStart),
          progress(&job, &ZVConverterObject::emitConvertProgress),
          finish(&job, &ZVConverterObject::emitConvertedFinish)
    {
    }
    QList<uint> progressValues() const
    {
        QList<uint> v;
        for (const QList<QVariant>& a : progress)
            v << a.at(0).toUInt();
        return v;
    }
    QSignalSpy start, progress, finish;
};

class Export : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KX_REQUIRE_FFMPEG();
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath("out");
    }
    // A copy of the source under the name the history shows.
    QString source(const QString& cached, const QString& name)
    {
        const QString path = m_dir.path() + "/" + name;
        // QFile::copy does not overwrite, so a file of that name has to go first.
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(cached, path));
        return path;
    }
    QString folder() const { return m_dir.path() + "/out"; }  // no trailing separator

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(Export, TrimmedCopyIsNamedProbedAndReported)
{
    const QString src = source(tenSecondClip(), "clip.mp4");
    // The second round exports the same source into the same folder. The first result is still
    // there, so the number has to move on to 002 and the earlier file stays untouched.
    for (const char* expected : {"clip_Trim_001.mp4", "clip_Trim_002.mp4"}) {
        SCOPED_TRACE(expected);
        ZVConverterObject job;
        Spies spies(job);
        job.setConvertParamConfig(historyJob(src, folder(), trimmed(2000000, 3000000)));
        job.startToConverter();
        // Waits with the event loop running, which signals queued from another thread need in
        // order to arrive.
        QTRY_COMPARE_WITH_TIMEOUT(spies.finish.count(), 1, 60000);
        EXPECT_EQ(1, spies.start.count());
        EXPECT_TRUE(spies.finish.at(0).at(0).toBool());
        const QList<uint> values = spies.progressValues();
        ASSERT_FALSE(values.isEmpty());
        // Repeated values are fine, falling ones are not, and the last one has to be exactly 100.
        for (int i = 1; i < values.size(); ++i)
            EXPECT_LE(values[i - 1], values[i]);
        for (uint v : values)
            EXPECT_LE(v, 100u);
        EXPECT_EQ(100u, values.last());

        // The job picks the free name itself, so the output path is read back from its config, not
        // from the one passed in.
        const ConvertConfig done = job.getConvertParamConfig();
        EXPECT_EQ(folder() + "/" + expected, done.strOutputPath);
        EXPECT_EQ(expected, done.strOutputName);
        const QJsonObject probe = kxtest::ffprobe(done.strOutputPath);
        const QJsonObject video = streamOfExportTrim(probe, "h264");
        EXPECT_EQ(640, video.value("width").toInt());
        EXPECT_EQ(360, video.value("height").toInt());
        EXPECT_FALSE(streamOfExportTrim(probe, "aac").isEmpty());
        EXPECT_NEAR(3.0, durationOfExportTrim(probe), 0.1);
        // The name is held by a placeholder file marked with this attribute. getxattr returns a
        // negative number when the mark is absent; writing into the placeholder instead of
        // replacing it would have left the mark on the export.
        char mark[4];
        EXPECT_LT(::getxattr(QFile::encodeName(done.strOutputPath).constData(), "user.zenvora.reservation", mark,
                             sizeof mark),
                  0)
            << "the finished file replaced its name's reservation";
        // Keeps the event loop running a little longer, so that a second finish signal would be
        // counted.
        QTest::qWait(300);
        EXPECT_EQ(1, spies.finish.count()) << "nothing after the end";
    }
}

// A source cut off mid-way (a recording whose writer was killed) exports the
// part that can be read, and the job says it was partial, for the message.
TEST_F(Export, CutOffSourceExportsWhatItHoldsAndTellsSo)
{
    // Matroska can be read from the front up to the cut. An MP4 usually has its index at the end
    // and could not be opened at all after losing it.
    const QString whole = kxtest::media("clip10.mkv", {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-f",
                                                       "lavfi", "-i", "sine=frequency=440", "-t", "10", "-c:v",
                                                       "libx264", "-preset", "ultrafast", "-c:a", "libopus"});
    QFile in(whole);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    ASSERT_GT(bytes.size(), 10000);
    const QString cut = m_dir.path() + "/cut.mkv";
    QFile out(cut);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // 45 percent of the bytes hold roughly the first 4.5 of the ten seconds. The trim asks for
    // seconds 1 to 9, so about 3.5 seconds can be exported, well inside the bounds of 1 and 6
    // below.
    out.write(bytes.left(bytes.size() * 45 / 100));
    out.close();

    const struct
    {
        QString path;
        // The whole file goes through the same steps, so a job that always called itself partial
        // would fail.
        bool partial;
    } cases[] = {{cut, true}, {source(whole, "whole.mkv"), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        ZVConverterObject job;
        Spies spies(job);
        ConvertConfig config = historyJob(c.path, folder(), trimmed(1000000, 8000000));
        config.pEncodeParam->setFormatName("matroska"); // as a recording's entry names it
        job.setConvertParamConfig(config);
        job.startToConverter();
        QTRY_COMPARE_WITH_TIMEOUT(spies.finish.count(), 1, 60000);
        // A partial export still counts as a success; only wasPartial tells the two apart.
        EXPECT_TRUE(spies.finish.at(0).at(0).toBool());
        EXPECT_EQ(c.partial, job.wasPartial());
        const double seconds = durationOfExportTrim(kxtest::ffprobe(job.getConvertParamConfig().strOutputPath));
        if (c.partial) {
            EXPECT_GT(seconds, 1.0);
            EXPECT_LT(seconds, 6.0);
        } else {
            EXPECT_NEAR(8.0, seconds, 0.2);
        }
    }
}

TEST_F(Export, TagsOfTheEditReachTheOutputAndTheSourcesDoNot)
{
    const QString src = source(tenSecondClip(), "tagged.mp4");
    VEEditConfig edit = trimmed(1000000, 2000000);
    // Letters outside ASCII show whether the title passes through as UTF-8; the comparison below
    // is made on the bytes.
    edit.audioTagInfo.title = QByteArray("Ünïcødé 日本");
    edit.audioTagInfo.artist = "A";
    QImage cover(64, 48, QImage::Format_RGB32);
    cover.fill(Qt::red);
    QBuffer jpeg;
    jpeg.open(QIODevice::WriteOnly);
    ASSERT_TRUE(cover.save(&jpeg, "JPEG"));
    // Image and size are separate fields and have to be set from the same buffer. JPEG data
    // contains zero bytes, so the length cannot be found from the data itself.
    edit.audioTagInfo.cover_image = jpeg.data();
    edit.audioTagInfo.cover_size = jpeg.data().size();

    ZVConverterObject job;
    Spies spies(job);
    job.setConvertParamConfig(historyJob(src, folder(), edit));
    job.startToConverter();
    QTRY_COMPARE_WITH_TIMEOUT(spies.finish.count(), 1, 60000);
    ASSERT_TRUE(spies.finish.at(0).at(0).toBool());

    const QString out = job.getConvertParamConfig().strOutputPath;
    const zvtest::RunResult r = zvtest::run(
        "ffprobe", {"-v", "error", "-show_entries", "format_tags", "-show_streams", "-of", "json", out});
    const QJsonObject probe = QJsonDocument::fromJson(r.out).object();
    const QJsonObject tags = probe.value("format").toObject().value("tags").toObject();
    EXPECT_EQ(QByteArray("Ünïcødé 日本"), tags.value("title").toString().toUtf8());
    EXPECT_EQ("A", tags.value("artist").toString());
    EXPECT_FALSE(tags.contains("comment")) << "the source's comment is not carried over";
    bool attached = false;
    // A cover is stored as an extra video stream with this flag set. Its position is not fixed, so
    // one match among all streams is enough.
    for (const QJsonValue& s : probe.value("streams").toArray())
        attached |= s.toObject().value("disposition").toObject().value("attached_pic").toInt() == 1;
    EXPECT_TRUE(attached) << r.out.constData();
}

TEST_F(Export, CancelStopsAtOnceReportsOnceAndLeavesNoFile)
{
    const QString src = source(minuteClip(), "long.mp4");
    ConvertConfig config = historyJob(src, folder(), VEEditConfig());
    CAVEncodeParam* p = config.pEncodeParam;
    // Copying streams would be over too soon to be cancelled. With this off, the job needs the
    // formats and the picture size set below.
    p->bTagsOnly = false;  // re-encodes the whole minute
    p->VideoParam.nFormatID = 28;
    p->AudioParam.nFormatID = 86018;
    p->VideoParam.nWith = 640;
    p->VideoParam.nHeight = 360;

    ZVConverterObject job;
    Spies spies(job);
    job.setConvertParamConfig(config);
    job.startToConverter();
    // At 30 percent the engine is surely at work and has output to clean up. The check that
    // follows makes sure the job has not ended already.
    QTRY_VERIFY_WITH_TIMEOUT(!spies.progressValues().isEmpty() && spies.progressValues().last() >= 30, 120000);
    ASSERT_EQ(0, spies.finish.count());
    // The number of progress signals so far marks where those caused by the cancel begin.
    const int before = spies.progress.count();
    QElapsedTimer t;
    t.start();
    job.onCancelConvert();
    const qint64 took = t.elapsed();
    // Generous: the engine finishes the picture in hand; only a hang fails.
    EXPECT_LT(took, 10000) << "cancel took " << took << " ms";
    RecordProperty("cancel_ms", int(took));
    // The finish signal may still be queued when onCancelConvert returns, so it is waited for
    // separately. The pause after it gives a second one time to appear.
    QTRY_COMPARE_WITH_TIMEOUT(spies.finish.count(), 1, 20000);
    QTest::qWait(500);
    EXPECT_EQ(1, spies.finish.count());
    EXPECT_FALSE(spies.finish.at(0).at(0).toBool());
    const QList<uint> after = spies.progressValues().mid(before);
    // The cancel sends exactly one progress value, 0. A percentage from the engine arriving after
    // the cancel would make the list longer.
    EXPECT_EQ(QList<uint>{0u}, after);
    EXPECT_TRUE(trimFiles(folder()).isEmpty()) << trimFiles(folder()).join(",").toStdString();
}

TEST_F(Export, FailuresEndOnceAndLeaveNothing)
{
    const QString src = source(tenSecondClip(), "clip.mp4");
    // A regular file where a folder is needed: creating "plain/out" fails for every user, even
    // root, whom missing write permission would not stop.
    QFile plain(m_dir.path() + "/plain");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const struct
    {
        const char* name;
        QString source;
        QString folder;
    } cases[] = {
        {"missing source", m_dir.path() + "/gone.mp4", folder()},
        {"folder through a file", src, m_dir.path() + "/plain/out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZVConverterObject job;
        Spies spies(job);
        job.setConvertParamConfig(historyJob(c.source, c.folder, trimmed(0, 1000000)));
        job.startToConverter();
        QTRY_COMPARE_WITH_TIMEOUT(spies.finish.count(), 1, 20000);
        EXPECT_FALSE(spies.finish.at(0).at(0).toBool());
        // The start is announced even when the job cannot run, so listeners get a start and a
        // finish in every case.
        EXPECT_EQ(1, spies.start.count());
        EXPECT_TRUE(trimFiles(c.folder).isEmpty());
        QElapsedTimer t;
        t.start();
        // Cancelling a job that has already ended must return soon and not wait for work that is
        // gone.
        job.onCancelConvert();
        EXPECT_LT(t.elapsed(), 5000);
    }
    EXPECT_TRUE(trimFiles(folder()).isEmpty());
}

// A job the engine refuses, or gives up half way, ends with the engine's own reason: in
// the job, in the text the failure message shows beside "Export failed!", and in the
// program's log, the engine's line and the application's.
TEST_F(Export, EngineReasonsReachTheMessageAndTheLog)
{
    // Any bytes under a font's type do: MP4 holds no attachment at all.
    const QString font = m_dir.path() + "/font.ttf";
    ASSERT_TRUE(zvtest::writeFile(font, QByteArray(2000, 'f')));
    const QString attached = m_dir.path() + "/attached.mkv";
    // The picture is stream 0 and the font becomes stream 1, the number the expected reason names.
    // Matroska stores a MIME type with each attachment, hence the metadata option.
    const auto made = zvtest::run("ffmpeg", {"-y", "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25",
                                             "-t", "2", "-c:v", "libx264", "-preset", "veryfast", "-attach", font,
                                             "-metadata:s:1", "mimetype=application/x-truetype-font", attached});
    ASSERT_EQ(made.exitCode, 0) << made.err.constData();
    const struct
    {
        const char* name;
        QString source;
        const char* format;
        unsigned long long sizeLimit;  // 0: none; otherwise a full disk where no small one can be mounted
        QString reason;
    } cases[] = {
        {"refused before writing", attached, "mp4", 0,
         "mp4 cannot hold the attachment stream 1 (ttf): the copy would lose it"},
        {"the disk fills", source(tenSecondClip(), "clip.mp4"), "mp4", 64 * 1024,
         "cannot write to the output: File too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so the count of reasons below cannot include lines of the
        // case before.
        zvtest::CapturedLog log;
        ConvertConfig config = historyJob(c.source, folder(), trimmed(0, 2000000));
        config.pEncodeParam->setFormatName(c.format);
        ZVConverterObject job;
        Spies spies(job);
        job.setConvertParamConfig(config);
        // Held by pointer so that the limit starts right before the job and ends as soon as the
        // wait is over. The source copies are already made by then, and only the export meets the
        // limit of 65536 bytes.
        std::unique_ptr<zvtest::FileSizeLimit> limit;
        if (c.sizeLimit)
            limit = std::make_unique<zvtest::FileSizeLimit>(c.sizeLimit);
        job.startToConverter();
        // The result is kept instead of checked on the spot, so the limit is lifted before a
        // failed check can leave the test.
        const bool ended = QTest::qWaitFor([&]() { return spies.finish.count() == 1; }, 60000);
        limit.reset();
        ASSERT_TRUE(ended);
        EXPECT_FALSE(spies.finish.at(0).at(0).toBool());
        EXPECT_EQ(c.reason, job.failureReason());
        // When the job has a reason of its own, the message text has to be that reason, word for
        // word.
        EXPECT_EQ(c.reason, ZvFailureReasons::exportFailure(c.source, job.getConvertParamConfig().strOutputPath,
                                                            job.failureReason()));
        const QString text = log.text();
        EXPECT_TRUE(text.contains("[KXCodec] ") && text.contains(c.reason)) << text.toStdString();
        // The tag check above only proves that the engine wrote to the log; two occurrences are
        // needed to show that the application logged the reason as well.
        EXPECT_GE(text.count(c.reason), 2) << "the engine's line and the application's" << text.toStdString();
        EXPECT_TRUE(trimFiles(folder()).isEmpty());
    }
}
