#include "ZvBackdrop.h"

#include "X11ScreenGrabber.h"
#include "ZvCompositor.h"

#include <QGuiApplication>
#include <QPainter>
#include <QWindow>
#include <QX11Info>

#include <X11/Xlib.h>

bool ZvBackdrop::grabIfNeeded(const QRect& area, const QList<quintptr>& leftOut)
{
    if (ZvCompositor::isActive()) {
        clear();
        return false;
    }
    return grab(area, leftOut);
}

QList<quintptr> ZvBackdrop::ownWindows()
{
    QList<quintptr> out;
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        if (w->isVisible() && w->handle())
            out.append(quintptr(w->winId()));
    }
    return out;
}

QList<quintptr> ZvBackdrop::hiddenOwnWindows()
{
    QList<quintptr> out;
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        if (!w->isVisible() && w->handle())
            out.append(quintptr(w->winId()));
    }
    return out;
}

bool ZvBackdrop::grab(const QRect& area, const QList<quintptr>& leftOut)
{
    clear();
    if (area.isEmpty())
        return false;
    // Windows this program just unmapped are gone from the screen first.
    if (QX11Info::isPlatformX11() && QX11Info::display())
        XSync(QX11Info::display(), False);
    zvx11::X11ScreenGrabber grabber;
    if (!grabber.isOpen())
        return false;
    const QRect clipped = area & grabber.rootRect();
    // Those hidden a moment ago may still show, in the manager's frame, or
    // with the windows beneath not drawn again yet: the picture waits for
    // the screen as it is without them. A program beneath that does not
    // draw is waited for only so long.
    QList<uint32_t> hidden;
    for (quintptr id : hiddenOwnWindows()) {
        if (id && id <= 0xffffffffu && !leftOut.contains(id))
            hidden.append(uint32_t(id));
    }
    const bool gone = grabber.waitUntilGone(hidden, clipped, kHiddenWaitMs);
    QList<uint32_t> ids;
    for (quintptr id : leftOut) {
        if (id && id <= 0xffffffffu)
            ids.append(uint32_t(id));
    }
    // A starved window manager may still show their frames, empty or with
    // what they last held: left out like the others, what is beneath shows.
    if (!gone)
        ids += hidden;
    m_image = opaque(ids.isEmpty() ? grabber.grabArea(clipped) : grabber.grabAreaExcluding(clipped, ids));
    if (m_image.isNull())
        return false;
    m_area = QRect(clipped.topLeft(), m_image.size());
    return true;
}

void ZvBackdrop::set(const QImage& picture, const QRect& area)
{
    m_image = opaque(picture);
    m_area = m_image.isNull() ? QRect() : QRect(area.topLeft(), m_image.size());
}

void ZvBackdrop::clear()
{
    m_image = QImage();
    m_area = QRect();
}

void ZvBackdrop::paint(QPainter& painter, const QRect& target, const QPoint& windowPos) const
{
    if (m_image.isNull())
        return;
    const QRect global = target.translated(windowPos) & m_area;
    if (global.isEmpty())
        return;
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(global.topLeft() - windowPos, m_image, global.translated(-m_area.topLeft()));
    painter.restore();
}

QImage ZvBackdrop::opaque(const QImage& picture)
{
    if (picture.isNull())
        return picture;
    QImage out = picture.format() == QImage::Format_RGB32 ? picture.copy() : picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            line[x] |= 0xff000000u;
    }
    return out;
}
