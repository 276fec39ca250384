#pragma once

#include "QBaseDetailsModel.h"
#include "QBaseDrawWidget.h"
#include "QBaseFormatView.h"
#include "QBaseIconListDelegate.h"

#include <QColor>
#include <QModelIndex>

#include <vector>

class QZVBaseSortModel;
class QZVFormatManager;
class QZVListView;

// The category order of the picker's strip: ascending sort id.
bool compareCategory(QFEBaseChunk* a, QFEBaseChunk* b);

// One column: the category's name as the tile text.
class QCategoryModel : public QBaseDetailsModel
{
    Q_OBJECT
public:
    explicit QCategoryModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
};

// A category tile with a bar along the bottom of the selected one.
class QCategoryDelegate : public QZVListControlStyleDelegate
{
    Q_OBJECT
public:
    explicit QCategoryDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setSelectBottomLineColor(const QColor& color) { m_bottomLineColor = color; }
    QColor selectBottomLineColor() const { return m_bottomLineColor; }

private:
    QColor m_bottomLineColor{103, 107, 255};
};

// The picker's category strip: a tile per shown category of the format tree,
// the recent formats first and the custom formats last.
class QCategoryWgt : public QZVWidget
{
    Q_OBJECT
public:
    QCategoryWgt(QWidget* parent, QZVFormatManager* manager);
    ~QCategoryWgt() override;

    void setStyleUi(const QFEListStyleUi& style);
    QFEListStyleUi styleUi() const { return m_style; }

    void Init();
    void InitCtrl();

    QZVListView* listView() const { return m_listView; }
    QCategoryModel* categoryModel() { return &m_model; }
    QZVBaseSortModel* sortModel() const { return m_sortModel; }
    QCategoryDelegate* delegate() const { return m_delegate; }
    const std::vector<IBaseChunk*>& rows() const { return *m_rows; }

signals:
    void emitCategoryChange(QFEBaseChunk* chunk);

public slots:
    bool setListLocation(QString name);

protected slots:
    void OnSelectItem(QModelIndex index);

protected:
    void InitDatas();
    void InitListView();
    void resetControlLocation() override;

private:
    QFEBaseChunk* chunkOfRow(int proxyRow) const;

    QZVListView* m_listView = nullptr;
    QCategoryModel m_model;
    QZVBaseSortModel* m_sortModel = nullptr;
    QCategoryDelegate* m_delegate = nullptr;
    std::vector<IBaseChunk*>* m_rows = nullptr;
    QFEListStyleUi m_style;
    QZVFormatManager* m_manager = nullptr;
};
