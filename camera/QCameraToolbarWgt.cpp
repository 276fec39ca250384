/*
 * Builds and runs a frameless tool window for webcam recording. The child controls are created and
 * named first, then given images and texts, and Qt binds their clicks to slots by name. Volume
 * numbers and raw audio buffers are both reduced to a step from 0 to 100, blended into the shared
 * m_nLevel and shown on two meters. Dragging works from the cursor and geometry stored at the
 * press, and resetControlLocation places the controls using the sizes they were given earlier.
 */
#include "QCameraToolbarWgt.h"

#include "QInitCtrlStyle.h"
#include "QLumpProgress.h"
#include "QProjectConfig.h"
#include "QZVBaseButton.h"
#include "VRSettings.h"
#include "ZvCameraSettings.h"
#include "ZvSkinFonts.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QtEndian>

#include <cstring>

void Ui::QCameraToolbarWgt::setupUi(QWidget* form)
{
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("QCameraToolbarWgt"));
    form->resize(662, 53);
    auto button = [form](QZVBaseButton*& b, const char* name) {
        b = new QZVBaseButton(form);
        b->setObjectName(QString::fromLatin1(name));
    };
    button(m_btnRec, "m_btnRec");
    m_labRec = new QLabel(form);
    m_labRec->setObjectName(QStringLiteral("m_labRec"));
    m_labTime = new QLabel(form);
    m_labTime->setObjectName(QStringLiteral("m_labTime"));
    m_wgtVolL = new QLumpProgress(form);
    m_wgtVolL->setObjectName(QStringLiteral("m_wgtVolL"));
    m_wgtVolR = new QLumpProgress(form);
    m_wgtVolR->setObjectName(QStringLiteral("m_wgtVolR"));
    button(m_btnFilpH, "m_btnFilpH");
    button(m_btnRotate, "m_btnRotate");
    button(m_btnSnapshot, "m_btnSnapshot");
    button(m_btnReturn, "m_btnReturn");
    retranslateUi(form);
    // Needs the children to exist with their names set: a slot such as on_m_btnRec_clicked is
    // bound to the child named m_btnRec, so a control and its slot must be renamed together.
    QMetaObject::connectSlotsByName(form);
}

void Ui::QCameraToolbarWgt::retranslateUi(QWidget* form)
{
    form->setWindowTitle(QCoreApplication::translate("QCameraToolbarWgt", "Form"));
}

