#pragma once

#include "QBaseDrawWidget.h"
#include "QBaseIconListDelegate.h"
#include "QZVBaseSortModel.h"
#include "QZvDynamicModel.h"

#include <QList>
#include <QModelIndex>
#include <QRect>
#include <QSize>

#include <vector>

class IBaseChunk;
class QLabel;
class QViewGridDrawWindows;
class QWindowEnumerator;
class QWndInfo;
class QZVBaseButton;
class QZVGridListView;
class QZVScrollBar;
struct GameFilter;
struct QWndRecord;

namespace Ui {
class QWndSelectWgt
{
public:
    QZVBaseButton* m_btnRefresh = nullptr;
    QZVBaseButton* m_btnOK = nullptr;
    QZVBaseButton* m_btnCancel = nullptr;
    QZVGridListView* m_listView = nullptr;
    QLabel* m_labRefresh = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};
} // namespace Ui

// The rows of the window grid: each row's chunk carries the window title and
// points at its QWndInfo.
class QWndModel : public QZvDynamicModel
{
    Q_OBJECT
public:
    using QZvDynamicModel::QZvDynamicModel;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

// Accepted games first (chunk id 0), then the rest; by title within each.
class QWndSortModel : public QZVBaseSortModel
{
    Q_OBJECT
public:
    using QZVBaseSortModel::QZVBaseSortModel;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

// A tile: the window's thumbnail centred in 142 x 82 above its title, on
// white while hovered or selected.
class QWndPreviewDelegate : public QZVListControlStyleDelegate
{
    Q_OBJECT
public:
    using QZVListControlStyleDelegate::QZVListControlStyleDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The popup grid of the desktop's windows for window and game recording. It
// stores the chosen window in the settings (the window or the game record)
// and reports it; every show lists the windows afresh.
class QWndSelectWgt : public QZVWidget, public Ui::QWndSelectWgt
{
    Q_OBJECT
public:
    explicit QWndSelectWgt(QWidget* parent = nullptr);
    ~QWndSelectWgt() override;

    void SetGameFilter(bool on);
    bool IsEmpty() const { return m_wndList.isEmpty(); }
    void ReleaseDatas();

    // Game mode's place of a window: 0 a known game, 1 unknown, -1 never listed.
    static int GameRank(const QWndRecord& wnd, const QList<GameFilter>& accepted,
                        const QList<GameFilter>& abandoned);
    // Where a popup of size opened at pt lands when kept inside area.
    static QPoint KeepInside(QPoint pt, QSize size, const QRect& area);

    // The windows of the last rebuild, in listing order.
    const QList<QWndInfo*>& windows() const { return m_wndList; }

    void resetControlLocation() override;

signals:
    void emitHide();
    void emitSelectedWindow(QString title, QRect rc);
    void emitSelectedGameInfo(QString info);

public slots:
    void OnRefresh();
    void OnBtnOK();

private slots:
    void OnViewItemRectChange();
    void OnDoubleClick(QModelIndex index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void InitCtrl();
    void InitView();
    void InitDatas();

    QList<QWndInfo*> m_wndList;
    std::vector<IBaseChunk*> m_rows;
    QWndModel m_model;
    QWndSortModel* m_pSortModel = nullptr;
    QWndPreviewDelegate* m_pDelegate = nullptr;
    QZVScrollBar* m_pScrollBar = nullptr;
    QWindowEnumerator* m_pEnumerator = nullptr;
    bool m_bGameFilter = false;
    QMargins m_imageMargins = QMargins(10, 10, 10, 28);
    QViewGridDrawWindows* m_pDrawWindows = nullptr;
};
