/*
 * Gives the user interface static entry points to system services, most of them thin calls into
 * the Zv classes. Three hold logic of their own: revealing a file falls back to a notice or
 * message box, clearing a folder walks its tree without recursion, and keeping a window on top
 * chooses between a native X11 call and a Qt window flag. The only state kept here is the
 * replaceable notice callback.
 */
#include "QUiCommonInterface.h"

#include "ZvNativeWindow.h"
#include "QZVMessageBox.h"
#include "ZvSystemServices.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <QWindow>

long long QUiCommonInterface::getSystemTime() { return ZvClock::monotonicUs(); }

long long QUiCommonInterface::getDateTime() { return ZvClock::wallUs(); }

void QUiCommonInterface::Sleep(long long usecs) { ZvClock::sleepUs(usecs); }

namespace {
// The function-local static is built on first use, so the callback can be set or read at any point
// of start-up.
std::function<void(const QString&)>& revealFailedNotice()
{
    static std::function<void(const QString&)> notice;
    return notice;
}
} // namespace

void QUiCommonInterface::setRevealFailedNotice(std::function<void(const QString& folder)> notice)
{
    revealFailedNotice() = std::move(notice);
}

void QUiCommonInterface::showFileInFolder(std::string path)
{
    QString p = QString::fromUtf8(path.data(), int(path.size()));
    p.replace("//", "/");
    p.replace('\\', '/');
    if (ZvFileReveal::reveal(p))
        return;
    // Nothing on this system opens folders: say so rather than do nothing.
    const QFileInfo fi(p);
    // For a file this is the folder that contains it; a path that does not exist is treated like a
    // file.
    const QString folder = fi.isDir() ? fi.absoluteFilePath() : fi.absolutePath();
    if (revealFailedNotice()) {
        revealFailedNotice()(folder);
        return;
    }
    QZVMessageBox::ShowMessage(QApplication::activeWindow(),
                               QCoreApplication::translate("QObject",
                                                           "No program on this system can open the folder:\n%1")
                                   .arg(QDir::toNativeSeparators(folder)),
                               QStringLiteral("Zenvora Screen Recorder"), QZVMessageBox::WarningIcon,
                               QZVMessageBox::OkButton);
}

bool QUiCommonInterface::shutdownComputer() { return ZvPower::request(ZvPower::PowerOff); }

bool QUiCommonInterface::sleepComputer() { return ZvPower::request(ZvPower::Suspend); }

QString QUiCommonInterface::SystemVersionInfo() { return ZvSystemInfo::osVersionText(); }

// Works through a list of pending paths in repeated passes. With a folder a holding a/f, the first
// pass appends a/f, and the second removes a/f and then the now empty a.
void QUiCommonInterface::clearFolder(const QString& path, bool removeFolder)
{
    const QDir::Filters filters = QDir::Dirs | QDir::Files | QDir::Readable | QDir::Writable |
                                  QDir::Hidden | QDir::NoDotAndDotDot | QDir::System;
    QStringList work;
    for (const QFileInfo& fi : QDir(path).entryInfoList(filters))
        work << fi.filePath();
    // Entries that could not be removed are given up on, so the walk ends.
    QSet<QString> failed;
    while (!work.isEmpty()) {
        bool progress = false;
        // Going backwards keeps the lower indexes valid when an entry is removed; children
        // appended during a pass wait for the next one.
        for (int i = work.size() - 1; i >= 0; --i) {
            const QString entry = work[i];
            QFileInfo fi(entry);
            // The link test comes first because isDir() follows links and would report a link to a
            // folder as a folder.
            if (fi.isSymLink() || !fi.isDir()) {
                // A link is removed as itself; its target is left alone.
                if (!QFile::remove(entry))
                    failed.insert(entry);
                work.removeAt(i);
                progress = true;
                continue;
            }
            QStringList children;
            for (const QFileInfo& c : QDir(entry).entryInfoList(filters))
                if (!failed.contains(c.filePath()))
                    children << c.filePath();
            // Children that already failed are filtered out above, so their folder also gets here;
            // its rmdir() then fails, and it is marked as failed in turn.
            if (children.isEmpty()) {
                if (!QDir().rmdir(entry))
                    failed.insert(entry);
                work.removeAt(i);
                progress = true;
                continue;
            }
            for (const QString& c : children) {
                if (!work.contains(c)) {
                    work << c;
                    progress = true;
                }
            }
        }
        if (!progress)
            break;
    }
    // rmdir() removes empty folders only, so the folder stays if anything in it could not be
    // deleted.
    if (removeFolder)
        QDir().rmdir(path);
}

bool QUiCommonInterface::getDiskSpace(QString, unsigned long long&, unsigned long long&)
{
    return false;
}

// Acts on the top-level window that contains w. The native route needs a window that already
// exists and leaves it shown.
void QUiCommonInterface::setWindowTopHint(QWidget& w, bool on)
{
    QWidget* top = w.window();
    if (top->windowHandle() && top->internalWinId() && ZvNativeWindow::haveX11()) {
        ZvNativeWindow::setKeepAbove(quintptr(top->internalWinId()), on);
        return;
    }
    // Changing a flag this way makes Qt hide a visible window, so the caller has to show it again.
    top->setWindowFlag(Qt::WindowStaysOnTopHint, on);
}
