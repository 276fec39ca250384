// The week-day picker and the launch profile writer.
#include "QMultiSelectComboBox.h"
#include "QTaskDaemonSettings.h"
#include "TasksTestUtil.h"

#include <QDir>
#include <QSignalSpy>

// Checks the week-day picker's mapping between a bit mask, its check boxes and its summary text,
// and the files a launch profile is written to. The picker is driven both by mask and by a user's
// click, with its signals counted. The profile tests set label, program name and root, write into
// a temporary directory and then examine the results with python3 and sh, or make sure that
// rejected settings leave no file behind.
TEST(WeekDayPicker, MaskAndFace)
{
    QMultiSelectComboBox picker;
    EXPECT_EQ(picker.count(), 7);
    EXPECT_EQ(int(picker.weekTypes()), 0);
    EXPECT_EQ(picker.toolTip(), "Never");

    // Bit 0 is Sunday and bit 6 Saturday, so 0x2A (2 + 8 + 32) reads Monday, Wednesday, Friday.
    // Bits above 0x40 are dropped: 0x41 | 0x80 | 0x100 comes back as 0x41. The last row must stay
    // 0, because the click after the loop expects a picker with no day checked.
    const struct
    {
        int mask;
        int expectedMask;
        int checked;
        const char* face;
    } cases[] = {{127, 127, 7, "Every Day"}, {0x2A, 0x2A, 3, "Mon Wed Fri"}, {0x41 | 0x80 | 0x100, 0x41, 2, "Sun Sat"},
                 {0x04 | 0x10, 0x14, 2, "Tues Thur"}, {0, 0, 0, "Never"}};
    QSignalSpy changes(&picker, &QCheckboxCombobox::emitStateChange);
    for (const auto& c : cases) {
        picker.setWeekTypes(QZVTaskTriggerTypes(c.mask));
        EXPECT_EQ(int(picker.weekTypes()), c.expectedMask) << c.mask;
        EXPECT_EQ(picker.getSelectItemCount(), c.checked) << c.mask;
        EXPECT_EQ(picker.toolTip(), c.face) << c.mask;
    }
    EXPECT_EQ(changes.count(), 0) << "setting the mask is silent";

    // A user toggle updates the face at once.
    picker.checkBox(1)->click();
    EXPECT_EQ(picker.toolTip(), "Mon");
    EXPECT_EQ(int(picker.weekTypes()), 0x02);

    QSignalSpy finished(&picker, &QMultiSelectComboBox::emitSelectFinish);
    picker.showPopup();
    // hidePopup() is virtual, so the call through the base class still reaches an override in the
    // picker.
    static_cast<QComboBox&>(picker).hidePopup();
    EXPECT_EQ(finished.count(), 1) << "closing without a change still reports";
}

TEST(LaunchProfile, WritesPlistAndScripts)
{
    ZV_REQUIRE_PROGRAM("python3");
    zvtest::TempHome home;
    QTaskDaemonSettings s;
    // The order is label, program name, root; paths are built as root/label/name.
    s.setSettingsInfo({"job", "Planrunner", "/usr/local/libexec"});
    EXPECT_EQ(s.getDaemonPath(), "/usr/local/libexec/job/Planrunner");
    EXPECT_EQ(s.getDaemonLogPath(), "/usr/local/libexec/job/Planrunner.log");
    const QString out = home.path() + "/profile";
    QDir().mkpath(out);
    ASSERT_TRUE(s.createDaemonProfile(out));

    // A failed assert ends the script before it prints, so "ok" appears only if every check held;
    // the offending dictionary goes to stderr and into the failure message.
    const char* check = R"(
import plistlib, sys
with open(sys.argv[1], 'rb') as f:
    d = plistlib.load(f)
assert d['StandardErrorPath'] == d['StandardOutPath'] == '/usr/local/libexec/job/Planrunner.log', d
assert d['ProgramArguments'] == ['/usr/local/libexec/job/Planrunner'], d
assert d['RunAtLoad'] is True and d['Label'] == 'job', d
print('ok')
)";
    const zvtest::RunResult plist = zvtest::run("python3", {"-c", check, out + "/job.plist"});
    EXPECT_EQ(QString(plist.out).trimmed(), "ok") << plist.err.constData();

    const QString install = out + "/install_TaskXPC.sh";
    const QString uninstall = out + "/uninstall_TaskXPC.sh";
    // sh -n only parses a script, so the launchctl and rm commands in these files are not executed
    // by the test.
    for (const QString& script : {install, uninstall}) {
        EXPECT_EQ(zvtest::run("sh", {"-n", script}).exitCode, 0) << script.toStdString();
        EXPECT_FALSE(zvtest::readBytes(script).endsWith('\n')) << script.toStdString();
    }
    EXPECT_EQ(zvtest::readLines(install).at(1), "XPC_DAEMON_FILE=\"${LIBEXEC_FILE}/job\"");
    EXPECT_EQ(zvtest::readLines(install).last(), "launchctl start \"${PLIST_DST_FILE}\"");
    EXPECT_EQ(zvtest::readLines(uninstall).at(0), "XPC_DAEMON_FILE=\"/usr/local/libexec/job\"");
    EXPECT_EQ(zvtest::readLines(uninstall).last(), "rm -R \"${XPC_DAEMON_FILE}\"");
}

// Each row spoils one field of an otherwise valid set. The values end up inside double quotes in
// shell scripts, where a quote would end the string and $ or backticks would be expanded.
TEST(LaunchProfile, UnsafeNamesWriteNothing)
{
    zvtest::TempHome home;
    const struct
    {
        const char* label;
        const char* name;
        const char* root;
    } cases[] = {{"", "Planrunner", "/usr/local/libexec"},     {"a\"b", "Planrunner", "/usr/local/libexec"},
                 {"$(id)", "Planrunner", "/usr/local/libexec"}, {"a b", "Planrunner", "/usr/local/libexec"},
                 {"..", "Planrunner", "/usr/local/libexec"},    {"job", "`id`", "/usr/local/libexec"},
                 {"job", "Planrunner", "relative/root"},        {"job", "Planrunner", "/opt/$HOME"}};
    int i = 0;
    for (const auto& c : cases) {
        // A directory per case keeps a file written by one row from failing the rows after it.
        // Hidden files are listed too, so a name starting with a dot would also be noticed.
        const QString out = home.path() + QString("/case%1").arg(i++);
        QDir().mkpath(out);
        QTaskDaemonSettings s;
        s.setSettingsInfo({c.label, c.name, c.root});
        EXPECT_FALSE(s.createDaemonProfile(out)) << c.label << " " << c.name << " " << c.root;
        EXPECT_TRUE(QDir(out).entryList(QDir::Files | QDir::Hidden).isEmpty()) << c.label;
    }
}
