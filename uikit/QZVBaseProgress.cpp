/*
 * Draws a progress indicator as a horizontal bar, a vertical bar or a ring. A new value or range
 * is stored and requests a repaint, which setValue can hold back when an update interval is set.
 * paintEvent first brings the Highlight brush up to date, then draws track, fill and text. Bar
 * images are cut into two fixed end caps and a stretched middle, while a ring's value is painted
 * into a separate image first. Image sizes are halved to get widget units, and imageWidth and
 * imageHeight carry the bar's thickness between the drawing methods.
 */
#include "QZVBaseProgress.h"
#include "ZvSkinImages.h"

#include "QBaseImageDraw.h"
#include "QVeAnyUtiliy.h"

#include <QConicalGradient>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>

#include <cmath>

// The widget owns the four images. Each may be null, and painting then falls back to the enabled
// image or to palette colours.
struct QZVBaseProgress::Private
{
    QImage* bottom = nullptr;
    QImage* top = nullptr;
    QImage* disabledBottom = nullptr;
    QImage* disabledTop = nullptr;
    // Size of the bottom image in widget units. DrawProgress overwrites both numbers with the
    // track's size when it has to generate the fill.
    int imageWidth = 0;
    int imageHeight = 0;
    int policy = Horizontal;
    double minimum = 0;
    double maximum = 100;
    double value = 0;
    bool circle = true;
    // -1 lets capFor derive the cap from the bar's thickness.
    int circleLength = -1;
    int startOffset = 0;
    int endOffset = 0;
    double nullPosition = 90.0;
    int barStyle = Hollow;
    double outlinePenWidth = 1.0;
    double dataPenWidth = 1.0;
    QVector<QPair<double, QColor>> dataColors;
    bool rebuildDataBrush = false;
    QString format = "%p%";
    int decimals = 1;
    int textAlignment = Qt::AlignCenter;
    float textOffsetX = 0;
    float textOffsetY = 0;
    // Has to match the default format above, which contains %p alone, because valueFormatChanged
    // does not run during construction.
    int formatFlags = 2;
    int updateInterval = 0;
    bool updatePending = false;
    QElapsedTimer lastUpdate;
    QTimer* updateTimer = nullptr;
};

namespace {
// The caller owns the result. Empty paths, missing files and images that load as null all give
// nullptr, so a non-null pointer can be drawn.
QImage* loadImage(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return nullptr;
    auto* img = new QImage(zvskin::image(path, 2.0));
    if (img->isNull()) {
        delete img;
        return nullptr;
    }
    return img;
}
} // namespace

QZVBaseProgress::QZVBaseProgress(QWidget* parent) : QWidget(parent), d(new Private)
{
    // The clock must be running before setValue or UpdateTime asks for the elapsed time.
    d->lastUpdate.start();
    // Window colours the track and Highlight the fill. Base, the ring's disc, and AlternateBase,
    // its hole, start fully transparent.
    QPalette pal = palette();
    pal.setColor(QPalette::All, QPalette::Window, QColor(230, 230, 230, 255));
    pal.setColor(QPalette::All, QPalette::Highlight, QColor(6, 176, 37, 255));
    pal.setColor(QPalette::All, QPalette::Base, QColor(6, 176, 37, 0));
    pal.setColor(QPalette::All, QPalette::AlternateBase, QColor(255, 0, 0, 0));
    setPalette(pal);
    setAttribute(Qt::WA_TranslucentBackground);
}

// The images have no parent and are freed here. The update timer is a child of this widget, so Qt
// deletes it.
QZVBaseProgress::~QZVBaseProgress()
{
    delete d->bottom;
    delete d->top;
    delete d->disabledBottom;
    delete d->disabledTop;
    delete d;
}

// The old image goes before the new one is tried, so a failed load leaves no bottom image and the
// track is drawn in the Window colour.
bool QZVBaseProgress::setBottomImage(QString path)
{
    delete d->bottom;
    d->bottom = loadImage(path);
    if (!d->bottom)
        return false;
    d->imageWidth = d->bottom->width() / 2;
    d->imageHeight = d->bottom->height() / 2;
    update();
    return true;
}

