/*
 * Tracks the hovered row of an item view and times its tool tip. Row changes go to whichever
 * models and delegate hook are set, and the affected cells are repainted. The tip is polled:
 * restartToolTipWait() starts a clock and a 100 ms timer, and toolTipDue(), asked on a tick,
 * answers true once the rest has lasted long enough, then stops the timer.
 */
#include "ZvViewHoverTracker.h"

#include "QBaseDetailsModel.h"
#include "QZVBaseSortModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QTimer>
#include <QToolTip>

ZvViewHoverTracker::ZvViewHoverTracker(QAbstractItemView* view) : m_view(view), m_timer(new QTimer(view)) {}

// The timer is also a child of the view, so the tracker must be destroyed before the view deletes
// its children.
ZvViewHoverTracker::~ZvViewHoverTracker() { delete m_timer; }

void ZvViewHoverTracker::updateRow(int row)
{
    if (row == m_row)
        return;
    if (m_sortModel)
        m_sortModel->setHoverRow(row);
    if (m_sourceModel)
        m_sourceModel->setHoverRow(row);
    if (!m_sortModel && !m_sourceModel) {
        if (m_delegateHover)
            m_delegateHover(row);
        return;
    }
    if (QAbstractItemModel* m = m_view->model()) {
        // Repaints the old and the new row, so this must run before m_row is overwritten. An
        // invalid index, as for no row, updates nothing.
        for (int c = m->columnCount() - 1; c >= 0; --c) {
            m_view->update(m->index(m_row, c));
            m_view->update(m->index(row, c));
        }
    }
    m_row = row;
    if (m_delegateHover)
        m_delegateHover(row);
}

void ZvViewHoverTracker::leave()
{
    m_timer->stop();
    // Without a valid clock toolTipDue() stays false until restartToolTipWait() starts it again.
    m_lastHoverChange.invalidate();
    if (m_sortModel)
        m_sortModel->setHoverRow(-1);
    if (m_sourceModel)
        m_sourceModel->setHoverRow(-1);
    if (m_delegateHover)
        m_delegateHover(-1);
    if (QAbstractItemModel* m = m_view->model()) {
        for (int c = m->columnCount() - 1; c >= 0; --c)
            m_view->update(m->index(m_row, c));
        m_row = -1;
        m_column = -1;
    }
}

void ZvViewHoverTracker::hitAt(const QMouseEvent* e, int* row, int* column)
{
    const QPoint eventPos(qRound(e->localPos().x()), qRound(e->localPos().y()));
    QPoint pos = eventPos;
    if (m_dragFinished) {
        // After a drag the event position is stale; the cursor is not.
        m_dragFinished = false;
        pos = m_view->viewport()->mapFromGlobal(QCursor::pos());
    }
    *row = m_view->indexAt(pos).row();
    *column = m_view->indexAt(eventPos).column();
}

void ZvViewHoverTracker::setToolTipEnabled(bool on)
{
    m_toolTipEnabled = on;
    // The tick runs only while a tip waits for the pointer to rest, not at idle.
    if (!on)
        m_timer->stop();
}

void ZvViewHoverTracker::restartToolTipWait()
{
    m_toolTipShown = false;
    m_lastHoverChange.start();
    // An empty text makes QToolTip hide the tip on show.
    QToolTip::showText(QCursor::pos(), QString());
    if (m_toolTipEnabled)
        m_timer->start(100);
}

void ZvViewHoverTracker::pressed()
{
    m_timer->stop();
    // Marking the tip as shown blocks toolTipDue() until the next restartToolTipWait().
    m_toolTipShown = true;
    QToolTip::hideText();
}

bool ZvViewHoverTracker::toolTipDue()
{
    if (!m_lastHoverChange.isValid() || m_toolTipShown || QApplication::activePopupWidget()) {
        m_timer->stop();
        return false;
    }
    // Strictly greater: with the default of 1000 ms, a tick at exactly 1000 still waits for the
    // next one.
    if (m_lastHoverChange.elapsed() > m_showTime) {
        m_toolTipShown = true;
        m_timer->stop();
        return true;
    }
    return false;
}

QModelIndex ZvViewHoverTracker::toolTipIndex(int row, int column) const
{
    if (!m_toolTipEnabled || !m_view->model())
        return QModelIndex();
    return m_view->model()->index(row, column);
}

void ZvViewHoverTracker::showToolTip(const QModelIndex& index, const QString& viewText) const
{
    QString text = viewText;
    // The call-back replaces viewText even when it returns an empty text, which then shows no tip.
    if (m_callBack)
        text = m_callBack(index);
    if (!text.isEmpty())
        QToolTip::showText(QCursor::pos(), text, m_view);
}

QString ZvViewHoverTracker::displayText(const QModelIndex& index) const
{
    if (!index.isValid())
        return QString();
    if (m_sortModel) {
        // mapToSource() accepts only the sort model's own indexes; an index of another model is
        // read as it is.
        const QModelIndex source = index.model() == m_sortModel ? m_sortModel->mapToSource(index) : index;
        return source.data(Qt::DisplayRole).toString();
    }
    if (m_sourceModel)
        return index.data(Qt::DisplayRole).toString();
    return QString();
}
