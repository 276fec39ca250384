// The export job's naming and its relay of converter states.
#include "CAVEncodeParam.h"
#include "ZVConverterObject.h"
#include "ZvTestSupport.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

TEST(ConverterObject, OutputNamesTakeTheFirstFreeCounter)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString d = dir.path();
    const struct
    {
        const char* folder;  // "@" is the temporary folder
        const char* file;
        std::vector<const char*> existing;
        const char* name;
        bool edit;
    } cases[] = {
        {"@/", "clip.mp4", {}, "clip_Trim_001.mp4", false},
        {"@", "clip.mp4", {}, "clip_Trim_001.mp4", false},  // one separator added
        {"@/", "clip.mp4", {"clip_Trim_001.mp4"}, "clip_Trim_002.mp4", false},
        {"@/", "clip_Trim_001.mp4", {"clip_Trim_001.mp4"}, "clip_Trim_002.mp4", false},
        {"@/", "clip", {}, "clip_Trim_001", false},
        {"@/", "a_Trim_b_Trim_c.mov", {}, "a_Trim_b_Trim_001.mov", false},
        {"@/", "clip.mp4", {"clip_Edit_001.mp4"}, "clip_Edit_002.mp4", true},
        {"@/", "clip_Edit_7.mp4", {}, "clip_Edit_001.mp4", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + c.file);
        QDir(d).removeRecursively();
        QDir().mkpath(d);
        for (const char* e : c.existing)
            ASSERT_TRUE(zvtest::writeFile(d + "/" + e, "x"));
        const QString folder = QString(c.folder).replace("@", d);
        QString name;
        const QString path = c.edit ? ZVConverterObject::getEditOutputPath(folder, c.file, name)
                                    : ZVConverterObject::getOutputPath(folder, c.file, name);
        EXPECT_EQ(c.name, name);
        EXPECT_EQ(d + "/" + c.name, path);
    }

    // The counter grows past three digits.
    QDir(d).removeRecursively();
    QDir().mkpath(d);
    for (int n = 1; n <= 999; ++n)
        ASSERT_TRUE(zvtest::writeFile(d + QString("/v_Trim_%1.mp4").arg(n, 3, 10, QChar('0')), ""));
    QString name;
    EXPECT_EQ(d + "/v_Trim_1000.mp4", ZVConverterObject::getOutputPath(d, "v.mp4", name));
    EXPECT_EQ("v_Trim_1000.mp4", name);
}

TEST(ConverterObject, RelayTurnsStatesIntoProgressAndOneFinish)
{
    const struct
    {
        unsigned value;
        convertState state;
        int finishes;
        bool ok;
    } cases[] = {
        {37, convertState_Progress, 0, false},
        {100, convertState_Finished, 1, true},
        {0, convertState_Cancelled, 1, false},
        {0, convertState_Failed, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        ZVConverterObject job;
        QSignalSpy progress(&job, &ZVConverterObject::emitConvertProgress);
        QSignalSpy finish(&job, &ZVConverterObject::emitConvertedFinish);
        job.UpdataConverPro(c.value, c.state);
        ASSERT_EQ(1, progress.count());
        EXPECT_EQ(c.value, progress.at(0).at(0).toUInt());
        ASSERT_EQ(c.finishes, finish.count());
        if (c.finishes)
            EXPECT_EQ(c.ok, finish.at(0).at(0).toBool());
    }
}

TEST(ConverterObject, ConfigCopiesAreDeep)
{
    ConvertConfig a;
    a.pEncodeParam = new CAVEncodeParam;
    a.pEncodeParam->setFormatName("mp4");
    a.strSourcePath = "/x/clip.mp4";
    ConvertConfig b = a;
    ASSERT_NE(nullptr, b.pEncodeParam);
    EXPECT_NE(a.pEncodeParam, b.pEncodeParam);
    EXPECT_STREQ("mp4", b.pEncodeParam->pFormatName);
    a.clear();
    EXPECT_EQ(nullptr, a.pEncodeParam);
    EXPECT_TRUE(a.strSourcePath.isEmpty());
    EXPECT_EQ("/x/clip.mp4", b.strSourcePath);
}
