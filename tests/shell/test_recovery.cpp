// Recordings a killed run left behind: which files are taken, and what is done to them;
// and what the start-up cleanup removes of what killed runs left.
#include "ZvRecordingRecovery.h"
#include "ZvTestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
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

bool setModified(const QString& path, const QDateTime& when)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.setFileTime(when, QFileDevice::FileModificationTime);
}

bool hasFragments(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.readAll().contains("moof");
}

// The engine's recording tool (synthetic pictures and a tone), killed with SIGKILL once
// `ms` of recording time were taken and the file holds some of it (an MP4 its first fragment).
bool recordAndKill(const QString& path, const QStringList& options, int ms = 3000)
{
    QProcess tool;
    tool.start(zvtest::binDir() + "/kxtool", QStringList{"record", "--seconds", "600", "--size", "320x240", "--tone",
                                                         "--progress"} + options + QStringList{path});
    if (!tool.waitForStarted(20000))
        return false;
    const QByteArray mark = QString("recorded %1 ms").arg(ms).toUtf8();
    QByteArray out;
    QElapsedTimer t;
    t.start();
    bool ready = false;
    while (!ready && t.elapsed() < 60000 && tool.state() == QProcess::Running) {
        tool.waitForReadyRead(100);
        out += tool.readAllStandardOutput();
        ready = out.contains(mark) && QFileInfo(path).size() > 100000 && (!path.endsWith(".mp4") || hasFragments(path));
    }
    if (tool.state() == QProcess::Running)
        ::kill(pid_t(tool.processId()), SIGKILL);
    tool.waitForFinished(20000);
    if (!ready)
        std::fprintf(stderr, "%s: %s\n", QFile::encodeName(path).constData(), tool.readAllStandardError().constData());
    return ready;
}

// One start-up pass in a process of its own (zv_recovery_run), as a user who cannot read
// another's files: as root, without the rights that pass over a file's permission bits.
QString recoveryPass(const QString& history, const QStringList& options = {})
{
    QString program = zvtest::binDir() + "/zv_recovery_run";
    QStringList args = options + QStringList{history};
    if (::geteuid() == 0) {
        args = QStringList{"--bounding-set=-dac_override,-dac_read_search", program} + args;
        program = "setpriv";
    }
    const zvtest::RunResult r = zvtest::run(program, args, 120000);
    EXPECT_EQ(0, r.exitCode) << r.err.constData();
    return QString::fromUtf8(r.out);
}

// Where the last packets end, less where the file starts: what a file holds.
double heldSecondsOf(const QString& file)
{
    double end = -1;
    const zvtest::RunResult r = zvtest::run(
        "ffprobe", {"-v", "error", "-show_entries", "packet=pts_time,duration_time", "-of", "csv=p=0", file}, 60000);
    for (const QByteArray& line : r.out.split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(',');
        if (f.size() >= 2 && f[0] != "N/A")
            end = qMax(end, f[0].toDouble() + f[1].toDouble());
    }
    return end;
}

QString historyValue(const QString& history, const QString& file, const char* attribute)
{
    return QString::fromUtf8(zvtest::run("xmllint", {"--xpath", QString("string(/ROOTITEM/HISTORY_ITEM[@FilePath='%1']/@%2)")
                                                                    .arg(file, attribute),
                                                     history},
                                         10000)
                                 .out)
        .trimmed();
}

} // namespace

