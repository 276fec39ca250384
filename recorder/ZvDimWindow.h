#pragma once

#include "ZvTransparentWindow.h"

// The dimming overlay's window and view: darkens everything but one clear
// rectangle (view space) and never takes the pointer. Without a compositor it
// stays hidden, since the dimming would come out black.
class ZvDimWindow : public ZvTransparentWindow
{
    Q_OBJECT
public:
    explicit ZvDimWindow(QWidget* parent = nullptr);

    void setClearRect(const QRectF& r);
    QRectF clearRect() const { return m_clearRect; }
    void setRunOnceDisplay(bool on) { m_runOnceDisplay = on; }
    bool runOnceDisplay() const { return m_runOnceDisplay; }

    // The dimming over a dirty rectangle with one clear rectangle left out.
    static ZvViewPaintOps dimOps(const QRectF& dirty, const QRectF& clear);

protected:
    ZvViewPaintOps viewPaint(const QRectF& dirty, bool sideEffects) override;
    bool showsWithoutCompositor() const override { return false; }

private:
    QRectF m_clearRect;
    bool m_runOnceDisplay = false;
};
