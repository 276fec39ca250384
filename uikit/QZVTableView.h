#pragma once

#include <QModelIndex>
#include <QTableView>

class QBaseDetailsModel;
class QZVBaseSortModel;
class QZVBaseStyleDelegate;

// The kit's table: row selection, no grid, frame or vertical header. It
// tracks the hovered row for the models and the delegate, shows an item tool
// tip once the pointer has rested on a cell, and turns Return into a signal.
class QZVTableView : public QTableView
{
    Q_OBJECT
public:
    explicit QZVTableView(QWidget* parent = nullptr);
    ~QZVTableView() override;

    void InitView();
    void setSourceModel(QBaseDetailsModel* model);
    void setSortModel(QZVBaseSortModel* model);
    void setStyleDelegate(QZVBaseStyleDelegate* delegate);
    void SetToolTip(bool on);
    void SetToolTipShowTime(int ms);
    void setToolTipCallBack(QString (*callBack)(const QModelIndex&));
    bool mouseIsInCtrlRect() const;
    void dragFinish();
    void updateRow(int row);

    int hoverRow() const;
    int hoverColumn() const;
    bool isToolTipEnabled() const;

signals:
    void emitCurrentChanged(QModelIndex current);
    void emitEnterSelect();

protected slots:
    virtual bool isReShowToolTipText(int row, int column);
    virtual QString showToolTipText(QModelIndex index);
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void showToolTip(int row, int column);

private slots:
    void OnToolTipTimer();

protected:
    bool event(QEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    struct Private;
    Private* d;
};
