#pragma once

#include "QtSingleApplication.h"
#include "ZvShownDialogs.h"

#include <QAbstractNativeEventFilter>
#include <QDialog>

class MainWindow;

// Lets every native event go on to Qt. Nothing installs one; the hotkeys have
// their own filter in the X11 layer.
class KeyNativeEventFilter : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;
};

// The program's application object: the single instance, the hotkey registry
// (made here, so the X11 layer has its one handler from the start) and the
// list of shown dialogs.
class KeyApplication : public QtSingleApplication
{
    Q_OBJECT
public:
    KeyApplication(int& argc, char** argv);
    ~KeyApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;
    const QList<QDialog*>* showDlgList() const;
    void setWindowInstance(MainWindow* window) { m_window = window; }

    // The running KeyApplication, or null when the process has another
    // application object (tests).
    static KeyApplication* instance();

private:
    ZvShownDialogs* m_dialogs = nullptr;
    MainWindow* m_window = nullptr;
    KeyNativeEventFilter* m_filter = nullptr;
};

class Ui_QAcceptDialog
{
public:
    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui {
class QAcceptDialog : public Ui_QAcceptDialog {};
}

// An empty dialog the main widget keeps, unshown, for the life of its hotkeys.
class QAcceptDialog : public QDialog, public Ui::QAcceptDialog
{
    Q_OBJECT
public:
    explicit QAcceptDialog(QWidget* parent = nullptr);
    ~QAcceptDialog() override;
};
