/*
 * Tests how the common application settings are loaded and saved, partly in process and partly
 * through the separate config_probe program. The second process is needed to prove that values
 * survive a restart and to see what a signal does to a save. Strings travel to and from the probe
 * percent-encoded, and its printed lines are turned back into a map. XML tools and the Qt DOM read
 * the file independently of the code that wrote it.
 */
#include "ConfigTestUtil.h"
#include "QBaseAppConfigure.h"
#include "QProjectConfig.h"
#include "QZVProjectSetting.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <csignal>

namespace {

const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>";

QString probe() { return zvtest::binDir() + "/config_probe"; }

// Where the probe (organisation ZenvoraProbe, application probe) keeps its data.
QString probeDataDir(const QString& home) { return home + "/.local/share/ZenvoraProbe/Probe"; }

// Splits each line at the first '=' and decodes the value:
// "sc_default_open_path=%2Ftmp%2F100%25%20sure%2F" gives "/tmp/100% sure/". Lines without a key
// are skipped, and a repeated key keeps its last value.
QMap<QString, QString> parse(const QByteArray& out)
{
    QMap<QString, QString> values;
    for (const QByteArray& line : out.split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0)
            values[QString::fromUtf8(line.left(eq))] = QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(eq + 1)));
    }
    return values;
}

} // namespace

class AppConfigTest : public zvtest::TempHomeTest
{
protected:
    QString file(const QString& name) { return homePath() + "/" + name; }
};

TEST_F(AppConfigTest, DefaultsSaveAndReload)
{
    QBaseCommonAppConfigure config;
    config.setAppPath(homePath() + "//conf//ProjectDatas.xml");
    EXPECT_EQ(config.configPath(), homePath() + "/conf/ProjectDatas.xml");
    // Saving needs an existing folder; FailedSaveIsLogged relies on a missing one making it fail.
    QDir().mkpath(homePath() + "/conf");
    // With no file the load reports false, yet the members must hold usable defaults.
    EXPECT_FALSE(config.loadValues());
    EXPECT_TRUE(config.m_strDisplayLanguage.isEmpty());
    EXPECT_TRUE(config.m_strDefaultOpenPath.isEmpty());
    EXPECT_TRUE(config.m_bPopCloseMessage);
    EXPECT_TRUE(config.m_bAutoUpdate);
    EXPECT_TRUE(config.m_bAutoCloseMin);
    EXPECT_FALSE(config.m_bShowLogs);
    ASSERT_TRUE(config.saveValues());
    const QStringList lines = zvtest::readLines(config.configPath());
    // Stops here if the file is too short, since the next checks index into the lines.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], kDeclaration);
    EXPECT_EQ(lines[2], "    <COMMON>");

    // Only bc_show_logs in the file: everything else keeps its default.
    zvtest::writeFile(config.configPath(), "<Root_Item><COMMON><bc_show_logs>1</bc_show_logs></COMMON></Root_Item>");
    QBaseCommonAppConfigure other;
    other.setAppPath(config.configPath());
    EXPECT_TRUE(other.loadValues());
    EXPECT_TRUE(other.m_bShowLogs);
    EXPECT_TRUE(other.m_bAutoUpdate);
    EXPECT_TRUE(other.m_strDisplayLanguage.isEmpty());
    // A second load binds nothing new.
    const int bindings = other.setting()->getValues()->size();
    other.loadValues();
    EXPECT_EQ(other.setting()->getValues()->size(), bindings);
}

TEST_F(AppConfigTest, FailedSaveIsLogged)
{
    // Declared first and therefore destroyed last, so the log stays open for as long as the
    // configuration exists.
    LogCapture log(homePath() + "/log");
    QBaseCommonAppConfigure config;
    config.setAppPath(homePath() + "/missing/folder/ProjectDatas.xml");
    config.loadValues();
    EXPECT_FALSE(config.saveValues());
    EXPECT_TRUE(log.text().contains("Error:"));
}

