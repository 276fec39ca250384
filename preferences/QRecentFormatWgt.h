#pragma once

#include "QBaseDetailsModel.h"
#include "QBaseFormatView.h"

#include <memory>

class QDelegateControl;

// Recent formats, newest first: 0 icon, 1 file type, 2 encoder, 3 summary,
// 4 delete button.
class QFERecentModel : public QBaseDetailsModel
{
    Q_OBJECT
public:
    explicit QFERecentModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

// The picker's recent page: a delete button drops an entry at once.
class QRecentFormatWgt : public QBaseFormatView
{
    Q_OBJECT
public:
    explicit QRecentFormatWgt(QWidget* parent = nullptr);
    ~QRecentFormatWgt() override;

    void resetControlLocation() override;

public slots:
    void parentNodeChange(QFEBaseChunk* chunk) override;
    void OnDeleteListItem(QModelIndex index) override;

protected:
    void InitSourceModel() override;
    void InitOptionDelegate() override;

private:
    std::unique_ptr<QDelegateControl> m_buttonGroup;
};