bool QZVBaseProgress::setTopImage(QString path)
{
    delete d->top;
    d->top = loadImage(path);
    if (!d->top)
        return false;
    update();
    return true;
}

// Either image may fail to load; painting then uses the enabled one in its place.
bool QZVBaseProgress::setDisableImage(QString bottom, QString top)
{
    delete d->disabledBottom;
    delete d->disabledTop;
    d->disabledBottom = loadImage(bottom);
    d->disabledTop = loadImage(top);
    return true;
}

void QZVBaseProgress::setProgressPolicy(ProgressPolicy policy)
{
    d->policy = policy;
    update();
}

QZVBaseProgress::ProgressPolicy QZVBaseProgress::progressPolicy() const { return ProgressPolicy(d->policy); }

void QZVBaseProgress::setBarStyle(BarStyle style)
{
    d->barStyle = style;
    update();
}

QZVBaseProgress::BarStyle QZVBaseProgress::barStyle() const { return BarStyle(d->barStyle); }
void QZVBaseProgress::setCircle(bool circle) { d->circle = circle; }
void QZVBaseProgress::setCircleLenght(int length) { d->circleLength = length; }

// Length along which the bar grows. A ring takes the height branch too.
int QZVBaseProgress::axisLength() const
{
    return d->policy == Horizontal ? width() : height();
}

void QZVBaseProgress::setOffset(int start, int end)
{
    d->startOffset = start;
    d->endOffset = end;
    // Offsets that would use up the whole bar are both dropped: 60 and 40 on a length of 100
    // become 0 and 0. The test runs only here, against the size at the time of the call.
    if (start + end >= axisLength()) {
        d->startOffset = 0;
        d->endOffset = 0;
    }
    update();
}

int QZVBaseProgress::getTLOffset() const { return d->startOffset; }
int QZVBaseProgress::getRBOffset() const { return d->endOffset; }

void QZVBaseProgress::setOutlinePenWidth(double width)
{
    if (width == d->outlinePenWidth)
        return;
    d->outlinePenWidth = width;
    update();
}

double QZVBaseProgress::outlinePenWidth() const { return d->outlinePenWidth; }

void QZVBaseProgress::setDataPenWidth(double width)
{
    if (width == d->dataPenWidth)
        return;
    d->dataPenWidth = width;
    update();
}

double QZVBaseProgress::dataPenWidth() const { return d->dataPenWidth; }

void QZVBaseProgress::setNullPosition(double position)
{
    if (position == d->nullPosition)
        return;
    d->nullPosition = position;
    // The ring's gradient starts at this angle, so it has to be rebuilt along with it.
    if (!d->dataColors.isEmpty())
        d->rebuildDataBrush = true;
    update();
}

double QZVBaseProgress::nullPosition() const { return d->nullPosition; }

// The pairs become gradient stops, so positions must lie in 0..1 in ascending order. The brush
// itself is built at the next paint.
void QZVBaseProgress::setDataColors(const QVector<QPair<double, QColor>>& colors)
{
    if (colors == d->dataColors)
        return;
    d->dataColors = colors;
    d->rebuildDataBrush = true;
    update();
}

// An interval below 1 turns the throttling off. Any repaint still held back is forgotten, and the
// pointer is nulled so that a later call does not delete the old timer twice.
void QZVBaseProgress::setUpdateInterval(int ms)
{
    d->updateInterval = ms;
    d->updatePending = false;
    delete d->updateTimer;
    d->updateTimer = nullptr;
    if (ms >= 1) {
        d->updateTimer = new QTimer(this);
        connect(d->updateTimer, &QTimer::timeout, this, &QZVBaseProgress::UpdateTime);
        d->updateTimer->start(ms);
    }
}

int QZVBaseProgress::updateInterval() const { return d->updateInterval; }

