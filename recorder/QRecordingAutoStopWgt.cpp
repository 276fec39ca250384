/*
 * Wraps the auto-stop editor panel in a frameless pop-up with OK and Cancel, and can swap all
 * three for a one-line hint. OK lets the panel save itself and then reports the flag read back
 * from the shared recorder settings; Cancel hides without saving. The panel object survives both,
 * so RefreshSetting() has to reload it before the next show.
 */
#include "QRecordingAutoStopWgt.h"

#include "QAutoStopWgt.h"
#include "QInitCtrlStyle.h"
#include "QZVBaseButton.h"
#include "ZvRecorderSettings.h"

#include <QLabel>
#include <QPainter>

void Ui::QRecordingAutoStopWgt::setupUi(QWidget* widget)
{
    if (widget->objectName().isEmpty())
        widget->setObjectName(QStringLiteral("QRecordingAutoStopWgt"));
    m_btnOK = new QZVBaseButton(widget);
    m_btnOK->setObjectName(QStringLiteral("m_btnOK"));
    m_btnCancel = new QZVBaseButton(widget);
    m_btnCancel->setObjectName(QStringLiteral("m_btnCancel"));
    retranslateUi(widget);
}

void Ui::QRecordingAutoStopWgt::retranslateUi(QWidget* widget)
{
    widget->setWindowTitle(QStringLiteral("Form"));
}

QRecordingAutoStopWgt::QRecordingAutoStopWgt(QWidget* parent) : QZVWidget(parent)
{
    setupUi(this);
    setStretchPolicy(NoStretch);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setFixedSize(424, 209);
    setBackgrounColor(QColor(24, 24, 24));

    m_pAutoStopWgt = new QAutoStopWgt(true, this);
    m_pAutoStopWgt->setBackgrounColor(QColor(24, 24, 24));
    m_pAutoStopWgt->SetIsRecording(true);

    QInitCtrlStyle::InitOKBtn(m_btnOK);
    QInitCtrlStyle::InitZVButton(m_btnCancel);
    m_labHint = new QLabel(this);
    m_labHint->setObjectName(QStringLiteral("m_labHint"));
    QInitCtrlStyle::InitLabel(m_labHint, 400, 24, 14, QString(), false);
    QPalette pal = m_labHint->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    m_labHint->setPalette(pal);
    m_labHint->hide();

    // Connects on_m_btnOK_clicked() and on_m_btnCancel_clicked() by matching the buttons' object
    // names. Renaming a slot or an object name breaks the link without a compile error.
    QMetaObject::connectSlotsByName(this);
    // This is the overload without arguments, which sets the visible texts and then runs the
    // layout, so it needs every child to exist.
    retranslateUi();
}

QRecordingAutoStopWgt::~QRecordingAutoStopWgt() {}

void QRecordingAutoStopWgt::RefreshSetting()
{
    m_pAutoStopWgt->InitCtrlVal();
}

void QRecordingAutoStopWgt::showTaskHint(bool bTask)
{
    m_labHint->setVisible(bTask);
    m_pAutoStopWgt->setVisible(!bTask);
    m_btnOK->setVisible(!bTask);
    m_btnCancel->setVisible(!bTask);
    // The hint needs just a 50 pixel strip. Calling with false restores the full 209 pixels, and
    // the layout has to run after the size change because it measures the window.
    setFixedSize(424, bTask ? 50 : 209);
    resetControlLocation();
}

void QRecordingAutoStopWgt::retranslateUi()
{
    m_btnOK->setText(tr("OK"));
    m_btnCancel->setText(tr("Cancel"));
    m_labHint->setText(tr("Recording based on the scheduled task setting."));
    resetControlLocation();
}

void QRecordingAutoStopWgt::on_m_btnOK_clicked()
{
    // When the panel refuses to save, the pop-up stays open and no signal goes out, so the user
    // can correct the values.
    if (!m_pAutoStopWgt->Save())
        return;
    hide();
    // Read after Save(), so listeners get the stored state. They hear this before
    // sigEditFinished().
    emit emitAutostop(zvRecorderSettings().q_oneoffautostop.bAutoStop);
    emit sigEditFinished();
}

void QRecordingAutoStopWgt::on_m_btnCancel_clicked()
{
    hide();
    emit sigEditFinished();
}

void QRecordingAutoStopWgt::paintEvent(QPaintEvent* e)
{
    QZVWidget::paintEvent(e);
    QPainter painter(this);
    painter.setPen(QColor(40, 40, 40));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline extends one pixel past the given width and height, so both are reduced
    // to keep the right and bottom edges inside the widget.
    painter.drawRect(0, 0, width() - 1, height() - 1);
}

void QRecordingAutoStopWgt::resetControlLocation()
{
    QZVWidget::resetControlLocation();
    // The hint is the last child the constructor creates, so testing it covers the panel and both
    // buttons too.
    if (!m_labHint)
        return; // still being built
    const int W = width();
    const int H = height();
    // The bottom 50 pixels belong to the buttons: at height 209 the panel gets 159, and a 30 pixel
    // high button sits at y = 169.
    m_pAutoStopWgt->setGeometry(0, 0, W, H - 50);
    m_btnOK->move(W - 20 - m_btnOK->width(), H - 50 + (50 - m_btnOK->height()) / 2);
    m_btnCancel->move(m_btnOK->x() - 16 - m_btnCancel->width(), H - 50 + (50 - m_btnCancel->height()) / 2);
    // The text length changes with the language, so the label is measured again before it is
    // centred.
    m_labHint->adjustSize();
    m_labHint->move((W - m_labHint->width()) / 2, (H - m_labHint->height()) / 2);
}

#include "moc_QRecordingAutoStopWgt.cpp"
