#pragma once

#include <QColor>
#include <QOpenGLWidget>

// Shows video frames that arrive from any thread: packed BGRA pictures or
// planar YUV 4:2:0, stretched over the whole view. Frames are queued (at most
// nine) and uploaded into OpenGL textures on the GUI thread.
class QZVVideoShowWidget : public QOpenGLWidget
{
    Q_OBJECT
public:
    explicit QZVVideoShowWidget(QWidget* parent = nullptr);
    ~QZVVideoShowWidget() override;

    // Any thread. Null data queues a clearing frame. False when the frame
    // was dropped: too many wait, or its geometry does not hold together.
    bool showImage(unsigned char* data, unsigned int width, unsigned int height, unsigned int bytesPerLine);
    // Any thread. planes and lineSizes hold Y, U and V in that order; null
    // planes queue a clearing frame. False as for showImage.
    bool showYUVImage(unsigned char** planes, int width, int height, int* lineSizes);

    void reset();
    void setBackgroundColor(QColor color);
    // The view cannot be frozen.
    void setUpdatesEnabled(bool enable);

    int pendingFrames() const;
    QSize frameSize() const;
    QSize textureSize() const;
    QSizeF textureScale() const;

signals:
    void emitDrawImageData();
    void emitDrawYUVImageData();

protected slots:
    void drawImageData();
    void drawYUVImageData();

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    void releaseGL();
    bool buildProgram();

    struct Private;
    Private* d;
};
