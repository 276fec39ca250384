/*
 * Switches a frame window between its normal form and the small recording toolbar, and holds the
 * start-up and window steps around that. Frame state comes in as arguments; lasting choices go
 * through the one settings object that projectSetting() hands out. On entering, switchUI stores
 * the frame's position, resizes it and, for screen, window and game recordings, lets the context's
 * placeToolbar callback move it; on leaving, it moves the frame back to the stored position. The
 * look for the sound device is split so that the waiting in lookForVirtualDevice stays apart from
 * the message box in reportVirtualDevice.
 */
#include "QSRFrameShared.h"

#include "KXLogFile.h"
#include "QBaseDrawWidget.h"
#include "QMainWgt.h"
#include "QMultiMonitorEnumerator.h"
#include "QProjectConfig.h"
#include "QRecorderMessage.h"
#include "QZVAppProjectSetting.h"
#include "QZVMessageBox.h"
#include "QZVProjectSetting.h"
#include "ZVHelper.h"
#include "ZvWindowHints.h"
#include "ZvCommonInterface.h"
#include "ZvWindowPlacement.h"
#include "kx_cpus.h"
#include "kxcodec.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

#include <chrono>
#include <thread>

namespace {
const char* const kFrameProductTitle = "Zenvora Screen Recorder";
const char* const kVirtualDeviceName = "DOZozed Aruvud";

// The monitor the recording shows: the toolbar goes there. The frame's own
// screen follows only the monitor chosen in the picker.
QRect frameSharedRecordingMonitor(QMainWgt* mainWgt, const QRect& screenRect)
{
    // Without a main widget the rectangle is a default QRect, which is invalid, so the frame's own
    // screen is used.
    const QRect r = mainWgt ? mainWgt->recordScreen() : QRect();
    return r.isValid() ? r : screenRect;
}

// Whether `monitor` is the primary monitor (the first one when none is
// marked), not merely the Qt screen that holds it.
bool frameSharedIsPrimary(const QRect& monitor)
{
    const QList<MonitorEntry*> monitors = QMultiMonitorEnumerator::ReadMonitors();
    bool primary = false;
    for (MonitorEntry* m : monitors) {
        // The whole rectangles must be equal: a Qt screen 3840 wide that spans two 1920 wide
        // monitors matches neither of them.
        if (m->main)
            primary = m->geometry == monitor;
    }
    qDeleteAll(monitors);
    return primary;
}
} // namespace

namespace zvframe {

// The cast gives null both when the holder has no settings yet and when they are of another type;
// either way a new object is installed, with its application path loaded first.
QZVAppProjectSetting* projectSetting()
{
    QZVProjectSetting* holder = QZVProjectSetting::projectInstance();
    auto* s = dynamic_cast<QZVAppProjectSetting*>(holder->getProDataConfig());
    if (!s) {
        s = new QZVAppProjectSetting();
        s->loadAppPath();
        holder->setProDataConfig(s);
    }
    return s;
}

void setEngineGlobals()
{
    const int count = kx::usableCpuCount();
    KXLog("[UI] cpu count:%d", count);
    KXCodec_UtilSetThreadCount(count);
    KXCodec_UtilEnableOption(1, 1);
    KXCodec_UtilEnableOption(0, 1);
    KXCodec_UtilSetOptionA(0, 1);
    KXCodec_UtilSetOptionB(0);
    KXCodec_UtilSetOptionC(0);
    KXCodec_UtilSetWorkDir(QZVProjectPath::getAppDataPath().toUtf8().constData());
    // The 2 passed below matches the length of this array, so the two change together.
    static const int32_t params[2] = {0, 30};
    KXCodec_UtilSetGlobalParams(params, 2);
}

// addApplicationFont returns -1 on failure. That is only logged, and the program goes on without
// the font.
void loadDefaultFonts()
{
    if (QFontDatabase::addApplicationFont(QZVProjectPath::getResourcePath("/TDefault.dat")) < 0)
        KXLog("Warning: Load font TDefault failed.");
    if (QFontDatabase::addApplicationFont(QZVProjectPath::getResourcePath("/TBDefault.dat")) < 0)
        KXLog("Warning: Load font TBDefault failed.");
}

void measureScreenScale()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Only the grabbed picture's size counts: device pixels per logical pixel.
    const QPixmap grab = screen->grabWindow(0, 0, 0, 100, 100);
    if (grab.isNull())
        return;
    // The divisions are between integers, so a grab 200 pixels wide gives 2 and one 150 wide gives
    // 1. With no screen or an empty grab the settings keep the values they had.
    auto* settings = projectSetting();
    settings->q_record.nScaleW = grab.width() / 100;
    settings->q_record.nScaleH = grab.height() / 100;
    ZvCommonInterface::NSLogForQString(
        QString("scale w:%1,h:%2").arg(settings->q_record.nScaleW).arg(settings->q_record.nScaleH));
}

