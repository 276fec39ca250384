/*
 * Runs the HTTP helpers against a local server and the network check against a script that stands
 * in for ping. The request helpers report every failure tested here as an empty string, so tests
 * look at the server's record of requests to see what was really sent. The network check can be
 * replaced through a static hook, which the detector thread then calls on each pass. Slow checks
 * are timed to show that a limit or a cancel flag cuts them short.
 */
#include "AnalyticsTestUtil.h"

#include "QDownloadUnzipClass.h"
#include "QNetworkRequestClass.h"

#include <QFileInfo>

#include <QSignalSpy>

namespace {

class HttpTest : public zvtest::TempHomeTest
{
protected:
    // The hooks are static and some lambdas capture locals of a test by reference, so they must be
    // cleared before another test could call them.
    void TearDown() override
    {
        QNetworkRequestClass::setNetworkCheck({});
        QNetworkRequestClass::setNetworkCheckHost(QString());
        TempHomeTest::TearDown();
    }
};

QString fakePing() { return zvtest::fixturePath("analytics/fake_ping.sh"); }

} // namespace

TEST_F(HttpTest, ResultsFollowTheFinalStatus)
{
    antest::LocalServer server(zvtest::fixturePath("analytics"));
    AN_REQUIRE_SERVER(server);
    QNetworkRequestClass::setupHttp();
    QNetworkRequestClass::setupHttp(); // a second set-up is harmless
    EXPECT_EQ(QNetworkRequestClass::GetHttp(server.url("/text")), "hello");
    EXPECT_EQ(QNetworkRequestClass::GetHttp(server.url("/status/404")), ""); // the body is dropped
    EXPECT_EQ(QNetworkRequestClass::GetHttp(server.url("/status/204")), "");
    EXPECT_EQ(QNetworkRequestClass::GetHttp(server.url("/redirect/broken_table.dat")),
              zvtest::readFile(zvtest::fixturePath("analytics/broken_table.dat")));
    EXPECT_EQ(QNetworkRequestClass::GetHttp("http://127.0.0.1:1/closed"), "");

    bool cancel = true;
    EXPECT_EQ(QNetworkRequestClass::GetHttp(server.url("/text"), {"X-Extra: 1"}, &cancel), "");
    cancel = false;
    // The second header carries a line break followed by another header. The request must still
    // succeed with X-Extra in place, but X-Injected must not reach the server.
    EXPECT_EQ(QNetworkRequestClass::GetHttp(server.url("/text"), {"X-Extra: 1", "X-Bad: a\r\nX-Injected: 1"}, &cancel), "hello");
    EXPECT_EQ(QNetworkRequestClass::PostHttp(server.url("/post"), {"X-Extra: 2"}), "ok");

    const QList<antest::SeenRequest> seen = server.requests();
    // The POST was the last request, so the GET with the extra headers is the one before it. A
    // request added after them shifts this index.
    const antest::SeenRequest& get = seen[seen.size() - 2];
    EXPECT_EQ(get.header("X-Extra"), "1");
    EXPECT_EQ(get.header("X-Injected"), "");
    EXPECT_EQ(get.header("Accept"), "*/*");
    EXPECT_EQ(get.header("User-Agent"), "ZenvoraScreenRecorder/2.6 (X11; Linux)");
    EXPECT_EQ(seen.last().method, "POST");
    EXPECT_EQ(seen.last().header("X-Extra"), "2");
    QNetworkRequestClass::cleanupHttp();
    QNetworkRequestClass::cleanupHttp();
}

// The fixture exists, as the redirect case above reads the same one, so the empty result comes
// from the scheme and not from a missing file.
TEST_F(HttpTest, RedirectsToOtherProtocolsAreRefused)
{
    // A server is not needed: file:// is never fetched, directly or otherwise.
    EXPECT_EQ(QNetworkRequestClass::GetHttp("file://" + zvtest::fixturePath("analytics/broken_table.dat")), "");
}

TEST_F(HttpTest, FeedbackFormCarriesTheTextPartsInOrderAndTheImages)
{
    antest::LocalServer server;
    AN_REQUIRE_SERVER(server);
    const QString image = homePath() + "/shot.png";
    zvtest::writeFile(image, "PNGDATA-123");
    QNetworkRequestClass::feedbackInfo info;
    info.url = server.url("/feedback");
    info.pid = "p";
    info.did = "d";
    info.version = "v";
    info.feedback_type = "t";
    info.type_key = "k";
    info.content = "c";
    info.email = "e@x";
    info.sign = "s";
    EXPECT_EQ(QNetworkRequestClass::PostFeedback(info), "ok");
    info.images = QStringList{image};
    EXPECT_EQ(QNetworkRequestClass::PostFeedback(info), "ok");

    const QList<antest::SeenRequest> seen = server.requests();
    ASSERT_EQ(seen.size(), 2);
    // The leading "; " keeps the pattern from matching inside filename="...", which an image part
    // carries as well.
    QRegularExpression nameRe("; name=\"([^\"]+)\"");
    for (int i = 0; i < 2; ++i) {
        QStringList names;
        auto it = nameRe.globalMatch(QString::fromUtf8(seen[i].body));
        while (it.hasNext())
            names << it.next().captured(1);
        QStringList expected{"pid", "did", "feedback_type", "content", "email", "sign", "type_key", "version"};
        if (i == 1)
            expected << "images[]";
        EXPECT_EQ(names.join(","), expected.join(","));
        EXPECT_TRUE(seen[i].header("Content-Type").startsWith("multipart/form-data"));
    }
    EXPECT_TRUE(seen[1].body.contains("filename=\"shot.png\""));
    EXPECT_TRUE(seen[1].body.contains("PNGDATA-123"));
}

