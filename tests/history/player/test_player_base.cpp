// The player widget base and its threads on the recording fake: sections,
// picture or waveform, programme index, volumes, snapshots, opens that fail
// or are aborted, and the thread timer.
#include "KXCodecFake.h"
#include "PlayerTestBar.h"
#include "QBaseAudioDataWidget.h"
#include "QBasePlayWidget.h"
#include "QPlayerOpenThread.h"
#include "QZVVideoShowWidget.h"
#include "kxcodec_testing.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace {

// Compares whole lines, so the arguments must match too. The fake writes handles as labels such as
// player#1, numbered as they are created.
bool logHas(const kxfake::FakeEngine& fake, const std::string& line)
{
    const auto log = fake.log();
    return std::find(log.begin(), log.end(), line) != log.end();
}

// Matches the beginning of a line. Include the opening bracket in the prefix, as in "PlayerStop(",
// or longer function names starting the same way are counted too.
int logCount(const kxfake::FakeEngine& fake, const std::string& prefix)
{
    int n = 0;
    for (const auto& l : fake.log())
        if (l.rfind(prefix, 0) == 0)
            ++n;
    return n;
}

} // namespace

// The section starts at 10 s and lasts 5 s in a 60 s file. The widget shows times counted from the
// section start, while the engine works in file time, so each seek adds 10 s and each time read
// subtracts it.
TEST(PlayerWidgetBase, SectionPlaysLikeAShorterFile)
{
    kxfake::FakeEngine fake;
    fake.answer("PlayerGetDuration", {60000000});
    fake.answer("PlayerHasVideo", {1});
    fake.answer("PlayerPause", {1});
    PlayerTestBar bar;
    QBasePlayWidget player(nullptr, true);
    player.setPlayControlWgt(&bar);
    player.setPlaySection(10000000, 5000000);
    ASSERT_TRUE(player.setPlayFile("/media/any.mp4", 0, 0, nullptr));
    ASSERT_NE(player.getPlayObject(), nullptr);
    EXPECT_TRUE(player.getIsSectionPlayer());
    EXPECT_EQ(player.playDuration(), 5000000);

    // Cleared so that a seek made while opening cannot satisfy the check below.
    fake.clearLog();
    player.progressValueChange(0.0);
    EXPECT_TRUE(logHas(fake, "PlayerSeek(player#1, 10000000)")) << "position 0 is the section start";
    fake.answer("PlayerGetPlayTime", {12000000});
    // 12 s in the file minus the 10 s start is 2 s into the section.
    EXPECT_EQ(player.getPlayerCurrentTime(), 2000000);

    fake.clearLog();
    player.OnStop();
    EXPECT_TRUE(logHas(fake, "PlayerPause(player#1)"));
    EXPECT_TRUE(logHas(fake, "PlayerSeek(player#1, 10000000)"));
    EXPECT_EQ(logCount(fake, "PlayerStop("), 0) << "a section is paused and sought, not stopped";

    // Reaching the section end finishes playback; the bar's default finish stops it.
    player.OnPlay();
    // 10 s + 5 s is the section end. The engine itself still reports that it is running, as the
    // file goes on, so the widget has to notice the end from the time.
    fake.answer("PlayerGetPlayTime", {15000000});
    fake.answer("PlayerIsRunning", {1});
    fake.clearLog();
    // One tick called directly, so the test need not wait for the timer thread.
    player.playUpdataTimer();
    EXPECT_TRUE(logHas(fake, "PlayerSeek(player#1, 15000000)")) << "sought to the section end";
    EXPECT_TRUE(logHas(fake, "PlayerSeek(player#1, 10000000)")) << "then stopped back at the start";
    EXPECT_EQ(bar.time, 0u);
    EXPECT_EQ(bar.duration, 5000000u);
    // The bar's progress starts at -1, so 0 shows that the stop has set it.
    EXPECT_DOUBLE_EQ(bar.progress, 0.0);
    EXPECT_FALSE(bar.playing);
}

