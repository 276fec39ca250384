// Frame view, preview pane and the floating window's snapshots, offscreen.
#include "CameraUiTestSupport.h"
#include "QCameraFrameThreads.h"
#include "QCameraPreviewWgt.h"
#include "QCameraViewWgt.h"
#include "QFloatingCameraViewWgt.h"
#include "QZVBaseButton.h"
#include "ZvCameraSettings.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace camui;

namespace {

// Some pixel of the band differs from the fill: the placeholder text is there.
bool hasTextIn(const QImage& img, QRect band, QColor fill)
{
    // Both loops include their end because QRect's bottom() and right() are the last row and
    // column inside it. The band has to lie within the image and clear of other drawing, since
    // whatever differs from the fill counts as text.
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x)
            if (!near(img.pixelColor(x, y), fill, 30))
                return true;
    return false;
}

class FrameViewTest : public SettingsTest
{
};

TEST_F(FrameViewTest, PlaceholderFrameRectangleAndPlaceholderAgainAfterAnEmptyFrame)
{
    QCameraViewWgt view;
    view.resize(400, 400);
    view.show();
    // Rows 170 to 229 across the full width of the 400 pixel view.
    const QRect textBand(0, 170, 400, 60);  // below the no-camera picture
    QImage shot = view.grab().toImage();
    EXPECT_FALSE(view.HasImage());
    EXPECT_TRUE(near(shot.pixelColor(5, 5), Qt::black, 0));
    EXPECT_TRUE(hasTextIn(shot, textBand, Qt::black));

    // A frame does not have to be ready when SetImage returns, hence the wait before the view is
    // grabbed.
    view.SetImage(solid(QSize(1280, 720), Qt::red));
    ZV_WAIT_TRUE(view.HasImage());
    // 1280x720 scaled to a width of 400 is 225 high, and (400 - 225) / 2 gives 87 in whole pixels.
    // The picture therefore fills rows 87 to 311.
    shot = view.grab().toImage();
    // Drawn in (0, 87, 400 x 225) and nowhere else.
    for (QPoint p : {QPoint(0, 87), QPoint(399, 87), QPoint(0, 311), QPoint(399, 311), QPoint(200, 200)})
        EXPECT_TRUE(near(shot.pixelColor(p), Qt::red, 0)) << p.x() << "," << p.y();
    // The rows directly above and below the picture, which catch an error of one pixel in its
    // place or height.
    for (QPoint p : {QPoint(200, 86), QPoint(200, 312)})
        EXPECT_FALSE(near(shot.pixelColor(p), Qt::red)) << p.x() << "," << p.y();

    view.SetImage(QImage());
    // Checked without waiting: an empty image removes the picture at once, unlike a real frame,
    // which has to be waited for.
    EXPECT_FALSE(view.HasImage());
    shot = view.grab().toImage();
    EXPECT_TRUE(near(shot.pixelColor(200, 200), Qt::black, 0));
    EXPECT_TRUE(hasTextIn(shot, textBand, Qt::black));
}

TEST_F(FrameViewTest, CircleLeavesTheCornersOfTheFrameTransparent)
{
    QCameraViewWgt view;
    // With a transparent background, the alpha of a grabbed pixel tells whether the picture was
    // drawn there.
    view.setBackgrounColor(QColor(0, 0, 0, 0));
    view.resize(400, 400);
    view.show();
    // Connected before the first image is set, so the signal cannot be missed.
    QSignalSpy first(&view, &QCameraViewWgt::sigFirstFrameDrawFinished);
    view.SetShape(CameraSetting::Shape_Circle);
    view.SetImage(solid(QSize(1280, 720), Qt::red));
    ZV_WAIT_TRUE(view.HasImage());
    const QImage shot = view.grab().toImage();
    EXPECT_EQ(first.count(), 1);
    EXPECT_EQ(qAlpha(shot.pixel(1, 88)), 0);     // inside the frame rectangle, outside the circle
    EXPECT_EQ(qAlpha(shot.pixel(398, 310)), 0);
    EXPECT_EQ(qAlpha(shot.pixel(200, 199)), 255);
    EXPECT_TRUE(near(shot.pixelColor(200, 199), Qt::red, 0));

    // Circle to rectangle leaves the first-frame signal alone; back to circle arms it again.
    view.SetShape(CameraSetting::Shape_Rectangle);
    view.SetImage(solid(QSize(1280, 720), Qt::blue));
    // HasImage is already true from the red frame, so the wait looks for the new colour instead.
    // The corner pixel also shows that the rectangle is filled again.
    ZV_WAIT_TRUE(near(view.grab().toImage().pixelColor(1, 88), Qt::blue, 0));
    EXPECT_EQ(first.count(), 1);
    view.SetShape(CameraSetting::Shape_Circle);
    view.SetImage(solid(QSize(1280, 720), Qt::green));
    ZV_WAIT_EQ(first.count(), 2);
}

