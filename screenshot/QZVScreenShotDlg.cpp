/*
 * Shows a frozen screen image in a frameless window, lets the user adjust a selection and draw
 * inside it, and turns the result into a file or a clipboard image. The image comes in through
 * setScreenImage, then onStartShot sets the area, shows the border and tool box and takes the
 * keyboard. From then on the border's signals update m_selectRect and the scene's draw rectangle,
 * which getScreenShot later reads. Moving the border is switched off while drawing or while
 * annotations exist. Save and copy share getScreenShot, and a failed save does not emit
 * emitScreenShotFinished.
 */
#include "QZVScreenShotDlg.h"
#include "ZvSafeWrite.h"

#include "KXLogFile.h"
#include "QBaseImageDraw.h"
#include "QDrawBorderDlg.h"
#include "QIAnyUtil.h"
#include "QProjectSetting.h"
#include "QScreenToolBox.h"
#include "QScreenToolBoxCtr.h"
#include "QZVMessageBox.h"
#include "QZVScreenDrawManager.h"
#include "QZVScreenDrawWidget.h"
#include "ZvBackdrop.h"
#include "ZvDevicePixels.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QUndoStack>
#include <QWindow>

#include <cmath>

namespace {
const int kShotToolBoxWidth = 580;
const int kShotToolBoxHeight = 80;
// How long the dialog keeps asking for the keyboard while the X server
// refuses the grab (the window is not viewable yet).
const int kShotGrabTries = 40;

// The virtual desktop's size with its corner put at the origin: two 1920x1080 monitors side by
// side give 0,0 and 3840x1080. With no primary screen, one 1920x1080 monitor is assumed.
QRect shotDesktopRect()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect virt = screen ? screen->virtualGeometry() : QRect(0, 0, 1920, 1080);
    return QRect(0, 0, virt.width(), virt.height());
}
} // namespace

