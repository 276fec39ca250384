// The screenshot dialog offscreen: where the tool box goes, the saved result
// at the capture's pixel ratio (read back by ImageMagick), failed saves, keys
// and the selection border's drags.

#include "DrawTestUtil.h"
#include "QDrawBorderDlg.h"
#include "QScreenToolBox.h"
#include "QZVMessageBox.h"
#include "QZVScreenDrawWidget.h"
#include "QZVSelectShapeWgt.h"
#include "ShotTestUtil.h"

#include <QFileInfo>
#include <QRegularExpression>

using drawtest::dragOn;
using shottest::ShotHost;

namespace {

// Exercises the screenshot dialog through a ShotHost built on a synthetic monitor capture of a
// given pixel ratio. A case hands a selection to onStartShot, then clicks tools and sends mouse or
// key events as a user would. Outcomes are read from the tool box geometry, the selection, the
// scene's items, the host's log of save and finish events, and the pixels of the written file. The
// helpers here reach the scene and viewport and synthesise the input; they rely on onStartShot
// having run first.
QZVScreenDrawScene* shotDlgScene(ShotHost& host)
{
    return host.dlg->drawWidget()->drawScene();
}

// A graphics view receives its mouse events on the viewport, so drags have to be sent there and
// not to the view.
QWidget* shotDlgViewport(ShotHost& host)
{
    return host.dlg->drawWidget()->drawView()->viewport();
}

// Picks the rectangle tool and drags one rectangle in dialog coordinates.
void shotDlgDrawRect(ShotHost& host, QPoint from, QPoint to)
{
    // Clicking the active tool again would switch drawing off, so the button is clicked only while
    // drawing is disabled. A second rectangle therefore reuses the tool left on by the first.
    QZVSelectShapeWgt* picker = host.dlg->toolBox()->shapePicker();
    if (!shotDlgScene(host)->drawEnable())
        QTest::mouseClick(picker->button(QZVItemKind::Rect), Qt::LeftButton);
    dragOn(shotDlgViewport(host), from, to);
}

QColor shotDlgPenColor(QZVScreenDrawScene* scene)
{
    // Takes the first rectangle that items() returns, so it suits scenes with a single one. The
    // cast relies on the type check before it. Without a rectangle the result is an invalid
    // colour.
    for (QGraphicsItem* it : scene->items())
        if (it->type() == QZVItemKind::Rect)
            return static_cast<QZVBaseGraphicsItem*>(it)->styleInfo().penColor;
    return QColor();
}

// A move without buttons, which picks the border's handle or its inside.
void shotDlgHover(QWidget* w, QPoint at)
{
    // The border decides between moving and resizing from the last hover position, so this has to
    // come before each press on it.
    QMouseEvent e(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

bool shotDlgNear(const QColor& a, const QColor& b, int tol = 40)
{
    // Every channel must be within the tolerance by itself: grey (90, 90, 90) against green (0,
    // 200, 0) already fails on red, 90 > 40. Alpha is ignored.
    return qAbs(a.red() - b.red()) <= tol && qAbs(a.green() - b.green()) <= tol && qAbs(a.blue() - b.blue()) <= tol;
}

} // namespace

TEST(ShotDialog, ToolBoxPlacement)
{
    struct Case
    {
        QRect sel;
        QPoint box;
    };
    // 1280 x 720 dialog, box 580 x 80: below at bottom + 9 when more than
    // 49 px remain, else at top - 40 when top > 64, else (697, 30).
    const Case cases[] = {
        {QRect(600, 100, 400, 300), QPoint(999 - 582, 408)},
        {QRect(600, 370, 400, 300), QPoint(417, 678)}, // 50 px below
        {QRect(600, 371, 400, 300), QPoint(417, 331)}, // 49 px below: above
        {QRect(600, 65, 400, 606), QPoint(417, 25)},   // top 65
        {QRect(600, 64, 400, 607), QPoint(697, 30)},   // top 64, bottom 670
        {QRect(10, 100, 200, 100), QPoint(209 - 582, 208)}, // left not clamped
    };
    ShotHost host(shottest::monitorCapture(1));
    // QRect's right() and bottom() are the last column and row inside it. The first case ends at
    // column 999 and row 399, so the box goes to x 999 - 582 = 417 and y 399 + 9 = 408. The last
    // case ends at column 209, which gives x -373.
    for (const Case& c : cases) {
        // One dialog serves all cases, so each call must also replace the placement left by the
        // previous selection.
        host.dlg->onStartShot(c.sel);
        EXPECT_EQ(host.dlg->toolBox()->geometry(), QRect(c.box, QSize(580, 80))) << c.sel.y() << "," << c.sel.height();
        // The host is not shown in this test, hence isVisibleTo() and not isVisible().
        EXPECT_TRUE(host.dlg->toolBox()->isVisibleTo(host.dlg.get()));
    }
}

// Adds nothing of its own; it gives the save cases their suite name and the inherited settings.
class ShotDialogSave : public shottest::ShotSettingsTest
{
};

TEST_F(ShotDialogSave, ResultFollowsTheCapturePixelRatio)
{
    ZV_REQUIRE_PROGRAM("convert");
    ZV_REQUIRE_PROGRAM("identify");
    struct Case
    {
        double ratio;
        QString size;
    };
    // The selection is 400 x 300 logical pixels, and the file must hold it in capture pixels: at
    // 1.5 that is 600 x 450. The fractional ratio also exercises the rounding.
    const Case cases[] = {{1.0, "400 300"}, {2.0, "800 600"}, {1.5, "600 450"}};
    for (const Case& c : cases) {
        ShotHost host(shottest::monitorCapture(c.ratio));
        host.show();
        host.dlg->onStartShot(QRect(100, 100, 400, 300));
        shotDlgDrawRect(host, QPoint(200, 150), QPoint(300, 250));
        ASSERT_EQ(shotDlgScene(host)->drawItemCount(), 1);
        // Read from the item so that the pixel check does not depend on a particular default pen
        // colour.
        const QColor pen = shotDlgPenColor(shotDlgScene(host));

        host.dlg->toolBox()->saveButton()->click();
        // An assertion that stops the test, because the entries are indexed below. The save has to
        // be reported before the finish.
        ASSERT_EQ(host.log.size(), 2) << host.log.join('|').toStdString();
        ASSERT_TRUE(host.log[0].startsWith("save:"));
        EXPECT_EQ(host.log[1], "finished");
        // Drops the five characters of "save:" and leaves the path.
        const QString path = host.log[0].mid(5);
        EXPECT_TRUE(QRegularExpression("/shots/ScreenCapture_\\d{17}\\.png$").match(path).hasMatch()) << path.toStdString();
        const zvtest::RunResult id = zvtest::run("identify", {"-format", "%w %h", path});
        EXPECT_EQ(QString::fromLatin1(id.out).trimmed(), c.size) << c.ratio;

        // The green square at logical (100, 100) lands in the top-left corner;
        // the rectangle's left edge at logical x 200 lands at 100 * ratio.
        const double r = c.ratio;
        // Image pixels map back to the dialog as p / ratio + 100. The first point lies in the
        // green square, the second just outside it on the grey background, and the third at
        // logical (250, 200), the centre of the drawn rectangle, which must be unfilled. At ratio
        // 1.5 the first is pixel (7, 7).
        QList<QPoint> points{QPoint(int(5 * r), int(5 * r)), QPoint(int(15 * r), int(15 * r)),
                             QPoint(int(150 * r), int(100 * r))};
        // Scans seven pixels across the left edge, since pen width and smoothing can shift the
        // strongest one. At ratio 2 these are x 197 to 203 on row 200.
        for (int dx = -3; dx <= 3; ++dx)
            points << QPoint(int(100 * r) + dx, int(100 * r));
        const QList<QColor> px = drawtest::pngPixels(path, points);
        ASSERT_EQ(px.size(), points.size());
        EXPECT_TRUE(shotDlgNear(px[0], QColor(0, 200, 0))) << c.ratio;
        EXPECT_TRUE(shotDlgNear(px[1], QColor(90, 90, 90))) << c.ratio;
        EXPECT_TRUE(shotDlgNear(px[2], QColor(90, 90, 90))) << c.ratio;
        // One matching pixel among the seven is enough, and the tolerance is wider because edge
        // pixels may blend with the background.
        bool edge = false;
        for (int i = 3; i < px.size(); ++i)
            edge = edge || shotDlgNear(px[i], pen, 60);
        EXPECT_TRUE(edge) << c.ratio << " no " << pen.name().toStdString() << " near the left edge";
    }
}

TEST_F(ShotDialogSave, EmptyFormatSavesPngAndAFailedSaveKeepsTheDialog)
{
    ZV_REQUIRE_PROGRAM("identify");
    settings->q_general.strSnapshotFormat.clear();
    {
        // The block destroys this first dialog before the settings are changed for the failing
        // save.
        ShotHost host(shottest::monitorCapture(1));
        host.show();
        host.dlg->onStartShot(QRect(100, 100, 400, 300));
        host.dlg->OnBtnSaveFile();
        ASSERT_EQ(host.log.size(), 2);
        const QString path = host.log[0].mid(5);
        EXPECT_TRUE(path.endsWith(".png")) << path.toStdString();
        // %m reports the format found in the file's data, so this proves more than the .png ending
        // does.
        const zvtest::RunResult id = zvtest::run("identify", {"-format", "%m %w %h", path});
        EXPECT_EQ(QString::fromLatin1(id.out).trimmed(), "PNG 400 300");
    }

    // A folder below a plain file can never be made.
    zvtest::writeFile(homePath() + "/plain", "x");
    settings->q_outputpath.strSnapshotOPath = homePath() + "/plain/shots";
    // A valid format again, so that the folder is the one thing left to make the save fail.
    settings->q_general.strSnapshotFormat = "PNG";
    ShotHost host(shottest::monitorCapture(1));
    host.show();
    host.dlg->onStartShot(QRect(100, 100, 400, 300));
    QString message;
    QWidget* boxParent = nullptr;
    // Has to be armed before the save, because the modal box blocks inside OnBtnSaveFile until the
    // callback closes it. The callback writes to the locals by reference, and both are still alive
    // then.
    zvtest::answerNextModal<QZVMessageBox>([&](QZVMessageBox* box) {
        message = box->getMessage();
        boxParent = box->parentWidget();
        box->closeButton()->click();
    });
    host.dlg->OnBtnSaveFile();
    // The reason follows, with the file's name.
    EXPECT_TRUE(message.startsWith("Export failed!\nThe folder does not exist.")) << message.toStdString();
    EXPECT_TRUE(message.contains(homePath() + "/plain/shots/")) << message.toStdString();
    EXPECT_EQ(boxParent, host.dlg.get());
    // Neither a save nor a finish is reported, so the selection and drawing stay available for
    // another attempt.
    EXPECT_TRUE(host.log.isEmpty());
    EXPECT_TRUE(host.dlg->isVisible());
}

TEST(ShotDialog, KeysCloseNothingAndDeleteRemovesTheSelectedItem)
{
    ShotHost host(shottest::monitorCapture(1));
    host.show();
    host.dlg->onStartShot(QRect(100, 100, 400, 300));
    shotDlgDrawRect(host, QPoint(200, 150), QPoint(300, 250));
    shotDlgDrawRect(host, QPoint(320, 150), QPoint(400, 250));
    ASSERT_EQ(shotDlgScene(host)->drawItemCount(), 2);

    // Escape rejects a plain QDialog, and Return or Enter can press its default button. Here all
    // three must leave the dialog open and the log empty.
    for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter})
        QTest::keyClick(host.dlg.get(), Qt::Key(key));
    EXPECT_TRUE(host.dlg->isVisible());
    EXPECT_TRUE(host.log.isEmpty());