TEST_F(FrameViewTest, MirrorAndAngleShowOnlyFromTheNextFrame)
{
    QCameraViewWgt view;
    // 400x225 has the shape of the frame, so the picture fills the view and x = 50 lies in its
    // left half.
    view.resize(400, 225);
    view.show();
    view.SetImage(halves(QSize(1280, 720), Qt::red, Qt::blue));
    ZV_WAIT_TRUE(view.HasImage());
    EXPECT_TRUE(near(view.grab().toImage().pixelColor(50, 112), Qt::red, 0));

    view.SetMirror(true, false);
    view.SetAngle(180);
    // Gives a repaint or a repeated transform the chance to happen before the old picture is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(near(view.grab().toImage().pixelColor(50, 112), Qt::red, 0));  // not transformed again

    // Mirrored and then turned half round: red is back on the left.
    view.SetAngle(0);
    // With the mirror alone in force, the red left half moves to the right, so blue at x = 50
    // proves that the new settings reached this frame.
    view.SetImage(halves(QSize(1280, 720), Qt::red, Qt::blue));
    ZV_WAIT_TRUE(near(view.grab().toImage().pixelColor(50, 112), Qt::blue, 0));
    // Both start as the opposite of what is expected, so the checks fail if GetMirror leaves
    // either of them unwritten.
    bool h = false, v = true;
    view.GetMirror(h, v);
    EXPECT_TRUE(h);
    EXPECT_FALSE(v);
}

class PreviewPaneTest : public SettingsTest
{
};

TEST_F(PreviewPaneTest, DrawsTheFrameInTheStripAndIgnoresEmptyFrames)
{
    QCameraPreviewWgt pane;
    // At this size the picture strip is 98 pixels high. A 16:9 frame is then 174 wide and starts
    // at (300 - 174) / 2 = 63, which gives columns 63 to 236 and rows 0 to 97.
    pane.resize(300, 161);
    pane.show();
    QImage shot = pane.grab().toImage();
    EXPECT_TRUE(hasTextIn(shot, QRect(0, 60, 300, 27), Qt::black));
    EXPECT_FALSE(near(shot.pixelColor(150, 40), Qt::red));

    pane.OnUpdateFrame(solid(QSize(1280, 720), Qt::red));
    ZV_WAIT_TRUE(pane.HasImage());
    shot = pane.grab().toImage();
    for (QPoint p : {QPoint(63, 0), QPoint(236, 0), QPoint(63, 97), QPoint(236, 97)})
        EXPECT_TRUE(near(shot.pixelColor(p), Qt::red, 0)) << p.x() << "," << p.y();
    // One pixel beyond the left, right and bottom edges of the picture.
    for (QPoint p : {QPoint(62, 50), QPoint(237, 50), QPoint(150, 98)})
        EXPECT_FALSE(near(shot.pixelColor(p), Qt::red)) << p.x() << "," << p.y();

    pane.OnUpdateFrame(QImage());
    QCoreApplication::processEvents();
    // Unlike the frame view, the pane keeps its last picture when an empty frame comes; it takes a
    // failed start to remove it.
    EXPECT_TRUE(pane.HasImage());
    EXPECT_TRUE(near(pane.grab().toImage().pixelColor(150, 50), Qt::red, 0));

    // A failed start brings the placeholder back.
    pane.OnCameraStartResult(false);
    EXPECT_FALSE(pane.HasImage());
}

TEST_F(PreviewPaneTest, FramesWhileHiddenAreNotProcessed)
{
    QCameraPreviewWgt pane;
    pane.resize(300, 161);
    pane.OnUpdateFrame(solid(QSize(1280, 720), Qt::red));
    // The pane was never shown, and the frame is dropped before it is queued, not just left
    // undrawn.
    EXPECT_EQ(pane.transformThread()->QueuedCount(), 0);
    // Leaves time for a late result, so that the check below does not pass merely by being early.
    QTest::qWait(50);
    EXPECT_FALSE(pane.HasImage());
}

