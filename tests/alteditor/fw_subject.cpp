// The setting subject and the per-aspect controls: who is told of a change,
// and what the crop size operations write into the working record.
#include "QBaseVEMediaSetting.h"
#include "QVEMediaSettingSubject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Records every notification it receives as "<name>:<what>".
template <typename Base>
class Listening : public Base
{
public:
    // The base class gets the subject, while the shared log is kept by reference. Several
    // listeners can thus write into one list, and its order shows who was told first.
    Listening(QVEMediaSettingSubject* s, std::string name, Log& log) : Base(s), m_name(std::move(name)), m_log(log) {}
    // These overrides record the call and do not pass it on, so whatever the base class would do
    // in response does not mix into the log.
    void updatedCropInfoUi() override { m_log.push_back(m_name + ":crop"); }
    void updatedEffectInfoUi() override { m_log.push_back(m_name + ":effect"); }
    void updatedWatermarkInfoUi() override { m_log.push_back(m_name + ":watermark"); }
    void updatedSubtitleInfoUi() override { m_log.push_back(m_name + ":subtitle"); }
    void updatedAudioInfoUi() override { m_log.push_back(m_name + ":audio"); }
    void updatedSpeedInfoUi() override { m_log.push_back(m_name + ":speed"); }
    void updatedPlayerSettingUi() override { m_log.push_back(m_name + ":player"); }

private:
    std::string m_name;
    Log& m_log;
};

// The count is narrowed to int so it can be compared with plain integer literals without a sign or
// width mismatch.
int countOfFwSubject(const Log& log, const std::string& entry)
{
    return int(std::count(log.begin(), log.end(), entry));
}

class SettingSubject : public ::testing::Test
{
protected:
    // The order of attachment here is the order the expected logs rely on. The setting is not
    // handed over yet, which leaves each test free to look at the state without one. With a source
    // of 1000 x 500, one pixel of width is 0.001.
    void SetUp() override
    {
        setting.setSrcVideoSize(QSize(1000, 500));
        subject.attach(&other);
        subject.attach(&crop);
        subject.attach(&watermark);
        subject.attach(&effect);
    }

    QBaseVEMediaSetting setting;
    QVEMediaSettingSubject subject;
    // Declared before the listeners, which hold a reference to it, so it is created earlier and
    // destroyed later than they are.
    Log log;
    Listening<QVEMediaSettingObserver> other {&subject, "other", log};
    Listening<QVECropControl> crop {&subject, "crop", log};
    Listening<QVEWatermarkControl> watermark {&subject, "wm", log};
    Listening<QVEEffectControl> effect {&subject, "effect", log};
};

TEST_F(SettingSubject, HandingOverTheSettingPushesThePlayerThenRefreshesEveryView)
{
    subject.setMediaSetting(&setting);
    const Log expectedStart {"other:player", "crop:player", "wm:player", "effect:player", "other:crop"};
    ASSERT_GE(log.size(), expectedStart.size());
    // Compares just the start of the log: all four are told of the player before the first view
    // refresh. The refreshes after that are sampled with a count.
    EXPECT_EQ(expectedStart, Log(log.begin(), log.begin() + long(expectedStart.size())));
    EXPECT_EQ(4, countOfFwSubject(log, "other:player") + countOfFwSubject(log, "crop:player") + countOfFwSubject(log, "wm:player")
                     + countOfFwSubject(log, "effect:player"));
    EXPECT_EQ(1, countOfFwSubject(log, "effect:speed"));
}

// Without a setting there is no record to write to or read from. The write is dropped silently,
// and the minimum size falls back to 1 x 1 so it never becomes zero.
TEST_F(SettingSubject, WithoutASettingWritesDoNothingAndReadsGiveDefaults)
{
    QVECropInfo c;
    c.dCropX = 0.5;
    crop.setCropInfo(c);
    EXPECT_TRUE(log.empty());
    EXPECT_DOUBLE_EQ(0, crop.getCropInfo().dCropX);
    EXPECT_EQ(QSize(0, 0), crop.getVideoCropSize());
    EXPECT_EQ(QSize(1, 1), crop.getSrcVideoMinSize(10, 10));
}

TEST_F(SettingSubject, ChangeReachesOthersAndThePlayerButNotItsMaker)
{
    subject.setMediaSetting(&setting);
    // The handover itself fills the log, so it is emptied before the change under test.
    log.clear();

    QVECropInfo same = crop.getCropInfo();
    crop.setCropInfo(same);
    EXPECT_TRUE(log.empty()) << "an unchanged aspect tells nobody, not even the player";

    QVECropInfo changed = same;
    changed.nRotation = 90;
    crop.setCropInfo(changed);
    // The view round skips the crop control that made the change, while the player round that
    // follows includes it: three entries, then four.
    EXPECT_EQ((Log {"other:crop", "wm:crop", "effect:crop", "other:player", "crop:player", "wm:player", "effect:player"}), log);
    EXPECT_EQ(90, crop.getCropInfo().nRotation);

    // Reset returns only this control's aspect to the reference record.
    QVEEffectInfo fx = effect.getEffectInfo();
    // The brightness is changed through another control, so the reset of the crop can be seen to
    // leave it alone.
    fx.param.nBrightness = 30;
    effect.setEffectInfo(fx);
    crop.resetDefault();
    EXPECT_EQ(0, crop.getCropInfo().nRotation);
    EXPECT_EQ(30, effect.getEffectInfo().param.nBrightness);
}