TEST_F(HttpTest, PingCheckReadsTtlInAnyCaseAndKillsASlowChild)
{
    struct Case
    {
        QString host;
        bool expected;
    };
    // The script answers according to the host name. A host that starts with a dash must fail,
    // since ping would take it for an option.
    const QList<Case> cases = {{"lower.test", true}, {"upper.test", true}, {"none.test", false}, {"-f", false}};
    for (const Case& c : cases)
        EXPECT_EQ(QNetworkRequestClass::pingCheck(fakePing(), c.host, 5000, nullptr), c.expected) << c.host.toStdString();

    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(QNetworkRequestClass::pingCheck(fakePing(), "slow.test", 300, nullptr));
    EXPECT_LT(clock.elapsed(), 3000);
}

TEST_F(HttpTest, NetworkCheckRunsNothingWithoutAHostAndUsesTheInjectedBackend)
{
    // With neither a host nor a backend set there is nothing to run, and the answer is no network.
    EXPECT_FALSE(QNetworkRequestClass::hasNetwork());
    int calls = 0;
    QNetworkRequestClass::setNetworkCheck([&](const std::atomic<bool>*) {
        ++calls;
        return true;
    });
    EXPECT_TRUE(QNetworkRequestClass::hasNetwork());
    EXPECT_EQ(calls, 1);
}

TEST_F(HttpTest, DetectorReportsEachPassAndStopsPromptlyMidCheck)
{
    std::atomic<int> passes{0};
    // The counter makes the results alternate: pass 1 gives 1 % 2 == 1 and reports 1, pass 2 gives
    // 0 and reports 0. It is atomic because the check runs on the detector's thread.
    QNetworkRequestClass::setNetworkCheck([&](const std::atomic<bool>*) { return ++passes % 2 == 1; });
    {
        QNetworkDetect detect;
        detect.setInterval(10);
        QSignalSpy spy(&detect, &QNetworkDetect::sendNetworkConnectState);
        detect.start();
        ASSERT_TRUE(antest::waitUntil([&] { return spy.size() >= 3; }));
        EXPECT_EQ(spy[0][0].toInt(), 1);
        EXPECT_EQ(spy[1][0].toInt(), 0);
    }

    // A check that hangs is cut short when the detector goes away.
    QNetworkRequestClass::setNetworkCheck([](const std::atomic<bool>* cancel) {
        return QNetworkRequestClass::pingCheck(fakePing(), "slow.test", 30000, cancel);
    });
    QElapsedTimer clock;
    {
        QNetworkDetect detect;
        detect.start();
        QThread::msleep(300);
        // Started just before the closing brace, so the time measured is that of the detector's
        // destructor. The ping limit is 30000, so finishing within 2000 has to come from the
        // cancel flag.
        clock.start();
    }
    EXPECT_LT(clock.elapsed(), 2000);
}

TEST_F(HttpTest, CertificatesAreAlwaysChecked)
{
    ZV_REQUIRE_PROGRAM("openssl");
    const QString cert = homePath() + "/cert.pem";
    const QString key = homePath() + "/key.pem";
    const zvtest::RunResult made = zvtest::run("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj",
                                                           "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                                                           "-days", "1", "-keyout", key, "-out", cert});
    ASSERT_EQ(made.exitCode, 0) << made.err.constData();
    antest::LocalServer server(zvtest::fixturePath("analytics"), {"--tls", cert, key});
    AN_REQUIRE_SERVER(server);

    // A self-signed certificate is refused by every kind of request.
    EXPECT_EQ(QNetworkRequestClass::GetHttp(server.url("/text")), "");
    EXPECT_EQ(QNetworkRequestClass::PostHttp(server.url("/post"), {}), "");
    EXPECT_EQ(QNetworkRequestClass::PostHttpGa(server.url("/mp/collect"), "{}"), "");
    QNetworkRequestClass::feedbackInfo info;
    info.url = server.url("/feedback");
    EXPECT_EQ(QNetworkRequestClass::PostFeedback(info), "");

    QDownloadUnzipClass dl;
    dl.setNeedUncompress(false);
    QBaseDownloadInfo job;
    job.url = server.url("/files/broken_table.dat");
    job.filePath = homePath() + "/dl/table.dat";
    // Starting succeeds even though the transfer will fail; the outcome can be read only after
    // wait().
    ASSERT_TRUE(dl.StartDownload(&job, false));
    dl.wait();
    EXPECT_EQ(dl.downloadState(), KXDownloadStateFailed);
    EXPECT_FALSE(QFileInfo::exists(job.filePath));
    // The TLS handshake fails before any HTTP is sent, so the server has no request on record.
    EXPECT_TRUE(server.requests().isEmpty());
}
