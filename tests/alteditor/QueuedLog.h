// Signal logs for objects that emit from their worker thread: the values are
// delivered queued to the test's thread, so reading them there is safe (a
// QSignalSpy would be appended to from the worker while the test reads it).
#pragma once

#include <QList>
#include <QObject>

class QueuedIntLog : public QObject
{
public:
    template <class Sender, class Owner, class Arg>
    QueuedIntLog(Sender* sender, void (Owner::*signal)(Arg))
    {
        connect(sender, signal, this, [this](Arg v) { values << int(v); }, Qt::QueuedConnection);
    }
    QList<int> values;
};

class QueuedCountLog : public QObject
{
public:
    template <class Sender, class Owner>
    QueuedCountLog(Sender* sender, void (Owner::*signal)())
    {
        connect(sender, signal, this, [this] { ++count; }, Qt::QueuedConnection);
    }
    int count = 0;
};
