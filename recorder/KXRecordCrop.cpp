/*
 * Drives two overlay windows over the recording monitor: one where the record area is drawn,
 * dragged and picked, and one that shows the frame while recording. Calls with Qt coordinates are
 * converted to view space, whose y axis runs upward, and passed to the views; the crop view
 * answers through plain callbacks, which convert back and emit signals. The crop view holds the
 * record rectangle that counts, and the recording view gets a copy. setGeometry() should come
 * before any coordinates are exchanged, since the monitor height used to flip y is taken from it.
 */
#include "KXRecordCrop.h"

#include "QMultiMonitorEnumerator.h"
#include "QZVColorPickerTool.h"
#include "ZvRecordAreaWindow.h"

#include <QDebug>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>

// The four roles: the interactive pair and the recording-frame pair. Each
// window holds its own view, so a pair is one object here.
struct KXRecordCropWindows
{
    ZvRecordAreaWindow* cropWindow = nullptr;
    ZvRecordAreaView* cropView = nullptr;
    ZvRecordAreaWindow* recordingWindow = nullptr;
    ZvRecordAreaView* recordingView = nullptr;
};

namespace {
// Height used to flip y between Qt and view space. Until setGeometry() has stored a valid
// rectangle, the current monitor's height is used instead.
int monitorHeight(const KXRecordCrop* crop)
{
    const QRect m = crop ? crop->monitor() : QRect();
    return m.isValid() ? m.height() : QGlobalCurrentMonitorInfo::GetGeometry().height();
}

// The leading digits of a short piece of text, 0 when there are none.
int leadingInt(const QString& s)
{
    int v = 0;
    for (QChar c : s) {
        if (!c.isDigit())
            break;
        v = v * 10 + c.digitValue();
    }
    return v;
}
} // namespace

// These callbacks receive the KXRecordCrop registered in initCropWindows() as an untyped pointer;
// a null object ends them without a signal.
void SelectAreaRectCallback(QRectF rect, void* object)
{
    if (!object)
        return;
    auto* self = static_cast<KXRecordCrop*>(object);
    emit self->emitSelectAreaRect(KXRecordCrop::viewRectToQt(rect, monitorHeight(self)));
}

void SelectAreaCancelCallback(void* object)
{
    if (object)
        emit static_cast<KXRecordCrop*>(object)->emitSelectAreaCancelled();
}

void SelectRectChangeCallback(QRectF rect, void* object)
{
    if (!object)
        return;
    auto* self = static_cast<KXRecordCrop*>(object);
    emit self->emitRecordRect(KXRecordCrop::viewRectToQt(rect, monitorHeight(self)));
}

void SelectingAreaRectCallback(QRectF rect, void* object)
{
    if (!object)
        return;
    auto* self = static_cast<KXRecordCrop*>(object);
    emit self->emitSelectingAreaRect(KXRecordCrop::viewRectToQt(rect, monitorHeight(self)));
}

void CursorPostionCallback(QPointF pt, void* object)
{
    if (!object)
        return;
    auto* self = static_cast<KXRecordCrop*>(object);
    emit self->emitCursorPos(KXRecordCrop::viewPointToQt(pt, monitorHeight(self)));
}

// Moves the origin from top-left to bottom-left, so the result's y is the rectangle's lower edge.
// With H 1080, a 300x400 rectangle at (100, 200) gets y = 1080 - 200 - 400 = 480.
QRectF KXRecordCrop::qtRectToView(const QRect& r, int H)
{
    return QRectF(r.x(), H - r.y() - r.height(), r.width(), r.height());
}

