/*
 * Gives interface code small static helpers that keep nothing between calls. QUiAnyUtiliy passes
 * scaling, sizes, the resource path and text splitting on to QVeAnyUtiliy, and itself converts
 * times, looks for unused file names and cleans names. QZVCommonPlatfromApi turns a widget's
 * window into an overlay, shows files in their folder and manages autostart entries. autoStartFile
 * derives the entry's file from the program path alone, which is how setAutoStartApp finds an
 * entry again to remove it.
 */
#include "QUiAnyUtiliy.h"

#include "KXLogFile.h"
#include "QUiCommonInterface.h"
#include "QVeAnyUtiliy.h"
#include "ZvSafeWrite.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QWidget>

float QUiAnyUtiliy::getDpiScale()
{
    return QVeAnyUtiliy::getDpiScale();
}

QString QUiAnyUtiliy::converSize(unsigned long long bytes)
{
    return QVeAnyUtiliy::converSize(bytes);
}

QString QUiAnyUtiliy::getResourcePath()
{
    return QVeAnyUtiliy::getResourcePath();
}

QTime QUiAnyUtiliy::intConvertToTime(long long us)
{
    // Fractions of a millisecond are cut off: 3661001500 us gives 3661001 ms, which is
    // 01:01:01.001. QTime is a time of day, so the input has to stay below 24 hours.
    const int ms = int(us / 1000.0);
    return QTime(ms / 3600000, (ms / 60000) % 60, (ms / 1000) % 60, ms % 1000);
}

long long QUiAnyUtiliy::timeConvertToInt(QTime time)
{
    // The LL suffix keeps the sum in 64 bits; a whole day is 86400000000 us, more than an int
    // holds.
    return ((time.hour() * 3600LL + time.minute() * 60 + time.second()) * 1000 + time.msec()) * 1000;
}

QStringList QUiAnyUtiliy::familieNames(QFontDatabase::WritingSystem system)
{
    return QFontDatabase().families(system);
}

QString QUiAnyUtiliy::findValidPathName(QString folder, QString name, QString suffix, QString numberFormat,
                                        bool isFolder)
{
    // The separator is appended first and doubles are merged afterwards, so a folder given with or
    // without one ends in a single slash.
    folder += '\\';
    folder.replace('\\', '/');
    folder.replace("//", "/");
    const QString ext = suffix.isEmpty() ? QString() : QString(".%1").arg(suffix);
    if (numberFormat.isEmpty())
        numberFormat = "-%1";
    QString candidate = name + ext;
    for (int n = 1;; ++n) {
        const QString path = folder + candidate;
        const bool taken = isFolder ? (QDir(path).exists() || QFileInfo::exists(path)) : QFileInfo::exists(path);
        if (!taken)
            return candidate;
        candidate = name + numberFormat.arg(n) + ext;
    }
}

// Expects a name without its suffix, since the last dot is replaced too: a:b.c becomes a_b_c.
// Trimming comes after the replacement, so a tab at the end has already turned into an underscore
// and stays.
QString QUiAnyUtiliy::formatFileFolderChar(QString name)
{
    if (name.isEmpty())
        return name;
    for (QChar& c : name)
        if (!c.isPrint())
            c = '_';
    for (QChar c : QString("/:*\"<>|?\\"))
        name.replace(c, '_');
    name = name.trimmed();
    const int dot = name.lastIndexOf('.');
    if (dot >= 0)
        name[dot] = '_';
    return name;
}

QString QUiAnyUtiliy::splitStringline(QString text, QFont font, int width)
{
    return QVeAnyUtiliy::splitStringline(text, font, width);
}

// ---------------------------------------------------------------------------

void QZVCommonPlatfromApi::setWindowsIgnoresMouse(void* widget)
{
    setMacTransBackgroundColor(widget, QColor(Qt::red));
}

