#include "AppIdentity.h"

#include "KXLogFile.h"
#include "QProjectConfig.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    // The recorder talks to X11 directly; it never runs on another platform plugin
    // unless one is forced from outside (tests use offscreen).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    zvapp::setupIdentity();
    QZVProjectPath::getAppDataPath();
    QZVProjectPath::getDocumentPath();
    QZVProjectPath::getTempSavePath();
    zvapp::openLog();
    KXLog("[UI] %s", "Zenvora Screen Recorder started");

    QTextStream(stdout) << "Zenvora Screen Recorder: the main window is not built yet.\n";
    KXLogClose();
    return 0;
}