// Inverse of qtRectToView() for whole numbers; fractions are cut off. QRect's corner constructor
// takes an inclusive bottom-right, hence the - 1: view (100, 480, 300, 400) with H 1080 gives the
// corners (100, 200) and (399, 599), which is 300x400 again.
QRect KXRecordCrop::viewRectToQt(const QRectF& v, int H)
{
    const int left = (int)v.x();
    const int top = (int)(H - v.y() - v.height());
    const int right = left + (int)v.width() - 1;
    const int bottom = top + (int)v.height() - 1;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// A point names a pixel and not an edge, so it flips around H - 1: with H 1080, row 0 maps to 1079
// and row 1079 to 0.
QPointF KXRecordCrop::qtPointToView(const QPoint& p, int H)
{
    return QPointF(p.x(), (H - 1) - p.y());
}

QPoint KXRecordCrop::viewPointToQt(const QPointF& p, int H)
{
    return QPoint((int)p.x(), (int)((H - 1) - p.y()));
}

// bottom() is the last row inside a QRect, so both terms are one less than the edge and the
// difference comes out right. For a 1920x1080 main screen and a 1280x1024 monitor at (1920, 0), Y
// is 1079 - 1023 = 56 and the frame is 1281x1025.
QRectF KXRecordCrop::monitorWindowFrame(const QRect& r, const QRect& S)
{
    const double Y = (S.bottom() - S.top()) - r.bottom();
    return QRectF(r.left(), Y, r.width() + 1, r.height() + 1);
}

// Looks for the first digit from 1 to 9 after the last parenthesis and reads up to two digits
// there. "(Build 20A5364e)" yields 20, and 20 - 9 gives major 11 with minor and patch 0; a value
// under 20 leaves the reported version unchanged.
KXRecordCrop::OsVersion KXRecordCrop::resolveOsVersion(OsVersion reported, const QString& s)
{
    if (!(reported.major == 10 && reported.minor >= 16))
        return reported;
    int start = s.lastIndexOf(QLatin1Char('('));
    // Without a parenthesis the search starts nine characters from the end, and text shorter than
    // 11 characters is not examined.
    if (start < 0) {
        if (s.size() < 11)
            return reported;
        start = s.size() - 10;
    }
    for (int i = start + 1; i < s.size() - 2; ++i) {
        const int d = s.at(i).digitValue();
        if (d < 1 || d > 9)
            continue;
        const int v = leadingInt(s.mid(i, 2));
        if (v < 20)
            return reported;
        OsVersion out;
        out.major = v - 9;
        return out;
    }
    return reported;
}

KXRecordCrop::KXRecordCrop(QObject* parent) : QObject(parent)
{
    initCropWindows();
}

KXRecordCrop::~KXRecordCrop()
{
    if (m_pWindows) {
        // The views come from their windows' view() and are not deleted separately; clearing each
        // pointer first keeps it from dangling while its window is destroyed.
        m_pWindows->cropView = nullptr;
        delete m_pWindows->cropWindow;
        m_pWindows->recordingView = nullptr;
        delete m_pWindows->recordingWindow;
        delete m_pWindows;
    }
}

void KXRecordCrop::initCropWindows()
{
    m_pWindows = new KXRecordCropWindows;
    const QRect s = QGlobalCurrentMonitorInfo::GetMainScreenRect();
    const QRectF frame(0, 0, s.width() + 1, s.height() + 1);

    m_pWindows->cropWindow = new ZvRecordAreaWindow;
    m_pWindows->cropWindow->InitTransparent(true);
    m_pWindows->cropWindow->setFrame(frame);
    m_pWindows->cropView = m_pWindows->cropWindow->view();
    m_pWindows->cropView->setFrameSize(frame.size());
    // Only the crop view gets callbacks, so nothing done in the recording view becomes a signal
    // here. The views keep a raw pointer to this object, which is why the destructor deletes the
    // windows itself.
    m_pWindows->cropView->setAreaRectCallback(SelectAreaRectCallback, this);
    m_pWindows->cropView->setRectChangeCallback(SelectRectChangeCallback, this);
    m_pWindows->cropView->setSelectingAreaRectCallback(SelectingAreaRectCallback, this);
    m_pWindows->cropView->setCursorPositionCallback(CursorPostionCallback, this);
    m_pWindows->cropView->setPickCancelCallback(SelectAreaCancelCallback, this);
    m_pWindows->cropView->setRunOnceDisplay(false);

    // X11 has no window-server version to tell the modes apart: the recording
    // frame is always the second window, which lets every click through.
    m_bTwoWindows = true;
    if (m_bTwoWindows) {
        m_pWindows->recordingWindow = new ZvRecordAreaWindow;
        m_pWindows->recordingWindow->InitTransparent(false);
        m_pWindows->recordingWindow->setFrame(frame);
        m_pWindows->recordingView = m_pWindows->recordingWindow->view();
        m_pWindows->recordingView->setFrameSize(frame.size());
        m_pWindows->recordingView->setRunOnceDisplay(false);
    }
}

void KXRecordCrop::showPointGetRectMode(bool on)
{
    if (m_pWindows->cropView)
        m_pWindows->cropView->setShowPointGetRectMode(on);
}

void KXRecordCrop::setPickPicture(const QImage& picture)
{
    if (m_pWindows->cropWindow)
        m_pWindows->cropWindow->setPickPicture(picture);
}

void KXRecordCrop::takePickPicture()
{
    if (m_pWindows->cropWindow)
        m_pWindows->cropWindow->takePickPicture();
}

void KXRecordCrop::confirmPointGetRect()
{
    if (m_pWindows->cropView)
        m_pWindows->cropView->keyConfirm();
}

void KXRecordCrop::cancelPointGetRect()
{
    if (m_pWindows->cropView)
        m_pWindows->cropView->keyCancel();
}

bool KXRecordCrop::takeMagnifierEvent(QZVColorPickerTool* magnifier, QEvent* event)
{
    if (!magnifier || !event)
        return false;
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseMove || type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) {
        // In the space of the monitor the pick covers.
        auto* me = static_cast<QMouseEvent*>(event);
        // Only the local position is rebuilt, as the monitor-relative point SetMouseEvent()
        // expects: a pointer at screen (2000, 50) on a monitor at (1920, 0) becomes (80, 50).
        QMouseEvent forwarded(type, me->screenPos() - QPointF(m_monitor.topLeft()), me->windowPos(), me->screenPos(),
                              me->button(), me->buttons(), me->modifiers());
        SetMouseEvent(&forwarded);
        // The pick ends on the release: the grabs go with the magnifier.
        if (type == QEvent::MouseButtonRelease)
            magnifier->stopPick();
        // Only the press is reported as taken. Moves and the release return false even though the
        // view has already been given them.
        return type == QEvent::MouseButtonPress;
    }
    if (type != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // The magnifier stops before the pick is confirmed, so whatever the confirmation sets off
        // runs after its grabs are gone.
        magnifier->stopPick();
        confirmPointGetRect();
        return true;
    }
    if (key == Qt::Key_Escape) {
        magnifier->stopPick();
        cancelPointGetRect();
        return true;
    }
    return false;
}

