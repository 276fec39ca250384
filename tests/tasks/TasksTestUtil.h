#pragma once

#include "ZvTestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cstdlib>
#include <ctime>

namespace taskstest {

// Local (Berlin) time in ms since the epoch.
inline qint64 at(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime).toMSecsSinceEpoch();
}

inline QString localText(qulonglong ms)
{
    return ms == 0 ? QString("none")
                   : QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::LocalTime).toString("yyyy-MM-dd ddd hh:mm:ss.zzz t");
}

// An executable shell script.
inline bool writeScript(const QString& path, const QByteArray& body)
{
    if (!zvtest::writeFile(path, "#!/bin/sh\n" + body))
        return false;
    return QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeUser);
}

} // namespace taskstest
