/*
 * Runs QDownloadUnzipClass against a local server and checks the end state, the error code, the
 * requests sent and the files left on disk. The fixture serves a 300000-byte payload; job()
 * describes a download, seedTmp() plants a partial file, and runJob() starts the job and collects
 * its signals until it ends. Data first goes to the target name plus "_tmp", and the target itself
 * appears only on success. The server's request log shows which Range header was really sent.
 */
#include "AnalyticsTestUtil.h"

#include "QDownloadUnzipClass.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <csignal>
#include <sys/resource.h>

namespace {

QByteArray md5Hex(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
}

// Inverts every byte, so a file written through it is recognisably transformed.
class InvertDelegate : public QBaseDownloadDataDelegate
{
public:
    void inputData(const char* data, unsigned length) override
    {
        // Inverting 0x0F gives 0xF0. Output is as long as input, so the file size does not change,
        // only the bytes and the checksum.
        for (unsigned i = 0; i < length; ++i)
            m_ready.append(char(~data[i]));
    }
    const char* outputData(unsigned& length) override
    {
        length = unsigned(m_ready.size());
        // The pointer refers to m_ready itself and holds only until the next inputData() or
        // consumeOutput().
        return m_ready.constData();
    }
    // Drops only the bytes the caller reports as taken, so a partial write leaves the rest for the
    // next outputData().
    void consumeOutput(unsigned length) override { m_ready.remove(0, int(length)); }
    void finishInput() override { ++finished; }
    void beginInput() override { ++begun; }
    int begun = 0;
    int finished = 0;

private:
    QByteArray m_ready;
};

class DownloadTest : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        ZV_REQUIRE_PROGRAM("python3");
        m_served = homePath() + "/served";
        QDir().mkpath(m_served);
        // The fixed seed gives the same bytes on every run. Varied content makes a block written
        // at the wrong offset show up, which a uniform fill would hide.
        QRandomGenerator gen(42);
        m_payload.resize(300000);
        for (int i = 0; i < m_payload.size(); ++i)
            m_payload[i] = char(gen.bounded(256));
        zvtest::writeFile(m_served + "/payload.bin", m_payload);
        // A new server for each test means a new request log, so rangeOfLastGet() cannot pick up a
        // request from an earlier test.
        m_server = std::make_unique<antest::LocalServer>(m_served);
        ASSERT_TRUE(m_server->ok());
        m_target = homePath() + "/downloads/payload.bin";
    }
    void TearDown() override
    {
        m_server.reset();
        TempHomeTest::TearDown();
    }

    struct Outcome
    {
        QList<int> finished;
        QList<int> progressStates;
        // Stays at -1 if no progress signal arrives, which differs from a reported 0.
        double lastProgress = -1;
    };

    // Runs one job to its end and gathers the signals it sent.
    Outcome runJob(QDownloadUnzipClass& dl, QBaseDownloadInfo& info, bool resume)
    {
        Outcome out;
        // The lambdas capture locals by reference. The receiver is declared after them and so
        // destroyed first, which cuts the connections before the captured data goes away. As
        // context object it also makes signals from another thread arrive through this thread's
        // event loop, which waitUntil() keeps running.
        QObject receiver;
        QObject::connect(&dl, &QDownloadUnzipClass::signalFinished, &receiver,
                         [&](KXDownloadState s, const QBaseDownloadInfo* job) {
                             EXPECT_EQ(job, &info);
                             out.finished << s;
                         });
        QObject::connect(&dl, &QDownloadUnzipClass::signalProgress, &receiver,
                         [&](double p, KXDownloadState s, const QBaseDownloadInfo*) {
                             out.progressStates << s;
                             out.lastProgress = p;
                         });
        EXPECT_TRUE(dl.StartDownload(&info, resume));
        EXPECT_TRUE(antest::waitUntil([&] { return !out.finished.isEmpty(); }, 30000));
        // Waiting for the job and handling events once more collects signals that are still
        // queued, so a one-entry list in out.finished also rules out a repeated end signal.
        dl.wait();
        QCoreApplication::processEvents();
        return out;
    }

    // The job is returned by value, but StartDownload() takes its address and the signals carry
    // that same address. The caller must keep it in a variable that lasts as long as the download.
    QBaseDownloadInfo job(const QString& path, const QString& md5 = QString())
    {
        QBaseDownloadInfo info;
        info.url = m_server->url(path);
        info.filePath = m_target;
        info.md5 = md5;
        return info;
    }
    void seedTmp(const QByteArray& data)
    {
        QDir().mkpath(QFileInfo(m_target).absolutePath());
        zvtest::writeFile(m_target + "_tmp", data);
    }
    // Looks at the last request of whatever kind, so after a redirect it reports the final one.
    // With no request at all it returns a null string.
    QString rangeOfLastGet() const
    {
        const auto seen = m_server->requests();
        return seen.isEmpty() ? QString() : seen.last().header("Range");
    }

    QString m_served;
    QByteArray m_payload;
    std::unique_ptr<antest::LocalServer> m_server;
    QString m_target;
};

} // namespace

