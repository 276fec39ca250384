#pragma once

#include "QBaseIconListDelegate.h"

// Paints a format item as a rounded tile with its state image (normal, or
// "SelectedIcon" when hovered or selected) and a left-aligned title.
class QFormatListDelegate : public QBaseIconListDelegate
{
    Q_OBJECT
public:
    explicit QFormatListDelegate(QObject* parent = nullptr);

    void drawItemText(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void drawControl(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void drawImage(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
