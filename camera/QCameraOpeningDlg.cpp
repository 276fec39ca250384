/*
 * Builds and paints a small frameless modal box with a spinner beside a label. Showing it starts
 * the spinner and, for a wait time above zero, a timer whose timeout hides the box. Hiding it by
 * any route stops both, so each show starts afresh. The wait time is read at show time and has to
 * be set before that.
 */
#include "QCameraOpeningDlg.h"

#include "QInitCtrlStyle.h"
#include "QProgressIndicator.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

void Ui::QCameraOpeningDlg::setupUi(QDialog* form)
{
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("QCameraOpeningDlg"));
    form->resize(152, 36);
    m_wgtIndicator = new QProgressIndicator(form);
    m_wgtIndicator->setObjectName(QStringLiteral("m_wgtIndicator"));
    m_labText = new QLabel(form);
    m_labText->setObjectName(QStringLiteral("m_labText"));
    retranslateUi(form);
}

void Ui::QCameraOpeningDlg::retranslateUi(QDialog* form)
{
    form->setWindowTitle(QCoreApplication::translate("QCameraOpeningDlg", "Dialog"));
}

QCameraOpeningDlg::QCameraOpeningDlg(QWidget* parent) : QZVDialog(parent)
{
    setupUi(this);
    setAttribute(Qt::WA_ShowModal, true);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Gives the window an alpha channel, which paintEvent() needs to cut the corners away.
    setAttribute(Qt::WA_TranslucentBackground);
    setStretchPolicy(NoStretch);
    m_wgtIndicator->setIndicatorPolicy(QProgressIndicator::Capsules);
    m_wgtIndicator->setAttribute(Qt::WA_TranslucentBackground);
    m_wgtIndicator->setColor(Qt::white);
    QInitCtrlStyle::InitLabel(m_labText, 0, 0, 12, tr("Camera loading..."), true);
    m_pTimer = new QTimer(this);
    // The timer is not single-shot; it fires once per show because hiding stops it in hideEvent().
    connect(m_pTimer, &QTimer::timeout, this, &QCameraOpeningDlg::hide);
}

QCameraOpeningDlg::~QCameraOpeningDlg() = default;

bool QCameraOpeningDlg::IsTimerActive() const { return m_pTimer->isActive(); }

void QCameraOpeningDlg::retranslateUi()
{
    m_labText->setText(tr("Camera loading..."));
    // The label must take its new size first, since the layout below centres it by its height.
    m_labText->adjustSize();
    resetControlLocation();
}

void QCameraOpeningDlg::resetControlLocation()
{
    QZVDialog::resetControlLocation();
    const int H = height();
    m_wgtIndicator->setGeometry(8, 8, H - 16, H - 16);
    const int x = m_wgtIndicator->x() + m_wgtIndicator->width() + 7;
    // Centres the label vertically: with H = 36 and a label 14 high, (36 - 14 - 16) / 2 + 8 = 11,
    // leaving 11 pixels above and below.
    m_labText->move(x, (H - m_labText->height() - 16) / 2 + 8);
}

// The base handler is not called, so Escape does not close the box, and accepting the event keeps
// it from reaching the parent.
void QCameraOpeningDlg::keyPressEvent(QKeyEvent* e) { e->accept(); }
void QCameraOpeningDlg::keyReleaseEvent(QKeyEvent* e) { e->accept(); }

void QCameraOpeningDlg::showEvent(QShowEvent* e)
{
    m_wgtIndicator->startAnimation();
    QZVDialog::showEvent(e);
    if (m_nWaitTime > 0)
        m_pTimer->start(m_nWaitTime);
}

void QCameraOpeningDlg::hideEvent(QHideEvent* e)
{
    // A timer left running here could cut the next show short.
    if (m_pTimer->isActive())
        m_pTimer->stop();
    m_wgtIndicator->stopAnimation();
    QZVDialog::hideEvent(e);
}

void QCameraOpeningDlg::paintEvent(QPaintEvent* e)
{
    QZVDialog::paintEvent(e);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath round;
    round.addRoundedRect(QRectF(rect()), 8, 8);
    QPainterPath outside;
    outside.addRect(QRectF(rect()));
    outside = outside.subtracted(round);
    // Clear mode sets the corner pixels to zero alpha whatever the brush; SourceOver must be back
    // before the fill below, or that would erase the box too.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillPath(outside, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.fillPath(round, QColor(0, 0, 0, 100));
}

#include "moc_QCameraOpeningDlg.cpp"
