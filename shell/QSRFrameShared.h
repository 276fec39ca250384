#pragma once

#include "RecordMode.h"

#include <QPoint>
#include <QRect>

#include <atomic>
#include <functional>

class QBaseDrawWidget;
class QMainWgt;
class QWidget;
class QZVAppProjectSetting;

// What the main window frame and its dialog variant do alike. Each frame keeps
// its own state and passes it in; the behaviour lives here once.
namespace zvframe {

// The central settings object, made and installed on first use.
QZVAppProjectSetting* projectSetting();

// The media engine's process-wide options (thread count, work folder...).
void setEngineGlobals();

// The two default fonts beside the resources, with a warning line each on failure.
void loadDefaultFonts();

// Measures the screen's scale from a 100 x 100 grab into the settings.
void measureScreenScale();

// Hides the frame, grows it by one pixel and back, and shows it again, so the
// window manager repaints the translucent frame once it is mapped. Each step
// waits for the window manager (ZvWindowHints::remap), so the show may come later.
void nudgeRepaint(QWidget& frame);

// What the look for the virtual sound device found.
enum class SoundDeviceLook { Found, Missing, NoServer };

// Looks for the virtual sound device up to ten times about 100 ms apart; a
// look that no sound server answers ends it (there is nothing to wait for).
// Only asks the media engine, so it runs off the user-interface thread; `stop`
// ends it early (it then reports Found: nothing to tell).
SoundDeviceLook lookForVirtualDevice(const std::atomic<bool>& stop);

// On the user-interface thread: when the device is missing, logs, and tells
// the user with the record area out of the way: that no sound server is
// reachable and recordings will have no sound, or that the device could not
// be made.
void reportVirtualDevice(QWidget* frame, QMainWgt* mainWgt, SoundDeviceLook found);

// Between the normal form and the recording toolbar.
struct SwitchContext
{
    QWidget* frame = nullptr;
    QBaseDrawWidget* painter = nullptr;
    QMainWgt* mainWgt = nullptr;
    RecorderProjectMode projectMode = ProjectMode_Full;
    QRect screenRect;
    QPoint* normalPos = nullptr;
    bool clearLogoOnLeave = true;
    std::function<bool()> placeToolbar; // the frame's setToolbarPosition
};
void switchUI(const SwitchContext& ctx, bool record, Record_Mode mode);

// Tells that the toolbar went to the tray, over `painter`'s window, without
// holding the caller: "Don't remind me" is stored when it goes.
void showHiddenToolbarNotice(QBaseDrawWidget& painter, const QWidget& frame, bool onTop);

// The nine-grid corners: 30 in the normal form, none on the toolbar.
void setGridView(QBaseDrawWidget& painter, QWidget& frame, bool record);

// Puts the toolbar beside the record area, on the recording monitor; false
// when no place fits (the caller hides its frame).
bool placeToolbar(QWidget& frame, QMainWgt* mainWgt, const QRect& screenRect);

// A dialog opened over an on-top frame stays on top too.
void inheritTopHint(const QWidget& frame, QWidget& dialog);

// Keeps `widget` above other windows or not, and stores the choice.
void setWindowTopHint(QWidget& widget, bool onTop, bool show);

// Follows the frame to a new screen: from the monitor it stands on to the
// same place on `rect` (centred where it would not fit); one there stays.
void followScreen(QWidget& frame, QRect& screenRect, const QRect& rect);

// Title buttons at (13, 13), (33, 13), (53, 13), hidden while recording, and
// the main widget in its place for the form.
void layoutFrame(QWidget* close, QWidget* min, QWidget* max, QWidget* restore, QMainWgt* mainWgt, int width,
                 int height);

} // namespace zvframe
