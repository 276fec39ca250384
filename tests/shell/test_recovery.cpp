// Recordings a killed run left behind: which files are taken, and what is done to them.
#include "ZvRecordingRecovery.h"
#include "ZvTestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

bool makeMedia(const QString& path, const QStringList& options)
{
    const QStringList args = QStringList{"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25",
                                         "-f", "lavfi", "-i", "sine=f=440", "-t", "2", "-shortest"}
                             + options + QStringList{path};
    return zvtest::run("ffmpeg", args, 60000).exitCode == 0;
}

bool setModified(const QString& path, const QDateTime& when)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.setFileTime(when, QFileDevice::FileModificationTime);
}

// The Matroska segment's size put back to the "unknown" mark a killed writer leaves.
bool openSegment(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    const QByteArray head = f.read(4096);
    const int at = head.indexOf(QByteArray("\x18\x53\x80\x67", 4));
    if (at < 0 || uchar(head[at + 4]) != 0x01)
        return false;
    f.seek(at + 4);
    return f.write(QByteArray("\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8)) == 8;
}

bool hasFragments(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.readAll().contains("moof");
}

} // namespace

TEST(CutOffRecordings, OnlyCutOffRecordingsOfOurNamingAreTakenAndFragmentsAreFinished)
{
    ZV_REQUIRE_PROGRAM("ffmpeg");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString d = dir.path();
    const QStringList fragmented = {"-movflags", "frag_keyframe+empty_moov", "-c:v", "libx264", "-g", "10"};
    ASSERT_TRUE(makeMedia(d + "/REC_frag.mp4", fragmented));
    ASSERT_TRUE(makeMedia(d + "/REC_listed.mp4", fragmented));
    ASSERT_TRUE(makeMedia(d + "/REC_late.mp4", fragmented));
    ASSERT_TRUE(makeMedia(d + "/other.mp4", fragmented));
    ASSERT_TRUE(makeMedia(d + "/REC_done.mp4", {"-c:v", "libx264"}));
    ASSERT_TRUE(makeMedia(d + "/REC_new.avi", {"-c:v", "mpeg4"}));
    ASSERT_TRUE(makeMedia(d + "/REC_open.mkv", {"-c:v", "libx264"}));
    ASSERT_TRUE(openSegment(d + "/REC_open.mkv"));
    ASSERT_TRUE(zvtest::writeFile(d + "/REC_text.mp4", "not a recording"));
    ASSERT_TRUE(zvtest::writeFile(d + "/.REC_frag.mp4.Ab12Cd", "a rewrite left behind"));

    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime historyWritten = now.addSecs(-3600), before = now.addSecs(-600);
    for (const char* name : {"REC_frag.mp4", "REC_listed.mp4", "other.mp4", "REC_done.mp4", "REC_open.mkv", "REC_text.mp4"})
        ASSERT_TRUE(setModified(d + "/" + name, now.addSecs(-7200))) << name;
    ASSERT_TRUE(setModified(d + "/REC_new.avi", now.addSecs(-1800)));  // written after History last was
    ASSERT_TRUE(setModified(d + "/REC_late.mp4", now));                  // a recording that runs now

    const QList<ZvCutOffRecording> found =
        zvRecoverCutOffRecordings({d, d + "/"}, {QDir::cleanPath(d + "/REC_listed.mp4")}, historyWritten, before);
    QStringList names;
    for (const ZvCutOffRecording& r : found) {
        names << QFileInfo(r.path).fileName();
        EXPECT_NEAR(2000000.0, double(r.durationUs), 300000.0) << r.path.toStdString();
        EXPECT_TRUE(r.video);
        EXPECT_EQ(160, r.width);
        EXPECT_EQ(QFileInfo(r.path).size(), r.size);
    }
    EXPECT_EQ((QStringList{"REC_frag.mp4", "REC_new.avi", "REC_open.mkv"}), names);
    for (const ZvCutOffRecording& r : found)
        EXPECT_EQ(r.path.endsWith("REC_frag.mp4"), r.finished) << r.path.toStdString();
    EXPECT_FALSE(hasFragments(d + "/REC_frag.mp4"));
    EXPECT_EQ("", QString::fromUtf8(zvtest::run("ffmpeg", {"-v", "error", "-i", d + "/REC_frag.mp4", "-f", "null", "-"}).err));
    // What was not taken is left as it was.
    for (const char* name : {"REC_listed.mp4", "REC_late.mp4", "other.mp4"})
        EXPECT_TRUE(hasFragments(d + "/" + name)) << name;
    EXPECT_EQ(QString("not a recording"), zvtest::readFile(d + "/REC_text.mp4"));
}

TEST(CutOffRecordings, StartRemovesTemporariesAnEarlierRunLeftAndListsItsRecordings)
{
    ZV_REQUIRE_PROGRAM("ffmpeg");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString left = dir.filePath(".zvtag-Ab12Cd"), fresh = dir.filePath(".zvtag-Ef34Gh");
    ASSERT_TRUE(zvtest::writeFile(left, "a tag write's copy"));
    ASSERT_TRUE(zvtest::writeFile(fresh, "one of this run"));
    ASSERT_TRUE(makeMedia(dir.filePath("REC_cut.avi"), {"-c:v", "mpeg4"}));
    const QDateTime started = QDateTime::currentDateTime().addSecs(-60);
    ASSERT_TRUE(setModified(left, started.addSecs(-3600)));
    ASSERT_TRUE(setModified(dir.filePath("REC_cut.avi"), started.addSecs(-3600)));
    const QString history = dir.filePath("RecordHistory.xml");

    QObject context;
    zvStartRecordingRecovery(&context, {dir.path()}, history, {dir.path()}, started);
    // Listed last, by the worker's final step.
    ZV_WAIT_TRUE(zvtest::readFile(history).contains("REC_cut.avi"));
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_TRUE(QFileInfo::exists(fresh)) << "a file of this run is not an earlier run's";
}