// A whole file that the engine reports as completed. The widget remembers this, and the next
// OnPlay must stop first, so that playback begins again at the start, and then clear the mark.
TEST(PlayerWidgetBase, EndWithoutFinishNotificationRestartsOnPlay)
{
    kxfake::FakeEngine fake;
    fake.answer("PlayerGetDuration", {4000000});
    fake.answer("PlayerHasVideo", {1});
    fake.answer("PlayerPause", {1});
    QBasePlayWidget player(nullptr, false);
    player.setPlayFile("/media/any.mp4", 0, 0, nullptr);
    player.OnPlay();
    fake.answer("PlayerIsCompleted", {1});
    player.playUpdataTimer();
    EXPECT_TRUE(player.isAtEnd());
    fake.clearLog();
    player.OnPlay();
    // The calls come back in the order they were made, filtered to these names, so the two checks
    // below also prove that the stop precedes the play.
    const auto log = fake.calls({"PlayerStop", "PlayerPlay"});
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "PlayerStop(player#1)");
    EXPECT_EQ(log[1], "PlayerPlay(player#1)");
    EXPECT_FALSE(player.isAtEnd());
}

// A still picture is drawn when it changes, not on a tick: no refresh thread runs
// while the player is loaded, paused or stopped; a seek and a stop show the picture
// they lead to, and the engine draws it after a change of the settings.
TEST(PlayerWidgetBase, StillPictureIsDrawnWhenItChangesNotOnATick)
{
    kxfake::FakeEngine fake;
    fake.answer("PlayerGetDuration", {4000000});
    fake.answer("PlayerHasVideo", {1});
    fake.answer("PlayerPause", {1});
    QBasePlayWidget player(nullptr, true);
    ASSERT_TRUE(player.setPlayFile("/media/any.mp4", 0, 0, nullptr));
    EXPECT_TRUE(logHas(fake, "PlayerShowVideoFrame(player#1)")) << "the first picture";
    EXPECT_TRUE(logHas(fake, "PlayerEnableShowWhenSetting(player#1, 1)"));
    EXPECT_FALSE(player.isActiveUpdata()) << "loaded";

    // Playing first and then pausing checks that a refresh which playback may have started is over
    // again.
    player.OnPlay();
    player.OnPause();
    EXPECT_FALSE(player.isActiveUpdata()) << "paused";
    fake.clearLog();
    player.progressValueChange(0.5);
    // The order matters: a picture drawn before the seek would be the old one. Half of the 4 s
    // duration is 2000000.
    const auto seekAndShow = fake.calls({"PlayerSeek", "PlayerShowVideoFrame"});
    ASSERT_EQ(seekAndShow.size(), 2u) << testing::PrintToString(seekAndShow);
    EXPECT_EQ(seekAndShow[0], "PlayerSeek(player#1, 2000000)");
    EXPECT_EQ(seekAndShow[1], "PlayerShowVideoFrame(player#1)");

    fake.clearLog();
    // A file without a section is really stopped, unlike the section above, and the picture is
    // drawn after that.
    player.OnStop();
    const auto stopAndShow = fake.calls({"PlayerStop", "PlayerShowVideoFrame"});
    ASSERT_EQ(stopAndShow.size(), 2u) << testing::PrintToString(stopAndShow);
    EXPECT_EQ(stopAndShow[1], "PlayerShowVideoFrame(player#1)") << "the picture at the start";
    EXPECT_FALSE(player.isActiveUpdata()) << "stopped";
}

TEST(PlayerWidgetBase, PictureOrWaveform)
{
    struct Case
    {
        int video, audio;
        // Sound alone shows the waveform and asks the engine for levels. As soon as there is video
        // the picture wins, and no levels are requested even if the file has sound.
        bool waveShown, windowShown, levelsAsked;
    } cases[] = {
        {0, 1, true, false, true},
        {1, 1, false, true, false},
        {1, 0, false, true, false},
    };
    for (const Case& c : cases) {
        kxfake::FakeEngine fake;
        fake.answer("PlayerHasVideo", {c.video});
        fake.answer("PlayerHasAudio", {c.audio});
        QBasePlayWidget player(nullptr, true);
        player.resize(400, 300);
        player.setPlayFile("/media/any", 0, 0, nullptr);
        SCOPED_TRACE(testing::Message() << "video " << c.video << " audio " << c.audio);
        // The player is never shown, so isVisible() would be false for both children; isHidden()
        // tells which one was hidden explicitly.
        EXPECT_EQ(!player.AudioDataWidget()->isHidden(), c.waveShown);
        EXPECT_EQ(!player.VideoPreviewWgt()->isHidden(), c.windowShown);
        EXPECT_EQ(logHas(fake, "PlayerEnableAudioWaveData(player#1, 1)"), c.levelsAsked);
    }
}

