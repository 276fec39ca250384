#include "ZvBackdrop.h"

#include "X11ScreenGrabber.h"
#include "ZvCompositor.h"
#include "ZvDevicePixels.h"
#include "ZvNativeWindow.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPointer>
#include <QSocketNotifier>
#include <QWindow>
#include <QX11Info>

#include <X11/Xlib.h>

namespace {

// The frame a window manager held each of this program's windows in, noted
// as the window is hidden, while it is still mapped. A manager lets a hidden
// window go in steps (i3: the window back to the root first, its frames
// destroyed after), and for that moment shows the frame, empty, where the
// window stood, with nothing on the screen tying it to the window any more.
class HiddenFrames : public QObject
{
public:
    explicit HiddenFrames(QObject* parent) : QObject(parent) { m_clock.start(); }

    // The frame of a window hidden a short while ago (0 when none is known).
    quintptr frameOf(quintptr window) const
    {
        const auto it = m_notes.constFind(window);
        return it != m_notes.constEnd() && m_clock.elapsed() - it->at < kRecentMs ? it->frame : 0;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Followed from its first showing: the note is taken before Qt unmaps it.
        if (event->type() == QEvent::Show && watched->isWindowType())
            connect(static_cast<QWindow*>(watched), &QWindow::visibleChanged, this, &HiddenFrames::visibleChanged,
                    Qt::UniqueConnection);
        return false;
    }

private:
    static constexpr qint64 kRecentMs = 5000;
    struct Note {
        quintptr frame = 0;
        qint64 at = 0;
    };

    void visibleChanged(bool visible)
    {
        auto* window = qobject_cast<QWindow*>(sender());
        if (visible || !window || window->parent() || !window->handle() || !QX11Info::isPlatformX11())
            return;
        const qint64 now = m_clock.elapsed();
        for (auto it = m_notes.begin(); it != m_notes.end();)
            it = now - it->at >= kRecentMs ? m_notes.erase(it) : std::next(it);
        const quintptr id = window->winId();
        const quintptr frame = ZvNativeWindow::topLevelOf(id);
        if (frame && frame != id)
            m_notes.insert(id, Note{frame, now});
        else
            m_notes.remove(id);
    }

    QHash<quintptr, Note> m_notes;
    QElapsedTimer m_clock;
};

// Gone with the application.
QPointer<HiddenFrames> s_hiddenFrames;

void followHiddenFrames()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || s_hiddenFrames)
        return;
    s_hiddenFrames = new HiddenFrames(app);
    app->installEventFilter(s_hiddenFrames);
}

// The program's windows hidden a moment ago that a picture waits for: those
// not left out of it anyway, with the frames they were noted in.
QList<uint32_t> hiddenToWaitFor(const QList<quintptr>& leftOut)
{
    QList<uint32_t> out;
    for (quintptr id : ZvBackdrop::hiddenOwnWindows()) {
        if (!id || id > 0xffffffffu || leftOut.contains(id))
            continue;
        out.append(uint32_t(id));
        const quintptr frame = s_hiddenFrames ? s_hiddenFrames->frameOf(id) : 0;
        if (frame && frame <= 0xffffffffu)
            out.append(uint32_t(frame));
    }
    return out;
}

