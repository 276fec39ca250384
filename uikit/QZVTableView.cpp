/*
 * Feeds the mouse, leave and drag events of a QTableView into one hover tracker, which holds the
 * hovered cell and the tool tip timer. A mouse move hit-tests the pointer, restarts the tip wait
 * if the cell changed and then stores the new cell; when the timer fires, the view asks the
 * tracker whether a tip is due and shows it for the stored cell. Models and delegate are handed to
 * the same tracker, so the view keeps no hover state of its own.
 */
#include "QZVTableView.h"

#include "QZVBaseStyleDelegate.h"
#include "ZvViewHoverTracker.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

struct QZVTableView::Private
{
    explicit Private(QZVTableView* view) : hover(view) {}
    ZvViewHoverTracker hover;
    QZVBaseStyleDelegate* styleDelegate = nullptr;
};

QZVTableView::QZVTableView(QWidget* parent) : QTableView(parent), d(new Private(this))
{
    InitView();
    connect(d->hover.toolTipTimer(), &QTimer::timeout, this, &QZVTableView::OnToolTipTimer);
}

QZVTableView::~QZVTableView() { delete d; }

void QZVTableView::InitView()
{
    setAcceptDrops(true);
    // Without tracking, moves arrive only while a button is held, and the hover row would not
    // follow the pointer.
    setMouseTracking(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragDropMode(QAbstractItemView::DragDrop);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(27);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setShowGrid(false);
    setSortingEnabled(true);
    setFrameStyle(0);
    setContextMenuPolicy(Qt::CustomContextMenu);
}

void QZVTableView::setSourceModel(QBaseDetailsModel* model) { d->hover.setSourceModel(model); }
void QZVTableView::setSortModel(QZVBaseSortModel* model) { d->hover.setSortModel(model); }
void QZVTableView::setStyleDelegate(QZVBaseStyleDelegate* delegate)
{
    d->styleDelegate = delegate;
    // The callback holds the bare delegate pointer, so pass nullptr here before deleting a
    // delegate the view still uses.
    if (delegate)
        d->hover.setDelegateHover([delegate](int row) { delegate->setHoverRow(row); });
    else
        d->hover.setDelegateHover(nullptr);
}

void QZVTableView::SetToolTip(bool on) { d->hover.setToolTipEnabled(on); }

void QZVTableView::SetToolTipShowTime(int ms) { d->hover.setToolTipShowTime(ms); }
void QZVTableView::setToolTipCallBack(QString (*callBack)(const QModelIndex&)) { d->hover.setToolTipCallBack(callBack); }

bool QZVTableView::mouseIsInCtrlRect() const
{
    // With no delegate set the answer is false, so double clicks go through to the base class.
    return d->styleDelegate && d->styleDelegate->mouseInCtrlRect();
}

void QZVTableView::dragFinish() { d->hover.dragFinished(); }
int QZVTableView::hoverRow() const { return d->hover.row(); }
int QZVTableView::hoverColumn() const { return d->hover.column(); }
bool QZVTableView::isToolTipEnabled() const { return d->hover.toolTipEnabled(); }

void QZVTableView::updateRow(int row) { d->hover.updateRow(row); }

bool QZVTableView::event(QEvent* e)
{
    const bool result = QTableView::event(e);
    if (e->type() == QEvent::Resize || e->type() == QEvent::LayoutRequest) {
        int w = width();
        if (verticalScrollBar() && verticalScrollBar()->isVisible())
            w -= verticalScrollBar()->width();
        // Caps the viewport at the width left beside a visible scroll bar: 300 wide with a 12 wide
        // bar gives 288. qMax stops the cap at 0 when the view is narrower than the bar.
        viewport()->setMaximumWidth(qMax(0, w));
    }
    return result;
}

bool QZVTableView::viewportEvent(QEvent* e)
{
    // The tracker hears of the press before the base class acts on it, since that may start a
    // selection or open a menu.
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::ContextMenu)
        d->hover.pressed();
    return QTableView::viewportEvent(e);
}

void QZVTableView::mouseDoubleClickEvent(QMouseEvent* e)
{
    // A double click on an in-cell button must not activate the row.
    if (mouseIsInCtrlRect())
        return;
    QTableView::mouseDoubleClickEvent(e);
}

void QZVTableView::mouseMoveEvent(QMouseEvent* e)
{
    QTableView::mouseMoveEvent(e);
    int row = -1;
    int column = -1;
    d->hover.hitAt(e, &row, &column);
    // Compare before the two updates below, which hand the tracker the new cell. Going from column
    // 2 to 3 in one row restarts the wait; a move inside the cell does not.
    if (isReShowToolTipText(row, column))
        d->hover.restartToolTipWait();
    updateRow(row);
    d->hover.setColumn(column);
}

bool QZVTableView::isReShowToolTipText(int row, int column)
{
    return row != d->hover.row() || column != d->hover.column();
}

void QZVTableView::keyPressEvent(QKeyEvent* e)
{
    // Return stops here even when no row is selected, so the base class never sees it. The
    // keypad's Key_Enter is another key and does reach the base class.
    if (e->key() == Qt::Key_Return) {
        if (selectionModel() && !selectionModel()->selectedRows().isEmpty())
            emit emitEnterSelect();
        return;
    }
    if (e->key() == Qt::Key_Tab) {
        // QWidget ignores the key, which passes it on to the parent instead of moving the current
        // cell.
        QWidget::keyPressEvent(e);
        return;
    }
    QTableView::keyPressEvent(e);
}

void QZVTableView::enterEvent(QEvent* e) { QTableView::enterEvent(e); }

void QZVTableView::leaveEvent(QEvent* e)
{
    QTableView::leaveEvent(e);
    d->hover.leave();
}

void QZVTableView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // Losing the current item, as on a model reset, emits nothing.
    if (current.isValid())
        emit emitCurrentChanged(current);
}

void QZVTableView::startDrag(Qt::DropActions supportedActions)
{
    // Blocks until the drop or cancel, so the tracker is told only once the drag is over.
    QTableView::startDrag(supportedActions);
    d->hover.dragFinished();
}

void QZVTableView::OnToolTipTimer()
{
    if (d->hover.toolTipDue())
        showToolTip(d->hover.row(), d->hover.column());
}

void QZVTableView::showToolTip(int row, int column)
{
    const QModelIndex index = d->hover.toolTipIndex(row, column);
    if (!index.isValid())
        return;
    // The text comes from a virtual, so a subclass can change it without touching the timing.
    d->hover.showToolTip(index, showToolTipText(index));
}

QString QZVTableView::showToolTipText(QModelIndex index) { return d->hover.displayText(index); }

#include "moc_QZVTableView.cpp"