TEST_F(DownloadTest, ResumeAsksForTheRestAndAppends)
{
    // Offsets in a Range header start at 0, so the length of the part is also the first missing
    // byte: "bytes=123457-" asks for the remaining 176543 of 300000.
    const qint64 seeded = 123457;
    seedTmp(m_payload.left(seeded));
    QDownloadUnzipClass dl;
    dl.setNeedUncompress(false);
    QBaseDownloadInfo info = job("/files/payload.bin", md5Hex(m_payload).toUpper()); // hex case does not matter
    const Outcome out = runJob(dl, info, true);
    EXPECT_EQ(out.finished, QList<int>{KXDownloadStateDone});
    EXPECT_EQ(out.progressStates.last(), KXDownloadStateDone);
    EXPECT_TRUE(out.progressStates.contains(KXDownloadStateDownloaded));
    // Without unpacking, progress stops at 95 or below even though the state is Done; the unzip
    // test reaches 100.
    EXPECT_LE(out.lastProgress, 95.0);
    EXPECT_EQ(dl.downloadErrorCode(), 0);
    EXPECT_EQ(rangeOfLastGet(), "bytes=123457-");
    EXPECT_EQ(QDownloadUnzipClass::getMd5String(m_target), QString(md5Hex(m_payload)));
    EXPECT_FALSE(QFileInfo::exists(m_target + "_tmp"));
    double total = 0, done = 0;
    dl.getDownloadSize(total, done);
    // Both figures cover the whole file, including the bytes that were already on disk.
    EXPECT_EQ(total, double(m_payload.size()));
    EXPECT_EQ(done, double(m_payload.size()));
}

TEST_F(DownloadTest, AServerIgnoringRangeStillGivesTheRightFile)
{
    seedTmp(QByteArray(5000, 'x')); // wrong bytes that must not survive
    QDownloadUnzipClass dl;
    dl.setNeedUncompress(false);
    QBaseDownloadInfo info = job("/norange/payload.bin", md5Hex(m_payload));
    const Outcome out = runJob(dl, info, true);
    EXPECT_EQ(out.finished, QList<int>{KXDownloadStateDone});
    EXPECT_EQ(rangeOfLastGet(), "bytes=5000-");
    // The answer holds the whole file, so it has to replace the old part. Appending would give
    // 305000 bytes.
    EXPECT_EQ(zvtest::readBytes(m_target), m_payload);
}

