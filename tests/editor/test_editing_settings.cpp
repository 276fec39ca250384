// The edit settings holder over the real preview player manager on the
// recording fake: what it pushes, in which order, and what it keeps.
#include "KXCodecFake.h"
#include "QVideoEditingSettings.h"
#include "ZVPlayerManager.h"

#include <gtest/gtest.h>

namespace {

// Reduces the recorded player calls to their names and folds runs of the same name into one entry,
// so a test can check the order without depending on arguments or repeats.
std::vector<std::string> pushedNames(const kxfake::FakeEngine& fake)
{
    std::vector<std::string> names;
    for (const std::string& line : fake.calls({"Player"})) {
        const std::string name = line.substr(0, line.find('('));
        if (names.empty() || names.back() != name)
            names.push_back(name);
    }
    return names;
}

}  // namespace

TEST(EditSettingsHolder, SetEditConfigPushesInOrderAndAlignsStarts)
{
    // The fake is made before the manager creates its player, so that the calls are recorded, and
    // it is destroyed after the manager and the holder.
    kxfake::FakeEngine fake;
    ZVPlayerManager manager;
    manager.createrPlayer(true);
    QVideoEditingSettings holder;
    holder.setPlayerManager(&manager);

    VEEditConfig config;
    holder.setEditConfig(config);
    EXPECT_FALSE(manager.getIsTrim()) << "trim 0 and 0";

    // Dropping the calls of the first config leaves just those of the second to be checked.
    fake.clearLog();
    // A start of 5 s with an end of 0 counts as trimmed, because an end of 0 means the end of the
    // file.
    config.trimStartTime = 5000000;
    config.trimEndTime = 0;
    // Just a text is given and no image, so the image show time has nothing to apply to.
    config.watermarkSettings.textInfo.text = "Hi";
    holder.setEditConfig(config);
    EXPECT_TRUE(manager.getIsTrim());
    const std::vector<std::string> log = pushedNames(fake);
    // The order of the pushes, each group by its first call.
    const std::vector<std::string> firsts = {
        "PlayerSeek",                  // trim range
        "PlayerSetVideoRotate",        // crop
        "PlayerSetAudioEqualize",      // equaliser
        "PlayerSetAudioVolume",        // audio effect
        "PlayerSetVideoYOffset",       // video effect
        "PlayerBeginSettings",         // background audio, then the watermark slots
    };
    // Each search starts where the previous name was found, so a name that occurs only earlier
    // fails the test. Other calls may lie between the listed ones.
    size_t at = 0;
    for (const std::string& name : firsts) {
        auto it = std::find(log.begin() + long(at), log.end(), name);
        ASSERT_NE(it, log.end()) << name;
        at = size_t(it - log.begin());
    }
    EXPECT_TRUE(std::find(log.begin(), log.end(), "PlayerSetSubtlAlpha") != log.end());
    std::vector<std::string> slotLines;
    for (const std::string& line : fake.calls({"PlayerSetWatermarkIndex", "PlayerSetAudioBackgroundIndex"}))
        slotLines.push_back(line);
    // The whole list is compared, so an extra or missing selection also fails. The watermark slots
    // are selected from 2 down to 0, after the background audio.
    EXPECT_EQ(slotLines, (std::vector<std::string>{"PlayerSetAudioBackgroundIndex(player#1, 0)",
                                                "PlayerSetWatermarkIndex(player#1, 2)",
                                                "PlayerSetWatermarkIndex(player#1, 1)",
                                                "PlayerSetWatermarkIndex(player#1, 0)"}));
    // The pattern ends after the start time, so the remaining arguments are left open.
    EXPECT_TRUE(fake.calls({"PlayerSetAudioBackgroundShowTime(player#1, 5000000"}).size() == 1);
    EXPECT_EQ(fake.calls({"PlayerSetWatermarkImageShowTime(player#1, 5000000"}).size(), 0u)
        << "no image watermark is loaded, so no image show time is pushed";

    VEEditConfig held;
    holder.getEditConfig(held);
    // The trim start is also written into the held settings, not just pushed to the player: the
    // config handed in set none of these start times.
    EXPECT_EQ(held.audioBackgroundSettings.start_time, 5000000u);
    EXPECT_EQ(held.frameWkSettings.imageInfo.start_time, 5000000u);
    EXPECT_EQ(held.videoEffectWkSettings.imageInfo.start_time, 5000000u);
    EXPECT_EQ(held.watermarkSettings.imageInfo.start_time, 5000000u);

    VEEditConfig other;
    other.trimStartTime = 7000000;
    fake.clearLog();
    // This setter just stores. Nothing reaches the player, and the start times are not aligned
    // with the trim start of 7 s.
    holder.setConfigSettings(other);
    EXPECT_TRUE(fake.log().empty());
    holder.getEditConfig(held);
    EXPECT_EQ(held.frameWkSettings.imageInfo.start_time, 0u) << "stored as given";
    holder.setTrimTimeNoSeekPlayer(1, 2);
    EXPECT_TRUE(fake.log().empty());
    // The call without arguments gives access to the held config itself, which shows the new range
    // without a further copy.
    EXPECT_EQ(holder.getEditConfig()->trimEndTime, 2u);
}

TEST(EditSettingsHolder, SlotsManagerAndTrimLength)
{
    kxfake::FakeEngine fake;
    QVideoEditingSettings holder;
    EXPECT_EQ(holder.getTrimTimeLength(), 0u) << "no manager";
    // With both ends set the length is 30 - 10 = 20 and needs no duration, so it works without a
    // manager.
    holder.setTrimTimeNoSeekPlayer(10, 30);
    EXPECT_EQ(holder.getTrimTimeLength(), 20u);

    ZVPlayerManager manager;
    manager.createrPlayer(true);
    holder.setPlayerManager(&manager);
    holder.setPlayerManager(nullptr);
    EXPECT_EQ(holder.getPlayerManager(), &manager) << "null keeps the earlier manager";
    fake.answer("PlayerGetDuration", {4000000});
    // An end of 0 means the length is the duration less the start. Here 4 s - 5 s would wrap to a
    // huge unsigned number, so the answer has to be 0.
    holder.setTrimTimeNoSeekPlayer(5000000, 0);
    EXPECT_EQ(holder.getTrimTimeLength(), 0u) << "a start beyond the duration";
    // 4 s - 1 s leaves 3000000 us.
    holder.setTrimTimeNoSeekPlayer(1000000, 0);
    EXPECT_EQ(holder.getTrimTimeLength(), 3000000u);

    VEWatermarkSettings rect;
    rect.textInfo.text = "moved";
    holder.watermarkRectChange(rect, 2);
    VEWatermarkSettings current;
    holder.getWatermarkSettings(current);
    EXPECT_EQ(current.textInfo.text, QByteArray("moved")) << "any index writes slot 0";
    // Another slot is read as well, to show that the text did not spread beyond slot 0.
    holder.getFrameWkSettings(current);
    EXPECT_TRUE(current.textInfo.text.isEmpty());

    // The manager's crop announcements come back and are stored.
    VECropSettings crop;
    crop.crop_left = 0.25;
    crop.crop_width = 0.5;
    holder.setCropSettings(crop);
    VECropSettings stored;
    holder.getCropSettings(stored);
    EXPECT_DOUBLE_EQ(stored.crop_left, 0.25);
}
