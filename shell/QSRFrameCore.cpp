/*
 * Does the work both main frames share, on the widget and painter references they pass in. Timer
 * slots lead to a repaint nudge and to a sound-device look on a worker thread, whose result is
 * queued back to the frame's thread. Form switches and layouts end in shapeToOpaquePart, which
 * reads m_recordForm and m_projectMode, so these must be current before it runs. A frame calls
 * releaseTimersAndMainWidget while it is still whole, because the worker and the widget both reach
 * back into it.
 */
#include "QSRFrameCore.h"

#include "QInitCtrlStyle.h"
#include "QMainWgt.h"
#include "QRecordingToolbarWgt.h"
#include "QSRBaseMainDlg.h"
#include "QSRBaseMainWindow.h"
#include "QSRFrameShared.h"
#include "QZVInitStyleManager.h"
#include "ZvCompositor.h"
#include "ZvWindowHints.h"
#include "ZvWindowShape.h"

#include <QGuiApplication>
#include <QScreen>

void QSRFrameCore::repaintOnTimer(QObject* sender)
{
    if (!qobject_cast<QTimer*>(sender))
        return;
    zvframe::nudgeRepaint(m_coreFrame);
    // Timers repeat by default; stopping it here makes the nudge happen once per start.
    m_updateTimer->stop();
}

void QSRFrameCore::checkDeviceOnTimer(QObject* sender)
{
    if (!qobject_cast<QTimer*>(sender))
        return;
    m_deviceTimer->stop();
    // A thread that has finished stays joinable until it is joined, so this allows one look per
    // frame. It also guards the assignment below: assigning to a joinable std::thread ends the
    // program.
    if (m_deviceLook.joinable())
        return;
    // Without a sound server the look would keep the window from drawing: it
    // runs beside it, and the answer comes back on this thread.
    m_deviceLook = std::thread([this] {
        const zvframe::SoundDeviceLook found = zvframe::lookForVirtualDevice(m_stopDeviceLook);
        // Once teardown has begun the answer is dropped instead of being queued to a frame that is
        // going away.
        if (m_stopDeviceLook)
            return;
        // m_mainWgt is read when the queued call runs on the frame's thread, not on the worker, so
        // it is the widget of that moment.
        QMetaObject::invokeMethod(&m_coreFrame, [this, found] {
            zvframe::reportVirtualDevice(&m_coreFrame, m_mainWgt, found);
        }, Qt::QueuedConnection);
    });
}

// The flag is raised before the join so that the look can end early. Calling this twice is fine,
// as the core's destructor does after a frame's own release: the second time there is nothing to
// join.
void QSRFrameCore::endDeviceLook()
{
    m_stopDeviceLook = true;
    if (m_deviceLook.joinable())
        m_deviceLook.join();
}

void QSRFrameCore::releaseTimersAndMainWidget()
{
    endDeviceLook();
    for (QTimer** t : { &m_updateTimer, &m_deviceTimer }) {
        // Null when startFrameTimers has not run, or when this was called before.
        if (!*t)
            continue;
        (*t)->disconnect();
        (*t)->stop();
        delete *t;
        *t = nullptr;
    }
    delete m_mainWgt;
    m_mainWgt = nullptr;
}

template <class Frame>
void QSRFrameCore::makeMainWidget(Frame* frame, RecorderProjectMode mode, QWidget* parent)
{
    // Mode and widget are stored before the switch below, because switchFrameForm copies both into
    // its context.
    m_projectMode = mode;
    m_mainWgt = new QMainWgt(mode, parent);
    if (mode == ProjectMode_Screenshot)
        frame->OnSwitchUI(false, RecordMode_Screenshot);
    // Leaves 8 pixels left, right and below, and 30 above for the title bar. A 900 by 284 frame
    // gives the widget 884 by 246, ending at 892 and 276.
    m_mainWgt->setGeometry(8, 30, m_coreFrame.width() - 16, m_coreFrame.height() - 38);

    QObject::connect(m_mainWgt, &QMainWgt::sigRecordToolbarMinBtn, frame, &Frame::OnBtnMin);
    QObject::connect(m_mainWgt, &QMainWgt::sigPress, frame, &Frame::OnGetPressPos);
    QObject::connect(m_mainWgt, &QMainWgt::sigMoveOffset, frame, &Frame::OnMoveOffset);
    QObject::connect(m_mainWgt, &QMainWgt::sigScreenChanged, frame, &Frame::OnScreenChanged);
    QObject::connect(m_mainWgt, &QMainWgt::sigMainwindowSwitchUI, frame, &Frame::OnSwitchUI);
    if (mode == ProjectMode_Screenshot)
        QObject::connect(m_mainWgt, &QMainWgt::emitClose, frame, &QWidget::close);
    // The frame is the context object, so the connection goes when the frame does and the captured
    // pointer is not used after that.
    QObject::connect(ZvCompositor::instance(), &ZvCompositor::activeChanged, frame, [this] { shapeToOpaquePart(); });
}

// The template's body is visible in this source alone, so each frame type that calls it needs its
// own line here or it will not link.
template void QSRFrameCore::makeMainWidget(QSRBaseMainDlg*, RecorderProjectMode, QWidget*);
template void QSRFrameCore::makeMainWidget(QSRBaseMainWindow*, RecorderProjectMode, QWidget*);

