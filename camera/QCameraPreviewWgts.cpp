/*
 * Implements the widgets that show the latest camera picture, plus the toolbar and the loading
 * notice. A frame slot only stores the image and calls update(); paintEvent draws it later, so
 * when frames come faster than paints only the newest is seen. A null image stands for "no
 * picture" throughout, and the preview over the record area uses that to put off its own showing.
 */
#include "QCameraPreviewWgts.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>

QCameraPreviewWgt::QCameraPreviewWgt(QWidget* parent) : QZVWidget(parent)
{
    setStretchPolicy(NoStretch);
    resize(160, 132);
}

void QCameraPreviewWgt::OnUpdateFrame(QImage image)
{
    m_image = image;
    update();
}

void QCameraPreviewWgt::OnCameraStartResult(bool ok)
{
    m_bStartOk = ok;
    // A failed start drops the old picture so that no stale frame stays up. After a good start it
    // remains until the next frame.
    if (!ok)
        m_image = QImage();
    update();
}

void QCameraPreviewWgt::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (m_bBackground)
        p.fillRect(rect(), QColor(49, 49, 49));
    if (!m_image.isNull()) {
        // Fits the frame inside the pane and centres it. A 640x480 frame in the 160x132 pane
        // becomes 160x120, drawn at x 0, y 6.
        const QSize s = m_image.size().scaled(size(), Qt::KeepAspectRatio);
        p.drawImage(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s), m_image);
    }
}

QFloatingCameraViewWgt::QFloatingCameraViewWgt(QWidget* parent) : QWidget(parent)
{
    if (!parent)
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
}

void QFloatingCameraViewWgt::Invalidate()
{
    // Also makes hasPicture() false, so a later waiting show needs a fresh frame.
    m_image = QImage();
    update();
}

void QFloatingCameraViewWgt::OnUpdateFrame(QImage image)
{
    m_image = image;
    update();
}

void QFloatingCameraViewWgt::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    QPainter p(this);
    // Stretches the image over the whole window without keeping its proportions, unlike the pane
    // above.
    p.drawImage(rect(), m_image);
}

void QFloatingCameraViewWgt::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // ActivationChange arrives on gaining and on losing activation; isActiveWindow() lets only the
    // gain through.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        emit emitCameraLargeViewActivated();
}

QVideoModePreviewWgt::QVideoModePreviewWgt(QWidget* parent) : QFloatingCameraViewWgt(parent)
{
    // Set even when there is a parent, so this is a window of its own in both cases and not an
    // embedded child.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_pWaitTimer = new QTimer(this);
    m_pWaitTimer->setInterval(100);
    connect(m_pWaitTimer, &QTimer::timeout, this, [this] {
        // The timer repeats, so each tick without a picture simply leads to another try 100 ms
        // later.
        if (hasPicture()) {
            m_pWaitTimer->stop();
            show();
        }
    });
}

void QVideoModePreviewWgt::SetHiddenWaitImage(bool hidden)
{
    // Stopping first cancels a pending show; otherwise a tick could bring the window back after it
    // was hidden.
    m_pWaitTimer->stop();
    if (hidden) {
        hide();
        return;
    }
    if (hasPicture())
        show();
    else
        m_pWaitTimer->start();
}

void QVideoModePreviewWgt::OnUpdateFrame(QImage image)
{
    QFloatingCameraViewWgt::OnUpdateFrame(image);
}

QCameraToolbarWgt::QCameraToolbarWgt(QWidget* parent) : QZVWidget(parent)
{
    if (!parent)
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setStretchPolicy(NoStretch);
    resize(600, 44);
}

void QCameraToolbarWgt::changeEvent(QEvent* event)
{
    QZVWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        emit emitWindowActivate();
}

QCameraOpeningDlg::QCameraOpeningDlg(QWidget* parent) : QWidget(parent)
{
    if (!parent)
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    resize(152, 36);
}

void QCameraOpeningDlg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(49, 49, 49));
    p.setPen(Qt::white);
    // The text is translated at each paint, so a repaint is enough after a language change.
    p.drawText(rect(), Qt::AlignCenter, tr("Camera loading..."));
}