TEST(PlayerWidgetBase, RefusedProgrammeLeavesNoPlayer)
{
    kxfake::FakeEngine fake;
    // An answer of 0 is a refusal. The player has been created by then, so the widget must release
    // it and let go of the handle.
    fake.answer("PlayerSetProgrIndex", {0});
    QBasePlayWidget player(nullptr, true);
    QPlayerParamInfo param;
    param.programIndex = 3;
    player.setPlayFile("/media/any.ts", 0, 0, &param);
    EXPECT_TRUE(logHas(fake, "PlayerSetProgrIndex(player#1, 3)"));
    EXPECT_EQ(player.getPlayObject(), nullptr);
    EXPECT_EQ(player.VideoPreviewWgt()->getVideoViewRect(), QRect(4000, 430, 1, 1)) << "display child parked";
    EXPECT_TRUE(fake.expectAllReleased());
    // Without a player the duration reads 1 rather than 0.
    EXPECT_EQ(player.playDuration(), 1);
    EXPECT_FALSE(player.isPlaying());
}

// Two volumes share one engine call, and the flag decides which of them counts. A change on the
// other channel is dropped: it neither reaches the engine nor alters the stored value.
TEST(PlayerWidgetBase, VolumeChannelFollowsTheFlag)
{
    kxfake::FakeEngine fake;
    QBasePlayWidget player(nullptr, true);
    player.setPlayFile("/media/any", 0, 0, nullptr);

    fake.clearLog();
    player.volumeValueChange(30);
    player.rendererVolumeValueChange(40);
    EXPECT_EQ(player.getPlayerVolume(), 30u);
    EXPECT_EQ(player.getPlayerRendererVolume(), 100u) << "renderer volume ignored while the flag is off";
    // A single call proves that the 40 for the renderer was not sent.
    EXPECT_EQ(fake.calls({"PlayerSetAudioVolume"}), std::vector<std::string>{"PlayerSetAudioVolume(player#1, 30)"});

    player.setRendererVolumeEnable(true);
    // Cleared after the switch, so that only calls caused by the two volume changes are compared.
    fake.clearLog();
    player.volumeValueChange(50);
    player.rendererVolumeValueChange(60);
    EXPECT_EQ(player.getPlayerVolume(), 30u) << "player volume ignored while the flag is on";
    EXPECT_EQ(player.getPlayerRendererVolume(), 60u);
    // The 50 is missing, and the 60 is sent between muting and unmuting, in exactly this order.
    EXPECT_EQ(fake.calls({"PlayerSetMute", "PlayerSetAudioVolume"}),
              (std::vector<std::string>{"PlayerSetMute(player#1, 1)", "PlayerSetAudioVolume(player#1, 60)",
                                        "PlayerSetMute(player#1, 0)"}));
}

namespace {
// A video window that counts the pictures handed to it.
class CountingWindow : public QBaseVideoWindow
{
public:
    void showImage(unsigned char*, int w, int h, int) override { packed.append(QSize(w, h)); }
    void showYUVImage(unsigned char**, int w, int h, int*) override { planar.append(QSize(w, h)); }
    QList<QSize> packed, planar;
};
} // namespace

