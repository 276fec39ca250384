/*
 * A second launch sends its first argument to the running instance and exits 0 or 1; the first
 * prints ready with its socket name, then echoes each message it gets.
 */
#include "QtSingleApplication.h"

#include <QTextStream>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QtSingleApplication app(argc, argv);
    if (app.isRunning()) {
        const QString msg = argc >= 2 ? QString::fromUtf8(argv[1]) : QString();
        return app.sendMessage(msg, 5000) ? 0 : 1;
    }
    QTextStream out(stdout);
    QObject::connect(&app, &QtSingleApplication::messageReceived, [&out](const QString& m) {
        out << "message:" << m << "\n";
        out.flush();
    });
    out << "ready:" << app.socketName() << "\n";
    out.flush();
    return app.exec();
}