// The geometry is read inside the callback, so it is the one the frame has when remap runs it. The
// size must really change to cause a resize: 900 x 284 becomes 901 x 285 and then 900 x 284 again.
void nudgeRepaint(QWidget& frame)
{
    QWidget* w = &frame;
    ZvWindowHints::remap(w, [w] {
        const QRect g = w->geometry();
        w->setGeometry(g.adjusted(0, 0, 1, 1));
        w->setGeometry(g);
    });
}

// The first attempt runs at once and the other nine each wait 100 ms before it, so a missing
// device costs about 900 ms plus the refreshes. This blocks the calling thread.
SoundDeviceLook lookForVirtualDevice(const std::atomic<bool>& stop)
{
    KXCodecDeviceList list = KXCodec_DeviceListCreate(2);
    SoundDeviceLook found = SoundDeviceLook::Missing;
    for (int attempt = 0; attempt < 10 && found == SoundDeviceLook::Missing; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Tested after the pause, so that a stop set during it prevents another refresh.
        if (stop) {
            found = SoundDeviceLook::Found;
            break;
        }
        if (!KXCodec_DeviceListRefresh(list, 1)) {
            found = SoundDeviceLook::NoServer;
            break;
        }
        const int n = KXCodec_DeviceListGetCount(list);
        for (int i = 0; i < n && found == SoundDeviceLook::Missing; ++i) {
            const char* name = KXCodec_DeviceListGetName(list, i);
            if (name && QString::fromUtf8(name).compare(kVirtualDeviceName, Qt::CaseInsensitive) == 0)
                found = SoundDeviceLook::Found;
        }
    }
    // The loop is left by break and not by return, so that the list is released on each way out.
    KXCodec_DeviceListRelease(list);
    return found;
}

void reportVirtualDevice(QWidget* frame, QMainWgt* mainWgt, SoundDeviceLook found)
{
    if (found == SoundDeviceLook::Found)
        return;
    QString text;
    // Stays as set here when the device is missing; an unreachable server lowers it to a warning,
    // since the screen can still be recorded.
    QZVMessageBox::Icon icon = QZVMessageBox::ErrorIcon;
    if (found == SoundDeviceLook::NoServer) {
        KXLog("[UI] No sound server is reachable: recordings will have no sound");
        text = QCoreApplication::translate("QSRBaseMainWindow",
                                           "No sound server is reachable, so recordings will have no sound.\n"
                                           "The screen can still be recorded. Sound needs PulseAudio "
                                           "(or PipeWire's PulseAudio layer).");
        icon = QZVMessageBox::WarningIcon;
    } else {
        KXLog("[UI] %s", "The virtual audio device was not found");
        text = QCoreApplication::translate("QSRBaseMainWindow",
                                           "Audio driver installation failed, please close the "
                                           "antivirus software \nor firewall and run the current "
                                           "program again.");
    }
    KXLog("[UI] Message: %s", text.toUtf8().constData());
    if (mainWgt)
        mainWgt->OnShowAraeRecordDlg();
    QZVMessageBox::ShowMessage(frame, text, QCoreApplication::translate("QSRBaseMainWindow", "Information"), icon,
                               QZVMessageBox::OkButton | QZVMessageBox::FirstButtonAccent);
    if (mainWgt)
        mainWgt->OnShowAraeRecordDlg();
}