TEST_F(DownloadTest, StartingAfreshDropsAnOldPartAndRedirectsAreFollowed)
{
    seedTmp(QByteArray(5000, 'x'));
    QDownloadUnzipClass dl;
    dl.setNeedUncompress(false);
    QBaseDownloadInfo info = job("/redirect/payload.bin");
    const Outcome out = runJob(dl, info, false);
    EXPECT_EQ(out.finished, QList<int>{KXDownloadStateDone});
    // The old part is still on disk, but with resume off no Range header may be sent.
    EXPECT_EQ(rangeOfLastGet(), "");
    EXPECT_EQ(zvtest::readBytes(m_target), m_payload);
}

TEST_F(DownloadTest, FailuresEndInTheFailedStateWithACode)
{
    struct Case
    {
        QString path;
        QString md5;
        QByteArray seed;
        int error;
    };
    // A non-empty seed also switches resume on. The checksum of 32 letters "a" has a valid form
    // but the wrong value, so that transfer completes and fails only when verified.
    const QList<Case> cases = {
        {"/files/payload.bin", QString(32, 'a'), {}, KXDownloadErrorChecksum},
        {"/files/missing.bin", {}, {}, KXDownloadErrorTransfer},
        {"/status/500", {}, {}, KXDownloadErrorTransfer},
        {"/badrange/payload.bin", {}, m_payload.left(1000), KXDownloadErrorTransfer}, // answers from byte 0 with 206
    };
    for (const Case& c : cases) {
        // The cases share one target path, so leftovers of the previous case would distort both
        // the resume and the file checks.
        QFile::remove(m_target);
        QFile::remove(m_target + "_tmp");
        if (!c.seed.isEmpty())
            seedTmp(c.seed);
        QDownloadUnzipClass dl;
        dl.setNeedUncompress(false);
        QBaseDownloadInfo info = job(c.path, c.md5);
        const Outcome out = runJob(dl, info, !c.seed.isEmpty());
        EXPECT_EQ(out.finished, QList<int>{KXDownloadStateFailed}) << c.path.toStdString();
        EXPECT_EQ(dl.downloadErrorCode(), c.error) << c.path.toStdString();
        EXPECT_FALSE(QFileInfo::exists(m_target)) << c.path.toStdString();
        // Neither an error page nor a damaged file is kept to resume from.
        const QByteArray tmp = zvtest::readBytes(m_target + "_tmp");
        EXPECT_FALSE(tmp.contains("error page") || tmp.contains("not found")) << c.path.toStdString();
        if (c.error == KXDownloadErrorChecksum) {
            EXPECT_FALSE(QFileInfo::exists(m_target + "_tmp"));
        }
        // Appending an answer that starts at byte 0 to the 1000 seeded bytes would repeat the
        // beginning of the file. The part must stay equal to its seed so that a later resume is
        // still possible.
        if (!c.seed.isEmpty()) {
            EXPECT_EQ(tmp, c.seed) << "a rejected answer leaves the part as it was";
        }
    }

    QDownloadUnzipClass dl;
    dl.setNeedUncompress(false);
    QBaseDownloadInfo refused = job("/files/payload.bin");
    // Nothing normally listens on this port, so the attempt fails without any HTTP answer.
    refused.url = "http://127.0.0.1:1/payload.bin";
    const Outcome out = runJob(dl, refused, false);
    EXPECT_EQ(out.finished, QList<int>{KXDownloadStateFailed});
    EXPECT_EQ(dl.downloadErrorCode(), KXDownloadErrorTransfer);
}

TEST_F(DownloadTest, AFullDiskFailsTheTransfer)
{
    // Simulates the full disk with a file size limit of 65536 bytes, well below the 300000 of the
    // payload. The server was started in SetUp() and keeps the old limit.
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. When it is ignored, the write that crosses the limit
    // returns an error, which the downloader can report.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered; with the hard limit untouched, the old value can be set
    // again.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    QDownloadUnzipClass dl;
    dl.setNeedUncompress(false);
    QBaseDownloadInfo info = job("/files/payload.bin", md5Hex(m_payload));
    const Outcome out = runJob(dl, info, false);
    // The limit is lifted before the signal handling is restored, so no write can hit the limit
    // while the signal would be fatal. Both are back before the checks.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(out.finished, QList<int>{KXDownloadStateFailed});
    EXPECT_EQ(dl.downloadErrorCode(), KXDownloadErrorTransfer);
    EXPECT_FALSE(QFileInfo::exists(m_target));
    EXPECT_LE(QFileInfo(m_target + "_tmp").size(), 64 * 1024);
}