    QGraphicsItem* first = nullptr;
    // The rectangles start at x 200 and x 320, so 310 separates them whatever order items()
    // returns.
    for (QGraphicsItem* it : shotDlgScene(host)->items())
        if (it->type() == QZVItemKind::Rect && it->sceneBoundingRect().left() < 310)
            first = it;
    ASSERT_TRUE(first);
    // Leaves the left rectangle as the sole selection, so the count below shows that Delete
    // removes that one alone.
    shotDlgScene(host)->cleanAllSelected();
    first->setSelected(true);
    QTest::keyClick(host.dlg.get(), Qt::Key_Delete, Qt::ControlModifier); // with a modifier: nothing
    EXPECT_EQ(shotDlgScene(host)->drawItemCount(), 2);
    QTest::keyClick(host.dlg.get(), Qt::Key_Delete);
    EXPECT_EQ(shotDlgScene(host)->drawItemCount(), 1);
    // The pointer is compared and not dereferenced, since the removed item may no longer exist.
    for (QGraphicsItem* it : shotDlgScene(host)->items())
        EXPECT_NE(it, first);
}

TEST(ShotDialog, BorderDragsHideTheToolBoxAndItemsPinTheSelection)
{
    ShotHost host(shottest::monitorCapture(1));
    host.show();
    host.dlg->onStartShot(QRect(600, 100, 400, 300));
    QDrawBorderDlg* border = host.dlg->borderDlg();
    QScreenToolBox* box = host.dlg->toolBox();
    ASSERT_TRUE(border->isVisible());
    EXPECT_FALSE(border->testAttribute(Qt::WA_TransparentForMouseEvents));

    // Moving the empty selection: the box hides during the drag and is placed
    // again below the moved selection on release.
    shotDlgHover(border, QPoint(800, 250));
    QTest::mousePress(border, Qt::LeftButton, {}, QPoint(800, 250));
    // Built by hand because a drag step needs the left button in buttons(), while button() is
    // NoButton for a move.
    QMouseEvent move(QEvent::MouseMove, QPoint(750, 250), border->mapToGlobal(QPoint(750, 250)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(border, &move);
    EXPECT_FALSE(box->isVisibleTo(host.dlg.get()));
    // Checked before the release: the 50 px shift to the left has already reached both the
    // dialog's selection and the scene's drawing area.
    EXPECT_EQ(host.dlg->selectRect(), QRect(550, 100, 400, 300));
    EXPECT_EQ(shotDlgScene(host)->getDrawRect(), QRectF(550, 100, 400, 300));
    QTest::mouseRelease(border, Qt::LeftButton, {}, QPoint(750, 250));
    EXPECT_TRUE(box->isVisibleTo(host.dlg.get()));
    // The moved selection ends at column 550 + 400 - 1 = 949, so the box lands at x 367. Its
    // bottom row is unchanged, and so is y 408.
    EXPECT_EQ(box->pos(), QPoint(949 - 582, 408));

    // A drawing tool lets the mouse through the border to the drawing.
    shotDlgDrawRect(host, QPoint(600, 150), QPoint(700, 250));
    EXPECT_TRUE(border->testAttribute(Qt::WA_TransparentForMouseEvents));
    ASSERT_EQ(shotDlgScene(host)->drawItemCount(), 1);
    // Tool off again: the border takes the mouse, but with an item it no longer moves.
    QTest::mouseClick(box->shapePicker()->button(QZVItemKind::Rect), Qt::LeftButton);
    EXPECT_FALSE(border->testAttribute(Qt::WA_TransparentForMouseEvents));
    shotDlgHover(border, QPoint(800, 250));
    QTest::mousePress(border, Qt::LeftButton, {}, QPoint(800, 250));
    // A 100 px pull that would put the left edge at 450 if the selection could still move.
    QMouseEvent move2(QEvent::MouseMove, QPoint(700, 250), border->mapToGlobal(QPoint(700, 250)), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(border, &move2);
    QTest::mouseRelease(border, Qt::LeftButton, {}, QPoint(700, 250));
    EXPECT_EQ(host.dlg->selectRect(), QRect(550, 100, 400, 300));

    // Its handles still resize it, but never into the drawn item.
    shotDlgHover(border, QPoint(949, 250));
    QTest::mousePress(border, Qt::LeftButton, {}, QPoint(949, 250));
    // Pulls the right handle to x 620, inside the item that spans 600 to 700, so the edge has to
    // stop early.
    QMouseEvent shrink(QEvent::MouseMove, QPoint(620, 250), border->mapToGlobal(QPoint(620, 250)), Qt::NoButton,
                       Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(border, &shrink);
    QTest::mouseRelease(border, Qt::LeftButton, {}, QPoint(620, 250));
    const QRect after = host.dlg->selectRect();
    EXPECT_EQ(after.left(), 550);
    // A range and not an exact column: the edge must have moved in from 949 without cutting into
    // the item.
    EXPECT_LT(after.right(), 949);
    EXPECT_GE(after.right(), 699); // the item's last column
}
