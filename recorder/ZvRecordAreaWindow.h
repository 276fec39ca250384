#pragma once

#include "ZvRecordAreaView.h"
#include "ZvTransparentWindow.h"

#include <QTimer>

// The record-area overlay: a transparent window whose content is one
// record-area view. It renders the view, turns pointer events into view
// points and runs the timers, cursor and window list the view asks for.
class ZvRecordAreaWindow : public ZvTransparentWindow, public ZvRecordAreaViewHost
{
    Q_OBJECT
public:
    explicit ZvRecordAreaWindow(QWidget* parent = nullptr);
    ~ZvRecordAreaWindow() override;

    ZvRecordAreaView* view() { return &m_view; }
    // Whether the recording frame's blink is still running.
    bool blinking() const { return m_flickTimer.isActive(); }
    // The picture the next pick shows dimmed without a compositor, when it is
    // not the screen beneath (a screenshot being taken shows its own).
    void setPickPicture(const QImage& picture) { m_pickPicture = picture; }
    // The screen now, without this program's windows; nothing with a compositor.
    void takePickPicture();
    // Redraw of the whole view.
    void setNeedsDisplay() { update(); }

protected:
    ZvViewPaintOps viewPaint(const QRectF& dirty, bool sideEffects) override;
    bool wantsWholePointer() const override { return m_view.showPointGetRectMode(); }

    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

    // ZvRecordAreaViewHost
    void viewNeedsDisplay() override;
    void viewNeedsDisplayInRects(const QVector<QRectF>& rects) override;
    void viewScheduleDeferredDisplay() override;
    void viewSetCursor(int shape) override;
    void viewSetTimer(ZvViewTimer timer, bool running) override;
    QPointF viewPointerLocation() override;
    QList<QRectF> viewWindowList() override;
    void viewPickModeChanged(bool on) override;

private:
    QPointF viewPoint(const QMouseEvent* e) const;

    ZvRecordAreaView m_view;
    QTimer m_recordTimer;
    QTimer m_flickTimer;
    QTimer m_cursorTimer;
    int m_cursorShape = -1;
    QImage m_pickPicture;
};
