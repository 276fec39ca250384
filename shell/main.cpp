#include "AppIdentity.h"

#include "KXLogFile.h"
#include "QBaseAppConfigure.h"
#include "QProjectConfig.h"
#include "QZVProjectSetting.h"
#include "ZVSignalQuit.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    // The recorder talks to X11 directly; it never runs on another platform plugin
    // unless one is forced from outside (tests use offscreen).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    ZVSignalQuit::install();
    zvapp::setupIdentity();
    QZVProjectPath::getAppDataPath();
    QZVProjectPath::getDocumentPath();
    QZVProjectPath::getTempSavePath();
    zvapp::openLog();
    KXLog("[UI] %s", "Zenvora Screen Recorder started");
    zvapp::loadSettings();

    QTextStream(stdout) << "Zenvora Screen Recorder: the main window is not built yet.\n";
    // No event loop runs yet, so write the settings back here.
    QZVProjectSetting::saveAtQuit();
    KXLogClose();
    return 0;
}
