#pragma once
// The transparent layer over the preview's source picture: draws the crop
// rectangle and hands the mouse to whoever edits it.

#include <QRect>
#include <QWidget>

class QMouseEvent;

class QZVBaseCropBorderFrame : public QWidget
{
    Q_OBJECT
public:
    explicit QZVBaseCropBorderFrame(QWidget* parent = nullptr);

    void setDashedFrame(QRect rect);
    QRect getDashedFrame() const { return m_dashedFrame; }
    void setVideoFrame(QRect rect);
    QRect getVideoFrame() const { return m_videoFrame; }

signals:
    void emitVideoFrameChange();
    void emitMouseMoveEvent(QMouseEvent* e);
    void emitMousePressEvent(QMouseEvent* e);
    void emitMouseReleaseEvent(QMouseEvent* e);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QRect m_dashedFrame {QPoint(0, 0), QPoint(0, 0)};
    QRect m_videoFrame;
};
