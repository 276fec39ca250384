/*
 * Collects the system services the user interface asks for: version data, the property list,
 * clocks, cursor and mouse state, and window flags. Most calls pass straight to a helper class and
 * convert types on the way. The property list takes its first values from the constants below
 * through InitInfoToFile(), and getAppVersion() reads the version back, using the constant when
 * the file has none. The mouse functions query the pointer anew on each call and keep no state.
 */
#include "ZvCommonInterface.h"

#include "KXAudioDeviceController.h"
#include "KXLogFile.h"
#include "QProjectConfig.h"
#include "QUiCommonInterface.h"
#include "ZvDevicePixels.h"
#include "ZvPlist.h"
#include "ZvSystemServices.h"
#include "ZvX11Pointer.h"

#include <QCursor>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QWidget>
#include <QWindow>

#include <syslog.h>

namespace {
const char* const kBundleProductTitle = "Zenvora Screen Recorder";
// The build version goes into the update address and CFBundleVersion; the short one is what
// getAppVersion() falls back to.
const char* const kBuildVersion = "2.6.0.57";
const char* const kShortVersion = "2.6.0";
const char* const kProductId = "360";
// The update server is not decided; this host never resolves.
const char* const kUpdateHost = "https://update.zenvora.invalid";
const char* const kMakerName = "zenvora";

// The first of the two files that opens decides the result; the second is tried only when the
// first cannot be opened. VERSION_ID="22.04" gives 22, 4 and 0, since a missing part counts as 0.
// A value that does not start with a number, such as a plain word, returns false.
bool readVersionId(unsigned& major, unsigned& minor, unsigned& patch)
{
    for (const char* p : {"/etc/os-release", "/usr/lib/os-release"}) {
        QFile f(QString::fromLatin1(p));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& raw : f.read(64 * 1024).split('\n')) {
            QByteArray line = raw.trimmed();
            if (!line.startsWith("VERSION_ID="))
                continue;
            // 11 is the length of "VERSION_ID=".
            QByteArray v = line.mid(11);
            if (v.size() >= 2 && (v.startsWith('"') || v.startsWith('\'')))
                v = v.mid(1, v.size() - 2);
            const QList<QByteArray> parts = v.split('.');
            bool ok = false;
            unsigned m = parts.value(0).toUInt(&ok);
            if (!ok)
                return false;
            major = m;
            minor = parts.value(1).toUInt();
            patch = parts.value(2).toUInt();
            return true;
        }
        return false;
    }
    return false;
}
} // namespace

void ZvCommonInterface::showFileInFolder(const std::string& path)
{
    QUiCommonInterface::showFileInFolder(path);
}

void ZvCommonInterface::shutdownComputer() { QUiCommonInterface::shutdownComputer(); }

void ZvCommonInterface::sleepComputer() { QUiCommonInterface::sleepComputer(); }

zvtext::Utf32Buffer ZvCommonInterface::ConvertCharToUtft32(const char* utf8)
{
    return zvtext::utf8ToUtf32(utf8);
}

QString ZvCommonInterface::SystemVersionInfo() { return ZvSystemInfo::osVersionText(); }

void ZvCommonInterface::SystemVersionInfoValue(unsigned& major, unsigned& minor, unsigned& patch)
{
    // The result is not passed on: when no version is found the three numbers keep what the caller
    // put in them, so set them beforehand.
    readVersionId(major, minor, patch);
}

QString ZvCommonInterface::getAppInfoFile()
{
    // No separator is added, so the folder path has to end with a slash.
    return QZVProjectPath::getApplicationDirPath() + "Info.plist";
}

bool ZvCommonInterface::isNeedInitInfoFile()
{
    QVariantMap d;
    if (!ZvPlist::read(getAppInfoFile(), &d))
        return true;
    // Tests the same key that InitInfoToFile() looks for before it writes. For a file that does
    // not parse this stays true, as that function leaves such a file alone.
    return !d.contains("CFBundleShortVersionString");
}

QString ZvCommonInterface::feedUrl()
{
    return QString("%1/api/product/version?pid=%2&ver=%3").arg(kUpdateHost, kProductId, kBuildVersion);
}

QString ZvCommonInterface::bundleIdentifier()
{
    return QString("com.%1.%2").arg(kMakerName, QString(kBundleProductTitle).remove(' '));
}

void ZvCommonInterface::InitInfoToFile(const char* path)
{
    if (!path)
        return;
    const QString file = QString::fromUtf8(path);
    // Existing entries are read into d first, so the new values are added to them instead of
    // replacing the whole list.
    QVariantMap d;
    // The build ships no property list: a missing one starts empty. One that
    // exists but does not parse is left as it is.
    if (QFileInfo::exists(file)) {
        QString error;
        if (!ZvPlist::read(file, &d, &error)) {
            KXLog("Error: [UI] property list %s unreadable: %s", file.toUtf8().constData(),
                  error.toUtf8().constData());
            return;
        }
    }
    // Written once: a list that has the version already is left untouched.
    if (d.contains("CFBundleShortVersionString"))
        return;
    d["CFBundleVersion"] = QString(kBuildVersion);
    d["CFBundleShortVersionString"] = QString(kShortVersion);
    d["SUFeedURL"] = feedUrl();
    d["CFBundleDisplayName"] = QString(kBundleProductTitle);
    d["CFBundleIdentifier"] = bundleIdentifier();
    d["SUPublicDSAKeyFile"] = QString("DSAKeyFile.pem");
    // No system profile is sent with update checks, and transport security
    // stays as the system has it.
    d["SUEnableSystemProfiling"] = false;
    d.remove("NSAppTransportSecurity");
    // A read-only installation folder is skipped quietly.
    ZvPlist::write(file, d);
}

