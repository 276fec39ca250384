/*
 * Follows show and hide events to keep guarded pointers to dialogs. Reading the list first drops
 * the pointers that destruction has set to null, then rebuilds the plain-pointer view.
 */
#include "ZvShownDialogs.h"

#include <QEvent>

void ZvShownDialogs::observe(QObject* receiver, QEvent* event)
{
    if (!event || (event->type() != QEvent::Show && event->type() != QEvent::Hide))
        return;
    auto* dialog = qobject_cast<QDialog*>(receiver);
    if (!dialog)
        return;
    if (event->type() == QEvent::Show) {
        m_entries.append(dialog);
        return;
    }
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].data() == dialog) {
            m_entries.removeAt(i);
            return;
        }
    }
}

const QList<QDialog*>* ZvShownDialogs::list() const
{
    auto* self = const_cast<ZvShownDialogs*>(this);
    self->m_entries.removeAll(QPointer<QDialog>());
    m_view.clear();
    for (const QPointer<QDialog>& d : m_entries)
        m_view.append(d.data());
    // The next call refills this same list, so its contents can change under a caller that keeps
    // the pointer.
    return &m_view;
}
