/*
 * Pins down the free functions for paths, times, sizes and strings, the QUiAnyUtiliy helpers, and
 * the autostart entries written by QZVCommonPlatfromApi. Most checks compare a literal input with
 * a literal result. Those that touch the disk build a small tree in a temporary home first, and
 * the autostart check runs as one sequence in which each step relies on the entries left by the
 * steps before.
 */
#include "KXCommonUtils.h"
#include "QUiAnyUtiliy.h"
#include "ZvTestSupport.h"

#include <QDir>
#include <QFontMetrics>

TEST(CommonUtils, PathPieces)
{
    EXPECT_EQ("a/b/", ExtractFilePathA("a/b/c.txt"));
    EXPECT_EQ("c.txt", ExtractFileNameA("a/b/c.txt"));
    EXPECT_EQ(".txt", ExtractFileExtA("a/b/c.txt"));
    // A dot counts only behind the last separator, and a name that merely begins with a dot has no
    // extension.
    EXPECT_EQ("", ExtractFileExtA("a.b/c"));
    EXPECT_EQ("", ExtractFileExtA(".txt"));
    // A separator at the very start does not split the path: the folder part is empty and the name
    // keeps its slash.
    EXPECT_EQ("", ExtractFilePathA("/name"));
    EXPECT_EQ("/name", ExtractFileNameA("/name"));
    EXPECT_EQ(L"a\\b\\", ExtractFilePathW(L"a\\b\\c.mp4"));
    EXPECT_EQ(L".mp4", ExtractFileExt(L"a\\b\\c.mp4"));
    EXPECT_EQ(L"C:", ExtractFileDrive(L"C:\\x"));
    EXPECT_EQ(L"", ExtractFileDrive(L"/x/y"));
    EXPECT_EQ("", ExtractFilePathA(nullptr));
}