QCameraToolbarWgt::QCameraToolbarWgt(QWidget* parent) : QZVWidget(parent)
{
    setupUi(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // Replaces the title "Form" that setupUi has just set through the Ui version of retranslateUi.
    setWindowTitle(QStringLiteral("Zenvora Screen Recorder"));
    setStretchPolicy(NoStretch);
    setAttribute(Qt::WA_MouseTracking, true);
    // The widget filters its own events so that eventFilter sees its window activation.
    installEventFilter(this);
    InitCtrl();
    retranslateUi();
}

QCameraToolbarWgt::~QCameraToolbarWgt() = default;

void QCameraToolbarWgt::InitCtrl()
{
    const QString res = QZVProjectPath::getResourcePath();
    m_btnRec->setButtonImage(res + "/image/record_tool_dlg/btn_record_start.png", true);
    QInitCtrlStyle::InitLabel(m_labRec, 0, 0, 15, tr("REC"), true);
    QInitCtrlStyle::InitLabel(m_labTime, 0, 0, 12, QStringLiteral("00:00:00"), true);
    m_labTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_labTime->setEnabled(false);
    for (QLumpProgress* m : {m_wgtVolL, m_wgtVolR}) {
        m->setOrientation(Qt::Vertical);
        m->setBottomImage(res + "/image/lunp_bottom.png");
        m->setTopImage(res + "/image/lunp_top.png");
        m->setLumpSpace(1);
        m->setValue(0);
        // resetControlLocation reads this size back to place the meters.
        m->resize(16, 25);
    }
    m_btnFilpH->setButtonImage(res + "/image/record_tool_dlg/btn_mirror_h.png", true);
    m_btnRotate->setButtonImage(res + "/image/record_tool_dlg/btn_rotate.png", true);
    m_btnSnapshot->setButtonImage(res + "/image/record_tool_dlg/btn_snapshot.png", true);
    m_btnReturn->setButtonImage(res + "/image/record_tool_dlg/btn_camera_return.png", true);
}

void QCameraToolbarWgt::retranslateUi()
{
    m_btnRec->setToolTip(tr("Start"));
    m_btnFilpH->setToolTip(tr("Flip Horizontal"));
    m_btnRotate->setToolTip(tr("Rotate"));
    m_btnSnapshot->setToolTip(tr("Snapshot"));
    m_btnReturn->setToolTip(tr("Show"));
    m_labRec->setText(tr("REC"));
    // A translated text may need another width, so the label is fitted to it again.
    m_labRec->adjustSize();
}

void QCameraToolbarWgt::on_m_btnRec_clicked() { emit emitCameraStartRecord(); }
void QCameraToolbarWgt::on_m_btnSnapshot_clicked() { emit emitSnapshot(); }
void QCameraToolbarWgt::on_m_btnReturn_clicked() { emit emitExitCameraLargeView(); }

void QCameraToolbarWgt::on_m_btnRotate_clicked()
{
    // The record is changed before the signal goes out, so a listener that redraws finds the new
    // angle.
    zvCameraRotateQuarter();
    emit emitRefreshCameraView();
}

void QCameraToolbarWgt::on_m_btnFilpH_clicked()
{
    zvCameraFlipAsSeen(true);
    emit emitRefreshCameraView();
}

// The return button is left out of the list, so the large view can still be closed when there is
// no camera.
void QCameraToolbarWgt::OnCameraDeviceChanged(bool bHasCamera)
{
    for (QWidget* w : {static_cast<QWidget*>(m_btnRec), static_cast<QWidget*>(m_labRec),
                       static_cast<QWidget*>(m_btnFilpH), static_cast<QWidget*>(m_btnRotate),
                       static_cast<QWidget*>(m_btnSnapshot)})
        w->setEnabled(bHasCamera);
}

// Varies a value by -10 to +9 percent so that the two meters don't move in lockstep: 50 becomes 45
// to 54. Zero stays zero, and 100 can come out as high as 109.
int QCameraToolbarWgt::jitter(int value)
{
    const int r = int(QRandomGenerator::global()->bounded(0x7fffffff));
    return int(value * (1.0 + (r % 20 - 10) / 100.0));
}

// Smooths the meter by keeping seven eighths of the old level and adding one eighth of the new
// step. From 0, steps of 100 give 12, then 23, and the integer division makes the rise settle at
// 93. With steps of 0 the level falls back to 0.
void QCameraToolbarWgt::applyLevel(int step, bool floor)
{
    m_nLevel = (7 * m_nLevel + step) / 8;
    // Steps of 1 to 7 divide down to 0 when the level is 0, so without this floor a faint sound
    // would not show.
    if (floor && step > 0 && m_nLevel < 1)
        m_nLevel = 1;
    m_wgtVolL->setValue(m_nLevel);
    m_wgtVolR->setValue(jitter(m_nLevel));
}

void QCameraToolbarWgt::OnSystemVolume(int nVol)
{
    // A hidden bar skips the work, and m_nLevel keeps its last value until the bar is shown again.
    if (isHidden())
        return;
    // Values below -95 clear the meters at once instead of letting them fade through applyLevel.
    if (nVol < -95) {
        m_nLevel = 0;
        m_wgtVolL->setValue(0);
        m_wgtVolR->setValue(0);
        return;
    }
    // Scales by 96 and caps at 100: 4800 gives 50, and 9696 would give 101 without the cap. Values
    // from -95 to 95 give 0.
    applyLevel(nVol > 9695 ? 100 : nVol / 96, true);
}

// Works as OnSystemVolume does and blends into the same m_nLevel, but without the floor, so steps
// below 8 cannot lift the level from 0.
void QCameraToolbarWgt::OnMicVolume(int nVol)
{
    if (isHidden())
        return;
    if (nVol < -95) {
        m_nLevel = 0;
        m_wgtVolL->setValue(0);
        m_wgtVolR->setValue(0);
        return;
    }
    applyLevel(nVol > 9695 ? 100 : nVol / 96, false);
}

// Sets the meters directly and leaves m_nLevel alone, so Level() does not report this value and
// the next applyLevel continues from the older level.
void QCameraToolbarWgt::SetVolume(int value)
{
    m_wgtVolL->setValue(value);
    m_wgtVolR->setValue(jitter(value));
}

void QCameraToolbarWgt::setAudioData(unsigned char* data, int)
{
    if (!data)
        return;
    quint32 length = 0;
    // The data length is a little-endian number at offset 40 and the 16-bit samples start at 44,
    // as in a plain WAV header. Copying the bytes avoids an unaligned read.
    std::memcpy(&length, data + 40, 4);
    length = qFromLittleEndian(length);
    // A buffer without one whole sample leaves the meters as they are.
    const quint32 samples = length / 2;
    // Also keeps the division by samples below from dividing by zero.
    if (samples == 0)
        return;
    // 64 bits wide, because a long buffer of 16-bit values would overflow a 32-bit sum.
    quint64 sum = 0;
    for (quint32 i = 0; i < samples; ++i)
        sum += quint16(data[44 + 2 * i] | (data[44 + 2 * i + 1] << 8));
    const int mean = int(sum / samples);
    applyLevel(mean > 9695 ? 100 : mean / 96, false);
}

bool QCameraToolbarWgt::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == this && e->type() == QEvent::WindowActivate)
        emit emitWindowActivate();
    return QZVWidget::eventFilter(watched, e);
}

