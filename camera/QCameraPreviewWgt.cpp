/*
 * Shows live camera frames in a 98-pixel strip above a bar of buttons. A frame enters through
 * OnUpdateFrame(), is mirrored and rotated on a worker thread, comes back by a queued signal and
 * is kept in m_curImage until paintEvent() draws it. The buttons change the shared camera settings
 * first and then copy the result into the thread's parameters. The present and started flags
 * together decide whether the buttons work and whether a frame or the placeholder is painted.
 */
#include "QCameraPreviewWgt.h"

#include "QCameraFrameThreads.h"
#include "QCameraViewWgt.h"
#include "QIAnyUtil.h"
#include "QProjectConfig.h"
#include "QZVBaseButton.h"
#include "ZvCameraSettings.h"
#include "ZvSkinFonts.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

void Ui::QCameraPreviewWgt::setupUi(QWidget* form)
{
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("QCameraPreviewWgt"));
    form->resize(235, 161);
    // Takes the pointer by reference so that the member itself is set; the form as parent owns the
    // button.
    auto make = [form](QZVBaseButton*& b, const char* name) {
        b = new QZVBaseButton(form);
        b->setObjectName(QString::fromLatin1(name));
    };
    make(m_btnCameraDlg, "m_btnCameraDlg");
    make(m_btnMirrorH, "m_btnMirrorH");
    make(m_btnMirrorV, "m_btnMirrorV");
    make(m_btnRotate, "m_btnRotate");
    make(m_btnSnapshot, "m_btnSnapshot");
    m_wgtView = new QWidget(form);
    m_wgtView->setObjectName(QStringLiteral("m_wgtView"));
    retranslateUi(form);
}

void Ui::QCameraPreviewWgt::retranslateUi(QWidget* form)
{
    form->setWindowTitle(QCoreApplication::translate("QCameraPreviewWgt", "Form"));
}

QCameraPreviewWgt::QCameraPreviewWgt(QWidget* parent) : QZVWidget(parent)
{
    setupUi(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground, false);
    // Loaded once for all paints; if the file can't be read the image is null, and paintEvent()
    // then draws the text alone.
    m_noCameraImage = QImage(QZVProjectPath::getResourcePath() + "/image/CameraPreviewWgt/icon_no_camera.png");

    const QString res = QZVProjectPath::getResourcePath();
    m_btnCameraDlg->setButtonImage(res + "/image/CameraPreviewWgt/btn_settingDlg.png", true);
    m_btnMirrorH->setButtonImage(res + "/image/CameraPreviewWgt/btn_mirror_h.png", true);
    m_btnMirrorV->setButtonImage(res + "/image/CameraPreviewWgt/btn_mirror_v.png", true);
    m_btnRotate->setButtonImage(res + "/image/CameraPreviewWgt/btn_rotate.png", true);
    m_btnSnapshot->setButtonImage(res + "/image/CameraPreviewWgt/btn_snapshot.png", true);
    m_btnCameraDlg->setEnabled(false);
    m_btnMirrorH->setEnabled(false);
    m_btnMirrorV->setEnabled(false);
    // Hidden explicitly so that showing the panel does not bring it up with the other children;
    // resetControlLocation() gives it no place either.
    m_btnMirrorV->hide();
    // The view gets a native window handle of its own. With updates off Qt paints nothing into it,
    // and it starts hidden so that it does not cover the frames this widget draws.
    m_wgtView->setAttribute(Qt::WA_NativeWindow);
    m_wgtView->setUpdatesEnabled(false);
    m_wgtView->hide();
    connect(m_btnCameraDlg, &QZVBaseButton::clicked, this, &QCameraPreviewWgt::emitCameraSettingDlg);
    connect(m_btnMirrorH, &QZVBaseButton::clicked, this, &QCameraPreviewWgt::OnBtnMirrorHorizon);
    connect(m_btnMirrorV, &QZVBaseButton::clicked, this, &QCameraPreviewWgt::OnBtnMirrorVertical);
    connect(m_btnRotate, &QZVBaseButton::clicked, this, &QCameraPreviewWgt::OnBtnRotate);
    connect(m_btnSnapshot, &QZVBaseButton::clicked, this, &QCameraPreviewWgt::OnBtnSnapshot);
    retranslateUi();

    m_pThread = new QCameraFrameTransformThread(this);
    // The parameters go in before Start(), so the first frame is already transformed with the
    // stored settings.
    OnUpdateCameraView();
    // Queued delivery runs the slot in this widget's own thread, the only place where a widget may
    // be touched.
    connect(m_pThread, &QCameraFrameTransformThread::emitProcessFinish, this,
            &QCameraPreviewWgt::OnUpdateTransformedFrame, Qt::QueuedConnection);
    m_pThread->Start();
}

