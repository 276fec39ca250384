/*
 * Checks who owns, loads and saves the project configuration, how single items and language lists
 * are read, and what becomes of XML files that cannot be parsed. Saving and deletion are watched
 * through a configuration class that counts into integers of the test, which outlive the object.
 * The attribute path is static, so it is cleared before each test. Unparsable files fall into two
 * groups: those in the user's data folder are moved to ".bad", while a resource beside the program
 * must stay byte for byte as it was. The second group needs a copied program run as a child
 * process.
 */
#include "ConfigTestUtil.h"
#include "QProjectConfig.h"
#include "QVideoSettingXml.h"
#include "QZVProjectSetting.h"

#include <QFileInfo>

namespace {

// Stands in for a real configuration and reports each load, save and deletion. The counters belong
// to the test and must outlive the object, because the destructor still writes to one of them.
class CountingConfig : public QBaseCommonAppConfigure
{
public:
    explicit CountingConfig(int* loads, int* saves, int* deaths) : m_loads(loads), m_saves(saves), m_deaths(deaths) {}
    ~CountingConfig() override { ++*m_deaths; }
    bool loadValues() override
    {
        ++*m_loads;
        // Loading goes on to the base class, so the holder gets an object in the state a normal
        // load leaves.
        return QBaseCommonAppConfigure::loadValues();
    }
    bool saveValues() override
    {
        ++*m_saves;
        // Reports success without calling the base class: nothing is written to disk, yet the
        // holder sees a save that worked.
        return true;
    }

private:
    int* m_loads;
    int* m_saves;
    int* m_deaths;
};

} // namespace

class ProjectSettingTest : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        zvtest::TempHomeTest::SetUp();
        QZVProjectSetting::setAttributeFilePath(QString()); // follow this test's home
    }
};

TEST_F(ProjectSettingTest, AttributeFile)
{
    const QString path = QZVProjectSetting::getAttributeFilePath();
    EXPECT_EQ(path, QZVProjectPath::getAppDataPath() + "/ProjectDefaultSetting.xml");
    // Reading an item that does not exist returns the given default and also leaves a file with
    // the root and the section behind, as the next lines check.
    EXPECT_EQ(QZVProjectSetting::GetItemValue("Window", "Pos", "0,0"), "0,0");
    QDomDocument doc = zvtest::loadXml(path);
    EXPECT_EQ(doc.documentElement().tagName(), "ROOTITEM");
    EXPECT_FALSE(doc.documentElement().firstChildElement("Window").isNull());

    EXPECT_TRUE(QZVProjectSetting::SetItemValue("Window", "Pos", "10,20"));
    EXPECT_TRUE(QZVProjectSetting::SetItemValue("Window", "Size", "300,200"));
    EXPECT_EQ(QZVProjectSetting::GetItemValue("Window", "Pos", "0,0"), "10,20");
    // An empty text counts as no value, so the next read gives the caller's default again. "Size"
    // in the same section is not affected.
    EXPECT_TRUE(QZVProjectSetting::SetItemValue("Window", "Pos", ""));
    EXPECT_EQ(QZVProjectSetting::GetItemValue("Window", "Pos", "0,0"), "0,0");
    EXPECT_EQ(QZVProjectSetting::GetItemValue("Window", "Size", ""), "300,200");
    // A section name becomes an element name, and XML allows no space in one, so the call is
    // refused.
    EXPECT_FALSE(QZVProjectSetting::SetItemValue("Bad Section", "k", "v"));

    // Backslashes become slashes and runs of them shrink to one: \tmp\\x//y.xml turns into
    // /tmp//x//y.xml and then /tmp/x/y.xml.
    QZVProjectSetting::setAttributeFilePath("\\tmp\\\\x//y.xml");
    EXPECT_EQ(QZVProjectSetting::getAttributeFilePath(), "/tmp/x/y.xml");
    QZVProjectSetting::setLogFilePath("C:\\logs//log.txt");
    EXPECT_EQ(QZVProjectSetting::getLogFilePath(), "C:/logs/log.txt");
}

