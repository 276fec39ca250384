#include "QMainWgt.h"

#include "KXLogFile.h"
#include "KeyApplication.h"
#include "QProjectConfig.h"
#include "QZVAppShortcutManager.h"

#include <QDialog>
#include <QPointer>

QMainWgt::QMainWgt(RecorderProjectMode mode, QWidget* parent) : QWidget(parent), m_mode(mode)
{
    setObjectName("QMainWgt");
    InitShortcut();
}

QMainWgt::~QMainWgt()
{
    delete m_acceptDlg;
}

void QMainWgt::InitShortcut()
{
    QZVAppShortcutManager* manager = QSRGlobalShortCut::GetSTObject();
    manager->loadShortcutData(QZVProjectPath::getAppDataPath() + "/shortcut.xml",
                              QZVProjectPath::getResourcePath() + "/shortcutDefault.xml");
    if (QZVShortcutCombined* items = manager->appShortcutCombined()) {
        using Slot = void (QMainWgt::*)();
        const Slot handlers[] = {&QMainWgt::OnHotkeyStartStop, &QMainWgt::OnHotkeyPauseResume,
                              &QMainWgt::OnHotkeyScreenshot, &QMainWgt::OnHotkeyCut,
                              &QMainWgt::OnHotkeyShowWebcam, &QMainWgt::OnHotkeyShowToolbar};
        for (int id = 1; id <= 6; ++id) {
            QZVShortCutItem* item = items->findIdItem(id);
            if (!item)
                continue;
            if (!item->registerHotKey())
                KXLog("[UI] Warning: hotkey %d could not be registered", id);
            connect(item, &QZVShortCutItem::activated, this, handlers[id - 1], Qt::UniqueConnection);
        }
    }
    if (!m_acceptDlg)
        m_acceptDlg = new QAcceptDialog(nullptr);
}

void QMainWgt::SetTrayIcon(QSystemTrayIcon* icon, QMenu* menu)
{
    m_trayIcon = icon;
    m_trayMenu = menu;
}

void QMainWgt::HandleTaskMessage(const QString&) {}
void QMainWgt::MainWindowStateChagned(int) {}
void QMainWgt::SettingsDlgExec() {}
void QMainWgt::OnShowAraeRecordDlg() {}
void QMainWgt::OnResetWarning() {}
void QMainWgt::OnResetOutpath() {}
void QMainWgt::retranslateUi() {}
void QMainWgt::SetCamFloatingViewHidden(bool) {}

void QMainWgt::OnHotkeyStartStop() { KXLog("[UI] Hotkey %d: start or stop", 1); }
void QMainWgt::OnHotkeyPauseResume() { KXLog("[UI] Hotkey %d: pause or resume", 2); }
void QMainWgt::OnHotkeyScreenshot() { KXLog("[UI] Hotkey %d: screenshot", 3); }
void QMainWgt::OnHotkeyCut() { KXLog("[UI] Hotkey %d: cut", 4); }
void QMainWgt::OnHotkeyShowWebcam() { KXLog("[UI] Hotkey %d: show or hide the camera", 5); }
void QMainWgt::OnHotkeyShowToolbar() { KXLog("[UI] Hotkey %d: show or hide the toolbar", 6); }

void QMainWgt::OnCloseOtherDlgs()
{
    KeyApplication* app = KeyApplication::instance();
    if (!app)
        return;
    // Closing one dialog may destroy another: hold them weakly.
    QList<QPointer<QDialog>> dialogs;
    for (QDialog* d : *app->showDlgList())
        dialogs.append(d);
    for (const QPointer<QDialog>& d : dialogs) {
        if (d)
            d->close();
    }
}