TEST_F(PreviewPaneTest, RotateStepsTheAngleFlipFollowsItAndAFailedStartDisablesTheButtons)
{
    QCameraPreviewWgt pane;
    pane.resize(300, 161);
    pane.show();
    // With a device present and no failed start reported yet, the buttons are already usable.
    pane.OnCameraDeviceChanged(true);
    const QList<QZVBaseButton*> five = {pane.m_btnCameraDlg, pane.m_btnMirrorH, pane.m_btnMirrorV, pane.m_btnRotate,
                                        pane.m_btnSnapshot};
    for (QZVBaseButton* b : five)
        EXPECT_TRUE(b->isEnabled());

    QList<int> angles;
    // Four quarter turns go once round and must end at 0, not 360.
    for (int i = 0; i < 4; ++i) {
        pane.m_btnRotate->click();
        angles << cam->nAngle;
        // The click updates the stored setting and the transform thread together, so the next
        // frame is drawn with the new angle.
        EXPECT_EQ(pane.transformThread()->GetTransformParam().nAngle, cam->nAngle);
        // On its side, the picture's left and right lie along the stored vertical axis, so the
        // horizontal button toggles bFlipV here.
        if (cam->nAngle == 90) {
            pane.m_btnMirrorH->click();
            EXPECT_TRUE(cam->bFlipV);
            EXPECT_FALSE(cam->bFlipH);
            EXPECT_TRUE(pane.transformThread()->GetTransformParam().bMirrorV);
        }
    }
    EXPECT_EQ(angles, QList<int>({90, 180, 270, 0}));
    pane.m_btnMirrorH->click();  // at 0 the horizontal flag
    EXPECT_TRUE(cam->bFlipH);

    pane.OnCameraStartResult(false);
    for (QZVBaseButton* b : five)
        EXPECT_FALSE(b->isEnabled());
    // The failed start is remembered: the buttons need both a device and a start that has not
    // failed, and a device alone does not bring them back.
    pane.OnCameraDeviceChanged(true);  // a camera, but still not started
    for (QZVBaseButton* b : five)
        EXPECT_FALSE(b->isEnabled());
    pane.OnCameraStartResult(true);
    for (QZVBaseButton* b : five)
        EXPECT_TRUE(b->isEnabled());

    // Layout: 17-px gaps on the left, the large-window button on the right.
    EXPECT_EQ(pane.m_btnMirrorH->x(), 8);
    // QRect's right() is the last column inside the button, so adding 18 leaves 17 free columns
    // between the two.
    EXPECT_EQ(pane.m_btnRotate->x(), pane.m_btnMirrorH->geometry().right() + 18);
    // Column 289 is the last one covered, which leaves 10 free at the right edge of the 300 pixel
    // pane.
    EXPECT_EQ(pane.m_btnCameraDlg->geometry().right(), 300 - 10 - 1);
}

// ---- snapshots of the floating window ----

class SnapshotTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // The folder is not created here, so the saving code has to make it.
        settings->q_outputpath.strSnapshotOPath = dir.path() + "/shots";
        settings->q_general.strSnapshotFormat = "PNG";
    }
    // The one file written, or empty.
    QString onlyFile() const
    {
        // A missing folder lists as empty, so a test may ask before anything was saved. Two or
        // more files also give an empty result.
        const QStringList files = QDir(dir.path() + "/shots").entryList(QDir::Files);
        return files.size() == 1 ? dir.path() + "/shots/" + files.first() : QString();
    }
    static QString identify(const QString& path)
    {
        // The size is read by an outside program, so the saved file is not judged by Qt alone.
        return QString::fromUtf8(zvtest::run("identify", {"-format", "%wx%h", path}).out).trimmed();
    }
    static QString alphaAt(const QString& path, QPoint p)
    {
        // Asks for the alpha of one pixel on a scale from 0 to 1. QString's arg fills in just the
        // numbered places, so the other percent sign stays for the program to read.
        const QString fx = QString("%[fx:p{%1,%2}.a]").arg(p.x()).arg(p.y());
        return QString::fromUtf8(zvtest::run("convert", {path, "-format", fx, "info:"}).out).trimmed();
    }
    // Made anew for each test and removed with it, so files of one test cannot upset the count in
    // another.
    QTemporaryDir dir;
};

