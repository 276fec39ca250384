#pragma once

#include "ZVPreviewSurface.h"

class QZVVideoShowWidget;

// The editor's video surface: one video view of the kit, placed centred at
// the largest size of the aspect it is given. Pictures handed to it from the
// engine's thread are copied by the view (new ones are dropped while more
// than 8 wait) and painted on the GUI thread.
class QMediaElementWindow : public ZVPreviewSurface
{
    Q_OBJECT
public:
    explicit QMediaElementWindow(QWidget* parent = nullptr);
    ~QMediaElementWindow() override;

    void setVideoElementSize(int width, int height) override;
    QRect getVideoElementRect() const override;
    void setVideoElementUpdatesEnabled(bool enable) override;
    void updateRepaint() override;
    void showImage(uchar* data, uint width, uint height, uint lineSize) override;
    void showYUVImage(uchar** planes, int width, int height, int* lineSizes) override;

    QZVVideoShowWidget* videoElement() const { return m_view; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void placeElement();

    QZVVideoShowWidget* m_view = nullptr;
    int m_aspectWidth = 0;
    int m_aspectHeight = 0;
};
