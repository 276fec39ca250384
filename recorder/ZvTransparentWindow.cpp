/*
 * Shows a view's paint operations in a frameless overlay and keeps the window's input and visible
 * shapes in step with them. An operation list is asked for on each paint, flipped from bottom-up
 * to widget space and drawn, either straight onto the window or through a layer laid over a
 * backdrop picture. After drawing, the shapes are worked out from a second list covering the whole
 * view. Whatever may make the applied shapes stale clears m_shapesKnown, so the next pass sends
 * them again even if they compare equal. Compositor changes re-enter through orderFront.
 */
#include "ZvTransparentWindow.h"

#include "QBaseImageDraw.h"
#include "QMultiMonitorEnumerator.h"
#include "ZvCompositor.h"
#include "ZvNativeWindow.h"
#include "ZvWindowShape.h"

#include <QBitmap>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace {
// Holds each live overlay in construction order: the constructor appends and the destructor
// removes, so restack never meets a dangling pointer.
QList<ZvTransparentWindow*>& overlays()
{
    static QList<ZvTransparentWindow*> list;
    return list;
}

QVector<QRect> rectsOf(const QRegion& r)
{
    QVector<QRect> out;
    for (const QRect& x : r)
        out.append(x);
    return out;
}
} // namespace

ZvTransparentWindow::ZvTransparentWindow(int level, QWidget* parent) : QWidget(parent), m_level(level)
{
    overlays().append(this);
    setAttribute(Qt::WA_TranslucentBackground, true);
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setAttribute(Qt::WA_NoSystemBackground, true);
    setAutoFillBackground(false);
    InitTransparent(true);
    // A compositor that starts or stops changes what may show: shown
    // overlays work their shapes out again.
    connect(ZvCompositor::instance(), &ZvCompositor::activeChanged, this, [this](bool active) {
        if (active)
            dropBackdrop();
        // Goes by m_orderedIn and not isVisible, so an overlay that orderFront had to hide for
        // lack of a compositor appears once one starts.
        if (m_orderedIn)
            orderFront();
    });
}

ZvTransparentWindow::~ZvTransparentWindow()
{
    if (m_grabbing)
        releaseMouse();
    overlays().removeAll(this);
}

void ZvTransparentWindow::InitTransparent(bool takesMouse)
{
    m_takesMouse = takesMouse;
    Qt::WindowFlags f = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                        Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint;
    if (!takesMouse)
        f |= Qt::WindowTransparentForInput;
    // Qt hides a shown widget when its window flags change, so a caller that does this on a
    // visible overlay has to order it to the front again.
    setWindowFlags(f);
    setMouseTracking(takesMouse);
    m_shapesKnown = false;
}

void ZvTransparentWindow::setFrame(const QRectF& screenFrame)
{
    m_frame = screenFrame;
    const QRect s = QGlobalCurrentMonitorInfo::GetMainScreenRect();
    const int w = (int)screenFrame.width(), h = (int)screenFrame.height();
    const int x = s.left() + (int)screenFrame.x();
    const int y = s.top() + ZvNativeWindow::fromBottomLeftY((int)screenFrame.y(), h, s.height());
    setGeometry(x, y, w, h);
    m_shapesKnown = false;
    update();
}

quintptr ZvTransparentWindow::nativeId()
{
    return (quintptr)winId();
}

void ZvTransparentWindow::orderFront()
{
    m_orderedIn = true;
    m_composited = ZvWindowShape::compositorActive();
    m_shapesKnown = false;
    // m_orderedIn stays true on this path; only orderOut withdraws the wish to be shown.
    if (!m_composited && !showsWithoutCompositor()) {
        // A translucent window without a compositor would be a black screen.
        hide();
        return;
    }
    if (!isVisible())
        show();
    restack();
    update();
}

void ZvTransparentWindow::orderOut()
{
    m_orderedIn = false;
    dropBackdrop();
    if (m_grabbing) {
        releaseMouse();
        m_grabbing = false;
    }
    hide();
}

