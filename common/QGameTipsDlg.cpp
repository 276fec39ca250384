/*
 * Builds a fixed-size tips dialog whose check box mirrors, inverted, the general setting
 * bWarningGameRecording. setupUi() creates the controls with placeholder texts; the constructor
 * then styles them, sets the real texts and loads the box's state. A click on the box changes the
 * setting at once, whether or not OK follows. Positions come from resetControlLocation(), which
 * depends on the sizes the constructor has given the controls.
 */
#include "QGameTipsDlg.h"

#include "KXLogFile.h"
#include "QInitCtrlStyle.h"
#include "QProjectSetting.h"
#include "QZVBaseButton.h"
#include "QZVCheckBox.h"
#include "QZVProjectSetting.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>

void Ui::QGameTipsDlg::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("QGameTipsDlg"));
    dialog->resize(400, 300);
    m_labTip = new QLabel(dialog);
    m_labTip->setObjectName(QStringLiteral("m_labTip"));
    m_chkRemind = new QZVCheckBox(dialog);
    m_chkRemind->setObjectName(QStringLiteral("m_chkRemind"));
    m_btnOK = new QZVBaseButton(dialog);
    m_btnOK->setObjectName(QStringLiteral("m_btnOK"));
    m_labText = new QLabel(dialog);
    m_labText->setObjectName(QStringLiteral("m_labText"));
    retranslateUi(dialog);
}

// The constructor replaces these placeholder control texts, so a later call would bring the
// placeholders back.
void Ui::QGameTipsDlg::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("QGameTipsDlg", "Dialog"));
    m_labTip->setText(QCoreApplication::translate("QGameTipsDlg", "TextLabel"));
    m_chkRemind->setText(QCoreApplication::translate("QGameTipsDlg", "CheckBox"));
    m_btnOK->setText(QCoreApplication::translate("QGameTipsDlg", "PushButton"));
    m_labText->setText(QCoreApplication::translate("QGameTipsDlg", "TextLabel"));
}

namespace {

// May return null, so its users check the result first.
QProjectSetting* settings() { return QProjectSetting::installed(); }

} // namespace

QGameTipsDlg::QGameTipsDlg(QWidget* parent) : QZVDialog(parent)
{
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setBackgrounColor(QColor(24, 24, 24));
    setFixedSize(410, 162);
    setStretchPolicy(NoStretch);
    setWindowTitle(QStringLiteral("Zenvora Screen Recorder"));

    QInitCtrlStyle::InitLabel(m_labTip, 0, 0, 14, QCoreApplication::translate("QObject", "Game Recording Tips:"),
                              false);
    // resetControlLocation() places the body text by this label's height, so the label has to fit
    // its text first.
    m_labTip->adjustSize();
    QInitCtrlStyle::InitLabel(
        m_labText, 0, 0, 11,
        QCoreApplication::translate(
            "QObject",
            "1.Make sure the game process is started.\n\n2.When you hide or exit the game window, the program will "
            "automatically end\nthe recording. To avoid this, please make sure that the specified window is\nnot "
            "minimized or closed during recording."),
        false);
    m_labText->adjustSize();
    QInitCtrlStyle::InitOKBtn(m_btnOK);
    m_btnOK->setText(QCoreApplication::translate("QObject", "OK"));
    connect(m_btnOK, SIGNAL(clicked()), this, SLOT(accept()));
    QInitCtrlStyle::InitCheckBox(m_chkRemind);
    m_chkRemind->setText(QCoreApplication::translate("QObject", "Don't remind me"));
    m_chkRemind->adjustSize();
    const QProjectSetting* s = settings();
    // The box means the opposite of the setting: a warning that is on leaves it unticked. Without
    // a settings object it starts unticked.
    m_chkRemind->setChecked(s ? !s->q_general.bWarningGameRecording : false);
    // Connected after the initial setChecked(), so loading the state cannot write it back.
    connect(m_chkRemind, SIGNAL(clicked(bool)), this, SLOT(OnDontRemind(bool)));
}

QGameTipsDlg::~QGameTipsDlg() = default;

void QGameTipsDlg::OnDontRemind(bool bDontRemind)
{
    QProjectSetting* s = settings();
    if (!s) {
        // Without a settings object the choice is lost apart from this log entry, and the box
        // keeps the state the user gave it.
        KXLog("[UI] Warning: QGameTipsDlg: no settings object to store the game tips choice");
        return;
    }
    s->q_general.bWarningGameRecording = !bDontRemind;
}

void QGameTipsDlg::resetControlLocation()
{
    // setupUi() resizes the dialog before it creates any control, so a layout at that moment has
    // nothing to place.
    if (!m_labTip)
        return;
    const int W = width(), H = height();
    m_labTip->move(20, 20);
    m_labText->move(20, m_labTip->y() + m_labTip->height() - 1 + 10);
    // The box and the button are centred vertically in a strip of 50 pixels at the bottom: at
    // height 162 a box 20 pixels high lands at y = 127.
    m_chkRemind->move(20, H - 50 + (50 - m_chkRemind->height()) / 2);
    m_btnOK->move(W - m_btnOK->width() - 20, H - 50 + (50 - m_btnOK->height()) / 2);
}

void QGameTipsDlg::paintEvent(QPaintEvent* e)
{
    QZVDialog::paintEvent(e);
    QPainter painter(this);
    painter.setPen(QColor(64, 64, 64));
    // A one-pixel pen draws the right and bottom edges at x + width and y + height, so without the
    // -1 they would fall outside the dialog. The frame comes after the base painting so that it
    // stays on top.
    painter.drawRect(QRect(0, 0, width() - 1, height() - 1));
}

#include "moc_QGameTipsDlg.cpp"
