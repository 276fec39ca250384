// The preview player manager on the real engine: opening, pictures in both
// surfaces, snapshots, levels of an audio-only file, ciphered files, a failed
// open, and surfaces swapped while pictures arrive.
#include "PreviewTestSurface.h"
#include "ZVPlayerClass.h"
#include "ZVPlayerManager.h"
#include "ZvTestSupport.h"
#include "kxcodec.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Upper limit for a wait on playback, not a fixed delay: the waits end as soon as their condition
// holds, so only a stalled player uses up the whole 20 seconds.
const int kPlaybackDeadlineMs = 20000;

QString testVideo()
{
    // The 640x480 picture differs on purpose from the 320x240 the tests ask for, so a scaled
    // preview and an untouched original can be told apart by size. Callers check for an empty path
    // before using the result.
    return zvtest::media("v.mp4", {"-f", "lavfi", "-i", "testsrc2=size=640x480:rate=25", "-t", "10", "-c:v",
                                   "libx264", "-pix_fmt", "yuv420p"});
}

QString testSound()
{
    return zvtest::media("a.m4a", {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-ac", "2", "-t",
                                   "3", "-c:a", "aac"});
}

QString probe(const QString& path, const QString& entries, const QString& stream = QString())
{
    QStringList args{"-v", "error"};
    if (!stream.isEmpty())
        args << "-select_streams" << stream;
    // With p=0 the section name is left out, so the answer is bare values joined by commas, such
    // as "mjpeg,320,240". The exit status is not looked at here; a probe that prints nothing gives
    // an empty string.
    args << "-show_entries" << entries << "-of" << "csv=p=0" << path;
    return QString::fromUtf8(zvtest::run("ffprobe", args).out).trimmed();
}

// The engine's own cipher, as the recorder writes protected files.
bool encipher(const QString& from, const QString& to, uint32_t key)
{
    KXCodecStreamHandle in = KXCodec_StreamOpenFile(from.toUtf8().constData(), 0);
    KXCodecStreamHandle out = KXCodec_StreamOpenFile(to.toUtf8().constData(), 1);
    bool ok = in && out;
    if (ok) {
        // The key goes on the output alone and before the first write, so the plain source is read
        // as it is and the whole copy is written under one key.
        KXCodec_StreamSetCryptKey(out, key);
        std::vector<unsigned char> buf(1 << 16);
        for (;;) {
            const int64_t got = KXCodec_StreamRead(in, buf.data(), buf.size());
            // A negative count is an error and zero is the end of the file. Both leave the loop,
            // but only the error turns the result to false.
            if (got < 0)
                ok = false;
            if (got <= 0)
                break;
            // A short write counts as a failure, since going on would leave a gap in the copy.
            if (KXCodec_StreamWrite(out, buf.data(), uint64_t(got)) != got) {
                ok = false;
                break;
            }
        }
    }
    // Each handle is checked by itself because one may have opened while the other did not. The
    // output is released before returning, so the caller opens the copy only after this writer has
    // let go of it.
    if (in)
        KXCodec_StreamRelease(in);
    if (out)
        KXCodec_StreamRelease(out);
    return ok;
}

// The loudest level value of the blocks an audio-only file brings while it
// plays, from the fourth block on (the filters settle first).
int loudestLevel(ZVPlayerManager& manager, const VEEqualizeSettings* equalise)
{
    // Rewinding first makes successive calls measure the same stretch of the file, which is what
    // makes their results comparable.
    manager.getPlayerClass()->Seek_Player(0);
    if (equalise)
        manager.setEqualizeSettings(*equalise);
    int blocks = 0;
    int loudest = 0;
    // The direct connection runs the lambda inside the emission, so the block is read while the
    // emitter is still handing it over. A queued call would receive the bare pointer later, when
    // the buffer may be gone.
    QMetaObject::Connection c = QObject::connect(
        &manager, &ZVPlayerManager::emitAudioData, &manager,
        [&](unsigned char* data, int) {
            // Null data is dropped before the counter moves, so it never counts as a block. Blocks
            // one to three are counted but not measured.
            if (!data || ++blocks < 4)
                return;
            uint32_t channels = 0, count = 0;
            // A block holds the channel count at byte 8, the values per channel at byte 12 and
            // 16-bit values from byte 44. With 2 channels of 100 values the loop reads 200 values,
            // bytes 44 to 443. Copying with memcpy avoids any demand on alignment.
            std::memcpy(&channels, data + 8, 4);
            std::memcpy(&count, data + 12, 4);
            for (uint32_t i = 0; i < channels * count; ++i) {
                uint16_t v = 0;
                std::memcpy(&v, data + 44 + 2 * i, 2);
                loudest = std::max(loudest, int(v));
            }
        },
        Qt::DirectConnection);
    manager.onPlay();
    QDeadlineTimer deadline(kPlaybackDeadlineMs);
    while (blocks < 12 && !deadline.hasExpired())
        QTest::qWait(20);
    manager.onPause();
    if (blocks < 12)
        return -1;
    QObject::disconnect(c);
    return loudest;
}

}  // namespace

