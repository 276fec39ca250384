// Probe and frame wrappers through the recording fake: safe answers without a
// handle, pass-through of arguments, lifetimes; chapter texts of the info manager.
#include "KXCodecFake.h"
#include "ZVFrameClass.h"
#include "ZVInfoClass.h"
#include "ZVInfoManager.h"
#include "kxcodec.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

// The fake records the engine calls it receives, so an empty log proves that the wrapper itself
// gave these answers and passed no null handle on.
TEST(ProbeWrapper, WithoutAProbeEverythingAnswersSafelyAndCallsNothing)
{
    kxfake::FakeEngine fake;
    ZVInfoClass info;
    EXPECT_FALSE(info.IsCreateInfo());
    EXPECT_FALSE(info.Open_Info("/tmp/a.mp4"));
    EXPECT_FALSE(info.OpenWithPlayer_Info(nullptr));
    EXPECT_FALSE(info.HasVideo_Info());
    EXPECT_EQ(info.GetVideoWidth_Info(), 0);
    EXPECT_EQ(info.GetChapterCount_Info(), 0);
    EXPECT_FALSE(info.SetSubtlIndex_Info(0));
    EXPECT_FALSE(info.EnableClosedCaption_Info(1));
    EXPECT_EQ(info.GetDuration_Info(), 0u);
    // Names and titles come back as empty text that can be used at once, whereas metadata and
    // images come back null and have to be checked.
    EXPECT_STREQ(info.GetProgrName_Info(), "");
    EXPECT_STREQ(info.GetChapterTitle_Info(0), "");
    EXPECT_EQ(info.GetMetaData_Info("title"), nullptr);
    EXPECT_EQ(info.GetVideoImage_Info(0, 0, 0, 0, 0), nullptr);
    EXPECT_FALSE(info.FreeVideoImage_Info(nullptr));
    info.Release_Info();
    EXPECT_TRUE(fake.log().empty());

    ZVFrameClass frame;
    EXPECT_EQ(frame.GetVideoFormat_Frame(), -1) << "not format 0, which is planar YUV";
    EXPECT_EQ(frame.GetVideoWidth_Frame(), 0);
    EXPECT_EQ(frame.GetVideoHeight_Frame(), 0);
    EXPECT_EQ(frame.GetVideoStride_Frame(0), 0);
    EXPECT_EQ(frame.GetVideoData_Frame(0), nullptr);
    EXPECT_TRUE(fake.log().empty());
}

TEST(ProbeWrapper, ForwardsArgumentsAndReleasesInOrder)
{
    // Declared outside the inner block, so the fake outlives the wrapper and still records the
    // close and release made by its destructor.
    kxfake::FakeEngine fake;
    {
        ZVInfoClass info;
        info.Create_Info();
        info.Create_Info();  // keeps the probe it has
        EXPECT_TRUE(info.Open_Info("/tmp/a b.mp4"));
        EXPECT_TRUE(info.SetAudioIndex_Info(uint(-1)));
        EXPECT_TRUE(info.SetSubtlFileEx_Info("/tmp/s.srt", 3, 4));
        // Two chapters are announced but no title has been set yet, which is how the untitled case
        // arises.
        fake.answer("InfoGetChapterCount", {2});
        EXPECT_EQ(info.GetChapterCount_Info(), 2);
        EXPECT_STREQ(info.GetChapterTitle_Info(1), "") << "an untitled chapter reads as empty text";
        fake.answerText("InfoGetChapterTitle", {"Intro"});
        EXPECT_STREQ(info.GetChapterTitle_Info(0), "Intro");
        fake.answer("InfoGetVideoImage", {4});
        uchar* image = info.GetVideoImage_Info(1000, 1, 320, 180, 0);
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(info.FreeVideoImage_Info(image));
    }
    // The whole list is compared, so an extra, missing or moved call fails. Two Create_Info calls
    // leave one InfoCreate, and the probe is closed before it is released.
    const std::vector<std::string> expected = {
        "InfoCreate(-1)",
        "InfoOpen(info#1, \"/tmp/a b.mp4\")",
        "InfoSetAudioIndex(info#1, -1)",
        "InfoSetSubtlFileEx(info#1, \"/tmp/s.srt\", 3, 4)",
        "InfoGetChapterCount(info#1)",
        "InfoGetChapterTitle(info#1, 1)",
        "InfoGetChapterTitle(info#1, 0)",
        "InfoGetVideoImage(info#1, 1000, 1, 320, 180, 0)",
        "InfoFreeVideoImage(info#1, ptr)",
        "InfoClose(info#1)",
        "InfoRelease(info#1)",
    };
    // The log is copied because one line is rewritten. Searching with rfind from position 0 can
    // match only at the start of a line, so it works as a prefix test.
    std::vector<std::string> log = fake.log();
    // The image buffer prints as whatever label the fake gave it.
    for (std::string& line : log)
        if (line.rfind("InfoFreeVideoImage", 0) == 0)
            line = "InfoFreeVideoImage(info#1, ptr)";
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(fake.expectAllReleased());
}

