// What the program made is recorded before it is used; a later start removes only what a
// record proves was made by a run that has ended, as it was made, and held by no one.
#include "KXMadeFiles.h"
#include "KXSafeWrite.h"
#include "ZvTestSupport.h"

#include <QDir>
#include <QThread>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Records each (kind, path) from a process that has ended when this returns; a kind "cN"
// is a recording whose first N bytes are its header.
bool recordByEndedRun(const QList<QPair<QString, QString>>& files)
{
    QStringList args;
    for (const auto& f : files)
        args << f.first << f.second;
    const zvtest::RunResult r = zvtest::run(zvtest::binDir() + "/zv_made_file_maker", args);
    EXPECT_EQ(0, r.exitCode) << r.err.constData();
    return r.exitCode == 0;
}

// Last changed an hour ago (or ahead, for a negative age), without following a link.
bool aged(const QString& path, int secondsAgo = 3600)
{
    const timespec t{time(nullptr) - secondsAgo, 0};
    const timespec times[2] = {t, t};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

timespec madeNow()
{
    timespec t;
    ::clock_gettime(CLOCK_REALTIME, &t);
    return t;
}

QSet<QString> recordKeys()
{
    const QString folder = QString::fromStdString(kxmade::folder(false));
    const QStringList names = folder.isEmpty() ? QStringList() : QDir(folder).entryList(QDir::Files | QDir::Hidden);
    return QSet<QString>(names.begin(), names.end());
}

// A set as one sorted line, for readable failures.
std::string listed(const QSet<QString>& set)
{
    QStringList list(set.begin(), set.end());
    list.sort();
    return list.join(' ').toStdString();
}

QString keyOf(const QString& path) { return QString::fromStdString(kxmade::keyOf(QFile::encodeName(path).toStdString())); }

QSet<QString> removedBy(const timespec& before)
{
    QSet<QString> removed;
    for (const std::string& p : kxmade::sweep(before))
        removed.insert(QFileInfo(QString::fromStdString(p)).fileName());
    return removed;
}

class MadeFiles : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        out = homePath() + "/out";
        ASSERT_TRUE(QDir().mkpath(out));
    }
    QString at(const QString& name) const { return out + "/" + name; }
    QString out;
};

} // namespace