// Paints a value that setValue held back, once two intervals have passed without a repaint. With
// 100 ms, a value set 40 ms after the last paint waits for the first tick at 200 ms or later,
// unless another setValue repaints sooner.
void QZVBaseProgress::UpdateTime()
{
    if (d->updatePending && d->lastUpdate.elapsed() >= 2 * d->updateInterval) {
        update();
        d->lastUpdate.restart();
        d->updatePending = false;
    }
}

void QZVBaseProgress::setFormat(const QString& format)
{
    if (format == d->format)
        return;
    d->format = format;
    valueFormatChanged();
}

// With an empty format DrawProgressText draws nothing.
void QZVBaseProgress::resetFormat()
{
    d->format.clear();
    valueFormatChanged();
}

QString QZVBaseProgress::format() const { return d->format; }
QString QZVBaseProgress::getFormatValue() const { return valueToText(value()); }

void QZVBaseProgress::setDecimals(int decimals)
{
    if (decimals < 0 || decimals == d->decimals)
        return;
    d->decimals = decimals;
    valueFormatChanged();
}

int QZVBaseProgress::decimals() const { return d->decimals; }

void QZVBaseProgress::setTextAlignment(int alignment)
{
    d->textAlignment = alignment;
    update();
}

void QZVBaseProgress::setTextOffset(float x, float y)
{
    d->textOffsetX = x;
    d->textOffsetY = y;
    update();
}

double QZVBaseProgress::value() const { return d->value; }
double QZVBaseProgress::minimum() const { return d->minimum; }
double QZVBaseProgress::maximum() const { return d->maximum; }
double QZVBaseProgress::relativeValue() { return d->value - d->minimum; }

// Returns a fraction from 0 to 1, not 0 to 100. The span test avoids a division by zero.
double QZVBaseProgress::percentValue()
{
    const double span = d->maximum - d->minimum;
    return span > 0 ? (d->value - d->minimum) / span : 0.0;
}

// Keeps minimum below maximum: equal bounds such as 5 and 5 become 5..6, and reversed ones are
// swapped. The value is pulled into the new range without a valueChanged signal.
void QZVBaseProgress::setRange(double min, double max)
{
    if (min == max)
        max = max + 1;
    if (min > max)
        std::swap(min, max);
    d->minimum = min;
    d->maximum = max;
    if (d->value < min)
        d->value = min;
    else if (d->value > max)
        d->value = max;
    if (!d->dataColors.isEmpty())
        d->rebuildDataBrush = true;
    update();
}

// Both setters go through setRange, so a bound may change sides: with 0..100, setMinimum(150)
// gives 100..150.
void QZVBaseProgress::setMinimum(double min) { setRange(min, d->maximum); }
void QZVBaseProgress::setMaximum(double max) { setRange(d->minimum, max); }

void QZVBaseProgress::setValue(double val)
{
    // Compares the raw argument, before clamping. A value beyond the range therefore gets past
    // this test and is announced as the clamped bound.
    if (QVeAnyUtiliy::equalDouble(val, d->value))
        return;
    double v = val;
    if (d->minimum > v)
        v = d->minimum;
    else if (v > d->maximum)
        v = d->maximum;
    d->value = v;
    emit valueChanged(v);
    // The value is stored and the signal sent by now; only the repaint is held back. UpdateTime
    // picks it up through updatePending.
    if (d->updateInterval > 0) {
        if (d->lastUpdate.elapsed() < d->updateInterval) {
            d->updatePending = true;
            return;
        }
        d->lastUpdate.restart();
        d->updatePending = false;
    }
    update();
}

void QZVBaseProgress::setValue(int val) { setValue(double(val)); }

// A fraction of the range, counted from the minimum.
void QZVBaseProgress::setPercentValie(double val)
{
    // With a range of 50..150, 0.25 gives 75. Fractions outside 0..1 are clamped by setValue.
    setValue(d->minimum + val * (d->maximum - d->minimum));
}