TEST(PlayerWidgetBase, FrameFormatsReachTheWindow)
{
    kxfake::FakeEngine fake;
    QBasePlayWidget player(nullptr, true);
    CountingWindow window;
    player.setVideoPreviewWgt(&window);
    player.setPlayFile("/media/any", 0, 0, nullptr);
    // 64 bytes, enough for 4 x 4 pixels of 4 bytes at 16 bytes a row. The same buffer serves as
    // all three planes of the planar frame, since the contents are never looked at.
    std::vector<unsigned char> bgra(4 * 4 * 4, 0xff);
    struct Case
    {
        int format;
        bool drawn;
    } cases[] = {{KX_PIX_YUVA420P, false}, {KX_PIX_BGRA, true}, {KX_PIX_YUV420P, true}};
    for (const Case& c : cases) {
        KXCodecFrameHandle frame = KXCodec_FrameCreate();
        KXCodec_FrameSetVideoFormat(frame, c.format);
        KXCodec_FrameSetVideoSize(frame, 4, 4);
        KXCodec_FrameSetVideoData(frame, 0, bgra.data(), 16);
        if (c.format == KX_PIX_YUV420P) {
            // The two colour planes are half the size in both directions, so their rows are 2
            // bytes long.
            KXCodec_FrameSetVideoData(frame, 1, bgra.data(), 2);
            KXCodec_FrameSetVideoData(frame, 2, bgra.data(), 2);
        }
        const int before = window.packed.size() + window.planar.size();
        // Calls the engine's frame callback directly, with the widget as its user pointer. It
        // returns 1 for a picture that was drawn and 0 for a format it does not take, and in that
        // case the window must see nothing.
        EXPECT_EQ(VideoFrameLoopCall(&player, frame), c.drawn ? 1u : 0u) << c.format;
        EXPECT_EQ(window.packed.size() + window.planar.size() - before, c.drawn ? 1 : 0) << c.format;
        // The test created the frame and releases it in each round, whether it was drawn or not.
        KXCodec_FrameRelease(frame);
    }
    EXPECT_EQ(window.packed, QList<QSize>{QSize(4, 4)});
    EXPECT_EQ(window.planar, QList<QSize>{QSize(4, 4)});
    EXPECT_EQ(VideoOriginalFrameLoopCall(&player, nullptr), 0u) << "no source window, and a null frame has no format";
    // The window is declared after the player and is destroyed first, so it must be taken back
    // here, or the player would be left with a pointer to a dead window.
    player.setVideoPreviewWgt(nullptr);
}

// The engine draws pictures at the size the view shows them, told again when
// the layout changes; the source picture is asked for only while a window shows it.
TEST(PlayerWidgetBase, PicturesAskedAtTheViewSizeAndTheSourceOnlyForItsWindow)
{
    kxfake::FakeEngine fake;
    fake.answer("PlayerGetVideoWidth", {1920});
    fake.answer("PlayerGetVideoHeight", {1080});
    fake.answer("PlayerHasVideo", {1});
    QBasePlayWidget player(nullptr, true);
    player.resize(400, 300);
    player.setPlayWgtMargin(QMargins(10, 10, 10, 10)); // laid out at that size
    // Returns the latest call of that name, or an empty string if there was none. Layout changes
    // may repeat a call, and only the last one decides what the engine does.
    const auto last = [&fake](const std::string& name) {
        const std::vector<std::string> calls = fake.calls({name});
        return calls.empty() ? std::string() : calls.back();
    };
    const auto sizeCall = [](QSize s) {
        return "PlayerSetOutputSize(player#1, " + std::to_string(s.width()) + ", " + std::to_string(s.height()) + ")";
    };
    player.setPlayFile("/media/any.mp4", 0, 0, nullptr);
    const QSize view = player.VideoPreviewWgt()->getVideoViewRect().size();
    // The margins leave 400 - 20 = 380 by 300 - 20 = 280. The width is the limit: 380 * 1080 /
    // 1920 = 213.75, cut to 213.
    EXPECT_EQ(view, QSize(380, 213)) << "1920 x 1080 fitted into the 380 x 280 play area";
    EXPECT_EQ(last("PlayerSetOutputSize"), sizeCall(view));
    EXPECT_EQ(last("PlayerSetOriginalVideoFrameHandle"), "PlayerSetOriginalVideoFrameHandle(player#1, null, null)");

    player.setPlayWgtMargin(QMargins(10, 10, 10, 100));
    EXPECT_EQ(last("PlayerSetOutputSize"), sizeCall(player.VideoPreviewWgt()->getVideoViewRect().size()));
    // The bottom margin of 100 leaves 300 - 110 = 190 in height, which is now the limit: 190 * 16
    // / 9 = 337.8, cut to 337.
    EXPECT_EQ(player.VideoPreviewWgt()->getVideoViewRect().size(), QSize(337, 190));

    player.createVideoOriginalWgt();
    EXPECT_EQ(last("PlayerSetOriginalVideoFrameHandle"), "PlayerSetOriginalVideoFrameHandle(player#1, fn, ptr)");
    // Removing the window must also withdraw the callback, so the engine stops delivering source
    // pictures.
    player.setVideoOriginalWgt(nullptr);
    EXPECT_EQ(last("PlayerSetOriginalVideoFrameHandle"), "PlayerSetOriginalVideoFrameHandle(player#1, null, null)");
}

