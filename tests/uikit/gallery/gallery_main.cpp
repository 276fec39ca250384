// Kit gallery: shows one kit window and reports where its parts are, so a
// display test can click them. Usage:
//   zv-kit-gallery msgbox [--parent]   message box; prints "result <code>"
//   zv-kit-gallery show                a few kit controls, for looking at
#include "QProjectConfig.h"
#include "QZVBaseButton.h"
#include "QZVCheckBox.h"
#include "QZVMessageBox.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <cstdio>

namespace {
// Prints one line: the name, then x, y, width and height. The name can hold spaces, since it may
// carry a button's text, so a reader should take the four numbers from the end of the line.
void printRect(const char* what, const QRect& r)
{
    std::printf("%s %d %d %d %d\n", what, r.x(), r.y(), r.width(), r.height());
}

// Reports the open message box once it is on screen.
void reportBox()
{
    auto* box = qobject_cast<QZVMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) {
        // The box may not be up yet when this runs, so it queues itself again every 50 ms until a
        // visible one is found.
        QTimer::singleShot(50, reportBox);
        return;
    }
    printRect("box", box->frameGeometry());
    QZVBaseButton* close = box->closeButton();
    // A child's own position is relative to its parent; mapping its corner gives the screen
    // position a click needs.
    printRect("close", QRect(close->mapToGlobal(QPoint(0, 0)), close->size()));
    for (QZVBaseButton* b : box->buttons())
        printRect(qPrintable("button:" + b->text()), QRect(b->mapToGlobal(QPoint(0, 0)), b->size()));
    std::printf("winid %llu\nready\n", (unsigned long long)box->winId());
    // Output to a pipe is held back in a buffer, and the box stays open until it is clicked.
    // Without the flush a waiting test would not see "ready".
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QProjectConfig::getProjectConfig()->setProjectName("Kit Gallery");
    const QStringList args = app.arguments();
    const QString mode = args.value(1, "show");

    if (mode == "msgbox") {
        QWidget* parent = nullptr;
        // Declared outside the if, so that the window parent points to outlives the ShowMessage
        // call.
        QZVMainWindow main;
        if (args.contains("--parent")) {
            main.setWindowTitle("Gallery Parent");
            main.setWindowFlags(Qt::FramelessWindowHint);
            main.setGeometry(100, 120, 800, 500);
            main.show();
            parent = &main;
        }
        // Queued before ShowMessage, which returns only with the result; the timer fires while the
        // box is open.
        QTimer::singleShot(0, reportBox);
        int result = QZVMessageBox::ShowMessage(parent, "The recording was saved.\nOpen its folder now?",
                                                "Gallery", QZVMessageBox::SuccessIcon,
                                                QZVMessageBox::OkButton | QZVMessageBox::FirstButtonAccent);
        std::printf("result %d\n", result);
        std::fflush(stdout);
        return 0;
    }

    QZVDialog dlg;
    dlg.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    dlg.setWindowTitle("Kit Gallery");
    dlg.setBackgrounColor(QColor(240, 242, 246));
    dlg.setDlgTitle("Kit Gallery");
    dlg.resize(420, 260);
    auto* btn = new QZVBaseButton(&dlg);
    btn->setButtonImage(QZVProjectPath::getResourcePath("uikit/pic/btn_common.png"), true);
    btn->setText("Button");
    btn->move(30, 60);
    btn->addItemCount();
    auto* check = new QZVCheckBox(&dlg);
    check->setText("Check box");
    check->move(30, 110);
    dlg.show();
    return app.exec();
}