// Records which placeholders occur, so valueToText can skip the others. Each change of the format
// must pass through here, or the flags no longer match the text.
void QZVBaseProgress::valueFormatChanged()
{
    int flags = 0;
    if (d->format.contains("%v"))
        flags |= 1;
    if (d->format.contains("%p"))
        flags |= 2;
    if (d->format.contains("%m"))
        flags |= 4;
    d->formatFlags = flags;
    update();
}

// Value 25 in 0..100 with one decimal turns "%p%" into "25.0%": the last percent sign belongs to
// no placeholder and stays. %m shows the span plus 1.
QString QZVBaseProgress::valueToText(double v) const
{
    QString text = d->format;
    const double span = d->maximum - d->minimum;
    if (d->formatFlags & 1)
        text.replace("%v", QString::number(v, 'f', d->decimals));
    if (d->formatFlags & 2)
        text.replace("%p", QString::number(span > 0 ? (v - d->minimum) / span * 100 : 0.0, 'f', d->decimals));
    if (d->formatFlags & 4)
        text.replace("%m", QString::number(span + 1, 'f', d->decimals));
    return text;
}

void QZVBaseProgress::rebuildDataBrushIfNeeded()
{
    if (!d->rebuildDataBrush)
        return;
    // Cleared before setPalette below, which can itself cause another paint; a flag still set
    // would rebuild the brush again on each of them.
    d->rebuildDataBrush = false;
    QGradientStops stops;
    for (const auto& c : d->dataColors)
        stops.append(QGradientStop(c.first, c.second));
    QPalette pal = palette();
    if (d->policy == Horizontal) {
        QLinearGradient g(0, 0.5, 1, 0.5);
        g.setCoordinateMode(QGradient::ObjectBoundingMode);
        g.setStops(stops);
        pal.setBrush(QPalette::All, QPalette::Highlight, QBrush(g));
    } else if (d->policy == Ring) {
        // A conical gradient runs counter-clockwise while drawRoundValue fills clockwise, so the
        // arc begins with the colours near stop 1.
        QConicalGradient g(0.5, 0.5, d->nullPosition);
        g.setCoordinateMode(QGradient::ObjectBoundingMode);
        g.setStops(stops);
        pal.setBrush(QPalette::All, QPalette::Highlight, QBrush(g));
    } else {
        // From y 1 to y 0, so the first stop sits at the bottom, where a vertical bar starts to
        // fill.
        QLinearGradient g(0.5, 1, 0.5, 0);
        g.setCoordinateMode(QGradient::ObjectBoundingMode);
        g.setStops(stops);
        pal.setBrush(QPalette::All, QPalette::Highlight, QBrush(g));
    }
    setPalette(pal);
}

// Track rectangle in widget units. The corners are inclusive, hence the -1 terms. With a bottom
// image the track is as thick as the image and centred: an image 20 pixels high in a widget of
// height 30 covers rows 10..19.
QRect QZVBaseProgress::getBgRect() const
{
    const int W = width();
    const int H = height();
    if (d->policy == Horizontal) {
        if (d->bottom)
            return QRect(QPoint(d->startOffset, (H - d->imageHeight) / 2),
                         QPoint(W - 1 - d->endOffset, (H - d->imageHeight) / 2 + d->imageHeight - 1));
        return QRect(QPoint(d->startOffset, 0), QPoint(W - 1 - d->endOffset, H - 1));
    }
    if (d->policy == Vertical) {
        if (d->bottom)
            return QRect(QPoint((W - d->imageWidth) / 2, d->startOffset),
                         QPoint((W - d->imageWidth) / 2 + d->imageWidth - 1, H - 1 - d->endOffset));
        return QRect(QPoint(0, d->startOffset), QPoint(W - 1, H - 1 - d->endOffset));
    }
    return rect();
}