TEST_F(MadeFiles, ALaterStartTakesOnlyWhatARecordProvesAnEndedRunMade)
{
    struct Row
    {
        const char* name;
        char kind; // 0: never recorded
        bool removed;
        const char* bytes = "made";
        int header = -1; // a recording's header bytes, when its writer noted them
    };
    const bool root = ::geteuid() == 0;
    QList<Row> rows = {
        {".clip.mp4.Ab12Cd", 't', true},     // a conversion's or a tag write's copy
        {".notes.mp4.AbC123", 0, false},     // named like one, but the user's
        {".swap.mp4.Zz99Yy", 't', false},    // another file under the recorded name now
        {".fresh.mp4.Fr35hh", 't', false},   // changed after this start
        {".gone.mp4.Go12ne", 't', false},    // removed meanwhile: only its record goes
        {"export.mp4", 'r', true},           // a reservation left empty
        {"written.mp4", 'r', false},         // a reservation someone wrote into
        {"unmarked.mp4", 'r', false},        // an empty file without a reservation's mark
        {"kxtool-Ab12Cd", 'd', true},        // a temporary folder with only its own file
        {"kxtool-Ab12Cd/.click.wav.Ab12Cd", 't', true},
        {"kxtool-Cd34Ef", 'd', false},       // one that holds a file of the user's
        {"kxtool-Cd34Ef/mine.txt", 0, false},
        // Records with a file's true identity that prove nothing more: named as the user
        // names files, or a folder the tool never names so.
        {"notes.txt", 't', false},
        {"Clips", 'd', false},
        // Recordings: only one that holds no byte past its header goes, whether it opens or not.
        {"REC_header.webm", 'c', true, "head", 4},
        {"REC_nothing.mp4", 'c', true, ""},  // killed before its header was written
        {"REC_more.mp4", 'c', false, "head and more", 4},
        {"REC_unnoted.mkv", 'c', false},     // its header's size never noted: kept
        {"REC_unmarked.mp4", 'c', false, ""}, // empty, but without a recording's mark
    };
    // More folders with their own file: whichever record the sweep meets first,
    // emptying a folder must not make it look used since.
    static const char* const more[][2] = {{"kxtool-Gh56Ij", "kxtool-Gh56Ij/.click.wav.Gh56Ij"},
                                          {"kxtool-Kl78Mn", "kxtool-Kl78Mn/.click.wav.Kl78Mn"},
                                          {"kxtool-Op90Qr", "kxtool-Op90Qr/.click.wav.Op90Qr"},
                                          {"kxtool-St12Uv", "kxtool-St12Uv/.click.wav.St12Uv"},
                                          {"kxtool-Wx34Yz", "kxtool-Wx34Yz/.click.wav.Wx34Yz"}};
    for (const auto& m : more)
        rows << Row{m[0], 'd', true} << Row{m[1], 't', true};
    if (root) {
        rows << Row{".held.mp4.He12ld", 't', false}   // held open by another user's process
             << Row{".given.mp4.Gi12ve", 't', false}; // given to another user
    }
    QList<QPair<QString, QString>> recorded;
    for (const Row& r : rows) {
        const QString path = at(r.name);
        if (r.kind == 'd')
            ASSERT_TRUE(QDir().mkpath(path));
        else
            ASSERT_TRUE(zvtest::writeFile(path, r.kind == 'r' ? QByteArray() : QByteArray(r.bytes)));
        if (r.kind)
            recorded << qMakePair(QString(QChar(r.kind)) + (r.header >= 0 ? QString::number(r.header) : QString()), path);
    }
    ASSERT_TRUE(recordByEndedRun(recorded));
    for (const char* unmarked : {"unmarked.mp4", "REC_unmarked.mp4"})
        ::removexattr(QFile::encodeName(at(unmarked)).constData(),
                      unmarked[0] == 'R' ? kxmade::kRecordingMark : kxmade::kReservationMark);
    // One this very process made: its maker runs, whatever its age.
    const QString ours = at(".ours.mp4.Ou12rs");
    ASSERT_TRUE(zvtest::writeFile(ours, "this run's"));
    ASSERT_FALSE(kxmade::note(QFile::encodeName(ours).toStdString(), kxmade::Kind::Temporary).empty());

    // What happened to them since.
    const QString swapped = at(".swap.new");
    ASSERT_TRUE(zvtest::writeFile(swapped, "the user's own"));
    ASSERT_EQ(0, ::rename(QFile::encodeName(swapped).constData(), QFile::encodeName(at(".swap.mp4.Zz99Yy")).constData()));
    ASSERT_TRUE(QFile::remove(at(".gone.mp4.Go12ne")));
    ASSERT_TRUE(zvtest::writeFile(at("written.mp4"), "an export's data"));
    if (root) {
        ASSERT_EQ(0, ::chown(QFile::encodeName(at(".given.mp4.Gi12ve")).constData(), 65534, 65534));
    }
    for (const Row& r : rows) {
        if (QFileInfo::exists(at(r.name))) {
            ASSERT_TRUE(aged(at(r.name))) << r.name;
        }
    }
    ASSERT_TRUE(aged(ours));
    ASSERT_TRUE(aged(at(".fresh.mp4.Fr35hh"), -3600));
    std::unique_ptr<zvtest::HeldByNobody> holder;
    if (root) {
        holder = std::make_unique<zvtest::HeldByNobody>(at(".held.mp4.He12ld"));
        ASSERT_TRUE(holder->held()) << "could not hold a file open as the user nobody";
        struct stat st;
        ASSERT_EQ(0, ::stat(QFile::encodeName(at(".held.mp4.He12ld")).constData(), &st));
        EXPECT_EQ(kxmade::Held::Yes, kxmade::heldOpenByAnyProcess(st.st_dev, st.st_ino));
    } else {
        std::printf("[  NOTE    ] not root: the rows held open and given away by another user are left out\n");
    }

    const QSet<QString> removed = removedBy(madeNow());
    holder.reset();

    QSet<QString> expected;
    for (const Row& r : rows) {
        if (r.removed) {
            expected.insert(QFileInfo(r.name).fileName());
            EXPECT_FALSE(QFileInfo::exists(at(r.name))) << r.name;
        } else if (QString(r.name) != ".gone.mp4.Go12ne") {
            EXPECT_TRUE(QFileInfo::exists(at(r.name))) << r.name;
        }
    }
    EXPECT_EQ(listed(expected), listed(removed));
    EXPECT_EQ(QString("the user's own"), zvtest::readFile(at(".swap.mp4.Zz99Yy")));
    EXPECT_TRUE(QFileInfo::exists(ours));

    // Records stay only where a later start may still take the file.
    QSet<QString> stay = {keyOf(at(".fresh.mp4.Fr35hh")), keyOf(at("kxtool-Cd34Ef")), keyOf(ours),
                          keyOf(at("REC_more.mp4")), keyOf(at("REC_unnoted.mkv"))};
    if (root)
        stay.insert(keyOf(at(".held.mp4.He12ld")));
    EXPECT_EQ(listed(stay), listed(recordKeys()));

    // The recordings kept are left for whoever finishes them, while still the files made.
    QStringList left;
    for (const kxmade::LeftRecording& l : kxmade::leftRecordings(madeNow())) {
        left << QFileInfo(QString::fromStdString(l.path)).fileName();
        EXPECT_TRUE(kxmade::stillLeft(l)) << l.path;
    }
    EXPECT_EQ("REC_more.mp4 REC_unnoted.mkv", left.join(' ').toStdString());
    const std::vector<kxmade::LeftRecording> before = kxmade::leftRecordings(madeNow());
    ASSERT_EQ(2u, before.size());
    const QString replaced = at("REC_more.new");
    ASSERT_TRUE(zvtest::writeFile(replaced, "the user's own"));
    ASSERT_EQ(0, ::rename(QFile::encodeName(replaced).constData(), QFile::encodeName(at("REC_more.mp4")).constData()));
    EXPECT_FALSE(kxmade::stillLeft(before[0]));
    EXPECT_TRUE(kxmade::stillLeft(before[1]));
    kxmade::forget(before[1].key);
    EXPECT_FALSE(kxmade::stillLeft(before[1]));
    EXPECT_TRUE(kxmade::leftRecordings(madeNow()).empty());
    if (root) {
        const QSet<QString> again = removedBy(madeNow());
        EXPECT_EQ(".held.mp4.He12ld", listed(again)) << "taken once nobody holds it";
    }
}