TEST_F(AppConfigTest, ProbeFileIsReadableByXmlTools)
{
    ZV_REQUIRE_PROGRAM("xmllint");
    ZV_REQUIRE_PROGRAM("xmlstarlet");
    // Mixes what XML handling tends to change: a double blank, a line break, markup characters and
    // a letter of two UTF-8 bytes.
    const QString tricky = QString::fromUtf8("a  b\nline two <&> \xc3\xa9");
    // The percent sign checks the transport itself: it must be sent as %25, or decoding would
    // misread it.
    const QString open = "/tmp/100% sure/";
    zvtest::RunResult r = zvtest::run(probe(), {"save", "sc_display_language=" + QString::fromUtf8(tricky.toUtf8().toPercentEncoding()),
                                                "sc_default_open_path=" + QString::fromUtf8(open.toUtf8().toPercentEncoding()),
                                                "bc_auto_update=0", "bc_show_logs=1"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QString path = probeDataDir(homePath()) + "/ProjectDatas.xml";
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(zvtest::readLines(path).value(0), kDeclaration);

    // The common keys in their order, indented by four blanks per level.
    zvtest::RunResult names = zvtest::run("xmlstarlet", {"sel", "-t", "-m", "/Root_Item/COMMON/*", "-v", "name()", "-n", path});
    EXPECT_EQ(QString::fromUtf8(names.out).split('\n', Qt::SkipEmptyParts),
              QStringList({"sc_display_language", "sc_default_open_path", "bc_pop_close_message", "bc_auto_update",
                           "bc_auto_close_min", "bc_show_logs"}));
    zvtest::RunResult x = zvtest::run("xmllint", {"--xpath", "string(/Root_Item/COMMON/bc_auto_update)", path});
    EXPECT_EQ(x.out.trimmed(), "0");
    // Eight blanks, because the key lies two levels below the root.
    EXPECT_TRUE(zvtest::readFile(path).contains("\n        <bc_show_logs>1</bc_show_logs>\n"));

    // Reloaded by a fresh process: every value equal, the tricky text byte for byte.
    r = zvtest::run(probe(), {"save"});
    // Run without keys, the probe loads, saves unchanged and prints, so its output shows what the
    // file held.
    ASSERT_EQ(r.exitCode, 0);
    QMap<QString, QString> v = parse(r.out);
    EXPECT_EQ(v["sc_display_language"], tricky);
    EXPECT_EQ(v["sc_default_open_path"], open);
    EXPECT_EQ(v["bc_auto_update"], "0");
    EXPECT_EQ(v["bc_show_logs"], "1");
    // This key was never passed, so its default must have gone through the file as well.
    EXPECT_EQ(v["bc_pop_close_message"], "1");

    // An edit from outside is seen by the next load.
    zvtest::RunResult ed = zvtest::run("xmlstarlet", {"ed", "-L", "-u", "/Root_Item/COMMON/bc_auto_close_min", "-v", "0", path});
    ASSERT_EQ(ed.exitCode, 0) << ed.err.constData();
    r = zvtest::run(probe(), {"save"});
    EXPECT_EQ(parse(r.out)["bc_auto_close_min"], "0");
    EXPECT_EQ(parse(r.out)["sc_display_language"], tricky);
}

// Every file the next save replaces leaves its bytes in a ".bad" copy: one that does
// not parse, and well-formed XML under another root (whose matching keys are still
// read).
TEST_F(AppConfigTest, UnusableFileGivesDefaultsLogAndBadCopy)
{
    // One file to put in place before the probe starts, with the bc_show_logs value the probe must
    // then print.
    struct Case
    {
        const char* name;
        QByteArray bytes;
        const char* showLogs;
    };
    // The first file lacks its last closing tag, so its 1 must not be used and the default 0 is
    // printed. The second is complete, and its 1 counts despite the other root. The third parses
    // but has none of the keys.
    const Case cases[] = {
        {"does not parse", "<Root_Item><COMMON><bc_show_logs>1</bc_show_logs>", "0"},
        {"another root with our keys", "<Settings><COMMON><bc_show_logs>1</bc_show_logs></COMMON></Settings>", "1"},
        {"another program's file", "<html><body><p>not settings</p></body></html>", "0"},
    };
    const QString dir = probeDataDir(homePath());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from nothing, or a ".bad" copy or log line left by the previous case
        // could satisfy the checks.
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        zvtest::writeFile(dir + "/ProjectDatas.xml", c.bytes);
        zvtest::RunResult r = zvtest::run(probe(), {"save"});
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_EQ(parse(r.out)["bc_show_logs"], c.showLogs);
        EXPECT_EQ(zvtest::readBytes(dir + "/ProjectDatas.xml.bad"), c.bytes);
        EXPECT_TRUE(zvtest::readFile(dir + "/log.txt").contains("Error:"));
        EXPECT_EQ(zvtest::readLines(dir + "/ProjectDatas.xml").value(0), kDeclaration);
        // The rewritten file has the regular root, whatever root the old one had.
        EXPECT_EQ(zvtest::readLines(dir + "/ProjectDatas.xml").value(1), "<Root_Item>");
    }
}

// SIGKILL leaves the process no chance to clean up, so the file under its final name has to be
// complete at every moment, even in the middle of a save.
TEST_F(AppConfigTest, KillDuringSaveLeavesAWholeFile)
{
    ZV_REQUIRE_PROGRAM("xmllint");
    const QString path = probeDataDir(homePath()) + "/ProjectDatas.xml";
    for (int round = 0; round < 8; ++round) {
        QProcess p;
        p.start(probe(), {"saveloop"});
        ASSERT_TRUE(p.waitForStarted(5000));
        // The probe prints "ready" after its first save, so from here on there is a file to check.
        ASSERT_TRUE(p.waitForReadyRead(5000));
        // Waits 20 to 139 ms, so that the eight rounds hit different points of the save loop.
        QThread::msleep(20 + QRandomGenerator::global()->bounded(120));
        ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
        // The process must be gone before the file is examined.
        p.waitForFinished(5000);
        zvtest::RunResult lint = zvtest::run("xmllint", {"--noout", path});
        EXPECT_EQ(lint.exitCode, 0) << "round " << round << ": " << lint.err.constData();
    }
}

TEST_F(AppConfigTest, SigtermSavesTheChange)
{
    QProcess p;
    p.start(probe(), {"serve", "sc_display_language=German", "bc_show_logs=1"});
    ASSERT_TRUE(p.waitForStarted(5000));
    ASSERT_TRUE(p.waitForReadyRead(5000));
    // A signal sent before "ready" could arrive ahead of the handler and end the probe by default
    // action.
    EXPECT_TRUE(p.readAllStandardOutput().contains("ready"));
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(5000));
    // A process ended by the signal itself would be reported as CrashExit, so this shows that the
    // probe left through its own exit path.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    const QDomDocument doc = zvtest::loadXml(probeDataDir(homePath()) + "/ProjectDatas.xml");
    const QDomElement common = doc.documentElement().firstChildElement("COMMON");
    EXPECT_EQ(common.firstChildElement("sc_display_language").text(), "German");
    EXPECT_EQ(common.firstChildElement("bc_show_logs").text(), "1");
}
