#pragma once

#include "QBaseDetailsModel.h"

// A row model that hands its rows to views in batches of at most 100 through
// incremental fetching, for long lists such as window and thumbnail grids.
class QZvDynamicModel : public QBaseDetailsModel
{
    Q_OBJECT
public:
    static constexpr int BatchSize = 100;

    explicit QZvDynamicModel(QObject* parent = nullptr);
    ~QZvDynamicModel() override;

    virtual void resetCount();
    void setDatas(std::vector<IBaseChunk*>* rows) override;
    // A reset that keeps the rows already fetched.
    void refresh();
    void loadAllData();
    int fetchedCount() const { return m_fetchedCount; }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    void numberPopulated(int number);

private:
    int m_fetchedCount = 0;
};
