#pragma once

#include "ZvIconRowModel.h"

// Icon list model of the format pages and the cursor picker: the plain icon
// row model plus the item size as size hint, and never a check box.
class QIconListModel : public ZvIconRowModel
{
    Q_OBJECT
public:
    explicit QIconListModel(QObject* parent = nullptr);

    // The cursor picker's model factory (QCursorSelectDlg::setModelFactory).
    static QBaseDetailsModel* create(QObject* parent);

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};