void QZVCommonPlatfromApi::setMacTransBackgroundColor(void* widget, QColor color)
{
    // The pointer must really be a QWidget, as the cast from void* checks nothing.
    auto* w = static_cast<QWidget*>(widget);
    if (!w)
        return;
    QWidget* top = w->window();
    // Unmanaged, so no window-manager frame catches the clicks that the empty
    // input shape lets through.
    top->setWindowFlags(top->windowFlags() | Qt::WindowTransparentForInput | Qt::WindowStaysOnTopHint |
                        Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint);
    top->setAttribute(Qt::WA_TranslucentBackground, color.alpha() < 255);
    QPalette pal = top->palette();
    pal.setColor(QPalette::Window, color);
    top->setPalette(pal);
    top->setAutoFillBackground(true);
    top->setWindowOpacity(1.0);
    // Changing the window flags hides a window in Qt, so it has to be shown again.
    top->show();
    top->raise();
}

void QZVCommonPlatfromApi::showFileInFolder(std::string path)
{
    QString p = QString::fromUtf8(path.c_str());
    // Doubled slashes are merged before backslashes are turned, so a path that starts with two
    // backslashes keeps its leading pair as //.
    p.replace("//", "/");
    p.replace('\\', '/');
    QUiCommonInterface::showFileInFolder(p.toStdString());
}

namespace {

// Desktop Entry quoting: the argument inside double quotes with backslash,
// quote, backtick and dollar escaped and "%" doubled; the caller then applies
// the string escaping of the file format (every backslash doubled).
QString quoteExec(const QString& arg)
{
    QString q;
    for (QChar c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            q += '\\';
        q += c;
    }
    // A single % would start a field code in an Exec line.
    q.replace("%", "%%");
    return '"' + q + '"';
}

QString autostartDir()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + "/.config";
    return base + "/autostart";
}

} // namespace

QString QZVCommonPlatfromApi::autoStartFile(const QString& appPath)
{
    const QString abs = QFileInfo(appPath).absoluteFilePath();
    // Twelve hex digits of the hash of the absolute path keep programs with equal file names in
    // different folders apart.
    const QString id = QString::fromLatin1(QCryptographicHash::hash(abs.toUtf8(), QCryptographicHash::Sha1).toHex().left(12));
    return autostartDir() + "/zenvora-" + QFileInfo(abs).fileName().remove(QRegExp("[^A-Za-z0-9_.-]")) + "-" + id +
           ".desktop";
}

void QZVCommonPlatfromApi::setAutoStartApp(QString appPath, bool enable)
{
    if (!QFile::exists(appPath))
        return;
    const QString file = autoStartFile(appPath);
    if (!enable) {
        // Only the entry of exactly this program goes.
        if (QFile::exists(file) && !QFile::remove(file))
            KXLog("Error: [UI] cannot remove the autostart entry %s", file.toUtf8().constData());
        return;
    }
    QDir().mkpath(autostartDir());
    const QString abs = QFileInfo(appPath).absoluteFilePath();
    ZvSafeFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
        KXLog("Error: [UI] cannot write the autostart entry %s", file.toUtf8().constData());
        return;
    }
    QString name = QFileInfo(abs).completeBaseName();
    // A line break would end the Name line and start another line of the entry.
    name.replace('\n', ' ');
    // Both values go in through one arg call, so a %2 inside the program's name is not taken for a
    // placeholder. The backslashes from quoteExec are doubled here: \$ is written as \\$.
    const QString text = QString("[Desktop Entry]\n"
                                 "Type=Application\n"
                                 "Name=%1\n"
                                 "Exec=%2\n"
                                 "X-GNOME-Autostart-enabled=true\n"
                                 "NoDisplay=true\n")
                             .arg(name, QString(quoteExec(abs)).replace("\\", "\\\\"));
    out.write(text.toUtf8());
    if (!out.commit())
        KXLog("Error: [UI] cannot write the autostart entry %s", file.toUtf8().constData());
}