// A snapshot is a request that waits for a frame: OnSnapshot arms it, and the next OnUpdateFrame
// writes the file and reports its path.
TEST_F(SnapshotTest, TheFrameAfterTheRequestIsSavedMirroredThenTurned)
{
    ZV_REQUIRE_PROGRAM("identify");
    cam->nAngle = 90;
    cam->bFlipH = true;
    QFloatingCameraViewWgt w;
    QSignalSpy saved(&w, &QFloatingCameraViewWgt::emitSnapshot);
    const QImage frame = halves(QSize(1280, 720), Qt::red, Qt::blue);
    w.OnUpdateFrame(frame);
    EXPECT_TRUE(onlyFile().isEmpty());  // nothing asked yet
    w.OnSnapshot();
    w.OnUpdateFrame(frame);
    const QString file = onlyFile();
    ASSERT_FALSE(file.isEmpty());
    EXPECT_TRUE(QFileInfo(file).fileName().contains(QRegularExpression("^ScreenCapture_\\d{17}\\.png$")))
        << file.toStdString();
    ASSERT_EQ(saved.count(), 1);
    EXPECT_EQ(saved.at(0).at(0).toString(), file);
    // The quarter turn swaps the sides of the 1280x720 frame.
    EXPECT_EQ(identify(file), "720x1280");
    const QImage img(file);
    // Mirroring moves red to the right, and the clockwise quarter turn then takes the right side
    // to the bottom. Turning first and mirroring afterwards would leave red at the top, so these
    // two pixels prove the order.
    EXPECT_TRUE(near(img.pixelColor(360, 1000), Qt::red, 0));
    EXPECT_TRUE(near(img.pixelColor(360, 200), Qt::blue, 0));

    w.OnUpdateFrame(frame);  // the request was used up
    EXPECT_EQ(QDir(dir.path() + "/shots").entryList(QDir::Files).size(), 1);
}

TEST_F(SnapshotTest, CircleSnapshotKeepsTheSizeAndIsTransparentOutside)
{
    ZV_REQUIRE_PROGRAM("convert");
    cam->eShape = CameraSetting::Shape_Circle;
    QFloatingCameraViewWgt w;
    w.OnSnapshot();
    w.OnUpdateFrame(solid(QSize(1280, 720), Qt::red));
    const QString file = onlyFile();
    ASSERT_FALSE(file.isEmpty());
    // The file has the full size of the frame and is not cropped to the circle; the corner is
    // transparent and the centre opaque.
    EXPECT_EQ(identify(file), "1280x720");
    EXPECT_EQ(alphaAt(file, QPoint(0, 0)), "0");
    EXPECT_EQ(alphaAt(file, QPoint(640, 360)), "1");
}

TEST_F(SnapshotTest, AnEmptyFrameUsesUpTheRequestAndAnEmptyFolderLogsThreeLines)
{
    QFloatingCameraViewWgt w;
    w.OnSnapshot();
    w.OnUpdateFrame(QImage());
    // A good frame straight after the empty one must not be saved, because the request is already
    // gone.
    w.OnUpdateFrame(solid(QSize(64, 36), Qt::red));
    EXPECT_FALSE(QDir(dir.path() + "/shots").exists() && !onlyFile().isEmpty());

    LogLines log;
    settings->q_outputpath.strSnapshotOPath.clear();
    QSignalSpy saved(&w, &QFloatingCameraViewWgt::emitSnapshot);
    w.OnSnapshot();
    w.OnUpdateFrame(solid(QSize(64, 36), Qt::red));
    EXPECT_EQ(saved.count(), 0);
    // Just the last three lines are compared, so whatever was logged earlier does not matter.
    EXPECT_EQ(log.lines().mid(log.lines().size() - 3), QStringList({"Error: CameraPreview snapshot save failed.", "", "PNG"}));
}

// ---- native refresh and the button strip ----

class RefreshCounter : public QObject
{
public:
    // Counts what the window goes through from outside. base has to be set to the window's normal
    // size before the first resize of interest.
    int hides = 0, shows = 0, grows = 0;
    QSize base;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Hide)
            ++hides;
        if (e->type() == QEvent::Show)
            ++shows;
        // By the time the event arrives, the widget already has its new size. Growing by one pixel
        // both ways is counted and the step back is not, so one refresh adds one.
        if (e->type() == QEvent::Resize && static_cast<QWidget*>(o)->size() == base + QSize(1, 1))
            ++grows;
        // Returning false lets the event go on to the window, which must behave as it would
        // without the filter.
        return false;
    }
};

