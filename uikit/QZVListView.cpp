#include "QZVListView.h"

#include "QBaseDetailsModel.h"
#include "QBaseIconListDelegate.h"
#include "QZVBaseSortModel.h"

#include <QCursor>
#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

struct QZVListView::Private
{
    int hoverRow = -1;
    int hoverColumn = -1;
    QBaseDetailsModel* sourceModel = nullptr;
    QZVBaseSortModel* sortModel = nullptr;
    QBaseIconListDelegate* styleDelegate = nullptr;
    bool toolTipEnabled = false;
    int toolTipShowTime = 1000;
    QString (*toolTipCallBack)(const QModelIndex&) = nullptr;
    QTimer* toolTipTimer = nullptr;
    QDateTime lastHoverChange;
    bool toolTipShown = false;
    bool dragFinished = false;
};

QZVListView::QZVListView(QWidget* parent) : QListView(parent), d(new Private)
{
    setAcceptDrops(true);
    setMouseTracking(true);
    setViewMode(QListView::IconMode);
    setFrameStyle(0);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    d->toolTipTimer = new QTimer(this);
    connect(d->toolTipTimer, &QTimer::timeout, this, &QZVListView::OnToolTipTimer);
}

QZVListView::~QZVListView()
{
    delete d->toolTipTimer;
    delete d;
}

void QZVListView::setSourceModel(QBaseDetailsModel* model) { d->sourceModel = model; }
void QZVListView::setSortModel(QZVBaseSortModel* model) { d->sortModel = model; }
void QZVListView::setStyleDelegate(QBaseIconListDelegate* delegate) { d->styleDelegate = delegate; }

void QZVListView::setVerticalScrollBar(QScrollBar* bar)
{
    QAbstractScrollArea::setVerticalScrollBar(bar);
    if (!bar)
        return;
    connect(bar, &QAbstractSlider::actionTriggered, this, &QZVListView::verticalScrollbarAction,
            Qt::UniqueConnection);
    connect(bar, &QAbstractSlider::valueChanged, this, &QZVListView::verticalScrollbarValueChanged,
            Qt::UniqueConnection);
}

void QZVListView::SetToolTip(bool on)
{
    d->toolTipEnabled = on;
    if (on)
        d->toolTipTimer->start(100);
    else
        d->toolTipTimer->stop();
}

void QZVListView::SetToolTipShowTime(int ms) { d->toolTipShowTime = ms; }
void QZVListView::setToolTipCallBack(QString (*callBack)(const QModelIndex&)) { d->toolTipCallBack = callBack; }

bool QZVListView::mouseIsInCtrlRect() const
{
    return d->styleDelegate && d->styleDelegate->mouseInCtrlRect();
}

void QZVListView::dragFinish() { d->dragFinished = true; }
int QZVListView::hoverRow() const { return d->hoverRow; }
int QZVListView::hoverColumn() const { return d->hoverColumn; }

void QZVListView::updateRow(int row)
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

void QZVListView::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (mouseIsInCtrlRect())
        return;
    QListView::mouseDoubleClickEvent(e);
}

void QZVListView::mouseMoveEvent(QMouseEvent* e)
{
    QListView::mouseMoveEvent(e);
    const QPoint eventPos(qRound(e->localPos().x()), qRound(e->localPos().y()));
    QPoint pos = eventPos;
    if (d->dragFinished) {
        d->dragFinished = false;
        pos = viewport()->mapFromGlobal(QCursor::pos());
    }
    const int row = indexAt(pos).row();
    const int column = indexAt(eventPos).column();
    if (row != d->hoverRow || column != d->hoverColumn) {
        d->toolTipShown = false;
        d->lastHoverChange = QDateTime::currentDateTime();
        QToolTip::showText(QCursor::pos(), QString());
    }
    updateRow(row);
    d->hoverColumn = column;
}

void QZVListView::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return) {
        if (selectionModel() && !selectionModel()->selectedRows().isEmpty())
            emit emitEnterSelect();
        return;
    }
    if (e->key() == Qt::Key_Backspace) {
        emit emitKeyBackspace();
        return;
    }
    if (e->key() == Qt::Key_Tab) {
        QWidget::keyPressEvent(e);
        return;
    }
    QListView::keyPressEvent(e);
}

void QZVListView::leaveEvent(QEvent* e)
{
    QListView::leaveEvent(e);
    if (d->sortModel)
        d->sortModel->setHoverRow(-1);
    if (d->sourceModel)
        d->sourceModel->setHoverRow(-1);
    if (d->styleDelegate)
        d->styleDelegate->setHoverRow(-1);
    if (QAbstractItemModel* m = model()) {
        for (int c = m->columnCount() - 1; c >= 0; --c)
            update(m->index(d->hoverRow, c));
        d->hoverRow = -1;
        d->hoverColumn = -1;
    }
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
    d->dragFinished = true;
}

void QZVListView::OnToolTipTimer()
{
    const qint64 rested = d->lastHoverChange.msecsTo(QDateTime::currentDateTime());
    if (rested > d->toolTipShowTime && !d->toolTipShown) {
        d->toolTipShown = true;
        showToolTip(d->hoverRow, d->hoverColumn);
    }
}

void QZVListView::showToolTip(int row, int column)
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

QString QZVListView::showToolTipText(QModelIndex index)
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
