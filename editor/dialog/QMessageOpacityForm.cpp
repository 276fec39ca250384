/*
 * Shows a small frameless message above other windows and fades it out with a single repeating
 * timer. startOpacity begins a hold of one second; onTimer then switches to short ticks, lowers
 * the window opacity step by step and closes the window. The mouse entering stops the timer and
 * restores full opacity, and leaving starts the hold again, unless m_bOpacity is off. startOpacity
 * itself neither shows nor places the window, so that is up to the caller.
 */
#include "QMessageOpacityForm.h"

#include "QVEInitCtrlStyle.h"
#include "QZVBaseButton.h"
#include "VECommonClass.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QTimer>
#include <QUrl>

namespace {

// The support address of the link; none in this system.
const char* const toastSupportUrl = "";

QString toastImage(const char* name)
{
    return VECommonClass::getCustomResPath() + QLatin1String(name);
}

}  // namespace

void Ui::QMessageOpacityForm::setupUi(QDialog* form)
{
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("QMessageOpacityForm"));
    form->resize(351, 125);
    m_lblText = new QLabel(form);
    m_lblText->setObjectName(QStringLiteral("m_lblText"));
    m_lblText->setGeometry(50, 40, 281, 40);
    m_lblSuppport = new QLabel(form);
    m_lblSuppport->setObjectName(QStringLiteral("m_lblSuppport"));
    m_lblSuppport->setGeometry(50, 80, 281, 20);
    m_lblSuppport->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_ckbNote = new QCheckBox(form);
    m_ckbNote->setObjectName(QStringLiteral("m_ckbNote"));
    m_ckbNote->setGeometry(50, 100, 281, 20);
    QFont small(QStringLiteral("Tahoma"));
    small.setPointSize(8);
    m_ckbNote->setFont(small);
    m_btnClose = new QZVBaseButton(form);
    m_btnClose->setObjectName(QStringLiteral("m_btnClose"));
    m_btnOk = new QZVBaseButton(form);
    m_btnOk->setObjectName(QStringLiteral("m_btnOk"));
    m_btnOk->setGeometry(200, 180, 75, 23);
    m_btnMin = new QZVBaseButton(form);
    m_btnMin->setObjectName(QStringLiteral("m_btnMin"));
    m_btnMax = new QZVBaseButton(form);
    m_btnMax->setObjectName(QStringLiteral("m_btnMax"));
    // Has to follow the creation of m_lblText, whose initial text it sets.
    retranslateUi(form);
}

void Ui::QMessageOpacityForm::retranslateUi(QDialog* form)
{
    form->setWindowTitle(QCoreApplication::translate("QMessageOpacityForm", "Dialog"));
    m_lblText->setText(QCoreApplication::translate("QMessageOpacityForm", "TextLabel"));
}

QMessageOpacityForm::QMessageOpacityForm(QWidget* parent) : QZVDialog(parent)
{
    setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    initControls();
    setFixedSize(351, 125);
    setGridViewInfo(rectSize(50, 50), rectSize(50, 50), rectSize(50, 50), rectSize(50, 50));
}

QMessageOpacityForm::~QMessageOpacityForm() = default;

void QMessageOpacityForm::initControls()
{
    // Not a single-shot timer: it keeps firing until onTimer, onClose or enterEvent stops it.
    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &QMessageOpacityForm::onTimer);

    QVEInitCtrlStyle::SetPalette(m_lblText, QPalette::WindowText, QColor(255, 255, 255));
    QVEInitCtrlStyle::SetFont(m_lblText, 12);

    // The href is just a marker that makes the label emit linkActivated; openUrl ignores it and
    // uses toastSupportUrl.
    m_lblSuppport->setText(QStringLiteral("<a href=\"support\"><span style=\"font-size:8pt; "
                                          "text-decoration: underline; color:#0000ff;\">%1</span></a>")
                               .arg(QObject::tr("Click here for support!")));
    QVEInitCtrlStyle::SetPalette(m_lblSuppport, QPalette::WindowText, QColor(255, 255, 255));
    QVEInitCtrlStyle::SetFont(m_lblSuppport, 12);
    connect(m_lblSuppport, &QLabel::linkActivated, this, &QMessageOpacityForm::openUrl);

    QVEInitCtrlStyle::SetPalette(m_ckbNote, QPalette::WindowText, QColor(255, 255, 255));
    m_ckbNote->setText(QString());

    m_btnClose->setButtonImage(toastImage("/btn_close.png"), true);
    connect(m_btnClose, &QAbstractButton::clicked, this, &QMessageOpacityForm::onClose);
    m_btnOk->setButtonImage(toastImage("/btn_common.png"), true);
    m_btnOk->setText(QObject::tr("Ok"));
    connect(m_btnOk, &QAbstractButton::clicked, this, &QMessageOpacityForm::onClose);
    m_btnMin->setButtonImage(toastImage("/btn_min.png"), true);
    m_btnMin->setEnabled(false);
    m_btnMax->setButtonImage(toastImage("/btn_max.png"), true);
    m_btnMax->setEnabled(false);
}

