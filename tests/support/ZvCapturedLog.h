// The program's log (KXLog) captured into a temporary folder while one lives. Header only:
// the test program links the log through the library it tests.
#pragma once

#include "KXLogFile.h"
#include "ZvTestSupport.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

namespace zvtest {

class CapturedLog
{
public:
    CapturedLog()
    {
        KXLogEnable(true);
        KXLogInit(m_dir.path().toUtf8().constData(), "log.txt");
    }
    ~CapturedLog()
    {
        KXLogClose();
        KXLogEnable(false);
    }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    QString text() const { return readFile(m_dir.path() + "/log.txt"); }
    // Lines without their time stamps, the build line left out.
    QStringList lines() const
    {
        static const QRegularExpression stamp("^\\[\\d+-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d\\d\\d\\] ");
        QStringList out;
        for (QString line : readLines(m_dir.path() + "/log.txt")) {
            line.remove(stamp);
            if (!line.startsWith("[CC]Build"))
                out << line;
        }
        return out;
    }

private:
    QTemporaryDir m_dir;
};

} // namespace zvtest
