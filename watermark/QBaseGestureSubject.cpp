/*
 * Registers the item types by name with Qt's meta-type system, so queued connections can carry
 * them.
 */
#include "QBaseGestureSubject.h"

QBaseGestureSubject::QBaseGestureSubject(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<GestureItem>("GestureItem");
    qRegisterMetaType<QList<GestureItem>>("QList<GestureItem>");
}

QBaseGestureSubject::~QBaseGestureSubject() = default;

#include "moc_QBaseGestureSubject.cpp"