TEST(FrameWrapper, ReadsAPictureThroughItsOwnReference)
{
    kxfake::FakeEngine fake;
    // Four bytes for each of 3 x 2 pixels, which makes a row of 12 bytes, the stride passed below.
    uint8_t pixels[4 * 3 * 2] = {};
    KXCodecFrameHandle engineFrame = KXCodec_FrameCreate();
    KXCodec_FrameSetVideoFormat(engineFrame, 30);
    KXCodec_FrameSetVideoSize(engineFrame, 3, 2);
    KXCodec_FrameSetVideoData(engineFrame, 0, pixels, 12);
    {
        ZVFrameClass frame;
        EXPECT_NE(frame.Reference_Frame(engineFrame), nullptr);
        EXPECT_NE(frame.getFrame(), engineFrame) << "a reference of its own";
        EXPECT_EQ(frame.GetVideoFormat_Frame(), 30);
        EXPECT_EQ(frame.GetVideoWidth_Frame(), 3);
        EXPECT_EQ(frame.GetVideoHeight_Frame(), 2);
        // At least 12, not exactly 12, because rows may be padded.
        EXPECT_GE(frame.GetVideoStride_Frame(0), 12);
        EXPECT_NE(frame.GetVideoData_Frame(0), nullptr);
        // Taking another frame lets go of the first reference.
        frame.Reference_Frame(engineFrame);
        // The two left are the caller's frame and the wrapper's current reference; a first
        // reference that was not let go would make three.
        EXPECT_EQ(fake.unreleased().size(), 2u);
    }
    EXPECT_EQ(fake.unreleased().size(), 1u) << "the caller's frame stays the caller's";
    KXCodec_FrameRelease(engineFrame);
    EXPECT_TRUE(fake.expectAllReleased());

    ZVFrameClass own;
    own.Create_Frame();
    own.Create_Frame();
    own.Release_Frame();
    EXPECT_FALSE(own.IsCreateFrame());
    // The test's own KXCodec_FrameCreate above counts as one, so the two Create_Frame calls may
    // add only one: the second keeps the frame it finds.
    EXPECT_EQ(fake.calls({"FrameCreate"}).size(), 2u);
    EXPECT_TRUE(fake.expectAllReleased());
}

TEST(InfoManagerChapters, NumberTextsAndTheWholeFileEntry)
{
    kxfake::FakeEngine fake;
    ZVInfoManager manager;
    EXPECT_TRUE(manager.getChapterInfo().isEmpty()) << "no probe";
    manager.createrPlayer();
    EXPECT_TRUE(manager.getChapterInfo().isEmpty()) << "no chapters: not even the whole-file entry";

    fake.answer("InfoGetChapterCount", {11});
    // In microseconds, 3725 seconds: 3600 + 120 + 5, shown below as 01:02:05.
    fake.answer("InfoGetDuration", {3725000000LL});
    fake.answer("InfoGetChapterStartTime", {0, 10000000});
    fake.answer("InfoGetChapterDuration", {10000000, 50000000});
    // The second title is full of placeholders on purpose; if it were used as a format or filled
    // in before other values, its text would change.
    fake.answerText("InfoGetChapterTitle", {"Intro", "%1 100% %s"});
    const QList<VEChapterInfo> list = manager.getChapterInfo();
    // Eleven chapters give twelve entries, because entry 0 stands for the whole file. Chapter n is
    // therefore at index n of the list.
    ASSERT_EQ(list.size(), 12);
    EXPECT_EQ(list[0].index, 0);
    EXPECT_EQ(list[0].endTime, 3725000000ULL);
    EXPECT_EQ(list[0].title, QByteArray("Current"));
    EXPECT_EQ(list[0].text, QByteArray("Current, 00:00:00-01:02:05"));
    EXPECT_EQ(list[1].text, QByteArray("  1, 00:00:00-00:00:10 (Intro)"));
    EXPECT_EQ(list[2].index, 2);
    // The end is start plus duration: 10 s + 50 s = 60 s.
    EXPECT_EQ(list[2].endTime, 60000000ULL);
    EXPECT_EQ(list[2].text, QByteArray("  2, 00:00:10-00:01:00 (%1 100% %s)")) << "titles stay text";
    // A one-digit number has two blanks before it and a two-digit number none, so this is not
    // padding to a fixed width.
    EXPECT_EQ(list[9].text.left(4), QByteArray("  9,"));
    EXPECT_EQ(list[10].text.left(3), QByteArray("10,"));
    EXPECT_EQ(list[11].text.left(3), QByteArray("11,"));
}

TEST(InfoManagerText, TimeToString)
{
    EXPECT_EQ(ZVInfoManager::timeToString(0), "00:00:00");
    EXPECT_EQ(ZVInfoManager::timeToString(3725000000ULL), "01:02:05");
    // Part seconds are cut off, not rounded: one microsecond short of a second still reads as
    // zero.
    EXPECT_EQ(ZVInfoManager::timeToString(999999), "00:00:00");
    EXPECT_EQ(ZVInfoManager::timeToString(360000000000ULL), "100:00:00") << "hours do not wrap at 24";
}
