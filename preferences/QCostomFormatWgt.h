#pragma once

#include "QBaseDetailsModel.h"
#include "QBaseFormatView.h"

#include <memory>

class QDelegateControl;

// The user's custom formats of one file type: 0 icon, 1 name, 2 summary,
// 3 buttons.
class QFECostomFormatModel : public QBaseDetailsModel
{
    Q_OBJECT
public:
    explicit QFECostomFormatModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

// The picker's custom page: edit changes a custom format in the custom format
// dialog, delete removes it (and its recent entries) after a question.
class QCostomFormatWgt : public QBaseFormatView
{
    Q_OBJECT
public:
    explicit QCostomFormatWgt(QWidget* parent = nullptr);
    ~QCostomFormatWgt() override;

    void resetControlLocation() override;

public slots:
    void parentNodeChange(QFEBaseChunk* chunk) override;
    void OnEditListItem(QModelIndex index) override;
    void OnDeleteListItem(QModelIndex index) override;

protected:
    void Init();
    void InitSourceModel() override;
    void InitOptionDelegate() override;

private:
    std::unique_ptr<QDelegateControl> m_buttonGroup;
};
