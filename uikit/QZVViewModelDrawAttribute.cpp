/*
 * Chooses the background and text colour for a row from a hover pair, two alternating item pairs
 * and one text colour for deleted rows. The setters only store values and notify nobody, so a
 * change shows only in colours asked for afterwards.
 */
#include "QZVViewModelDrawAttribute.h"

QZVViewModelDrawAttribute::QZVViewModelDrawAttribute()
    : m_hoverRow(-1),
      m_hoverBg(51, 51, 51),
      m_hoverText(255, 255, 255),
      m_itemBg{QColor(35, 35, 35), QColor(35, 35, 35)},
      m_itemText{QColor(205, 196, 180), QColor(205, 196, 180)},
      m_deleteText(255, 140, 71),
      m_itemSize(50, 50)
{
    m_font.setFamily("Tahoma");
    m_font.setPixelSize(12);
    m_font.setWeight(50);
}

void QZVViewModelDrawAttribute::setHoverRow(int row) { m_hoverRow = row; }
int QZVViewModelDrawAttribute::hoverRow() const { return m_hoverRow; }
void QZVViewModelDrawAttribute::setTextFont(QFont font) { m_font = font; }
QFont QZVViewModelDrawAttribute::textFont() const { return m_font; }

void QZVViewModelDrawAttribute::setHoverBgColor(QColor background, QColor text)
{
    m_hoverBg = background;
    m_hoverText = text;
}

void QZVViewModelDrawAttribute::setItemBgColor(QColor first, QColor second)
{
    m_itemBg[0] = first;
    m_itemBg[1] = second;
}

void QZVViewModelDrawAttribute::setItemTextColor(QColor first, QColor second)
{
    m_itemText[0] = first;
    m_itemText[1] = second;
}

void QZVViewModelDrawAttribute::setItemDeleteTextColor(QColor color) { m_deleteText = color; }
void QZVViewModelDrawAttribute::setItemSize(QSize size) { m_itemSize = size; }
QSize QZVViewModelDrawAttribute::itemSize() const { return m_itemSize; }

QColor QZVViewModelDrawAttribute::backgroundForRow(int row) const
{
    // Hover is tested before the alternation. The initial hover row of -1 matches no row from 0
    // up.
    if (row == m_hoverRow)
        return m_hoverBg;
    return (row % 2) ? m_itemBg[1] : m_itemBg[0];
}

QColor QZVViewModelDrawAttribute::foregroundForRow(int row, bool deleted) const
{
    // Deleted is tested before hover, so a deleted hover row keeps its deleted text colour while
    // backgroundForRow still gives it the hover background.
    if (deleted)
        return m_deleteText;
    if (row == m_hoverRow)
        return m_hoverText;
    return (row % 2) ? m_itemText[0] : m_itemText[1];
}
