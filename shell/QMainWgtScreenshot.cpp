// The main widget's still pictures: snapshots of a running recording or of
// the camera, screenshots through the full-screen screenshot dialog, their
// history entries, the screenshot hint and the magnifiers that follow the
// pointer while an area is picked.

#include "QMainWgt.h"
#include "ZvHistoryEntry.h"

#include "KXLogFile.h"
#include "KeyApplication.h"
#include "QCountButtonEx.h"
#include "QHistoryChunk.h"
#include "QHistoryManager.h"
#include "QIAnyUtil.h"
#include "QInitCtrlStyle.h"
#include "QProjectConfig.h"
#include "QRecordCropDlg.h"
#include "QRecordObject.h"
#include "QScreenShotHintDlg.h"
#include "QScreenshotSettingsWgt.h"
#include "QTransparentWidget.h"
#include "QUiAnyUtiliy.h"
#include "QZVColorPickerTool.h"
#include "QZVComboBox.h"
#include "QZVScreenShotDlg.h"
#include "QZVAppShortcutManager.h"
#include "QZVShortCutItem.h"
#include "ZVHelper.h"
#include "ZvRecorderSettings.h"
#include "convertedInfo.h"

#include "ZvBackdrop.h"
#include "ZvX11Activate.h"
#include "ZvDevicePixels.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace {

QString shotResource(const char* path)
{
    return QZVProjectPath::getResourcePath() + path;
}

QString shotSelectingText(void* data)
{
    return QMainWgt::SelectingRectTextCallback(static_cast<const QRect*>(data));
}

QString snapshotFolder()
{
    return zvRecorderSettings().q_outputpath.strSnapshotOPath;
}

QString snapshotFormat()
{
    return zvRecorderSettings().q_general.strSnapshotFormat;
}

const char* shotBoolText(bool b)
{
    return b ? "true" : "false";
}

// A screenshot covers every monitor: a rectangle may be drawn from one to
// another, and the pick ends wherever the pointer is.
QRect shotDesktop()
{
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->virtualGeometry() : QRect();
}

// The X11 top-level window of a widget, when it has one already; a window
// that was never created cannot be in the picture.
void addShotFilter(QList<unsigned long long>& ids, QWidget* w)
{
    if (!w)
        return;
    const WId id = w->window()->internalWinId();
    if (!id)
        return;
    if (const unsigned int top = CommonFunc::ConvertWinId(id))
        ids.append(top);
    else
        ids.append(id);
}

} // namespace

QZVBaseButton* QMainWgt::CreateHistoryButton(QWidget* parent)
{
    auto* b = new QCountButtonEx(parent);
    b->setObjectName("m_btnHistory");
    if (!b->setButtonImage(shotResource("/image/btn_history.png"), true))
        b->resize(24, 24);
    return b;
}

void QMainWgt::InitScreenshotParts()
{
    m_pShotHintDlg = new QScreenShotHintDlg(nullptr);
    m_pShotHintDlg->hide();
    connect(m_pShotHintDlg, &QScreenShotHintDlg::emitOpenLocalFile, this, &QMainWgt::OnOpenLocalFile);

    m_pShotMagnifier = new QZVColorPickerTool(nullptr);
    m_pShotMagnifier->setAutoCursorTrack(false);
    m_pShotMagnifier->installEventFilter(this);
    m_pShotMagnifier->setDrawTextCallback(shotSelectingText, &m_rcSelecting);
    m_pShotMagnifier->setWindowFlag(Qt::NoDropShadowWindowHint, true);
    QInitCtrlStyle::InitColorPickerTool(m_pShotMagnifier);

    // Opening the history shows the new screenshot: the badge goes.
    if (auto* history = qobject_cast<QCountButtonEx*>(m_btnHistory))
        connect(history, &QAbstractButton::clicked, history, [history] { history->setHaveHint(false); });
    if (m_pRecordCrop)
        connect(m_pRecordCrop, &KXRecordCrop::emitCursorPos, this, &QMainWgt::OnRefreshMagnifier);
}