// The picture of `area` once the wait for `waitedFor` is over: the windows
// left out, and the frames the program's hidden windows were noted in (a
// manager letting a window go may show its frame a moment after the window
// left it, or, starved, show it still, empty or with what it last held: left
// out like the others, what is beneath shows); those waited for too when
// they did not leave in time.
QImage pictureWithout(zvx11::X11ScreenGrabber& grabber, const QRect& area, const QList<quintptr>& leftOut,
                      const QList<uint32_t>& waitedFor, bool drawn)
{
    QList<uint32_t> ids;
    for (quintptr id : leftOut) {
        if (id && id <= 0xffffffffu)
            ids.append(uint32_t(id));
    }
    for (quintptr id : ZvBackdrop::hiddenOwnWindows()) {
        const quintptr frame = s_hiddenFrames ? s_hiddenFrames->frameOf(id) : 0;
        if (frame && frame <= 0xffffffffu && !ids.contains(uint32_t(frame)))
            ids.append(uint32_t(frame));
    }
    if (!drawn)
        for (uint32_t id : waitedFor)
            if (!ids.contains(id))
                ids.append(id);
    return ZvBackdrop::opaque(ids.isEmpty() ? grabber.grabArea(area) : grabber.grabAreaExcluding(area, ids));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(followHiddenFrames)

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

bool ZvBackdrop::hideAndWait(quintptr window, const std::function<void()>& hide, int ms)
{
    const bool x11 = QX11Info::isPlatformX11() && QX11Info::display();
    if (!x11 || !window || window > 0xffffffffu) {
        hide();
        return true;
    }
    zvx11::X11ScreenGrabber grabber;
    if (!grabber.isOpen()) {
        hide();
        return true;
    }
    // The hide goes out on the program's own connection: sent before the wait looks.
    return grabber.waitUntilGone({uint32_t(window)}, grabber.rootRect(), ms, [&] {
        hide();
        XSync(QX11Info::display(), False);
    });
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
    // Read at the screen's own pixels.
    const QRect clipped = zvpixels::toNative(area) & grabber.rootRect();
    // Those hidden a moment ago may still show, in the manager's frame, or
    // with the windows beneath not drawn again yet: the picture waits for
    // the screen as it is without them. A program beneath that does not
    // draw is waited for only so long.
    const QList<uint32_t> hidden = hiddenToWaitFor(leftOut);
    const bool drawn = grabber.waitUntilGone(hidden, clipped, kHiddenWaitMs);
    const QImage picture = pictureWithout(grabber, clipped, leftOut, hidden, drawn);
    if (picture.isNull())
        return false;
    set(screenPicture(picture, clipped), zvpixels::fromNative(clipped));
    return true;
}

void ZvBackdrop::set(const QImage& picture, const QRect& area)
{
    m_image = opaque(picture);
    m_image.setDevicePixelRatio(picture.devicePixelRatio());
    m_area = m_image.isNull() ? QRect() : QRect(area.topLeft(), m_image.size() / m_image.devicePixelRatio());
}

QImage ZvBackdrop::screenPicture(const QImage& picture, const QRect& nativeArea)
{
    QImage out = picture;
    const QRect logical = zvpixels::fromNative(nativeArea);
    if (!out.isNull() && logical.width() > 0)
        out.setDevicePixelRatio(zvpixels::ratioAt(logical.topLeft()));
    return out;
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
    // The picture holds the screen's pixels, the painter counts Qt's.
    const qreal f = m_image.devicePixelRatio();
    const QRect part = global.translated(-m_area.topLeft());
    const QRectF source(part.x() * f, part.y() * f, part.width() * f, part.height() * f);
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRectF(global.translated(-windowPos)), m_image, source);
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
    out.setDevicePixelRatio(picture.devicePixelRatio());
    return out;
}

ZvBackdropShot::ZvBackdropShot(QObject* parent) : QObject(parent)
{
    m_wake.setSingleShot(true);
    m_wake.setTimerType(Qt::PreciseTimer);
    connect(&m_wake, &QTimer::timeout, this, &ZvBackdropShot::step);
}

ZvBackdropShot::~ZvBackdropShot()
{
    stop();
}

void ZvBackdropShot::stop()
{
    m_wake.stop();
    delete m_notifier;
    m_notifier = nullptr;
    if (m_grabber)
        m_grabber->endLeaving();
    m_grabber.reset();
}

void ZvBackdropShot::start(quintptr window, const std::function<void()>& hide, const QRect& area,
                           const QList<quintptr>& leftOut)
{
    stop();
    const bool x11 = QX11Info::isPlatformX11() && QX11Info::display();
    if (x11) {
        m_grabber.reset(new zvx11::X11ScreenGrabber);
        if (!m_grabber->isOpen())
            m_grabber.reset();
    }
    if (!m_grabber) {
        // Nothing to read the screen from: the window goes all the same, and
        // the empty picture follows as a result would.
        if (hide)
            hide();
        QTimer::singleShot(0, this, [this] { emit taken(QImage()); });
        return;
    }
    m_area = zvpixels::toNative(area) & m_grabber->rootRect();
    m_leftOut = leftOut;
    // The window with its mark on the screen's drawing, and the program's
    // windows hidden a moment before, all in one wait.
    m_waitedFor = hiddenToWaitFor(leftOut);
    QList<uint32_t> windows = m_waitedFor;
    const bool own = window && window <= 0xffffffffu;
    if (own)
        windows.prepend(uint32_t(window));
    // The hide goes out on the program's own connection: sent before the wait looks.
    m_grabber->startLeaving(windows, m_area, ZvBackdrop::kHiddenWaitMs, [&] {
        if (hide)
            hide();
        if (x11)
            XSync(QX11Info::display(), False);
    });
    if (own)
        m_waitedFor.prepend(uint32_t(window));
    m_notifier = new QSocketNotifier(m_grabber->socket(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ZvBackdropShot::step);
    step();
}

void ZvBackdropShot::step()
{
    if (!m_grabber)
        return;
    bool drawn = false;
    int wakeMs = 0;
    if (!m_grabber->stepLeaving(&drawn, &wakeMs)) {
        m_wake.start(wakeMs);
        return;
    }
    m_wake.stop();
    delete m_notifier;
    m_notifier = nullptr;
    m_grabber->endLeaving();
    const QImage picture =
        m_area.isEmpty() ? QImage()
                         : ZvBackdrop::screenPicture(pictureWithout(*m_grabber, m_area, m_leftOut, m_waitedFor, drawn),
                                                     m_area);
    m_grabber.reset();
    emit taken(picture);
}

#include "moc_ZvBackdrop.cpp"