TEST(CommonUtils, FileNameValidity)
{
    // A colon is accepted as part of a drive, not inside a name. Spaces are refused at either end
    // of each path part but allowed within it. An empty name passes, while null is refused below.
    struct Case
    {
        const wchar_t* name;
        bool valid;
    } cases[] = {{L"C:\\dir\\a.txt", true}, {L"", true},         {L"a:b", false},    {L" a", false},
                 {L"a ", false},            {L"a /b", false},    {L"a/ b", false},   {L"a?b", false},
                 {L"a b/c", true},          {L"x|y", false},     {L"q\"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.valid, ValidFileName(c.name)) << QString::fromWCharArray(c.name).toStdString();
    EXPECT_FALSE(ValidFileName(nullptr));
}

TEST(CommonUtils, TimesAndSizes)
{
    EXPECT_EQ("00:00:00.000", Ms2String(0, true));
    EXPECT_EQ("00:00:00", Ms2String(-5, false));
    EXPECT_EQ("01:02:03.004", Ms2String(3723004, true));
    EXPECT_EQ("01:02:03", Ms2String(3723004, false));
    EXPECT_EQ("100:00:00", Ms2String(360000000, false));
    EXPECT_EQ(3723004, String2Ms("01:02:03.004"));
    // Two fields are read as minutes and seconds: 2 * 60000 + 3 * 1000 = 123000.
    EXPECT_EQ(123000, String2Ms("02:03"));
    // The digits after the dot are a count of milliseconds, not a fraction, so 3.5 means 3000 + 5.
    EXPECT_EQ(3005, String2Ms("3.5"));
    EXPECT_EQ(0, String2Ms(nullptr));
    EXPECT_EQ(L"1024.00B", AdjustFileSize(1024));
    EXPECT_EQ(L"1.00KB", AdjustFileSize(1025));
    EXPECT_EQ(L"1024.00KB", AdjustFileSize(1048576));
    EXPECT_EQ(L"1024.00MB", AdjustFileSize(1073741824LL));
    EXPECT_EQ(L"1.00GB", AdjustFileSize(1073741825LL));

    // This helper moves to the next unit at 1024 itself, while AdjustFileSize above does so only
    // beyond it.
    EXPECT_EQ("1023 B", QUiAnyUtiliy::converSize(1023));
    EXPECT_EQ("1.00 KB", QUiAnyUtiliy::converSize(1024));
    EXPECT_EQ("1.00 T", QUiAnyUtiliy::converSize(1ULL << 40));
    // The count is in microseconds: 3723004000 is 3723.004 seconds, or 01:02:03.004.
    const QTime t = QUiAnyUtiliy::intConvertToTime(3723004000LL);
    EXPECT_EQ(QTime(1, 2, 3, 4), t);
    EXPECT_EQ(3723004000LL, QUiAnyUtiliy::timeConvertToInt(t));
}

TEST(CommonUtils, Strings)
{
    EXPECT_EQ("", trim("  \t"));
    EXPECT_EQ(L"a b", wcstrim(L" a b\n"));
    EXPECT_TRUE(CompareNoCase("abc", "ABC"));
    EXPECT_TRUE(CompareNoCaseW(L"straße", L"STRASSE"));
    EXPECT_FALSE(CompareNoCase("abc", "abd"));
    // The text is changed in place, so it must be a writable array and not a literal. The expected
    // result stops at the first space.
    char text[] = "ABC DEF";
    EXPECT_STREQ("abc DEF", strlwr(text));
    char nospace[] = "XYZ";
    EXPECT_STREQ("xyz", strlwr(nospace));
    EXPECT_EQ(std::wstring(), RandomStr(0));
    const std::wstring r = RandomStr(16);
    EXPECT_EQ(16u, r.size());
    EXPECT_NE(r, RandomStr(16)); // names built from it never repeat
}

TEST(CommonUtils, CleanAndFreeNames)
{
    // In these rows the last dot is replaced and an earlier one stays. A leading space is dropped,
    // but a trailing tab turns into an underscore.
    EXPECT_EQ("my_clip_part", QUiAnyUtiliy::formatFileFolderChar("my:clip.part"));
    EXPECT_EQ("a.b_c", QUiAnyUtiliy::formatFileFolderChar(" a.b.c"));
    EXPECT_EQ("x_", QUiAnyUtiliy::formatFileFolderChar("x\t"));

    zvtest::TempHome home;
    const QString dir = home.path() + "/out";
    QDir().mkpath(dir);
    EXPECT_EQ("a.mp4", QUiAnyUtiliy::findValidPathName(dir + "/", "a", "mp4", "", false));
    zvtest::writeFile(dir + "/a.mp4", "x");
    zvtest::writeFile(dir + "/a-1.mp4", "x");
    // An empty pattern numbers with a dash, and a and a-1 are taken, so 2 is the first free
    // number. The folder may be given with or without its trailing slash.
    EXPECT_EQ("a-2.mp4", QUiAnyUtiliy::findValidPathName(dir, "a", "mp4", "", false));
    // Without an extension the name is plain a, which a.mp4 does not occupy.
    EXPECT_EQ("a", QUiAnyUtiliy::findValidPathName(dir, "a", "", "", true));
    QDir().mkpath(dir + "/b");
    EXPECT_EQ("b(1)", QUiAnyUtiliy::findValidPathName(dir, "b", "", "(%1)", true));
}

TEST(CommonUtils, FileTestsAndSearch)
{
    zvtest::TempHome home;
    const QString dir = home.path() + "/tree";
    zvtest::writeFile(dir + "/a.MP4", "1234");
    zvtest::writeFile(dir + "/sub/deeper/b.mp4", "x");
    zvtest::writeFile(dir + "/sub/c.txt", "x");
    const std::wstring a = (dir + "/a.MP4").toStdWString();
    EXPECT_TRUE(FileExistW(a.c_str()));
    EXPECT_TRUE(FileReadable(a.c_str()));
    EXPECT_TRUE(FileWritable(a.c_str()));
    EXPECT_EQ(4, GetFileSize(a.c_str()));
    EXPECT_EQ("1234", zvtest::readFile(dir + "/a.MP4"));
    EXPECT_FALSE(FileExist(""));
    EXPECT_TRUE(DirectoryExist((dir + "/sub").toStdWString().c_str()));

    std::list<std::string> found;
    // The spaces around the folder must be ignored. The search goes down into subfolders and
    // disregards case, so it finds a.MP4 and b.mp4.
    OverReadFiles((" " + dir + " ").toUtf8().constData(), found, "*.mp4", false);
    EXPECT_EQ(2u, found.size());
    found.clear();
    // Without a wildcard the pattern has to match the whole name, and no file is called just mp4.
    OverReadFiles(dir.toUtf8().constData(), found, "mp4", false);
    EXPECT_EQ(0u, found.size());

    createPathA((dir + "/x/y/z").toUtf8().constData());
    EXPECT_TRUE(QDir(dir + "/x/y/z").exists());
}

TEST(CommonUtils, CollapseAgainstTheProgramFolder)
{
    QString base = QCoreApplication::applicationDirPath();
    base = base.left(base.lastIndexOf('/') + 1); // the folder holding bin/
    EXPECT_EQ(L"Resources/a.png", CollapseFileName((base + "Resources/a.png").toStdWString().c_str()));
    // The folder itself, given without its trailing slash, collapses to a dot.
    EXPECT_EQ(L".", CollapseFileName(base.left(base.size() - 1).toStdWString().c_str()));
    EXPECT_EQ(L"/zz_elsewhere/c", CollapseFileName(L"/zz_elsewhere/c"));
    // Expanding starts from the program's own folder, while collapsing is relative to the folder
    // above it, so the two do not undo each other.
    const std::wstring expanded = ExpandFileName(L"tool");
    EXPECT_EQ((QCoreApplication::applicationDirPath() + "/tool").toStdWString(), expanded);
    EXPECT_EQ(L"/abs", ExpandFileName(L"/abs"));
}

TEST(CommonUtils, WrappingTerminates)
{
    QFont font;
    const QString text = "one two three";
    EXPECT_EQ(text, QUiAnyUtiliy::splitStringline(text, font, 10000));
    // No character fits into a negative width, yet each line must take at least one, or the loop
    // would never end. Every such line gets its own break, the last included.
    const QString narrow = QUiAnyUtiliy::splitStringline("abc", font, -5);
    EXPECT_EQ("a\nb\nc\n", narrow);
}

class AutoStart : public zvtest::TempHomeTest
{
};

TEST_F(AutoStart, EnableTwiceDisableExactlyOne)
{
    // One path is the beginning of the other, so a removal that compared only the start would take
    // both entries. Both files are created because a missing program is ignored.
    const QString p = homePath() + "/bin/my app";
    const QString other = homePath() + "/bin/my app-other";
    zvtest::writeFile(p, "#!/bin/sh\n");
    zvtest::writeFile(other, "#!/bin/sh\n");
    QZVCommonPlatfromApi::setAutoStartApp(p, true);
    QZVCommonPlatfromApi::setAutoStartApp(p, true);
    QZVCommonPlatfromApi::setAutoStartApp(other, true);
    const QString dir = homePath() + "/.config/autostart";
    // Three calls leave two entries, as enabling the same program again reuses its file.
    EXPECT_EQ(2u, QDir(dir).entryList(QDir::Files).size());
    const QString file = QZVCommonPlatfromApi::autoStartFile(p);
    // The path contains a space and must be quoted, or the part after it would be read as an
    // argument.
    EXPECT_TRUE(zvtest::readFile(file).contains("Exec=\"" + p + "\"\n"));
    if (zvtest::haveProgram("desktop-file-validate")) {
        zvtest::RunResult r = zvtest::run("desktop-file-validate", {file});
        EXPECT_EQ(0, r.exitCode) << r.out.toStdString();
        EXPECT_TRUE(r.out.trimmed().isEmpty()) << r.out.toStdString();
    }
    QZVCommonPlatfromApi::setAutoStartApp(p, false);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(QFile::exists(QZVCommonPlatfromApi::autoStartFile(other)));
    // A program that does not exist changes nothing.
    QZVCommonPlatfromApi::setAutoStartApp(homePath() + "/missing", true);
    EXPECT_EQ(1u, QDir(dir).entryList(QDir::Files).size());
}
