// The history player on the real engine and a real display: a playing file
// shows moving pictures and times, ends back at the start, pictures come at
// the view's size and are drawn the cheapest way the display offers, an
// audio-only file shows the waveform, and the bar's snapshot writes the
// picture at its display aspect.
#include "QBaseAudioDataWidget.h"
#include "QHistoryPlayControlWgt.h"
#include "QHistoryPlayWgt.h"
#include "QZVBaseButton.h"
#include "QZVBaseSlider.h"
#include "QZVImageVideoView.h"
#include "QZVVideoShowWidget.h"
#include "ZvTestSupport.h"
#include "ZvVideoDrawing.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QOpenGLWidget>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The host is the Qt parent of the player and the bar and deletes both, so the plain pointers are
// valid exactly as long as this struct. The constructor already shows the window, which is why the
// tests ask for a display before they make one.
struct PlayerWindow
{
    QWidget host;
    QHistoryPlayWgt* player;
    QHistoryPlayControlWgt* bar;

    PlayerWindow()
    {
        player = new QHistoryPlayWgt(&host);
        bar = new QHistoryPlayControlWgt(&host);
        host.resize(765, 500);
        // Player and bar fill the host without a gap: 359 + 141 = 500. The expected view size in
        // the drawing test follows from the player's size here.
        player->setGeometry(0, 0, 765, 359);
        bar->setGeometry(0, 359, 765, 141);
        // Joins the two widgets; after this the tests press the bar's buttons and look at the
        // player, and read the player's time from the bar.
        player->setPlayControlWgt(bar);
        host.show();
    }
};

// Goes by the size of the frame the preview holds, so it needs no grab of the screen and says
// nothing about what is painted.
bool pictureArrived(QHistoryPlayWgt* player)
{
    return player->VideoPreviewWgt()->frameSize().width() > 0;
}

// The picture area of the window as the X server shows it.
QImage grabPictureArea(PlayerWindow& w, const QString& folder)
{
    const QString file = folder + "/grab.png";
    // An older grab must not pass for the new one when the tests poll this function.
    QFile::remove(file);
    const zvtest::RunResult r =
        zvtest::run("import", {"-window", QString::number(w.host.winId()), file}, 30000);
    // A failed grab gives a null image, which blackOrUniform counts as no picture, so a polling
    // caller just tries again.
    if (r.exitCode != 0)
        return QImage();
    // The view's rectangle is relative to the preview widget, but the grab covers the whole host,
    // so it is shifted by the preview's place in the host before the cut.
    const QRect view = w.player->VideoPreviewWgt()->getVideoViewRect().translated(
        w.player->VideoPreviewWgt()->mapTo(&w.host, QPoint(0, 0)));
    return QImage(file).copy(view);
}

// Looks at every sixth pixel in both directions. A view of 609 x 343 gives 102 x 58 = 5916
// samples; a picture needs at least two different colours among them and 20 samples with a grey
// value above 40. A few bright dots on black are therefore still black.
bool blackOrUniform(const QImage& image)
{
    if (image.isNull())
        return true;
    // The null test has to come first, as a null image has no pixel to read.
    const QRgb first = image.pixel(0, 0);
    bool uniform = true;
    int lit = 0;
    for (int y = 0; y < image.height(); y += 6)
        for (int x = 0; x < image.width(); x += 6) {
            const QRgb p = image.pixel(x, y);
            uniform = uniform && p == first;
            if (qGray(p) > 40)
                ++lit;
        }
    return uniform || lit < 20;
}

} // namespace