void KXRecordCrop::showStartRecordMode(bool on)
{
    // Stored before the windows change, because show() and winId() choose their window by it.
    m_bStartRecordMode = on;
    KXRecordCropWindows* w = m_pWindows;
    if (!m_bTwoWindows) {
        if (w->cropView)
            w->cropView->setShowStartRecordMode(on);
        return;
    }
    if (on) {
        setCropWinHidden(true);
        setRecordingWinHidden(false);
    } else {
        setCropWinHidden(false);
        setRecordingWinHidden(true);
    }
    if (w->recordingView) {
        // The user edits the area in the crop view, so its rectangle is copied over at each
        // switch; otherwise the frame could show an outdated area.
        w->recordingView->setRecordRect(w->cropView ? w->cropView->recordRect() : QRectF());
        w->recordingView->setShowStartRecordMode(on);
    }
}

void KXRecordCrop::showPauseRecordMode(bool on)
{
    ZvRecordAreaView* v = m_bTwoWindows ? m_pWindows->recordingView : m_pWindows->cropView;
    if (v)
        v->setShowPauseRecordMode(on);
}

void KXRecordCrop::setHidden(bool hidden)
{
    if (hidden)
        hide();
    else
        show();
}

void KXRecordCrop::hide()
{
    m_bHidden = true;
    // Both windows go, whichever is showing, while show() brings back only the one that fits the
    // current mode.
    for (ZvRecordAreaWindow* win : {m_pWindows->cropWindow, m_pWindows->recordingWindow}) {
        if (!win)
            continue;
        win->orderOut();
        win->view()->setRunOnceDisplay(false);
    }
}

void KXRecordCrop::show()
{
    m_bHidden = false;
    ZvRecordAreaWindow* win =
        (m_bTwoWindows && m_bStartRecordMode) ? m_pWindows->recordingWindow : m_pWindows->cropWindow;
    if (!win)
        return;
    win->orderFront();
    win->view()->setRunOnceDisplay(false);
    win->setNeedsDisplay();
}

void KXRecordCrop::setCropWinHidden(bool hidden)
{
    ZvRecordAreaWindow* win = m_pWindows->cropWindow;
    if (!win)
        return;
    if (hidden) {
        win->orderOut();
        win->view()->setRunOnceDisplay(false);
    } else {
        win->orderFront();
        win->view()->setRunOnceDisplay(false);
        win->setNeedsDisplay();
    }
}

void KXRecordCrop::setRecordingWinHidden(bool hidden)
{
    ZvRecordAreaWindow* win = m_pWindows->recordingWindow;
    if (!win)
        return;
    if (hidden) {
        win->orderOut();
        win->view()->setRunOnceDisplay(false);
    } else {
        win->orderFront();
        win->view()->setRunOnceDisplay(false);
        win->setNeedsDisplay();
    }
}

void KXRecordCrop::setRecordRect(QPoint pt, QSize sz)
{
    setRecordRect(pt.x(), pt.y(), sz.width(), sz.height());
}

void KXRecordCrop::setRecordRect(int x, int y, int w, int h)
{
    const QRectF v = qtRectToView(QRect(x, y, w, h), monitorHeight(this));
    // Both views are set to the same rectangle here, while getRecordRect() reads the crop view
    // alone.
    for (ZvRecordAreaView* view : {m_pWindows->cropView, m_pWindows->recordingView})
        if (view)
            view->setRecordRect(v);
}