void QCameraToolbarWgt::mousePressEvent(QMouseEvent* e)
{
    QZVWidget::mousePressEvent(e);
    m_bPressed = true;
    // Global coordinates are used because positions relative to the widget would shift as the
    // widget itself moves.
    m_ptPress = QCursor::pos();
    m_rcPress = geometry();
}

void QCameraToolbarWgt::mouseMoveEvent(QMouseEvent* e)
{
    QZVWidget::mouseMoveEvent(e);
    // The offset is taken from the press and not from the previous move, so no error builds up
    // during a drag.
    if (m_bPressed)
        move(m_rcPress.topLeft() + (QCursor::pos() - m_ptPress));
}

void QCameraToolbarWgt::mouseReleaseEvent(QMouseEvent* e)
{
    QZVWidget::mouseReleaseEvent(e);
    m_bPressed = false;
}

void QCameraToolbarWgt::showEvent(QShowEvent* e)
{
    QZVWidget::showEvent(e);
    emit emitCameraToolBarHidden(false);
}

void QCameraToolbarWgt::hideEvent(QHideEvent* e)
{
    QZVWidget::hideEvent(e);
    emit emitCameraToolBarHidden(true);
}

void QCameraToolbarWgt::paintEvent(QPaintEvent* e)
{
    QZVWidget::paintEvent(e);
    QPainter painter(this);
    painter.setPen(QColor(40, 40, 40));
    // Both lines stand at fixed x positions and frame the time label and meters, which
    // resetControlLocation also places at fixed positions, so these numbers must change together.
    painter.drawLine(162, 7, 162, 35);
    painter.drawLine(341, 7, 341, 35);
}

// Places the right-hand buttons from the right edge inwards, where each needs the x of the one
// placed before it. The record button, time and meters keep fixed positions from the left.
void QCameraToolbarWgt::resetControlLocation()
{
    QZVWidget::resetControlLocation();
    const int W = width(), H = height();
    auto vc = [H](QWidget* w) { return (H - w->height()) / 2; };
    m_btnReturn->move(W - m_btnReturn->width() - 27, vc(m_btnReturn));
    m_btnSnapshot->move(m_btnReturn->x() - m_btnSnapshot->width() - 20, vc(m_btnSnapshot));
    m_btnRotate->move(m_btnSnapshot->x() - m_btnRotate->width() - 20, vc(m_btnRotate));
    m_btnFilpH->move(m_btnRotate->x() - m_btnFilpH->width() - 20, vc(m_btnFilpH));
    m_btnRec->move(33, vc(m_btnRec));
    m_labRec->move(m_btnRec->x() + m_btnRec->width() + 13, vc(m_labRec));
    m_labTime->move(191, vc(m_labTime));
    // Anchored by its right edge: with a width of 16 the right meter starts at 295, and the left
    // one at 295 - 16 - 3 = 276.
    m_wgtVolR->move(311 - m_wgtVolR->width(), vc(m_wgtVolR));
    m_wgtVolL->move(m_wgtVolR->x() - m_wgtVolL->width() - 3, vc(m_wgtVolL));
}

#include "moc_QCameraToolbarWgt.cpp"