TEST_F(ProjectSettingTest, LoadsWhenInstalledSavesOnceAtTheEnd)
{
    int loads = 0, saves = 0, deaths = 0;
    {
        QZVProjectSetting holder;
        auto* first = new CountingConfig(&loads, &saves, &deaths);
        // The path has to be set first, because setProDataConfig() loads the object at once.
        first->setAppPath(homePath() + "/ProjectDatas.xml");
        holder.setProDataConfig(first);
        EXPECT_EQ(loads, 1);
        // A replaced object is deleted without being saved.
        holder.setProDataConfig(new CountingConfig(&loads, &saves, &deaths));
        EXPECT_EQ(loads, 2);
        EXPECT_EQ(deaths, 1);
        EXPECT_EQ(saves, 0);
    }
    // Leaving the block destroys the holder, which saves the configuration it still has and
    // deletes it. Of the two deaths, one is the replaced object and one is this last one.
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(deaths, 2);
}

TEST_F(ProjectSettingTest, SaveAtQuitRunsOnce)
{
    int loads = 0, saves = 0, deaths = 0;
    QZVProjectSetting* holder = QZVProjectSetting::projectInstance();
    holder->setProDataConfig(new CountingConfig(&loads, &saves, &deaths));
    EXPECT_TRUE(QZVProjectSetting::saveAtQuit());
    EXPECT_FALSE(QZVProjectSetting::saveAtQuit());
    EXPECT_EQ(saves, 1);
    // The holder is shared by the whole process while the counters are locals here. Taking the
    // object out now keeps its destructor from writing to them after the test has returned; it is
    // deleted without another save.
    holder->setProDataConfig(nullptr);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(saves, 1);
}

TEST_F(ProjectSettingTest, LanguageSettings)
{
    QZVProLanguageSetting lang;
    lang.loadLangFile(zvtest::fixturePath("config/lang/Language.xml"));
    lang.loadDefaultFile(zvtest::fixturePath("config/lang/LanguageConfig.dat"));
    EXPECT_EQ(lang.GetLangNameList(), QStringList({"English", "Deutsch", "Nihongo"}));
    EXPECT_EQ(lang.getDefaultLangType(), ZV_PRO::LANG_GERMAN);
    EXPECT_EQ(lang.getDefaultAbbr(), "de");
    EXPECT_EQ(lang.getDefaultLangName(), "Deutsch");
    // French is not among the three listed languages, so its display name falls back to English.
    EXPECT_EQ(lang.getLangName(ZV_PRO::LANG_FRENCH), "English");
    EXPECT_EQ(lang.getLanguageInfo("Nihongo").file, "Language_jp.qm");
    EXPECT_TRUE(lang.getLanguageInfo("Klingon").type.isEmpty());

    lang.setCurrtLangType("Nihongo");
    EXPECT_EQ(lang.getCurrtLangType(), ZV_PRO::LANG_JAPANESE);
    EXPECT_EQ(lang.getCurrtLangAddrName(), "jp");
    // An unknown display name selects English; it does not leave the Japanese chosen before in
    // place.
    lang.setCurrtLangType("Klingon");
    EXPECT_EQ(lang.getCurrtLangType(), ZV_PRO::LANG_ENGLISH);

    // The value 9 is outside the known languages and maps to English instead of failing.
    EXPECT_EQ(QZVProLanguageSetting::getLangAbbr(ZV_PRO::LanguageType(9)), "en");
    EXPECT_EQ(QZVProLanguageSetting::getLangTypeName(ZV_PRO::LanguageType(9)), "English");
    // Abbreviations and type names must match exactly. "ja" is unknown because Japanese is "jp"
    // here, and "german" fails on its small first letter.
    EXPECT_EQ(QZVProLanguageSetting::abbrToType("ja"), ZV_PRO::LANG_ENGLISH);
    EXPECT_EQ(QZVProLanguageSetting::abbrToType("es"), ZV_PRO::LANG_SPANISH);
    EXPECT_EQ(QZVProLanguageSetting::typeNameToType("german"), ZV_PRO::LANG_ENGLISH);
    EXPECT_EQ(QZVProLanguageSetting::abbrToLangTypeName("fr"), "French");

    // Two entries with one display name: the later one counts.
    const QString dup = homePath() + "/dup.xml";
    zvtest::writeFile(dup, "<L><a Language_Name=\"X\" Language_Type=\"German\" Language_File=\"1\"/>"
                           "<b Language_Name=\"X\" Language_Type=\"French\" Language_File=\"2\"/></L>");
    lang.loadLangFile(dup);
    // The three readers of a language list have to agree on which duplicate wins, so the same file
    // goes through each of them.
    EXPECT_EQ(lang.getTypeForLangName("X"), ZV_PRO::LANG_FRENCH);
    EXPECT_EQ(QZVProjectSetting::GetLanguageFile(dup, "X").file, "2");
    EXPECT_EQ(QVideoSettingXml::GetLanguageFile(dup, "X").first, "2");

    // The shipped list and default.
    EXPECT_EQ(QZVProjectSetting::getDefaultLangAddrName(), "en");
    EXPECT_TRUE(QZVProjectSetting::GetLanguage(QZVProjectPath::getResourcePath() + "/Language/Language.xml").contains("English"));
}

