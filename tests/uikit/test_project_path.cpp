/*
 * Checks how the project name and version turn into the application data folder, and how resource
 * paths are joined and normalised. The project configuration and the resource prefix are shared by
 * the whole process, so the fixture puts both back after each test, before the base class tears
 * down.
 */
#include "QProjectConfig.h"
#include "ZvTestSupport.h"

#include <QDir>
#include <QStandardPaths>

namespace {
class ProjectPathTest : public zvtest::TempHomeTest
{
protected:
    void TearDown() override
    {
        QProjectConfig::releaseProjectConfig();
        QZVProjectPath::setResourcePathPrefix(QString());
        TempHomeTest::TearDown();
    }
    QString dataParent() const
    {
        // Cuts off Qt's own application folder at the last slash, so the tests can append the
        // folder name they expect.
        QString p = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        return p.left(p.lastIndexOf('/'));
    }
};
} // namespace

TEST_F(ProjectPathTest, AppDataFolderNamedAfterProjectAndVersion)
{
    QProjectConfig* cfg = QProjectConfig::getProjectConfig();
    cfg->setProjectName("App");
    cfg->setProjectVersionName("1.2");
    QString p = QZVProjectPath::getAppDataPath();
    EXPECT_EQ(dataParent() + "/App 1.2", p);
    EXPECT_TRUE(QDir(p).exists());
    EXPECT_TRUE(p.startsWith(homePath()));
    EXPECT_EQ(dataParent() + "/Tool 1.2", QZVProjectPath::getAppDataPath("Tool"));
    // The log path for these two arguments is the data folder itself.
    EXPECT_EQ(p, QZVProjectPath::getLogFilePath("x", "y"));
}

TEST_F(ProjectPathTest, EmptyNamesFallBackToBase)
{
    QProjectConfig* cfg = QProjectConfig::getProjectConfig();
    cfg->setProjectName("App");
    EXPECT_EQ(dataParent() + "/App", QZVProjectPath::getAppDataPath());
    cfg->setProjectName("");
    EXPECT_EQ(dataParent(), QZVProjectPath::getAppDataPath());
}

TEST_F(ProjectPathTest, ResourcePathsAndFormatting)
{
    QString root = QZVProjectPath::getResourcePath();
    EXPECT_TRUE(root.endsWith("/Resources")) << root.toStdString();
    EXPECT_FALSE(root.contains("//"));
    QZVProjectPath::setResourcePathPrefix("pre");
    EXPECT_EQ(root + "/pre", QZVProjectPath::getResourcePath());
    EXPECT_EQ(root + "/image/a.png", QZVProjectPath::getResourcePath("/image/a.png"));

    QString w = "C:\\a\\\\b";
    QZVProjectPath::formatPath(w);
    EXPECT_EQ("C:/a/b", w);
    QString triple = "a///b";
    // Three slashes lose just one: a pair collapses to a single slash and the result is not
    // scanned again.
    QZVProjectPath::formatPath(triple);
    EXPECT_EQ("a//b", triple);
    EXPECT_TRUE(QZVProjectPath::getApplicationDirPath().endsWith("/"));
}