// Setting the file tells observers in two rounds. The watermark control is left out of one of
// them, which gives counts of 2 for the others and 1 for itself.
TEST_F(SettingSubject, NewDataImageTellsOthersTwiceAndItsControlOnce)
{
    subject.setMediaSetting(&setting);
    log.clear();
    watermark.setWKDataImageFile("/tmp/mark.png");
    EXPECT_EQ(2, countOfFwSubject(log, "other:watermark"));
    EXPECT_EQ(2, countOfFwSubject(log, "effect:watermark"));
    EXPECT_EQ(1, countOfFwSubject(log, "wm:watermark"));
    const QVEWatermarkInfo wm = watermark.getWatermarkInfo();
    EXPECT_EQ(QString("/tmp/mark.png"), wm.imageData.image.strPath);
    EXPECT_FALSE(wm.bTextImageSelected);
}

// Strikeout draws within the existing box, so the measured size stays usable. A scale of 150
// changes the box and sets the flag, which stays set here because no player takes a push.
TEST_F(SettingSubject, TextChangesThatResizeTheBoxAskForAMeasure)
{
    subject.setMediaSetting(&setting);
    QVEWatermarkInfo wm = watermark.getWatermarkInfo();
    wm.text.bStrikeout = true;
    watermark.setWatermarkInfo(wm);
    EXPECT_FALSE(watermark.getWatermarkInfo().text.bRemeasure) << "strikeout does not resize";
    wm = watermark.getWatermarkInfo();
    wm.text.dScaleX = 150;
    watermark.setWatermarkInfo(wm);
    EXPECT_TRUE(watermark.getWatermarkInfo().text.bRemeasure);
}

TEST_F(SettingSubject, CropWidthAndHeightInSourcePixels)
{
    subject.setMediaSetting(&setting);
    struct Case {
        const char* name;
        double x, w;
        int newWidth;
        double wantX, wantW;
    };
    const Case cases[] = {
        {"grows left keeping the right edge", 0.5, 0.2, 300, 0.4, 0.3},
        {"left edge at 0 and wider: whole width", 0.0, 0.5, 600, 0.0, 1.0},
        {"grows past the left side: whole width", 0.1, 0.2, 400, 0.0, 1.0},
        {"narrower keeps the left edge", 0.2, 0.5, 100, 0.2, 0.1},
    };
    for (const Case& c : cases) {
        QVECropInfo info = crop.getCropInfo();
        info.dCropX = c.x;
        info.dCropW = c.w;
        crop.setCropInfo(info);
        crop.setVideoCropSizeW(c.newWidth);
        EXPECT_DOUBLE_EQ(c.wantX, crop.getCropInfo().dCropX) << c.name;
        EXPECT_DOUBLE_EQ(c.wantW, crop.getCropInfo().dCropW) << c.name;
    }

    QVECropInfo info = crop.getCropInfo();
    info.dCropY = 0.0;
    info.dCropH = 0.5;
    crop.setCropInfo(info);
    // The crop starts at the top and 400 pixels is more than its present 250, so it becomes the
    // full height rather than 0.8.
    crop.setVideoCropSizeH(400);
    EXPECT_DOUBLE_EQ(0.0, crop.getCropInfo().dCropY);
    EXPECT_DOUBLE_EQ(1.0, crop.getCropInfo().dCropH);
    crop.setVideoCropSizeH(100);
    // Shrinking always has room: 100 of 500 pixels is 0.2.
    EXPECT_DOUBLE_EQ(0.2, crop.getCropInfo().dCropH);

    EXPECT_EQ(QSize(1, 1), crop.getSrcVideoMinSize(20, 20)) << "no preview frame size yet";
    crop.setSubjectFrameVideoFrame(QSize(400, 200));
    // The 400 x 200 preview shows 1000 x 500 source pixels, a factor of 2.5, so 20 preview pixels
    // stand for 50 in the source. The small crop left by the steps above does not enter into it.
    EXPECT_EQ(QSize(50, 50), crop.getSrcVideoMinSize(20, 20));
}

// The observer is declared outside the subject's scope and therefore outlives it. The subject has
// to clear the observer's pointer when it goes, or the calls after the scope would use a destroyed
// object.
TEST(SettingSubjectLifetime, ObserversOutlivingTheSubjectAreLeftWithoutIt)
{
    Log log;
    Listening<QVEMediaSettingObserver> survivor {nullptr, "s", log};
    {
        QVEMediaSettingSubject subject;
        subject.attach(&survivor);
        EXPECT_EQ(&subject, survivor.settingSubject());
    }
    EXPECT_EQ(nullptr, survivor.settingSubject());
    EXPECT_EQ(nullptr, survivor.getMediaSetting());
    survivor.refreshPlayerData();
    EXPECT_TRUE(log.empty());
}

} // namespace