// Length of one end cap; the argument has no influence. An image gives its thickness in widget
// units, a plain bar half the widget's thickness. A longer circleLength is cut down to that and
// stored: with an image 20 pixels high, 12 becomes 10.
int QZVBaseProgress::capFor(bool)
{
    if (!d->circle)
        return 0;
    int thickness;
    if (d->policy == Horizontal)
        thickness = d->bottom ? d->bottom->height() : height();
    else
        thickness = d->bottom ? d->bottom->width() : width();
    const int t = thickness / 2;
    if (t < d->circleLength)
        d->circleLength = t;
    return d->circleLength == -1 ? t : d->circleLength;
}

int QZVBaseProgress::getDefaultCircle() { return capFor(true); }

// Generates the fill for a bar without a top image. Size and radius are in pixels, so the caller
// passes doubled values. Corners outside the rounding stay transparent, and an empty rectangle
// gives a null image.
QImage QZVBaseProgress::createImage(QRect rect, int radius)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return QImage();
    QImage img(rect.size(), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(palette().brush(QPalette::Active, QPalette::Highlight));
    p.drawRoundedRect(QRectF(0, 0, rect.width(), rect.height()), radius, radius, Qt::AbsoluteSize);
    p.end();
    return img;
}

// Draws an image along rect in three slices so that its rounded ends are not distorted. The
// thickness comes from imageHeight or imageWidth rather than from the image, so those must be set
// beforehand. Source positions are in widget units, like the targets.
void QZVBaseProgress::DrawCircleImage(QPainter& painter, QImage* image, QRect rect, bool proportional, int cap)
{
    if (!image || image->isNull())
        return;
    const bool horizontal = d->policy == Horizontal;
    const int L = horizontal ? image->width() / 2 : image->height() / 2;
    const int T = horizontal ? d->imageHeight : d->imageWidth;
    auto target = [&](int from, int len) {
        return horizontal ? QRect(from, rect.top(), len, T) : QRect(rect.left(), from, T, len);
    };
    auto source = [&](int from, int len) { return horizontal ? QRect(from, 0, len, T) : QRect(0, from, T, len); };
    const int start = horizontal ? rect.left() : rect.top();
    const int end = horizontal ? rect.right() : rect.bottom();
    if (cap > 0 && d->circle) {
        QBaseImageDraw::drawImage(painter, target(start, cap), source(0, cap), *image);
        QBaseImageDraw::drawImage(painter, target(end - cap + 1, cap), source(L - cap, cap), *image);
    }
    // For a bar over 0..99 with cap 5, the caps cover 0..4 and 95..99, and the middle gets 90.
    const int midLen = end - cap - (start + cap) + 1;
    if (midLen <= 0)
        return;
    // Without caps a fill shows just the matching part of the image instead of squeezing all of
    // it: 40 percent of a length of 200 takes 0..79. With caps, the whole section between them is
    // stretched.
    QRect src = (cap == 0 && proportional) ? source(0, int(percentValue() * L)) : source(cap, L - 2 * cap);
    if (src.width() <= 0 || src.height() <= 0)
        return;
    QBaseImageDraw::drawImage(painter, target(start + cap, midLen), src, *image);
}

void QZVBaseProgress::DrawBackground(QPainter& painter)
{
    if (d->policy == Ring) {
        // The ring uses the largest square at the widget's top-left corner, inset by one unit on
        // each side.
        const int s = qMin(width(), height());
        drawBase(painter, QRectF(1, 1, s - 2, s - 2));
        return;
    }
    const int cap = capFor(true);
    if (d->bottom) {
        DrawBottomImage(painter, cap);
        return;
    }
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.fillPath(QBaseImageDraw::GetRoundedRectanglePath(QRectF(getBgRect()), cap),
                     palette().color(QPalette::Window));
    painter.restore();
}

void QZVBaseProgress::DrawBottomImage(QPainter& painter, int cap)
{
    if (!d->bottom)
        return;
    // Must run before getBgRect, which centres the track in the new size. An image 20 pixels high
    // grows a lower widget to height 20, and its track of height 10 then starts at row 5.
    if (d->policy == Horizontal && height() < d->bottom->height())
        resize(width(), d->bottom->height());
    else if (d->policy == Vertical && width() < d->bottom->width())
        resize(d->bottom->width(), height());
    QImage* img = (!isEnabled() && d->disabledBottom) ? d->disabledBottom : d->bottom;
    DrawCircleImage(painter, img, getBgRect(), false, cap);
}

