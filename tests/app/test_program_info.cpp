/*
 * Checks the bracketed text form of the program records and the set-up of the log file. Records
 * are written out as [key:value] fields joined by semicolons and parsed back, then hand-written
 * texts probe the edges of the parser. The last test starts logging and reads the resulting file
 * line by line.
 */
#include "KXLogFile.h"
#include "QProjectConfig.h"
#include "QZVEmployer.h"
#include "QZVProjectSetting.h"
#include "ZvTestSupport.h"

#include <QFileInfo>

TEST(ProgramInfo, DefaultMessagesRoundTrip)
{
    QMainProgramInfo def;
    const QString text = def.toStrMessage();
    EXPECT_EQ("[Program_Short_Name:];[Project_Def_Name:];[Projectr_Socket_Name:];[Program_Languge:English];"
              "[Is_Show_Logs:0];[Is_Reset_Outpath:0];[Is_Reset_warning:0];[Is_Active_Window:0];"
              "[Project_Version:];[Device_UDID:];[Sub_Project_Title:]",
              text);
    // Comparing the two texts covers all eleven fields at once, so a field that is written but not
    // parsed back shows up only if its default differs from an empty record's.
    QMainProgramInfo back = QMainProgramInfo::getInfoByQString(text);
    EXPECT_EQ(text, back.toStrMessage());
    EXPECT_EQ("[Program_Short_Name:];[Program_Is_Close:0]", QSubProgramInfo().toStrMessage());

    QSubProgramInfo sub;
    sub.strShortName = "ZSR";
    sub.bClosed = true;
    QSubProgramInfo subBack = QSubProgramInfo::getInfoByQString(sub.toStrMessage());
    EXPECT_EQ("ZSR", subBack.strShortName);
    EXPECT_TRUE(subBack.bClosed);
}

TEST(ProgramInfo, ParsingRules)
{
    // A semicolon splits fields even inside a value, so "a;b" leaves no complete field. A value
    // starts after the first colon, which keeps "unix:/x" whole, and ends at the first closing
    // bracket, which cuts "ab]c" to "ab". Keys are case-sensitive, and the last duplicate wins.
    struct Case
    {
        const char* text;
        bool showLogs;
        const char* shortName;
        const char* socket;
    } cases[] = {
        {"[Is_Show_Logs: 1 ]", true, "", ""},
        {"[Is_Show_Logs:yes]", false, "", ""},
        {"[program_short_name:x]", false, "", ""},
        {"[Program_Short_Name:a;b]", false, "", ""},
        {"[Program_Short_Name:ab]c]", false, "ab", ""},
        {"[Projectr_Socket_Name:unix:/x]", false, "", "unix:/x"},
        {"x:y];[Program_Short_Name:z]", false, "z", ""},
        {"[Program_Short_Name:first];[Program_Short_Name:second]", false, "second", ""},
    };
    for (const Case& c : cases) {
        QMainProgramInfo info = QMainProgramInfo::getInfoByQString(c.text);
        EXPECT_EQ(c.showLogs, info.bShowLogs) << c.text;
        EXPECT_EQ(c.shortName, info.strShortName) << c.text;
        EXPECT_EQ(c.socket, info.strSocketName) << c.text;
        // No case names the language, so its default must survive parsing.
        EXPECT_EQ("English", info.strLanguage) << c.text;
    }
}

TEST(ProgramInfo, MissingSubProgramHasNoSocket)
{
    EXPECT_EQ("", QZVEmployer::InitEmployer("NoSuchProgram", "Helpers"));
}

class EmployerLog : public zvtest::TempHomeTest
{
};

TEST_F(EmployerLog, LogFileNamedAfterTheProgram)
{
    QZVEmployer::InitLogInfo("", "", "Screen Tool", "Screen Tool", "1.0");
    const QString expected = QZVProjectPath::getLogFilePath() + "/ScreenTool_Log.txt";
    EXPECT_EQ(expected, QZVProjectSetting::getLogFilePath());
    QStringList lines = zvtest::readLines(expected);
    // Stops here on a short file, because lines[3] is read below.
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[1].endsWith("[UI] --------------- Screen Tool (version 1.0) ---------------"));
    EXPECT_TRUE(lines[3].contains("[UI] System Version :"));
    KXLogClose();
    KXLogEnable(false);
}