QString ZvCommonInterface::getAppVersion()
{
    QVariantMap d;
    if (ZvPlist::read(getAppInfoFile(), &d)) {
        const QString v = d.value("CFBundleShortVersionString").toString();
        // An absent key and an empty value both lead to the built-in version.
        if (!v.isEmpty())
            return v;
    }
    return QString(kShortVersion);
}

// Finds out by creating and removing a real file, which also covers read-only mounts that
// permission bits do not show. The name is appended directly, so folder must end with a slash.
bool ZvCommonInterface::isWritableDir(const QString& folder)
{
    qDebug() << "isWritableDir" << folder;
    QString candidate = folder + QString("%1.txt").arg(kBundleProductTitle);
    // exists() follows links and reports false for a dangling one, hence the separate link test.
    // The plain name and the numbers 1 to 99 are tried, 100 names in all.
    for (int i = 1; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++i) {
        if (i > 99)
            return false; // every name is taken; none is touched
        candidate = folder + QString("%1%2.txt").arg(kBundleProductTitle).arg(i);
    }
    QFile f(candidate);
    // NewOnly: never open a file that appeared in the meantime.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    f.close();
    f.remove();
    return true;
}

unsigned long long ZvCommonInterface::getSystemTime()
{
    // Meant for measuring intervals; its values have a different origin from getDateTime() and
    // must not be mixed with them.
    return (unsigned long long)ZvClock::monotonicUs();
}

unsigned long long ZvCommonInterface::getDateTime() { return (unsigned long long)ZvClock::wallUs(); }

void ZvCommonInterface::Sleep(unsigned long long usecs) { ZvClock::sleepUs((long long)usecs); }

QImage ZvCommonInterface::getMacCursor(QPoint& hotSpot)
{
    QImage img;
    QPoint hot;
    // On failure hotSpot keeps the caller's value and the image is null.
    if (!ZvX11Pointer::cursorImage(&img, &hot))
        return QImage();
    hotSpot = hot;
    return img;
}

bool ZvCommonInterface::mouseIsPressed()
{
    ZvX11Pointer::State s;
    // The state is looked at only after a successful query; a failed one counts as not pressed.
    return ZvX11Pointer::query(&s) && (s.buttons & ZvX11Pointer::LeftButton);
}

bool ZvCommonInterface::mouseRightBtnIsPressed()
{
    ZvX11Pointer::State s;
    return ZvX11Pointer::query(&s) && (s.buttons & ZvX11Pointer::RightButton);
}

QPoint ZvCommonInterface::getMousePoint()
{
    ZvX11Pointer::State s;
    // The query answers in native pixels and needs converting, while QCursor::pos() is already in
    // Qt's own coordinates.
    if (ZvX11Pointer::query(&s))
        return zvpixels::fromNative(s.pos);
    return QCursor::pos();
}

void ZvCommonInterface::NSLogForQString(const QString& text)
{
    // The text is passed as an argument, not as the format, so a percent sign in it is printed as
    // it is.
    syslog(LOG_USER | LOG_INFO, "%s", text.toUtf8().constData());
}

void ZvCommonInterface::installAudioDriverWithPath(const QString& path)
{
    QString p = path;
    // Joined paths can carry a doubled slash: "/opt//driver" becomes "/opt/driver".
    p.replace("//", "/");
    KXAudioDeviceController::installAudioDriverWithPath(p.toStdString());
}

void ZvCommonInterface::setWindowsIgnoresMouse(void* widget)
{
    // The pointer must have been a QWidget* when it became void*; the cast cannot check or adjust
    // it.
    QWidget* w = static_cast<QWidget*>(widget);
    if (!w || !w->window()->windowHandle())
        return;
    QWidget* top = w->window();
    // setWindowFlags() hides a window, so its visibility is remembered beforehand and a visible
    // window is shown again afterwards. One that was hidden stays hidden.
    const bool visible = top->isVisible();
    top->setWindowFlags(top->windowFlags() | Qt::WindowTransparentForInput | Qt::WindowStaysOnTopHint |
                        Qt::WindowDoesNotAcceptFocus);
    top->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (visible)
        top->show();
    top->raise();
}

void ZvCommonInterface::setWindowTopHint(QWidget& widget, bool on)
{
    // Does nothing until the top-level window has a native handle, so call it after the window has
    // been created.
    if (!widget.window()->windowHandle())
        return;
    QUiCommonInterface::setWindowTopHint(widget, on);
}