TEST(HistoryPlayerOnScreen, PlaysAndEndsAtTheStart)
{
    ZV_REQUIRE_DISPLAY();
    if (!zvtest::haveProgram("import"))
        GTEST_SKIP() << "needs import";
    // The test source is a moving, colourful pattern, so a real picture cannot be taken for a
    // black or uniform one.
    const QString video = zvtest::media("history-testsrc-5s.mp4",
                                        {"-f", "lavfi", "-i", "testsrc=size=640x360:rate=25", "-t", "5"});
    ASSERT_FALSE(video.isEmpty());
    QTemporaryDir dir;
    PlayerWindow w;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.host));
    w.player->OnSetPlayFile(video);
    ASSERT_NE(w.player->getPlayObject(), nullptr);
    EXPECT_EQ(w.bar->m_labTime->text(), QString("00:00:00/00:00:05"));
    EXPECT_FALSE(w.player->VideoPreviewWgt()->isHidden());
    EXPECT_TRUE(w.player->AudioDataWidget()->isHidden());

    w.bar->m_btnPlay->click();
    // The label shows this text for about one second of playing, so it has to be polled for and
    // cannot be read after a fixed wait.
    QTRY_COMPARE_WITH_TIMEOUT(w.bar->m_labTime->text(), QString("00:00:01/00:00:05"), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!blackOrUniform(grabPictureArea(w, dir.path())), 20000);
    EXPECT_GT(w.bar->m_sliderProgress->value(), 0.0);

    // At the end the bar shows play again with time and progress at 0.
    QTRY_VERIFY_WITH_TIMEOUT(!w.bar->m_btnPlay->isHidden() && w.bar->m_btnPause->isHidden(), 30000);
    // The time is waited for as well, since the label need not change in the same moment as the
    // buttons. Slider and playing state are read once after it.
    QTRY_COMPARE_WITH_TIMEOUT(w.bar->m_labTime->text(), QString("00:00:00/00:00:05"), 20000);
    EXPECT_DOUBLE_EQ(w.bar->m_sliderProgress->value(), 0.0);
    EXPECT_FALSE(w.player->isPlaying());
}

// Where OpenGL runs on the CPU (Xvfb's llvmpipe) the view paints pictures and
// the window holds no OpenGL child (which would have Qt compose all of it
// through OpenGL); OpenGL drawing, forced here, still shows the picture. Either
// way the engine hands over pictures at the view's size.
TEST(HistoryPlayerOnScreen, PicturesAtTheViewSizeDrawnTheCheapestWay)
{
    ZV_REQUIRE_DISPLAY();
    if (!zvtest::haveProgram("import"))
        GTEST_SKIP() << "needs import";
    const QString video = zvtest::media("history-testsrc-5s.mp4",
                                        {"-f", "lavfi", "-i", "testsrc=size=640x360:rate=25", "-t", "5"});
    ASSERT_FALSE(video.isEmpty());
    QTemporaryDir dir;
    // Asked before the loop forces a way of drawing, so it holds the display's own choice for both
    // rounds.
    const bool cpuOpenGL = zvvideo::videoDrawing() == zvvideo::Drawing::Image;
    for (bool forceOpenGL : {false, true}) {
        SCOPED_TRACE(forceOpenGL ? "OpenGL forced" : "as the display offers");
        // Has to come before the window is made: the checks straight after its construction
        // already expect the matching kind of view.
        if (forceOpenGL)
            zvvideo::setVideoDrawingForTesting(zvvideo::Drawing::OpenGL);
        {
            // The window lives in an inner block, so it is gone before the forced drawing is
            // cleared again.
            PlayerWindow w;
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.host));
            QBaseVideoWindow* window = w.player->VideoPreviewWgt();
            const bool painted = cpuOpenGL && !forceOpenGL;
            // Exactly one of the two views exists: the painted one only where OpenGL runs on the
            // CPU and is not forced.
            EXPECT_EQ(window->imageView() != nullptr, painted);
            EXPECT_EQ(window->videoView() != nullptr, !painted);
            EXPECT_EQ(w.host.findChildren<QOpenGLWidget*>().isEmpty(), painted);

            w.player->OnSetPlayFile(video);
            w.bar->m_btnPlay->click();
            const QSize view = window->getVideoViewRect().size();
            // The play area is the player's 765 x 359 less 16 each way. Its height sets the scale:
            // 343 / 360 = 0.953, and 640 times that is 609.8, cut to 609.
            EXPECT_EQ(view, QSize(609, 343)) << "640 x 360 fitted into the 749 x 343 play area";
            // The clip is 640 x 360, so a frame of exactly the view's size shows that the picture
            // was scaled before it reached the window.
            QTRY_COMPARE_WITH_TIMEOUT(window->frameSize(), view, 20000);
            QTRY_VERIFY_WITH_TIMEOUT(!blackOrUniform(grabPictureArea(w, dir.path())), 20000);
            w.player->OnStop();
        }
        zvvideo::clearVideoDrawingForTesting();
    }
}

