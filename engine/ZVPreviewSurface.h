#pragma once

#include <QRect>
#include <QWidget>

class QMouseEvent;
class ZVPlayerManager;

// A widget the preview player manager draws into. The editor's video surface
// derives from it, so the binding never needs the editor. showImage and
// showYUVImage are called on the engine's thread and must copy the picture
// before they return.
class ZVPreviewSurface : public QWidget
{
    Q_OBJECT
public:
    explicit ZVPreviewSurface(QWidget* parent = nullptr);
    ~ZVPreviewSurface() override;

    // Ignored when either value is 0 or less; otherwise places the video
    // element centred at the largest size of that aspect and emits
    // emitVideoElementSizeChange.
    virtual void setVideoElementSize(int width, int height) = 0;
    // Inclusive edges in the surface's coordinates.
    virtual QRect getVideoElementRect() const = 0;
    virtual void setVideoElementUpdatesEnabled(bool enable) = 0;
    virtual void updateRepaint() = 0;
    // Any thread: one 32-bit picture, copied before the call returns.
    virtual void showImage(uchar* data, uint width, uint height, uint lineSize) = 0;
    // Any thread: planar YUV 4:2:0, Y, U and V planes, copied before the call returns.
    virtual void showYUVImage(uchar** planes, int width, int height, int* lineSizes) = 0;

signals:
    void emitVideoElementSizeChange(QRect rect);
    void emitMouseMoveEvent(QMouseEvent* event);
    void emitMousePressEvent(QMouseEvent* event);
    void emitMouseReleaseEvent(QMouseEvent* event);

protected:
    // Derived destructors call this first: once it returns no manager hands
    // this surface another picture (a callback under way is waited for).
    void detachFromManagers();

private:
    friend class ZVPlayerManager;
    QList<ZVPlayerManager*> m_managers;
};
