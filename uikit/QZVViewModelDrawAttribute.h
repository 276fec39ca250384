#pragma once

#include <QColor>
#include <QFont>
#include <QSize>

// Colours, font and item size from which the row models answer the
// background, foreground and font roles.
class QZVViewModelDrawAttribute
{
public:
    QZVViewModelDrawAttribute();

    void setHoverRow(int row);
    int hoverRow() const;
    void setTextFont(QFont font);
    QFont textFont() const;
    void setHoverBgColor(QColor background, QColor text);
    void setItemBgColor(QColor first, QColor second);
    void setItemTextColor(QColor first, QColor second);
    void setItemDeleteTextColor(QColor color);
    void setItemSize(QSize size);
    QSize itemSize() const;

    QColor hoverBgColor() const { return m_hoverBg; }
    QColor hoverTextColor() const { return m_hoverText; }
    QColor itemBgColor(int which) const { return which == 0 ? m_itemBg[0] : m_itemBg[1]; }
    QColor itemTextColor(int which) const { return which == 0 ? m_itemText[0] : m_itemText[1]; }
    QColor deleteTextColor() const { return m_deleteText; }

    // The colours the models answer for a row; the text pair is applied to odd
    // and even rows in the opposite order to the background pair.
    QColor backgroundForRow(int row) const;
    QColor foregroundForRow(int row, bool deleted) const;

private:
    int m_hoverRow;
    QColor m_hoverBg;
    QColor m_hoverText;
    QColor m_itemBg[2];
    QColor m_itemText[2];
    QColor m_deleteText;
    QFont m_font;
    QSize m_itemSize;
};