QCameraPreviewWgt::~QCameraPreviewWgt()
{
    // The worker is stopped before it is deleted, and both happen here while the widget's members
    // still exist.
    m_pThread->Stop();
    delete m_pThread;
}

void QCameraPreviewWgt::retranslateUi()
{
    m_btnCameraDlg->setToolTip(tr("Preview"));
    m_btnMirrorH->setToolTip(tr("Flip Horizontal"));
    m_btnMirrorV->setToolTip(tr("Flip Vertical"));
    m_btnRotate->setToolTip(tr("Rotate"));
    m_btnSnapshot->setToolTip(tr("Snapshot"));
}

void QCameraPreviewWgt::SetViewWidgetHidden(bool hidden) { m_wgtView->setHidden(hidden); }

void QCameraPreviewWgt::SetBtnEnabled(bool enabled)
{
    for (QZVBaseButton* b : {m_btnCameraDlg, m_btnMirrorH, m_btnMirrorV, m_btnRotate, m_btnSnapshot})
        b->setEnabled(enabled);
}

void QCameraPreviewWgt::GetMirrorState(bool& h, bool& v) const
{
    h = m_bMirrorH;
    v = m_bMirrorV;
}

void QCameraPreviewWgt::OnUpdateFrame(QImage frame)
{
    // Frames are dropped before they cost any work. isHidden() looks at this widget's own state,
    // so frames still pass when just an ancestor is hidden.
    if (frame.isNull() || isHidden())
        return;
    m_pThread->AddTask(frame);
}

void QCameraPreviewWgt::OnUpdateTransformedFrame(QImage img)
{
    m_curImage = img;
    // update() only schedules a paint, so if several results arrive before it runs, the newest one
    // is drawn.
    update();
}

void QCameraPreviewWgt::OnCameraDeviceChanged(bool present)
{
    m_bCameraPresent = present;
    if (present) {
        // A present camera is not enough: the buttons stay off until a start has succeeded.
        SetBtnEnabled(m_bCameraStarted);
    } else {
        SetBtnEnabled(false);
        // Drops the last frame so that a stale picture can't show up again when the camera
        // returns.
        m_curImage = QImage();
        update();
    }
}

void QCameraPreviewWgt::OnCameraStartResult(bool ok)
{
    m_bCameraStarted = ok;
    SetBtnEnabled(m_bCameraPresent && ok);
    if (!ok) {
        m_curImage = QImage();
        update();
    }
}

void QCameraPreviewWgt::OnUpdateCameraView()
{
    CFTransformParam p;
    // The height 98 is repeated in resetControlLocation() and paintEvent(); change all of them
    // together. Without a camera setting the other parameters keep their defaults.
    p.rcDraw = QRect(0, 0, width(), 98);
    if (const CameraSetting* c = zvCameraSetting()) {
        p.bMirrorH = c->bFlipH;
        p.bMirrorV = c->bFlipV;
        p.nAngle = c->nAngle;
        p.nShape = c->eShape;
    }
    m_pThread->SetTransformParam(p);
}

void QCameraPreviewWgt::copyFlipsToParams()
{
    const CameraSetting* c = zvCameraSetting();
    if (!c)
        return;
    // Starts from the thread's current parameters so that the angle, shape and draw area survive.
    // Both flips are copied whichever button was pressed, so a change to either one gets through.
    CFTransformParam p = m_pThread->GetTransformParam();
    p.bMirrorH = c->bFlipH;
    p.bMirrorV = c->bFlipV;
    m_pThread->SetTransformParam(p);
}

void QCameraPreviewWgt::OnBtnMirrorHorizon()
{
    if (zvCameraFlipAsSeen(true))
        copyFlipsToParams();
}

void QCameraPreviewWgt::OnBtnMirrorVertical()
{
    if (zvCameraFlipAsSeen(false))
        copyFlipsToParams();
}

void QCameraPreviewWgt::OnBtnRotate()
{
    if (!zvCameraRotateQuarter())
        return;
    CFTransformParam p = m_pThread->GetTransformParam();
    // The angle is read back from the stored setting after the turn, not worked out here, so the
    // preview can't drift from what is stored.
    p.nAngle = zvCameraSetting()->nAngle;
    m_pThread->SetTransformParam(p);
}

