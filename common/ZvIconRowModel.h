#pragma once

#include "QBaseDetailsModel.h"

// One-column row model for icon grids: each row shows its image (a file path
// or an image-registry token) with its mask image over it, and its title as
// text and tool tip. Shared widgets use it until a richer model is installed.
class ZvIconRowModel : public QBaseDetailsModel
{
    Q_OBJECT
public:
    explicit ZvIconRowModel(QObject* parent = nullptr);

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};
