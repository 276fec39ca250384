#pragma once

#include <QElapsedTimer>
#include <QModelIndex>
#include <QString>

#include <functional>

class QAbstractItemView;
class QBaseDetailsModel;
class QMouseEvent;
class QTimer;
class QZVBaseSortModel;

// Hover row tracking and the resting item tool tip shared by the kit's list
// and table views. The row is pushed to the models and the delegate so they
// can paint it; the tool tip shows once the pointer has rested on a cell.
class ZvViewHoverTracker
{
public:
    explicit ZvViewHoverTracker(QAbstractItemView* view);
    ~ZvViewHoverTracker();
    ZvViewHoverTracker(const ZvViewHoverTracker&) = delete;
    ZvViewHoverTracker& operator=(const ZvViewHoverTracker&) = delete;

    void setSourceModel(QBaseDetailsModel* model) { m_sourceModel = model; }
    void setSortModel(QZVBaseSortModel* model) { m_sortModel = model; }
    // The delegates share no base; the view hands over how to tell its one.
    void setDelegateHover(std::function<void(int)> setHoverRow) { m_delegateHover = std::move(setHoverRow); }

    int row() const { return m_row; }
    int column() const { return m_column; }
    void setColumn(int column) { m_column = column; }
    void updateRow(int row);
    // The pointer left the view: nothing is hovered any more.
    void leave();

    // Row and column under a mouse move (the row from the cursor after a drag).
    void hitAt(const QMouseEvent* e, int* row, int* column);
    void dragFinished() { m_dragFinished = true; }

    QTimer* toolTipTimer() const { return m_timer; }
    void setToolTipEnabled(bool on);
    bool toolTipEnabled() const { return m_toolTipEnabled; }
    void setToolTipShowTime(int ms) { m_showTime = ms; }
    void setToolTipCallBack(QString (*callBack)(const QModelIndex&)) { m_callBack = callBack; }
    // The hovered cell changed: hide the tip and start the rest again.
    void restartToolTipWait();
    // True once per rest, when the pointer has rested long enough and no menu
    // or other popup is open.
    bool toolTipDue();
    // A press (a click, a context menu) ends the rest: no tip until the
    // pointer moves to another cell, so none covers the menu a press opens.
    void pressed();
    // The index to show a tip for, or invalid when tips are off.
    QModelIndex toolTipIndex(int row, int column) const;
    // Shows viewText, or the call-back's text when one is set.
    void showToolTip(const QModelIndex& index, const QString& viewText) const;
    // The display text of index, read from the source model when sorted.
    QString displayText(const QModelIndex& index) const;

private:
    QAbstractItemView* m_view;
    int m_row = -1;
    int m_column = -1;
    QBaseDetailsModel* m_sourceModel = nullptr;
    QZVBaseSortModel* m_sortModel = nullptr;
    std::function<void(int)> m_delegateHover;
    bool m_toolTipEnabled = false;
    int m_showTime = 1000;
    QString (*m_callBack)(const QModelIndex&) = nullptr;
    QTimer* m_timer = nullptr;
    QElapsedTimer m_lastHoverChange;
    bool m_toolTipShown = false;
    bool m_dragFinished = false;
};