QZVScreenShotDlg::QZVScreenShotDlg(QWidget* parent)
    : QDialog(parent)
{
    // Set first, because size() and rect() further down give the children their size.
    setGeometry(shotDesktopRect());
    // Unmanaged, so it covers the monitor whatever the window manager does;
    // it takes the keyboard itself while shown (see takeKeyboard).
    setWindowFlags(Qt::Tool | Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Must follow setWindowFlags, which replaces the whole set of flags and would drop this one.
    setWindowFlag(Qt::NoDropShadowWindowHint, true);
    setAttribute(Qt::WA_TranslucentBackground);

    m_drawWidget = new QZVScreenDrawWidget(this);
    m_border = new QDrawBorderDlg(this);
    m_toolBox = new QScreenToolBox(QScreenToolBox::ScreenShotTool, this);
    m_toolBox->setFixedSize(kShotToolBoxWidth, kShotToolBoxHeight);
    m_toolBox->hide();
    // Created without a parent, so the destructor deletes it, after the tool box and the drawing
    // widget that both hold it.
    m_ctrl = new QScreenToolBoxCtr();
    m_toolBox->setScreenShotCtrl(m_ctrl);
    m_drawWidget->setScreenShotCtrl(m_ctrl);
    m_ctrl->setDrawWidget(m_drawWidget);

    if (QZVScreenDrawManager* manager = m_drawWidget->drawManager()) {
        if (QZVScreenDrawCursors* cursors = manager->getDrawCursors())
            cursors->setCursor(QZVScreenDrawCursors::DrawCursor, QCursor(Qt::ArrowCursor));
    }

    m_border->hide();
    QZVScreenDrawScene* scene = m_drawWidget->drawScene();
    connect(m_toolBox, &QScreenToolBox::emitDrawShapeChanged, scene, &QZVScreenDrawScene::createItemTypeChange);
    connect(m_toolBox, &QScreenToolBox::emitOnBtnSaveFile, this, &QZVScreenShotDlg::OnBtnSaveFile);
    connect(m_toolBox, &QScreenToolBox::emitOnBtnClose, this, &QZVScreenShotDlg::emitScreenShotFinished);
    connect(m_toolBox, &QScreenToolBox::emitOnBtnSaveClip, this, &QZVScreenShotDlg::OnBtnCopyClip);
    connect(m_ctrl, &QZVScreenDrawProEditorCtrl::emitDrawEnable, this, &QZVScreenShotDlg::setDrawEnable);
    connect(scene, &QZVScreenDrawScene::emitItemCountChange, this, &QZVScreenShotDlg::OnItemCountChange);

    // One stack serves both the scene and the tool box, so undo in the box acts on the scene's
    // changes.
    m_undoStack = new QUndoStack(this);
    scene->setUndoStack(m_undoStack);
    m_drawWidget->resize(size());
    m_border->setGeometry(rect());
    scene->setIsEditPicture(true);
    m_toolBox->setUndoStack(m_undoStack);

    connect(m_border, &QDrawBorderDlg::emitBorderRect, this, &QZVScreenShotDlg::borderChange);
    connect(m_border, &QDrawBorderDlg::emitPressMove, this, &QZVScreenShotDlg::OnStartChangeBorder);
    connect(m_border, &QDrawBorderDlg::emitMovedOrChanged, this, &QZVScreenShotDlg::OnEndChangeBorder);
}

QZVScreenShotDlg::~QZVScreenShotDlg()
{
    // A grab keeps key presses from the other programs, so it is given back before anything is
    // torn down.
    if (m_keyboardGrabbed && windowHandle())
        windowHandle()->setKeyboardGrabEnabled(false);
    // Goes before the drawing widget, so commands that refer to scene items are destroyed while
    // the scene still exists.
    delete m_undoStack;
    m_undoStack = nullptr;
    // The tool box outlives the drawing widget as a child; it must not reach
    // the controller or the stack afterwards.
    delete m_toolBox;
    m_toolBox = nullptr;
    delete m_drawWidget;
    m_drawWidget = nullptr;
    delete m_screenImage;
    m_screenImage = nullptr;
    delete m_ctrl;
    m_ctrl = nullptr;
}

void QZVScreenShotDlg::setScreenImage(const QImage& image)
{
    // The dialog owns one heap copy at a time; the previous capture is freed here and the last one
    // in the destructor.
    delete m_screenImage;
    // Opaque, so a compositor shows the picture and not a blend with the live screen.
    m_screenImage = new QImage(ZvBackdrop::opaque(image));
    update();
}

// Only stores the rectangle. The border and the scene learn of a new area through onStartShot and
// borderChange.
void QZVScreenShotDlg::setSelectRect(const QRect& rect)
{
    m_selectRect = rect;
}

void QZVScreenShotDlg::onStartShot(const QRect& rect)
{
    // Set before the calls below: OnEndChangeBorder places the tool box by it and setDrawEnable
    // copies it into the scene.
    m_selectRect = rect;
    m_border->setBorderRect(rect.topLeft(), rect.size());
    m_border->show();
    update();
    OnEndChangeBorder();
    setDrawEnable(false);
    // The area picker held the keyboard until now.
    takeKeyboard();
}

// Cuts the selection out of the capture at full resolution and renders the annotations over it.
// The result stays null when there is no capture or no scene, so callers test for that.
void QZVScreenShotDlg::getScreenShot(QImage& out)
{
    out = QImage();
    QZVScreenDrawScene* scene = m_drawWidget ? m_drawWidget->drawScene() : nullptr;
    if (!m_screenImage || m_screenImage->isNull() || !scene)
        return;
    const QRectF area = scene->getDrawRect();
    const QRect r(qRound(area.x()), qRound(area.y()), qRound(area.width()), qRound(area.height()));
    // The dialog covers the captured monitor, so image size over dialog size
    // is the capture's pixel ratio, fractional ones included.
    const QSize logical = size().isEmpty() ? shotDesktopRect().size() : size();
    // A 2880 pixel wide capture in a 1920 wide dialog gives 1.5, so a selection at 100,50 of
    // 400x300 is cut from 150,75 with 600x450 pixels.
    const double sx = double(m_screenImage->width()) / qMax(1, logical.width());
    const double sy = double(m_screenImage->height()) / qMax(1, logical.height());
    const QRect source(int(std::lround(r.x() * sx)), int(std::lround(r.y() * sy)), int(std::lround(r.width() * sx)),
                       int(std::lround(r.height() * sy)));
    out = m_screenImage->copy(source);
    if (out.isNull())
        return;
    // With a ratio of 1 the painter's units are image pixels, which the target rectangle of the
    // render below relies on.
    out.setDevicePixelRatio(1.0);
    // QPainter cannot draw on every image format, indexed ones for example, so whatever is not one
    // of these three is converted first.
    if (out.format() != QImage::Format_RGB32 && out.format() != QImage::Format_ARGB32
        && out.format() != QImage::Format_ARGB32_Premultiplied)
        out = out.convertToFormat(QImage::Format_ARGB32_Premultiplied);

    // Deselected before rendering, so that marks of a selected item do not end up in the picture.
    scene->cleanAllSelected();
    m_drawWidget->repaint();
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Maps the selection in dialog units onto all of the image, so annotations grow by the same
    // ratio as the capture: 400x300 units fill 600x450 pixels.
    scene->render(&painter, QRectF(0, 0, out.width(), out.height()), QRectF(r), Qt::KeepAspectRatio);
}

// Runs on each change the border reports, keeping the scene's draw rectangle equal to the
// selection and repainting the dimmed surroundings.
void QZVScreenShotDlg::borderChange(QRect rect)
{
    m_selectRect = rect;
    m_drawWidget->drawScene()->setDrawRect(QRectF(m_selectRect));
    m_drawWidget->show();
    update();
}

void QZVScreenShotDlg::setDrawEnable(bool bDraw)
{
    QZVScreenDrawScene* scene = m_drawWidget->drawScene();
    scene->setDrawRect(QRectF(m_selectRect));
    scene->setDrawEnable(bDraw);
    // Switching drawing off does not unlock the border here. OnItemCountChange does that, and only
    // once no item is left.
    if (bDraw)
        m_border->setMoveEnable(false);
    m_border->setMousePierce(bDraw);
}

void QZVScreenShotDlg::OnItemCountChange(int count)
{
    // Annotations pin the selection in place; removing the last one frees the border and also
    // drops the chosen tool.
    m_border->setMoveEnable(count == 0);
    if (count == 0)
        m_toolBox->cleanShapeSelected();
}

void QZVScreenShotDlg::OnStartChangeBorder()
{
    QZVScreenDrawScene* scene = m_drawWidget->drawScene();
    scene->cleanAllSelected();
    m_drawWidget->repaint();
    // Hands the border the area the items occupy as its minimum, so the selection should not
    // shrink past existing annotations. The tool box stays hidden until OnEndChangeBorder places
    // it again.
    m_border->setBorderMinRect(scene->itemsRect(true).toRect());
    m_toolBox->hide();
}

void QZVScreenShotDlg::OnEndChangeBorder()
{
    // The dialog covers every monitor; the box goes on the one that holds
    // most of the selection, as it would on that monitor alone.
    QRect screen = rect();
    QList<zvpixels::Monitor> monitors;
    for (const zvpixels::Monitor& m : zvpixels::monitors()) {
        if (m.geometry.intersects(geometry()))
            monitors.append(m);
    }
    // Monitors are in desktop coordinates and the selection in the dialog's, hence the shift by
    // pos() here and back below. With a single monitor the dialog's own rectangle is used.
    const int on = monitors.size() > 1 ? zvpixels::monitorFor(monitors, m_selectRect.translated(pos())) : -1;
    if (on >= 0)
        screen = monitors[on].geometry.translated(-pos()) & rect();
    const int w = m_toolBox->width();
    const int h2 = kShotToolBoxHeight / 2;
    const int ty = m_selectRect.top(), by = m_selectRect.bottom(), rx = qMin(m_selectRect.right(), screen.right());
    // Tries below the selection, then above it, then the screen's top right corner. On one
    // 1920x1080 screen h2 is 40: a selection ending at 1000 leaves 79, more than 49, so the box
    // goes to y 1009. One from 500 to 1040 leaves only 39 but has 500 above, more than 64, so y is
    // 460. A full-screen selection fits neither and gives 1337,30.
    QPoint at;
    if (screen.bottom() - by > h2 + 9)
        at = QPoint(rx - w - 2, by + 9);
    else if (ty - screen.top() > h2 + 24)
        at = QPoint(rx - w - 2, ty - h2);
    else
        at = QPoint(screen.right() + 1 - w - 3, screen.top() + 30);
    // Not clamped at the screen's edge: near the left edge the box may stick
    // out, and can be dragged. It stays off a monitor beside this one.
    if (screen.left() > 0)
        at.setX(qMax(at.x(), screen.left()));
    // Comes after the left limit, so on a monitor narrower than the box the right edge wins.
    if (screen.right() < width() - 1)
        at.setX(qMin(at.x(), screen.right() + 1 - w));
    m_toolBox->move(at);
    m_toolBox->show();
    m_toolBox->raise();
}

void QZVScreenShotDlg::OnBtnSaveFile()
{
    QString format;
    QString folder;
    if (const QProjectSetting* s = QProjectSetting::installed()) {
        format = s->q_general.strSnapshotFormat;
        folder = s->q_outputpath.strSnapshotOPath;
    }
    const QString path = QIAnyUtil::GetSnapshotPath(folder, QStringLiteral("ScreenCapture"), format);
    QImage image;
    getScreenShot(image);
    // An empty format lets the writer take it from the suffix. Written by the one write
    // road: whole under its name or not at all, with the reason when it fails.
    const QByteArray fmt = format.toLatin1();
    QString reason;
    // An empty path or a null image never reaches the writer; reason then stays empty and the user
    // sees the short message.
    const bool saved = !path.isEmpty() && !image.isNull() &&
                       ZvSafeWrite::saveImage(image, path, fmt.isEmpty() ? nullptr : fmt.constData(), 100, &reason);
    if (saved) {
        emit emitSaveFileFinish(path);
        emit emitScreenShotFinished();
        return;
    }
    KXLog("Error: [Screenshot] saving '%s' failed: %s", qPrintable(path), qPrintable(reason));
    // The keyboard goes to the box while it shows.
    const bool hadGrab = m_keyboardGrabbed;
    if (hadGrab && windowHandle())
        windowHandle()->setKeyboardGrabEnabled(false);
    m_keyboardGrabbed = false;
    // The dialog may be destroyed while the message is up. The pointer then turns null, and the
    // check after the box stops before touching a member.
    QPointer<QZVScreenShotDlg> alive(this);
    const QString message = reason.isEmpty() ? tr("Export failed!")
                                             : tr("Export failed!") + "\n" + reason + "\n" + tr("File: %1").arg(path);
    QZVMessageBox::ShowMessage(this, message, QStringLiteral("Zenvora Screen Recorder"),
                               QZVMessageBox::ErrorIcon, QFlags<QZVMessageBox::ButtonStyle>(9));
    if (alive && hadGrab && isVisible())
        takeKeyboard();
}

void QZVScreenShotDlg::OnBtnCopyClip()
{
    QImage image;
    getScreenShot(image);
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setImage(image, QClipboard::Clipboard);
    emit emitCopyClipFinish();
    emit emitScreenShotFinished();
}

void QZVScreenShotDlg::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) && event->modifiers() == Qt::NoModifier)
        m_toolBox->OnActDelete();
    // Swallowed here, because QDialog would close on Escape and press a default button on Enter.
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void QZVScreenShotDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // No layout manages these two, so they are stretched over the dialog by hand.
    m_drawWidget->setGeometry(rect());
    m_border->setGeometry(rect());
}

void QZVScreenShotDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_screenImage && !m_screenImage->isNull()) {
        QBaseImageDraw::drawImage(painter, rect(), QRect(0, 0, m_screenImage->width() / 2, m_screenImage->height() / 2),
                                  *m_screenImage);
    }
    if (m_border->isVisible()) {
        painter.setPen(Qt::NoPen);
        QPainterPath outside;
        // Under the odd-even rule the selection lies inside both rectangles and stays unfilled, so
        // only its surroundings are darkened.
        outside.setFillRule(Qt::OddEvenFill);
        outside.addRect(rect());
        outside.addRect(m_selectRect);
        painter.fillPath(outside, QColor(0, 0, 0, 128));
        // Nearly invisible, but the selection still takes the mouse.
        painter.fillRect(m_selectRect, QColor(0, 0, 0, 1));
    }
}

void QZVScreenShotDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    QPointer<QZVScreenShotDlg> self(this);
    // Waits for the event loop to run again, since the window may not be ready for a grab while it
    // is still being shown.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->takeKeyboard();
    });
}

void QZVScreenShotDlg::hideEvent(QHideEvent* event)
{
    if (m_keyboardGrabbed && windowHandle())
        windowHandle()->setKeyboardGrabEnabled(false);
    // Cleared so that the next show grabs again; takeKeyboard returns early while it is set.
    m_keyboardGrabbed = false;
    QDialog::hideEvent(event);
}

