/*
 * Common base for settings pages: a title with a rule running to its right, and a reset button in
 * the lower right corner. The rule and the first row's position are both derived from the title
 * label, so its text and place must be set before they are used.
 */
#include "QBaseSettingWgt.h"

#include "QInitCtrlStyle.h"
#include "QProjectConfig.h"
#include "QZVBaseButton.h"

#include <QLabel>
#include <QPainter>

QBaseSettingWgt::QBaseSettingWgt(QWidget* parent) : QZVWidget(parent)
{
    m_btnReset = new QZVBaseButton(this);
    QInitCtrlStyle::InitFont(m_btnReset, 12);
    m_btnReset->setTextColor(QColor(255, 255, 255), QColor(255, 255, 255), QColor(255, 255, 255),
                             QColor(119, 115, 115));
    m_btnReset->setButtonImage(QZVProjectPath::getResourcePath("/image/SettingDlg/btn_reset.png"), false);
    m_btnReset->setText(tr("Reset"));
    m_btnReset->resize(60, 22);

    m_labTitle = new QLabel(this);
    QInitCtrlStyle::InitLabel(m_labTitle, 0, 0, 14, QString(), false);
}

QBaseSettingWgt::~QBaseSettingWgt()
{
    delete m_btnReset;
    delete m_labTitle;
}

void QBaseSettingWgt::RetranslateUi()
{
    SetTitle(GetTagName());
}

void QBaseSettingWgt::SetTitle(QString title)
{
    m_labTitle->setText(title);
    m_labTitle->adjustSize();
}

// The last pixel row of the title plus 30: a title at y 30 and 20 high gives 79.
int QBaseSettingWgt::firstRowY() const
{
    return m_labTitle->y() + m_labTitle->height() - 1 + 30;
}

void QBaseSettingWgt::resetControlLocation()
{
    QZVWidget::resetControlLocation();
    m_labTitle->move(30, 30);
    m_btnReset->move(width() - m_btnReset->width() - 40, height() - m_btnReset->height() - 12);
}

void QBaseSettingWgt::paintEvent(QPaintEvent* e)
{
    QZVWidget::paintEvent(e);
    QPainter p(this);
    p.setPen(QColor(40, 40, 40));
    const int y = m_labTitle->y() + m_labTitle->height() / 2;
    // Measured from the title's current width, so the rule starts 20 pixels after the text
    // whatever its length.
    const int x0 = m_labTitle->x() + m_labTitle->width() - 1 + 20;
    p.drawLine(x0, y, width() - 20, y);
}

#include "moc_QBaseSettingWgt.cpp"
