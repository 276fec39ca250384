#include "QZVTableView.h"

#include "QBaseDetailsModel.h"
#include "QZVBaseSortModel.h"
#include "QZVBaseStyleDelegate.h"

#include <QCursor>
#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

struct QZVTableView::Private
{
    int hoverRow = -1;
    int hoverColumn = -1;
    QBaseDetailsModel* sourceModel = nullptr;
    QZVBaseSortModel* sortModel = nullptr;
    QZVBaseStyleDelegate* styleDelegate = nullptr;
    bool toolTipEnabled = false;
    int toolTipShowTime = 1000;
    QTimer* toolTipTimer = nullptr;
    QDateTime lastHoverChange;
    bool toolTipShown = false;
    bool dragFinished = false;
    QString (*toolTipCallBack)(const QModelIndex&) = nullptr;
};

QZVTableView::QZVTableView(QWidget* parent) : QTableView(parent), d(new Private)
{
    InitView();
    d->toolTipTimer = new QTimer(this);
    connect(d->toolTipTimer, &QTimer::timeout, this, &QZVTableView::OnToolTipTimer);
}

QZVTableView::~QZVTableView()
{
    delete d->toolTipTimer;
    delete d;
}

void QZVTableView::InitView()
{
    setAcceptDrops(true);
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

void QZVTableView::setSourceModel(QBaseDetailsModel* model) { d->sourceModel = model; }
void QZVTableView::setSortModel(QZVBaseSortModel* model) { d->sortModel = model; }
void QZVTableView::setStyleDelegate(QZVBaseStyleDelegate* delegate) { d->styleDelegate = delegate; }

void QZVTableView::SetToolTip(bool on)
{
    d->toolTipEnabled = on;
    if (on)
        d->toolTipTimer->start(100);
    else
        d->toolTipTimer->stop();
}

void QZVTableView::SetToolTipShowTime(int ms) { d->toolTipShowTime = ms; }
void QZVTableView::setToolTipCallBack(QString (*callBack)(const QModelIndex&)) { d->toolTipCallBack = callBack; }

bool QZVTableView::mouseIsInCtrlRect() const
{
    return d->styleDelegate && d->styleDelegate->mouseInCtrlRect();
}

void QZVTableView::dragFinish() { d->dragFinished = true; }
int QZVTableView::hoverRow() const { return d->hoverRow; }
int QZVTableView::hoverColumn() const { return d->hoverColumn; }
bool QZVTableView::isToolTipEnabled() const { return d->toolTipEnabled; }

void QZVTableView::updateRow(int row)
{
    if (row == d->hoverRow)
        return;
    if (d->sortModel)
        d->sortModel->setHoverRow(row);
    if (d->sourceModel)
        d->sourceModel->setHoverRow(row);
    if (!d->sortModel && !d->sourceModel) {
        if (d->styleDelegate)
            d->styleDelegate->setHoverRow(row);
        return;
    }
    if (QAbstractItemModel* m = model()) {
        for (int c = m->columnCount() - 1; c >= 0; --c) {
            update(m->index(d->hoverRow, c));
            update(m->index(row, c));
        }
    }
    d->hoverRow = row;
    if (d->styleDelegate)
        d->styleDelegate->setHoverRow(row);
}

bool QZVTableView::event(QEvent* e)
{
    const bool result = QTableView::event(e);
    if (e->type() == QEvent::Resize || e->type() == QEvent::LayoutRequest) {
        int w = width();
        if (verticalScrollBar() && verticalScrollBar()->isVisible())
            w -= verticalScrollBar()->width();
        viewport()->setMaximumWidth(qMax(0, w));
    }
    return result;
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
    const QPoint eventPos(qRound(e->localPos().x()), qRound(e->localPos().y()));
    QPoint pos = eventPos;
    if (d->dragFinished) {
        // After a drag the event position is stale; the cursor is not.
        d->dragFinished = false;
        pos = viewport()->mapFromGlobal(QCursor::pos());
    }
    const int row = indexAt(pos).row();
    const int column = indexAt(eventPos).column();
    if (isReShowToolTipText(row, column)) {
        d->toolTipShown = false;
        d->lastHoverChange = QDateTime::currentDateTime();
        QToolTip::showText(QCursor::pos(), QString());
    }
    updateRow(row);
    d->hoverColumn = column;
}

bool QZVTableView::isReShowToolTipText(int row, int column)
{
    return row != d->hoverRow || column != d->hoverColumn;
}

void QZVTableView::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return) {
        if (selectionModel() && !selectionModel()->selectedRows().isEmpty())
            emit emitEnterSelect();
        return;
    }
    if (e->key() == Qt::Key_Tab) {
        QWidget::keyPressEvent(e);
        return;
    }
    QTableView::keyPressEvent(e);
}

void QZVTableView::enterEvent(QEvent* e) { QTableView::enterEvent(e); }

void QZVTableView::leaveEvent(QEvent* e)
{
    QTableView::leaveEvent(e);
    if (d->sortModel)
        d->sortModel->setHoverRow(-1);
    if (d->styleDelegate)
        d->styleDelegate->setHoverRow(-1);
    if (d->sourceModel)
        d->sourceModel->setHoverRow(-1);
    if (QAbstractItemModel* m = model()) {
        for (int c = m->columnCount() - 1; c >= 0; --c)
            update(m->index(d->hoverRow, c));
        d->hoverRow = -1;
        d->hoverColumn = -1;
    }
}

void QZVTableView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (current.isValid())
        emit emitCurrentChanged(current);
}

void QZVTableView::startDrag(Qt::DropActions supportedActions)
{
    QTableView::startDrag(supportedActions);
    d->dragFinished = true;
}

void QZVTableView::OnToolTipTimer()
{
    const qint64 rested = d->lastHoverChange.msecsTo(QDateTime::currentDateTime());
    if (rested > d->toolTipShowTime && !d->toolTipShown) {
        d->toolTipShown = true;
        showToolTip(d->hoverRow, d->hoverColumn);
    }
}

void QZVTableView::showToolTip(int row, int column)
{
    if (!d->toolTipEnabled || !model())
        return;
    const QModelIndex index = model()->index(row, column);
    if (!index.isValid())
        return;
    QString text = showToolTipText(index);
    if (d->toolTipCallBack)
        text = d->toolTipCallBack(index);
    if (!text.isEmpty())
        QToolTip::showText(QCursor::pos(), text, this);
}

QString QZVTableView::showToolTipText(QModelIndex index)
{
    if (!index.isValid())
        return QString();
    if (d->sortModel) {
        const QModelIndex source = index.model() == d->sortModel ? d->sortModel->mapToSource(index) : index;
        return source.data(Qt::DisplayRole).toString();
    }
    if (d->sourceModel)
        return index.data(Qt::DisplayRole).toString();
    return QString();
}
