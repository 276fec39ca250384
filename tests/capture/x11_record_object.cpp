// Recordings through the recorder on the test display and sound server, with
// the real engine; the files are probed with ffprobe.
#include "KXCodecFake.h"
#include "MD5.h"
#include "PulseVirtualDevice.h"
#include "QConverterSetting.h"
#include "QIAnyUtil.h"
#include "QMultiMonitorEnumerator.h"
#include "QProjectConfig.h"
#include "QProjectSetting.h"
#include "QRecordObject.h"
#include "QZVProjectSetting.h"
#include "ZvTestSupport.h"
#include "kx_recorder_testing.h"

#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QPalette>
#include <QSignalSpy>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

QString probe(const QString& path, const QString& entries, const QString& stream = QString())
{
    QStringList args = {"-v", "error"};
    if (!stream.isEmpty())
        args << "-select_streams" << stream;
    args << "-show_entries" << entries << "-of" << "default=nw=1:nk=1" << path;
    return QString::fromUtf8(zvtest::run("ffprobe", args).out).trimmed();
}

class RecordTest : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        settings = new QProjectSetting();
        QZVProjectSetting::projectInstance()->setProDataConfig(settings);
        settings->q_record.posRec = QPoint(0, 0);
        settings->q_record.szRec = QSize(640, 480);
        settings->q_record.bSystemAudio = true;
        settings->q_record.bMicAudio = false;
        settings->q_mouse.bShow = false;
        attrs.strFormat = "MP4";
        attrs.strSuffix = "mp4";
        attrs.nVideoCodecID = 28;
        attrs.nAudioCodecID = 86018;
        attrs.nQuality = -1;
        attrs.nVideoBitrate = 2000000;
        attrs.nChannels = 2;
        attrs.nSampleRate = 44100;
        attrs.nAudioBitrate = 128000;
        attrs.nFrameRateNum = 30;
        attrs.nFrameRateDen = 1;
        QConverterSetting::m_attributeSetting = &attrs;
        QGlobalCurrentMonitorInfo::SetGeometry(QRect(0, 0, 1920, 1080));
    }
    void TearDown() override
    {
        if (window) {
            window->kill();
            window->waitForFinished(3000);
        }
        for (auto* p : {tone.get(), toneSource.get()}) {
            if (p) {
                p->kill();
                p->waitForFinished(3000);
            }
        }
        QConverterSetting::m_attributeSetting = nullptr;
        QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);
        TempHomeTest::TearDown();
    }
    // A red 200 x 150 window at 100, 80 and a steady tone into the system-sound device.
    void startScene()
    {
        window = std::make_unique<QProcess>();
        window->start(zvtest::binDir() + "/zv_colorwin", {"rec", "ff0000", "100", "80", "200", "150"});
        ASSERT_TRUE(window->waitForReadyRead(5000));
        windowId = window->readLine().trimmed().toULongLong();
        // On the screen once the X server shows its red.
        ZV_WAIT_TRUE(qRed(screenPixel(200, 155)) > 200 && qGreen(screenPixel(200, 155)) < 60);
        ASSERT_TRUE(zvaudio::ensureVirtualDevice(20000));
        // One stream for the whole test: a player that ends and restarts leaves a
        // gap that a loaded machine can stretch over a whole short recording.
        toneSource = std::make_unique<QProcess>();
        tone = std::make_unique<QProcess>();
        toneSource->setStandardOutputProcess(tone.get());
        toneSource->start("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=f=440:d=120", "-ac", "2", "-ar", "44100",
                                     "-f", "s16le", "-"});
        tone->start("paplay", {"--raw", "--format=s16le", "--rate=44100", "--channels=2",
                               QString("--device=%1").arg(zvaudio::kVirtualSinkName)});
        // Playing once the sound server has the player's stream.
        ZV_WAIT_TRUE(QString::fromUtf8(zvtest::run("pactl", {"list", "sink-inputs"}).out).contains("paplay"));
    }
    static QRgb screenPixel(int x, int y)
    {
        const QImage one = QGuiApplication::primaryScreen()->grabWindow(0, x, y, 1, 1).toImage();
        return one.isNull() ? 0 : one.pixel(0, 0);
    }
    QString file(const QString& name) const { return homePath() + "/" + name; }

    QProjectSetting* settings = nullptr;
    AttributeSetting attrs;
    std::unique_ptr<QProcess> window;
    std::unique_ptr<QProcess> toneSource;  // feeds the player
    std::unique_ptr<QProcess> tone;
    unsigned long long windowId = 0;
};