void QMainWgt::ReleaseScreenshotParts()
{
    delete m_pShotGrab;
    m_pShotGrab = nullptr;
    disconnectScreenShotDlg();
    delete m_pScreenShotDlg;
    m_pScreenShotDlg = nullptr;
    delete m_pShotCrop;
    m_pShotCrop = nullptr;
    delete m_pShotMagnifier;
    m_pShotMagnifier = nullptr;
    delete m_pShotHintDlg;
    m_pShotHintDlg = nullptr;
}

void QMainWgt::OnHotkeyScreenshot()
{
    KXLog("OnHotkeyScreenshot");
    if (m_bHotkeyEditing) {
        emit emitHotkeyHasBeenUsed();
        return;
    }
    bool otherDlgs = true;
    if (KeyApplication* app = KeyApplication::instance()) {
        if (const QList<QDialog*>* list = app->showDlgList()) {
            otherDlgs = false;
            for (QDialog* d : *list) {
                if (d && static_cast<QWidget*>(d) != m_pMainWindow && d != static_cast<QWidget*>(m_pShotHintDlg))
                    otherDlgs = true;
            }
        }
    }
    const bool recording = m_eRecordState == RecordState_Recording || m_eRecordState == RecordState_Paused;
    const bool mainVisible = m_pMainWindow && m_pMainWindow->isVisible();
    KXLog("OnHotkeyScreenshot() %s %s %s %d", shotBoolText(!recording), shotBoolText(!otherDlgs),
          shotBoolText(mainVisible), m_pMainWindow ? int(m_pMainWindow->windowState()) : 0);
    if (!otherDlgs && !recording && mainVisible) {
        OnBtnScreenShot();
        return;
    }
    const Record_Mode mode = currentRecordMode();
    if (mode == RecordMode_Camera) {
        OnBtnSnapshot();
        return;
    }
    if (!recording || m_bCountdown
        || (mode != RecordMode_Screen && mode != RecordMode_Game && mode != RecordMode_Window))
        return;
    const QString path = QIAnyUtil::GetSnapshotPath(snapshotFolder(), "ScreenCapture", snapshotFormat());
    if (m_pRecordObj)
        m_pRecordObj->screenshotImg(path);
    if (m_pRecordCrop && !m_pRecordCrop->isHidden())
        m_pRecordCrop->OnFlick();
}

void QMainWgt::OnBtnSnapshot()
{
    const QString path = QIAnyUtil::GetSnapshotPath(snapshotFolder(), "ScreenCapture", snapshotFormat());
    if (m_pRecordObj)
        m_pRecordObj->screenshotImg(path);
    if (m_pRecordCrop && !m_pRecordCrop->isHidden())
        m_pRecordCrop->OnFlick();
}

void QMainWgt::OnBtnScreenShot()
{
    if (!m_bScreenShotReady)
        return;
    KXLog("[UI] Screenshot requested");
    rememberFocus(m_focusBeforeShot);
    if (m_pShotHintDlg)
        m_pShotHintDlg->closeHint();
    m_bScreenShotReady = false;

    // The program's own windows are left out of the picture wherever they lie.
    QList<quintptr> filters;
    {
        QList<unsigned long long> ids;
        addShotFilter(ids, m_pMainWindow);
        if (m_pRecordCrop && m_pRecordCrop->winId())
            ids.append(m_pRecordCrop->winId());
        if (m_pTransparentWgt && m_pTransparentWgt->winId())
            ids.append(m_pTransparentWgt->winId());
        addShotFilter(ids, m_pShotHintDlg);
        if (m_cmbRecordMode && m_cmbRecordMode->view())
            addShotFilter(ids, m_cmbRecordMode->view());
        for (unsigned long long id : ids)
            filters.append(quintptr(id));
    }
    // The main window goes first: the picture is the screen without it, as
    // the server shows it once it is gone (not a hole where it stood). A
    // compositor shows it a while after its frame went: the picture waits for
    // the screen drawn again where it stood, while the interface runs on.
    if (!m_pShotGrab) {
        m_pShotGrab = new ZvBackdropShot(this);
        connect(m_pShotGrab, &ZvBackdropShot::taken, this, &QMainWgt::OnShotPictureTaken);
    }
    QPointer<QWidget> main = m_pMainWindow;
    const quintptr id = main && main->isVisible() ? quintptr(main->winId()) : 0;
    m_pShotGrab->start(id, [main] {
        if (main)
            main->hide();
    }, shotDesktop(), filters);
}

