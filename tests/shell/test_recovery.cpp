// Recordings a killed run left behind: which files are taken, and what is done to them;
// and what the start-up cleanup removes of what killed runs left.
#include "ZvRecordingRecovery.h"
#include "ZvTestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <memory>
#include <sys/types.h>
#include <unistd.h>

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

namespace {

// Runs the helper that does what the program does and is killed half way.
void runKilledHalfWay(const QStringList& args)
{
    const zvtest::RunResult r = zvtest::run(zvtest::binDir() + "/zv_killed_run", args, 120000);
    ASSERT_TRUE(r.finished);
    ASSERT_EQ(-1, r.exitCode) << "not killed half way: " << args.join(' ').toStdString() << ": " << r.err.constData();
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(StartCleanup, RemovesWhatKilledRunsOfTheProgramLeftAndNothingOfTheUsers)
{
    ZV_REQUIRE_PROGRAM("ffmpeg");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath("Videos"), snaps = dir.filePath("Snapshots"), tmp = dir.filePath("tmp");
    for (const QString& f : {out, snaps, tmp})
        ASSERT_TRUE(QDir().mkpath(f));
    const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);

    // The user's own files, some named exactly as the program names its temporary files.
    const QStringList users = {out + "/.holiday.mp4.backup", out + "/.notes.mp4.AbC123", snaps + "/.IMG_0001.jpg.edited",
                               out + "/.zvtag-settings", out + "/.heldother.mp4.Xy12Ac", out + "/.clip.mp4.Qw12Er"};
    for (const QString& f : users) {
        ASSERT_TRUE(zvtest::writeFile(f, "the user's"));
        ASSERT_TRUE(setModified(f, hourAgo));
    }

    // What killed runs of the program left: a tag write's copy, an export's reservation and
    // conversion, recordings killed before anything playable reached them, and one killed
    // while it played (with the click sound the tool keeps in a folder of its own).
    const QString source = dir.filePath("source.mp4");
    ASSERT_TRUE(makeMedia(source, {"-c:v", "libx264"}));
    ASSERT_TRUE(QFile::copy(source, out + "/song.mp4"));
    runKilledHalfWay({"tag", out + "/song.mp4"});
    runKilledHalfWay({"export", source, out + "/export.mp4"});
    for (const QString format : {"mp4", "webm", "flv"})
        runKilledHalfWay({"record", out + "/REC_cut." + format, format});
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("XDG_RUNTIME_DIR");
    env.insert("TMPDIR", tmp);
    tool.setProcessEnvironment(env);
    tool.start(zvtest::binDir() + "/kxtool", {"record", "--seconds", "600", "--size", "320x240", "--click-at", "0.2",
                                              out + "/REC_played.mp4"});
    ASSERT_TRUE(tool.waitForStarted(20000));
    // Killed once some of it plays: its first fragment is in the file.
    ZV_WAIT_TRUE_FOR(hasFragments(out + "/REC_played.mp4"), 60000);
    ::kill(pid_t(tool.processId()), SIGKILL);
    ASSERT_TRUE(tool.waitForFinished(20000));
    ASSERT_EQ(1, entries(tmp).size()) << "the tool's folder for its click sound";

    const QStringList left = entries(out);
    QStringList made;
    for (const QString& name : left)
        if (name.startsWith(".zvtag-song.mp4.") || name.startsWith(".export.mp4."))
            made << name;
    ASSERT_EQ(2, made.size()) << left.join(' ').toStdString();
    for (const QString name : {"export.mp4", "REC_cut.mp4", "REC_cut.webm", "REC_cut.flv", "REC_played.mp4"})
        ASSERT_TRUE(left.contains(name)) << name.toStdString();

    // A leftover of the program's and a file of the user's, both held open by another
    // user's process: kept.
    std::unique_ptr<zvtest::HeldByNobody> holder, otherHolder;
    QString heldLeftover;
    if (::geteuid() == 0) {
        runKilledHalfWay({"tag", out + "/song.mp4"});
        for (const QString& name : entries(out))
            if (name.startsWith(".zvtag-song.mp4.") && !made.contains(name))
                heldLeftover = out + "/" + name;
        ASSERT_FALSE(heldLeftover.isEmpty());
        holder = std::make_unique<zvtest::HeldByNobody>(heldLeftover);
        otherHolder = std::make_unique<zvtest::HeldByNobody>(out + "/.heldother.mp4.Xy12Ac");
        ASSERT_TRUE(holder->held() && otherHolder->held()) << "could not hold files open as the user nobody";
    } else {
        std::printf("[  NOTE    ] not root: the rows held open by another user's process are left out\n");
    }

    const QString history = dir.filePath("RecordHistory.xml");
    QObject context;
    zvStartRecordingRecovery(&context, {out}, history, QDateTime::currentDateTime().addSecs(1));
    // Listed last, by the worker's final step.
    ZV_WAIT_TRUE(zvtest::readFile(history).contains("REC_played.mp4"));
    holder.reset();
    otherHolder.reset();

    QStringList expected = {"REC_played.mp4", "song.mp4"};
    for (const QString& f : users)
        if (f.startsWith(out))
            expected << QFileInfo(f).fileName();
    if (!heldLeftover.isEmpty())
        expected << QFileInfo(heldLeftover).fileName();
    expected.sort();
    EXPECT_EQ(expected.join(' ').toStdString(), entries(out).join(' ').toStdString());
    EXPECT_EQ(".IMG_0001.jpg.edited", entries(snaps).join(' ').toStdString());
    for (const QString& f : users)
        EXPECT_EQ("the user's", zvtest::readFile(f).toStdString()) << f.toStdString();
    EXPECT_EQ("", entries(tmp).join(' ').toStdString()) << "the tool's click sound and its folder";
    EXPECT_TRUE(zvtest::readBytes(out + "/song.mp4") == zvtest::readBytes(source)) << "the tag write never reached it";
}