// "RMS" or "Peak", in dB over the whole file.
double audioLevel(const QString& path, const QString& which = "RMS")
{
    const auto stats = zvtest::run("ffmpeg", {"-v", "info", "-i", path, "-map", "0:a", "-af", "astats", "-f", "null", "-"});
    const QRegularExpressionMatch m =
        QRegularExpression("Overall.*?" + which + " level dB: (-?[0-9.]+|-inf)", QRegularExpression::DotMatchesEverythingOption)
            .match(QString::fromUtf8(stats.err));
    return m.hasMatch() && m.captured(1) != "-inf" ? m.captured(1).toDouble() : -1000.0;
}

// Where the sound of a file falls silent (below -40 dB for 0.15 s or more) between
// `from` and `to` seconds: the starts of those stretches.
QStringList silencesIn(const QString& path, double from, double to)
{
    const auto r = zvtest::run("ffmpeg", {"-v", "info", "-i", path, "-map", "0:a", "-af",
                                          "silencedetect=n=-40dB:d=0.15", "-f", "null", "-"});
    QStringList starts;
    auto it = QRegularExpression("silence_start: (-?[0-9.]+)").globalMatch(QString::fromUtf8(r.err));
    while (it.hasNext()) {
        const double at = it.next().captured(1).toDouble();
        if (at >= from && at <= to)
            starts << QString::number(at);
    }
    return starts;
}

// This process's record streams on the sound server as "Corked" values ("yes", "no").
QStringList ownCaptureCorks()
{
    QStringList corks;
    for (const zvtest::PulseStream& s : zvtest::pulseStreamsOf(QCoreApplication::applicationPid(), "source-outputs"))
        corks << s.corked;
    return corks;
}

} // namespace

