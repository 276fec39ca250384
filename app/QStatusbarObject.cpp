/*
 * Shows the recording time as a tray icon and turns mouse clicks into signals. QStatusbarObject
 * creates the view and hands it icons and time text, and the view redraws its picture on each
 * change. A click goes from the tray to OnShowPopover, through the plain callback
 * NSShowRecorderView, to showRecorderView and emitShowRecorderView. A press elsewhere comes from
 * the mouse monitor and ends in emitHideRecorderView. s_view holds the one live view, so creation
 * and release go through the static functions.
 */
#include "QStatusbarObject.h"

#include "KXLogFile.h"
#include "ZvDevicePixels.h"
#include "ZvGlobalMouseMonitor.h"
#include "ZvX11Pointer.h"

#include <QCursor>
#include <algorithm>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>

namespace {
NSStatusBarView* s_view = nullptr;
const int kIconSize = 64;

void NSShowRecorderView(QPointF point, void* object)
{
    if (object)
        static_cast<QStatusbarObject*>(object)->showRecorderView(point);
}
} // namespace

NSStatusBarView::NSStatusBarView() : m_time("00:00:00")
{
    m_tray = new QSystemTrayIcon(this);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        // Trigger and Context both reach OnShowPopover; double and middle clicks are ignored.
        if (r != QSystemTrayIcon::Trigger && r != QSystemTrayIcon::Context)
            return;
        // The tray reports the click after the release: show the pressed
        // picture for a moment, then the normal one.
        isTracking = true;
        refresh();
        // Runs the callback directly, so the pressed picture lasts as long as the callback takes.
        OnShowPopover();
        isTracking = false;
        refresh();
    });
    // The picture is set before show, because Qt warns about a tray icon shown without one.
    refresh();
    m_tray->show();
}

NSStatusBarView::~NSStatusBarView()
{
    if (s_view == this)
        s_view = nullptr;
}

NSStatusBarView* NSStatusBarView::createStatusBarView()
{
    releaseStatusBarView();
    s_view = new NSStatusBarView;
    return s_view;
}

void NSStatusBarView::releaseStatusBarView()
{
    NSStatusBarView* v = s_view;
    // Cleared before the delete, so current() gives null to code that runs while the view is being
    // destroyed.
    s_view = nullptr;
    if (v) {
        v->m_tray->hide();
        delete v;
    }
}

NSStatusBarView* NSStatusBarView::current() { return s_view; }

void NSStatusBarView::setShowPopoverCallback(ShowPopoverCallback callback, void* object)
{
    m_ShowPopover = callback;
    m_pObject = object;
}

void NSStatusBarView::setIcon(const QString& path)
{
    m_image = QImage(path);
    refresh();
}

void NSStatusBarView::setAlternateIcon(const QString& path)
{
    m_imageAlternate = QImage(path);
    refresh();
}

void NSStatusBarView::setTime(const QString& text)
{
    m_time = text;
    refresh();
}

