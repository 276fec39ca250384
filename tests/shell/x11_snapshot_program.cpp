// The program takes a snapshot of a running recording on the screenshot
// hotkey: the next captured frame lands in the snapshot folder and in the
// history as an image.
#include "ProgramFixture.h"
#include "PulseVirtualDevice.h"
#include "ZvTestSupport.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

using namespace zvprogram;

// The trim drops the newline xmllint prints after a result, so callers can compare whole strings.
// Numbers come back as text too: a count of two is "2".
QString snapXml(const QString& file, const QString& xpath)
{
    return QString::fromUtf8(zvtest::run("xmllint", {"--xpath", xpath, file}, 10000).out).trimmed();
}

} // namespace

TEST(SnapshotProgramTest, ScreenshotHotkeyWhileRecordingSavesTheNextFrame)
{
    ZV_REQUIRE_DISPLAY();
    ZV_REQUIRE_PULSE();
    for (const char* tool : {"xdotool", "xmlstarlet", "xmllint", "identify"})
        ZV_REQUIRE_PROGRAM(tool);
    if (!QFileInfo::exists(Program::program()))
        GTEST_SKIP() << "the program is not built";
    ASSERT_TRUE(zvaudio::ensureVirtualDevice(20000));
    QTemporaryDir out("/tmp/zvsnap-XXXXXX");
    ASSERT_TRUE(out.isValid());

    // The first run is only there to leave a settings file behind. xmlstarlet's -u changes nodes
    // that already exist and adds none, so the file must be complete before the edits, and the
    // program stopped while they are made.
    Program p;
    p.start();
    ASSERT_FALSE(p.mainWindow().id.isEmpty());
    p.stop();
    const QString snaps = out.path() + "/snaps";
    const QStringList edits = {
        "-u", "//q_general.bShowCount", "-v", "0",
        "-u", "//q_general.bOpenHistory", "-v", "0",
        "-u", "//q_outputpath.strVideoOPath", "-v", out.path(),
        "-u", "//q_outputpath.strSnapshotOPath", "-v", snaps,
        "-u", "//q_record.posRec", "-v", "100,100",
        "-u", "//q_record.szRec", "-v", "640,480,0,0",
        "-u", "//q_autostop.bAutoStop", "-v", "1",
        "-u", "//q_autostop.eStopMode", "-v", "0",
        "-u", "//q_autostop.nLength", "-v", "5000",
        "-u", "//q_autostop.bRepeat", "-v", "0",
        "-u", "//q_autostop.eRecordComplete", "-v", "0",
    };
    ASSERT_EQ(0, zvtest::run("xmlstarlet", QStringList{"ed", "-L"} + edits + QStringList{p.settingsFile()}).exitCode);

    p.start();
    const WinInfo w = p.mainWindow();
    ASSERT_FALSE(w.id.isEmpty());
    zvtest::run("xdotool", {"key", "F7"});
    // The main window shrinking to 600x44 shows that recording has begun. F6 must wait for it, or
    // there may be no frame to save.
    ASSERT_TRUE(waitFor([&] { return winInfo(w.id).geometry.size() == QSize(600, 44); }, 15000)) << "no recording";
    zvtest::run("xdotool", {"key", "F6"});

    const QString history = p.dataDir() + "/RecordHistory.xml";
    // Two entries are awaited: the snapshot's and the video's.
    ASSERT_TRUE(waitFor([&] { return snapXml(history, "count(/ROOTITEM/HISTORY_ITEM)") == "2"; }, 40000))
        << zvtest::readFile(history).toStdString();
    // Videos go to the parent folder, so only snapshots are counted here.
    const QStringList shots = QDir(snaps).entryList({"*"}, QDir::Files);
    ASSERT_EQ(1, shots.size()) << shots.join(", ").toStdString();
    EXPECT_TRUE(QRegularExpression("^ScreenCapture_\\d{17}\\.jpg$").match(shots[0]).hasMatch()) << shots[0].toStdString();
    const QString shot = snaps + "/" + shots[0];
    EXPECT_EQ("JPEG 640 480", zvtest::run("identify", {"-format", "%m %w %h", shot}).out.trimmed());
    // The path ends in "/@" so that an attribute name can be appended, giving for example
    // .../@FilePath.
    const QString image = "/ROOTITEM/HISTORY_ITEM[@MediaType='Image']/@";
    EXPECT_EQ(shot, snapXml(history, "string(" + image + "FilePath)"));
    EXPECT_EQ("640", snapXml(history, "string(" + image + "Width)"));
    EXPECT_EQ("1", snapXml(history, "count(/ROOTITEM/HISTORY_ITEM[@MediaType='Video'])"));
    p.stop();
}