// A refresh is a one-pixel resize and back, never a hide and show (which
// races the window manager on X11).
TEST_F(SnapshotTest, OneShowGivesOneRefreshAndKeepsTheGeometry)
{
    QFloatingCameraViewWgt w;
    w.setGeometry(120, 80, 320, 180);
    RefreshCounter counter;
    counter.base = QSize(320, 180);
    // Installed before show, so the first show event is counted too.
    w.installEventFilter(&counter);
    QSignalSpy refresh(&w, &QFloatingCameraViewWgt::emitMacUpdateSelf);
    w.show();
    ZV_WAIT_EQ(counter.grows, 1);
    // Time for an unwanted second refresh to turn up before the counts are checked.
    QTest::qWait(100);
    EXPECT_EQ(refresh.count(), 1);
    EXPECT_EQ(counter.hides, 0);
    EXPECT_EQ(counter.shows, 1);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.geometry(), QRect(120, 80, 320, 180));
    EXPECT_EQ(w.view()->geometry(), QRect(0, 0, 320, 180));

    // The first painted frame runs the same refresh once more, directly.
    w.OnUpdateFrame(solid(QSize(1280, 720), Qt::red));
    // The count rises from 1 to 2 while the signal count below stays at 1, because this refresh
    // does not go through the signal.
    ZV_WAIT_EQ(counter.grows, 2);
    w.OnUpdateFrame(solid(QSize(1280, 720), Qt::blue));
    // Waiting until blue is on screen makes sure the second frame was fully handled before the
    // count is checked again.
    ZV_WAIT_TRUE(near(w.grab().toImage().pixelColor(160, 90), Qt::blue, 0));
    EXPECT_EQ(counter.grows, 2);
    EXPECT_EQ(counter.hides, 0);
    EXPECT_EQ(refresh.count(), 1);
    EXPECT_EQ(w.geometry(), QRect(120, 80, 320, 180));

    // A hidden window stays hidden through a refresh.
    w.hide();
    w.OnUpdateFrame(solid(QSize(1280, 720), Qt::red));
    QTest::qWait(50);
    EXPECT_FALSE(w.isVisible());
}

TEST(FloatingButtonStrip, ThreeVisibleButtonsWithFourEqualGaps)
{
    QFloatingCameraBtnWgt strip;
    strip.resize(135, 45);
    strip.show();
    const int wF = strip.flipHButton()->width(), wR = strip.rotateButton()->width(),
              wH = strip.hideButton()->width();
    // Four gaps: one at each end and two between the buttons. With buttons 25 wide, the gap would
    // be (135 - 75) / 4 = 15 and the buttons would start at 15, 55 and 95. A remainder of the
    // division ends up at the right.
    const int g = (135 - wF - wR - wH) / 4;
    EXPECT_GT(g, 0);
    EXPECT_EQ(strip.flipHButton()->x(), g);
    EXPECT_EQ(strip.rotateButton()->x(), wF + 2 * g);
    EXPECT_EQ(strip.hideButton()->x(), wF + wR + 3 * g);
    EXPECT_EQ(strip.flipHButton()->y(), (45 - strip.flipHButton()->height()) / 2);
    // The vertical flip button exists but is hidden, and the three others are laid out as if it
    // took no room.
    EXPECT_TRUE(strip.flipVButton()->isHidden());
}

}  // namespace

// The flip buttons of every camera window flip the picture as seen: a
// quarter-turned picture swaps which stored flag a flip toggles.
TEST_F(SettingsTest, FlipAsSeenFollowsTheRotation)
{
    // At 0 and 180 degrees a flip toggles the stored flag of the same direction, at 90 and 270
    // that of the other.
    const struct {
        int angle;
        bool horizontal, flipsH;
    } rows[] = { { 0, true, true },    { 0, false, false },  { 90, true, false },  { 90, false, true },
                 { 180, true, true },  { 180, false, false }, { 270, true, false }, { 270, false, true } };
    for (const auto& row : rows) {
        cam->nAngle = row.angle;
        // Cleared for each row, so a flag that is true afterwards was set by this one flip.
        cam->bFlipH = cam->bFlipV = false;
        ASSERT_TRUE(zvCameraFlipAsSeen(row.horizontal));
        EXPECT_EQ(cam->bFlipH, row.flipsH) << row.angle << " " << row.horizontal;
        // Exactly one flag may change, so the vertical one must be the opposite of the horizontal
        // one.
        EXPECT_EQ(cam->bFlipV, !row.flipsH) << row.angle << " " << row.horizontal;
    }
    ASSERT_TRUE(zvCameraRotateQuarter());
    EXPECT_EQ(cam->nAngle, 0);  // from 270

    // Without a project configuration there is nothing to change, and both helpers report that by
    // returning false.
    QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);
    settings = nullptr;
    EXPECT_FALSE(zvCameraFlipAsSeen(true));
    EXPECT_FALSE(zvCameraRotateQuarter());
}
