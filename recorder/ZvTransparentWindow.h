#pragma once

#include "ZvBackdrop.h"
#include "ZvRecordAreaView.h"

#include <QImage>
#include <QRegion>
#include <QWidget>

// A borderless, transparent, always-on-top overlay window that paints the
// operations of a view kept in bottom-up coordinates. The window either
// ignores the pointer (an empty input shape) or takes it only where it paints
// something, so clicks on its clear parts reach the windows beneath. Without a
// compositor it shows only what it paints clearly visible (a bounding shape),
// as a translucent window would otherwise come out black, or, over a picture
// of what lies beneath (useBackdrop), all of it.
class ZvTransparentWindow : public QWidget
{
    Q_OBJECT
public:
    // level orders overlays among themselves: a higher level stays above.
    explicit ZvTransparentWindow(int level, QWidget* parent = nullptr);
    ~ZvTransparentWindow() override;

    // Flags of the window: always transparent and on top; takesMouse false
    // makes the pointer pass through everywhere.
    void InitTransparent(bool takesMouse);
    bool takesMouse() const { return m_takesMouse; }

    // Frame in screen space: origin at the bottom-left of the main screen.
    void setFrame(const QRectF& screenFrame);
    QRectF frame() const { return m_frame; }
    void orderFront();
    void orderOut();
    bool isOrderedIn() const { return m_orderedIn; }
    // The X window id of this top-level.
    quintptr nativeId();
    bool composited() const { return m_composited; }

    // View space (bottom-up, the window's height) against widget space.
    QRectF viewToWidget(const QRectF& r) const;
    QPointF widgetToView(QPointF p) const;

    // The input and the visible shape this window last applied.
    QRegion inputRegion() const { return m_inputRegion; }
    QRegion boundingRegion() const { return m_boundingRegion; }

    // Operations in alpha order: which widget pixels end up with an alpha of
    // at least minAlpha (0..1; 0 means above zero).
    QRegion paintedRegion(const ZvViewPaintOps& ops, double minAlpha) const;

protected:
    // What the view paints for a dirty rectangle in view space.
    virtual ZvViewPaintOps viewPaint(const QRectF& dirty, bool sideEffects) = 0;
    // Whether the window shows at all without a compositor.
    virtual bool showsWithoutCompositor() const { return true; }
    // Whether a view that paints nothing wants the whole pointer (picking).
    virtual bool wantsWholePointer() const { return false; }

    void paintEvent(QPaintEvent* e) override;
    // Without a compositor, a picture of what lies beneath the window (the
    // screen less this program's windows, or the given picture of the
    // window's area), painted under what the view paints, as a compositor
    // would show it: the window then shows whole. Kept until dropped, the
    // window is ordered out or a compositor starts.
    void useBackdrop(const QImage& picture = QImage());
    void dropBackdrop();
    bool hasBackdrop() const { return !m_backdrop.isNull(); }
    // A whole redraw 100 ms from now; then setFlag runs (the draw-once flag).
    void scheduleDeferredDisplay(std::function<void()> setFlag);
    void updateShapes();
    void requestViewRects(const QVector<QRectF>& viewRects);

private:
    void restack();

    int m_level;
    bool m_takesMouse = true;
    bool m_orderedIn = false;
    bool m_composited = true;
    bool m_deferredPending = false;
    bool m_shapesKnown = false;
    bool m_grabbing = false;
    QRectF m_frame;
    QRegion m_inputRegion;
    QRegion m_boundingRegion;
    bool m_boundingWhole = true;
    ZvBackdrop m_backdrop;
    // What the view paints, before it goes over the backdrop.
    QImage m_layer;
};