TEST(PlayerWidgetBase, SnapshotNamesSizesAndExistingFiles)
{
    QTemporaryDir dir;
    kxfake::FakeEngine fake;
    fake.answer("PlayerGetVideoWidth", {720});
    fake.answer("PlayerGetVideoHeight", {576});
    fake.answer("PlayerGetVideoAspectRatioX", {16});
    fake.answer("PlayerGetVideoAspectRatioY", {9});
    fake.answer("PlayerCaptureVideoImage", {8});
    // 4 bytes for each of 8 x 8 pixels and 54 bytes before them, 310 in all. The saved file is
    // checked for the same 8 x 8 below.
    fake.answer("PlayerGetVideoImageSize", {54 + 4 * 8 * 8});
    QBasePlayWidget player(nullptr, true);
    player.setPlayFile("/media/any", 0, 0, nullptr);
    QSignalSpy saved(&player, &QBasePlayWidget::emitScreenShotsPath);

    player.OnSnapshot();
    EXPECT_EQ(saved.size(), 0) << "no folder, no snapshot";

    // Neither level of this folder exists yet, so the snapshot has to create both before it can
    // write.
    const QString folder = dir.path() + "/shots/deeper";
    player.setScreenShotsInfo(folder, "", "");
    fake.clearLog();
    player.OnSnapshot();
    ASSERT_EQ(saved.size(), 1);
    const QString path = saved.at(0).at(0).toString();
    // The folder is escaped because a temporary path may hold characters that mean something in a
    // pattern.
    EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(folder) + "/Snapshot_\\d{17}\\.png$")
                    .match(path)
                    .hasMatch())
        << path.toStdString();
    EXPECT_TRUE(QImage(path).size() == QSize(8, 8));
    // The capture is asked for at the display shape, not the stored one: 576 * 16 / 9 = 1024 wide.
    EXPECT_TRUE(logHas(fake, "PlayerCaptureVideoImage(player#1, 1024, 576, 0)")) << "720 x 576 at 16:9";
    EXPECT_EQ(logCount(fake, "PlayerFreeVideoImage("), 1);

    // An existing file is kept: nothing is written and nothing emitted.
    QFile::remove(path);
    // Puts an empty file at the same path. The temporary QFile closes it at the end of the
    // statement, and the size of 0 checked below shows that it was not overwritten.
    ASSERT_TRUE(QFile(path).open(QIODevice::WriteOnly));
    EXPECT_FALSE(player.screenShots(path));
    EXPECT_EQ(QFile(path).size(), 0);
    // Counted since the log was cleared before the first snapshot: one for that one and one for
    // the refused one.
    EXPECT_EQ(logCount(fake, "PlayerFreeVideoImage("), 2) << "the capture is freed anyway";
    EXPECT_EQ(saved.size(), 1);
}

// Deleting the thread object while its open is blocked must raise the abort flag, wait for the
// open to return and lower the flag again, leaving no player or stream behind.
TEST(PlayerThreads, BlockingOpenIsAbortedWhenTheThreadGoes)
{
    // A table whose player open blocks until the engine's abort flag is raised.
    static std::atomic<int> abortLevel{0};
    static std::atomic<bool> entered{false};
    static std::vector<int> abortCalls;
    static KXCodecDispatch table;
    // Starts as a copy of the real engine's table, so every function not replaced here works as
    // usual.
    table = *kxcodec_testing::realDispatch();
    abortLevel = 0;
    entered = false;
    abortCalls.clear();
    table.UtilSetAbortOpen = [](int abort) {
        abortCalls.push_back(abort);
        abortLevel += abort ? 1 : -1;
        // Passed on as well, so the real engine's own flag follows the one counted here.
        return kxcodec_testing::realDispatch()->UtilSetAbortOpen(abort);
    };
    table.PlayerOpenStream = [](KXCodecPlayerHandle, KXCodecStreamHandle, uint32_t, uint32_t, uint32_t, uint32_t) {
        entered = true;
        // Nothing else ends this loop, so if the delete below did not raise the flag, the test
        // would hang here.
        while (abortLevel.load() == 0)
            QThread::msleep(2);
        return 0;
    };
    QTemporaryDir dir;
    const QString file = dir.path() + "/slow.mp4";
    ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly));
    kxcodec_testing::installDispatch(&table);
    {
        auto* thread = new QPlayerOpenThread(nullptr);
        thread->setPlayFileForKey(file, 0, 0, 0);
        // Waits until the open is really running; deleting earlier could end the thread before it
        // ever blocked.
        QTRY_VERIFY_WITH_TIMEOUT(entered.load(), 20000);
        delete thread;
    }
    // Done before the checks, so the live object counts are read with the real engine back in
    // place.
    kxcodec_testing::restoreRealEngine();
    // Raised exactly once and lowered exactly once, in that order.
    EXPECT_EQ(abortCalls, (std::vector<int>{1, 0}));
    EXPECT_EQ(abortLevel.load(), 0) << "the abort flag is cleared again";
    EXPECT_EQ(kxcodec_testing::liveObjects("Player"), 0);
    EXPECT_EQ(kxcodec_testing::liveObjects("Stream"), 0);
}

