#include "ZvSaveNotice.h"

#include "KXLogFile.h"
#include "QZVMessageBox.h"
#include "ZVSignalQuit.h"
#include "ZvSafeWrite.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QMutex>
#include <QPointer>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace zvapp {

namespace {

QMutex g_mutex;
QStringList g_pending;
bool g_flushQueued = false;
bool g_quitting = false; // the event loop ends: what fails now is told by tellUnshownSaveFailures
QPointer<QWidget> g_main;

const char* const kTitle = "Zenvora Screen Recorder";
// How long the box of a quit by a signal waits for an answer.
const int kUnansweredQuitMs = 8000;

QStringList takePending()
{
    QMutexLocker lock(&g_mutex);
    g_flushQueued = false;
    QStringList texts;
    texts.swap(g_pending);
    return texts;
}

void flush()
{
    if (g_quitting)
        return;
    const QStringList texts = takePending();
    if (texts.isEmpty())
        return;
    QZVMessageBox::ShowMessageLater(frontWindow(g_main), texts.join("\n\n"), QString::fromLatin1(kTitle),
                                    QZVMessageBox::ErrorIcon,
                                    QZVMessageBox::OkButton | QZVMessageBox::FirstButtonAccent, true);
}

} // namespace

QString saveFailureText(const QString& path, const QString& reason)
{
    return QCoreApplication::translate("QObject", "%1 could not be saved: %2\nIt keeps what it held before; "
                                                  "this change is lost.\nFile: %3")
        .arg(QFileInfo(path).fileName(), reason, path);
}

QWidget* frontWindow(QWidget* fallback)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && (w->windowFlags() & Qt::X11BypassWindowManagerHint) &&
            (w->isFullScreen() || (w->screen() && w->geometry() == w->screen()->geometry())))
            return w;
    }
    // Not the active window: a dialog (History) may be gone before the box is read, and the
    // box with it. The main window lives as long as the program and the box stays above it.
    return fallback;
}

void installSaveFailureNotice(QWidget* mainWindow)
{
    g_main = mainWindow;
    if (qApp)
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { g_quitting = true; });
    ZvSafeWrite::setOwnFileFailureHandler([](const QString& path, const QString& reason) {
        const QString text = saveFailureText(path, reason);
        const QByteArray line = text.toUtf8().replace('\n', ' ');
        KXLog("[UI] Message: %s", line.constData());
        std::fprintf(stderr, "Zenvora Screen Recorder: Message: %s\n", line.constData());
        std::fflush(stderr);
        bool queue = false;
        {
            QMutexLocker lock(&g_mutex);
            if (!g_pending.contains(text))
                g_pending << text;
            queue = !g_flushQueued;
            g_flushQueued = true;
        }
        // Shown from the event loop, never inside the save that failed.
        if (queue && qApp && !g_quitting)
            QMetaObject::invokeMethod(qApp, &flush, Qt::QueuedConnection);
    });
}

void tellUnshownSaveFailures()
{
    g_quitting = true;
    const QStringList texts = takePending();
    if (texts.isEmpty())
        return;
    // Its own box, above every window, waited for: the program ends once the user saw it.
    // A quit by a signal (a logout, a kill from a terminal) may have nobody to answer: the box
    // then closes by itself after a few seconds.
    QPointer<QZVMessageBox> box = QZVMessageBox::ShowMessageLater(
        frontWindow(nullptr), texts.join("\n\n"), QString::fromLatin1(kTitle), QZVMessageBox::ErrorIcon,
        QZVMessageBox::OkButton | QZVMessageBox::FirstButtonAccent, true);
    QEventLoop loop;
    QObject::connect(box.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
    if (ZVSignalQuit::quitBySignal())
        QTimer::singleShot(kUnansweredQuitMs, box.data(), &QWidget::close);
    if (box)
        loop.exec();
}

} // namespace zvapp
