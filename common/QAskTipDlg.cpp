/*
 * Adds a check box to the message box and copies its state into a bool owned by the caller. The
 * style decides where the box goes: beside the buttons, where room must be reserved in their row,
 * or below the text. Text and style changes recompute that reserve, and the layout override places
 * the box after the base class has arranged its own parts.
 */
#include "QAskTipDlg.h"

#include "QInitCtrlStyle.h"
#include "QZVCheckBox.h"

#include <QCoreApplication>

QAskTipDlg::QAskTipDlg(QWidget* parent) : QZVMessageBox(parent)
{
    setTitle(QStringLiteral("Zenvora Screen Recorder"));
    m_checkBox = new QZVCheckBox(this);
    QInitCtrlStyle::InitAskCheckBox(m_checkBox);
    m_checkBox->setText(QCoreApplication::translate("QObject", "Don't remind me"));
    m_checkBox->adjustSize();
    keepRoomForCheckBox();
    connect(m_checkBox, SIGNAL(clicked(bool)), this, SLOT(OnDontAskAgain(bool)));
}

QAskTipDlg::~QAskTipDlg()
{
    delete m_checkBox;
}

void QAskTipDlg::SetAskText(QString text)
{
    m_checkBox->setText(text);
    m_checkBox->adjustSize();
    keepRoomForCheckBox();
    resetControlLocation();
}

void QAskTipDlg::keepRoomForCheckBox()
{
    // In the button row the check box needs its whole width left of the buttons.
    const int lead = m_style == CheckBoxInButtonBand ? m_checkBox->width() + getMessageBoxOption().buttonSpacing : 0;
    setButtonRowLead(lead);
}

// Only the pointer is kept, so the bool must outlive the dialog or be unbound with null. It is
// overwritten at once with the box's present state.
void QAskTipDlg::SetAskVar(bool* var)
{
    m_var = var;
    if (m_var)
        *m_var = m_checkBox->isChecked();
}

void QAskTipDlg::SetDlgStyle(DlgStyle style)
{
    m_style = style;
    keepRoomForCheckBox();
}

void QAskTipDlg::OnDontAskAgain(bool bDont)
{
    if (m_var)
        *m_var = bDont;
}

void QAskTipDlg::paintEvent(QPaintEvent* e)
{
    QZVMessageBox::paintEvent(e);
}

void QAskTipDlg::resetControlLocation()
{
    QZVMessageBox::resetControlLocation();
    // The constructor calls setTitle before the box exists, so a layout pass may find it null.
    if (!m_checkBox)
        return;
    const QZVMessageBoxOption opt = getMessageBoxOption();
    const int L = opt.transparentMargins.left(), B = opt.transparentMargins.bottom();
    const int h = m_checkBox->height();
    if (m_style == CheckBoxInButtonBand) {
        m_checkBox->move(L + 20, height() - B - 50 + (50 - h) / 2);
    } else if (m_style == CheckBoxUnderText) {
        const QRect text = getTextRect();
        const int boxHeight = (opt.fixedWidth >= 0 && opt.fixedHeight >= 0) ? opt.fixedHeight : height();
        // F is the height of a strip from 20 above the text's bottom to the top of the button
        // area; the box is centred in it. With boxHeight 200, text bottom 100, dlgBottom 50 and B
        // 10, F is 60 and a box 20 high lands at y = 100.
        const int F = boxHeight - text.bottom() - opt.dlgBottom - B + 20;
        const int x = getMessageIcon() == NoIcon ? text.left() + 20 : text.left();
        m_checkBox->move(x, text.bottom() - 20 + (F - h) / 2);
    }
}

#include "moc_QAskTipDlg.cpp"