TEST(PreviewPlayback, EqualiserLowersTheLevelsOfItsBand)
{
    const QString tone = zvtest::media("tone1k.m4a", {"-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=44100",
                                                      "-ac", "2", "-t", "4", "-c:a", "aac"});
    ASSERT_FALSE(tone.isEmpty());
    ZVPlayerManager manager;
    ASSERT_TRUE(manager.setPlayFile(tone, 320, 240, 3));
    const int plain = loudestLevel(manager, nullptr);
    // This floor keeps the ratio below meaningful and also rejects the -1 that stands for too few
    // blocks before the deadline.
    ASSERT_GT(plain, 1000);
    VEEqualizeSettings cut;
    const double frequency = 1000, gain = -20;
    // One band at the tone's own 1000 Hz; the addresses of the two scalars serve as arrays of
    // length one.
    cut.setBands(&frequency, &gain, 1);
    const int equalised = loudestLevel(manager, &cut);
    // The ratio is turned into decibels: a fall from 10000 to 3000 is about -10.5 and passes, one
    // to 3200 is about -9.9 and fails. Asking for 10 of the 20 decibels leaves room for the
    // filter's real shape.
    EXPECT_LT(20 * std::log10(double(equalised) / plain), -10.0) << plain << " -> " << equalised;
}

