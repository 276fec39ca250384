/*
 * Paints a window as a faint black layer with one rectangle left clear; its first paint stays
 * empty and schedules the pass that draws.
 */
#include "ZvDimWindow.h"

ZvDimWindow::ZvDimWindow(QWidget* parent) : ZvTransparentWindow(0, parent)
{
    InitTransparent(false);
}

void ZvDimWindow::setClearRect(const QRectF& r)
{
    m_clearRect = r;
    update();
}

ZvViewPaintOps ZvDimWindow::dimOps(const QRectF& dirty, const QRectF& clear)
{
    ZvViewPaintOp dim;
    dim.rect = dirty;
    dim.color = QColor::fromRgbF(0, 0, 0, 0.2);
    ZvViewPaintOp hole;
    hole.rect = clear;
    hole.color = QColor::fromRgbF(0, 0, 0, 0);
    // The hole must come last, so that it lands on the dimming already laid down.
    return {dim, hole};
}

ZvViewPaintOps ZvDimWindow::viewPaint(const QRectF& dirty, bool sideEffects)
{
    if (!m_runOnceDisplay) {
        if (sideEffects)
            scheduleDeferredDisplay([this] { m_runOnceDisplay = true; });
        return {};
    }
    return dimOps(dirty, m_clearRect);
}

#include "moc_ZvDimWindow.cpp"