TEST_F(DownloadTest, UnzipReplacesTheArchiveByItsTree)
{
    const QString archive = m_served + "/tree.zip";
    ASSERT_EQ(zvtest::run("python3", {zvtest::fixturePath("analytics/make_zip.py"), "tree", archive,
                                      homePath() + "/tree.sha256"}).exitCode, 0);
    QDownloadUnzipClass dl;
    // The checksum is that of the archive as downloaded, not of its unpacked content.
    QBaseDownloadInfo info = job("/files/tree.zip", QString(md5Hex(zvtest::readBytes(archive))));
    info.filePath = homePath() + "/downloads/tree.zip";
    info.unzipPath = homePath() + "/unpacked";
    const Outcome out = runJob(dl, info, false);
    EXPECT_EQ(out.finished, QList<int>{KXDownloadStateDone});
    EXPECT_TRUE(out.progressStates.contains(KXDownloadStateUnzipFinished));
    EXPECT_EQ(out.lastProgress, 100.0);
    EXPECT_FALSE(QFileInfo::exists(info.filePath));
    EXPECT_FALSE(QFileInfo::exists(info.filePath + "_tmp"));
    // The checksum list was written together with the archive, and sha256sum compares the unpacked
    // files with it. With --strict a malformed list line also counts as an error.
    const zvtest::RunResult check = zvtest::run("sha256sum", {"--strict", "-c", homePath() + "/tree.sha256"}, 60000, {}, info.unzipPath);
    EXPECT_EQ(check.exitCode, 0) << check.out.constData();

    // An archive that fails to unpack is reported and removed as well.
    ASSERT_EQ(zvtest::run("python3", {zvtest::fixturePath("analytics/make_zip.py"), "dotdot", m_served + "/bad.zip"}).exitCode, 0);
    QDownloadUnzipClass bad;
    // No checksum is given, so the failure has to come from unpacking.
    QBaseDownloadInfo badInfo = job("/files/bad.zip");
    badInfo.filePath = homePath() + "/downloads/bad.zip";
    badInfo.unzipPath = homePath() + "/unpacked-bad";
    const Outcome badOut = runJob(bad, badInfo, false);
    EXPECT_EQ(badOut.finished, QList<int>{KXDownloadStateFailed});
    EXPECT_EQ(bad.downloadErrorCode(), KXDownloadErrorUnzip);
    EXPECT_FALSE(QFileInfo::exists(badInfo.filePath));
    // An entry that climbs one level out of unpacked-bad would land exactly here.
    EXPECT_FALSE(QFileInfo::exists(homePath() + "/escape.txt"));
}

