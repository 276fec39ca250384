// The editor's settings file and resource folders: defaults written on read,
// writes that survive a fresh install, broken files kept aside.
#include "QProjectConfig.h"
#include "QVedioEditSettingXml.h"
#include "VECommonClass.h"
#include "VEHelper.h"
#include "ZvSystemServices.h"
#include "ZvTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Each test drives the settings class through its static calls and then looks at the file from
// outside, as raw bytes or through xmllint. A value that is answered but not stored, or stored but
// not answered, therefore fails.
class EditorSettingsFile : public zvtest::TempHomeTest
{
protected:
    QString path() const { return QVedioEditSettingXml::filePath(); }
    // Replaces the whole file. ASSERT_TRUE returns only from the function it stands in, so a
    // failed open ends this helper but not the calling test. The QFile closes on return, so the
    // bytes are on disk before the next read.
    void write(const QByteArray& bytes) const
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // A file that cannot be opened gives empty bytes, so a caller cannot tell a missing file from
    // an empty one.
    QByteArray read() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The value of an XPath expression over the file, as xmllint answers it.
    QString xpath(const QString& expr) const
    {
        // xmllint opens the file afresh on each call, so the answer does not depend on anything
        // the settings class holds in memory. Trimming drops the line end after the result, and
        // would also drop spaces at the ends of a stored value.
        const zvtest::RunResult r = zvtest::run("xmllint", {"--xpath", expr, path()});
        return QString::fromUtf8(r.out).trimmed();
    }
    QString documents() const { return QZVProjectPath::getDocumentPath(QString(), QString()); }
};

}  // namespace

TEST_F(EditorSettingsFile, ReadWithoutFileStoresDefault)
{
    // The stored values are checked with an external program, so a machine without it skips the
    // test instead of failing it.
    if (!zvtest::haveProgram("xmllint"))
        GTEST_SKIP() << "xmllint missing";
    // With a file already there, the read below would not be the first one and would prove nothing
    // about stored defaults.
    ASSERT_FALSE(QFileInfo::exists(path()));
    EXPECT_EQ(QVedioEditSettingXml::getCaptureImgSuffix(), "JPG");
    EXPECT_EQ(xpath("string(/ROOTITEM/Screenshots/@IMG_SUFFIX)"), "JPG");
    // Reading one setting stores the default of that setting only; the folder stays absent until
    // it is asked for.
    EXPECT_EQ(xpath("count(/ROOTITEM/Screenshots/@IMG_Folder)"), "0");

    // A read of the folder leaves the suffix alone, and the other way round.
    QVedioEditSettingXml::setCaptureImgSuffix("png");
    // The suffix was just set to png, which is not its default, so a folder read that rewrote the
    // whole element with defaults would be noticed two checks further down. The read also creates
    // the default folder on disk.
    EXPECT_EQ(QVedioEditSettingXml::getCaptrueImaSavePath(), documents() + "/Converted/Screenshots/");
    EXPECT_TRUE(QFileInfo(documents() + "/Converted/Screenshots").isDir());
    EXPECT_EQ(xpath("string(/ROOTITEM/Screenshots/@IMG_SUFFIX)"), "png");
    EXPECT_EQ(QVedioEditSettingXml::getCaptureImgSuffix(), "png");
    EXPECT_EQ(xpath("string(/ROOTITEM/Screenshots/@IMG_Folder)"), documents() + "/Converted/Screenshots/");
}

TEST_F(EditorSettingsFile, WriteOnMissingFileIsKept)
{
    if (!zvtest::haveProgram("xmllint"))
        GTEST_SKIP() << "xmllint missing";
    // No file exists yet, so the write has to create the root and the element itself. The space in
    // the path checks that the value comes back whole.
    QVedioEditSettingXml::setCaptrueImaPath("/tmp/shots here/");
    EXPECT_EQ(xpath("string(/ROOTITEM/Screenshots/@IMG_Folder)"), "/tmp/shots here/");
    EXPECT_EQ(QVedioEditSettingXml::getCaptrueImaSavePath(), "/tmp/shots here/");
    // The read after the write must find the same element, not add a second one beside it.
    EXPECT_EQ(xpath("count(/ROOTITEM/Screenshots)"), "1");
}

TEST_F(EditorSettingsFile, EmptyValuesAndCaseOfTheElement)
{
    if (!zvtest::haveProgram("xmllint"))
        GTEST_SKIP() << "xmllint missing";
    // Empty attribute: the dedicated read answers and stores the default,
    // the generic read answers it and leaves the attribute empty.
    write("<ROOTITEM>\n    <Screenshots IMG_SUFFIX=\"\"/>\n</ROOTITEM>\n");
    // The generic read has to come first. The dedicated read below fills the attribute with JPG,
    // after which there would be no empty value left to test.
    EXPECT_EQ(QVedioEditSettingXml::GetItemValue("Screenshots", "IMG_SUFFIX", "BMP"), "BMP");
    EXPECT_EQ(xpath("string(/ROOTITEM/Screenshots/@IMG_SUFFIX)"), "");
    EXPECT_EQ(QVedioEditSettingXml::getCaptureImgSuffix(), "JPG");
    EXPECT_EQ(xpath("string(/ROOTITEM/Screenshots/@IMG_SUFFIX)"), "JPG");

    // The element's name is matched with case; any root name is accepted.
    write("<Other>\n    <screenshots IMG_SUFFIX=\"GIF\"/>\n</Other>\n");
    // Lower-case "screenshots" is not a match, so GIF is not answered. A new Screenshots element
    // with the default is added under the existing root, which makes two children.
    EXPECT_EQ(QVedioEditSettingXml::getCaptureImgSuffix(), "JPG");
    EXPECT_EQ(xpath("string(/Other/screenshots/@IMG_SUFFIX)"), "GIF");
    EXPECT_EQ(xpath("string(/Other/Screenshots/@IMG_SUFFIX)"), "JPG");
    EXPECT_EQ(xpath("count(/Other/*)"), "2");
}

