/*
 * Shows a small notice dialog that is hidden rather than destroyed, and reports each hide
 * requested by the program through emitHidden(). The constructor creates the child widgets first,
 * then sets the title and size, then dresses the buttons, and places everything last, because the
 * layout reads the final sizes. The tick in the box is held by the check box alone: nothing here
 * saves it, so the owner has to ask isShowThisDlg().
 */
#include "QRecorderMessage.h"

#include "QInitCtrlStyle.h"
#include "QProjectConfig.h"
#include "QZVBaseButton.h"
#include "QZVCheckBox.h"

#include <QCoreApplication>
#include <QHideEvent>
#include <QLabel>

void Ui::QRecorderMessage::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("QRecorderMessage"));
    dialog->resize(403, 148);
    m_btnOk = new QZVBaseButton(dialog);
    m_btnOk->setObjectName(QStringLiteral("m_btnOk"));
    m_labMsg = new QLabel(dialog);
    m_labMsg->setObjectName(QStringLiteral("m_labMsg"));
    m_chkNote = new QZVCheckBox(dialog);
    m_chkNote->setObjectName(QStringLiteral("m_chkNote"));
    retranslateUi(dialog);
}

void Ui::QRecorderMessage::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QStringLiteral("Form"));
    m_labMsg->setText(QStringLiteral("TextLabel"));
    m_chkNote->setText(QStringLiteral("Don't show this window again"));
}

QRecorderMessage::QRecorderMessage(QWidget* parent) : QZVDialogEx(parent)
{
    setupUi(this);
    Init();
    InitBtn();
    resetControlLocation();
}

QRecorderMessage::~QRecorderMessage() {}

void QRecorderMessage::Init()
{
    QInitCtrlStyle::InitBg4(this);
    setDlgTitle(QCoreApplication::translate("general", "Zenvora Screen Recorder"));
    // Replaces the size given by setupUi(); resetControlLocation() measures from this one.
    setFixedSize(345, 150);
}

void QRecorderMessage::InitBtn()
{
    addCloseBtn(QZVProjectPath::getResourcePath(QStringLiteral("/image/btn_close.png")));
    addMinBtn(QZVProjectPath::getResourcePath(QStringLiteral("/image/btn_min.png")));
    addMaxBtn(QZVProjectPath::getResourcePath(QStringLiteral("/image/btn_max.png")));
    // Hiding keeps the object and its check box alive, so isShowThisDlg() still answers after the
    // user has dismissed the notice.
    connect(m_btnClose, &QAbstractButton::clicked, this, &QWidget::hide);

    QInitCtrlStyle::InitLabel(m_labMsg, 0, 0, 12,
                              QCoreApplication::translate("general",
                                                          "The recording toolbar has been minimized to tray."),
                              true);

    QInitCtrlStyle::InitCheckBox(m_chkNote);
    QFont font = m_chkNote->font();
    font.setPixelSize(12);
    m_chkNote->setFont(font);
    m_chkNote->setText(QCoreApplication::translate("general", "Don't remind me"));
    // Must follow the font and text changes: the layout centres the box by its height.
    m_chkNote->adjustSize();

    QInitCtrlStyle::InitOKBtn(m_btnOk, 60, 24);
    m_btnOk->setText(QCoreApplication::translate("general", "OK"));
    connect(m_btnOk, &QAbstractButton::clicked, this, &QWidget::hide);
}

bool QRecorderMessage::isShowThisDlg() const
{
    return !m_chkNote->isChecked();
}

void QRecorderMessage::resetControlLocation()
{
    QZVDialogEx::resetControlLocation();
    if (!m_btnOk)
        return; // still being built
    const int W = width();
    const int H = height();
    m_labMsg->move(38, 50);
    // In the 345 x 150 dialog, a 60 x 24 button lands at (257, 106).
    m_btnOk->move(W - m_btnOk->width() - 28, H - m_btnOk->height() - 20);
    // Centres the box on the OK button's row, so the button has to be moved first.
    m_chkNote->move(28, m_btnOk->y() + (m_btnOk->height() - m_chkNote->height()) / 2);
}

void QRecorderMessage::hideEvent(QHideEvent* event)
{
    QZVDialogEx::hideEvent(event);
    // Spontaneous hide events come from the window system, for example when the window is
    // minimized, and do not count as a dismissal. A hide() from any caller does, not just the two
    // buttons.
    if (!event->spontaneous())
        emit emitHidden();
}

#include "moc_QRecorderMessage.cpp"