QImage NSStatusBarView::render(bool tracking) const
{
    QImage out(kIconSize, kIconSize, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (tracking)
        p.fillRect(out.rect(), QColor(0, 118, 233));
    const QImage& icon = tracking ? m_imageAlternate : m_image;
    if (!icon.isNull())
        p.drawImage(QRect(0, 0, kIconSize, kIconSize), icon);
    // The time over a band at the bottom, readable on light and dark panels.
    const QRect band(0, kIconSize * 5 / 8, kIconSize, kIconSize * 3 / 8);
    // The pressed picture is already filled with blue, so it gets no band.
    if (!tracking)
        p.fillRect(band, QColor(0, 0, 0, 160));
    QFont f = p.font();
    // The band starts at 40 and is 24 high for the 64-pixel icon, so the font starts at 18 pixels.
    // It shrinks a pixel at a time until the text fits in 62, and stops at 6 even if the text is
    // still too wide.
    f.setPixelSize(band.height() - 6);
    f.setBold(true);
    QString shown = m_time;
    QFontMetrics fm(f);
    while (f.pixelSize() > 6 && fm.horizontalAdvance(shown) > kIconSize - 2) {
        f.setPixelSize(f.pixelSize() - 1);
        fm = QFontMetrics(f);
    }
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(band, Qt::AlignCenter, shown);
    return out;
}

void NSStatusBarView::refresh()
{
    m_tray->setIcon(QIcon(QPixmap::fromImage(render(isTracking))));
    m_tray->setToolTip(m_time);
}

QRect NSStatusBarView::geometry() const { return m_tray->geometry(); }

QPoint NSStatusBarView::popoverPoint(const QRect& item, const QRect& screen, QPoint cursor)
{
    // Where the desktop reports no geometry for the icon, the cursor position stands in.
    if (!item.isValid() || item.isEmpty())
        return cursor;
    // Below an item in the upper half of the screen, above one in the lower half.
    const bool upper = item.center().y() < screen.center().y();
    // QRect::bottom() is top + height - 1, hence the + 1: an item at y 0 with height 24 gives 24.
    // On a 1080-pixel screen an item at y 1056 lies in the lower half and gives its top, 1056.
    return QPoint(item.left(), upper ? item.bottom() + 1 : item.top());
}

void NSStatusBarView::OnShowPopover()
{
    if (!m_ShowPopover)
        return;
    ZvX11Pointer::State st;
    // The X11 position is converted from native pixels, while QCursor already reports Qt's
    // coordinates.
    const QPoint cursor = ZvX11Pointer::query(&st) ? zvpixels::fromNative(st.pos) : QCursor::pos();
    QScreen* s = QGuiApplication::screenAt(cursor);
    // No screen is found when the point lies outside all of them, as in a gap between monitors.
    if (!s)
        s = QGuiApplication::primaryScreen();
    const QPoint pt = popoverPoint(geometry(), s ? s->geometry() : QRect(), cursor);
    m_ShowPopover(QPointF(pt), m_pObject);
}

QStatusbarObject::QStatusbarObject(QObject* parent) : QObject(parent)
{
    m_monitor = new ZvGlobalMouseMonitor(this);
    connect(m_monitor, &ZvGlobalMouseMonitor::pressed, this, [this](int button, QPoint pos, bool own) {
        // Other buttons, and presses flagged as own, don't raise the hide signal.
        if (button != 1 || own)
            return;
        // A press on the item itself is its own click, not one elsewhere.
        if (m_view && m_view->geometry().contains(pos))
            return;
        globalMouseListener();
    });
}

QStatusbarObject::~QStatusbarObject()
{
    // The monitor goes first, so its handler can't run while the view is being released.
    delete m_monitor;
    m_monitor = nullptr;
    if (m_view)
        NSStatusBarView::releaseStatusBarView();
    m_view = nullptr;
}

void QStatusbarObject::showStatusBar()
{
    if (m_view)
        return;
    // This is a warning only: the item is created anyway.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        KXLog("Warning: [UI] the desktop shows no notification area; the recording item stays hidden");
    m_view = NSStatusBarView::createStatusBarView();
    // A later createStatusBarView call can delete this view from outside; the handler keeps m_view
    // from pointing at it.
    connect(m_view, &QObject::destroyed, this, [this] { m_view = nullptr; });
    m_view->setShowPopoverCallback(NSShowRecorderView, this);
    // Paths set while the item was hidden are applied now. The time isn't stored here, so a new
    // item starts at 00:00:00.
    if (!m_icon.isEmpty())
        m_view->setIcon(m_icon);
    if (!m_alternateIcon.isEmpty())
        m_view->setAlternateIcon(m_alternateIcon);
}

void QStatusbarObject::hideStatusBar()
{
    if (m_view)
        NSStatusBarView::releaseStatusBarView();
    m_view = nullptr;
}

QString QStatusbarObject::timeText(unsigned long long us)
{
    // Held in a 32-bit count; longer times stop at its largest value.
    const qint32 ms = qint32(std::min(double(us) / 1000.0, 2147483647.0));
    // An input of 3725000000 gives 3725000 ms: 1 hour, 62 % 60 = 2 minutes and 3725 % 60 = 5
    // seconds, so "01:02:05". Two digits is a minimum width; the largest count gives "596:31:23".
    return QString("%1:%2:%3")
        .arg(ms / 3600000, 2, 10, QChar('0'))
        .arg((ms / 60000) % 60, 2, 10, QChar('0'))
        .arg((ms / 1000) % 60, 2, 10, QChar('0'));
}

void QStatusbarObject::setRecorderTime(unsigned long long us)
{
    if (m_view)
        m_view->setTime(timeText(us));
}

void QStatusbarObject::setStatusBarIcon(const QString& path)
{
    // Stored even without a view, so that showStatusBar can apply it later.
    m_icon = path;
    if (m_view)
        m_view->setIcon(path);
}

void QStatusbarObject::setStatusBarAlternateIcon(const QString& path)
{
    m_alternateIcon = path;
    if (m_view)
        m_view->setAlternateIcon(path);
}

void QStatusbarObject::showRecorderView(QPointF point)
{
    // The casts drop any fraction; points from OnShowPopover are whole numbers already.
    emit emitShowRecorderView(int(point.x()), int(point.y()));
}

void QStatusbarObject::globalMouseListener() { emit emitHideRecorderView(); }

#include "moc_QStatusbarObject.cpp"
