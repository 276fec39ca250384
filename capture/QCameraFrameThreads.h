#pragma once

#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QRect>
#include <QThread>
#include <QVideoFrame>
#include <QWaitCondition>

#include <atomic>

class QWatermarkPainter;

// Base of the image workers: a queue of at most 8 images. Start() only arms
// the worker: its thread is created when the first image arrives and sleeps on
// the queue until the next one or Stop(), so an idle worker costs nothing.
class QueueProcessThread : public QThread
{
    Q_OBJECT
public:
    explicit QueueProcessThread(QObject* parent = nullptr);
    ~QueueProcessThread() override;

    virtual void AddTask(QImage image);
    virtual void Start();
    virtual void Stop();
    int QueuedCount() const;

signals:
    void emitProcessFinish(QImage image);

protected:
    void run() override;
    // Blocks until an image is queued (true, the image taken) or the worker
    // is stopped (false).
    bool WaitTask(QImage* out);
    bool QueueFull() const { return QueuedCount() >= m_nQueueLimit; }

    std::atomic<bool> m_bStopped{true};
    QList<QImage*> m_lstQueue;
    mutable QMutex m_queueMutex;
    QWaitCondition m_wake;
    int m_nQueueLimit = 8;
};

struct CFTransformParam
{
    QRect rcDraw;  // null: the input's own size
    bool bMirrorH = false;
    bool bMirrorV = false;
    int nAngle = 0;
    int nShape = 0;  // 1: circular picture
};

// Preview transform: fit, mirror, rotate and optionally cut a circle.
class QCameraFrameTransformThread : public QueueProcessThread
{
    Q_OBJECT
public:
    explicit QCameraFrameTransformThread(QObject* parent = nullptr);
    ~QCameraFrameTransformThread() override;

    void SetTransformParam(const CFTransformParam& param);
    CFTransformParam GetTransformParam() const { return m_param; }
    void AddTask(QImage image) override;

    static QImage TransformPreview(const QImage& image, const CFTransformParam& param);
    static QImage TransformRecording(const QImage& image, const CFTransformParam& param);

protected:
    void run() override;

    CFTransformParam m_param;
    QImage m_curImage;
    QMutex m_paramMutex;
};

// Recording transform: keeps the camera's frame size and draws the watermark.
class QCameraRecordingImageTransformThread : public QCameraFrameTransformThread
{
    Q_OBJECT
public:
    explicit QCameraRecordingImageTransformThread(QObject* parent = nullptr);
    ~QCameraRecordingImageTransformThread() override;
    void SetWatermarkPainter(QWatermarkPainter* painter);

protected:
    void run() override;

private:
    QWatermarkPainter* m_pPainter = nullptr;
};

// Camera frame to a 32-bit image with opaque alpha, on its own thread, which
// (as for QueueProcessThread) exists only while frames come.
class QVFrameCvtImgThread : public QThread
{
    Q_OBJECT
public:
    explicit QVFrameCvtImgThread(QObject* parent = nullptr);
    ~QVFrameCvtImgThread() override;

    void AddFrame(QVideoFrame frame);
    void Start();
    void Stop();
    int QueuedCount() const;

    // Frame to image (YUV converted to RGB32), alpha forced to 255 when asked.
    static QImage Convert(const QVideoFrame& frame, bool opaque);

signals:
    void sigWebcamImage(QImage image);

protected:
    void run() override;

private:
    std::atomic<bool> m_bStopped{true};
    QList<QVideoFrame*> m_lstQueue;
    mutable QMutex m_queueMutex;
    QWaitCondition m_wake;
};

// The same conversion as a slot on an existing thread (no alpha fix).
class QVFrameCvtImage : public QObject
{
    Q_OBJECT
public:
    explicit QVFrameCvtImage(QObject* parent = nullptr) : QObject(parent) {}
public slots:
    void OnVFrameCvtImage(QVideoFrame frame);
signals:
    void sigWebcamImage(QImage image);
};
