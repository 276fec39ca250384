// The editor's preset catalogues over a temporary resource tree.
#include "KXLogFile.h"
#include "QEffectCatalogues.h"
#include "VECommonClass.h"
#include "ZvTestSupport.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>

namespace {

// Taken before and after a read, the digest shows whether the catalogue changed a preset file.
QByteArray presetSha256(const QString& path)
{
    return QCryptographicHash::hash(zvtest::readBytes(path), QCryptographicHash::Sha256).toHex();
}

// The editor's folders point into a temporary "Resources" tree for one test.
struct PresetTree
{
    // With s_resourcePath at the temporary folder and "Resources" as the custom part, the editor's
    // effect folder becomes dir/Resources/VideoEffects, the same path that write() builds. The log
    // goes into the same folder so that tests can read it back.
    PresetTree()
    {
        oldResource = VECommonClass::s_resourcePath;
        VECommonClass::s_resourcePath = dir.path();
        VECommonClass::setCustomResPath("Resources");
        KXLogEnable(true);
        KXLogInit(dir.path().toUtf8().constData(), "log.txt");
    }
    // The body runs before the members are destroyed, so the log is closed while its folder still
    // exists. The path statics are put back because later tests in the process share them.
    ~PresetTree()
    {
        KXLogClose();
        KXLogEnable(false);
        VECommonClass::s_resourcePath = oldResource;
        VECommonClass::m_bCustomSet = false;
        VECommonClass::m_customResPath.clear();
    }
    // Creates the parent folders first and answers the full path, so that a test can take a digest
    // of the file or search the log for it.
    QString write(const QString& relative, const QByteArray& text)
    {
        const QString path = dir.path() + "/Resources/VideoEffects/" + relative;
        QDir().mkpath(QFileInfo(path).path());
        zvtest::writeFile(path, text);
        return path;
    }
    QString log() const { return zvtest::readFile(dir.filePath("log.txt")); }

    QTemporaryDir dir;
    QString oldResource;
};

// Searching by the end of the folder keeps the tests free of any assumption about the order of the
// list. The leading slash in "/glow" matters: without it a folder such as "overglow" would match
// too. Gives null when nothing matches.
const QFrameChunk* presetChunkIn(const QList<QFrameChunk*>& chunks, const QString& folderEnd)
{
    for (const QFrameChunk* c : chunks)
        if (c->folder.endsWith(folderEnd))
            return c;
    return nullptr;
}

TEST(EffectCatalogues, PresetsFoundAtAnyDepthAndRead)
{
    PresetTree tree;
    tree.write("glow/config.xml",
               "<Effect APPMinVersion=\"3\" Version=\"12\" Name=\"Glow\" Thumbnail=\"thumb.png\">\n"
               "  <FrameInfo Name=\"first\"><F FileName=\"x.png\"/></FrameInfo>\n"
               "  <FrameInfo Name=\"frames\">\n"
               "    <Frame FileName=\"a.png\" Width=\"640\" Height=\"360\" Type=\"1\"/>\n"
               "    <!-- a note -->\n"
               "    <Frame FileName=\"b.png\" Width=\"wide\" Height=\"720\" Type=\"2\"/>\n"
               "  </FrameInfo>\n"
               "  <EQ><Band hz=\"100\" db=\"1.5\"/><Band hz=\"1000\" db=\"-2\"/><Band hz=\"100\" db=\"4\"/></EQ>\n"
               "  <Rate Value=\"\"/>\n"
               "  <Other Value=\"9\"/>\n"
               "</Effect>\n");
    tree.write("deep/er/still/config.xml", "<E Name=\"Deep\"><Rate Value=\"fast\"/></E>");
    tree.write("slow/config.xml", "<E Name=\"Slow\"><Rate Value=\"50\"/></E>");
    const QString broken = tree.write("broken/config.xml", "<E Name=\"Broken\"><Rate");
    tree.write("older/old-config.xml", "<E Name=\"Older\"/>");
    tree.write("older/readme.txt", "not a preset");
    // Taken before the catalogue exists, so any change made while reading shows up later.
    const QByteArray brokenDigest = presetSha256(broken);

    QVideoEffectManager catalogue;
    const QList<QFrameChunk*> chunks = catalogue.getVideoEffectlist();
    // The five are glow, deep/er/still, slow, broken and older; readme.txt adds none. Index 4 is
    // thus the last valid one and 5 is one past the end.
    ASSERT_EQ(chunks.size(), 5);
    EXPECT_EQ(catalogue.getFrameChunk(5), nullptr);
    EXPECT_EQ(catalogue.getFrameChunk(-1), nullptr);
    EXPECT_NE(catalogue.getFrameChunk(4), nullptr);

    const QString root = tree.dir.path() + "/Resources/VideoEffects";
    const QFrameChunk* glow = presetChunkIn(chunks, "/glow");
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->folder, root + "/glow");
    // The file names only "thumb.png"; the answer is that name joined to the preset's own folder.
    EXPECT_EQ(glow->getThumbnailImage(), root + "/glow/thumb.png");
    EXPECT_EQ(glow->name, "Glow");
    EXPECT_EQ(glow->version, 12);
    EXPECT_EQ(glow->appMinVersion, 3);
    EXPECT_EQ(glow->frameName, "frames") << "a later FrameInfo replaces the earlier";
    // Entries follow the child nodes: element, comment, element. So b.png is at index 2, while the
    // line breaks between the nodes add nothing.
    ASSERT_EQ(glow->frameFiles.size(), 3) << "the comment counts as an empty entry";
    EXPECT_EQ(glow->frameFiles[0].fileName, "a.png");
    EXPECT_EQ(glow->frameFiles[0].width, 640);
    EXPECT_EQ(glow->frameFiles[1].fileName, QString());
    EXPECT_EQ(glow->frameFiles[2].width, 0) << "not a number";
    // One unreadable number does not spoil its entry; the other attributes are still taken.
    EXPECT_EQ(glow->frameFiles[2].type, 2);
    // Gains are keyed by frequency. 100 is first given 1.5 and then 4, so three Band elements
    // leave two entries.
    const QMap<double, double> eq{{100.0, 4.0}, {1000.0, -2.0}};
    EXPECT_EQ(glow->equalizer, eq) << "the later gain of a repeated frequency wins";
    EXPECT_EQ(glow->rate, 100) << "an empty Rate keeps the default";