void QZVScreenShotDlg::takeKeyboard()
{
    // An unmanaged window never gets the focus from the window manager: take
    // it, and hold the keyboard so text items, Delete and Ctrl+Z work.
    if (!isVisible() || m_keyboardGrabbed)
        return;
    activateWindow();
    QWindow* window = windowHandle();
    // The grab is made on X11 alone; elsewhere activating the window is all that is done.
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    m_keyboardGrabbed = window->setKeyboardGrabEnabled(true);
    if (m_keyboardGrabbed)
        return;
    // The timer is made once and reused. It asks every 50 ms for up to 40 tries, about two
    // seconds, and stops early when the grab succeeds or the dialog is hidden.
    if (!m_grabRetry) {
        m_grabRetry = new QTimer(this);
        m_grabRetry->setInterval(50);
        connect(m_grabRetry, &QTimer::timeout, this, [this] {
            if (!isVisible() || m_keyboardGrabbed || ++m_grabTries > kShotGrabTries) {
                m_grabRetry->stop();
                return;
            }
            activateWindow();
            if (windowHandle())
                m_keyboardGrabbed = windowHandle()->setKeyboardGrabEnabled(true);
        });
    }
    // Each new round starts with its full number of tries.
    m_grabTries = 0;
    m_grabRetry->start();
}

#include "moc_QZVScreenShotDlg.cpp"