void QZVBaseProgress::DrawProgress(QPainter& painter)
{
    if (d->policy == Ring) {
        const int s = qMin(width(), height());
        if (s <= 0)
            return;
        // Painted apart from the widget so that cutting the hole erases the value alone and not
        // what lies beneath. A new QImage has undefined pixels, so it is cleared first.
        QImage img(2 * s, 2 * s, QImage::Format_ARGB32);
        QPainter p(&img);
        QPainter::CompositionMode mode = p.compositionMode();
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.fillRect(img.rect(), QBrush(Qt::black));
        p.setCompositionMode(mode);
        p.setRenderHint(QPainter::Antialiasing, true);
        // The rectangle of DrawBackground at double size, so value and base line up.
        const QRectF base(2, 2, 2 * s - 4, 2 * s - 4);
        const double span = d->maximum - d->minimum;
        // 25 in 0..100 gives 90 degrees.
        const double arc = span != 0 ? (d->value - d->minimum) * 360.0 / span : 0.0;
        drawRoundValue(p, base, d->value, arc);
        QRectF inner;
        double innerRadius = 0;
        calculateInnerRect(base, 2 * s, inner, innerRadius);
        drawInnerBackground(p, inner);
        p.end();
        // Set after painting, so that the coordinates above count real pixels.
        img.setDevicePixelRatio(2);
        QBaseImageDraw::drawImage(painter, QRect(0, 0, s, s), QRect(0, 0, s, s), img);
        return;
    }
    const int cap = capFor(true);
    QImage* top = (!isEnabled() && d->disabledTop) ? d->disabledTop : d->top;
    if (top) {
        DrawTopImage(painter, *top, cap);
        return;
    }
    const QRect bg = getBgRect();
    // DrawTopImage and DrawCircleImage read the thickness from these fields, so they must describe
    // the generated fill before either runs.
    d->imageWidth = bg.width();
    d->imageHeight = bg.height();
    QImage fill = createImage(QRect(0, 0, 2 * bg.width(), 2 * bg.height()), 2 * cap);
    if (!fill.isNull())
        DrawTopImage(painter, fill, cap);
}

// Draws the filled part of a bar. If it is longer than both caps it goes through DrawCircleImage;
// a shorter one is put together from the outer parts of the two caps.
void QZVBaseProgress::DrawTopImage(QPainter& painter, QImage& image, int cap)
{
    if (image.isNull())
        return;
    const bool horizontal = d->policy == Horizontal;
    const int H = height();
    const int n = axisLength() - d->startOffset - d->endOffset;
    // The half rounds the later int() to the nearest unit: 25 percent of 200 gives 50.5, and the
    // bar covers 0..49.
    const double g = percentValue() * n + 0.5;
    const QRect bg = getBgRect();
    const int L = horizontal ? image.width() / 2 : image.height() / 2;
    const int T = horizontal ? d->imageHeight : d->imageWidth;
    if (2 * cap < g) {
        QRect r;
        if (horizontal) {
            r = QRect(QPoint(d->startOffset, bg.top()), QPoint(d->startOffset + int(g) - 1, bg.bottom()));
        } else {
            // A vertical bar grows upwards from the lower offset. With height 200, no offset and g
            // 50.5, y1 is 150 and the fill covers rows 150..199.
            const int y1 = int(H - d->endOffset - g + 1);
            r = QRect(QPoint(bg.left(), y1), QPoint(bg.right(), y1 + int(g) - 1));
        }
        DrawCircleImage(painter, &image, r, true, cap);
        return;
    }
    if (cap <= 0 || !d->circle)
        return;
    if (horizontal) {
        const double h = g / 2;
        const int k = int(h) - 1;
        // Less than one unit for each half, as at value 0, draws nothing.
        if (k < 0)
            return;
        const int X1 = bg.left();
        QBaseImageDraw::drawImage(painter, QRect(X1, bg.top(), k + 1, T), QRect(0, 0, k + 1, T), image);
        // The second half is taken from the far end of the image and set right behind the first.
        // With g 12.5 and L 200, columns 0..5 are followed by 194..199, placed at 6..11.
        const int c0 = int(L - h + 1);
        QBaseImageDraw::drawImage(painter, QRect(int(X1 + h), bg.top(), k + 1, T), QRect(c0, 0, k + 1, T), image);
    } else {
        const double G = g + 0.5;
        const double h = G / 2;
        const int k = int(h + 0.5) - 1;
        if (k < 0)
            return;
        // The bottom half comes from the image's lower end and sits at the foot of the track; the
        // next call puts the image's top above it.
        const int r0 = int(L - h);
        QBaseImageDraw::drawImage(painter, QRect(bg.left(), int(H - d->endOffset - h + 1), T, k + 1),
                                  QRect(0, r0, T, int(h + 1)), image);
        QBaseImageDraw::drawImage(painter, QRect(bg.left(), int(H - d->endOffset - G + 1), T, k + 1),
                                  QRect(0, 0, T, k + 1), image);
    }
}

