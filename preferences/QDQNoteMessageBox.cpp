/*
 * Adds an OK button, a Cancel button and a check box to the base message box, which still draws
 * the message. The constructor styles the box and then creates the controls;
 * resetControlLocation() places the two buttons, while the check box is handed to the base. The
 * tick is mirrored in m_checked through the toggled signal, so it can be read without asking the
 * control.
 */
#include "QDQNoteMessageBox.h"

#include "QZVBaseButton.h"
#include "QZVCheckBox.h"
#include "QZVInitStyleManager.h"

#include <QPalette>

QDQNoteMessageBox::QDQNoteMessageBox(QWidget* parent)
    : QZVMessageBox(parent)
{
    Init();
    InitCtrl();
}

QDQNoteMessageBox::~QDQNoteMessageBox() = default;

void QDQNoteMessageBox::Init()
{
    QZVInitStyleManager::InitStyle(this, ZV_UI::ControlBackground, QStringLiteral("STYLE_MESSAGE_DLG"),
                                   QStringLiteral("QDQNoteMessageBox::Init()"));
}

void QDQNoteMessageBox::InitCtrl()
{
    m_btnOk = new QZVBaseButton(this);
    m_btnCancel = new QZVBaseButton(this);
    m_checkBox = new QZVCheckBox(this);

    m_btnCancel->setText(QObject::tr("Cancel"));
    m_checkBox->setText(QObject::tr("Don't remind me again."));

    const QString note = QStringLiteral("QDQNoteMessageBox::InitCtrl");
    QZVInitStyleManager::InitStyle(m_btnOk, ZV_UI::ControlPushButton, QStringLiteral("BUTTON_STRESS"), note);
    QZVInitStyleManager::InitStyle(m_checkBox, ZV_UI::ControlCheckBox, QString(), note);
    QZVInitStyleManager::InitStyle(m_btnCancel, ZV_UI::ControlPushButton, QString(), note);

    // Font and colour are changed after InitStyle(), on top of what the style has set.
    QFont font = m_checkBox->font();
    font.setPixelSize(12);
    m_checkBox->setFont(font);
    QPalette palette = m_checkBox->palette();
    palette.setColor(QPalette::All, QPalette::WindowText, QColor(102, 102, 102));
    m_checkBox->setPalette(palette);

    m_btnCancel->resize(66, 25);
    m_btnOk->resize(66, 25);

    setCheckBox(m_checkBox);
    m_checkBox->adjustSize();

    m_btnOk->setText(QObject::tr("OK"));
    m_btnCancel->setText(QObject::tr("Cancel"));

    // Only OK accepts; Cancel takes the same way as closing the window.
    connect(m_btnOk, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(m_btnCancel, &QAbstractButton::clicked, this, &QWidget::close);
    connect(m_checkBox, &QAbstractButton::toggled, this, &QDQNoteMessageBox::OnBtnChecked);
}

void QDQNoteMessageBox::setBtnOkText(QString text)
{
    m_btnOk->setText(text);
}

// Hiding Cancel does not move OK, which is placed from the right edge.
void QDQNoteMessageBox::setShowBtnCancel(bool show)
{
    m_btnCancel->setVisible(show);
}

void QDQNoteMessageBox::setChecked(bool checked)
{
    // Set directly as well, because toggled is not emitted when the box already has this state.
    m_checked = checked;
    m_checkBox->setChecked(checked);
}

void QDQNoteMessageBox::setStrCheck(const QString& text)
{
    m_strCheck = text;
    m_checkBox->setText(text);
    // The new text may need another width.
    m_checkBox->adjustSize();
}

void QDQNoteMessageBox::OnBtnChecked(bool bCheck)
{
    m_checked = bCheck;
}

void QDQNoteMessageBox::showEvent(QShowEvent* e)
{
    QZVMessageBox::showEvent(e);
}

void QDQNoteMessageBox::paintEvent(QPaintEvent* e)
{
    QZVMessageBox::paintEvent(e);
}

void QDQNoteMessageBox::drawMessage(QPainter* painter)
{
    QZVMessageBox::drawMessage(painter);
}

void QDQNoteMessageBox::resetControlLocation()
{
    QZVMessageBox::resetControlLocation();
    // The buttons are null until InitCtrl() has created them, and a layout before that ends here.
    if (!m_btnOk || !m_btnCancel)
        return;
    const QMargins m = getTransparentMg();
    const int x = width() - m_btnOk->width() - m.right() - 20;
    // The left margin on purpose: the four margins are one value.
    const int y = height() - m.left() - 50 + (50 - m_btnOk->height()) / 2;
    // With a box of 400 x 200, margins of 10 and buttons of 66 x 25, OK lands at x = 304, y = 152
    // and Cancel at x = 228.
    m_btnOk->move(x, y);
    m_btnCancel->move(x - 10 - m_btnCancel->width(), y);
}

#include "moc_QDQNoteMessageBox.cpp"
