/*
 * Animates a busy spinner with a QObject timer whose id doubles as the running flag: -1 means
 * stopped. Each timer event advances the angle and requests a repaint, and the paint event hands a
 * painter to DrawAnimation(), which derives its geometry from the current widget size. Stopping
 * keeps the last angle; starting resets it.
 */
#include "QProgressIndicator.h"

#include <QPainter>
#include <QTimerEvent>

struct QProgressIndicator::Private
{
    int angle = 0;
    int timerId = -1;
    int delay = 40;
    bool displayedWhenStopped = false;
    QColor color = Qt::black;
    // Holds an IndicatorPolicy value.
    int policy = Capsules;
};

QProgressIndicator::QProgressIndicator(QWidget* parent) : QWidget(parent), d(new Private)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
}

QProgressIndicator::~QProgressIndicator()
{
    if (d->timerId != -1)
        killTimer(d->timerId);
    delete d;
}

int QProgressIndicator::animationDelay() const { return d->delay; }
bool QProgressIndicator::isAnimated() const { return d->timerId != -1; }
bool QProgressIndicator::isDisplayedWhenStopped() const { return d->displayedWhenStopped; }
QColor QProgressIndicator::color() const { return d->color; }
int QProgressIndicator::angle() const { return d->angle; }
void QProgressIndicator::setIndicatorPolicy(IndicatorPolicy policy) { d->policy = policy; }
QSize QProgressIndicator::sizeHint() const { return QSize(20, 20); }
int QProgressIndicator::heightForWidth(int w) const { return w; }

// Calling this while running only rewinds the angle; the existing timer is kept, so a second one
// never speeds up the rotation.
void QProgressIndicator::startAnimation()
{
    d->angle = 0;
    if (d->timerId == -1)
        d->timerId = startTimer(d->delay);
}

void QProgressIndicator::stopAnimation()
{
    if (d->timerId != -1)
        killTimer(d->timerId);
    d->timerId = -1;
    // Repaints once more so that the last frame disappears when the spinner is hidden while
    // stopped.
    update();
}

void QProgressIndicator::setAnimationDelay(int delay)
{
    if (d->timerId != -1)
        killTimer(d->timerId);
    d->delay = delay;
    // The killed timer's id is still stored here and serves as the sign that the animation was
    // running; a stopped spinner only remembers the new delay.
    if (d->timerId != -1)
        d->timerId = startTimer(d->delay);
}

void QProgressIndicator::setDisplayedWhenStopped(bool state)
{
    d->displayedWhenStopped = state;
    update();
}

void QProgressIndicator::setColor(QColor color)
{
    d->color = color;
    update();
}

void QProgressIndicator::timerEvent(QTimerEvent*)
{
    // Wraps from 330 to 0, so a full turn takes 12 ticks, or 480 ms at the default delay of 40.
    d->angle = (d->angle + 30) % 360;
    update();
}

void QProgressIndicator::paintEvent(QPaintEvent*)
{
    if (!d->displayedWhenStopped && !isAnimated())
        return;
    QPainter p(this);
    DrawAnimation(p);
}

void QProgressIndicator::DrawAnimation(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    // For a 41 by 60 widget, s is 41, outer 20, inner 10, and a capsule is 10 long and 2 wide.
    const int s = qMin(width(), height());
    const int outer = int((s - 1) * 0.5);
    const int inner = int((s - 1) * 0.25);
    const int capsuleHeight = outer - inner;
    const int capsuleWidth = s > 32 ? int(capsuleHeight * 0.23) : int(capsuleHeight * 0.35);
    const int capsuleRadius = capsuleWidth / 2;
    const int x0 = int(-capsuleWidth * 0.5);
    for (int i = 0; i < 12; ++i) {
        QColor c = d->color;
        // Alpha runs from 1.0 for i = 0 down to 1/12 for i = 11.
        c.setAlphaF(1.0 - i / 12.0);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // Saving and restoring around each shape keeps the translations and rotations from adding
        // up.
        p.save();
        p.translate(rect().center());
        p.rotate(d->angle - 30 * i);
        if (d->policy == Capsules) {
            p.drawRoundedRect(QRectF(x0, -outer, capsuleWidth, capsuleHeight), capsuleRadius, capsuleRadius,
                              Qt::AbsoluteSize);
        } else {
            // Dots shrink as they fade: with a capsule height of 10 the diameter is 6 at i = 0 and
            // 3 at i = 6.
            const int dd = int((1 - i / 12.0) * int(0.6 * capsuleHeight));
            p.drawEllipse(QRect(x0, -outer, dd, dd));
        }
        p.restore();
    }
}

#include "moc_QProgressIndicator.cpp"
