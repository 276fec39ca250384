#pragma once

#include "QZVBaseSortModel.h"

// Proxy over a format list that keeps the rows of the chosen categories: a
// row passes when its "Categories" value is empty or occurs in the set text.
class QFormatSortModel : public QZVBaseSortModel
{
    Q_OBJECT
public:
    explicit QFormatSortModel(QObject* parent = nullptr);

    void setCategories(QString categories);
    QString categories() const { return m_categories; }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString m_categories;
};
