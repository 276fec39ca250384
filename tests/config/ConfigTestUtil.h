/*
 * Lets a test read back what the code it runs has logged.
 */
#pragma once

#include "KXLogFile.h"
#include "ZvTestSupport.h"

#include <QDir>
#include <QFile>
#include <QString>

// Sends the log to <folder>/log.txt for the life of the object.
class LogCapture
{
public:
    explicit LogCapture(const QString& folder) : m_path(folder + "/log.txt")
    {
        QDir().mkpath(folder);
        // Closes a log that is already open, so that the new folder takes effect.
        KXLogClose();
        KXLogEnable(true);
        KXLogInit(folder.toUtf8().constData(), "log.txt");
    }
    ~LogCapture()
    {
        KXLogClose();
        // Logging ends up disabled, whatever its state was before.
        KXLogEnable(false);
    }
    QString text() const { return zvtest::readFile(m_path); }
    QString path() const { return m_path; }

private:
    QString m_path;
};
