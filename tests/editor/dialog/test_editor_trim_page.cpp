// The trim page: time texts, stepping guards, and trims over the real player
// manager on files made with ffmpeg (a long sine and a file with chapters).
#include "KxTestMedia.h"
#include "QCheckboxCombobox.h"
#include "QTrimOperationForm.h"
#include "QVEDualSlider.h"
#include "QVideoEditingSettings.h"
#include "ZVInfoManager.h"
#include "ZVPlayerManager.h"
#include "ZvSkinFonts.h"
#include "ZvTestSupport.h"

#include <QLabel>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// An 80 s tone makes slider percentages easy to turn into times: 25 is 20 s, 50 is 40 s and 75 is
// 60 s. The file has no chapters, so a page opened on it takes the plain trim path.
QString trimPageSine80()
{
    return kxtest::media("trim_sine80.wav", {"-f", "lavfi", "-i", "sine=frequency=440:duration=80", "-ar", "8000",
                                             "-ac", "1"});
}

// 40 s with chapters at 0, 10 and 25 s.
QString trimPageChapters40()
{
    // The chapter text has to be on disk before the media call, because ffmpeg reads it as an
    // input of its own.
    const QString meta = kxtest::mediaDir() + "/trim_chapters40.txt";
    // With a time base of 1/1000 the numbers are milliseconds, so START=10000 is 10 s. The
    // chapters touch each other and together cover the full 40 s.
    zvtest::writeFile(meta, ";FFMETADATA1\n"
                            "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=10000\ntitle=One\n"
                            "[CHAPTER]\nTIMEBASE=1/1000\nSTART=10000\nEND=25000\ntitle=Two\n"
                            "[CHAPTER]\nTIMEBASE=1/1000\nSTART=25000\nEND=40000\ntitle=Three\n");
    // Inputs count from 0: the picture is 0, the tone is 1 and the chapter text is 2. That is why
    // streams are mapped from 0 and 1 while metadata and chapters come from 2.
    return kxtest::media("trim_chapters40.mp4",
                         {"-f", "lavfi", "-i", "color=c=black:s=64x36:r=5:d=40", "-f", "lavfi", "-i",
                          "sine=frequency=300:duration=40", "-i", meta, "-map", "0", "-map", "1", "-map_metadata", "2",
                          "-map_chapters", "2", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac", "-shortest"});
}

// One page wired to a real player manager the way the editing dialog wires it.
struct TrimPageRig
{
    // Members are destroyed in reverse order, so the page goes before the settings it points to,
    // and the settings before the manager they point to. Keep this order when adding members.
    ZVPlayerManager manager;
    QVideoEditingSettings settings;
    QTrimOperationForm page;

    explicit TrimPageRig(const QString& path, bool withChapters)
    {
        zvLoadSkinFonts();
        // QSignalSpy can record arguments only of types the meta-object system knows, so the name
        // used in the signals is registered before a spy is made.
        qRegisterMetaType<uint64_t>("uint64_t");
        manager.createrPlayer(true);
        EXPECT_TRUE(manager.setPlayFile(path, 0, 0, 3));
        settings.setPlayerManager(&manager);
        VEEditConfig config;
        if (withChapters) {
            // A separate info manager reads the chapters. It can go at the end of this block
            // because the config keeps the list it returned.
            ZVInfoManager info;
            info.createrPlayer();
            EXPECT_TRUE(info.setMediaFile(path, 0, false));
            config.chapterList = info.getChapterInfo();
        }
        settings.setEditConfig(config);
        page.setEditSettings(&settings);
        page.resize(674, 86);
        page.show();
        QObject::connect(&page, &QTrimOperationForm::emitTrim, &manager, &ZVPlayerManager::onTrim);
        QObject::connect(&page, &QTrimOperationForm::emitTrimChapter, &manager, &ZVPlayerManager::onTrimChapter);
        QObject::connect(&page, &QTrimOperationForm::emitReset, &manager, &ZVPlayerManager::onReset);
        // This is the way back: a trim leaves the page through the signals above, and the
        // manager's announcement of the new range returns here to update the page.
        QObject::connect(&manager, &ZVPlayerManager::emitTrimTimeChange, &page, &QTrimOperationForm::trimTimeChange);
        // Loading comes last, when the settings already hold the chapters and the signals are
        // connected.
        page.loadingSetting();
    }
};

}  // namespace

TEST(TrimPage, TimeTexts)
{
    struct Case { unsigned long long us; const char* longForm; const char* shortForm; };
    // Times are microseconds and are cut, not rounded: 3723456789 is 3723 s and 456789 us, which
    // gives 01:02:03.456, and 999 us still shows as .000. Hours do not wrap into days, so 100
    // hours keeps three digits. The ull suffix keeps that product, 360000000000, from overflowing
    // 32 bits.
    const Case cases[] = {
        {0, "00:00:00.000", "00:00:00"},
        {3723456789ull, "01:02:03.456", "01:02:03"},
        {100ull * 3600 * 1000000, "100:00:00.000", "100:00:00"},
        {999, "00:00:00.000", "00:00:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QTrimOperationForm::timeToString(c.us), c.longForm);
        EXPECT_EQ(QTrimOperationForm::timeToString2(c.us), c.shortForm);
    }
}

// With no settings there is no duration to scale the handles by, so the page reports 0 to 0
// whatever the slider says, and still puts the slider back to its full range.
TEST(TrimPage, WithoutSettingsTrimResetsAndEmitsAnEmptyRange)
{
    qRegisterMetaType<uint64_t>("uint64_t");
    QTrimOperationForm page;
    page.resize(674, 86);
    page.show();
    QSignalSpy trims(&page, &QTrimOperationForm::emitTrim);
    // The start value and the focus are moved off the state expected after the trim, so the checks
    // below show a real reset.
    page.m_TrimDSlider->setStartValue(30);
    page.m_TrimDSlider->SetFocusInStartBtn(false);
    page.onTrim();
    ASSERT_EQ(trims.size(), 1);
    EXPECT_EQ(trims.at(0).at(0).toULongLong(), 0u);
    EXPECT_EQ(trims.at(0).at(1).toULongLong(), 0u);
    EXPECT_EQ(page.m_TrimDSlider->getStartValue(), 0.0f);
    EXPECT_EQ(page.m_TrimDSlider->getEndValue(), 1.0f);
    EXPECT_TRUE(page.m_TrimDSlider->GetFocusInStartBtn());
    EXPECT_TRUE(page.m_cbbChater->isHidden());
}

// Stepping a handle is blocked in the direction that would push it through the other one, and
// stays possible in the direction away from it.
TEST(TrimPage, SteppingDoesNothingWhenTheHandlesMeet)
{
    QTrimOperationForm page;
    // Wide enough that the slider's smallest handle gap is below 0.00001.
    page.resize(250000, 86);
    page.show();
    QSignalSpy previous(&page, &QTrimOperationForm::emitPreviousStep);
    QSignalSpy next(&page, &QTrimOperationForm::emitNextStep);
    QVEDualSlider* s = page.m_TrimDSlider;
    // The slider keeps its handles at least 2 pixels apart, so equal values still leave a gap. At
    // this width the gap is about 2 / 250000 = 0.000008, just under the limit of 0.00001.
    s->setStartValue(50);
    s->setEndValue(50);
    ASSERT_LT(std::fabs(s->getStartValue() - s->getEndValue()), 0.00001f);

    // The focused handle is the one that steps. The start handle may not go forward into the end
    // handle, so no signal is sent.
    s->SetFocusInStartBtn(true);
    page.onNext();
    EXPECT_EQ(next.size(), 0);
    page.onPrevious();  // the start handle may still step back
    ASSERT_EQ(previous.size(), 1);
    // The second argument is the position of the focused handle as a fraction, from which the step
    // is to be made.
    EXPECT_FLOAT_EQ(previous.at(0).at(1).toFloat(), s->getStartValue());
    EXPECT_TRUE(previous.at(0).at(0).toBool());  // the play handle is elsewhere: seek first

    // The mirrored case: the end handle may not step back, so the count stays at the one signal
    // sent above, but it may step forward.
    s->SetFocusInStartBtn(false);
    page.onPrevious();
    EXPECT_EQ(previous.size(), 1);
    page.onNext();
    ASSERT_EQ(next.size(), 1);
    EXPECT_FLOAT_EQ(next.at(0).at(1).toFloat(), s->getEndValue());
}

TEST(TrimPage, TrimNarrowsTheSectionOfAFileWithoutChapters)
{
    KX_REQUIRE_FFMPEG();
    TrimPageRig rig(trimPageSine80(), false);
    QSignalSpy trims(&rig.page, &QTrimOperationForm::emitTrim);
    QVEDualSlider* s = rig.page.m_TrimDSlider;
    EXPECT_TRUE(rig.page.m_cbbChater->isHidden());

    // Values go in as percentages of the span shown: 25 and 75 of 80 s are 20 s and 60 s, reported
    // in microseconds.
    s->setStartValue(25);
    s->setEndValue(75);
    rig.page.onTrim();
    ASSERT_EQ(trims.size(), 1);
    EXPECT_EQ(trims.at(0).at(0).toULongLong(), 20000000u);
    EXPECT_EQ(trims.at(0).at(1).toULongLong(), 60000000u);
    EXPECT_EQ(rig.settings.getTrimStartTime(), 20000000u);
    EXPECT_EQ(rig.settings.getTrimEndTime(), 60000000u);
    EXPECT_EQ(rig.page.m_lblStartTime->text(), "00:00:20.000");
    EXPECT_EQ(rig.page.m_lblEndTime->text(), "00:01:00.000");
    // After a trim the slider shows just the new section, so the end handle returns to the right
    // edge although 75 was set.
    EXPECT_EQ(s->getEndValue(), 1.0f);

    // The slider now spans 20-60 s: a second Trim cuts inside the first.
    s->setStartValue(50);
    s->setEndValue(75);
    rig.page.onTrim();
    ASSERT_EQ(trims.size(), 2);
    // Fractions now apply to the 40 s section and are added to its start: 20 + 0.5 x 40 = 40 s and
    // 20 + 0.75 x 40 = 50 s.
    EXPECT_EQ(trims.at(1).at(0).toULongLong(), 40000000u);
    EXPECT_EQ(trims.at(1).at(1).toULongLong(), 50000000u);

    // Reset goes back to the whole file; the end label shows the duration.
    QSignalSpy resets(&rig.page, &QTrimOperationForm::emitReset);
    rig.page.onReset();
    EXPECT_EQ(resets.size(), 1);
    // A range of 0 to 0 stands for the untrimmed file, so the end label has to take its text from
    // the duration and not from the stored end.
    EXPECT_EQ(rig.settings.getTrimStartTime(), 0u);
    EXPECT_EQ(rig.settings.getTrimEndTime(), 0u);
    EXPECT_EQ(rig.page.m_lblEndTime->text(), QTrimOperationForm::timeToString(rig.settings.getDuration()));

    // The end handle at the right end keeps the stored end (0: the end of the file).
    s->setStartValue(25);
    rig.page.onTrim();
    ASSERT_EQ(trims.size(), 3);
    // After the reset 25 again means a quarter of 80 s. Had the 40-50 s section still applied, the
    // start would have been 42.5 s.
    EXPECT_EQ(trims.at(2).at(0).toULongLong(), 20000000u);
    EXPECT_EQ(trims.at(2).at(1).toULongLong(), 0u);
}

TEST(TrimPage, ChaptersTrimThroughEntryZeroOfTheSettingsOwnList)
{
    KX_REQUIRE_FFMPEG();
    TrimPageRig rig(trimPageChapters40(), true);
    QCheckboxCombobox* combo = rig.page.m_cbbChater;
    ASSERT_FALSE(combo->isHidden());
    // Three chapters give four entries, because entry 0 holds the current range and the chapters
    // follow from 1.
    ASSERT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->itemText(0), "Current, 00:00:00-00:00:40");
    EXPECT_EQ(combo->currentIndex(), 0);

    QSignalSpy chapters(&rig.page, &QTrimOperationForm::emitTrimChapter);
    QSignalSpy plain(&rig.page, &QTrimOperationForm::emitTrim);
    // A start handle away from the edge lets the later check show that choosing a chapter resets
    // the slider.
    rig.page.m_TrimDSlider->setStartValue(40);
    // Index 2 is the second chapter, 10 to 25 s. Changing the index is enough to trim, and it also
    // rewrites the text of entry 0 to the new range.
    combo->setCurrentIndex(2);
    ASSERT_EQ(chapters.size(), 1);
    EXPECT_EQ(chapters.at(0).at(0).toULongLong(), 10000000u);
    EXPECT_EQ(chapters.at(0).at(1).toULongLong(), 25000000u);
    EXPECT_EQ(combo->itemText(0), "Current, 00:00:10-00:00:25");
    EXPECT_EQ(rig.page.m_TrimDSlider->getStartValue(), 0.0f);

    // Trim while chapter 2 is current: the combo goes back to item 0, which trims once.
    rig.page.m_TrimDSlider->setStartValue(50);
    rig.page.onTrim();
    // With chapters present, Trim reports through the chapter signal alone. A plain signal as well
    // would make the manager trim twice.
    EXPECT_EQ(plain.size(), 0);
    ASSERT_EQ(chapters.size(), 2);
    EXPECT_EQ(combo->currentIndex(), 0);
    // The slider spans the chapter's 15 s, so 50 percent is 7.5 s after its start: 17.5 s.
    const uint64_t mid = 10000000 + 7500000;
    // The slider value is a float fraction, so the start may be off by a microsecond or two. The
    // end comes from the stored range and must match exactly.
    EXPECT_NEAR(double(chapters.at(1).at(0).toULongLong()), double(mid), 2.0);
    EXPECT_EQ(chapters.at(1).at(1).toULongLong(), 25000000u);

    // Entry 0 written by Trim is the settings' own, seen by a later copy.
    VEEditConfig copy;
    rig.settings.getEditConfig(copy);
    ASSERT_FALSE(copy.chapterList.isEmpty());
    EXPECT_EQ(copy.chapterList[0].startTime, chapters.at(1).at(0).toULongLong());
    EXPECT_EQ(copy.chapterList[0].endTime, 25000000u);
    // The duration must follow the start and end when entry 0 is rewritten. It is compared with
    // the stored start because that start may carry the rounding above.
    EXPECT_EQ(copy.chapterList[0].duration, 25000000u - copy.chapterList[0].startTime);
    // The text cuts 17.5 s to whole seconds, and the entry keeps it as UTF-8 bytes.
    EXPECT_EQ(QString::fromUtf8(copy.chapterList[0].text), "Current, 00:00:17-00:00:25");
    EXPECT_EQ(copy.trimStartTime, copy.chapterList[0].startTime);
}

TEST(TrimPage, OpeningOnAChapterRangeSelectsItWithoutTrimming)
{
    KX_REQUIRE_FFMPEG();
    const QString path = trimPageChapters40();
    ZVPlayerManager manager;
    manager.createrPlayer(true);
    ASSERT_TRUE(manager.setPlayFile(path, 0, 0, 3));
    QVideoEditingSettings settings;
    settings.setPlayerManager(&manager);
    ZVInfoManager info;
    info.createrPlayer();
    ASSERT_TRUE(info.setMediaFile(path, 0, false));
    VEEditConfig config;
    config.chapterList = info.getChapterInfo();
    ASSERT_EQ(config.chapterList.size(), 4);
    settings.setConfigSettings(config);
    // The range lies 400 us after the start and 500 us before the end of the third chapter, so
    // matching a range to a chapter has to allow small differences.
    settings.setTrimTimeNoSeekPlayer(25000400, 39999500);

    qRegisterMetaType<uint64_t>("uint64_t");
    QTrimOperationForm page;
    page.resize(674, 86);
    page.show();
    page.setEditSettings(&settings);
    // The spy exists before loading, so a trim caused by selecting the chapter in the combo would
    // be counted.
    QSignalSpy chapters(&page, &QTrimOperationForm::emitTrimChapter);
    page.loadingSetting();
    EXPECT_EQ(page.m_cbbChater->currentIndex(), 3);
    EXPECT_TRUE(page.m_cbbChater->itemCheckState(3));
    EXPECT_EQ(chapters.size(), 0);
}
