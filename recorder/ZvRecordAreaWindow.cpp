#include "ZvRecordAreaWindow.h"

#include "QMultiMonitorEnumerator.h"
#include "QWindowEnumerator.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>

ZvRecordAreaWindow::ZvRecordAreaWindow(QWidget* parent) : ZvTransparentWindow(1, parent), m_view(this)
{
    m_recordTimer.setInterval(50);
    m_flickTimer.setInterval(100);
    m_cursorTimer.setInterval(20);
    connect(&m_recordTimer, &QTimer::timeout, this, [this] { m_view.recordTimerTick(); });
    connect(&m_flickTimer, &QTimer::timeout, this, [this] { m_view.flickTimerTick(); });
    connect(&m_cursorTimer, &QTimer::timeout, this, [this] { m_view.cursorTimerTick(); });
    // The input shape is what is painted: a blank after each drag would let
    // the next click on the frame fall through to the window beneath.
    m_view.setBlankAfterDrag(false);
    const QRect s = QGlobalCurrentMonitorInfo::GetMainScreenRect();
    const QRectF main(0, 0, s.width(), s.height());
    m_view.setCurrentMonitorRect(main);
    m_view.SetMainScreenRect(main);
}

ZvRecordAreaWindow::~ZvRecordAreaWindow() = default;

ZvViewPaintOps ZvRecordAreaWindow::viewPaint(const QRectF& dirty, bool sideEffects)
{
    return m_view.paint(dirty, sideEffects);
}

QPointF ZvRecordAreaWindow::viewPoint(const QMouseEvent* e) const
{
    return widgetToView(QPointF(e->pos()));
}

void ZvRecordAreaWindow::mousePressEvent(QMouseEvent* e)
{
    QWidget::mousePressEvent(e);
    if (e->button() == Qt::LeftButton) {
        // The edge or handle under the press is read from the press itself:
        // Qt sends no move to where it last saw the pointer, so a window that
        // appeared under a resting pointer, or a move lost on a busy machine,
        // would otherwise leave the drag without a grip.
        if (!m_view.mousePress() && !m_view.showPointGetRectMode() && !m_view.showStartRecordMode())
            m_view.CropMove(viewPoint(e));
        m_view.mouseDown(viewPoint(e), 0);
    }
    else if (e->button() == Qt::RightButton)
        m_view.mouseDown(viewPoint(e), 1);
}

void ZvRecordAreaWindow::mouseReleaseEvent(QMouseEvent* e)
{
    QWidget::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton)
        m_view.mouseUp(viewPoint(e), 0);
}

void ZvRecordAreaWindow::mouseMoveEvent(QMouseEvent* e)
{
    QWidget::mouseMoveEvent(e);
    // Picking reads the window under the last sampled pointer: sample it now
    // so the offer never lags behind the event.
    if (m_view.showPointGetRectMode())
        m_view.cursorTimerTick();
    m_view.CropMove(viewPoint(e));
}

void ZvRecordAreaWindow::leaveEvent(QEvent* e)
{
    QWidget::leaveEvent(e);
    // The clear inside lets the pointer through: nothing is grabbed there.
    if (!m_view.mousePress() && !m_view.showPointGetRectMode() && m_view.cursorState() != 0)
        m_view.setCursorType(0);
}

void ZvRecordAreaWindow::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape && m_view.showPointGetRectMode()) {
        m_view.keyCancel();
        return;
    }
    ZvTransparentWindow::keyPressEvent(e);
}

void ZvRecordAreaWindow::viewNeedsDisplay()
{
    update();
}

void ZvRecordAreaWindow::viewNeedsDisplayInRects(const QVector<QRectF>& rects)
{
    requestViewRects(rects);
}

void ZvRecordAreaWindow::viewScheduleDeferredDisplay()
{
    scheduleDeferredDisplay([this] { m_view.setRunOnceDisplay(true); });
}

void ZvRecordAreaWindow::viewSetCursor(int shape)
{
    if (shape == m_cursorShape && shape != ZvCursorPicker)
        return;
    m_cursorShape = shape;
    switch (shape) {
    case 1:
    case 5: setCursor(Qt::SizeHorCursor); break;
    case 3:
    case 7: setCursor(Qt::SizeVerCursor); break;
    case 2:
    case 6: setCursor(Qt::SizeFDiagCursor); break;
    case 4:
    case 8: setCursor(Qt::SizeBDiagCursor); break;
    case 9: setCursor(Qt::OpenHandCursor); break;
    case ZvCursorPicker: {
        const QImage& img = m_view.cursorImage();
        if (img.isNull())
            setCursor(Qt::ArrowCursor);
        else
            setCursor(QCursor(QPixmap::fromImage(img), img.width() / 2, img.height() / 2));
        break;
    }
    default: setCursor(Qt::ArrowCursor); break;
    }
}

void ZvRecordAreaWindow::viewSetTimer(ZvViewTimer timer, bool running)
{
    QTimer* t = timer == ZvViewTimer::Record ? &m_recordTimer : timer == ZvViewTimer::Flick ? &m_flickTimer
                                                                                           : &m_cursorTimer;
    if (running && !t->isActive())
        t->start();
    else if (!running)
        t->stop();
}

QPointF ZvRecordAreaWindow::viewPointerLocation()
{
    // Global coordinates with the main screen's top-left as origin.
    const QRect s = QGlobalCurrentMonitorInfo::GetMainScreenRect();
    return QPointF(QCursor::pos() - s.topLeft());
}

void ZvRecordAreaWindow::takePickPicture()
{
    m_pickPicture = QImage();
    ZvBackdrop picture;
    if (picture.grabIfNeeded(QRect(mapToGlobal(QPoint(0, 0)), size()), ZvBackdrop::ownWindows()))
        m_pickPicture = picture.image();
}

void ZvRecordAreaWindow::viewPickModeChanged(bool on)
{
    // Picking dims the whole screen: without a compositor that is a picture of it.
    if (on)
        useBackdrop(m_pickPicture);
    else
        dropBackdrop();
    m_pickPicture = QImage();
}

QList<QRectF> ZvRecordAreaWindow::viewWindowList()
{
    QWindowEnumerator e;
    e.SetFilterRegs(QWindowEnumerator::FilterRegs(QWindowEnumerator::FilterOffScreen |
                                                  QWindowEnumerator::FilterLayerAlpha));
    const QRect s = QGlobalCurrentMonitorInfo::GetMainScreenRect();
    QList<QRectF> out;
    for (const QRect& r : e.EnumerateWindowBounds())
        out.append(QRectF(r.translated(-s.topLeft())));
    return out;
}

#include "moc_ZvRecordAreaWindow.cpp"
