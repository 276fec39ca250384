// Planrunner: starts the recorder for due scheduled recordings while the
// recorder itself is closed. No window: a core application with the
// single-instance channel only.
#include "KXLogFile.h"
#include "QTaskDaemon.h"
#include "QUiAnyUtiliy.h"
#include "QtLocalPeer.h"
#include "ZVSignalQuit.h"
#include "ZvMacosInterface.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <cstdio>
#include <cstring>

namespace {

const char* const kUsage =
    "Usage: planrunner [--help]\n"
    "Starts the recorder for its scheduled recordings while the recorder is closed.\n"
    "The recorder starts it and talks to it; it takes no options.\n";

} // namespace

int main(int argc, char** argv)
{
    // Options are looked at before anything starts: a mistyped one runs no scheduler.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (argv[i][0] == '-') {
            std::fprintf(stderr, "planrunner: unknown option %s\n%s", argv[i], kUsage);
            return 2;
        }
    }
    QUiAnyUtiliy::QDpiScaleInit();
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Zenvora");
    QCoreApplication::setApplicationName("Planrunner");

    // Named after this executable's path, as the recorder computes it.
    QtLocalPeer peer(&app);
    if (peer.isClient())
        return peer.sendMessage(QString(""), 5000) ? 0 : 1;

    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DataLocation);
    QDir().mkpath(folder);
    // Every start, refusal and failure is kept in the program's own log.
    KXLogEnable(true);
    KXLogInit(folder.toUtf8().constData(), "log.txt");
    ZVSignalQuit::install();

    int rc = 0;
    {
        QTaskDaemon daemon;
        QObject::connect(&peer, &QtLocalPeer::messageReceived, &daemon, &QTaskDaemon::handleMessage);
        daemon.startTask(QString());
        ZvMacosInterface::hideDock();
        rc = app.exec();
    }
    KXLogClose();
    return rc;
}