TEST_F(DownloadTest, StopKeepsThePartAndALaterResumeFinishesIt)
{
    QDownloadUnzipClass dl;
    dl.setNeedUncompress(false);
    QBaseDownloadInfo info = job("/slow/payload.bin", md5Hex(m_payload));
    // Signals are connected by hand because runJob() returns only at the end, and this test has to
    // act in the middle of a transfer.
    QList<int> finished;
    QObject receiver;
    QObject::connect(&dl, &QDownloadUnzipClass::signalFinished, &receiver,
                     [&](KXDownloadState s, const QBaseDownloadInfo*) { finished << s; });
    ASSERT_TRUE(dl.StartDownload(&info, false));
    QBaseDownloadInfo other = job("/files/payload.bin");
    EXPECT_FALSE(dl.StartDownload(&other, false)); // one job at a time
    // The refused second job must not displace the running one.
    EXPECT_EQ(dl.GetDownloadInfo(), &info);
    // Waiting for 4096 bytes makes sure there is a part to keep; an earlier stop could leave an
    // empty file or none.
    ASSERT_TRUE(antest::waitUntil([&] { return QFileInfo(m_target + "_tmp").size() >= 4096; }));
    EXPECT_TRUE(dl.StopDownload());
    ASSERT_TRUE(antest::waitUntil([&] { return !finished.isEmpty(); }));
    EXPECT_EQ(finished, QList<int>{KXDownloadStateStopped});
    EXPECT_EQ(dl.downloadErrorCode(), KXDownloadErrorStopped);
    // The size is read after the end signal and serves twice: for the prefix check here and for
    // the Range header expected from the resume.
    const qint64 part = QFileInfo(m_target + "_tmp").size();
    EXPECT_GT(part, 0);
    EXPECT_EQ(zvtest::readBytes(m_target + "_tmp"), m_payload.left(int(part)));

    // The second run uses another route to the same payload. Resume depends on the part beside
    // filePath, so the changed URL does not matter.
    info.url = m_server->url("/files/payload.bin");
    const Outcome out = runJob(dl, info, true);
    EXPECT_EQ(out.finished, QList<int>{KXDownloadStateDone});
    EXPECT_EQ(rangeOfLastGet(), QString("bytes=%1-").arg(part));
    EXPECT_EQ(zvtest::readBytes(m_target), m_payload);
}

TEST_F(DownloadTest, DelegateTransformsWhatIsWritten)
{
    InvertDelegate delegate;
    QDownloadUnzipClass dl;
    dl.setNeedUncompress(false);
    // The downloader gets only a pointer. The delegate is declared before it and so outlives it.
    dl.setDataDelegate(&delegate);
    QByteArray inverted = m_payload;
    for (char& c : inverted)
        c = char(~c);
    // The expected checksum is taken over the inverted bytes, so Done shows that the check covers
    // what is written to disk and not what the server sent.
    QBaseDownloadInfo info = job("/files/payload.bin", md5Hex(inverted));
    const Outcome out = runJob(dl, info, false);
    EXPECT_EQ(out.finished, QList<int>{KXDownloadStateDone});
    EXPECT_EQ(delegate.begun, 1);
    EXPECT_EQ(delegate.finished, 1);
    EXPECT_EQ(zvtest::readBytes(m_target), inverted);
}

TEST_F(DownloadTest, StartRefusesAnEmptyUrlAndOnlyTheFileNameIsPercentEncoded)
{
    QDownloadUnzipClass dl;
    QBaseDownloadInfo empty;
    EXPECT_FALSE(dl.StartDownload(&empty, false));
    EXPECT_FALSE(dl.StartDownload(nullptr, false));

    // Spaces in directories become %20, while the last path segment also has characters such as
    // "+", "&" and parentheses encoded. Existing escapes stay single: %C3 does not turn into
    // %25C3. Query and fragment are left alone, even where the query repeats the file name, and a
    // URL ending in a slash has no file name and comes back unchanged.
    const QList<QPair<QString, QString>> cases = {
        {"https://host.example/a b/file name.zip", "https://host.example/a%20b/file%20name.zip"},
        {"https://host.example/dir/file/file.zip?x=file.zip#f", "https://host.example/dir/file/file.zip?x=file.zip#f"},
        {"https://host.example/d/r%C3%A9sum%C3%A9 (1).zip", "https://host.example/d/r%C3%A9sum%C3%A9%20%281%29.zip"},
        {"https://host.example/d/a+b&c.zip?q=1", "https://host.example/d/a%2Bb%26c.zip?q=1"},
        {"https://host.example/", "https://host.example/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QDownloadUnzipClass::downloadUrlToPercentEncoding(c.first), c.second) << c.first.toStdString();
}