TEST_F(RecordTest, ScreenRecordingWithSoundThumbnailAndHistory)
{
    ZV_REQUIRE_DISPLAY();
    ZV_REQUIRE_PULSE();
    ZV_REQUIRE_PROGRAM("ffprobe");
    startScene();
    // The pointer over the window, drawn into the recording.
    settings->q_mouse.bShow = true;
    zvtest::run("xdotool", {"mousemove", "150", "120"});
    QRecordObject rec;
    rec.SetRecordMode(RecordMode_Screen);
    QSignalSpy saved(&rec, &QRecordObject::sigRecordStopAndSaveFileInfo);
    QSignalSpy fail(&rec, &QRecordObject::emitAudioRecordFail);
    const QString path = file("screen.mp4");
    ASSERT_TRUE(rec.CheckWindowFilter());
    ASSERT_TRUE(rec.startRecorder(path, 100, true));
    // Each stage lasts a number of captured pictures, not a time: a loaded
    // machine captures fewer of them in a second.
    const auto capturePictures = [&](long long count) {
        const long long until = rec.GetCapturedFrames() + count;
        ZV_WAIT_TRUE(rec.GetCapturedFrames() >= until);
    };
    capturePictures(15);
    // The pointer moves within the window, and then is no longer drawn.
    zvtest::run("xdotool", {"mousemove", "250", "200"});
    capturePictures(15);
    settings->q_mouse.bShow = false;
    capturePictures(15);
    ZV_WAIT_TRUE(KXCodec_RecorderGetRecordTime(rec.GetRecorderHandle()) >= 3000000u);
    rec.stopRecorder();
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(fail.count(), 0);
    rec.stopRecorder();
    EXPECT_EQ(saved.count(), 1) << "a second stop announces nothing";

    EXPECT_EQ(probe(path, "stream=codec_name,width,height", "v:0"), "h264\n640\n480");
    EXPECT_EQ(probe(path, "stream=codec_name,sample_rate,channels", "a:0"), "aac\n44100\n2");
    // As long as the recorder says it recorded, however long the stop took to come.
    const double seconds = probe(path, "format=duration").toDouble();
    const double recorded = KXCodec_RecorderGetRecordTime(rec.GetRecorderHandle()) / 1e6;
    EXPECT_GE(recorded, 3.0);
    EXPECT_NEAR(seconds, recorded, 0.1);
    // Every picture: the window's colour at its place, and the pointer drawn
    // where it is and nowhere else: first where it was, then where it moved,
    // then nowhere once it is no longer drawn, and never back. A capture late
    // after a change leaves the pictures before it repeated in the frame slots
    // in between, so the stages are told by their order, not by the clock.
    zvtest::run("ffmpeg", {"-v", "error", "-y", "-i", path, "-vsync", "passthrough", file("still%03d.png")});
    const auto pointerAt = [](const QImage& frame, int px, int py) {
        int notRed = 0;
        for (int y = py; y < py + 16; ++y)
            for (int x = px; x < px + 16; ++x)
                notRed += qRed(frame.pixel(x, y)) < 128 || qGreen(frame.pixel(x, y)) > 128 ? 1 : 0;
        return notRed > 4;
    };
    enum Stage { AtFirstPlace, Moved, Hidden };
    int perStage[3] = {0, 0, 0};
    int frames = 0;
    Stage stage = AtFirstPlace;
    for (int i = 1;; ++i) {
        const QImage frame(file(QString::asprintf("still%03d.png", i)));
        if (frame.isNull())
            break;
        ++frames;
        const QRgb c = frame.pixel(200, 155);
        EXPECT_TRUE(qRed(c) > 200 && qGreen(c) < 60) << "picture " << i;
        const bool old = pointerAt(frame, 150, 120), moved = pointerAt(frame, 250, 200);
        EXPECT_FALSE(old && moved) << "picture " << i << " shows the pointer where it was as well";
        const Stage now = old ? AtFirstPlace : moved ? Moved : Hidden;
        EXPECT_GE(now, stage) << "picture " << i << " goes back to an earlier stage of the pointer";
        stage = std::max(stage, now);
        ++perStage[now];
    }
    // Every picture the recorder wrote is in the file, and fill its length unless a machine
    // too busy for the encoder left slots out (dropped and counted).
    const int64_t written = kxcodec_testing::recorderWrittenFrames(rec.GetRecorderHandle());
    EXPECT_NEAR(frames, written, 1);
    if (kxcodec_testing::recorderDroppedFrames(rec.GetRecorderHandle()) == 0)
        EXPECT_NEAR(frames, seconds * 30, 2);
    else
        EXPECT_LE(frames, seconds * 30 + 2);
    EXPECT_GT(perStage[AtFirstPlace], 0) << "the cursor is drawn at the pointer";
    EXPECT_GT(perStage[Moved], 0) << "and follows it";
    EXPECT_GE(perStage[Hidden], 15) << "and is no longer drawn once hidden";
    // Its presence, not its continuity: a starved machine may drop sound, which is
    // no matter of this test.
    EXPECT_GT(audioLevel(path, "Peak"), -30.0) << "the tone arrives through the system-sound device";

    const QByteArray utf8 = path.toUtf8();
    const QString thumb = QZVProjectPath::getAppDataPath(QString(), QString()) + "/Temp/" +
                          QString::fromStdString(MD5(std::string(utf8.constData(), size_t(utf8.size()))).hexdigest()) + ".JPG";
    EXPECT_EQ(QImage(thumb).size(), QSize(60, 45));
    convertedInfo info;
    rec.getConvertedInfo(info);
    EXPECT_EQ(info.strImgPath, thumb);
    EXPECT_EQ(info.strResolution, "640*480");
    EXPECT_EQ(info.strSize, QIAnyUtil::size2String(quint64(QFileInfo(path).size())));
    EXPECT_NEAR(info.llDuration / 1e6, seconds, 0.1);
    const long long whole = info.llDuration / 1000000;
    EXPECT_EQ(info.strTime, QString::asprintf("%02lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60));
}

TEST_F(RecordTest, PauseCutAndRefusedStart)
{
    ZV_REQUIRE_DISPLAY();
    ZV_REQUIRE_PULSE();
    ZV_REQUIRE_PROGRAM("ffprobe");
    startScene();
    QRecordObject rec;
    rec.SetRecordMode(RecordMode_Screen);
    QSignalSpy saved(&rec, &QRecordObject::sigRecordStopAndSaveFileInfo);
    rec.CheckWindowFilter();

    // A 1 s pause within 3 s recorded: the time paused counts nowhere. Judged by
    // what the recorder counts, not by the test's clock, which a loaded machine
    // stretches.
    const auto recorded = [&] { return KXCodec_RecorderGetRecordTime(rec.GetRecorderHandle()); };
    ASSERT_TRUE(rec.startRecorder(file("paused.mp4"), 100, true));
    ZV_WAIT_TRUE(recorded() >= 1500000u);
    rec.pauseRecorder();
    const auto atPause = recorded();
    // The system sound's capture rests through the pause: nothing comes to be thrown away.
    ZV_WAIT_TRUE(!ownCaptureCorks().isEmpty() && !ownCaptureCorks().contains("no"));
    QTest::qWait(1000);  // the pause itself
    EXPECT_LT(recorded(), atPause + 100000u) << "the pause is counted";
    rec.continueRecorder();
    ZV_WAIT_TRUE(ownCaptureCorks().contains("no"));
    ZV_WAIT_TRUE(recorded() >= 3000000u);
    rec.stopRecorder();
    const double length = probe(file("paused.mp4"), "format=duration").toDouble();
    EXPECT_NEAR(length, recorded() / 1e6, 0.1);
    // The tone played all along: its sound runs on across the pause, with no gap after it.
    EXPECT_EQ(silencesIn(file("paused.mp4"), 0.3, length - 0.5), QStringList());

    // A cut: two halves, each announced.
    ASSERT_TRUE(rec.startRecorder(file("a.mp4"), 100, true));
    QTest::qWait(1000);
    rec.stopRecorder();
    ASSERT_TRUE(rec.startRecorder(file("b.mp4"), 100, true));
    QTest::qWait(1000);
    rec.stopRecorder();
    EXPECT_EQ(saved.count(), 3);
    for (const char* half : {"a.mp4", "b.mp4"})
        EXPECT_EQ(probe(file(half), "stream=codec_name", "v:0"), "h264") << half;

    // A container the engine does not know: refused, nothing announced, no capture left.
    const QString before = QString::fromUtf8(zvtest::run("pactl", {"list", "short", "source-outputs"}).out);
    attrs.strFormat = "NOSUCHFORMAT";
    attrs.strSuffix = "xyz";
    saved.clear();
    EXPECT_FALSE(rec.startRecorder(file("bad.xyz"), 100, true));
    EXPECT_EQ(saved.count(), 0);
    EXPECT_EQ(QString::fromUtf8(zvtest::run("pactl", {"list", "short", "source-outputs"}).out), before);
    rec.stopRecorder();
    EXPECT_EQ(saved.count(), 0);
}

TEST_F(RecordTest, SoundOnlyRecordingHoldsTheSystemSound)
{
    ZV_REQUIRE_PULSE();
    ZV_REQUIRE_PROGRAM("ffprobe");
    startScene();
    attrs = AttributeSetting();
    attrs.strFormat = "MP3";
    attrs.strSuffix = "mp3";
    attrs.bOnlyAudio = true;
    attrs.nAudioCodecID = 86017;
    attrs.nChannels = 2;
    attrs.nSampleRate = 44100;
    attrs.nAudioBitrate = 128000;
    QRecordObject rec;
    rec.SetRecordMode(RecordMode_AudioOnly);
    const QString path = file("sound.mp3");
    ASSERT_TRUE(rec.startRecorder(path, 100, false));
    QTest::qWait(3000);
    rec.stopRecorder();
    EXPECT_EQ(probe(path, "stream=codec_name"), "mp3") << "a single mp3 stream";
    EXPECT_GT(audioLevel(path), -40.0);
}

TEST_F(RecordTest, WindowRecordingFollowsTheWindowAndStopsWhenItIsTooNarrow)
{
    ZV_REQUIRE_DISPLAY();
    ZV_REQUIRE_PROGRAM("xdotool");
    startScene();
    ASSERT_NE(windowId, 0u);
    // A recording monitor whose origin is not the screen's.
    const QPoint monitor(50, 40);
    QGlobalCurrentMonitorInfo::SetGeometry(QRect(monitor, QSize(1870, 1040)));
    settings->q_record.bSystemAudio = false;
    settings->q_record.wndWindowTarget.m_nWindowId = windowId;
    QRecordObject rec;
    rec.SetRecordMode(RecordMode_Window);
    QSignalSpy moved(&rec, &QRecordObject::emitWindowRectChanged);
    QSignalSpy accident(&rec, &QRecordObject::emitAccidentStop);
    rec.CheckWindowFilter();
    ASSERT_TRUE(rec.startRecorder(file("window.mp4"), 100, true));
    QTRY_VERIFY_WITH_TIMEOUT(moved.count() >= 1, 10000);
    QTest::qWait(500);
    moved.clear();
    QTest::qWait(500);
    EXPECT_EQ(moved.count(), 0) << "nothing while the window stays put";

    zvtest::run("xdotool", {"windowmove", QString::number(windowId), "400", "300"});
    QTRY_VERIFY_WITH_TIMEOUT(moved.count() >= 1, 10000);
    QTest::qWait(500);
    EXPECT_EQ(moved.count(), 1) << "one signal for one move";
    const QRect bounds = QIAnyUtil::GetWndRect(windowId);
    const QRect got = moved[0][0].toRect();
    EXPECT_EQ(got, bounds.translated(-monitor));
    EXPECT_EQ(settings->q_record.posRec, bounds.topLeft() - monitor);
    EXPECT_EQ(settings->q_record.szRec, bounds.size());
    EXPECT_EQ(accident.count(), 0);

    zvtest::run("xdotool", {"windowsize", QString::number(windowId), "60", "150"});
    QTRY_VERIFY_WITH_TIMEOUT(accident.count() >= 1, 10000);
    rec.stopRecorder();
}

TEST_F(RecordTest, CapturesOncePerFrameSlot)
{
    ZV_REQUIRE_DISPLAY();
    // The 10 ms tick would capture several times a slot; one picture each is
    // all the engine keeps. With no rate asked, the slots are the engine's.
    struct Case {
        const char* name;
        unsigned asked;
        long long engineRate;
        long long perSecond;
    };
    const Case cases[] = {{"asked 10 fps", 10, 0, 10}, {"no rate asked, the engine writes 25 fps", 0, 25, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        attrs.nFrameRateNum = c.asked;
        settings->q_record.bSystemAudio = false;
        kxfake::FakeEngine fake;
        fake.answer("RecorderGetState", {1});
        if (c.engineRate) {
            fake.answer("RecorderGetFrameRateNum", {c.engineRate});
            fake.answer("RecorderGetFrameRateDen", {1});
        }
        long long pushes = 0;
        double seconds = 0;
        {
            QRecordObject rec;
            rec.SetRecordMode(RecordMode_Screen);
            ASSERT_TRUE(rec.CheckWindowFilter());
            QElapsedTimer clock;
            clock.start();
            ASSERT_TRUE(rec.startRecorder(file("slots.mp4"), 100, true));
            QTRY_VERIFY_WITH_TIMEOUT(fake.calls({"RecorderPushVideoFrameEx"}).size() >= 5, 20000);
            QTest::qWait(500);
            rec.stopRecorder();
            seconds = clock.elapsed() / 1000.0;
            pushes = (long long)fake.calls({"RecorderPushVideoFrameEx"}).size();
            EXPECT_EQ(rec.GetCapturedFrames(), pushes);
        }
        EXPECT_LE(pushes, (long long)(seconds * c.perSecond) + 2) << "over " << seconds << " s";
    }
}

TEST_F(RecordTest, OwnWindowsStayOutWhenShownOrMovedDuringTheRecording)
{
    ZV_REQUIRE_DISPLAY();
    settings->q_record.bSystemAudio = false;
    // How many pictures of the file show red at p (a loaded machine may draw
    // or capture late, so the whole file is looked at, not one moment).
    const auto redPicturesAt = [](const QString& path, QPoint p) {
        // 2 x 2 at even coordinates: the pictures' colour planes are half size.
        const QString crop = QString("crop=2:2:%1:%2").arg(p.x() & ~1).arg(p.y() & ~1);
        const QByteArray rgb = zvtest::run("ffmpeg", {"-v", "error", "-i", path, "-vf", crop, "-f", "rawvideo",
                                                      "-pix_fmt", "rgb24", "-"})
                                   .out;
        int red = 0;
        for (int at = 0; at + 12 <= rgb.size(); at += 12)
            if (uchar(rgb[at]) > 180 && uchar(rgb[at + 1]) < 80 && uchar(rgb[at + 2]) < 80)
                ++red;
        return rgb.isEmpty() ? -1 : red;
    };
    for (const bool leaveOut : {false, true}) {
        SCOPED_TRACE(leaveOut ? "own windows left out" : "own windows recorded");
        const QString path = file(leaveOut ? "left_out.mp4" : "kept.mp4");
        QWidget own;
        own.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        QPalette red;
        red.setColor(QPalette::Window, Qt::red);
        own.setPalette(red);
        own.setAutoFillBackground(true);
        own.setGeometry(100, 80, 200, 150);
        QRecordObject rec;
        rec.SetRecordMode(RecordMode_Screen);
        rec.SetDoesFilterThisAppWindows(leaveOut);
        ASSERT_TRUE(rec.CheckWindowFilter());
        ASSERT_TRUE(rec.startRecorder(path, 100, true));
        zvtest::pumpEvents(400);
        // Shown after the start, so only a fresh look at the window list knows it.
        zvtest::showExposed(own);
        const QPoint first = own.geometry().center();
        zvtest::pumpEvents(1500);
        own.move(300, 260);
        QTRY_VERIFY_WITH_TIMEOUT(own.pos() == QPoint(300, 260), 10000);
        const QPoint second = own.geometry().center();
        zvtest::pumpEvents(1500);
        rec.stopRecorder();
        own.hide();

        // The first place is left before the second is taken: each is red
        // only while the window is there.
        const int redFirst = redPicturesAt(path, first);
        const int redSecond = redPicturesAt(path, second);
        ASSERT_GE(redFirst, 0);
        ASSERT_GE(redSecond, 0);
        if (leaveOut) {
            EXPECT_EQ(0, redFirst);
            EXPECT_EQ(0, redSecond);
        } else {
            EXPECT_GT(redFirst, 0);
            EXPECT_GT(redSecond, 0);
        }
    }
}

// A stop whose encoder takes long to drain keeps the event loop running, says that the
// recording is being saved, refuses a new start meanwhile, and ends with a whole file.
TEST_F(RecordTest, SlowDrainSaysSavingAndKeepsTheEventLoopRunning)
{
    ZV_REQUIRE_DISPLAY();
    ZV_REQUIRE_PROGRAM("ffmpeg");
    // A small silent recording: only the video encoder is held.
    settings->q_record.szRec = QSize(320, 240);
    settings->q_record.bSystemAudio = false;
    attrs.nAudioCodecID = -1;
    attrs.nVideoBitrate = 1000000;
    attrs.nFrameRateNum = 25;
    QRecordObject rec;
    rec.SetRecordMode(RecordMode_Screen);
    const QString path = homePath() + "/slow.mp4";
    ASSERT_TRUE(rec.startRecorder(path, 100, true));
    QTest::qWait(1000);
    void* engine = rec.GetRecorderHandle();
    ASSERT_GT(kxcodec_testing::recorderWrittenFrames(engine), 0) << "the recorder does not record";
    kxcodec_testing::recorderHoldEncoder(engine, true);

    // Released from the event loop once the saving shows; a stop that blocks the loop is
    // released by the watchdog instead, and fails.
    QSignalSpy saving(&rec, &QRecordObject::sigSaving);
    bool startRefused = false;
    QObject::connect(&rec, &QRecordObject::sigSaving, &rec, [&](bool on) {
        if (!on)
            return;
        startRefused = !rec.startRecorder(homePath() + "/second.mp4", 100, true)
                       && rec.lastError().contains("still being saved");
        QTimer::singleShot(300, &rec, [engine] { kxcodec_testing::recorderHoldEncoder(engine, false); });
    });
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(m);
        if (!cv.wait_for(lock, std::chrono::seconds(30), [&] { return done; }))
            kxcodec_testing::recorderHoldEncoder(engine, false);
    });
    rec.stopRecorder();
    {
        std::lock_guard<std::mutex> lock(m);
        done = true;
    }
    cv.notify_all();
    watchdog.join();

    ASSERT_EQ(2, saving.count()) << "the stop never said it was saving (the event loop was blocked)";
    EXPECT_TRUE(saving.at(0).at(0).toBool());
    EXPECT_FALSE(saving.at(1).at(0).toBool());
    EXPECT_TRUE(startRefused);
    EXPECT_FALSE(QFileInfo::exists(homePath() + "/second.mp4"));
    EXPECT_EQ("", QString::fromUtf8(zvtest::run("ffmpeg", {"-v", "error", "-i", path, "-f", "null", "-"}, 60000).err));
}