void ZvTransparentWindow::restack()
{
    raise();
    // Overlays of a higher level stay above this one, in their own order.
    QList<ZvTransparentWindow*> above;
    // Raising this window put it above everything, so the higher levels are raised again from
    // lowest to highest. With levels 1, 2 and 3, raising the 1 is followed by the 2, then the 3.
    // Equal levels keep construction order through the stable sort.
    for (ZvTransparentWindow* w : overlays())
        if (w != this && w->m_level > m_level && w->isVisible())
            above.append(w);
    std::stable_sort(above.begin(), above.end(),
                     [](ZvTransparentWindow* a, ZvTransparentWindow* b) { return a->m_level < b->m_level; });
    for (ZvTransparentWindow* w : above)
        w->raise();
}

QRectF ZvTransparentWindow::viewToWidget(const QRectF& r) const
{
    // The view's y is the lower edge and the widget's the upper one: in a window 100 high, y 10
    // with height 20 gives a top of 100 - 10 - 20 = 70.
    return QRectF(r.x(), height() - r.y() - r.height(), r.width(), r.height());
}

QPointF ZvTransparentWindow::widgetToView(QPointF p) const
{
    // A point names a pixel row rather than an edge, hence the extra 1: with height 100, row 0
    // maps to 99 and row 99 to 0.
    return QPointF(p.x(), height() - 1 - p.y());
}

QRegion ZvTransparentWindow::paintedRegion(const ZvViewPaintOps& ops, double minAlpha) const
{
    QRegion reg;
    // Operations are replayed in paint order, each judged by its own alpha; blended alphas are not
    // summed. Two blended fills of 0.3 therefore stay below a threshold of 0.5.
    auto visible = [&](const QColor& c) { return minAlpha <= 0 ? c.alphaF() > 0 : c.alphaF() >= minAlpha; };
    for (const ZvViewPaintOp& op : ops) {
        const QRect r = viewToWidget(op.rect).toRect();
        if (op.kind == ZvViewPaintOp::Image) {
            if (!op.image || op.image->isNull() || r.isEmpty())
                continue;
            if (minAlpha <= 0) {
                reg |= r;
            } else {
                // The mask is made at the drawn size, so its pixels line up with the widget's.
                // Transparent parts of an image add nothing and also remove nothing painted
                // earlier.
                const QImage mask =
                    op.image->scaled(r.size()).createAlphaMask(Qt::ThresholdAlphaDither | Qt::MonoOnly);
                reg |= QRegion(QBitmap::fromImage(mask)).translated(r.topLeft());
            }
        } else if (visible(op.color)) {
            reg |= r;
        } else if (op.copy) {
            // A replacing fill below the threshold wipes what was there, so its area leaves the
            // region. A faint blended fill changes nothing here.
            reg -= r;
        }
    }
    return reg & rect();
}

void ZvTransparentWindow::useBackdrop(const QImage& picture)
{
    if (ZvCompositor::isActive()) {
        dropBackdrop();
        return;
    }
    const QRect area(mapToGlobal(QPoint(0, 0)), size());
    if (picture.isNull()) {
        // This program's windows are left out: they are hidden or drawn over.
        m_backdrop.grab(area, ZvBackdrop::ownWindows());
    } else {
        m_backdrop.set(picture, area);
    }
    m_shapesKnown = false;
    update();
}

void ZvTransparentWindow::dropBackdrop()
{
    if (m_backdrop.isNull())
        return;
    m_backdrop.clear();
    m_layer = QImage();
    m_shapesKnown = false;
    update();
}

