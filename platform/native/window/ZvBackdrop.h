#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QTimer>

#include <functional>
#include <memory>

class QPainter;
class QSocketNotifier;
namespace zvx11 {
class X11ScreenGrabber;
}

// What lies under a see-through overlay, for when nothing can show through:
// without a compositor the X server shows a translucent window's see-through
// parts as black, so the overlay paints this picture of the screen, taken
// just before it maps, as its own background. With a compositor it holds
// nothing and the overlay stays really translucent.
class ZvBackdrop
{
public:
    // Areas and positions are Qt's (logical pixels, root origin); pictures
    // hold the screen's own pixels, their device pixel ratio set
    // (ZvDevicePixels).
    // Takes the picture of `area` when no compositor
    // runs, and drops any older one otherwise; true when a picture is held.
    // The windows in `leftOut` (any window id of theirs) are not in it: where
    // they lie, the picture shows what is beneath them.
    bool grabIfNeeded(const QRect& area, const QList<quintptr>& leftOut = {});
    // Takes the picture whatever the compositor does. Windows of this program
    // that were hidden just before are gone from it: the picture is taken
    // once the screen has been drawn again without them (for a short while
    // at most, when a program beneath does not draw).
    bool grab(const QRect& area, const QList<quintptr>& leftOut = {});
    // Holds a picture taken elsewhere, of `area` (its size the picture's over
    // its device pixel ratio).
    void set(const QImage& picture, const QRect& area);
    // A picture of the screen's `nativeArea` (X's pixels) with the device pixel
    // ratio of the screen it shows.
    static QImage screenPicture(const QImage& picture, const QRect& nativeArea);
    // This program's top-level windows on the screen now.
    static QList<quintptr> ownWindows();
    // This program's top-level windows that are hidden (or were just hidden).
    static QList<quintptr> hiddenOwnWindows();
    // How long a picture waits at most for the screen without them.
    static constexpr int kHiddenWaitMs = 700;
    // Hides this program's top-level `window` with `hide` and returns once it has
    // left the screen and what it covered has been drawn again, or `ms` passed.
    // The wait holds the caller: ZvBackdropShot takes a picture without.
    static bool hideAndWait(quintptr window, const std::function<void()>& hide, int ms);
    void clear();
    bool isNull() const { return m_image.isNull(); }
    const QImage& image() const { return m_image; }
    QRect area() const { return m_area; }
    // Paints the part under `target` (window coordinates) of a window whose
    // top-left corner is at `windowPos`, replacing what
    // was there (alpha included), so nothing under it stays see-through.
    void paint(QPainter& painter, const QRect& target, const QPoint& windowPos) const;
    // A screen picture with every pixel's alpha set: X leaves the unused byte
    // of a 24-bit picture at 0, which a translucent window would show as clear.
    static QImage opaque(const QImage& picture);

private:
    QImage m_image;
    QRect m_area;
};

// A picture of the screen as ZvBackdrop::grab takes it, after hiding one of
// this program's windows, taken without holding the event loop: the wait for
// the screen drawn again without the program's windows follows the server's
// events on one connection of its own, from which the picture is read too.
class ZvBackdropShot : public QObject
{
    Q_OBJECT
public:
    explicit ZvBackdropShot(QObject* parent = nullptr);
    ~ZvBackdropShot() override;
    // Hides `window`, one of this program's top-level windows (0: none), with
    // `hide`, and takes the picture of `area` (logical) without the
    // windows in `leftOut` once the screen has been drawn again without it and
    // without the windows hidden a moment before, or ZvBackdrop::kHiddenWaitMs
    // passed. taken() follows from the event loop, with a null picture when
    // the screen could not be read. A shot started while one waits replaces it.
    void start(quintptr window, const std::function<void()>& hide, const QRect& area,
               const QList<quintptr>& leftOut = {});
    bool waiting() const { return m_grabber != nullptr; }

signals:
    void taken(const QImage& picture);

private:
    void step();
    void stop();

    std::unique_ptr<zvx11::X11ScreenGrabber> m_grabber;
    QSocketNotifier* m_notifier = nullptr;
    QTimer m_wake;
    QRect m_area;
    QList<quintptr> m_leftOut;
    QList<uint32_t> m_waitedFor;
};
