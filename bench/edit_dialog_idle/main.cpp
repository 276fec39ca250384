// edit_dialog_idle FILE
// Opens the video editing dialog on FILE as History's edit route does (the
// dialog plays the file through and then waits at its start) and keeps it open
// until the process is ended, for idle_bench to read its CPU and wake-ups.
// Prints "open" once the dialog is shown.
#include "QVideoEditingDlg.h"
#include "ZvSkinFonts.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: edit_dialog_idle FILE\n");
        return 2;
    }
    zvLoadSkinFonts();
    QVideoEditingDlg dlg;
    QMetaObject::invokeMethod(&dlg, "setHiddenTag", Qt::DirectConnection, Q_ARG(int, 2));
    dlg.setVideoFile(QString::fromLocal8Bit(argv[1]), 0, 0);
    dlg.show();
    QTimer::singleShot(0, [] {
        std::printf("open\n");
        std::fflush(stdout);
    });
    return app.exec();
}
