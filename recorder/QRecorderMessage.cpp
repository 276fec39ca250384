#include "QRecorderMessage.h"

#include "QInitCtrlStyle.h"
#include "QProjectConfig.h"
#include "QZVBaseButton.h"
#include "QZVCheckBox.h"

#include <QLabel>

QRecorderMessage::QRecorderMessage(QWidget* parent) : QZVStandardDialog(parent)
{
    QInitCtrlStyle::InitBg4(this);
    setFixedSize(380, 190);
    setDlgTitle(tr("Information"));
    addCloseBtn(QZVProjectPath::getResourcePath("/image/btn_close.png"), true);
    if (m_btnClose)
        connect(m_btnClose, &QAbstractButton::clicked, this, &QDialog::accept);

    m_text = new QLabel(this);
    m_text->setWordWrap(true);
    m_text->setText(tr("The recording toolbar has been hidden in the tray. "
                       "Click the tray icon to show it again."));
    QPalette p = m_text->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    m_text->setPalette(p);

    m_check = new QZVCheckBox(this);
    QInitCtrlStyle::InitCheckBox(m_check);
    m_check->setText(tr("Don't show this again"));
    m_check->adjustSize();

    setButtonPolicy(Ok);
    if (QZVBaseButton* ok = getPolicyBtn(Ok))
        connect(ok, &QAbstractButton::clicked, this, &QDialog::accept);
}

QRecorderMessage::~QRecorderMessage() {}

bool QRecorderMessage::isShowThisDlg() const
{
    return !m_check->isChecked();
}

void QRecorderMessage::resetControlLocation()
{
    QZVStandardDialog::resetControlLocation();
    if (!m_text)
        return;
    m_text->setGeometry(40, 50, width() - 80, 60);
    m_check->move(40, height() - 60);
}
