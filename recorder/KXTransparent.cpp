/*
 * Owns one dimming window that covers a monitor and leaves a single rectangle clear. The
 * constructor creates it over the main screen; setGeometry() then places it with the same frame
 * formula as KXRecordCrop's windows, so the overlays line up. Calls meant for the window do
 * nothing when it does not exist.
 */
#include "KXTransparent.h"

#include "KXRecordCrop.h"
#include "QMultiMonitorEnumerator.h"
#include "ZvDimWindow.h"

struct KXTransparentWindows
{
    ZvDimWindow* window = nullptr;
};

KXTransparent::KXTransparent(QObject* parent) : QObject(parent)
{
    initTransWindows();
}

KXTransparent::~KXTransparent()
{
    if (m_pWindows)
        delete m_pWindows->window;
    delete m_pWindows;
}

void KXTransparent::initTransWindows()
{
    // This method is public, so a repeated call keeps the existing window instead of leaking it.
    if (m_pWindows)
        return;
    m_pWindows = new KXTransparentWindows;
    const QRect s = QGlobalCurrentMonitorInfo::GetMainScreenRect();
    m_pWindows->window = new ZvDimWindow;
    m_pWindows->window->setFrame(QRectF(0, 0, s.width(), s.height()));
}

quintptr KXTransparent::winId()
{
    return m_pWindows && m_pWindows->window ? m_pWindows->window->nativeId() : 0;
}

// bottom() is inclusive on both sides, so the difference comes out right: with M 1080 high, a
// 300x400 rectangle at (100, 200) has bottom 599 and gets y = 1079 - 599 = 480.
QRectF KXTransparent::clearRectToView(const QRect& r, const QRect& M)
{
    return QRectF(r.left(), (M.bottom() - M.top()) - r.bottom(), r.width(), r.height());
}

void KXTransparent::setClearRect(QRect r)
{
    if (m_pWindows && m_pWindows->window)
        m_pWindows->window->setClearRect(clearRectToView(r, QGlobalCurrentMonitorInfo::GetGeometry()));
}

void KXTransparent::setHidden(bool hidden)
{
    if (hidden)
        hide();
    else
        show();
}

void KXTransparent::hide()
{
    if (!m_pWindows || !m_pWindows->window)
        return;
    m_pWindows->window->orderOut();
    m_pWindows->window->setRunOnceDisplay(false);
}

void KXTransparent::show()
{
    if (!m_pWindows || !m_pWindows->window)
        return;
    m_pWindows->window->orderFront();
    m_pWindows->window->update();
    m_pWindows->window->setRunOnceDisplay(false);
}

void KXTransparent::setGeometry(QRect monitor)
{
    if (!m_pWindows || !m_pWindows->window)
        return;
    m_pWindows->window->setFrame(
        KXRecordCrop::monitorWindowFrame(monitor, QGlobalCurrentMonitorInfo::GetMainScreenRect()));
    m_pWindows->window->setRunOnceDisplay(false);
}

#include "moc_KXTransparent.cpp"