void QCameraPreviewWgt::OnBtnSnapshot() { emit emitSnapshot(); }

void QCameraPreviewWgt::resetControlLocation()
{
    QZVWidget::resetControlLocation();
    const int W = width(), H = height();
    // Centres the buttons in the 30-pixel bottom bar: with H = 161 and a button 20 high, top is
    // 161 - 25 = 136, leaving 5 pixels on each side.
    const int top = H - (m_btnCameraDlg->height() + 30) / 2;
    m_btnCameraDlg->move(W - m_btnCameraDlg->width() - 10, top);
    m_btnMirrorH->move(8, top);
    // right() is the last pixel inside the button, so adding 18 leaves a gap of 17.
    m_btnRotate->move(m_btnMirrorH->geometry().right() + 18, top);
    m_btnSnapshot->move(m_btnRotate->geometry().right() + 18, top);
    m_wgtView->setGeometry(0, 0, W, 98);
    // Layout may run while there is no thread; the constructor's OnUpdateCameraView() then
    // supplies the width. Otherwise only the draw area is replaced.
    CFTransformParam p = m_pThread ? m_pThread->GetTransformParam() : CFTransformParam();
    p.rcDraw = QRect(0, 0, W, 98);
    if (m_pThread)
        m_pThread->SetTransformParam(p);
}

// Picks up settings that changed while the panel was hidden.
void QCameraPreviewWgt::showEvent(QShowEvent*) { OnUpdateCameraView(); }

void QCameraPreviewWgt::paintEvent(QPaintEvent* e)
{
    QZVWidget::paintEvent(e);
    QPainter painter(this);
    painter.save();
    const int W = width(), H = height();
    painter.fillRect(rect(), QColor(24, 24, 24));
    {
        QPainterPath strip;
        // addRoundRect() takes its radii as percentages from 0 to 99, not pixels: with H = 161 the
        // vertical one is 805 / 98 = 8.
        strip.addRoundRect(QRectF(0, 0, W, 98), 5, (5 * H) / 98);
        painter.fillPath(strip, Qt::black);
    }
    // The placeholder also covers the time between a successful start and the first transformed
    // frame.
    if (!m_bCameraPresent || !m_bCameraStarted || m_curImage.isNull()) {
        painter.setRenderHint(QPainter::Antialiasing);
        zvLoadSkinFonts();
        QFont f = painter.font();
        f.setFamily(QStringLiteral("Tahoma"));
        f.setPixelSize(10);
        painter.setFont(f);
        const QString text = tr("No cameras detected!");
        const QFontMetrics fm(f);
        const int tw = fm.horizontalAdvance(text), th = fm.height();
        painter.setPen(QColor(102, 102, 102));
        // The text ends at y = 87, 11 pixels above the strip's lower edge.
        painter.drawText(QRect((W - 1 - tw) / 2, 87 - th, tw + 1, th), Qt::AlignCenter, text);
        if (!m_noCameraImage.isNull()) {
            const int iw = m_noCameraImage.width(), ih = m_noCameraImage.height();
            // Draws the icon at half size, centred above the text: for a 48 x 48 image and th =
            // 12, y is (87 - 12 - 24) / 2 = 25.
            painter.drawImage(QRect((W - iw / 2) / 2, (87 - th - ih / 2) / 2, iw / 2, ih / 2), m_noCameraImage);
        }
    } else {
        const QRect r = QIAnyUtil::CalcDrawRect(QRect(0, 0, W, 98), m_curImage.size());
        // With the preview switched off the strip just stays black.
        if (!r.isEmpty() && m_bPreviewEnabled)
            QCameraViewWgt::DrawFrame(painter, m_curImage, r, m_bShowBackground);
    }
    {
        QPainterPath bar;
        bar.addRoundRect(QRectF(0, H - 30, W, 30), 5, H / 6);
        painter.fillPath(bar, Qt::black);
    }
    painter.setPen(QColor(40, 40, 40));
    // Separator 10 pixels left of the settings button, kept inside the bar: with H = 161 it runs
    // from y = 136 to 155.
    const int x = m_btnCameraDlg->x() - 10;
    painter.drawLine(x, H - 25, x, H - 6);
    painter.restore();
}

#include "moc_QCameraPreviewWgt.cpp"