void QZVBaseProgress::DrawProgressText(QPainter& painter)
{
    if (d->format.isEmpty())
        return;
    const int W = width();
    const int H = height();
    // The offsets are fractions of the widget's size and also shrink the text area: 0.5 on a width
    // of 200 leaves 100..199, in which the text is aligned.
    const double x = W * d->textOffsetX;
    const double y = H * d->textOffsetY;
    painter.save();
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(int(x), int(y), int(W - x), int(H - y)), d->textAlignment, valueToText(value()));
    painter.restore();
}

void QZVBaseProgress::drawBase(QPainter& painter, const QRectF& baseRect)
{
    const QPalette pal = palette();
    auto pen = [](const QColor& c, double w) { return QPen(QBrush(c), w, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin); };
    switch (d->barStyle) {
    case Hollow:
        painter.setPen(pen(pal.color(QPalette::Shadow), d->outlinePenWidth));
        painter.setBrush(pal.brush(QPalette::Base));
        painter.drawEllipse(baseRect);
        break;
    case Filled:
        painter.setPen(pen(pal.color(QPalette::Base), d->outlinePenWidth));
        painter.setBrush(pal.brush(QPalette::Base));
        painter.drawEllipse(baseRect);
        break;
    case Stroke: {
        // The pen is centred on the ellipse, so moving it in by half its width keeps the stroke
        // inside baseRect.
        const double half = d->outlinePenWidth / 2;
        painter.setPen(pen(pal.color(QPalette::Base), d->outlinePenWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(baseRect.adjusted(half, half, -half, -half));
        break;
    }
    default:
        break;
    }
}

void QZVBaseProgress::drawRoundValue(QPainter& painter, const QRectF& baseRect, double value, double arcLength)
{
    // At the minimum a pie of zero angle would still leave its outline, a line from centre to rim.
    if (value == d->minimum)
        return;
    const QPalette pal = palette();
    if (d->barStyle == Stroke) {
        painter.setPen(QPen(pal.brush(QPalette::Highlight), 2 * d->dataPenWidth, Qt::SolidLine, Qt::SquareCap,
                            Qt::BevelJoin));
        painter.setBrush(Qt::NoBrush);
        // In the doubled image a full pen width equals the half width that drawBase insets by, so
        // the arc runs along the same circle.
        const double o = d->outlinePenWidth;
        // drawArc counts sixteenths of a degree, and a negative span runs clockwise. With the
        // default start of 90 degrees, a quarter goes from twelve to three o'clock.
        painter.drawArc(baseRect.adjusted(o, o, -o, -o), int(d->nullPosition * 16), int(-arcLength * 16));
        return;
    }
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.moveTo(baseRect.center());
    path.arcTo(baseRect, d->nullPosition, -arcLength);
    path.lineTo(baseRect.center());
    painter.setBrush(pal.brush(QPalette::Highlight));
    painter.setPen(QPen(QBrush(pal.color(QPalette::Shadow)), d->dataPenWidth, Qt::SolidLine, Qt::SquareCap,
                        Qt::BevelJoin));
    painter.drawPath(path);
}

// Both radius values are used as diameters. An outer 200 gives an inner 150 with a margin of 25 on
// each side, so the hole is centred.
void QZVBaseProgress::calculateInnerRect(const QRectF&, double outerRadius, QRectF& innerRect, double& innerRadius)
{
    innerRadius = d->barStyle == Stroke ? outerRadius - d->outlinePenWidth : 0.75 * outerRadius;
    const double dd = (outerRadius - innerRadius) / 2;
    innerRect = QRectF(dd, dd, innerRadius, innerRadius);
}

// Punches the hole that makes a Hollow ring out of the pie. It must follow drawRoundValue, and the
// Clear mode ignores the brush colour. AlternateBase then fills the hole.
void QZVBaseProgress::drawInnerBackground(QPainter& painter, const QRectF& innerRect)
{
    if (d->barStyle != Hollow)
        return;
    QPainter::CompositionMode mode = painter.compositionMode();
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(Qt::black));
    painter.drawEllipse(innerRect);
    painter.setCompositionMode(mode);
    painter.setPen(QPen(QBrush(palette().color(QPalette::Shadow)), d->dataPenWidth));
    painter.setBrush(palette().brush(QPalette::AlternateBase));
    painter.drawEllipse(innerRect);
}

// Gives the filled part of a bar as an outline, with the same choice between long and short fills
// as DrawTopImage. A ring has none and returns an empty path.
QPainterPath QZVBaseProgress::getProPath()
{
    if (d->policy == Ring)
        return QPainterPath();
    const int cap = capFor(true);
    const QRect bg = getBgRect();
    const bool horizontal = d->policy == Horizontal;
    const int len = horizontal ? bg.width() : bg.height();
    double w = percentValue() * len;
    if (!horizontal)
        w += 0.5;
    QPainterPath track = QBaseImageDraw::GetRoundedRectanglePath(QRectF(bg), cap);
    if (w > 2 * cap) {
        // QRect's bottom() is the last row inside, so the + 1 gives the real lower edge for the
        // floating-point rectangle.
        QRectF r = horizontal ? QRectF(bg.left(), bg.top(), int(w), bg.height())
                              : QRectF(bg.left(), bg.bottom() + 1 - int(w), bg.width(), int(w));
        return QBaseImageDraw::GetRoundedRectanglePath(r, cap);
    }
    // Too short for both caps: the two ends of the rounded track, joined.
    const int first = int((w + 0.5) / 2);
    const int second = int((w - 0.5) / 2);
    QPainterPath a, b;
    QPainterPath clipA, clipB;
    if (horizontal) {
        clipA.addRect(QRectF(bg.left(), bg.top(), first, bg.height()));
        clipB.addRect(QRectF(bg.right() + 1 - second, bg.top(), second, bg.height()));
        a = track.intersected(clipA);
        // The far end is cut at its place on the full track and then moved back over the unfilled
        // part, so its outer edge lands at w. With len 200 and w 12 it moves 188 to the left.
        b = track.intersected(clipB).translated(-(len - w), 0);
    } else {
        clipA.addRect(QRectF(bg.left(), bg.bottom() + 1 - first, bg.width(), first));
        clipB.addRect(QRectF(bg.left(), bg.top(), bg.width(), second));
        a = track.intersected(clipA);
        b = track.intersected(clipB).translated(0, len - w);
    }
    return a.united(b);
}

void QZVBaseProgress::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Has to come before DrawProgress, which takes its fill from the Highlight brush.
    rebuildDataBrushIfNeeded();
    DrawBackground(painter);
    DrawProgress(painter);
    DrawProgressText(painter);
}

#include "moc_QZVBaseProgress.cpp"