    ASSERT_NE(presetChunkIn(chunks, "/deep/er/still"), nullptr);
    // "fast" is not a number and gives 0, unlike an empty value, which leaves the default of 100.
    EXPECT_EQ(presetChunkIn(chunks, "/deep/er/still")->rate, 0);
    EXPECT_EQ(presetChunkIn(chunks, "/slow")->rate, 50);
    ASSERT_NE(presetChunkIn(chunks, "/older"), nullptr) << "a longer name ending in config.xml counts";
    EXPECT_EQ(presetChunkIn(chunks, "/older")->name, "Older");

    // The broken preset is taken at its defaults; the shipped file is left as it was.
    const QFrameChunk* b = presetChunkIn(chunks, "/broken");
    ASSERT_NE(b, nullptr);
    // Name="Broken" stands before the point where the text breaks off, yet it is not taken: a
    // failed parse contributes nothing.
    EXPECT_EQ(b->name, QString());
    EXPECT_EQ(b->rate, 100);
    EXPECT_EQ(presetSha256(broken), brokenDigest);
    EXPECT_FALSE(QFile::exists(broken + ".bad"));
    EXPECT_TRUE(tree.log().contains("[UI] Xml Path:" + broken)) << tree.log().toStdString();

    EXPECT_EQ(QReadFrameXML::getVersionId(root + "/glow/config.xml"), 12);
    EXPECT_EQ(QReadFrameXML::getAPPMinVersion(root + "/glow/config.xml"), 3);
    // The two failures can be told apart: a file that does not parse gives 0, a file that does not
    // exist gives -1.
    EXPECT_EQ(QReadFrameXML::getVersionId(broken), 0);
    EXPECT_EQ(QReadFrameXML::getVersionId(root + "/none/config.xml"), -1);
    EXPECT_EQ(QReadFrameXML::readFrameChunk(root + "/none/config.xml"), nullptr);
    // The version read has opened the broken file again, so its digest is checked once more.
    EXPECT_EQ(presetSha256(broken), brokenDigest);
}

TEST(EffectCatalogues, MissingFolderGivesEmptyCatalogues)
{
    // No preset is written, so neither catalogue has a folder to search.
    PresetTree tree;
    QFrameChunkManager frames;
    QAudioEffectManager audio;
    EXPECT_TRUE(frames.getFrameChunklist().isEmpty());
    EXPECT_TRUE(audio.getFrameChunklist().isEmpty());
    EXPECT_EQ(frames.getFrameChunk(0), nullptr);
    // The folder's path is answered even though nothing exists there.
    EXPECT_TRUE(frames.folder().endsWith("/Resources/VideoFrames"));
}

}  // namespace
