/*
 * Draws the base button and, while a hint is on, a filled red dot over it.
 */
#include "QCountButtonEx.h"

#include <QPainter>

QCountButtonEx::QCountButtonEx(QWidget* parent) : QZVBaseButton(parent) {}

void QCountButtonEx::setHintRect(QRect rect)
{
    m_hintRect = rect;
    update();
}

void QCountButtonEx::setHaveHint(bool have)
{
    m_haveHint = have;
    update();
}

void QCountButtonEx::paintEvent(QPaintEvent* e)
{
    QZVBaseButton::paintEvent(e);
    if (!m_haveHint)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(245, 52, 45));
    // Only the corner (-1, -1) means unset; a 40 wide button then gets its dot at x 31.
    const bool set = m_hintRect.topLeft() != QPoint(-1, -1);
    p.drawEllipse(set ? m_hintRect : QRect(width() - 9, 1, 8, 8));
}

#include "moc_QCountButtonEx.cpp"
