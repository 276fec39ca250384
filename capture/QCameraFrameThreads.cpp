/*
 * Moves camera work off the caller's thread: video frames become images, and images are mirrored,
 * rotated, cut to a circle or given a watermark. A worker is a bounded queue with one consumer:
 * the add call appends under the queue mutex and starts or wakes the thread, and run() takes the
 * oldest item and emits the result as a signal. Start() must come first, since items added to a
 * stopped worker are not processed. Stop() sets the flag, wakes the sleeper and waits for the
 * thread to end. Transform settings have a mutex of their own, so adding an image need not wait
 * for a running transform.
 */
#include "QCameraFrameThreads.h"

#include "QCameraObject.h"
#include "QIAnyUtil.h"
#include "QWatermarkPainter.h"

#include <QMatrix>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

// ---- QueueProcessThread ----

QueueProcessThread::QueueProcessThread(QObject* parent) : QThread(parent) {}

QueueProcessThread::~QueueProcessThread()
{
    // The thread must have ended before the queue it reads is freed.
    Stop();
    qDeleteAll(m_lstQueue);
}

void QueueProcessThread::AddTask(QImage image)
{
    QMutexLocker lock(&m_queueMutex);
    // A full queue drops the new image and keeps the older ones, so a slow worker loses pictures
    // but does not grow the queue.
    if (m_lstQueue.size() >= m_nQueueLimit)
        return;
    m_lstQueue << new QImage(image);
    if (m_bStopped)
        return;  // kept for Start(), which drops it
    if (!isRunning())
        start(QThread::InheritPriority);
    m_wake.wakeOne();
}

int QueueProcessThread::QueuedCount() const
{
    QMutexLocker lock(&m_queueMutex);
    return m_lstQueue.size();
}

void QueueProcessThread::Start()
{
    QMutexLocker lock(&m_queueMutex);
    // Does nothing on a worker already started, so its waiting images survive; after a stop,
    // leftovers are discarded so that no stale picture is emitted.
    if (!m_bStopped)
        return;
    m_bStopped = false;
    qDeleteAll(m_lstQueue);
    m_lstQueue.clear();
}

void QueueProcessThread::Stop()
{
    {
        QMutexLocker lock(&m_queueMutex);
        m_bStopped = true;
        m_wake.wakeAll();
    }
    // Waits outside the locked block: the worker needs the mutex to wake up and see the flag, so
    // holding it here would deadlock.
    wait();
}

bool QueueProcessThread::WaitTask(QImage* out)
{
    QMutexLocker lock(&m_queueMutex);
    // The loop tests again after waking, because a wait can end without an image being there. A
    // stop wins over queued images, which stay for Start() or the destructor to delete.
    while (!m_bStopped && m_lstQueue.isEmpty())
        m_wake.wait(&m_queueMutex);
    if (m_bStopped)
        return false;
    QImage* img = m_lstQueue.takeFirst();
    *out = *img;
    delete img;
    return true;
}

void QueueProcessThread::run()
{
    QImage image;
    while (WaitTask(&image))
        emit emitProcessFinish(image);
}

// ---- transforms ----

namespace {
QImage circleCut(const QImage& image)
{
    QPixmap pix(image.size());
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The largest centred circle: for 640x480 the side is 480 and the circle starts at x 80, y 0.
    // Outside it the picture stays transparent.
    const int side = qMin(image.width(), image.height());
    QPainterPath path;
    path.addEllipse(QRect((image.width() - side) / 2, (image.height() - side) / 2, side, side));
    p.setClipPath(path, Qt::ReplaceClip);
    p.drawImage(0, 0, image);
    p.end();
    return pix.toImage();
}

// Rotates by 90 or 270 and cuts the centred part with the input's aspect ratio.
QImage rotateAndCut(const QImage& mirrored, int angle, QSize inputSize)
{
    QMatrix m;
    m.rotate(angle);
    const QImage rotated = mirrored.transformed(m, Qt::FastTransformation);
    // The swapped size is that of the turned picture: a 640x480 input is 480x640 here.
    const QRect src = QIAnyUtil::CalcSrcRect(QRect(0, 0, inputSize.width(), inputSize.height()),
                                             QSize(inputSize.height(), inputSize.width()));
    return rotated.copy(src);
}
}  // namespace

QCameraFrameTransformThread::QCameraFrameTransformThread(QObject* parent) : QueueProcessThread(parent) {}

// Stops here as well as in the base, because the running thread uses m_param and m_curImage, which
// are destroyed before the base destructor runs.
QCameraFrameTransformThread::~QCameraFrameTransformThread() { Stop(); }

void QCameraFrameTransformThread::SetTransformParam(const CFTransformParam& param)
{
    QMutexLocker lock(&m_paramMutex);
    m_param = param;
}

void QCameraFrameTransformThread::AddTask(QImage image)
{
    // Tests first to spare a full queue the deep copy, which detaches the pixels from the caller's
    // image. QueueFull() takes the queue mutex itself, so it must not be called with that mutex
    // held. The base checks the limit again under its own lock, as another thread may have added
    // an image in between.
    if (!QueueFull())
        QueueProcessThread::AddTask(image.copy());
}

