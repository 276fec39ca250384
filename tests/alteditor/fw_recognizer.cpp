// The recognizer wrapper against the recording fake: what it pushes and when
// it stops pushing.
#include "KXCodecFake.h"
#include "QZVMediaInterface.h"
#include "ZVAudioRecognizer.h"
#include "ZVKXPluginManager.h"

#include <QTemporaryDir>
#include "ZvTestSupport.h"

// Feeds the same frame through each state of the recognizer and counts the pushes that reach the
// track. The log is not cleared in between, so the expected counts are running totals: 1 after the
// first start, 2 after the second.
TEST(AudioRecognizer, PushesOnlyWhileStartedAndUnderTheQueueLimit)
{
    // The fake lives outside the inner block, so the release check at the end runs after the
    // recognizer has been destroyed.
    kxfake::FakeEngine fake;
    {
        ZVAudioRecognizer recognizer;
        KXCodecFrameHandle frame = KXCodec_FrameCreate();
        recognizer.RecognizerAudioFrane(frame);  // not started: nothing
        EXPECT_TRUE(fake.calls({"TrackPushFrame", "RecognizerIsCompleted"}).empty());

        ZVRecognizerAudioFormat format;
        format.sampleFormat = 3;
        format.sampleRate = 44100;
        format.channels = 2;
        // The middle answer is one byte more than 128 MiB (134217728). The first frame sees 0 and
        // is pushed, the second sees the excess and sets the overflow state.
        fake.answer("TrackGetQueuedBytes", {0, 134217729, 0});
        recognizer.CreateAudioRecognizer(format);
        ASSERT_TRUE(recognizer.isStarted());
        EXPECT_EQ(1u, fake.calls({"TrackSetBitsPerSample"}).size());
        // Sample format 3 is sent as 32 bits; the static checks near the end cover 64 for format 4
        // and 0 for the unknown 5.
        EXPECT_NE(std::string::npos, fake.calls({"TrackSetBitsPerSample"})[0].find(", 32)"));
        EXPECT_TRUE(fake.calls({"TrackSetAudioLayout"}).empty());
        recognizer.RecognizerAudioFrane(frame);  // pushed
        recognizer.RecognizerAudioFrane(frame);  // overflow: dropped
        recognizer.RecognizerAudioFrane(frame);  // below again, still dropped
        EXPECT_EQ(1u, fake.calls({"TrackPushFrame"}).size());
        // Overflow stays set once reached, even though the queue would have answered 0 again. A
        // new start is what ends it.
        EXPECT_TRUE(recognizer.isOverflow());

        // A new start clears the overflow; completion stops the pushing.
        fake.answer("TrackGetQueuedBytes", {0});
        // The first poll says not completed, so one more frame goes through; the second says
        // completed and stops the other two.
        fake.answer("RecognizerIsCompleted", {0, 1});
        recognizer.CreateAudioRecognizer(format);
        recognizer.RecognizerAudioFrane(frame);
        recognizer.RecognizerAudioFrane(frame);
        recognizer.RecognizerAudioFrane(frame);
        EXPECT_EQ(2u, fake.calls({"TrackPushFrame"}).size());

        // A file start never takes pushed frames.
        recognizer.CreateAudioRecognizerFromFilepath("/x.mp3");
        EXPECT_FALSE(recognizer.isStarted());
        recognizer.RecognizerAudioFrane(frame);
        EXPECT_EQ(2u, fake.calls({"TrackPushFrame"}).size());
        // The test gives back its own reference here, which the check for unreleased objects
        // depends on.
        KXCodec_FrameRelease(frame);
    }
    EXPECT_EQ(0u, ZVAudioRecognizer::getBitDepth(5));
    EXPECT_EQ(64u, ZVAudioRecognizer::getBitDepth(4));
    EXPECT_TRUE(fake.expectAllReleased());
}

// Checks the order of the global engine calls: the option first, then the work folder, then the
// global parameters.
TEST(MediaInterface, GlobalSetUp)
{
    kxfake::FakeEngine fake;
    QTemporaryDir empty;  // no effect modules: loading them fails quietly
    ZVKXPluginManager::setBaseFolder(empty.path());
    zvMediaGlobalParam param;
    param.workDir = "/tmp/engine-files";
    QZVMediaInterface::setMediaGlobalFunction(&param);
    // The folder is set on the class and outlasts this test, so it is replaced before the
    // temporary directory is removed.
    ZVKXPluginManager::setBaseFolder(QString());
    const auto calls = fake.calls({"Util"});
    // An assertion that stops the test, because the lines below index the first three calls.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ("UtilEnableOption(1, 1)", calls[0]);
    EXPECT_EQ("UtilSetWorkDir(\"/tmp/engine-files\")", calls[1]);
    EXPECT_EQ(0u, calls[2].rfind("UtilSetGlobalParams(", 0)) << calls[2];
    EXPECT_NE(std::string::npos, calls[2].find(", 2)")) << calls[2];
}
