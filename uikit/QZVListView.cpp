/*
 * Shows items as icons and tracks which one the mouse is over. Mouse moves, presses, leaving and
 * drags are reported to one hover tracker, which holds the current row and column and owns the
 * tool tip timer. When that timer fires, the view asks the tracker whether a tip is due, resolves
 * the cell to an index and shows its text. Return and Backspace become signals instead of reaching
 * the list's own key handling.
 */
#include "QZVListView.h"

#include "QBaseIconListDelegate.h"
#include "ZvViewHoverTracker.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

struct QZVListView::Private
{
    explicit Private(QZVListView* view) : hover(view) {}
    ZvViewHoverTracker hover;
    // Not owned; the destructor leaves it alone.
    QBaseIconListDelegate* styleDelegate = nullptr;
};

QZVListView::QZVListView(QWidget* parent) : QListView(parent), d(new Private(this))
{
    setAcceptDrops(true);
    // Without tracking, move events arrive only while a button is held, and hover would not follow
    // the mouse.
    setMouseTracking(true);
    setViewMode(QListView::IconMode);
    setFrameStyle(0);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    connect(d->hover.toolTipTimer(), &QTimer::timeout, this, &QZVListView::OnToolTipTimer);
}

QZVListView::~QZVListView() { delete d; }

void QZVListView::setSourceModel(QBaseDetailsModel* model) { d->hover.setSourceModel(model); }
void QZVListView::setSortModel(QZVBaseSortModel* model) { d->hover.setSortModel(model); }
void QZVListView::setStyleDelegate(QBaseIconListDelegate* delegate)
{
    d->styleDelegate = delegate;
    // The lambda keeps the raw pointer, so the delegate must outlive its use here or be replaced
    // first, for instance by passing null.
    if (delegate)
        d->hover.setDelegateHover([delegate](int row) { delegate->setHoverRow(row); });
    else
        d->hover.setDelegateHover(nullptr);
}

void QZVListView::setVerticalScrollBar(QScrollBar* bar)
{
    QAbstractScrollArea::setVerticalScrollBar(bar);
    if (!bar)
        return;
    // Unique connections keep a repeated call with the same bar from running the slots twice per
    // change.
    connect(bar, &QAbstractSlider::actionTriggered, this, &QZVListView::verticalScrollbarAction,
            Qt::UniqueConnection);
    connect(bar, &QAbstractSlider::valueChanged, this, &QZVListView::verticalScrollbarValueChanged,
            Qt::UniqueConnection);
}

void QZVListView::SetToolTip(bool on) { d->hover.setToolTipEnabled(on); }

void QZVListView::SetToolTipShowTime(int ms) { d->hover.setToolTipShowTime(ms); }
void QZVListView::setToolTipCallBack(QString (*callBack)(const QModelIndex&)) { d->hover.setToolTipCallBack(callBack); }

bool QZVListView::mouseIsInCtrlRect() const
{
    return d->styleDelegate && d->styleDelegate->mouseInCtrlRect();
}

void QZVListView::dragFinish() { d->hover.dragFinished(); }
int QZVListView::hoverRow() const { return d->hover.row(); }
int QZVListView::hoverColumn() const { return d->hover.column(); }

void QZVListView::updateRow(int row) { d->hover.updateRow(row); }

bool QZVListView::viewportEvent(QEvent* e)
{
    // Caught at viewport level, so the tracker hears of the press before the list handles it.
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::ContextMenu)
        d->hover.pressed();
    return QListView::viewportEvent(e);
}

void QZVListView::mouseDoubleClickEvent(QMouseEvent* e)
{
    // A double click on a control drawn inside the item is dropped, so it does not also activate
    // the item.
    if (mouseIsInCtrlRect())
        return;
    QListView::mouseDoubleClickEvent(e);
}

void QZVListView::mouseMoveEvent(QMouseEvent* e)
{
    QListView::mouseMoveEvent(e);
    int row = -1;
    int column = -1;
    d->hover.hitAt(e, &row, &column);
    // Compared before the lines below pass the new cell on; moving within one cell does not
    // restart the wait.
    if (row != d->hover.row() || column != d->hover.column())
        d->hover.restartToolTipWait();
    updateRow(row);
    d->hover.setColumn(column);
}

void QZVListView::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return) {
        // Return is consumed even with nothing selected. The keypad's Enter is Key_Enter and goes
        // to the base class.
        if (selectionModel() && !selectionModel()->selectedRows().isEmpty())
            emit emitEnterSelect();
        return;
    }
    if (e->key() == Qt::Key_Backspace) {
        emit emitKeyBackspace();
        return;
    }
    if (e->key() == Qt::Key_Tab) {
        // QWidget's handler ignores the key, so it passes to the parent rather than moving the
        // current item.
        QWidget::keyPressEvent(e);
        return;
    }
    QListView::keyPressEvent(e);
}

void QZVListView::leaveEvent(QEvent* e)
{
    QListView::leaveEvent(e);
    d->hover.leave();
}

void QZVListView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QListView::currentChanged(current, previous);
    if (current.isValid())
        emit emitCurrentChanged(current);
}

void QZVListView::startDrag(Qt::DropActions supportedActions)
{
    QListView::startDrag(supportedActions);
    // The base call runs the whole drag and returns when it ends, so this reports the finish,
    // dropped or cancelled.
    d->hover.dragFinished();
}

void QZVListView::OnToolTipTimer()
{
    if (d->hover.toolTipDue())
        showToolTip(d->hover.row(), d->hover.column());
}

void QZVListView::showToolTip(int row, int column)
{
    const QModelIndex index = d->hover.toolTipIndex(row, column);
    // The cell may no longer map to an item by the time the timer fires.
    if (!index.isValid())
        return;
    d->hover.showToolTip(index, showToolTipText(index));
}

QString QZVListView::showToolTipText(QModelIndex index) { return d->hover.displayText(index); }

#include "moc_QZVListView.cpp"
