#pragma once

#include "RecordMode.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QTimer>

#include <atomic>
#include <functional>
#include <thread>

class QBaseDrawWidget;
class QMainWgt;
class QSystemTrayIcon;
class QWidget;

// The state the main window frame and its dialog variant both keep, with what
// they do alike on it. The two frames sit on different window chains, so each
// inherits this beside its own chain and passes itself in when it is made.
class QSRFrameCore
{
public:
    QMainWgt* mainWidget() const { return m_mainWgt; }
    QRect screenRect() const { return m_screenRect; }

protected:
    QSRFrameCore(QWidget& frame, QBaseDrawWidget& painter) : m_coreFrame(frame), m_corePainter(painter) {}
    ~QSRFrameCore() { endDeviceLook(); }

    // The start-up repaint nudge after 200 ms and the sound-device check after
    // 250 ms, each reaching the frame's own slot.
    template <class Frame>
    void startFrameTimers(Frame* frame, void (Frame::*onUpdate)(), void (Frame::*onDevice)())
    {
        m_updateTimer = new QTimer(frame);
        QObject::connect(m_updateTimer, &QTimer::timeout, frame, onUpdate);
        m_updateTimer->start(200);
        m_deviceTimer = new QTimer(frame);
        QObject::connect(m_deviceTimer, &QTimer::timeout, frame, onDevice);
        m_deviceTimer->start(250);
    }
    // The timer slots' work; a call that no timer made does nothing. The
    // device look runs on a thread of its own and reports back to the frame.
    void repaintOnTimer(QObject* sender);
    void checkDeviceOnTimer(QObject* sender);
    // Ends the device look, stops and deletes the timers, then the main widget.
    void releaseTimersAndMainWidget();

    // Makes the main widget in `mode` on `parent`, switches a screenshot frame
    // to its form, places the widget and connects what both frames take from
    // it: minimise, moves, screen changes, form switches and, for a screenshot
    // frame, closing.
    template <class Frame>
    void makeMainWidget(Frame* frame, RecorderProjectMode mode, QWidget* parent);

    void minimizeFrame();
    void notifyWindowState(int state);
    void switchFrameForm(bool record, Record_Mode mode, bool clearLogoOnLeave, std::function<bool()> placeToolbar);
    // Before the frame maps. As the recording toolbar it shows the toolbar's
    // colour until its first paint: otherwise the X server fills the new
    // window with the screen beneath its first place, which a manager that
    // moves it then (i3) carries along to where it ends.
    void prepareUnpaintedFrame();
    // Title buttons and main widget; the screenshot frame hides the buttons
    // and leaves `screenshotMargin` around the main widget.
    void layoutFrameControls(QWidget* close, QWidget* min, QWidget* max, QWidget* restore, int screenshotMargin);
    // The normal form's background has a see-through shadow around it, which
    // the X server shows as black without a compositor: the window then shows
    // only its opaque part. Applied on every layout and form switch.
    void shapeToOpaquePart();
    void readPrimaryScreen();
    // The label and combo-box style callbacks every window made later takes.
    static void installControlStyles();

    QRect m_screenRect;
    QPoint m_pressPos;
    // Where the program put the recording toolbar: the frame turns into it
    // while hidden, and a late report of the old place must not win.
    QPoint m_toolbarPos;
    QPoint m_normalPos;
    bool m_recordForm = false; // the frame is the recording toolbar
    RecorderProjectMode m_projectMode = ProjectMode_Full;
    QMainWgt* m_mainWgt = nullptr;
    QTimer* m_updateTimer = nullptr;
    QTimer* m_deviceTimer = nullptr;
    QSystemTrayIcon* m_trayIcon = nullptr;

private:
    void endDeviceLook();

    QWidget& m_coreFrame;
    QBaseDrawWidget& m_corePainter;
    std::thread m_deviceLook;
    std::atomic<bool> m_stopDeviceLook{false};
};
