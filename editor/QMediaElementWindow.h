#pragma once

#include "ZVPreviewSurface.h"

class QZVVideoShowWidget;

// The editor's video surface: a black frameless window holding one video view
// of the kit, the video element, centred at the aspect it is given. Pictures
// handed to it from the engine's thread are copied by the view (new ones are
// dropped while more than 8 wait) and painted on the GUI thread. A click
// without movement toggles play, a double click toggles full screen.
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

    WId getVideoElementWid();
    void setHiddenVideoElement(bool hidden);
    void resetOpenGl();
    void refresh() {}

    QZVVideoShowWidget* videoElement() const { return m_videoElement; }

public slots:
    void showNormal();
    void showFullScreen();

signals:
    void emitFullScreen();
    void emitShowBtn(bool flag);
    void emitPlayOrPause();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void setupUi();
    void retranslateUi();

    QZVVideoShowWidget* m_videoElement = nullptr;
    int m_nVideoWidth = 0;
    int m_nVideoHeight = 0;
    QPoint m_pressPos;
};