// The frame, painter and normalPos pointers must be set, and placeToolbar must be callable for
// screen, window and game recordings; only mainWgt may be null. Calls should alternate: entering
// twice in a row would store the toolbar's position as the normal one.
void switchUI(const SwitchContext& ctx, bool record, Record_Mode mode)
{
    QWidget& w = *ctx.frame;
    QBaseDrawWidget& d = *ctx.painter;
    QMainWgt* mainWgt = ctx.mainWgt;
    QZVAppProjectSetting* settings = projectSetting();
    if (!record) {
        d.setBackgroundImage(QZVProjectPath::getResourcePath("/image/background.png"), false);
        if (ctx.clearLogoOnLeave)
            d.setLogoImage(QString());
        d.setDlgTitle(kFrameProductTitle);
        if (mode == RecordMode_Camera) {
            QFont f = w.font();
            f.setPixelSize(15);
            w.setFont(f);
            d.setTitleRect(QRect(0, 8, 0, 0));
            d.setAlignment(Qt::AlignCenter);
        }
        // Audio is tested first, so an audio-only main widget gets the small form even in a window
        // project.
        if ((mainWgt && mainWgt->GetOnlyAudio()) || ctx.projectMode == ProjectMode_Audio)
            w.resize(560, 214);
        else if (ctx.projectMode == ProjectMode_Window)
            w.resize(729, 284);
        else
            w.resize(900, 284);
        // The position stored on entering. The main widget then fills the form but for 8 pixels
        // left, right and below and 30 above: in a 900 x 284 frame it is 884 x 246.
        w.move(*ctx.normalPos);
        if (mainWgt)
            mainWgt->setGeometry(8, 30, w.width() - 16, w.height() - 38);
    } else {
        d.setBackgroundImage(QZVProjectPath::getResourcePath("/image/record_tool_dlg/backgroud_recording.png"), false);
        d.setDlgTitle(QString());
        d.setLogoImage(QString());
        if (mode == RecordMode_Camera) {
            QFont f = w.font();
            f.setPixelSize(12);
            w.setFont(f);
            d.setTitleRect(QRect(0, 5, 0, 0));
            d.setAlignment(Qt::AlignCenter);
            *ctx.normalPos = w.pos();
            // The normal position has to be stored before this point, since the move below
            // overwrites it.
            w.resize(600, 44);
            if (mainWgt)
                w.move(mainWgt->GetCameraBarPos());
        } else {
            *ctx.normalPos = w.pos();
            if (mode == RecordMode_AudioOnly) {
                w.resize(600, 44);
                w.move(zvplace::centreOn(ctx.screenRect, w.size()));
            } else if (mode == RecordMode_Screen || mode == RecordMode_Window || mode == RecordMode_Game) {
                // Resized before placing, because both placeToolbar and centreOn work from the
                // frame's current size.
                w.resize(600, 44);
                if (!ctx.placeToolbar()) {
                    w.move(zvplace::centreOn(frameSharedRecordingMonitor(mainWgt, ctx.screenRect), w.size()));
                    // No place beside the area was found, so the toolbar is centred on the
                    // recording monitor instead. The notice is left out for recorder tasks, for
                    // window recordings and once the user has turned it off.
                    const bool task = mainWgt && mainWgt->isRecorderTask();
                    if (!task && mode != RecordMode_Window && settings->q_general.bWarningHideToolbar)
                        showHiddenToolbarNotice(d, w, mode == RecordMode_Game);
                }
            }
        }
        if (mainWgt)
            mainWgt->setGeometry(0, 0, 600, 44);
    }
    // The minimize box is there in the normal form and disabled on the toolbar.
    CommonFunc::SetWidgetMinimizeBoxEnabled(&w, !record);
    setGridView(d, w, record);
}

void showHiddenToolbarNotice(QBaseDrawWidget& painter, const QWidget& frame, bool onTop)
{
    // Told, not asked: the recording starts meanwhile, so the hotkeys and the
    // tray stop it as ever (a notice that held the start in its own event
    // loop let a second F7 run the stop and the start into each other).
    auto* notice = new QRecorderMessage(nullptr);
    // Read beside the user's own window, which keeps the keyboard.
    notice->setAttribute(Qt::WA_ShowWithoutActivating);
    // Done before show(), because setWindowFlags hides a widget that is already visible.
    if (onTop || (frame.windowFlags() & Qt::WindowStaysOnTopHint))
        notice->setWindowFlags(notice->windowFlags() | Qt::WindowStaysOnTopHint);
    // The notice has no parent, so it deletes itself here once hidden. deleteLater is used because
    // the notice is still emitting this signal.
    QObject::connect(notice, &QRecorderMessage::emitHidden, notice, [notice] {
        projectSetting()->q_general.bWarningHideToolbar = notice->isShowThisDlg();
        notice->deleteLater();
    });
    painter.CenterDlg(*notice);
    notice->show();
}