QImage QCameraFrameTransformThread::TransformPreview(const QImage& image, const CFTransformParam& param)
{
    const QRect draw = QIAnyUtil::CalcDrawRect(param.rcDraw, image.size());
    const QSize out(draw.width(), draw.height());
    QImage result;
    if (param.nAngle == 90 || param.nAngle == 270) {
        result = rotateAndCut(image.mirrored(param.bMirrorH, param.bMirrorV), param.nAngle, image.size())
                     .scaled(out, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    } else {
        // Turns of 0 and 180 degrees keep width and height, so nothing is cut and the picture can
        // be scaled before it is mirrored and turned.
        QMatrix m;
        m.rotate(param.nAngle);
        result = image.scaled(out, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                     .mirrored(param.bMirrorH, param.bMirrorV)
                     .transformed(m, Qt::FastTransformation);
    }
    if (param.nShape == 1)
        result = circleCut(result);
    return result;
}

QImage QCameraFrameTransformThread::TransformRecording(const QImage& image, const CFTransformParam& param)
{
    const QImage mirrored = image.mirrored(param.bMirrorH, param.bMirrorV);
    QImage result;
    if (param.nAngle == 90 || param.nAngle == 270) {
        // Scaled back to the input's size, so a quarter turn does not change the frame size of the
        // recording.
        result = rotateAndCut(mirrored, param.nAngle, image.size())
                     .scaled(image.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    } else {
        QMatrix m;
        m.rotate(param.nAngle);
        result = mirrored.transformed(m, Qt::FastTransformation);
    }
    // The image's tags (which recording it belongs to) travel with it.
    for (const QString& key : image.textKeys())
        result.setText(key, image.text(key));
    return result;
}

void QCameraFrameTransformThread::run()
{
    while (WaitTask(&m_curImage)) {
        if (m_curImage.isNull())
            continue;
        QImage result;
        {
            // Held for the whole transform, so one picture sees one set of parameters and
            // SetTransformParam() waits until it is done.
            QMutexLocker lock(&m_paramMutex);
            result = TransformPreview(m_curImage, m_param);
        }
        emit emitProcessFinish(result);
    }
}

QCameraRecordingImageTransformThread::QCameraRecordingImageTransformThread(QObject* parent)
    : QCameraFrameTransformThread(parent)
{
}

QCameraRecordingImageTransformThread::~QCameraRecordingImageTransformThread() { Stop(); }

void QCameraRecordingImageTransformThread::SetWatermarkPainter(QWatermarkPainter* painter)
{
    // The worker paints under the same mutex, so once this returns it no longer uses the previous
    // painter. The painter is not owned here.
    QMutexLocker lock(&m_paramMutex);
    m_pPainter = painter;
}

void QCameraRecordingImageTransformThread::run()
{
    while (WaitTask(&m_curImage)) {
        QImage result;
        {
            QMutexLocker lock(&m_paramMutex);
            result = TransformRecording(m_curImage, m_param);
            if (m_pPainter && !result.isNull()) {
                m_pPainter->SetPaintDevice(&result);
                m_pPainter->OnDrawWatermarkEx();
                // The image is local to this pass, so the painter must let go of it before it is
                // handed on and destroyed.
                m_pPainter->SetPaintDevice(nullptr);
            }
        }
        emit emitProcessFinish(result);
    }
}

// ---- frame conversion ----

QVFrameCvtImgThread::QVFrameCvtImgThread(QObject* parent) : QThread(parent) {}

QVFrameCvtImgThread::~QVFrameCvtImgThread()
{
    Stop();
    qDeleteAll(m_lstQueue);
}

int QVFrameCvtImgThread::QueuedCount() const
{
    QMutexLocker lock(&m_queueMutex);
    return m_lstQueue.size();
}

void QVFrameCvtImgThread::AddFrame(QVideoFrame frame)
{
    QMutexLocker lock(&m_queueMutex);
    // Allows 8 waiting frames; a ninth is dropped.
    if (m_lstQueue.size() > 7)
        return;
    m_lstQueue << new QVideoFrame(frame);
    if (m_bStopped)
        return;
    if (!isRunning())
        start(QThread::InheritPriority);
    m_wake.wakeOne();
}

void QVFrameCvtImgThread::Start()
{
    QMutexLocker lock(&m_queueMutex);
    if (!m_bStopped)
        return;
    m_bStopped = false;
    qDeleteAll(m_lstQueue);
    m_lstQueue.clear();
}

void QVFrameCvtImgThread::Stop()
{
    {
        QMutexLocker lock(&m_queueMutex);
        m_bStopped = true;
        m_wake.wakeAll();
    }
    wait();
}

QImage QVFrameCvtImgThread::Convert(const QVideoFrame& frame, bool opaque)
{
    QImage img = QCameraObject::FrameToImage(frame);
    if (opaque && img.depth() == 32) {
        for (int y = 0; y < img.height(); ++y) {
            uchar* row = img.scanLine(y);
            // Byte 3 of a 32-bit pixel is alpha in little-endian order: pixel 2 covers bytes 8 to
            // 11, and byte 11 is set. Images of another depth skip this loop, as they have no such
            // byte.
            for (int x = 0; x < img.width(); ++x)
                row[x * 4 + 3] = 255;
        }
    }
    return img;
}

void QVFrameCvtImgThread::run()
{
    for (;;) {
        QVideoFrame frame;
        {
            QMutexLocker lock(&m_queueMutex);
            while (!m_bStopped && m_lstQueue.isEmpty())
                m_wake.wait(&m_queueMutex);
            if (m_bStopped)
                return;
            // The frame is taken under the lock but converted after its release, so AddFrame() is
            // not held up by a conversion.
            QVideoFrame* f = m_lstQueue.takeFirst();
            frame = *f;
            delete f;
        }
        if (frame.isValid())
            emit sigWebcamImage(Convert(frame, true));
    }
}

// Has no queue: the conversion runs in the thread that executes the slot and occupies it until
// done.
void QVFrameCvtImage::OnVFrameCvtImage(QVideoFrame frame) { emit sigWebcamImage(QCameraObject::FrameToImage(frame)); }

#include "moc_QCameraFrameThreads.cpp"