TEST_F(EditorSettingsFile, UnparsableFileIsKeptAside)
{
    if (!zvtest::haveProgram("xmllint"))
        GTEST_SKIP() << "xmllint missing";
    // The text ends inside a start tag, so it is not well-formed XML.
    const QByteArray broken = "<ROOTITEM><Screenshots IMG_Folder=\"/mine\"";
    write(broken);
    // The read itself copes with the broken file: its bytes end up under the ".bad" name and a new
    // file with the default takes its place.
    EXPECT_EQ(QVedioEditSettingXml::getCaptureImgSuffix(), "JPG");
    QFile bad(path() + ".bad");
    ASSERT_TRUE(bad.open(QIODevice::ReadOnly));
    EXPECT_EQ(bad.readAll(), broken);
    EXPECT_EQ(xpath("string(/ROOTITEM/Screenshots/@IMG_SUFFIX)"), "JPG");
    // Nothing is salvaged from the broken text, so "/mine" does not reach the new file.
    EXPECT_EQ(xpath("count(/ROOTITEM/Screenshots/@IMG_Folder)"), "0");
}

TEST_F(EditorSettingsFile, UnwritableDefaultFolderFallsBackToDocuments)
{
    // A plain file where the folder would go.
    QDir().mkpath(documents() + "/Converted");
    QFile blocker(documents() + "/Converted/Screenshots");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    // Only the name matters: while a plain file holds it, no folder can be made at that path.
    blocker.close();
    EXPECT_EQ(QVedioEditSettingXml::getCaptrueImaSavePath(), documents());
    // The fallback is stored as well as answered. The raw bytes are searched here, so this test
    // also runs without xmllint.
    EXPECT_TRUE(read().contains(("IMG_Folder=\"" + documents() + "\"").toUtf8()));
}

TEST_F(EditorSettingsFile, BadNamesAreRefused)
{
    // A space is not allowed in an XML name, so the caller's own default comes back.
    EXPECT_EQ(QVedioEditSettingXml::GetItemValue("a b", "x", "d"), "d");
    // An XML name cannot start with a digit, so the write must leave no trace in the file.
    QVedioEditSettingXml::SetItemValue("Screenshots", "1x", "v");
    EXPECT_FALSE(read().contains("1x"));
}

TEST(EditorPaths, FoldersUnderTheResourceFolder)
{
    const QString res = QZVProjectPath::getResourcePath();
    ASSERT_TRUE(res.endsWith("/Resources"));
    EXPECT_EQ(VECommonClass::getCustomResPath(), res + "/VEditSource");
    EXPECT_EQ(VECommonClass::getVideoEffectsPath(), res + "/VideoEffects");
    EXPECT_EQ(VECommonClass::getVideoFramesPath(), res + "/VideoFrames");
    EXPECT_EQ(VECommonClass::getAudioEffectsPath(), res + "/AudioEffects");

    // Computed once: a later prefix of the project paths does not move it.
    const QString cached = VECommonClass::getResourcePath();
    // The prefix is static state shared by all tests in the process, so it is saved here and put
    // back after the check.
    const QString oldPrefix = QZVProjectPath::resourcePathPrefix();
    QZVProjectPath::setResourcePathPrefix("Elsewhere");
    EXPECT_EQ(VECommonClass::getResourcePath(), cached);
    QZVProjectPath::setResourcePathPrefix(oldPrefix);

    VECommonClass::setCustomResPath("Res");
    // The custom folder goes between the resource folder and the last part of each path.
    EXPECT_EQ(VECommonClass::getCustomResPath(), res + "/Res/VEditSource");
    EXPECT_EQ(VECommonClass::getAudioEffectsPath(), res + "/Res/AudioEffects");
    // Both statics are reset by hand, otherwise later tests would still see paths with "Res" in
    // them.
    VECommonClass::m_bCustomSet = false;
    VECommonClass::m_customResPath.clear();
}

TEST(EditorPaths, RevealUsesSingleForwardSlashes)
{
    QStringList revealed;
    ZvFileReveal::setBackend([&](const QString& p) { revealed << p; return true; });
    VECommonClass::setOpenFinder("/tmp//a\\b//c.mp4");
    // The backend holds a reference to the local list, so it must be removed before the list goes
    // out of scope.
    ZvFileReveal::setBackend(nullptr);
    EXPECT_EQ(revealed, QStringList{"/tmp/a/b/c.mp4"});
}

TEST(EditorPaths, TextConversions)
{
    // The explicit length of 10 keeps the zero byte and "tail" in the string. The conversion stops
    // at the zero, so five bytes become four characters.
    std::string s("caf\xc3\xa9\0tail", 10);
    EXPECT_EQ(VEHelper::charToQString(s), QString::fromUtf8("caf\xc3\xa9"));
    std::string empty;
    EXPECT_TRUE(VEHelper::charToQString(empty).isNull());
    const zvtext::Utf32Buffer a = VECommonClass::ConvertCharToUtft32("\xc3\xa9");
    const zvtext::Utf32Buffer b = VEHelper::ConvertCharToUtft32("\xc3\xa9");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a[0], b[0]);
    // The two bytes give (0xc3 & 0x1f) * 64 + (0xa9 & 0x3f) = 3 * 64 + 41 = 233, which is 0xe9.
    EXPECT_EQ(a[0], wchar_t(0xe9));
}