void QMainWgt::OnShotPictureTaken(const QImage& image)
{
    if (image.isNull()) {
        // Nothing to draw on: the main window comes back and says so.
        KXLog("Error: [UI] the screen capture for a screenshot failed");
        OnScreenShotFinished();
        showRecordError(tr("The screenshot could not be taken: the screen could not be read."));
        return;
    }
    if (m_pScreenShotDlg) {
        disconnectScreenShotDlg();
        delete m_pScreenShotDlg;
        m_pScreenShotDlg = nullptr;
    }
    m_pScreenShotDlg = new QZVScreenShotDlg(this);
    const QRect desktop = shotDesktop();
    m_pScreenShotDlg->setGeometry(desktop);
    m_pScreenShotDlg->setSelectRect(desktop);
    m_pScreenShotDlg->setScreenImage(image);
    if (m_eProjectMode != ProjectMode_Screenshot) {
        connect(m_pScreenShotDlg, &QZVScreenShotDlg::emitCopyClipFinish, this, &QMainWgt::OnShotCopyToClip);
        connect(m_pScreenShotDlg, &QZVScreenShotDlg::emitSaveFileFinish, this, &QMainWgt::OnShotSaveToFile);
    }
    connect(m_pScreenShotDlg, &QZVScreenShotDlg::emitScreenShotFinished, this, &QMainWgt::OnScreenShotFinished);
    m_pScreenShotDlg->show();

    if (!m_pShotCrop) {
        m_pShotCrop = new QRecordCropDlg(nullptr);
        m_pShotCrop->SetCursorImage(shotResource("/image/Cursors/draw.png"));
    }
    m_pShotCrop->setGeometry(desktop);
    // The pick dims the picture being taken, which the dialog beneath shows;
    // wired first, so the label hears at once that nothing is on offer yet.
    m_pShotCrop->setPickPicture(image);
    m_shotCropConnections << connect(m_pShotCrop, &KXRecordCrop::emitSelectAreaRect, this, &QMainWgt::OnSelectShotRect)
                          << connect(m_pShotCrop, &KXRecordCrop::emitSelectAreaCancelled, this,
                                     &QMainWgt::OnShotPickCancelled)
                          << connect(m_pShotCrop, &KXRecordCrop::emitCursorPos, this, &QMainWgt::OnRefreshShotMagnifier)
                          << connect(m_pShotCrop, &KXRecordCrop::emitSelectingAreaRect, this,
                                     &QMainWgt::OnSetSelectingRect);
    m_pShotCrop->showPointGetRectMode(true);
    m_pShotCrop->show();

    if (m_pShotMagnifier)
        m_pShotMagnifier->startPick(-1, false);
}

void QMainWgt::endShotPick()
{
    if (m_pShotMagnifier)
        m_pShotMagnifier->stopPick();
    if (m_pShotCrop)
        m_pShotCrop->hide();
    for (const QMetaObject::Connection& c : qAsConst(m_shotCropConnections))
        disconnect(c);
    m_shotCropConnections.clear();
}

void QMainWgt::OnSelectShotRect(QRect rect)
{
    endShotPick();
    // Only what the picture holds can be drawn on and saved; nothing of it
    // ends the screenshot as Escape does.
    rect &= QRect(QPoint(0, 0), shotDesktop().size());
    if (rect.isEmpty()) {
        OnShotPickCancelled();
        return;
    }
    if (m_pScreenShotDlg)
        m_pScreenShotDlg->onStartShot(rect);
}