TEST(HistoryPlayerOnScreen, AudioOnlyShowsTheWaveform)
{
    ZV_REQUIRE_DISPLAY();
    const QString sound = zvtest::media("history-sine-3s.mp3", {"-f", "lavfi", "-i", "sine=frequency=440:duration=3"});
    ASSERT_FALSE(sound.isEmpty());
    PlayerWindow w;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.host));
    int blocks = 0;
    // Only blocks with data and a positive sps count, so an empty notification cannot satisfy the
    // wait for three blocks.
    QObject::connect(w.player, &QBasePlayWidget::emitAudioData, [&blocks](unsigned char* data, int sps) {
        if (data && sps > 0)
            ++blocks;
    });
    w.player->OnSetPlayFile(sound);
    ASSERT_NE(w.player->getPlayObject(), nullptr);
    EXPECT_TRUE(w.player->VideoPreviewWgt()->isHidden());
    EXPECT_FALSE(w.player->AudioDataWidget()->isHidden());
    w.bar->m_btnPlay->click();
    QTRY_VERIFY_WITH_TIMEOUT(blocks >= 3, 20000);
    QBaseAudioDataWidget* wave = w.player->AudioDataWidget();
    // One column above zero is enough, as the source is a steady tone and not silence.
    auto anyColumn = [wave] {
        for (int i = 0; i < wave->columnCount(); ++i)
            if (wave->columnValue(i) > 0)
                return true;
        return false;
    };
    // Polled on its own, because blocks arriving from the player do not yet mean that the widget
    // has filled its columns.
    QTRY_VERIFY_WITH_TIMEOUT(anyColumn(), 20000);
}

TEST(HistoryPlayerOnScreen, SnapshotsAtTheDisplayAspect)
{
    ZV_REQUIRE_DISPLAY();
    // The stored pixels are not square: at 16:9 the 576 rows call for 576 * 16 / 9 = 1024 columns
    // instead of 720. A snapshot that ignored the aspect would be 720 wide.
    const QString video = zvtest::media("history-dar-720x576.mp4", {"-f", "lavfi", "-i", "testsrc=size=720x576:rate=25",
                                                                    "-t", "2", "-vf", "setdar=16/9"});
    ASSERT_FALSE(video.isEmpty());
    QTemporaryDir dir;
    // Nothing here creates this folder, so the snapshot has to do it.
    const QString folder = dir.path() + "/shots";
    PlayerWindow w;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.host));
    w.player->setScreenShotsInfo(folder, "ScreenCapture", "PNG");
    w.player->OnSetPlayFile(video);
    ASSERT_NE(w.player->getPlayObject(), nullptr);
    // Play is not pressed: opening the file alone has to bring the first picture, and the snapshot
    // is taken from it.
    QTRY_VERIFY_WITH_TIMEOUT(pictureArrived(w.player), 20000);

    // The spy must exist before the click. Its count is read straight afterwards without a wait,
    // so the path has to be emitted while the click is still being handled.
    QSignalSpy saved(w.player, &QBasePlayWidget::emitScreenShotsPath);
    w.bar->m_btnSnapshot->click();
    ASSERT_EQ(saved.size(), 1);
    const QString path = saved.at(0).at(0).toString();
    // The format was given as "PNG", but the file name ends in lower case.
    EXPECT_TRUE(QRegularExpression("/ScreenCapture_\\d{17}\\.png$").match(path).hasMatch()) << path.toStdString();
    EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(folder).absolutePath());
    // With identify present the size is read by a program other than Qt; without it QImage does
    // the check.
    if (zvtest::haveProgram("identify")) {
        const zvtest::RunResult r = zvtest::run("identify", {"-format", "%wx%h", path});
        EXPECT_EQ(QString::fromUtf8(r.out).trimmed(), QString("1024x576"));
    } else {
        EXPECT_EQ(QImage(path).size(), QSize(1024, 576));
    }

    // An existing path: nothing written, nothing emitted.
    const qint64 size = QFileInfo(path).size();
    // The path is that of the snapshot just written. The unchanged file size and the unchanged spy
    // count together show that the refusal left no trace.
    EXPECT_FALSE(w.player->screenShots(path));
    EXPECT_EQ(QFileInfo(path).size(), size);
    EXPECT_EQ(saved.size(), 1);

    // Empty prefix and format give Snapshot_<time>.png.
    w.player->setScreenShotsInfo(folder, "", "");
    w.player->OnSnapshot();
    // Two in all: the first snapshot and this one, with nothing from the refused call between
    // them.
    ASSERT_EQ(saved.size(), 2);
    EXPECT_TRUE(QRegularExpression("/Snapshot_\\d{17}\\.png$").match(saved.at(1).at(0).toString()).hasMatch());
}