TEST_F(MadeFiles, NothingIsRecordedOrTakenWhereAnotherUserCouldWrite)
{
    const QString left = at(".left.mp4.Le12ft");
    ASSERT_TRUE(zvtest::writeFile(left, "left by a killed run"));
    ASSERT_TRUE(recordByEndedRun({{"t", left}}));
    ASSERT_TRUE(aged(left));
    const QString records = QString::fromStdString(kxmade::folder(false));
    ASSERT_EQ(homePath() + "/.local/state/zenvora/made-files", records);
    const QByteArray recordsName = QFile::encodeName(records);
    const QString spare = at("spare");
    ASSERT_TRUE(zvtest::writeFile(spare, ""));
    const std::string spareName = QFile::encodeName(spare).toStdString();
    // A record that does not parse proves nothing: dropped, with its file kept.
    ASSERT_TRUE(zvtest::writeFile(records + "/1-2", "not a record"));

    ASSERT_EQ(0, ::chmod(recordsName.constData(), 0733));
    EXPECT_EQ("", kxmade::note(spareName, kxmade::Kind::Temporary));
    EXPECT_EQ("", listed(removedBy(madeNow())));
    ASSERT_EQ(0, ::chmod(recordsName.constData(), 0700));

    const QString own = homePath() + "/.local/state/zenvora";
    ASSERT_TRUE(QDir().rename(own, own + "-elsewhere"));
    ASSERT_TRUE(QFile::link(own + "-elsewhere", own));
    EXPECT_EQ("", kxmade::folder(false));
    EXPECT_EQ("", kxmade::note(spareName, kxmade::Kind::Temporary));
    EXPECT_EQ("", listed(removedBy(madeNow())));
    EXPECT_TRUE(QFileInfo::exists(left));

    ASSERT_TRUE(QFile::remove(own));
    ASSERT_TRUE(QDir().rename(own + "-elsewhere", own));
    EXPECT_EQ(".left.mp4.Le12ft", listed(removedBy(madeNow()))) << "the record itself was good";
    EXPECT_FALSE(QFileInfo::exists(records + "/1-2"));
    EXPECT_TRUE(QFileInfo::exists(spare));
}

