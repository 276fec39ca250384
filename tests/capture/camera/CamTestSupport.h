// The scripted camera service and the application log for the camera tests.
#pragma once

#include "KXLogFile.h"
#include "ZvTestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QVideoFrame>

#include <cstdlib>
#include <string>

#include <unistd.h>

namespace camtest {

// Where the scripted service reads its devices: one file per test process,
// named before Qt looks for plugins and removed at exit.
struct PluginEnv
{
    PluginEnv() : path("/tmp/zv-fakecamera-" + std::to_string(getpid()) + ".json")
    {
        if (const char* tmp = getenv("TMPDIR"))
            path = std::string(tmp) + "/zv-fakecamera-" + std::to_string(getpid()) + ".json";
        setenv("QT_PLUGIN_PATH", ZV_FAKE_CAMERA_PLUGINS, 1);
        setenv("ZV_FAKE_CAMERA_SCRIPT", path.c_str(), 1);
    }
    ~PluginEnv() { unlink(path.c_str()); }
    std::string path;
};

inline QString scriptPath() { return QString::fromLocal8Bit(qgetenv("ZV_FAKE_CAMERA_SCRIPT")); }

inline QJsonObject mode(int w, int h, double maxRate, int format = QVideoFrame::Format_RGB32, double minRate = -1)
{
    return QJsonObject{{"w", w}, {"h", h}, {"max", maxRate}, {"min", minRate < 0 ? maxRate : minRate}, {"format", format}};
}

inline QJsonObject device(const QString& name, const QString& description, QJsonArray modes,
                          bool failStart = false, const QString& picture = "moving")
{
    return QJsonObject{{"name", name}, {"description", description}, {"modes", modes},
                       {"failStart", failStart}, {"picture", picture}};
}

// Replaces the scripted device list at once (the next query sees it).
inline void setDevices(const QJsonArray& devices, const QString& defaultDevice = QString())
{
    QSaveFile f(scriptPath());
    f.open(QIODevice::WriteOnly);
    f.write(QJsonDocument(QJsonObject{{"default", defaultDevice}, {"devices", devices}}).toJson());
    f.commit();
}

class Log
{
public:
    Log()
    {
        KXLogEnable(true);
        KXLogInit(m_dir.path().toUtf8().constData(), "log.txt");
    }
    ~Log()
    {
        KXLogClose();
        KXLogEnable(false);
    }
    // "[UI] " lines without their time stamps.
    QStringList uiLines() const
    {
        static const QRegularExpression stamp("^\\[[^\\]]*\\d\\d:\\d\\d:\\d\\d[^\\]]*\\] ");
        QStringList out;
        for (QString line : zvtest::readLines(m_dir.path() + "/log.txt")) {
            line.remove(stamp);
            if (line.startsWith("[UI] "))
                out << line;
        }
        return out;
    }

private:
    QTemporaryDir m_dir;
};

}  // namespace camtest

namespace camtest {
inline PluginEnv pluginEnv;
}
