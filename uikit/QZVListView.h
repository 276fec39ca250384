#pragma once

#include <QListView>
#include <QModelIndex>

class QBaseDetailsModel;
class QBaseIconListDelegate;
class QScrollBar;
class QZVBaseSortModel;

// The kit's icon list: tiles of a row model painted by the icon list
// delegate, with the table view's hover tracking, delayed item tool tips and
// key signals.
class QZVListView : public QListView
{
    Q_OBJECT
public:
    explicit QZVListView(QWidget* parent = nullptr);
    ~QZVListView() override;

    void setSourceModel(QBaseDetailsModel* model);
    void setSortModel(QZVBaseSortModel* model);
    void setStyleDelegate(QBaseIconListDelegate* delegate);
    // Installs bar and keeps it scrolling the items.
    void setVerticalScrollBar(QScrollBar* bar);
    void SetToolTip(bool on);
    void SetToolTipShowTime(int ms);
    void setToolTipCallBack(QString (*callBack)(const QModelIndex&));
    bool mouseIsInCtrlRect() const;
    void dragFinish();
    void updateRow(int row);

    int hoverRow() const;
    int hoverColumn() const;

signals:
    void emitCurrentChanged(QModelIndex current);
    void emitEnterSelect();
    void emitKeyBackspace();

protected slots:
    void showToolTip(int row, int column);
    virtual QString showToolTipText(QModelIndex index);
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private slots:
    void OnToolTipTimer();

protected:
    bool viewportEvent(QEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    struct Private;
    Private* d;
};
