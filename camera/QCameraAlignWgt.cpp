/*
 * Lets the user pick one of nine anchor positions and keeps the choice in the shared
 * CameraSetting, so the popup holds no alignment of its own. InitCtrl loads the stored value into
 * the grid; afterwards a grid click runs through OnAlignment, which writes the setting first and
 * then signals the owner to read it. The popup has two layouts, full and button only, chosen by
 * m_bAlignHidden, which both the placing and the painting code read.
 */
#include "QCameraAlignWgt.h"

#include "QInitCtrlStyle.h"
#include "QNineGridsAlignmentWgt.h"
#include "QProjectConfig.h"
#include "QZVBaseButton.h"
#include "ZvCameraSettings.h"
#include "VRSettings.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>

void Ui::QCameraAlignWgt::setupUi(QDialog* form)
{
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("QCameraAlignWgt"));
    form->resize(120, 146);
    m_wgtAlign = new ::QNineGridsAlignmentWgt(form);
    m_wgtAlign->setObjectName(QStringLiteral("m_wgtAlign"));
    m_btnSetting = new QZVBaseButton(form);
    m_btnSetting->setObjectName(QStringLiteral("m_btnSetting"));
    retranslateUi(form);
}

void Ui::QCameraAlignWgt::retranslateUi(QDialog* form)
{
    form->setWindowTitle(QCoreApplication::translate("QCameraAlignWgt", "Dialog"));
}

QCameraAlignWgt::QCameraAlignWgt(QWidget* parent) : QZVDialog(parent)
{
    setupUi(this);
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    installEventFilter(this);
    setFixedSize(120, 146);
    InitCtrl();
}

QCameraAlignWgt::~QCameraAlignWgt() = default;

void QCameraAlignWgt::InitCtrl()
{
    m_wgtAlign->setBackgrounColor(QColor(24, 24, 24));
    m_wgtAlign->SetButtonGroupPos(10, 10);
    m_wgtAlign->SetButtonGap(5, 5);
    // The stored alignment is loaded before the connect below, so restoring it cannot run
    // OnAlignment and announce a change.
    if (const CameraSetting* c = zvCameraSetting())
        m_wgtAlign->SetCurrentAlignment(c->eAlignment);
    connect(m_wgtAlign, &QNineGridsAlignmentWgt::emitAlignment, this, &QCameraAlignWgt::OnAlignment);

    QInitCtrlStyle::InitZVButton(m_btnSetting);
    m_btnSetting->setButtonImage(QZVProjectPath::getResourcePath() + "/image/CameraPreviewWgt/btn_camera_setting.png",
                                 true);
    m_btnSetting->setText(tr("Settings"));
    m_btnSetting->show();
    connect(m_btnSetting, &QZVBaseButton::clicked, this, &QCameraAlignWgt::emitOpenCameraSetting);
}

void QCameraAlignWgt::CancelAlign()
{
    m_wgtAlign->CancelAlign();
    if (CameraSetting* c = zvCameraSetting())
        c->eAlignment = Align_Free;
}

// m_bAlignHidden must be set before resetControlLocation, which reads it to place the button. The
// full size repeats the constructor's 120 x 146.
void QCameraAlignWgt::SetAlignmentHidden(bool hidden)
{
    if (hidden)
        setFixedSize(m_btnSetting->width() + 2, 28);
    else
        setFixedSize(120, 146);
    m_wgtAlign->setHidden(hidden);
    m_bAlignHidden = hidden;
    resetControlLocation();
}

void QCameraAlignWgt::retranslateUi()
{
    m_btnSetting->setText(tr("Settings"));
    resetControlLocation();
}

void QCameraAlignWgt::OnAlignment(NineGridsAlignment eAlign)
{
    // A value outside the nine grid positions is stored as Align_Free. The write comes before the
    // signal, so a receiver that reads the setting finds the new value.
    if (CameraSetting* c = zvCameraSetting())
        c->eAlignment = (eAlign >= Align_TopLeft && eAlign <= Align_BottomRight) ? eAlign : Align_Free;
    emit emitCameraPreviewAlignmentChanged();
}

void QCameraAlignWgt::resetControlLocation()
{
    QZVDialog::resetControlLocation();
    const int W = width(), H = height();
    m_wgtAlign->setGeometry(1, 1, W - 2, 116);
    // At 120 x 146 the grid ends at y 116 and the separator is drawn at 117, so the button is
    // centred in the rest: a 22 pixel button gets y = (146 - 22 - 117) / 2 + 117 = 120.
    if (m_bAlignHidden)
        m_btnSetting->move(1, 1);
    else
        m_btnSetting->move((W - m_btnSetting->width()) / 2, (H - m_btnSetting->height() - 117) / 2 + 117);
}

void QCameraAlignWgt::paintEvent(QPaintEvent* e)
{
    QZVDialog::paintEvent(e);
    QPainter painter(this);
    painter.setPen(QColor(40, 40, 40));
    painter.drawRect(0, 0, width() - 1, height() - 1);
    if (!m_bAlignHidden) {
        const int y = m_wgtAlign->geometry().bottom() + 1;
        painter.drawLine(m_wgtAlign->x(), y, m_wgtAlign->geometry().right(), y);
    }
}

bool QCameraAlignWgt::eventFilter(QObject* watched, QEvent* e)
{
    // The constructor installs the widget as its own event filter, which is how its deactivation
    // arrives here. Returning true ends the handling of that event.
    if (watched == this && e->type() == QEvent::WindowDeactivate) {
        hide();
        return true;
    }
    return QZVDialog::eventFilter(watched, e);
}

#include "moc_QCameraAlignWgt.cpp"
