/*
 * Shows camera frames that a worker thread has mirrored, rotated and fitted. SetImage hands a
 * frame to the thread, the result returns through a queued signal to OnUpdateTransformedFrame, and
 * paintEvent draws the stored result or a placeholder. Mirror, angle, shape and target size live
 * in the thread's parameter set, which the setters read, change and write back. The target follows
 * the widget's size through the show and resize events.
 */
#include "QCameraViewWgt.h"

#include "QCameraFrameThreads.h"
#include "QIAnyUtil.h"
#include "QProjectConfig.h"
#include "ZvSkinFonts.h"

#include <QPainter>
#include <QPixmap>

QCameraViewWgt::QCameraViewWgt(QWidget* parent) : QZVWidget(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    m_noCameraImage = QImage(QZVProjectPath::getResourcePath() + "/image/CameraPreviewWgt/icon_no_camera.png");
    m_pThread = new QCameraFrameTransformThread(this);
    // Queued, so the result is taken over in the view's own thread, where widgets may be touched.
    connect(m_pThread, &QCameraFrameTransformThread::emitProcessFinish, this,
            &QCameraViewWgt::OnUpdateTransformedFrame, Qt::QueuedConnection);
    CFTransformParam p;
    // A starting size so that the thread has a target from the beginning; setTarget replaces it on
    // the first show or resize.
    p.rcDraw = QRect(0, 0, 1280, 720);
    m_pThread->SetTransformParam(p);
    m_pThread->Start();
}

QCameraViewWgt::~QCameraViewWgt()
{
    // Stopped before the widget parts go, so no result is queued to a half-destroyed view.
    m_pThread->Stop();
    delete m_pThread;
}

// A null image clears the view at once without passing through the thread. Other frames appear
// later, so HasImage can still be false right after this call.
void QCameraViewWgt::SetImage(QImage* image)
{
    if (!image || image->isNull()) {
        m_curImage = QImage();
        update();
        return;
    }
    m_pThread->AddTask(*image);
}

void QCameraViewWgt::SetImage(QImage image) { SetImage(&image); }

void QCameraViewWgt::SetMirror(bool h, bool v)
{
    // Starts from the current set so that angle, shape and target are kept.
    CFTransformParam p = m_pThread->GetTransformParam();
    p.bMirrorH = h;
    p.bMirrorV = v;
    m_pThread->SetTransformParam(p);
}

void QCameraViewWgt::SetMirrorH(bool h)
{
    CFTransformParam p = m_pThread->GetTransformParam();
    p.bMirrorH = h;
    m_pThread->SetTransformParam(p);
}

// Reads the thread's parameters, since the view holds no copy of its own that could differ.
void QCameraViewWgt::GetMirror(bool& h, bool& v) const
{
    const CFTransformParam p = m_pThread->GetTransformParam();
    h = p.bMirrorH;
    v = p.bMirrorV;
}

void QCameraViewWgt::SetAngle(int degrees)
{
    CFTransformParam p = m_pThread->GetTransformParam();
    p.nAngle = degrees;
    m_pThread->SetTransformParam(p);
}

void QCameraViewWgt::SetShape(CameraSetting::FrameShape shape)
{
    CFTransformParam p = m_pThread->GetTransformParam();
    // Changing to a circle from another shape arms sigFirstFrameDrawFinished again for the next
    // painted frame; setting the circle twice does not.
    if (p.nShape != CameraSetting::Shape_Circle && shape == CameraSetting::Shape_Circle)
        m_bFirstFramePending = true;
    p.nShape = shape;
    m_pThread->SetTransformParam(p);
}

CameraSetting::FrameShape QCameraViewWgt::GetShape() const
{
    return CameraSetting::FrameShape(m_pThread->GetTransformParam().nShape);
}

void QCameraViewWgt::SetBackgroundColor(QColor color)
{
    m_bgColor = color;
    update();
}

void QCameraViewWgt::OnUpdateTransformedFrame(QImage img)
{
    m_curImage = img;
    // update() merges requests, so if several results arrive before a paint, the last one is
    // drawn.
    update();
}

void QCameraViewWgt::setTarget()
{
    CFTransformParam p = m_pThread->GetTransformParam();
    p.rcDraw = QRect(0, 0, width(), height());
    m_pThread->SetTransformParam(p);
}

void QCameraViewWgt::showEvent(QShowEvent* e)
{
    QZVWidget::showEvent(e);
    // The target is set before the repaint so that following frames are made for the real size.
    setTarget();
    repaint();
}

void QCameraViewWgt::resizeEvent(QResizeEvent* e)
{
    QZVWidget::resizeEvent(e);
    setTarget();
}

void QCameraViewWgt::DrawFrame(QPainter& painter, const QImage& frame, const QRect& target, bool showBackground)
{
    if (target.isEmpty())
        return;
    QPixmap pix;
    if (showBackground) {
        const QImage bg(QZVProjectPath::getResourcePath() + "/image/SettingDlg/bg_mouse.png");
        pix = QPixmap::fromImage(bg.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
        // A background picture that can't be loaded gives a null pixmap, which cannot be painted
        // on, so an empty one takes its place.
        if (pix.isNull()) {
            pix = QPixmap(target.size());
            pix.fill(Qt::transparent);
        }
    } else {
        pix = QPixmap(target.size());
        pix.fill(Qt::transparent);
    }
    {
        // The inner block ends this painter before the pixmap is read below.
        QPainter p(&pix);
        // Source-atop keeps the background's own transparency, so the frame does not spill past
        // its outline, and the background shows where the frame is transparent.
        if (showBackground)
            p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        p.drawImage(QRect(0, 0, target.width(), target.height()), frame);
    }
    painter.drawImage(target, pix.toImage());
}

void QCameraViewWgt::paintEvent(QPaintEvent* e)
{
    QZVWidget::paintEvent(e);
    QPainter painter(this);
    painter.save();
    const int W = width(), H = height();
    if (m_curImage.isNull()) {
        painter.fillRect(rect(), m_bgColor);
        painter.setRenderHint(QPainter::Antialiasing);
        zvLoadSkinFonts();
        QFont f = painter.font();
        f.setFamily(QStringLiteral("Tahoma"));
        f.setPixelSize(11);
        painter.setFont(f);
        painter.setPen(QColor(153, 153, 153));
        QRect textBox = rect();
        if (!m_noCameraImage.isNull()) {
            const int iw = m_noCameraImage.width(), ih = m_noCameraImage.height();
            // The icon is drawn at half size and centred together with a text strip of 40 pixels.
            // A 100x80 icon in a 400x300 view gets x = 175 and y = 110, and the text takes y 150
            // to 190, leaving 110 pixels free above and below.
            const int x = (W - iw / 2) / 2;
            const int y = (H - ih / 2 - 40) / 2;
            painter.drawImage(QRect(x, y, iw / 2, ih / 2), m_noCameraImage);
            textBox = QRect(0, y + ih / 2, W, 40);
        }
        painter.drawText(textBox, Qt::AlignCenter, tr("No cameras detected!"));
    } else {
        const QRect r = QIAnyUtil::CalcDrawRect(QRect(0, 0, W, H), m_curImage.size());
        DrawFrame(painter, m_curImage, r, m_bShowBackground);
        if (m_bFirstFramePending) {
            // Cleared before the signal, so a slot that causes another paint does not make it fire
            // again.
            m_bFirstFramePending = false;
            emit sigFirstFrameDrawFinished();
        }
    }
    painter.restore();
}

#include "moc_QCameraViewWgt.cpp"
