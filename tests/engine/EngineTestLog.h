// The application log captured into a temporary file for one test.
#pragma once

#include "KXLogFile.h"
#include "ZvTestSupport.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

class EngineTestLog
{
public:
    EngineTestLog()
    {
        KXLogEnable(true);
        KXLogInit(m_dir.path().toUtf8().constData(), "log.txt");
    }
    ~EngineTestLog()
    {
        KXLogClose();
        KXLogEnable(false);
    }

    // Lines without their time stamps, the build line left out.
    QStringList lines() const
    {
        static const QRegularExpression stamp("^\\[\\d+-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d\\d\\d\\] ");
        QStringList out;
        for (QString line : zvtest::readLines(m_dir.path() + "/log.txt")) {
            line.remove(stamp);
            if (!line.startsWith("[CC]Build"))
                out << line;
        }
        return out;
    }

private:
    QTemporaryDir m_dir;
};