// Records that name files of the user's (stale, damaged, or written by another program)
// with nothing more than a path, or with the files' true identity: none proves a name
// its maker gives, in a folder the program wrote into, so none takes a file.
TEST_F(MadeFiles, RecordsProvingNoMoreThanAPathOrAnIdentityTakeNothing)
{
    const QString elsewhere = homePath() + "/Work";
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const auto in = [&](const char* name) { return elsewhere + "/" + name; };
    // A real leftover in `out` puts it on the list of folders written into.
    const QString left = at(".left.mp4.Le12ft");
    ASSERT_TRUE(recordByEndedRun({{"p", left}}));
    struct Forged
    {
        const char* kind;
        QString path;
        QString target;
    };
    const QList<Forged> forged = {
        {"p", at("thesis.txt"), {}},                   // a path, nothing more
        {"p", at("REC_1.mp4"), at("REC_1.mp4")},       // not a name the road gives
        {"p", at(".thesis.txt.Ab12Cd"), at("other.txt")}, // the road's name for another file
        {"p", in(".notes.txt.Zz99Yy"), in("notes.txt")}, // in a folder never written into
        {"t", at("thesis.txt"), {}},                   // the file's true identity
        {"t", in(".x.mp4.Ab12Cd"), {}},
        {"r", at("empty.txt"), {}},                    // no reservation's mark
        {"c999", at("REC_1.mp4"), {}},                 // no recording's mark
        {"d", at("Clips"), {}},                        // not a name the tool gives its folders
        {"d", in("kxtool-Ab12Cd"), {}},
    };
    QMap<QString, QByteArray> files;
    for (const QString& f : {at("thesis.txt"), at("REC_1.mp4"), at(".thesis.txt.Ab12Cd"), in(".notes.txt.Zz99Yy"),
                             in("notes.txt"), in(".x.mp4.Ab12Cd")})
        files.insert(f, "the user's " + QFileInfo(f).fileName().toUtf8());
    files.insert(at("empty.txt"), QByteArray());
    for (auto it = files.begin(); it != files.end(); ++it)
        ASSERT_TRUE(zvtest::writeFile(it.key(), it.value()));
    for (const QString& f : {at("Clips"), in("kxtool-Ab12Cd")})
        ASSERT_TRUE(QDir().mkpath(f));
    for (const Forged& f : forged) {
        QStringList args = {"--forge", f.kind, f.path};
        if (!f.target.isEmpty())
            args << f.target;
        ASSERT_EQ(0, zvtest::run(zvtest::binDir() + "/zv_made_file_maker", args).exitCode) << f.path.toStdString();
    }
    for (const QString& f : QStringList(files.keys()) + QStringList{left, at("Clips"), in("kxtool-Ab12Cd")})
        ASSERT_TRUE(aged(f)) << f.toStdString();

    EXPECT_EQ(".left.mp4.Le12ft", listed(removedBy(madeNow())));
    for (auto it = files.begin(); it != files.end(); ++it)
        EXPECT_TRUE(zvtest::readBytes(it.key()) == it.value()) << it.key().toStdString();
    EXPECT_TRUE(QFileInfo(at("Clips")).isDir());
    EXPECT_TRUE(QFileInfo(in("kxtool-Ab12Cd")).isDir());
    EXPECT_TRUE(recordKeys().isEmpty()) << "records that prove nothing stay: " << listed(recordKeys());
}