TEST_F(ProjectSettingTest, GarbageAppDataFilesAreKeptAside)
{
    // A data folder whose path holds printf directives must reach the log literally.
    const QString data = homePath() + "/data %s%n";
    QDir().mkpath(data);
    // This must come before the paths below are worked out. The attribute path follows too, since
    // SetUp() cleared the fixed one; the "%s%n" check in the loop confirms it for each file.
    qputenv("XDG_DATA_HOME", data.toUtf8());
    LogCapture log(homePath() + "/log");
    const QByteArray garbage = "garbage\n";

    // The read is kept as a function so that it runs only after the garbage has been written to
    // its file.
    struct Case { QString file; std::function<bool()> readsDefault; };
    const QList<Case> cases = {
        {QVideoSettingXml::defaultSettingFile(), [] { return QVideoSettingXml::GetItemValue("S", "k", "dflt") == "dflt"; }},
        {QVideoSettingXml::appDataFile("History.xml"), [] { return QVideoSettingXml::GetConvertedPath().isEmpty(); }},
        {QVideoSettingXml::appDataFile("VideoDefaultFormatSetting.xml"), [] { return QVideoSettingXml::GetDefaultFormat("MP4") == nullptr; }},
        {QVideoSettingXml::appDataFile("CustomedLists.xml"), [] { return QVideoSettingXml::GetAllPlayLists().isEmpty(); }},
        {QZVProjectSetting::getAttributeFilePath(), [] { return QZVProjectSetting::GetItemValue("S", "k", "dflt") == "dflt"; }},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.file.contains("%s%n"));
        ASSERT_TRUE(zvtest::writeFile(c.file, garbage));
        EXPECT_TRUE(c.readsDefault()) << c.file.toStdString();
        EXPECT_EQ(zvtest::readBytes(c.file + ".bad"), garbage) << c.file.toStdString();
        EXPECT_TRUE(log.text().contains("[UI] Xml Path:" + c.file)) << c.file.toStdString();
    }
    EXPECT_TRUE(log.text().contains("Error:"));
    // The next read of a file that was set aside is quiet.
    const int lines = log.text().count('\n');
    // CustomedLists.xml was already moved to ".bad" in the loop, so this read meets a missing file
    // and must not add a line to the log.
    QVideoSettingXml::GetAllPlayLists();
    EXPECT_EQ(log.text().count('\n'), lines);
}

TEST_F(ProjectSettingTest, GarbageResourceFileIsNeverWritten)
{
    // A copy of the probe program with resources of its own beside it.
    const QString root = homePath() + "/app %s%n";
    QDir().mkpath(root + "/bin");
    QDir().mkpath(root + "/Resources/Language");
    ASSERT_TRUE(QFile::copy(zvtest::binDir() + "/config_probe", root + "/bin/config_probe"));
    QFile::setPermissions(root + "/bin/config_probe", QFile::ReadOwner | QFile::ExeOwner);
    const QString langFile = root + "/Resources/Language/Language.xml";
    const QByteArray garbage = "garbage\n";
    zvtest::writeFile(langFile, garbage);
    // The default language has its own file, so "DE" is still read as "de" when the list beside it
    // is garbage and gives no names.
    zvtest::writeFile(root + "/Resources/Language/LanguageConfig.dat", "DE\n");

    zvtest::RunResult r = zvtest::run(root + "/bin/config_probe", {"language"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.out.contains("default=de\n"));
    EXPECT_TRUE(r.out.contains("names=\n"));
    EXPECT_EQ(zvtest::readBytes(langFile), garbage);
    EXPECT_FALSE(QFileInfo::exists(langFile + ".bad"));
    const QString log = zvtest::readFile(homePath() + "/.local/share/ZenvoraProbe/Probe/log.txt");
    EXPECT_TRUE(log.contains("[UI] Xml Path:" + langFile));
    EXPECT_TRUE(log.contains("Error:"));

    // A good list with three entries.
    QFile::remove(langFile);
    QFile::copy(zvtest::fixturePath("config/lang/Language.xml"), langFile);
    r = zvtest::run(root + "/bin/config_probe", {"language"});
    EXPECT_TRUE(r.out.contains("names=English|Deutsch|Nihongo\n"));
}
