/*
 * Follows an analytics event along its path: an id is looked up in a table loaded from XML, queued
 * on a sender thread, turned into JSON and posted to a collector. The manager is shared and
 * created on demand, and it has no sender until initGAConfig runs. Tests that inspect the queue
 * halt the sender, while the collector tests let it run and watch a local server. The manager, its
 * settings, the log and the Qt message handler outlive a single test, so the fixture resets them.
 */
#include "AnalyticsTestUtil.h"

#include "KXLogFile.h"
#include "QDQGADelegate.h"
#include "QGASender.h"
#include "QZVGAManager.h"

#include <QMetaMethod>

namespace {

// Qt takes a plain function as message handler, so the captured text lives outside the fixture and
// SetUp clears it for each test.
QStringList s_messages;
void captureMessages(QtMsgType, const QMessageLogContext&, const QString& text)
{
    s_messages << text;
}

class GATest : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        s_messages.clear();
        m_previousHandler = qInstallMessageHandler(captureMessages);
    }
    // The order matters: the sender is stopped while the manager can still name it, then the
    // manager goes, then the static settings return to their defaults. The base class comes last,
    // after the log that tests open inside the temporary home has been closed.
    void TearDown() override
    {
        qInstallMessageHandler(m_previousHandler);
        QGASender::ReleaseGASender();
        stopSender();
        QZVGAManager::releaseGAManager();
        QZVGAManager::setGASettings(QZVGASettings());
        KXLogClose();
        KXLogEnable(false);
        TempHomeTest::TearDown();
    }

    // A manager whose sender is configured but halted, so queued events stay visible.
    QZVGAManager* haltedManager(const QString& table = zvtest::fixturePath("analytics/events_table.xml"))
    {
        // initGAConfig comes first because a new manager has no sender and gaThread() would be
        // null. Halting before any event is sent keeps the queue from being drained.
        QZVGAManager* m = QZVGAManager::GAManager();
        m->initGAConfig("device-1234+321", "Zenvora Screen Recorder", "", "");
        m->gaThread()->destroy();
        m->loadGAConfigureFile(table);
        return m;
    }
    void stopSender()
    {
        if (QZVGAManager* m = QZVGAManager::GAManager(); m->gaThread()) {
            m->gaThread()->destroy();
            delete m->gaThread();
        }
    }
    QList<QZVGAInfo> queued() { return QZVGAManager::GAManager()->gaThread()->pendingEvents(); }
    QString copyToTemp(const QString& fixture, const QString& name)
    {
        const QString path = homePath() + "/" + name;
        QFile::copy(zvtest::fixturePath(fixture), path);
        return path;
    }

    QtMessageHandler m_previousHandler = nullptr;
};

} // namespace