TEST(PlayerThreads, AsynchronousOpenOfAMissingFile)
{
    QPlayerOpenThread thread(nullptr);
    QSignalSpy started(&thread, &QPlayerOpenThread::emitStartOpen);
    QSignalSpy finished(&thread, &QPlayerOpenThread::emitFinishOpen);
    thread.setPlayFileForKey("/nonexistent/none.mp4", 0, 0, 0);
    // The wait runs the event loop, which delivers signals sent from the other thread. A failed
    // open still reports a finish, so a caller can tell it is over and then has to look for a null
    // player.
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
    EXPECT_EQ(started.size(), 1);
    EXPECT_EQ(thread.getPlayer(), nullptr);

    // The widget learns the same through its own signals and keeps no player.
    QBasePlayWidget player(nullptr, true);
    // Has to be set before the file is given, since it decides how that call opens it.
    player.setAsyncOpen(true);
    QSignalSpy openStart(&player, &QBasePlayWidget::emitPlayerOpenStart);
    QSignalSpy openFinish(&player, &QBasePlayWidget::emitPlayerOpenFinish);
    player.setPlayFile("/nonexistent/none.mp4", 0, 0, nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(openFinish.size(), 1, 20000);
    EXPECT_EQ(openStart.size(), 1);
    EXPECT_EQ(player.getPlayObject(), nullptr);
}

TEST(PlayerThreads, OpensOverlappingOneAnotherLoseNoPlayer)
{
    kxfake::FakeEngine fake;
    {
        QBasePlayWidget player(nullptr, true);
        player.setAsyncOpen(true);
        QSignalSpy openFinish(&player, &QBasePlayWidget::emitPlayerOpenFinish);
        player.setPlayFile("/media/first.mp4", 0, 0, nullptr);
        player.setPlayFile("/media/second.mp4", 0, 0, nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(openFinish.size() >= 1, 20000);
        // The first open may finish late; the pause gives a second finish signal time to arrive
        // and be counted.
        QTest::qWait(50);
        EXPECT_EQ(openFinish.size(), 1) << "the first open's finish hands over nothing";
        // Players are numbered in the order of creation, so the widget holds the one from the
        // second open.
        EXPECT_EQ(fake.label(player.getPlayObject()), "player#2");
        // A third open left running when the widget goes is released with it.
        player.setPlayFile("/media/third.mp4", 0, 0, nullptr);
    }
    EXPECT_TRUE(fake.expectAllReleased()) << testing::PrintToString(fake.unreleased());
    // Exactly one release each: 0 would be a leak, and 2 would mean that both the thread and the
    // widget released the same player.
    EXPECT_EQ(logCount(fake, "PlayerRelease(player#1)"), 1);
    EXPECT_EQ(logCount(fake, "PlayerRelease(player#2)"), 1);
}

TEST(PlayerThreads, ThreadTimer)
{
    QTheadTimer never;
    EXPECT_TRUE(never.stopTimer()) << "stopping a timer that never ran returns";
    EXPECT_FALSE(never.isActive());

    // Zero and negative intervals are both raised to 1 ms.
    for (int ms : {0, -5}) {
        QTheadTimer timer;
        QSignalSpy ticks(&timer, &QTheadTimer::emitTimerUpdata);
        timer.startTimer(ms);
        EXPECT_EQ(timer.interval(), 1) << ms;
        EXPECT_TRUE(timer.isActive());
        QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 5, 20000);
        timer.stopTimer();
        EXPECT_FALSE(timer.isActive());
        // Read only after stopTimer has returned. At 1 ms a timer still running would tick many
        // times during the 30 ms wait.
        const int after = ticks.size();
        QTest::qWait(30);
        EXPECT_EQ(ticks.size(), after) << "no tick after the stop";
    }
}