void ZvTransparentWindow::paintEvent(QPaintEvent* e)
{
    const QRect dirty = e->rect();
    const ZvViewPaintOps ops = viewPaint(viewToWidget(QRectF(dirty)), true);
    // Over a backdrop the view paints into a layer of its own first: its
    // clear and translucent parts then show the picture as a compositor
    // would show the screen.
    const bool underlay = !m_composited && !m_backdrop.isNull();
    if (underlay) {
        // A fresh QImage has undefined pixels. Only the dirty part is cleared, and only that part
        // is copied to the window below.
        if (m_layer.size() != size())
            m_layer = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        QPainter clear(&m_layer);
        clear.setCompositionMode(QPainter::CompositionMode_Source);
        clear.fillRect(dirty, Qt::transparent);
    }
    QPainter p;
    if (underlay) {
        p.begin(&m_layer);
        p.setClipRect(dirty);
    } else {
        p.begin(this);
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const ZvViewPaintOp& op : ops) {
        const QRectF r = viewToWidget(op.rect);
        if (op.kind == ZvViewPaintOp::Image) {
            if (!op.image || op.image->isNull())
                continue;
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            QImage& img = const_cast<QImage&>(*op.image);
            QBaseImageDraw::drawImage(p, r.toRect(), QRect(QPoint(0, 0), img.size() / img.devicePixelRatio()), img);
        } else {
            p.setCompositionMode(op.copy ? QPainter::CompositionMode_Source : QPainter::CompositionMode_SourceOver);
            p.fillRect(r, op.color);
        }
    }
    p.end();
    if (underlay) {
        QPainter w(this);
        m_backdrop.paint(w, dirty, mapToGlobal(QPoint(0, 0)));
        w.setCompositionMode(QPainter::CompositionMode_SourceOver);
        w.drawImage(dirty.topLeft(), m_layer, dirty);
    }
    // Runs after the side effects of this paint, so the shapes reflect the state the view has
    // reached.
    updateShapes();
}

void ZvTransparentWindow::updateShapes()
{
    if (!isVisible())
        return;
    // The list from paintEvent may cover only the dirty part, so the whole view is asked again,
    // without side effects.
    const ZvViewPaintOps ops = viewPaint(QRectF(0, 0, width(), height()), false);
    const quintptr wid = nativeId();
    if (m_takesMouse) {
        // Threshold 0 lets even a barely visible fill take the pointer, while the bounding shape
        // further down needs an alpha of 0.5.
        const QRegion input = wantsWholePointer() ? QRegion(rect()) : paintedRegion(ops, 0);
        if (!m_shapesKnown || input != m_inputRegion) {
            m_inputRegion = input;
            ZvWindowShape::setInputRegion(wid, rectsOf(input));
        }
        // Without a compositor the bounding shape also limits the input, so
        // picking holds the pointer while it runs.
        const bool grab = wantsWholePointer() && !m_composited;
        // The mouse is grabbed or released only when the wish changes, so repeated paints don't
        // repeat the call.
        if (grab != m_grabbing) {
            m_grabbing = grab;
            if (grab)
                grabMouse();
            else
                releaseMouse();
        }
    }
    if (m_composited) {
        if (!m_shapesKnown || !m_boundingWhole) {
            m_boundingWhole = true;
            m_boundingRegion = QRegion(rect());
            ZvWindowShape::setBoundingRegion(wid, {}, true);
        }
    } else if (!m_backdrop.isNull()) {
        // The picture beneath makes every part of the window right to show.
        if (!m_shapesKnown || !m_boundingWhole) {
            m_boundingWhole = true;
            m_boundingRegion = QRegion(rect());
            ZvWindowShape::setBoundingRegion(wid, {}, true);
        }
    } else {
        const QRegion bounding = paintedRegion(ops, 0.5);
        if (!m_shapesKnown || m_boundingWhole || bounding != m_boundingRegion) {
            m_boundingWhole = false;
            m_boundingRegion = bounding;
            ZvWindowShape::setBoundingRegion(wid, rectsOf(bounding), false);
        }
    }
    m_shapesKnown = true;
}

void ZvTransparentWindow::scheduleDeferredDisplay(std::function<void()> setFlag)
{
    // Requests made while one is pending are dropped together with their setFlag; the first one's
    // runs.
    if (m_deferredPending)
        return;
    m_deferredPending = true;
    // Passing this as context cancels the call if the window is destroyed first.
    QTimer::singleShot(100, this, [this, setFlag] {
        m_deferredPending = false;
        update();
        // update() only queues the paint, so the flag is already set when that redraw runs.
        setFlag();
    });
}

void ZvTransparentWindow::requestViewRects(const QVector<QRectF>& viewRects)
{
    QRegion r;
    // Rounds outwards so fractional edges are redrawn too: a span from 10.4 to 12.6 becomes 10 to
    // 13.
    for (const QRectF& v : viewRects)
        r |= viewToWidget(v).toAlignedRect();
    update(r);
}

#include "moc_ZvTransparentWindow.cpp"