void QMainWgt::OnShotPickCancelled()
{
    // Escape before a rectangle is picked: the screenshot ends as if never
    // begun, its frozen picture gone and the main window back.
    KXLog("[UI] Screenshot pick left with Escape");
    endShotPick();
    OnScreenShotFinished();
}

void QMainWgt::disconnectScreenShotDlg()
{
    if (!m_pScreenShotDlg)
        return;
    disconnect(m_pScreenShotDlg, &QZVScreenShotDlg::emitCopyClipFinish, this, &QMainWgt::OnShotCopyToClip);
    disconnect(m_pScreenShotDlg, &QZVScreenShotDlg::emitSaveFileFinish, this, &QMainWgt::OnShotSaveToFile);
    disconnect(m_pScreenShotDlg, &QZVScreenShotDlg::emitScreenShotFinished, this, &QMainWgt::OnScreenShotFinished);
}

void QMainWgt::OnScreenShotFinished()
{
    if (m_pScreenShotDlg) {
        m_pScreenShotDlg->hide();
        disconnectScreenShotDlg();
        // The signal that brought us here comes from the dialog itself.
        m_pScreenShotDlg->deleteLater();
        m_pScreenShotDlg = nullptr;
    }
    if (m_pMainWindow) {
        m_pMainWindow->show();
        m_pMainWindow->setWindowState(Qt::WindowNoState);
        m_pMainWindow->setFocus(Qt::OtherFocusReason);
    }
    // As if it had never begun: the keys go where they went before.
    giveFocusBack(m_focusBeforeShot);
    // The screenshot edition keeps mode 5 as its mode: choosing that entry
    // again would start the next screenshot at once.
    if (m_cmbRecordMode && currentRecordMode() != RecordMode_Screenshot) {
        const int index = m_cmbRecordMode->findData(int(currentRecordMode()));
        if (index >= 0)
            m_cmbRecordMode->setCurrentIndex(index);
        m_cmbRecordMode->update();
    }
    m_bScreenShotReady = true;
}

void QMainWgt::OnShotSaveToFile(QString path)
{
    OnAddSnapshotToXML(path);
    if (auto* history = qobject_cast<QCountButtonEx*>(m_btnHistory))
        history->setHaveHint(true);
    if (m_pShotHintDlg) {
        m_pShotHintDlg->setType(QScreenShotHintDlg::SaveFileHint);
        m_pShotHintDlg->setPath(path);
        m_pShotHintDlg->move(m_rcScreen.right() + 1 - m_pShotHintDlg->width(),
                             m_rcScreen.bottom() + 1 - 80 - m_pShotHintDlg->height());
        m_pShotHintDlg->showHint();
    }
}

void QMainWgt::OnShotCopyToClip()
{
    if (m_pShotHintDlg) {
        m_pShotHintDlg->setType(QScreenShotHintDlg::CopyClipHint);
        m_pShotHintDlg->move(m_rcScreen.right() + 1 - m_pShotHintDlg->width(),
                             m_rcScreen.bottom() + 1 - 80 - m_pShotHintDlg->height());
        m_pShotHintDlg->showHint();
    }
}

void QMainWgt::OnOpenLocalFile(QString path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    QZVCommonPlatfromApi::showFileInFolder(path.toUtf8().toStdString());
}

void QMainWgt::OnAddSnapshotToXML(QString path)
{
    const convertedInfo info = QIAnyUtil::WriteSnapshotInfoIntoXML(path);
    QHistoryManager manager(nullptr);
    manager.ReadHistory(QZVProjectPath::getAppDataPath() + "/" + "RecordHistory.xml", true);
    manager.AddHistoryItem(zvHistoryEntryOf(info, "Image"), false);
}

