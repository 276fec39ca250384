#include "AppIdentity.h"
#include "KXLogFile.h"
#include "KeyApplication.h"
#include "MainWindow.h"
#include "QProjectConfig.h"
#include "QUiAnyUtiliy.h"
#include "ZVSignalQuit.h"
#include "ZvRecordingRecovery.h"
#include "ZvSafeFiles.h"
#include "ZvSaveNotice.h"
#include "ZvSkinFonts.h"

#include <QIcon>
#include <QTimer>

#include <malloc.h>

int main(int argc, char* argv[])
{
    // Two malloc arenas (the C library's default is up to eight per CPU):
    // every thread (the coders', the sound streams', the players') otherwise
    // takes an arena of its own, and the picture-sized blocks freed into them
    // stay there, so the process grew with each recording and playback. With
    // two, the next recording or playback reuses that memory.
    if (qEnvironmentVariableIsEmpty("MALLOC_ARENA_MAX"))
        mallopt(M_ARENA_MAX, 2);
    // The recorder talks to X11 directly; it never runs on another platform plugin
    // unless one is forced from outside (tests use offscreen).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    // Windows start as plain raster windows: an OpenGL-capable one makes the
    // X11 platform load the OpenGL driver (a software renderer where the X
    // server has no GPU), which the main window does not need. The first video
    // view lifts this for the windows made after it.
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    QUiAnyUtiliy::QDpiScaleInit();

    int code = 0;
    auto* app = new KeyApplication(argc, argv);
    if (app->isRunning()) {
        // Another instance runs: hand it the first argument (or nothing) and go.
        const QString message = argc >= 2 ? QString::fromUtf8(argv[1]) : QString();
        code = app->sendMessage(message, 5000) ? 0 : 1;
        delete app;
        return code;
    }

    ZVSignalQuit::install();
    zvapp::setupIdentity();
    zvLoadSkinFonts();
    // The icon in the sizes window managers and trays show: every top-level
    // window the program makes carries all of its pixels to the X server.
    QIcon appIcon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        appIcon.addFile(QZVProjectPath::getResourcePath(QString("/image/common/icon%1x%1.png").arg(size)),
                        QSize(size, size));
    QApplication::setWindowIcon(appIcon);
    zvapp::installSettableFunctions();

    auto* window = new MainWindow(nullptr);
    // A file of its own that cannot be saved (a full or read-only disk) is told, never silent.
    zvapp::installSaveFailureNotice(window);
    app->setWindowInstance(window);
    app->setActivationWindow(window, true);
    QObject::connect(app, &QtSingleApplication::messageReceived, window, &MainWindow::handleMessage);
    window->show();
    // Recordings a killed run left behind, and what it recorded as made, looked for once the window is up.
    QTimer::singleShot(500, window, [window] {
        zvStartRecordingRecovery(window, QZVProjectPath::getAppDataPath() + "/RecordHistory.xml",
                                 ZvSafeFiles::processStartTime());
    });
    code = app->exec();
    delete window;
    // What the quit could not save, told before the program ends.
    zvapp::tellUnshownSaveFailures();
    KXLogClose();
    delete app;
    return code;
}