void setGridView(QBaseDrawWidget& painter, QWidget& frame, bool record)
{
    const int c = record ? 0 : 30;
    painter.setGridViewInfo(rectSize(c, c), rectSize(c, c), rectSize(c, c), rectSize(c, c));
    frame.update();
}

bool placeToolbar(QWidget& frame, QMainWgt* mainWgt, const QRect& screenRect)
{
    if (mainWgt)
        mainWgt->SetToolbarHasProperPosition(true);
    QZVAppProjectSetting* settings = projectSetting();
    // Window and game recordings store their area from (0, 0), the others from the monitor's
    // corner. On a monitor starting at x = 1920, a stored x of 100 means 100 for the former and
    // 2020 for the latter.
    const bool fromOrigin =
        settings->n_record_mode == RecordMode_Window || settings->n_record_mode == RecordMode_Game;
    const QRect monitor = frameSharedRecordingMonitor(mainWgt, screenRect);
    const zvplace::ToolbarPlace p =
        zvplace::toolbarPosition(monitor, settings->q_record.posRec, settings->q_record.szRec, fromOrigin,
                                 frame.size(), frameSharedIsPrimary(monitor));
    // The flag set to true above is taken back, and the frame has not been moved.
    if (!p.placed) {
        if (mainWgt)
            mainWgt->SetToolbarHasProperPosition(false);
        return false;
    }
    frame.move(p.pos);
    return true;
}

// Call it before the dialog is shown: changing the flags of a visible window hides it.
void inheritTopHint(const QWidget& frame, QWidget& dialog)
{
    if (frame.windowFlags() & Qt::WindowStaysOnTopHint)
        dialog.setWindowFlags(dialog.windowFlags() | Qt::WindowStaysOnTopHint);
}

// setWindowFlags hides the widget, so with show false it stays hidden until the caller shows it.
void setWindowTopHint(QWidget& widget, bool onTop, bool show)
{
    projectSetting()->q_record.bDlgTop = onTop;
    Qt::WindowFlags f = widget.windowFlags();
    widget.setWindowFlags(onTop ? (f | Qt::WindowStaysOnTopHint) : (f & ~Qt::WindowStaysOnTopHint));
    widget.setWindowState(widget.windowState() | Qt::WindowActive);
    if (show)
        widget.show();
}

void followScreen(QWidget& frame, QRect& screenRect, const QRect& rect)
{
    if (rect == screenRect)
        return;
    // From the monitor the frame stands on: the screen it knew is the whole
    // Qt screen until a monitor is chosen, which may hold several.
    QRect from = screenRect;
    const QList<MonitorEntry*> monitors = QMultiMonitorEnumerator::ReadMonitors();
    // The monitor sharing the largest area with the frame wins; a frame that touches none keeps
    // screenRect as its origin. The product is taken in 64 bits so that it cannot overflow an int.
    qint64 most = 0;
    for (MonitorEntry* m : monitors) {
        const QRect common = m->geometry & frame.frameGeometry();
        if (!common.isEmpty() && qint64(common.width()) * common.height() > most) {
            most = qint64(common.width()) * common.height();
            from = m->geometry;
        }
    }
    qDeleteAll(monitors);
    // Stored even when the frame already stands on the new monitor and is not moved, so the next
    // call compares with the right screen.
    screenRect = rect;
    if (from != rect)
        frame.move(zvplace::mapToScreen(from, rect, frame.pos(), frame.size()));
}

// Any pointer may be null. The max and restore buttons share one spot, and the visibility of
// restore is not touched here. The main widget's rectangles repeat those in switchUI, so a change
// to one needs the other.
void layoutFrame(QWidget* close, QWidget* min, QWidget* max, QWidget* restore, QMainWgt* mainWgt, int width,
                 int height)
{
    const bool recording = mainWgt && mainWgt->IsRecording();
    for (QWidget* b : {close, min, max}) {
        if (b)
            b->setVisible(!recording);
    }
    if (close)
        close->move(13, 13);
    if (min)
        min->move(33, 13);
    if (max)
        max->move(53, 13);
    if (restore)
        restore->move(53, 13);
    if (mainWgt) {
        if (recording)
            mainWgt->setGeometry(0, 0, 600, 44);
        else
            mainWgt->setGeometry(8, 30, width - 16, height - 38);
    }
}

} // namespace zvframe