QRect KXRecordCrop::getRecordRect()
{
    if (!m_pWindows->cropView)
        return QRect();
    return viewRectToQt(m_pWindows->cropView->recordRect(), monitorHeight(this));
}

void KXRecordCrop::setKeepScale(bool keep)
{
    if (m_pWindows->cropView)
        m_pWindows->cropView->setKeepScaleResize(keep);
}

void KXRecordCrop::setArrowImage(QString path)
{
    if (m_pWindows->cropView)
        m_pWindows->cropView->setArrowImageForPath(path);
}

void KXRecordCrop::SetCursorImage(QString path)
{
    if (m_pWindows->cropView)
        m_pWindows->cropView->setCursorImageForPath(path);
}

void KXRecordCrop::setFrameColor(QColor color)
{
    // Rebuilds the colour from its 8-bit channels, so finer steps are reduced to whole values from
    // 0 to 255, the form getFrameColor() returns.
    const QColor c = QColor::fromRgbF(color.red() / 255.0, color.green() / 255.0, color.blue() / 255.0,
                                      color.alpha() / 255.0);
    for (ZvRecordAreaView* view : {m_pWindows->cropView, m_pWindows->recordingView})
        if (view)
            view->setFrameColor(c);
}

QColor KXRecordCrop::getFrameColor()
{
    if (!m_pWindows->cropView)
        return QColor(0, 0, 255, 255);
    // Truncated like the components themselves; the tiny bias keeps a colour
    // set from whole numbers from losing one to the division by 255.
    const QColor c = m_pWindows->cropView->frameColor();
    auto ch = [](double f) { return (int)(f * 255 + 1e-6); };
    return QColor(ch(c.redF()), ch(c.greenF()), ch(c.blueF()), ch(c.alphaF()));
}

void KXRecordCrop::setGeometry(QRect r)
{
    // monitorHeight() and takeMagnifierEvent() use this rectangle's size and origin from now on.
    m_monitor = r;
    const QRect S = QGlobalCurrentMonitorInfo::GetMainScreenRect();
    const QRectF frame = monitorWindowFrame(r, S);
    // The monitor's true size at the frame's position, without the extra point: 1280x1024 where
    // the frame is 1281x1025.
    const QRectF monitor(r.left(), frame.y(), r.width(), r.height());
    const QRectF main(0, 0, S.width(), S.height());
    for (ZvRecordAreaWindow* win : {m_pWindows->cropWindow, m_pWindows->recordingWindow}) {
        if (!win)
            continue;
        win->setFrame(frame);
        ZvRecordAreaView* v = win->view();
        v->setFrameSize(frame.size());
        v->SetMainScreenRect(main);
        v->setCurrentMonitorRect(monitor);
        // Called once the new frame size and both screen rectangles are in the view, so that they
        // already describe the new monitor.
        v->FixSelectedRect();
        v->setRunOnceDisplay(false);
        win->setNeedsDisplay();
    }
}

void KXRecordCrop::SetMouseEvent(QMouseEvent* e)
{
    ZvRecordAreaView* v = m_pWindows->cropView;
    if (!v || !e)
        return;
    const QPoint local((int)std::round(e->localPos().x()), (int)std::round(e->localPos().y()));
    const QPointF p = qtPointToView(local, monitorHeight(this));
    switch (e->type()) {
    case QEvent::MouseMove:
        // Picking reads the window under the last sampled pointer: sampled
        // now, as the window's own moves do, so the offer never lags behind.
        if (v->showPointGetRectMode())
            v->cursorTimerTick();
        v->CropMove(p);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        // The view is given 0 for the left and 1 for the right button; a press or release of
        // another button is dropped.
        int button = -1;
        if (e->button() == Qt::LeftButton)
            button = 0;
        else if (e->button() == Qt::RightButton)
            button = 1;
        if (button < 0)
            return;
        if (e->type() == QEvent::MouseButtonPress)
            v->mouseDown(p, button);
        else
            v->mouseUp(p, button);
        break;
    }
    default:
        break;
    }
}

// The answer changes with showStartRecordMode(), so a caller that leaves the window out of
// captures has to ask again after a switch.
quintptr KXRecordCrop::winId()
{
    ZvRecordAreaWindow* win = (m_bTwoWindows && m_bStartRecordMode) ? m_pWindows->recordingWindow
                                                                     : m_pWindows->cropWindow;
    return win ? win->nativeId() : 0;
}

void KXRecordCrop::OnFlick()
{
    qDebug() << "KXRecordCrop::OnFlick()";
    if (m_pWindows->recordingView)
        m_pWindows->recordingView->StartFlick();
}

#include "moc_KXRecordCrop.cpp"