// The write road records its temporary file before the file exists: one a kill left at
// any point after it was made goes at the next start; a file that was there before the
// record (the user's, under the same name) stays, and so does one a running process made.
TEST_F(MadeFiles, TemporaryFilesRecordedBeforeTheyExistAreTakenOnlyWhenMadeAfterTheirRecord)
{
    const QString made = at(".settings.xml.Ab12Cd");
    const QString theirs = at(".photo.jpg.Xy34Zw");
    const QString never = at(".never.xml.No12ne");
    ASSERT_TRUE(zvtest::writeFile(theirs, "the user's"));
    ASSERT_TRUE(aged(theirs));
    // Birth and change times are stamped at the kernel's tick: the record comes a tick later.
    QThread::msleep(20);
    ASSERT_TRUE(recordByEndedRun({{"p", made}, {"q", theirs}, {"q", never}}));
    ASSERT_TRUE(QFileInfo::exists(made));
    ASSERT_TRUE(aged(made, 60)); // older than this start, made after its record all the same
    const int recordsBefore = recordKeys().size();
    EXPECT_EQ(3, recordsBefore) << listed(recordKeys());
    const QSet<QString> removed = removedBy(madeNow());
    EXPECT_EQ(QSet<QString>{QFileInfo(made).fileName()}, removed);
    EXPECT_FALSE(QFileInfo::exists(made));
    EXPECT_EQ("the user's", zvtest::readFile(theirs));
    EXPECT_TRUE(recordKeys().isEmpty()) << "records of files gone or not ours stay: " << listed(recordKeys());
}

// A write of the road that fails leaves neither its file nor its record; one that
// succeeds leaves only the file.
TEST_F(MadeFiles, TheWriteRoadLeavesNoRecordBehind)
{
    const std::string target = QFile::encodeName(at("list.xml")).toStdString();
    int error = 0;
    ASSERT_TRUE(kxsafe::writeFile(target, "whole", 5, {}, &error)) << kxsafe::reasonText(error);
    EXPECT_EQ("whole", zvtest::readFile(at("list.xml")));
    {
        kxsafe::Writer w;
        ASSERT_TRUE(w.open(target));
        ASSERT_TRUE(w.write("half", 4));
        EXPECT_EQ(1, recordKeys().size()) << "recorded while it is written";
        w.fail(ENOSPC);
        EXPECT_FALSE(w.commit());
        EXPECT_EQ(ENOSPC, w.error());
        EXPECT_NE(std::string::npos, w.reason().find("no space"));
    }
    EXPECT_EQ("whole", zvtest::readFile(at("list.xml")));
    EXPECT_EQ(QStringList{"list.xml"}, QDir(out).entryList(QDir::Files | QDir::Hidden));
    EXPECT_TRUE(recordKeys().isEmpty()) << listed(recordKeys());
    // Onto itself by another name: refused before anything is made.
    ASSERT_TRUE(QFile::link(at("list.xml"), at("link.xml")));
    ASSERT_EQ(0, ::link(QFile::encodeName(at("list.xml")).constData(), QFile::encodeName(at("hard.xml")).constData()));
    for (const char* name : {"list.xml", "link.xml", "hard.xml"}) {
        EXPECT_FALSE(kxsafe::writeFile(QFile::encodeName(at(name)).toStdString(), "x", 1, {target}, &error)) << name;
        EXPECT_EQ(int(kxsafe::IsSource), error) << name;
    }
    EXPECT_EQ("whole", zvtest::readFile(at("list.xml")));
}