// Calling it again during a fade brings back full opacity and restarts the one-second hold.
void QMessageOpacityForm::startOpacity()
{
    setWindowOpacity(1.0);
    m_pTimer->start(1000);
}

// The size found by adjustSize is replaced at once by the fixed geometry, as wide as the dialog
// and 40 high. At the dialog height of 125 the label's top is at 62 - 5 = 57. Longer text wraps
// within that box.
void QMessageOpacityForm::setMessageText(QString text)
{
    m_lblText->setText(text);
    m_lblText->adjustSize();
    m_lblText->setGeometry(50, height() / 2 - 5, width(), 40);
    m_lblText->setWordWrap(true);
    m_lblText->setAlignment(Qt::AlignTop);
}

// Same layout at a position chosen by the caller, and it also makes sure the OK button is shown.
void QMessageOpacityForm::setMessageText(QString text, int x, int y)
{
    m_lblText->setText(text);
    m_lblText->adjustSize();
    m_lblText->setGeometry(x, y, width(), 40);
    m_lblText->setWordWrap(true);
    m_lblText->setAlignment(Qt::AlignTop);
    m_btnOk->show();
}

void QMessageOpacityForm::setShowlink(int x, int y, bool show)
{
    m_lblSuppport->setVisible(show);
    m_lblSuppport->move(x, y);
}

void QMessageOpacityForm::setCheckShow(bool show)
{
    m_ckbNote->setVisible(show);
}

// The first tick finds an opacity of 1.0, shortens the interval from 1000 to 50 ms and lowers the
// opacity to about 0.9. The following ticks take off 0.1 each, so the fade lasts about half a
// second. Once the value is below 0.1 the timer stops and the dialog closes.
void QMessageOpacityForm::onTimer()
{
    const double o = windowOpacity();
    if (o > 0.9)
        m_pTimer->start(50);
    if (o < 0.1) {
        m_pTimer->stop();
        close();
        return;
    }
    setWindowOpacity(o - 0.1);
}

// Stops the timer so that no later tick acts on the closed dialog, and restores the opacity so
// that it is opaque if shown again. After a fade the opacity stays low until startOpacity or the
// mouse resets it.
void QMessageOpacityForm::onClose()
{
    setWindowOpacity(1.0);
    m_pTimer->stop();
    close();
}

// Opens nothing when the address is empty.
void QMessageOpacityForm::openUrl(QString)
{
    const QUrl url(QString::fromLatin1(toastSupportUrl));
    if (!url.isEmpty())
        QDesktopServices::openUrl(url);
}

// m_bOpacity governs the mouse handling alone; startOpacity runs the timer whatever its value.
void QMessageOpacityForm::enterEvent(QEvent* e)
{
    if (m_bOpacity) {
        setWindowOpacity(1.0);
        m_pTimer->stop();
    }
    QZVDialog::enterEvent(e);
}

// Starts the countdown even if startOpacity was never called. A message that has to stay open
// therefore needs setIsOpacity(false) as well.
void QMessageOpacityForm::leaveEvent(QEvent* e)
{
    if (m_bOpacity) {
        setWindowOpacity(1.0);
        m_pTimer->start(1000);
    }
    QZVDialog::leaveEvent(e);
}

void QMessageOpacityForm::resizeEvent(QResizeEvent*)
{
    m_btnClose->move(13, 13);
    m_btnMin->move(m_btnClose->geometry().right() + 9, 13);
    m_btnMax->move(m_btnMin->geometry().right() + 9, 13);
}

#include "moc_QMessageOpacityForm.cpp"