TEST_F(GATest, TableEntriesFollowAttributesDuplicatesAndNonElements)
{
    const QMap<int, QZVGAInfo> table = haltedManager()->gaTable();
    // Checked first and fatally: operator[] on a const QMap returns a default value for a missing
    // key, so the checks below for false or empty fields would also pass for absent ids.
    ASSERT_EQ(table.keys(), (QList<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(table[1].enable);
    EXPECT_EQ(table[1].name, "Record Mode");
    EXPECT_EQ(table[1].describe, "sent");
    EXPECT_FALSE(table[2].enable);
    EXPECT_EQ(table[3].type, "second"); // the later duplicate wins
    EXPECT_FALSE(table[4].enable);      // a word is not a number
    EXPECT_FALSE(table[5].enable);      // missing means disabled
    EXPECT_TRUE(table[6].enable);       // any non-zero number enables
    EXPECT_FALSE(table[0].enable);      // the comment
    EXPECT_TRUE(table[0].name.isEmpty());
}

TEST_F(GATest, OnlyKnownIdsAreQueuedAndTheSwitchStopsQueuing)
{
    QZVGAManager* m = haltedManager();
    m->sendGAInfo(7, "");
    EXPECT_TRUE(queued().isEmpty());

    // Events sent while the switch is off are lost, not held back: once it is on again, the queue
    // holds just the two later events.
    m->setGAEnable(false);
    m->sendGAInfo(1, "off");
    EXPECT_TRUE(queued().isEmpty());

    m->setGAEnable(true);
    m->sendGAInfo(1, "on");
    // The table's enable flag does not filter at this stage. It travels with the queued copy, and
    // the sender skips the event when its turn comes.
    m->sendGAInfo(2, "disabled events travel too");
    ASSERT_EQ(queued().size(), 2);
    EXPECT_EQ(queued()[0].id, 1);
    EXPECT_EQ(queued()[0].value, "on");
    EXPECT_EQ(queued()[0].name, "Record Mode");
    EXPECT_FALSE(queued()[1].enable);
    EXPECT_TRUE(m->gaTable()[1].value.isEmpty()); // the table keeps no value
}

TEST_F(GATest, MissingTableKeepsTheOldOneAndBrokenTableIsLeftUntouched)
{
    KXLogEnable(true);
    ASSERT_TRUE(KXLogInit(homePath().toUtf8().constData(), "log.txt"));
    QZVGAManager* m = haltedManager();
    m->loadGAConfigureFile(homePath() + "/missing.xml");
    EXPECT_EQ(m->gaTable().size(), 7);

    // The name holds a printf conversion and a space, so the log check below passes only if the
    // path is written as data and not as a format string.
    const QString broken = copyToTemp("analytics/broken_table.dat", "100%s broken.dat");
    const QByteArray before = zvtest::readBytes(broken);
    m->loadGAConfigureFile(broken);
    // A missing file left the seven entries alone, but a file that exists and is broken empties
    // the table, so even id 1 is now unknown and dropped.
    EXPECT_TRUE(m->gaTable().isEmpty());
    EXPECT_EQ(zvtest::readBytes(broken), before);

    m->sendGAInfo(1, "");
    EXPECT_TRUE(queued().isEmpty());

    const QString log = zvtest::readFile(homePath() + "/log.txt");
    EXPECT_TRUE(log.contains("[UI] Xml Path:" + broken)) << log.toStdString();
    EXPECT_EQ(log.count("[UI] "), 2);
    EXPECT_EQ(s_messages.filter("Warning QZVGAManager::isValidFile: ").size(), 1);
}

TEST_F(GATest, SecondInitReusesTheSenderAndClientIdNeverCarriesTheRawIdentifier)
{
    QZVGASettings settings;
    settings.legacyPropertyId = "UA-000000000-1";
    QZVGAManager::setGASettings(settings);
    QZVGAManager* m = haltedManager();
    QZVGAThread* first = m->gaThread();
    const QString id1 = first->clientId();
    EXPECT_FALSE(id1.contains("device-1234"));
    EXPECT_TRUE(id1.endsWith("+321"));
    // The part before the plus sign is replaced by 32 characters and the suffix "+321" is kept,
    // which makes 36.
    EXPECT_EQ(id1.size(), 32 + 4);
    EXPECT_EQ(first->legacyPropertyId(), "UA-000000000-1"); // none given: the setting

    // Initialising again updates the existing sender in place: same pointer, new title, and a
    // property id from the argument, which takes precedence over the setting.
    m->initGAConfig("device-1234+321", "Other Title", "", "UA-123456789-1");
    EXPECT_EQ(m->gaThread(), first);
    EXPECT_EQ(first->clientId(), id1); // stable for the same machine
    EXPECT_EQ(first->eventName(), "Other Title");
    EXPECT_EQ(first->legacyPropertyId(), "UA-123456789-1");

    m->initGAConfig("device-9999+321", "Other Title", "", "");
    EXPECT_NE(first->clientId(), id1);

    // An install id changes the result even for the identifier that gave id1. It must not be
    // readable either, and the suffix still comes from the identifier.
    settings.installId = "0f8e2a3c-random-install";
    QZVGAManager::setGASettings(settings);
    m->initGAConfig("device-1234+321", "Other Title", "", "");
    const QString fromInstall = first->clientId();
    EXPECT_NE(fromInstall, id1);
    EXPECT_FALSE(fromInstall.contains("random-install"));
    EXPECT_TRUE(fromInstall.endsWith("+321"));
}

TEST_F(GATest, ReleaseGivesAFreshManagerWithoutSender)
{
    QZVGAManager* m = haltedManager();
    // Releasing the manager does not delete its sender. The pointer is kept and deleted by hand,
    // since the fresh manager does not know it and stopSender() could not find it.
    QZVGAThread* thread = m->gaThread();
    QZVGAManager::releaseGAManager();
    QZVGAManager* fresh = QZVGAManager::GAManager();
    EXPECT_EQ(fresh->gaThread(), nullptr);
    EXPECT_TRUE(fresh->gaTable().isEmpty());
    fresh->sendGAInfo(1, ""); // goes nowhere, and does not crash
    delete thread;
}

TEST_F(GATest, EventJsonIsCompactWithCleanedNameAndKey)
{
    struct Case
    {
        QString eventName;
        QString tableName;
        QString value;
        QString expected;
    };
    const QString k40 = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    // In the event name spaces become underscores, while a hyphen or tab stays, the tab as a JSON
    // escape. In the key whitespace is removed and the length is capped at 40: k40 has 26 + 10 + 4
    // = 40 characters and passes whole, while k40 plus "EFGHI" is cut from 45 back to k40. An
    // empty value is sent as "-".
    const QList<Case> cases = {
        {"Zenvora Screen Recorder", "Record Mode", "",
         R"({"client_id":"cid","events":[{"name":"Zenvora_Screen_Recorder","params":{"RecordMode":"-"}}]})"},
        {"a-b\tc", "x", "1", "{\"client_id\":\"cid\",\"events\":[{\"name\":\"a-b\\tc\",\"params\":{\"x\":\"1\"}}]}"},
        {"E", k40 + "EFGHI", "v", R"({"client_id":"cid","events":[{"name":"E","params":{")" + k40 + R"(":"v"}}]})"},
        {"E", k40, "v", R"({"client_id":"cid","events":[{"name":"E","params":{")" + k40 + R"(":"v"}}]})"},
        {"E", "one\ttwo three\n", "v", R"({"client_id":"cid","events":[{"name":"E","params":{"onetwothree":"v"}}]})"},
    };
    for (const Case& c : cases) {
        QZVGAInfo info;
        info.name = c.tableName;
        info.value = c.value;
        EXPECT_EQ(QString::fromUtf8(QZVGAThread::buildEventJson("cid", c.eventName, info)), c.expected);
    }
}

TEST_F(GATest, CollectUrlNeedsAnEnabledWebEndpoint)
{
    struct Case
    {
        QString endpoint;
        bool enabled;
        QString expected;
    };
    // An empty result means nothing may be sent. Otherwise "mp/collect" is joined with a single
    // slash, whether or not the base ends in one. The parameters are percent-encoded, as a bare
    // "&" in the secret would end the parameter early.
    const QList<Case> cases = {
        {"", true, ""},
        {"https://collector.example:8443", false, ""},
        {"file:///tmp/x", true, ""},
        {"ftp://collector.example", true, ""},
        {"not a url", true, ""},
        {"https://collector.example:8443", true, "https://collector.example:8443/mp/collect?measurement_id=G-A%2BB&api_secret=s%26x"},
        {"http://127.0.0.1:9/base/", true, "http://127.0.0.1:9/base/mp/collect?measurement_id=G-A%2BB&api_secret=s%26x"},
    };
    for (const Case& c : cases) {
        QZVGASettings s;
        s.endpoint = c.endpoint;
        s.enabled = c.enabled;
        s.measurementId = "G-A+B";
        s.apiSecret = "s&x";
        EXPECT_EQ(s.collectUrl(), c.expected) << c.endpoint.toStdString();
        EXPECT_FALSE(s.redactedUrl().contains("s%26x"));
    }
}

TEST_F(GATest, CollectorReceivesOnePostPerEnabledEventAndNeverSeesTheSecretInLogs)
{
    antest::LocalServer server;
    AN_REQUIRE_SERVER(server);
    KXLogEnable(true);
    ASSERT_TRUE(KXLogInit(homePath().toUtf8().constData(), "log.txt"));

    const QString secret = "Zk3-secretKEY-0123456789";
    QZVGASettings settings;
    settings.endpoint = server.base();
    settings.measurementId = "G-ABCDEF1234";
    settings.apiSecret = secret;
    settings.enabled = true;
    QZVGAManager::setGASettings(settings);

    QZVGAManager* m = QZVGAManager::GAManager();
    m->initGAConfig("device-1234+321", "Zenvora Screen Recorder", "", "");
    m->loadGAConfigureFile(zvtest::fixturePath("analytics/events_table.xml"));
    m->sendGAInfo(1, "");
    m->sendGAInfo(2, "x"); // disabled: skipped, and the sender goes on
    m->sendGAInfo(3, "1");

    ASSERT_TRUE(server.waitForRequests(2));
    // The wait above is for two requests; the pause gives an unwanted third one time to show up
    // before the exact count.
    QThread::msleep(300); // nothing further arrives
    const QList<antest::SeenRequest> seen = server.requests();
    ASSERT_EQ(seen.size(), 2);
    const QString clientId = m->gaThread()->clientId();
    const QStringList bodies = {
        QString(R"({"client_id":"%1","events":[{"name":"Zenvora_Screen_Recorder","params":{"RecordMode":"-"}}]})").arg(clientId),
        QString(R"({"client_id":"%1","events":[{"name":"Zenvora_Screen_Recorder","params":{"SecondThreeWords":"1"}}]})").arg(clientId),
    };
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(seen[i].method, "POST");
        EXPECT_EQ(seen[i].path, "/mp/collect?measurement_id=G-ABCDEF1234&api_secret=" + secret);
        EXPECT_EQ(seen[i].header("Content-Type"), "application/json");
        EXPECT_EQ(seen[i].header("Accept"), "application/json");
        EXPECT_EQ(seen[i].header("User-Agent"), "ZenvoraScreenRecorder/2.6 (X11; Linux)");
        EXPECT_EQ(QString::fromUtf8(seen[i].body), bodies[i]);
    }
    EXPECT_FALSE(zvtest::readFile(homePath() + "/log.txt").contains(secret));
    // Finding no secret means something only if URL lines were captured at all, which the next
    // check makes sure of.
    EXPECT_FALSE(s_messages.join("\n").contains(secret));
    EXPECT_TRUE(s_messages.join("\n").contains("--url--")); // the debug lines are there, masked
}

TEST_F(GATest, NothingIsSentWithoutAnEnabledEndpoint)
{
    antest::LocalServer server;
    AN_REQUIRE_SERVER(server);
    QZVGAManager* m = QZVGAManager::GAManager();
    m->initGAConfig("device-1234+321", "Zenvora Screen Recorder", "", "");
    m->loadGAConfigureFile(zvtest::fixturePath("analytics/events_table.xml"));

    m->sendGAInfo(1, ""); // default settings: no endpoint
    QZVGASettings settings;
    settings.endpoint = server.base();
    settings.enabled = false;
    QZVGAManager::setGASettings(settings);
    m->sendGAInfo(1, "");
    // Events without a usable endpoint are taken off the queue and dropped. The queue can be empty
    // while the last event is still being handled, hence the pause before counting.
    ASSERT_TRUE(antest::waitUntil([&] { return m->gaThread()->pendingEvents().isEmpty(); }));
    QThread::msleep(200);
    EXPECT_EQ(m->gaThread()->postedCount(), 0);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(GATest, SlotsSendTheirIdsAndTicksOnly)
{
    haltedManager(zvtest::binaryDir() + "/Resources/GAConfigure.dat");
    QGASender* s = QGASender::GASenderObject();
    s->OnPreferencesGenralCountdownClick(false);
    EXPECT_TRUE(queued().isEmpty());
    s->OnPreferencesGenralCountdownClick(true);
    s->OnScreenrecordingDisplayClick(2);
    s->OnGameInfo("");
    s->OnScreenRecord();
    s->OnWatermarkClick();
    const QList<QZVGAInfo> q = queued();
    ASSERT_EQ(q.size(), 5);
    // Pairs of id and value in call order; the cleared tick left none. The last two slots both
    // send id 1 without a value, so their payloads are equal.
    const QList<QPair<int, QString>> expected = {{17, "1"}, {5, "2"}, {25, ""}, {1, ""}, {1, ""}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(q[i].id, expected[i].first);
        EXPECT_EQ(q[i].value, expected[i].second);
    }
    EXPECT_EQ(QString(QZVGAThread::buildEventJson("c", "e", q[3])), QString(QZVGAThread::buildEventJson("c", "e", q[4])));
}

TEST_F(GATest, ShippedTableHoldsAnEnabledEntryForEverySlot)
{
    haltedManager(zvtest::binaryDir() + "/Resources/GAConfigure.dat");
    QGASender* s = QGASender::GASenderObject();
    const QMetaObject* meta = s->metaObject();
    int slotCount = 0;
    // Starting at methodOffset() leaves out inherited slots: QObject's deleteLater() is one too,
    // and invoking it would destroy the sender object.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() != QMetaMethod::Slot)
            continue;
        // The count is taken before each call. A direct connection runs the slot before invoke()
        // returns, so the queue can be compared at once, and an id missing from the table shows up
        // as a count that did not grow.
        const int before = queued().size();
        if (method.parameterCount() == 0)
            method.invoke(s, Qt::DirectConnection);
        else if (method.parameterType(0) == QMetaType::Bool)
            method.invoke(s, Qt::DirectConnection, Q_ARG(bool, true));
        else if (method.parameterType(0) == QMetaType::Int)
            method.invoke(s, Qt::DirectConnection, Q_ARG(int, 1));
        else
            method.invoke(s, Qt::DirectConnection, Q_ARG(QString, "x"));
        ++slotCount;
        ASSERT_EQ(queued().size(), before + 1) << method.methodSignature().constData();
        EXPECT_TRUE(queued().last().enable) << method.methodSignature().constData();
    }
    // Adjust this total when a slot is added or removed; a new slot also needs an enabled entry in
    // the shipped table.
    EXPECT_EQ(slotCount, 59);
}

TEST_F(GATest, DelegateIsSilentUntilInitialisedAndReleasesTheSharedManager)
{
    QDQGADelegate::clickVideoTrim(); // before initGAConfig: nothing, and no manager needed
    QDQGADelegate::initGAConfig("device-1234+321", "Zenvora Screen Recorder", "", "");
    QZVGAManager* m = QZVGAManager::GAManager();
    // The delegate's initGAConfig has already set up the shared manager and loaded a table, so
    // only the halting is left to do.
    m->gaThread()->destroy();
    EXPECT_EQ(m->gaTable().size(), 31); // the delegate's own table
    QDQGADelegate::clickAudioTrimMerge(false);
    QDQGADelegate::clickVideoTrimMerge(true);
    QDQGADelegate::clickMediaPlayer();
    const QList<QZVGAInfo> q = queued();
    ASSERT_EQ(q.size(), 3);
    EXPECT_EQ(q[0].id, 24);
    EXPECT_EQ(q[0].value, "0");
    EXPECT_EQ(q[1].id, 4);
    EXPECT_EQ(q[1].value, "1");
    EXPECT_EQ(q[2].id, 33);

    // Senders outlive their manager, so both pointers are kept and deleted at the end, when
    // TearDown can no longer reach them.
    QZVGAThread* thread = m->gaThread();
    QZVGAManager::releaseGAManager(); // released by the recorder: the delegate notices
    QDQGADelegate::clickVideoTrim();
    EXPECT_EQ(QZVGAManager::GAManager()->gaThread(), nullptr);

    QDQGADelegate::initGAConfig("device-1234+321", "Zenvora Screen Recorder", "", "");
    QZVGAThread* second = QZVGAManager::GAManager()->gaThread();
    second->destroy();
    delete new QDQGADelegate; // deletes the shared manager
    QDQGADelegate::clickVideoTrim();
    EXPECT_EQ(QZVGAManager::GAManager()->gaThread(), nullptr);
    delete thread;
    delete second;
}

TEST_F(GATest, SaveXmlWritesAWholeIndentedDocument)
{
    QDomDocument doc;
    QDomElement root = doc.createElement("ROOTITEM");
    doc.appendChild(root);
    QDomElement item = doc.createElement("item");
    item.setAttribute("id", 9);
    // Non-ASCII letters and characters that XML must escape in one name: reading it back below
    // covers both encoding and escaping.
    item.setAttribute("name", "Größe <&>");
    root.appendChild(item);
    const QString path = homePath() + "/table.xml";
    QZVGAManager::GAManager()->SaveXml(path, doc);
    const QString text = zvtest::readFile(path);
    EXPECT_TRUE(text.contains("\n    <item")) << text.toStdString();
    ZV_REQUIRE_PROGRAM("xmllint");
    EXPECT_EQ(zvtest::run("xmllint", {"--noout", path}).exitCode, 0);
    QZVGAManager::GAManager()->loadGAConfigureFile(path);
    EXPECT_EQ(QZVGAManager::GAManager()->gaTable()[9].name, "Größe <&>");

    // Missing folders are not created: the call leaves one message and returns.
    QZVGAManager::GAManager()->SaveXml(homePath() + "/no/such/folder/table.xml", doc);
    EXPECT_EQ(s_messages.filter("error::ParserXML->writeOperateXml->file.open").size(), 1);
}
