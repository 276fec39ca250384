// The player wrapper and the preview player manager on the recording fake:
// call sequences, crop clamping and fit, settings pushes, trim playback and
// the crop and watermark drags.
#include "KXCodecFake.h"
#include "PreviewTestSurface.h"
#include "ZVPlayerClass.h"
#include "ZVPlayerManager.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTimer>

#include <algorithm>

#include <cmath>

namespace {

// Call names only, in order, of the lines that start with one of the prefixes.
std::vector<std::string> callNames(const kxfake::FakeEngine& fake, const std::vector<std::string>& prefixes)
{
    std::vector<std::string> names;
    // The log lines have the form Name(arguments), so cutting at the first bracket leaves the
    // name. A line without a bracket would be kept whole, because find then returns npos.
    for (const std::string& line : fake.calls(prefixes))
        names.push_back(line.substr(0, line.find('(')));
    return names;
}

// Compares whole lines, arguments and number formatting included. "PlayerSeek(player#1, 20000000)"
// matches only that exact call, and the answer says nothing about how often or in which order it
// was made.
bool logHas(const kxfake::FakeEngine& fake, const std::string& line)
{
    const std::vector<std::string> log = fake.log();
    return std::find(log.begin(), log.end(), line) != log.end();
}

// The left button is given both as the cause and as the held state for every event type, moves and
// releases included. The coordinates are local to the surface that emits the event.
QMouseEvent mouse(QEvent::Type type, int x, int y)
{
    return QMouseEvent(type, QPointF(x, y), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
}

// A manager whose fake player has opened a 640 x 480 file of 100 s with video.
struct OpenedManager
{
    // The answers must be set before setPlayFile so that the open already sees a file with video,
    // a size and a length. The log is cleared last, so a test starts with only its own calls in
    // it. Passing 0 x 0 opens the file without an output shape.
    explicit OpenedManager(kxfake::FakeEngine& fake, uint width = 1920, uint height = 1080)
    {
        fake.answer("PlayerHasVideo", {1});
        fake.answer("PlayerGetVideoWidth", {640});
        fake.answer("PlayerGetVideoHeight", {480});
        fake.answer("PlayerGetDuration", {100000000});
        manager.setPlayFile("/tmp/v.mp4", width, height, 3);
        fake.clearLog();
    }
    // Tests declare the fake before this object, so the manager is destroyed first and the fake is
    // still there during its teardown.
    ZVPlayerManager manager;
};

// The text is what makes the text part count as present; the image name stays unset. The position
// is a fraction of the picture, so 0.1 is pixel 50 on a 500 pixel surface.
VEWatermarkSettings textWatermark()
{
    VEWatermarkSettings w;
    w.textInfo.text = "Hi";
    w.textInfo.pos_x = 0.1;
    w.textInfo.pos_y = 0.1;
    return w;
}

}  // namespace

TEST(PlayerWrapper, FreshObjectAnswersSafelyAndCreateReplacesInOrder)
{
    kxfake::FakeEngine fake;
    {
        ZVPlayerClass player;
        // Up to the check of the empty log, each call runs without a player behind the wrapper.
        // Each must return its neutral value (false, 0, null or an empty size) and must not reach
        // the engine.
        EXPECT_FALSE(player.IsCreatePlayer());
        EXPECT_FALSE(player.OpenEx_Player("/tmp/x.mp4", 320, 240, 0, 0, 0));
        // A nonzero last argument selects the open through a stream. Without a player not even
        // that stream may be opened, which the empty log below confirms.
        EXPECT_FALSE(player.OpenEx_Player("/tmp/x.mp4", 320, 240, 0, 0, 4660));
        EXPECT_FALSE(player.OpenStream_Player(nullptr, 1, 1, 0, 0, 0));
        EXPECT_FALSE(player.Play_Player());
        EXPECT_FALSE(player.IsCompleted_Player());
        EXPECT_FALSE(player.HasVideoAndAudio_Player());
        EXPECT_EQ(player.GetDuration_Player(), 0u);
        EXPECT_EQ(player.GetWatermarkTextWidth_Player(), 0.0);
        EXPECT_EQ(player.CaptureVideoImage_Player(0, 0, 0), nullptr);
        EXPECT_EQ(player.GetAudioWaveData_Player(1), nullptr);
        EXPECT_EQ(player.GetVideoSize_Player(), QSize(0, 0));
        EXPECT_EQ(player.GetVideoAspectRatio_Player(), QSize(0, 0));
        EXPECT_FALSE(player.SetAudioBackgroundReset_Player());
        EXPECT_FALSE(player.SetWatermarkText_Player("x"));
        EXPECT_FALSE(player.EnableWatermarkImageBordert_Player(1));
        player.Release_Player();
        EXPECT_TRUE(fake.log().empty());

        // Each create on a wrapper that already holds a player must first stop, close and release
        // the old one, or that player would leak. The argument picks the value given to
        // PlayerCreate: true gives -1, false gives -3.
        player.Create_Player(true);
        player.Create_Player(true);
        player.Create_Player(false);
        EXPECT_TRUE(player.EnableWatermarkImageBordert_Player(1));
        EXPECT_TRUE(player.SetAudioBackgroundReset_Player());
    }
    // Player 3 is released by the destructor at the end of the inner scope, which is why the log
    // is compared only after that scope. The comparison is exact, so an extra call or a changed
    // order fails too.
    const std::vector<std::string> expected = {
        "PlayerCreate(-1)",
        "PlayerStop(player#1)", "PlayerClose(player#1)", "PlayerRelease(player#1)",
        "PlayerCreate(-1)",
        "PlayerStop(player#2)", "PlayerClose(player#2)", "PlayerRelease(player#2)",
        "PlayerCreate(-3)",
        "PlayerEnableWatermarkImageBorder(player#3, 1)",
        "PlayerSetAudioBackgroundReset(player#3, 0)",
        "PlayerStop(player#3)", "PlayerClose(player#3)", "PlayerRelease(player#3)",
    };
    EXPECT_EQ(fake.log(), expected);
    // Complements the log check: whatever the fake handed out must have been given back by now.
    EXPECT_TRUE(fake.expectAllReleased());
}

// With a key the file is not opened on the player directly: the wrapper opens a stream, sets the
// key on it, hands it to the player and then releases its own hold.
TEST(PlayerWrapper, KeyedOpenGoesThroughAStreamAndDropsIt)
{
    kxfake::FakeEngine fake;
    ZVPlayerClass player;
    player.Create_Player(true);
    // Drops the PlayerCreate line so that the list below holds just the calls of the open.
    fake.clearLog();
    EXPECT_TRUE(player.OpenEx_Player("/tmp/c.mp4", 320, 240, 0, 0, 4660));
    EXPECT_TRUE(player.IsOpenPlayerSuccess());
    // The key has to be on the stream before the player opens it, and the release comes after the
    // player has taken the stream. Swapping either pair breaks the open sequence this test fixes.
    const std::vector<std::string> expected = {
        "StreamOpenFile(\"/tmp/c.mp4\", 0)",
        "StreamSetCryptKey(stream#1, 4660)",
        "PlayerOpenStream(player#1, stream#1, 320, 240, 0, 0)",
        "StreamRelease(stream#1)",
    };
    EXPECT_EQ(fake.log(), expected);
    // The flag records the result of the last open and Release_Player does not reset it, so it
    // can't be used to tell whether a player exists.
    player.Release_Player();
    EXPECT_TRUE(player.IsOpenPlayerSuccess()) << "the open flag outlives the player";
}

TEST(PreviewCrop, ClampsIntoThePicture)
{
    kxfake::FakeEngine fake;
    OpenedManager opened(fake);
    struct Case
    {
        double x, width;
        std::string applied;
    };
    // The left edge is clamped to 0..1 first and the width is then limited to what remains. So 1.2
    // becomes 1 and leaves width 0, and 0.5 with 0.8 is cut to 0.5. For -0.3 the edge moves to 0
    // but the width stays 0.4; it is not shortened by the part outside. NaN ends up as 1, again
    // leaving no width.
    const Case cases[] = {
        {1.2, 0.5, "PlayerSetVideoCrop(player#1, 1, 0, 0, 1)"},
        {0.5, 0.8, "PlayerSetVideoCrop(player#1, 0.5, 0, 0.5, 1)"},
        {-0.3, 0.4, "PlayerSetVideoCrop(player#1, 0, 0, 0.4, 1)"},
        {std::nan(""), 2.0, "PlayerSetVideoCrop(player#1, 1, 0, 0, 1)"},
    };
    for (const Case& c : cases) {
        fake.clearLog();
        VECropSettings crop;
        crop.pad = 0;
        crop.crop_left = c.x;
        crop.crop_width = c.width;
        opened.manager.setCropSettings(crop);
        EXPECT_TRUE(logHas(fake, c.applied)) << c.applied;
        // Reads the record back because the clamped values must also be the stored ones. A NaN
        // kept there would spread into later calculations even if the engine call was right.
        VECropSettings stored;
        opened.manager.getCropSettings(stored);
        EXPECT_FALSE(std::isnan(stored.crop_left));
    }
}

TEST(PreviewCrop, PanAndScanFitsTheOutputShapeAndPlacementLastsOneFit)
{
    kxfake::FakeEngine fake;
    OpenedManager opened(fake);
    // The source shape is 4:3 while the manager was opened for 1920 x 1080, which is 16:9, so a
    // fit has to cut the height.
    fake.answer("PlayerGetVideoAspectRatioX", {4});
    fake.answer("PlayerGetVideoAspectRatioY", {3});
    // The fitted pan values come back through this signal; the record passed to setCropSettings is
    // not changed by it.
    QSignalSpy changes(&opened.manager, &ZVPlayerManager::emitCropAreaChange);
    VECropSettings crop;
    crop.fill_type = 1;
    opened.manager.setCropSettings(crop);
    ASSERT_EQ(changes.size(), 1);
    // The full width is kept and the height becomes (4/3) / (16/9) = 0.75. Centring puts the top
    // at (1 - 0.75) / 2 = 0.125.
    VECropSettings fitted = changes.last().at(0).value<VECropSettings>();
    EXPECT_DOUBLE_EQ(fitted.pan_left, 0);
    EXPECT_DOUBLE_EQ(fitted.pan_top, 0.125);
    EXPECT_DOUBLE_EQ(fitted.pan_width, 1);
    EXPECT_DOUBLE_EQ(fitted.pan_height, 0.75);
    EXPECT_TRUE(logHas(fake, "PlayerSetVideoCrop(player#1, 0, 0.125, 1, 0.75)"));
    EXPECT_TRUE(logHas(fake, "PlayerSetVideoAspectRatio(player#1, 1920, 1080)"));

    // Placement 1 keeps the pan position and the width.
    VECropSettings placed = crop;
    // From 0.5 a height of 0.75 would end at 1.25, outside the picture, so it is cut to 0.5. The
    // width shrinks by the same factor, 0.5 / 0.75, to about 0.667, which keeps the 16:9 output
    // shape.
    placed.pan_top = 0.5;
    // The mode applies to the next fit only and then falls back to centring, so it has to be set
    // directly before the CalcCropPanScan it is meant for.
    opened.manager.setPanScanMode(PanScanKeepWidth);
    opened.manager.CalcCropPanScan(placed);
    EXPECT_DOUBLE_EQ(placed.pan_top, 0.5);
    EXPECT_DOUBLE_EQ(placed.pan_height, 0.5) << "cut at the bottom of the picture";
    EXPECT_DOUBLE_EQ(placed.pan_width, 1 * 0.5 / 0.75);
    // The next fit centres again.
    opened.manager.CalcCropPanScan(placed);
    EXPECT_DOUBLE_EQ(placed.pan_top, 0.125);
    EXPECT_DOUBLE_EQ(placed.pan_height, 0.75);
}

TEST(PreviewCrop, NoOutputShapeOrEmptyCropLeavesThePanEqualToTheCrop)
{
    kxfake::FakeEngine fake;
    // The zero output size takes away the shape to fit to, and dividing by it must be avoided. The
    // pan rectangle then simply takes over the crop values.
    OpenedManager opened(fake, 0, 0);
    VECropSettings crop;
    crop.fill_type = 1;
    crop.crop_left = 0.2;
    crop.crop_width = 0.5;
    opened.manager.CalcCropPanScan(crop);
    EXPECT_DOUBLE_EQ(crop.pan_left, 0.2);
    EXPECT_DOUBLE_EQ(crop.pan_width, 0.5);
    EXPECT_EQ(opened.manager.getCropMinSize(), 0u) << "no original surface";
    // A surface that exists but has no area is a separate case from no surface at all: converting
    // pixels to fractions would divide by zero.
    PreviewTestSurface empty(QRect(0, 0, 0, 0));
    opened.manager.setMediaOriginalWindow(&empty);
    EXPECT_EQ(opened.manager.getCropMinSize(), 0u) << "an element of zero size";
    QMouseEvent press = mouse(QEvent::MouseButtonPress, 0, 0);
    QObject::connect(&empty, SIGNAL(emitMousePressEvent(QMouseEvent*)), &opened.manager,
                     SLOT(mousePressEvent(QMouseEvent*)));
    // The press lands on an element without area and must not start a drag or change the crop.
    // CalcCropPanScan above only computes, so no crop call is expected in the whole test.
    emit empty.emitMousePressEvent(&press);
    EXPECT_TRUE(fake.calls({"PlayerSetVideoCrop"}).empty());
}

TEST(PreviewCrop, DraggingTheLeftEdgeStopsAtTwentyPixels)
{
    kxfake::FakeEngine fake;
    OpenedManager opened(fake);
    // With 500 pixels a side one pixel is 0.002 of the picture, and the minimum of 20 pixels is
    // 0.04.
    PreviewTestSurface original(QRect(0, 0, 500, 500));
    opened.manager.setMediaOriginalWindow(&original);
    QObject::connect(&original, SIGNAL(emitMousePressEvent(QMouseEvent*)), &opened.manager,
                     SLOT(mousePressEvent(QMouseEvent*)));
    QObject::connect(&original, SIGNAL(emitMouseMoveEvent(QMouseEvent*)), &opened.manager,
                     SLOT(mouseMoveEvent(QMouseEvent*)));
    QObject::connect(&original, SIGNAL(emitMouseReleaseEvent(QMouseEvent*)), &opened.manager,
                     SLOT(mouseReleaseEvent(QMouseEvent*)));
    // On the surface this crop spans pixels 100 to 350 in both directions, which the mouse
    // positions below rely on.
    VECropSettings crop;
    crop.pad = 0;
    crop.crop_left = 0.2;
    crop.crop_top = 0.2;
    crop.crop_width = 0.5;
    crop.crop_height = 0.5;
    opened.manager.setCropSettings(crop);
    // Created after setCropSettings so that the change it reports is not counted and the first
    // entry belongs to the drag.
    QSignalSpy changes(&opened.manager, &ZVPlayerManager::emitCropAreaChange);

    // x = 100 is exactly the left edge and y = 200 lies between the corners, so the press takes
    // that edge alone and the cursor is the horizontal one.
    QMouseEvent press = mouse(QEvent::MouseButtonPress, 100, 200);
    emit original.emitMousePressEvent(&press);
    EXPECT_EQ(original.cursor().shape(), Qt::SizeHorCursor);
    // Pixel 495 is beyond the right edge at 350. The right edge stays fixed at 0.7, so the left
    // one stops 20 pixels before it, at 0.7 - 0.04 = 0.66.
    QMouseEvent move = mouse(QEvent::MouseMove, 495, 200);
    emit original.emitMouseMoveEvent(&move);
    ASSERT_EQ(changes.size(), 1);
    VECropSettings dragged = changes.last().at(0).value<VECropSettings>();
    EXPECT_NEAR(dragged.crop_width, 0.04, 1e-9);
    EXPECT_NEAR(dragged.crop_left, 0.66, 1e-9);
    EXPECT_DOUBLE_EQ(dragged.pan_left, dragged.crop_left);

    // A whole-rectangle move stays inside the picture with its size.
    QMouseEvent release = mouse(QEvent::MouseButtonRelease, 495, 200);
    // Ends the edge drag; the next press can then choose its own part of the rectangle.
    emit original.emitMouseReleaseEvent(&release);
    // The crop is now just 20 pixels wide, from 330 to 350. Pixel 340 is its middle, which must
    // still count as the inside and not as one of the edges.
    QMouseEvent pressInside = mouse(QEvent::MouseButtonPress, 340, 250);
    emit original.emitMousePressEvent(&pressInside);
    EXPECT_EQ(original.cursor().shape(), Qt::SizeAllCursor);
    // The pointer goes far past the picture on both axes. The position is limited to 1 minus the
    // size: 1 - 0.04 = 0.96 across and 1 - 0.5 = 0.5 down.
    QMouseEvent far = mouse(QEvent::MouseMove, 900, 900);
    emit original.emitMouseMoveEvent(&far);
    dragged = changes.last().at(0).value<VECropSettings>();
    EXPECT_NEAR(dragged.crop_left, 0.96, 1e-9);
    EXPECT_NEAR(dragged.crop_width, 0.04, 1e-9);
    EXPECT_NEAR(dragged.crop_top, 0.5, 1e-9);
}

TEST(PreviewSettings, WatermarkPushesFollowTheCallTables)
{
    kxfake::FakeEngine fake;
    OpenedManager opened(fake);
    // Image and text are both present so that the push has to go through both tables completely.
    VEWatermarkSettings full = textWatermark();
    full.imageInfo.image = "/tmp/logo.png";
    full.textInfo.font_name = "@Font";

    opened.manager.setWatermarkSettingsSource(full, 2);
    // The begin and end calls enclose the push, and the index comes first inside them because it
    // names the watermark that the following calls apply to.
    const std::vector<std::string> fullPush = {
        "PlayerBeginSettings", "PlayerSetWatermarkIndex",
        "PlayerSetWatermarkImageFile", "PlayerSetWatermarkImageMaskFile", "PlayerSetWatermarkImageMirror",
        "PlayerSetWatermarkImagePosition", "PlayerSetWatermarkImageScale", "PlayerSetWatermarkImageAngle",
        "PlayerSetWatermarkImageAlpha", "PlayerSetWatermarkImageMixMode", "PlayerEnableWatermarkImageBorder",
        "PlayerSetWatermarkImageSize", "PlayerSetWatermarkImageLoop", "PlayerSetWatermarkImageCrop",
        "PlayerSetWatermarkImageShowTime", "PlayerSetWatermarkImageSplitTime",
        "PlayerSetWatermarkText", "PlayerSetWatermarkTextAlpha", "PlayerSetWatermarkTextPosition",
        "PlayerSetWatermarkTextAngle", "PlayerSetWatermarkTextBold", "PlayerSetWatermarkTextSize",
        "PlayerSetWatermarkTextFont", "PlayerSetWatermarkTextColor", "PlayerSetWatermarkTextOutlineColor",
        "PlayerSetWatermarkTextOutlineSize", "PlayerSetWatermarkTextShadowColor",
        "PlayerSetWatermarkTextShadowOffset", "PlayerSetWatermarkTextItalic", "PlayerSetWatermarkTextUnderline",
        "PlayerSetWatermarkTextStrikeout", "PlayerSetWatermarkTextScale", "PlayerEnableWatermarkTextBorder",
        "PlayerSetWatermarkTextLayerTopmost", "PlayerSetWatermarkTextSpacingH", "PlayerSetWatermarkTextSpacingV",
        "PlayerSetWatermarkTextShowTime", "PlayerSetWatermarkBorderAlpha", "PlayerEndSettings",
    };
    EXPECT_EQ(callNames(fake, {"Player"}), fullPush);
    EXPECT_TRUE(logHas(fake, "PlayerSetWatermarkIndex(player#1, 2)"));
    // The leading "@" of the font name is dropped before the name reaches the engine.
    EXPECT_TRUE(logHas(fake, "PlayerSetWatermarkTextFont(player#1, \"Font\")"));
    EXPECT_TRUE(logHas(fake, "PlayerSetWatermarkBorderAlpha(player#1, 0)"));

    fake.clearLog();
    // This push updates the style of a watermark whose content is already loaded. It leaves out
    // the image file, the mask, the text and the border alpha.
    opened.manager.setWatermarkSettingsNotSource(full, 1);
    // The expected list is derived from the full one, so a setter added to the full table is
    // expected here too unless it is excluded below.
    std::vector<std::string> stylePush;
    for (const std::string& name : fullPush)
        if (name != "PlayerSetWatermarkImageFile" && name != "PlayerSetWatermarkImageMaskFile"
            && name != "PlayerSetWatermarkText" && name != "PlayerSetWatermarkBorderAlpha")
            stylePush.push_back(name);
    // The style push sets the image border once more, right after the mirror.
    stylePush.insert(std::find(stylePush.begin(), stylePush.end(), "PlayerSetWatermarkImagePosition"),
                     "PlayerEnableWatermarkImageBorder");
    EXPECT_EQ(callNames(fake, {"Player"}), stylePush);

    fake.clearLog();
    // With neither image nor text the full push still sends both sources as null, which clears
    // what was loaded at that index. The style calls of the absent parts are skipped.
    VEWatermarkSettings empty;
    opened.manager.setWatermarkSettingsSource(empty, 0);
    const std::vector<std::string> emptyFull = {
        "PlayerBeginSettings(player#1)", "PlayerSetWatermarkIndex(player#1, 0)",
        "PlayerSetWatermarkImageFile(player#1, null)", "PlayerSetWatermarkImageMaskFile(player#1, null)",
        "PlayerSetWatermarkText(player#1, null)", "PlayerSetWatermarkBorderAlpha(player#1, 0)",
        "PlayerEndSettings(player#1)",
    };
    EXPECT_EQ(fake.log(), emptyFull);
    fake.clearLog();
    // The style push has no sources to clear, so for an empty record just the frame and the index
    // remain.
    opened.manager.setWatermarkSettingsNotSource(empty, 0);
    EXPECT_EQ(callNames(fake, {"Player"}),
              (std::vector<std::string>{"PlayerBeginSettings", "PlayerSetWatermarkIndex", "PlayerEndSettings"}));

    fake.clearLog();
    VEWatermarkSettings unnamed = textWatermark();
    opened.manager.setWatermarkSettingsNotSource(unnamed, 0);
    EXPECT_TRUE(logHas(fake, "PlayerSetWatermarkTextFont(player#1, \"\")")) << "empty, not null";
    fake.clearLog();
    // An empty list must not even open a settings block.
    opened.manager.setWatermarkSettingsList({});
    EXPECT_TRUE(fake.log().empty());
}

TEST(PreviewSettings, CurrentWatermarkAndTrackChoices)
{
    kxfake::FakeEngine fake;
    OpenedManager opened(fake);
    QSignalSpy rects(&opened.manager, &ZVPlayerManager::emitWatermarkRectChange);
    // Index -1 means that no watermark is current: the record passed along is dropped, nothing is
    // pushed and no rectangle is reported.
    opened.manager.setCurrentWatermarkSettings(textWatermark(), -1, true);
    EXPECT_TRUE(fake.log().empty());
    EXPECT_EQ(rects.size(), 0);
    VEWatermarkSettings rec;
    // Starts at a value that can't be the result, so the check below proves that the getter wrote
    // it.
    int index = 5;
    opened.manager.getCurrentWatermarkSettings(rec, index);
    EXPECT_EQ(index, -1);
    EXPECT_TRUE(rec.textInfo.text.isEmpty());

    // The engine would report a text width of 0.25 and the caller supplies 0.9. Neither may
    // survive in a record without text, because a stale size would leave an invisible rectangle to
    // grab.
    fake.answerDouble("PlayerGetWatermarkTextWidth", {0.25});
    VEWatermarkSettings imageOnly;
    imageOnly.imageInfo.image = "/tmp/logo.png";
    imageOnly.textInfo.rect_width = 0.9;
    opened.manager.setCurrentWatermarkSettings(imageOnly, 0, true);
    ASSERT_EQ(rects.size(), 1);
    rec = rects.last().at(0).value<VEWatermarkSettings>();
    EXPECT_EQ(rec.textInfo.rect_width, 0) << "no text: its measured size is cleared";
    EXPECT_TRUE(logHas(fake, "PlayerSetWatermarkText(player#1, null)"));
    EXPECT_TRUE(logHas(fake, "PlayerRefreshVideoFrame(player#1)"));

    fake.clearLog();
    // With two subtitle tracks, choice 3 is one past the last track and stands for the closed
    // captions.
    fake.answer("InfoGetSubtlCount", {2});
    VESubtitleValue_Info subtitles;
    subtitles.subtlChoice = 3;
    opened.manager.setSubtitleValueInfo(subtitles);
    EXPECT_TRUE(logHas(fake, "PlayerEnableClosedCaption(player#1, 1)"));
    fake.clearLog();
    subtitles.subtlChoice = 0;
    opened.manager.setSubtitleValueInfo(subtitles);
    EXPECT_TRUE(logHas(fake, "PlayerSetSubtlIndex(player#1, -1)")) << "none";
}

TEST(PreviewTransport, TrimRangePlaybackEndsAtItsEnd)
{
    kxfake::FakeEngine fake;
    OpenedManager opened(fake);
    ZVPlayerManager& m = opened.manager;
    // Times are in microseconds: the range runs from 10 s to 50 s, and the play length becomes its
    // 40 s instead of the 100 s of the file.
    m.onTrim(10000000, 50000000);
    EXPECT_EQ(m.getPlaylength(), 40000000u);
    fake.clearLog();
    // The fractions refer to the trim range, not to the file. Start is 10 + 0.25 * 40 = 20 s and
    // end is 10 + 0.75 * 40 = 40 s.
    m.onTrimPlay(0.25f, 0.75f);
    EXPECT_TRUE(logHas(fake, "PlayerSeek(player#1, 20000000)"));
    EXPECT_TRUE(logHas(fake, "PlayerPlay(player#1)"));

    QSignalSpy progress(&m, &ZVPlayerManager::emitPlayProgress);
    QSignalSpy texts(&m, &ZVPlayerManager::emitPlayTime);
    QSignalSpy texts2(&m, &ZVPlayerManager::emitPlayTime2);
    QSignalSpy state(&m, SIGNAL(emitPlayState(bool)));
    QSignalSpy trimState(&m, &ZVPlayerManager::emitTrimPlayState);
    fake.answer("PlayerGetPlayTime", {30000000});
    // Runs one tick by name without waiting for the timer. At 30 s the progress is (30 - 10) / 40
    // = 0.5, and the text counts 20 s from the trim start.
    QMetaObject::invokeMethod(&m, "updateTime");
    ASSERT_EQ(progress.size(), 1);
    EXPECT_DOUBLE_EQ(progress.last().at(0).toDouble(), 0.5);
    EXPECT_EQ(texts.last().at(0).toString(), "00:00:20 / 00:00:40") << "inside the trim range";

    fake.clearLog();
    // The tick finds the position 0.1 s past the end. It seeks back to exactly 40 s and pauses,
    // and it reports the end itself, (40 - 10) / 40 = 0.75, not the overshot position.
    fake.answer("PlayerGetPlayTime", {40100000});
    QMetaObject::invokeMethod(&m, "updateTime");
    EXPECT_EQ(callNames(fake, {"PlayerSeek", "PlayerPause"}),
              (std::vector<std::string>{"PlayerSeek", "PlayerPause"}));
    EXPECT_TRUE(logHas(fake, "PlayerSeek(player#1, 40000000)"));
    EXPECT_DOUBLE_EQ(progress.last().at(0).toDouble(), 0.75);
    EXPECT_EQ(texts.last().at(0).toString(), "00:00:30 / 00:00:40");
    EXPECT_EQ(texts2.last().at(0).toString(), "00:00:30.000 / 00:00:40.000");
    ASSERT_FALSE(state.isEmpty());
    EXPECT_FALSE(state.last().at(0).toBool());
    ASSERT_FALSE(trimState.isEmpty());
    EXPECT_FALSE(trimState.last().at(0).toBool());

    // The tick says nothing while the engine reports position 0.
    const int before = progress.size();
    fake.answer("PlayerGetPlayTime", {0});
    QMetaObject::invokeMethod(&m, "updateTime");
    EXPECT_EQ(progress.size(), before);
}

TEST(PreviewTransport, PositionTexts)
{
    kxfake::FakeEngine fake;
    OpenedManager opened(fake);
    // Replaces the 100 s answered during the open. The texts below show two hours, so the length
    // is taken from the engine when the text is made.
    fake.answer("PlayerGetDuration", {7200000000LL});
    QSignalSpy texts(&opened.manager, &ZVPlayerManager::emitPlayTime);
    QSignalSpy texts2(&opened.manager, &ZVPlayerManager::emitPlayTime2);
    // 3723.456 s is 3600 + 120 + 3.456, hence 01:02:03. The short form cuts the milliseconds off
    // and does not round.
    opened.manager.showTime(3723456000ULL);
    opened.manager.showTime2(3723456000ULL);
    EXPECT_EQ(texts.last().at(0).toString(), "01:02:03 / 02:00:00");
    EXPECT_EQ(texts2.last().at(0).toString(), "01:02:03.456 / 02:00:00.000");
    // Hours are not wrapped into days and may take more than two digits: 360000 s is 100 hours.
    EXPECT_EQ(ZVPlayerManager::timeText(360000000000ULL), "100:00:00");
    // In milliseconds this is 2160000001, above the 32-bit signed limit of 2147483647 that is
    // reached after about 596.5 hours. The calculation therefore needs a wider type.
    EXPECT_EQ(ZVPlayerManager::timeTextMs(600ULL * 3600 * 1000000 + 1000), "600:00:00.001") << "past 596 hours";
}

TEST(PreviewWatermarkDrag, EdgesMovesAndTopmostPart)
{
    kxfake::FakeEngine fake;
    OpenedManager opened(fake);
    ZVPlayerManager& m = opened.manager;
    PreviewTestSurface preview(QRect(0, 0, 500, 500));
    m.setMediaPreviewWindow(&preview);
    QObject::connect(&preview, SIGNAL(emitMousePressEvent(QMouseEvent*)), &m,
                     SLOT(mouseWatermarkPressEvent(QMouseEvent*)));
    QObject::connect(&preview, SIGNAL(emitMouseMoveEvent(QMouseEvent*)), &m,
                     SLOT(mouseWatermarkMoveEvent(QMouseEvent*)));
    QObject::connect(&preview, SIGNAL(emitMouseReleaseEvent(QMouseEvent*)), &m,
                     SLOT(mouseWatermarkReleaseEvent(QMouseEvent*)));
    // Text at (0.1, 0.1), 0.3 x 0.1: pixels 50..200 across, 50..100 down.
    fake.answerDouble("PlayerGetWatermarkTextPosX", {0.1});
    fake.answerDouble("PlayerGetWatermarkTextPosY", {0.1});
    fake.answerDouble("PlayerGetWatermarkTextWidth", {0.3});
    fake.answerDouble("PlayerGetWatermarkTextHeight", {0.1});
    m.setCurrentWatermarkSettings(textWatermark(), 0, true);
    QSignalSpy settings(&m, &ZVPlayerManager::emitWatermarkSettingChange);

    // Presses and moves but does not release, so a test can go on moving within the same drag.
    // Each use has to be followed by release() before the next press.
    auto drag = [&](QPoint from, QPoint to) {
        QMouseEvent press = mouse(QEvent::MouseButtonPress, from.x(), from.y());
        emit preview.emitMousePressEvent(&press);
        QMouseEvent move = mouse(QEvent::MouseMove, to.x(), to.y());
        emit preview.emitMouseMoveEvent(&move);
    };
    auto release = [&] {
        QMouseEvent up = mouse(QEvent::MouseButtonRelease, 0, 0);
        emit preview.emitMouseReleaseEvent(&up);
    };

    fake.clearLog();
    // x = 200 is the right edge of the text. Moving it by 75 pixels widens 150 to 225 pixels,
    // which is a scale of 150 percent; the vertical scale stays at 100.
    drag({200, 75}, {275, 75});
    ASSERT_EQ(settings.size(), 1);
    EXPECT_EQ(preview.cursor().shape(), Qt::SizeHorCursor);
    EXPECT_EQ(settings.last().at(0).value<VEWatermarkSettings>().textInfo.scale_x, 150u);
    EXPECT_TRUE(logHas(fake, "PlayerSetWatermarkTextScale(player#1, 150, 100)"));
    // The pointer is now left of the fixed left edge at 50, which would give a negative width. The
    // scale stops at a small positive value, so the text can still be seen and taken again.
    QMouseEvent farLeft = mouse(QEvent::MouseMove, -400, 75);
    emit preview.emitMouseMoveEvent(&farLeft);
    EXPECT_EQ(settings.last().at(0).value<VEWatermarkSettings>().textInfo.scale_x, 7u);
    release();

    fake.clearLog();
    // The press is inside the text, away from its edges. 400 pixels to the right would be 0.1 +
    // 0.8 = 0.9, but with a width of 0.3 the position is limited to 0.7.
    drag({120, 75}, {520, 75});
    VEWatermarkSettings moved = settings.last().at(0).value<VEWatermarkSettings>();
    EXPECT_DOUBLE_EQ(moved.textInfo.pos_x, 0.7);
    EXPECT_EQ(moved.textInfo.scale_x, 7u) << "a move keeps the scale";
    EXPECT_TRUE(logHas(fake, "PlayerSetWatermarkTextPosition(player#1, 0.7, 0.1)"));
    release();

    // An image under the text: 0.1..0.7 both ways (pixels 50..350).
    fake.answerDouble("PlayerGetWatermarkImagePosX", {0.1});
    fake.answerDouble("PlayerGetWatermarkImagePosY", {0.1});
    fake.answerDouble("PlayerGetWatermarkImageWidth", {0.6});
    fake.answerDouble("PlayerGetWatermarkImageHeight", {0.6});
    VEWatermarkSettings both = textWatermark();
    both.imageInfo.image = "/tmp/logo.png";
    both.imageInfo.pos_x = both.imageInfo.pos_y = 0.1;
    m.setCurrentWatermarkSettings(both, 0, true);
    fake.clearLog();
    // This point lies in both rectangles. 10 of 500 pixels are 0.02, so the new position is 0.12;
    // matching by prefix tolerates rounding in the last digits.
    drag({120, 75}, {130, 75});
    EXPECT_FALSE(fake.calls({"PlayerSetWatermarkTextPosition(player#1, 0.12"}).empty()) << "the text is on top";
    release();
    // The text ends at pixel 200 across and 100 down, so this press can only take the image, and
    // that brings the image to the top for later presses.
    drag({300, 300}, {300, 300});  // only the image is here
    release();
    fake.clearLog();
    // The same point as before now moves the image. The text already stands at 0.12, so a further
    // move of it would show up as 0.14.
    drag({120, 75}, {130, 75});
    EXPECT_FALSE(fake.calls({"PlayerSetWatermarkImagePosition(player#1, 0.12"}).empty()) << "now the image is";
    EXPECT_TRUE(fake.calls({"PlayerSetWatermarkTextPosition(player#1, 0.14"}).empty()) << "the text stays";
    release();

    // A press outside both parts takes nothing.
    const int before = settings.size();
    // The image ends at pixel 350, so 450 is outside both parts. The move that follows must not
    // report a change either.
    drag({450, 450}, {460, 460});
    EXPECT_EQ(settings.size(), before);
}

TEST(PreviewPictures, OnlyThePicturesASurfaceShowsAreAskedFor)
{
    kxfake::FakeEngine fake;
    PreviewTestSurface preview;
    {
        // The manager is declared after the preview surface and in its own scope, so it is gone
        // before the surface it draws to.
        ZVPlayerManager manager;
        manager.setMediaPreviewWindow(&preview);
        fake.answer("PlayerHasVideo", {1});
        fake.answer("PlayerGetVideoWidth", {640});
        fake.answer("PlayerGetVideoHeight", {480});
        fake.answer("PlayerGetDuration", {100000000});
        ASSERT_TRUE(manager.setPlayFile("/tmp/v.mp4", 1920, 1080, 3));
        // Looks at the latest call, since a handle may be set several times. The added bracket
        // keeps the prefix from matching a longer call name.
        const auto last = [&fake](const std::string& name) {
            const std::vector<std::string> calls = fake.calls({name + "("});
            return calls.empty() ? std::string() : calls.back();
        };
        // Without an original surface every full-size source picture would be
        // converted and copied for nothing.
        EXPECT_EQ(last("PlayerSetOriginalVideoFrameHandle"), "PlayerSetOriginalVideoFrameHandle(player#1, null, null)");
        EXPECT_EQ(last("PlayerSetVideoFrameHandle").find("null"), std::string::npos) << last("PlayerSetVideoFrameHandle");

        PreviewTestSurface original;
        // Attaching a surface after the open must register the picture handle at once, without
        // opening the file again.
        manager.setMediaOriginalWindow(&original);
        EXPECT_EQ(last("PlayerSetOriginalVideoFrameHandle").find("null"), std::string::npos);
        // The original surface is declared after the manager and is destroyed before it, so it has
        // to be detached here or the manager would keep a dangling pointer.
        manager.setMediaOriginalWindow(nullptr);
        manager.closePlay();
    }
}

// A still picture is drawn when it changes, not on a tick: no timer runs while the
// preview is loaded, paused or stopped; an open, a seek, a stop and a new surface
// show the picture they lead to, and the engine draws it after a change of the
// settings.
TEST(PreviewPictures, StillPictureIsDrawnWhenItChangesNotOnATick)
{
    kxfake::FakeEngine fake;
    // The transport calls must report success; otherwise the manager would not get into the
    // playing, paused and stopped states checked below.
    for (const char* call : {"PlayerPlay", "PlayerPause", "PlayerStop", "PlayerHasVideo", "PlayerHasAudio"})
        fake.answer(call, {1});
    fake.answer("PlayerGetDuration", {100000000});
    ZVPlayerManager m;
    // Looks at all timers the manager owns rather than at a particular one, so a timer added later
    // is covered as long as it is a child of the manager.
    const auto ticking = [&m] {
        const QList<QTimer*> timers = m.findChildren<QTimer*>();
        return std::any_of(timers.begin(), timers.end(), [](const QTimer* t) { return t->isActive(); });
    };
    const auto shows = [&fake] { return fake.calls({"PlayerShowVideoFrame"}).size(); };
    ASSERT_TRUE(m.setPlayFile("/tmp/v.mp4", 1920, 1080, 3));
    EXPECT_TRUE(logHas(fake, "PlayerEnableShowWhenSetting(player#1, 1)"));
    EXPECT_EQ(shows(), 1u) << "the first picture";
    EXPECT_FALSE(ticking()) << "loaded";

    m.onPlay();
    EXPECT_TRUE(ticking()) << "playing: the position is followed";
    fake.clearLog();
    m.onPause();
    EXPECT_FALSE(ticking()) << "paused";
    EXPECT_EQ(shows(), 0u) << "the picture stands as it is";
    // 0.5 of 100 s is 50 s. While paused no tick would fetch the new picture, so the seek has to
    // be followed by an explicit draw, in this order.
    m.progressValueChange(0.5);
    EXPECT_EQ(fake.calls({"PlayerSeek", "PlayerShowVideoFrame"}),
              (std::vector<std::string>{"PlayerSeek(player#1, 50000000)", "PlayerShowVideoFrame(player#1)"}));

    fake.clearLog();
    // The seek must come after the stop and before the draw, or the picture shown would be the one
    // where playback ended.
    m.onStop();
    EXPECT_EQ(callNames(fake, {"PlayerStop", "PlayerSeek", "PlayerShowVideoFrame"}),
              (std::vector<std::string>{"PlayerStop", "PlayerSeek", "PlayerShowVideoFrame"}))
        << "the picture at the start";
    EXPECT_FALSE(ticking()) << "stopped";

    fake.clearLog();
    PreviewTestSurface surface;
    m.setMediaPreviewWindow(&surface);
    EXPECT_EQ(shows(), 1u) << "a new surface gets the picture";
    // The surface goes out of scope before the manager, which was declared earlier, so the pointer
    // is taken back first.
    m.setMediaPreviewWindow(nullptr);
}
