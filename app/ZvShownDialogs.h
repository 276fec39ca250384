#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>

class QEvent;
class QObject;

// The dialogs that are shown right now, in the order they were shown. A
// dialog shown twice without a hide in between stands twice; one hide
// removes its first entry. A destroyed dialog never stays in the list, even
// when no hide event of it was seen.
class ZvShownDialogs
{
public:
    // Looks at one event of the process before it is delivered.
    void observe(QObject* receiver, QEvent* event);
    // The live entries; the pointer stays valid as long as this object.
    const QList<QDialog*>* list() const;
    int count() const { return list()->size(); }

private:
    QList<QPointer<QDialog>> m_entries;
    mutable QList<QDialog*> m_view;
};
