#include "AppIdentity.h"
#include "KXLogFile.h"
#include "KeyApplication.h"
#include "MainWindow.h"
#include "QProjectConfig.h"
#include "QUiAnyUtiliy.h"
#include "ZVSignalQuit.h"
#include "ZvRecorderSettings.h"
#include "ZvRecordingRecovery.h"
#include "ZvSafeFiles.h"
#include "ZvSkinFonts.h"

#include <QIcon>
#include <QTimer>

int main(int argc, char* argv[])
{
    // The recorder talks to X11 directly; it never runs on another platform plugin
    // unless one is forced from outside (tests use offscreen).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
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
    QApplication::setWindowIcon(QIcon(QZVProjectPath::getResourcePath("/image/common/icon600x600.png")));
    zvapp::installSettableFunctions();

    auto* window = new MainWindow(nullptr);
    app->setWindowInstance(window);
    app->setActivationWindow(window, true);
    QObject::connect(app, &QtSingleApplication::messageReceived, window, &MainWindow::handleMessage);
    window->show();
    // Recordings a killed run left behind, and what it recorded as made, looked for once the window is up.
    QTimer::singleShot(500, window, [window] {
        const OutputPathSetting& out = zvRecorderSettings().q_outputpath;
        zvStartRecordingRecovery(window, {out.strVideoOPath, out.strAudioOPath},
                                 QZVProjectPath::getAppDataPath() + "/RecordHistory.xml",
                                 ZvSafeFiles::processStartTime());
    });
    code = app->exec();
    delete window;
    KXLogClose();
    delete app;
    return code;
}