void QSRFrameCore::minimizeFrame()
{
    if (m_coreFrame.windowFlags() & Qt::Tool)
        m_coreFrame.hide();
    else
        m_coreFrame.showMinimized();
}

void QSRFrameCore::notifyWindowState(int state)
{
    if (m_mainWgt)
        m_mainWgt->MainWindowStateChagned(state);
}

void QSRFrameCore::switchFrameForm(bool record, Record_Mode mode, bool clearLogoOnLeave,
                                   std::function<bool()> placeToolbar)
{
    zvframe::SwitchContext ctx;
    ctx.frame = &m_coreFrame;
    ctx.painter = &m_corePainter;
    ctx.mainWgt = m_mainWgt;
    ctx.projectMode = m_projectMode;
    ctx.screenRect = m_screenRect;
    ctx.normalPos = &m_normalPos;
    ctx.clearLogoOnLeave = clearLogoOnLeave;
    ctx.placeToolbar = std::move(placeToolbar);
    // Moves made while switching are not the normal window's own.
    m_recordForm = true;
    zvframe::switchUI(ctx, record, mode);
    // Must come before the shaping: a leftover true would leave the normal window uncut, with a
    // black shadow where there is no compositor.
    m_recordForm = record;
    shapeToOpaquePart();
}

void QSRFrameCore::prepareUnpaintedFrame()
{
    QColor colour;
    if (m_recordForm) {
        QRecordingToolbarWgt* toolbar = m_mainWgt ? m_mainWgt->recordingToolbar() : nullptr;
        colour = toolbar ? toolbar->getBackgrounColor() : QColor(24, 24, 24);
        // The toolbar as it will paint itself, buttons and all: it shows
        // whole from the moment it maps, not as a bare strip first.
        if (m_coreFrame.internalWinId()) {
            // grab draws the widget off screen, so it works before the window is mapped. A null
            // picture, or one that cannot be set, falls through to the plain colour.
            const QImage picture = m_coreFrame.grab().toImage();
            if (!picture.isNull() && ZvWindowHints::setUnpaintedPicture(&m_coreFrame, picture))
                return;
        }
    }
    // In the normal form the colour is still the default, invalid QColor here.
    ZvWindowHints::setUnpaintedColour(&m_coreFrame, colour);
}

void QSRFrameCore::layoutFrameControls(QWidget* close, QWidget* min, QWidget* max, QWidget* restore,
                                       int screenshotMargin)
{
    const int W = m_coreFrame.width(), H = m_coreFrame.height();
    if (m_projectMode == ProjectMode_Screenshot) {
        for (QWidget* b : { close, min, max }) {
            if (b)
                b->hide();
        }
        if (m_mainWgt)
            m_mainWgt->setGeometry(screenshotMargin, screenshotMargin, W - 2 * screenshotMargin,
                                   H - 2 * screenshotMargin);
        return;
    }
    zvframe::layoutFrame(close, min, max, restore, m_mainWgt, W, H);
    shapeToOpaquePart();
}

void QSRFrameCore::shapeToOpaquePart()
{
    // internalWinId does not create a native window as winId would. With none yet there is nothing
    // to shape.
    const quintptr wid = m_coreFrame.internalWinId();
    if (!wid)
        return;
    // The shadow is 8 pixels wide; the opaque part has corners rounded by 2.
    const int shadow = 8;
    const QRect inner = m_coreFrame.rect().adjusted(shadow, shadow, -shadow, -shadow);
    // The size limits keep every strip below at a positive width and height.
    if (ZvCompositor::isActive() || m_recordForm || m_projectMode == ProjectMode_Screenshot || inner.height() < 8
        || inner.width() < 8) {
        ZvWindowShape::setBoundingRegion(wid, {}, true);
        return;
    }
    const int l = inner.left(), t = inner.top(), b = inner.bottom();
    // Five strips make the rounded corners. For a 900 by 284 frame the inner part is 884 by 268 at
    // 8,8: rows 8 and 275 are 880 wide, rows 9 and 274 are 882, and the 264 rows between have the
    // full 884. QRect::bottom is the last row itself, so b needs no further minus one.
    ZvWindowShape::setBoundingRegion(wid,
                                     {QRect(l + 2, t, inner.width() - 4, 1), QRect(l + 1, t + 1, inner.width() - 2, 1),
                                      QRect(l, t + 2, inner.width(), inner.height() - 4),
                                      QRect(l + 1, b - 1, inner.width() - 2, 1), QRect(l + 2, b, inner.width() - 4, 1)},
                                     false);
}

void QSRFrameCore::readPrimaryScreen()
{
    QScreen* s = QGuiApplication::primaryScreen();
    // With no screen attached the rectangle is null.
    m_screenRect = s ? s->geometry() : QRect();
}

void QSRFrameCore::installControlStyles()
{
    QZVInitStyleManager* styles = QZVInitStyleManager::getInstance();
    styles->setControlStyleFun(ZV_UI::ControlLabel, &QInitCtrlStyle::InitLabelCallback, QString());
    styles->setControlStyleFun(ZV_UI::ControlComboBox, &QInitCtrlStyle::InitZVSDComboxCallback, QString());
}