void QMainWgt::rememberFocus(quint32& slot)
{
    slot = ZvX11Activate::focusWindow();
}

void QMainWgt::giveFocusBack(quint32& slot)
{
    const quint32 was = slot;
    slot = kFocusNotNoted;
    if (was == kFocusNotNoted)
        return;
    QWidget* own = was ? QWidget::find(WId(was)) : nullptr;
    if (was && !own && ZvX11Activate::giveFocus(was))
        return;
    QWidget* target = own && own->isVisible() ? own->window() : m_pMainWindow;
    if (target && target->isVisible())
        target->activateWindow();
}

QPoint QMainWgt::MagnifierOffsetFor(const QRect& screen, const QPoint& global)
{
    const int x = global.x() + 184 > screen.right() ? -184 : 18;
    const int y = global.y() + 180 > screen.bottom() ? -180 : 18;
    return QPoint(x, y);
}

void QMainWgt::followMagnifier(QZVColorPickerTool* magnifier, QPoint pt)
{
    if (!magnifier)
        return;
    // The screenshot's pick covers every monitor, the record area's the recording one.
    const QRect pick = magnifier == m_pShotMagnifier ? shotDesktop() : m_rcScreen;
    const QPoint global = pick.topLeft() + pt;
    magnifier->setCursorPos(global, false);
    // Beside the pointer on the monitor it is on.
    QRect screen = pick;
    const QList<zvpixels::Monitor> monitors = zvpixels::monitors();
    const int under = zvpixels::monitorAt(monitors, global);
    if (under >= 0 && (monitors[under].geometry & pick).isValid())
        screen = monitors[under].geometry & pick;
    const QPoint offset = MagnifierOffsetFor(screen, global);
    if (offset != magnifier->drawPointOffset())
        magnifier->setDrawPointOffset(offset.x(), offset.y());
}

void QMainWgt::OnRefreshMagnifier(QPoint pt)
{
    followMagnifier(m_pAreaMagnifier, pt);
}

void QMainWgt::OnRefreshShotMagnifier(QPoint pt)
{
    followMagnifier(m_pShotMagnifier, pt);
}

QString QMainWgt::CreateNewScreenshotOutpath()
{
    const QString folder = snapshotFolder();
    const QString format = snapshotFormat();
    if (!folder.isEmpty() && !QDir(folder).exists())
        QDir().mkpath(folder);
    const QString name = "ScreenCapture_" + QDateTime::currentDateTime().toString("yyyyMMddhhmmsszzz");
    // Joined with "/": the file goes inside the folder, never beside it.
    QString path = QString("%1/%2.%3").arg(folder, name, format).replace("//", "/");
    for (int n = 1; QFileInfo::exists(path); ++n)
        path = QString("%1/%2(%3).%4").arg(folder, name).arg(n).arg(format).replace("//", "/");
    return path;
}

void QMainWgt::ShowScreenshotSettingDlg()
{
    QScreenshotSettingDlg dlg(m_pMainWindow ? m_pMainWindow : this);
    auto* page = new QScreenshotSettingsWgt(&dlg);
    // The edit says "hotkeys enabled": false while it has the focus.
    connect(page, &QScreenshotSettingsWgt::emitHotkeyEnabled, this, &QMainWgt::OnHotkeyEditing);
    connect(this, &QMainWgt::emitHotkeyHasBeenUsed, page, &QScreenshotSettingsWgt::OnDuplicateHotkey);
    dlg.setShowWgt(page);
    if (QWidget* over = m_pMainWindow ? m_pMainWindow : window())
        dlg.move(over->geometry().center() - QPoint(dlg.width() / 2, dlg.height() / 2));
    const bool accepted = dlg.exec() == QDialog::Accepted;
    m_bHotkeyEditing = false; // the edit may still have had the focus
    if (!accepted)
        return;
    page->SaveSetting();
    if (m_btnScreenShot)
        m_btnScreenShot->setToolTip(screenshotToolTip());
}