// Background sound in slot 0 is heard from the start to past 2 s of a 3 s
// file, whatever sound the file has of its own.
TEST(PreviewPlayback, BackgroundSoundPlaysWithoutTheFilesOwnSound)
{
    // Five seconds of music outlast the three-second pictures, so the music cannot run out before
    // the last check.
    const QString music = zvtest::media("bg.m4a", {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-ac",
                                                    "2", "-t", "5", "-c:a", "aac"});
    const QString pictureOnly = zvtest::media("p.mp4", {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-t",
                                                        "3", "-c:v", "libx264", "-pix_fmt", "yuv420p"});
    // The file's own track is silence cut to its first second. Loud blocks can therefore come only
    // from the background, and the later ones show that it goes on after the file's sound has
    // ended.
    const QString shortSound = zvtest::media("s.mp4", {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-f",
                                                       "lavfi", "-i", "anullsrc=r=44100:cl=stereo", "-t", "3",
                                                       "-filter_complex", "[1:a]atrim=0:1[a]", "-map", "0:v", "-map",
                                                       "[a]", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"});
    ASSERT_FALSE(music.isEmpty());
    ASSERT_FALSE(pictureOnly.isEmpty());
    ASSERT_FALSE(shortSound.isEmpty());
    for (const QString& file : {pictureOnly, shortSound}) {
        ZVPlayerManager manager;
        ASSERT_TRUE(manager.setPlayFile(file, 320, 240, 3)) << file.toStdString();
        VEAudioBackgroundSettings background;
        background.music = music.toUtf8();
        manager.setAudioBackgroundSettingsSource(background, 0);
        ZVPlayerClass* player = manager.getPlayerClass();
        player->EnableAudioWaveData_Player(1);
        manager.onPlay();
        int quiet = 0, heard = 0;
        uint64_t at = 0;
        QDeadlineTimer deadline(kPlaybackDeadlineMs);
        // Times are in microseconds. The play time is stored before the deadline is tested, so
        // after the loop it holds the latest position even when time ran out.
        while ((at = player->GetPlayTime_Player()) < 2400000 && !deadline.hasExpired()) {
            QTest::qWait(100);
            // Here blocks are fetched from the player instead of arriving by signal. A null result
            // only means there is nothing to judge in this round, so it counts neither as quiet
            // nor as heard.
            uchar* block = player->GetAudioWaveData_Player(1);
            if (!block)
                continue;
            uint32_t channels = 0, count = 0;
            std::memcpy(&channels, block + 8, 4);
            std::memcpy(&count, block + 12, 4);
            int loudest = 0;
            for (uint32_t i = 0; i < channels * count; ++i) {
                uint16_t v = 0;
                std::memcpy(&v, block + 44 + 2 * i, 2);
                loudest = std::max(loudest, int(v));
            }
            // A fetched block belongs to the caller until it is handed back, so it is freed once
            // its values have been read.
            player->FreeAudioWaveData_Player(block);
            // The first 0.3 s is not judged. After that the conditional picks which counter to
            // raise: a peak of 4000 at 500000 raises heard, and a single peak of 1000 or less
            // fails the test.
            if (at > 300000)
                (loudest > 1000 ? heard : quiet)++;
        }
        EXPECT_GE(at, 2400000u) << "played past 2.4 s";
        EXPECT_GT(heard, 5) << file.toStdString();
        EXPECT_EQ(quiet, 0) << file.toStdString();
    }
}

TEST(PreviewPlayback, VideoFileFillsBothSurfacesAndSnapshotsAsJpeg)
{
    const QString video = testVideo();
    ASSERT_FALSE(video.isEmpty());
    // Both surfaces are declared before the manager, so they are destroyed after it and outlive
    // its use of them.
    PreviewTestSurface preview;
    PreviewTestSurface original;
    ZVPlayerManager manager;
    manager.setMediaPreviewWindow(&preview);
    manager.setMediaOriginalWindow(&original);
    // The spies must exist before the file is opened, because the signals are expected to have
    // fired by the time setPlayFile returns.
    QSignalSpy changed(&manager, &ZVPlayerManager::emitPlayerChange);
    QSignalSpy hasVideo(&manager, &ZVPlayerManager::emitIsHaveVideo);
    ASSERT_TRUE(manager.setPlayFile(video, 320, 240, 3));
    EXPECT_EQ(changed.size(), 1);
    ASSERT_EQ(hasVideo.size(), 1);
    EXPECT_TRUE(hasVideo.first().at(0).toBool());
    // The probe answers in seconds and the player in microseconds, so "10.000000" becomes
    // 10000000. The tolerance of 40000 is one picture at 25 per second.
    const double probed = probe(video, "format=duration").toDouble() * 1e6;
    EXPECT_NEAR(double(manager.getPlaylength()), probed, 40000);
    EXPECT_FALSE(preview.m_updates) << "the surfaces' own repainting is off while a file is open";
    EXPECT_EQ(preview.m_requested, QSize(320, 240));

    manager.onPlay();
    QTRY_VERIFY_WITH_TIMEOUT(preview.pictures() >= 10 && original.pictures() >= 10, kPlaybackDeadlineMs);
    // The preview gets the size passed to setPlayFile, while the original surface keeps the file's
    // own size.
    EXPECT_EQ(preview.lastSize(), QSize(320, 240));
    EXPECT_EQ(original.lastSize(), QSize(640, 480));

    manager.onPause();
    manager.getPlayerClass()->Seek_Player(2000000);
    QTemporaryDir dir;
    const QString shot = dir.filePath("shot.jpg");
    ASSERT_TRUE(manager.captureImage(shot, "JPG"));
    // ffprobe names the codec of a JPEG file mjpeg. The size shows that the snapshot is taken at
    // preview size, not at 640x480.
    EXPECT_EQ(probe(shot, "stream=codec_name,width,height", "v:0"), "mjpeg,320,240");
}

TEST(PreviewPlayback, SurfacesSwappedAndDeletedWhilePicturesArrive)
{
    const QString video = testVideo();
    ASSERT_FALSE(video.isEmpty());
    // Held on the heap so that it can be destroyed in the middle of playback while the manager
    // lives on.
    auto first = std::make_unique<PreviewTestSurface>();
    PreviewTestSurface second;
    ZVPlayerManager manager;
    manager.setMediaPreviewWindow(first.get());
    ASSERT_TRUE(manager.setPlayFile(video, 320, 240, 3));
    manager.onPlay();
    QTRY_VERIFY_WITH_TIMEOUT(first->pictures() >= 2, kPlaybackDeadlineMs);
    // Even rounds attach the second surface and odd rounds the first, each followed by none.
    // Pictures are 40 ms apart and the waits about 5 ms, so the swaps fall at varying points
    // between pictures.
    for (int i = 0; i < 20; ++i) {
        manager.setMediaPreviewWindow(i % 2 ? first.get() : &second);
        QTest::qWait(5);
        manager.setMediaPreviewWindow(nullptr);
    }
    // Attached once more so that the surface destroyed next is the one in use.
    manager.setMediaPreviewWindow(first.get());
    first.reset();  // detaches itself while pictures keep coming
    manager.setMediaOriginalWindow(&second);
    // The second surface may already hold pictures from the swaps, so only growth counts: from 7
    // it has to reach 10.
    const int before = second.pictures();
    QTRY_VERIFY_WITH_TIMEOUT(second.pictures() > before + 2, kPlaybackDeadlineMs);
}

TEST(PreviewPlayback, AudioOnlyFileBringsLevelBlocksUntilPaused)
{
    const QString sound = testSound();
    ASSERT_FALSE(sound.isEmpty());
    ZVPlayerManager manager;
    QSignalSpy hasVideo(&manager, &ZVPlayerManager::emitIsHaveVideo);
    ASSERT_TRUE(manager.setPlayFile(sound, 320, 240, 3));
    ASSERT_EQ(hasVideo.size(), 1);
    EXPECT_FALSE(hasVideo.first().at(0).toBool());

    // Only whether data came is kept, not the pointer, so nothing reads a block after its
    // emission.
    struct Block
    {
        bool data;
        int sps;
    };
    std::vector<Block> blocks;
    QObject::connect(&manager, &ZVPlayerManager::emitAudioData, &manager,
                     [&](unsigned char* data, int sps) { blocks.push_back({data != nullptr, sps}); },
                     Qt::DirectConnection);
    manager.onPlay();
    QTRY_VERIFY_WITH_TIMEOUT(blocks.size() >= 3, kPlaybackDeadlineMs);
    for (const Block& b : blocks) {
        EXPECT_TRUE(b.data);
        EXPECT_EQ(b.sps, 44100);
    }
    manager.onPause();
    // Pausing ends the series with null data and a rate of 0. No wait stands in between, so this
    // last notice must have arrived before onPause returns.
    ASSERT_FALSE(blocks.empty());
    EXPECT_FALSE(blocks.back().data);
    EXPECT_EQ(blocks.back().sps, 0);
}

TEST(PreviewPlayback, CipheredCopyPlaysThroughTheWrapper)
{
    const QString video = testVideo();
    ASSERT_FALSE(video.isEmpty());
    QTemporaryDir dir;
    const QString ciphered = dir.filePath("c.mp4");
    ASSERT_TRUE(encipher(video, ciphered, 4660));
    ZVPlayerClass player;
    player.Create_Player(true);
    // The same player is opened again right after this refusal, so a failed open must leave it
    // usable.
    EXPECT_FALSE(player.OpenEx_Player(ciphered.toUtf8().constData(), 320, 240, 0, 0, 0)) << "not without its key";
    ASSERT_TRUE(player.OpenEx_Player(ciphered.toUtf8().constData(), 320, 240, 0, 0, 4660));
    EXPECT_TRUE(player.IsOpenPlayerSuccess());
    EXPECT_TRUE(player.HasVideo_Player());
    EXPECT_TRUE(player.Play_Player());
    QTRY_VERIFY_WITH_TIMEOUT(player.GetPlayTime_Player() > 0, kPlaybackDeadlineMs);

    // Opening a missing file over one that plays must also clear the earlier success.
    EXPECT_FALSE(player.OpenEx_Player(dir.filePath("missing.mp4").toUtf8().constData(), 320, 240, 0, 0, 4660));
    EXPECT_FALSE(player.IsOpenPlayerSuccess());
}

TEST(PreviewPlayback, AfterAFailedOpenNothingPlays)
{
    QTemporaryDir dir;
    ZVPlayerManager manager;
    QSignalSpy progress(&manager, &ZVPlayerManager::emitPlayProgress);
    QSignalSpy finished(&manager, &ZVPlayerManager::emitPlayFinish);
    EXPECT_FALSE(manager.setPlayFile(dir.filePath("missing.mp4"), 320, 240, 3));
    ASSERT_EQ(progress.size(), 1);
    EXPECT_EQ(progress.first().at(0).toDouble(), 0.0);
    EXPECT_EQ(finished.size(), 1);
    // Created after the failed open, so it counts only what the calls below emit.
    QSignalSpy state(&manager, SIGNAL(emitPlayState(bool)));
    manager.onPlay();
    manager.onNextStep(true, 0.5f);
    manager.videoNextStep();
    EXPECT_FALSE(manager.captureImage(dir.filePath("x.jpg"), "JPG"));
    EXPECT_EQ(state.size(), 0);
    EXPECT_EQ(manager.getPlaylength(), 0u);
    EXPECT_FALSE(QFile::exists(dir.filePath("x.jpg")));
}
