// The media analyser's probe side on the recording fake: disc recognition,
// programmes and their names, the bit-rate estimate of the source
// description, and the probe's end.
#include "KXCodecFake.h"
#include "QDQFormatInfo.h"
#include "QVEBaseMediaAnalyzer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Counts the log lines that begin with `prefix`. Callers include the opening bracket, so that
// "InfoOpen(" does not also count "InfoOpenDVD(" or "InfoOpenDVDChecked(".
int probeLogCount(const kxfake::FakeEngine& fake, const std::string& prefix)
{
    const auto log = fake.log();
    return int(std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

// GoogleTest builds a new fixture for each test, so the answers, the log and the directory start
// afresh. Analysers are locals of the test bodies and are therefore destroyed before the fake they
// call.
class AnalyzerProbe : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // A file of exactly `bytes` bytes.
    QString fileOf(const QString& name, qint64 bytes)
    {
        const QString path = dir.path() + "/" + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The size is set without writing any content, as the tests need only the length.
        f.resize(bytes);
        return path;
    }

    kxfake::FakeEngine fake;
    QTemporaryDir dir;
};

TEST_F(AnalyzerProbe, VideoBitRateIsEstimatedFromTheFileSize)
{
    // 1,275,000 bytes are 10,200,000 bits; over 10 s that is 1,020,000 bit/s, and dividing by 1.02
    // for the container leaves 1,000,000. Taking off 128,000 for audio gives the 872,000 of the
    // first case.
    const QString path = fileOf("clip.mp4", 1275000);
    struct Case {
        int audioRate;
        int channels;
        int video;
        int audio;
    };
    const Case cases[] = {
        {128000, 2, 872000, 128000},     // the whole-file rate is 1 000 000
        {2000000, 2, 1000000, 2000000},  // more audio than the whole file: the whole-file rate
        {0, 2, 840000, 160000},          // no audio rate: 80 kbit/s a channel
    };
    for (const Case& c : cases) {
        fake.answer("InfoGetDuration", {10000000});
        fake.answer("InfoHasVideo", {1});
        fake.answer("InfoGetAudioBitrate", {c.audioRate});
        fake.answer("InfoGetAudioChannels", {c.channels});
        // A new analyser for each case, so that nothing it learned from the previous answers can
        // carry over.
        QVEBaseMediaAnalyzer analyzer(path, nullptr);
        QDQSrcVideoInfo info;
        ASSERT_TRUE(analyzer.getSrcVideoInfo(info, 0));
        EXPECT_EQ(c.video, info.nVideoBitrate) << c.audioRate;
        EXPECT_EQ(c.audio, info.nAudioBitrate) << c.audioRate;
        EXPECT_EQ(1275000, info.nFileSize);
        EXPECT_EQ("clip", info.strName.toStdString());
        EXPECT_EQ("mp4", info.strSuffix.toStdString());
    }
}

TEST_F(AnalyzerProbe, MainProbeIsClosedBeforeItIsReleased)
{
    const QString path = fileOf("clip.mkv", 10);
    std::string label;
    {
        // The inner block ends the analyser's life before the log is read, because its destructor
        // is what closes and releases the probe.
        QVEBaseMediaAnalyzer analyzer(path, nullptr);
        KXCodecInfoHandle probe = analyzer.getVideoInfo();
        ASSERT_NE(nullptr, probe);
        // The label is taken while the handle is still live; the log is searched for it after the
        // release.
        label = fake.label(probe);
    }
    const auto log = fake.log();
    const auto closed = std::find(log.begin(), log.end(), "InfoClose(" + label + ")");
    const auto released = std::find(log.begin(), log.end(), "InfoRelease(" + label + ")");
    // Both entries must exist before their order means anything: a missing release would leave
    // `released` at the end of the log and the comparison would still pass.
    ASSERT_NE(log.end(), closed);
    ASSERT_NE(log.end(), released);
    EXPECT_LT(closed - log.begin(), released - log.begin());
    EXPECT_TRUE(fake.expectAllReleased()) << testing::PrintToString(fake.unreleased());
    EXPECT_EQ(0, probeLogCount(fake, "InfoOpenDVDChecked(")) << "an .mkv never opens the disc probe";
}

TEST_F(AnalyzerProbe, DiscCheckRunsOnDiscSuffixesOnlyAndOnce)
{
    fake.answer("InfoOpenDVDChecked", {0}); // what the engine answers for every disc
    // The upper-case suffix shows that case does not matter when a disc is recognised. No such
    // file is created; the fake supplies the answer.
    QVEBaseMediaAnalyzer iso(dir.path() + "/film.ISO", nullptr);
    EXPECT_FALSE(iso.checkIsDVDFile());
    EXPECT_FALSE(iso.IsDVDFile());
    EXPECT_FALSE(iso.IsCDFileType());
    // Three questions lead to one engine call, so a negative answer is remembered as well.
    EXPECT_EQ(1, probeLogCount(fake, "InfoOpenDVDChecked(")) << "the check runs once";

    fake.clearLog();
    QVEBaseMediaAnalyzer mkv(fileOf("film.mkv", 10), nullptr);
    EXPECT_FALSE(mkv.IsDVDFile());
    EXPECT_TRUE(mkv.loadFileInfo());
    EXPECT_EQ(0, probeLogCount(fake, "InfoOpenDVDChecked("));
    EXPECT_EQ(1, probeLogCount(fake, "InfoOpen("));

    // A failed open is remembered: no second try.
    fake.clearLog();
    fake.answer("InfoOpen", {0});
    QVEBaseMediaAnalyzer broken(fileOf("broken.mp4", 10), nullptr);
    EXPECT_FALSE(broken.loadFileInfo());
    EXPECT_FALSE(broken.loadFileInfo());
    // Asking for the programme count after the failed open gives 0 and does not try to open the
    // file again either.
    EXPECT_EQ(0, broken.getProgrCount());
    EXPECT_EQ(1, probeLogCount(fake, "InfoOpen("));
}

TEST_F(AnalyzerProbe, DiscProgrammesAndTheirNames)
{
    // What a disc-reading engine would answer.
    fake.answer("InfoOpenDVDChecked", {1});
    fake.answerText("InfoGetFormatName", {"DVD"});
    fake.answer("InfoGetProgrCount", {9});
    fake.answerText("InfoGetProgrName", {"Movie"});
    {
        QVEBaseMediaAnalyzer dvd(dir.path() + "/film.iso", nullptr);
        EXPECT_TRUE(dvd.IsDVDFile());
        // The engine answers 9, yet 3 is expected for a DVD, so the analyser does not pass the
        // engine's count straight through.
        EXPECT_EQ(3, dvd.getProgrCount());
        ASSERT_TRUE(dvd.setRefreshPrograme(0));
        // Programme indexes start at 0 but names count from 1: index 0 becomes title 001 with
        // three digits, and index 4 of the audio disc below becomes track 05 with two.
        EXPECT_EQ("Movie_title_001", dvd.getProgramName().toStdString());
        EXPECT_EQ("vob", dvd.getFileSuffix().toStdString());
        EXPECT_EQ(1, probeLogCount(fake, "InfoOpenDVD(")) << "a disc opens with the disc call";
    }
    fake.answerText("InfoGetFormatName", {"ACD"});
    fake.answer("InfoGetChapterCount", {12});
    {
        QVEBaseMediaAnalyzer cd(dir.path() + "/album.cue", nullptr);
        // For an audio disc the count comes from the chapters, 12, although the engine's programme
        // count is still set to 9.
        EXPECT_EQ(12, cd.getProgrCount());
        ASSERT_TRUE(cd.setRefreshPrograme(4));
        EXPECT_EQ("Track_05", cd.getProgramName().toStdString());
        EXPECT_EQ("wav", cd.getFileSuffix().toStdString());
    }
}

TEST_F(AnalyzerProbe, FirstProgrammeWithPicturesOrSoundIsChosen)
{
    fake.answer("InfoGetProgrCount", {3});
    // The answers are used in turn: the first programme asked has no video and the second has one
    // stream, so -1, which lets the analyser choose, must settle on index 1.
    fake.answer("InfoGetVideoCount", {0, 1});
    QVEBaseMediaAnalyzer analyzer(fileOf("multi.ts", 10), nullptr);
    ASSERT_TRUE(analyzer.loadFileInfo());
    ASSERT_TRUE(analyzer.setRefreshPrograme(-1));
    EXPECT_EQ(1, analyzer.currentProgram());

    fake.answer("InfoSetProgrIndex", {0});
    EXPECT_FALSE(analyzer.setRefreshPrograme(2)) << "a programme the engine refuses";
    // A refused switch must leave the earlier choice in place.
    EXPECT_EQ(1, analyzer.currentProgram());
}

} // namespace
