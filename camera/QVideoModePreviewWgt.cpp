/*
 * Runs the floating camera window used over a recording: it delays showing until the view has a
 * picture, and turns strip clicks into changes of the camera settings followed by a view update.
 * While the user resizes, and when a drag ends, the window's place and size are written to the
 * settings as fractions of the record area and the camera resolution. The strip is optional, so
 * code that touches it checks for null.
 */
#include "QVideoModePreviewWgt.h"

#include "QCameraViewWgt.h"
#include "QMultiMonitorEnumerator.h"
#include "QProjectSetting.h"
#include "ZvCameraSettings.h"

#include <QTimer>

QVideoModePreviewWgt::QVideoModePreviewWgt(QWidget* parent) : QFloatingCameraViewWgt(parent)
{
    // Over the recorded area, with nothing to type into: it never takes the keyboard.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint |
                   Qt::WindowDoesNotAcceptFocus);
    // Move events then also arrive with no button held.
    setAttribute(Qt::WA_MouseTracking, true);
    InitCtrl();
    resetControlLocation();
}

QVideoModePreviewWgt::~QVideoModePreviewWgt()
{
    if (m_pWaitTimer)
        m_pWaitTimer->stop();
    // Deleting a child also takes it off its parent's list, so the base destructor does not delete
    // it again.
    delete m_pWaitTimer;
    delete m_pBtnWgt;
}

void QVideoModePreviewWgt::InitCtrl()
{
    OperateBtnWgt(true);
    // Made once, so a repeated InitCtrl does not connect the timeout twice.
    if (!m_pWaitTimer) {
        m_pWaitTimer = new QTimer(this);
        connect(m_pWaitTimer, &QTimer::timeout, this, &QVideoModePreviewWgt::OnCheckHasImage);
    }
}

void QVideoModePreviewWgt::OperateBtnWgt(bool create)
{
    if (!create) {
        delete m_pBtnWgt;
        m_pBtnWgt = nullptr;
        return;
    }
    if (m_pBtnWgt)
        return;
    m_pBtnWgt = new QFloatingCameraBtnWgt(this);
    m_pBtnWgt->setBackgrounColor(QColor(0, 0, 0, 20));
    connect(m_pBtnWgt, &QFloatingCameraBtnWgt::emitFlipH, this, &QVideoModePreviewWgt::OnBtnMirrorH);
    connect(m_pBtnWgt, &QFloatingCameraBtnWgt::emitRotate, this, &QVideoModePreviewWgt::OnBtnRotate);
    connect(m_pBtnWgt, &QFloatingCameraBtnWgt::emitHide, this, &QVideoModePreviewWgt::OnBtnHide);
}

void QVideoModePreviewWgt::SetIsRecording(bool recording)
{
    m_bRecording = recording;
    if (m_pBtnWgt)
        m_pBtnWgt->setHidden(recording);
    // Starting grows the window by one pixel each way and stopping takes it back: 320 by 240
    // becomes 321 by 241, then 320 by 240 again. Calls therefore need to alternate.
    if (recording)
        resize(width() + 1, height() + 1);
    else
        resize(width() - 1, height() - 1);
    repaint();
}

bool QVideoModePreviewWgt::IsWaiting() const { return m_pWaitTimer && m_pWaitTimer->isActive(); }

// A request to show before the first picture starts a 100 ms poll instead. Each call first ends a
// running wait, so a hide request cannot be undone by a picture that arrives later.
void QVideoModePreviewWgt::SetHiddenWaitImage(bool hidden)
{
    if (m_pWaitTimer && m_pWaitTimer->isActive())
        m_pWaitTimer->stop();
    if (!hidden && m_pView && !m_pView->HasImage()) {
        if (m_pWaitTimer)
            m_pWaitTimer->start(100);
        return;
    }
    setHidden(hidden);
}

void QVideoModePreviewWgt::OnCheckHasImage()
{
    // With no view left no picture can come, so the poll ends and the window stays as it is.
    if (!m_pView) {
        m_pWaitTimer->stop();
        return;
    }
    if (m_pView->HasImage()) {
        m_pWaitTimer->stop();
        show();
    }
}

void QVideoModePreviewWgt::OnBtnHide()
{
    hide();
    emit emitHideCameraPreview();
}

void QVideoModePreviewWgt::OnBtnMirrorH()
{
    if (zvCameraFlipAsSeen(true))
        OnUpdateCameraView();
}

void QVideoModePreviewWgt::OnBtnMirrorV()
{
    if (zvCameraFlipAsSeen(false))
        OnUpdateCameraView();
}

void QVideoModePreviewWgt::OnBtnRotate()
{
    if (zvCameraRotateQuarter())
        OnUpdateCameraView();
}

// The record position is relative to the current monitor. With the monitor at x 1920, the record
// area at 100 and 800 wide, a window at x 2420 gives (2420 - 2020) / 800 = 0.5. A window 320 wide
// over a 1280 wide camera mode gives a scale of 0.25.
void QVideoModePreviewWgt::RefreshSettingPreviewGeometry()
{
    QProjectSetting* s = zvCameraProjectSetting();
    if (!s)
        return;
    const QRect g = geometry();
    const QPoint m = QGlobalCurrentMonitorInfo::GetGeometry().topLeft();
    const QPoint r = s->q_record.posRec;
    const QSize rs = s->q_record.szRec;
    const QSize cs = s->q_camera.curSettings.GetResolution();
    // A pair whose divisor is not positive (no record area or camera mode yet) is left as it was.
    if (rs.width() > 0 && rs.height() > 0) {
        s->q_camera.dPreviewX = double(g.x() - (m.x() + r.x())) / rs.width();
        s->q_camera.dPreviewY = double(g.y() - (m.y() + r.y())) / rs.height();
    }
    if (cs.width() > 0 && cs.height() > 0) {
        s->q_camera.dPreviewScaleW = double(g.width()) / cs.width();
        s->q_camera.dPreviewScaleH = double(g.height()) / cs.height();
    }
}

void QVideoModePreviewWgt::retranslateUi()
{
    if (m_pBtnWgt)
        m_pBtnWgt->retranslateUi();
}

void QVideoModePreviewWgt::resetControlLocation()
{
    QFloatingCameraViewWgt::resetControlLocation();
    if (m_pBtnWgt)
        m_pBtnWgt->setGeometry(width() - 135, 0, 135, 45);
}

void QVideoModePreviewWgt::mouseMoveEvent(QMouseEvent* e)
{
    QFloatingCameraViewWgt::mouseMoveEvent(e);
    // The base has handled the move by now, so geometry() is current. The range covers the edges
    // and corners, 0 to 7; a plain move (-1) is stored on release.
    if (m_bPressed && m_nResizeType >= Resize_TopLeft && m_nResizeType <= Resize_Bottom)
        RefreshSettingPreviewGeometry();
}

void QVideoModePreviewWgt::mouseReleaseEvent(QMouseEvent* e)
{
    if (m_bPressed) {
        if (CameraSetting* c = zvCameraSetting())
            c->eAlignment = Align_Free;
        // The press state is read before the base handler gets the release.
        RefreshSettingPreviewGeometry();
        if (m_nResizeType == Resize_Move)
            emit emitMovePos();
    }
    QFloatingCameraViewWgt::mouseReleaseEvent(e);
}

#include "moc_QVideoModePreviewWgt.cpp"