// What a start does with recordings in the output folder: only those the program's record
// says a killed run of it made are touched; one that holds anything past its header is
// never removed, whether or not it opens now, and one that plays is finished and listed.
TEST(CutOffRecordings, OnlyRecordedOnesAreTakenAndNoneThatHoldsDataIsRemoved)
{
    for (const char* tool : {"ffmpeg", "ffprobe", "xmllint"})
        ZV_REQUIRE_PROGRAM(tool);
    if (::geteuid() == 0)
        ZV_REQUIRE_PROGRAM("setpriv");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath("Videos"), history = dir.filePath("RecordHistory.xml");
    ASSERT_TRUE(QDir().mkpath(out));
    const auto at = [&](const char* name) { return out + "/" + name; };

    // Killed with pictures and sound in them.
    for (const char* name : {"REC_plays.mp4", "REC_zeroed.mp4", "REC_zeroed.mkv", "REC_locked.webm", "REC_sound.flac"}) {
        const QString format = QFileInfo(name).suffix() == "mkv" ? "matroska" : QFileInfo(name).suffix();
        const QStringList codecs = format == "flac" ? QStringList{"--vcodec", "-1", "--acodec", "86028"}
                                                    : QStringList{"--vcodec", "0", "--acodec", "0"};
        ASSERT_TRUE(recordAndKill(at(name), QStringList{"--format", format} + codecs)) << name;
    }
    // Killed before anything past the header reached them; one emptied since.
    for (const char* name : {"REC_header.flv", "REC_empty.webm"})
        runKilledHalfWay({"record", at(name), QFileInfo(name).suffix()});
    ASSERT_TRUE(QFile::resize(at("REC_empty.webm"), 0));
    // Their first bytes wiped: no one can open them any more, but all they hold is there.
    for (const char* name : {"REC_zeroed.mp4", "REC_zeroed.mkv"}) {
        QFile f(at(name));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.write(QByteArray(64, '\0')) == 64);
    }
    ASSERT_TRUE(QFile::setPermissions(at("REC_locked.webm"), QFileDevice::Permissions()));
    // The user's own, named as the program names recordings and dated days back: made by
    // ffmpeg, cut off in their own ways (fragments; a pipe, so no index or length).
    const QString userMp4 = at("REC_20261213070707070.mp4"), userMkv = at("REC_20261213070808080.mkv");
    ASSERT_TRUE(makeMedia(userMp4, {"-movflags", "frag_keyframe+empty_moov", "-c:v", "libx264", "-g", "10"}));
    const zvtest::RunResult piped = zvtest::run(
        "sh", {"-c", "ffmpeg -v error -f lavfi -i testsrc=size=160x120:rate=25 -t 2 -c:v libx264 -f matroska - > \"$0\"",
               userMkv});
    ASSERT_EQ(0, piped.exitCode) << piped.err.constData();
    for (const QString& f : {userMp4, userMkv})
        ASSERT_TRUE(setModified(f, QDateTime::currentDateTime().addDays(-3)));

    QHash<QString, QByteArray> bytes;
    for (const QString& name : QDir(out).entryList(QDir::Files))
        bytes[name] = ::geteuid() == 0 || name != "REC_locked.webm" ? zvtest::readBytes(out + "/" + name) : QByteArray();
    const auto unchanged = [&](const QString& name) { return zvtest::readBytes(out + "/" + name) == bytes.value(name); };

    // Near the open-files limit, whatever fails to open is kept: nothing with data goes.
    for (int free = 0; free <= 3; ++free) {
        SCOPED_TRACE(free);
        const QString pass = recoveryPass(history, {"--free-descriptors", QString::number(free)});
        for (const char* name : {"REC_plays.mp4", "REC_zeroed.mp4", "REC_zeroed.mkv", "REC_locked.webm", "REC_sound.flac"})
            EXPECT_TRUE(QFileInfo(at(name)).size() > 0) << name << "\n" << pass.toStdString();
    }

    const QString pass = recoveryPass(history);
    EXPECT_FALSE(QFileInfo::exists(at("REC_header.flv"))) << pass.toStdString();
    EXPECT_FALSE(QFileInfo::exists(at("REC_empty.webm"))) << pass.toStdString();
    for (const char* name : {"REC_zeroed.mp4", "REC_zeroed.mkv", "REC_20261213070707070.mp4", "REC_20261213070808080.mkv"}) {
        EXPECT_TRUE(unchanged(name)) << name;
        EXPECT_EQ("", historyValue(history, at(name), "FilePath")) << name << " listed";
    }
    EXPECT_TRUE(QFileInfo::exists(at("REC_locked.webm")));
    EXPECT_EQ("", historyValue(history, at("REC_locked.webm"), "FilePath"));
    // The ones that play are finished and listed with the length they hold.
    for (const char* name : {"REC_plays.mp4", "REC_sound.flac"}) {
        EXPECT_EQ("Recovered", historyValue(history, at(name), "Category")) << name << "\n" << pass.toStdString();
        const double held = heldSecondsOf(at(name));
        EXPECT_GE(held, 1.5) << name;
        EXPECT_NEAR(held * 1e6, historyValue(history, at(name), "Duration").toDouble(), 500000.0) << name;
        EXPECT_EQ("", QString::fromUtf8(zvtest::run("ffmpeg", {"-v", "error", "-i", at(name), "-f", "null", "-"}).err)) << name;
    }
    EXPECT_FALSE(hasFragments(at("REC_plays.mp4")));

    // Kept with its record: once it can be read, the next start finishes and lists it; the
    // wiped ones are looked at again and kept again.
    ASSERT_TRUE(QFile::setPermissions(at("REC_locked.webm"), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QString again = recoveryPass(history);
    EXPECT_EQ("Recovered", historyValue(history, at("REC_locked.webm"), "Category")) << again.toStdString();
    EXPECT_TRUE(unchanged("REC_zeroed.mp4") && unchanged("REC_zeroed.mkv"));
    EXPECT_EQ(3, zvtest::readFile(history).count("<HISTORY_ITEM")) << "each listed once";
}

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
    zvStartRecordingRecovery(&context, history, QDateTime::currentDateTime().addSecs(1));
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
