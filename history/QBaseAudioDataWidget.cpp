/*
 * Draws audio levels as stacked blocks, a line or a symmetric wave, in two widgets built on the
 * same helpers. setAudioData reads a level block, reduces it to one value per column (or, for the
 * wave, to one smoothed level), sets the dirty flag and asks for a repaint. paintEvent then draws
 * the stored result and clears the flag. AudioWaveColumns owns the column and peak arrays, and its
 * methods are templates because the widgets use different attribute types. The arrays must be
 * sized by resizeChange before they can take data, so setAudioData calls it when there are none.
 * The line is drawType 2 in QBaseAudioDataWidget but 1 in QAudioDataWidget.
 */
#include "QBaseAudioDataWidget.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The level block: the byte size of the values at byte 40, 16-bit values from byte 44.
const unsigned char* audioWaveValues(const unsigned char* data, int& n)
{
    // Copied bytewise because the block need not be aligned for a 32-bit read. The size is in
    // bytes, so 2048 means 1024 values. The caller must supply 44 bytes plus as many as this field
    // states.
    uint32_t bytes = 0;
    std::memcpy(&bytes, data + 40, sizeof bytes);
    n = int(qFromLittleEndian(bytes) / 2);
    return data + 44;
}

// Reads one little-endian value from an address of any alignment. The index is not checked;
// callers keep it within 0 to n - 1.
unsigned short audioWaveAt(const unsigned char* values, int i)
{
    unsigned short v = 0;
    std::memcpy(&v, values + 2 * i, sizeof v);
    return qFromLittleEndian(v);
}

// The column conversion over raw block bytes. With no values every column is
// 0 and the run counts as silent.
bool audioWaveColumns(const unsigned char* values, int n, int* out, int count, int scale, bool line)
{
    // Returns before out is touched, so no array is needed for a count of zero.
    if (count <= 0)
        return true;
    if (n <= 0) {
        std::fill(out, out + count, 0);
        return true;
    }
    // Reference for the line form, where a run counts as silent while no value lies more than 10
    // away from the first. A flat but high level is therefore silent too.
    const unsigned short first = audioWaveAt(values, 0);
    bool silent = true;
    for (int i = 0; i < count; ++i) {
        // Integer bounds share out the values without gaps or overlap: 10 values in 4 columns are
        // cut at 0, 2, 5, 7 and 10. The 64-bit product keeps n * i from overflowing.
        const int lo = int(int64_t(n) * i / count);
        const int hi = std::min<int64_t>(n, int64_t(n) * (i + 1) / count);
        uint64_t avg = 0;
        if (hi > lo) {
            uint64_t sum = 0;
            for (int k = lo; k < hi; ++k) {
                const unsigned short v = audioWaveAt(values, k);
                sum += v;
                if (line && std::abs(int(v) - int(first)) > 10)
                    silent = false;
            }
            avg = sum / uint64_t(hi - lo);
        } else {
            // With fewer values than columns some ranges are empty, and such a column takes the
            // value at its lower bound. 2 values in 4 columns give the first value twice, then the
            // second twice.
            avg = audioWaveAt(values, std::min(lo, n - 1));
            if (line && std::abs(int(avg) - int(first)) > 10)
                silent = false;
        }
        // For blocks, silence means that the averages are all 0 after integer division.
        if (!line && avg != 0)
            silent = false;
        // Maps 0..65535 to rows by a fixed-point product: with 20 rows, 32768 gives 10 and 65535
        // gives 19, so the result stays below scale.
        out[i] = scale < 1 ? int(avg) : int((uint64_t(scale) * avg) >> 16);
    }
    return silent;
}

// Moves the peak marks by one step per call. Peaks are pixel heights above the base line, while
// values are counted in rows. Without peak arrays there is nothing to do.
void audioWavePeaks(int* peaks, unsigned int* counters, const int* values, int count, const int gravity,
                    int blockHeight, int blockSpacing)
{
    if (!peaks || !counters)
        return;
    for (int i = 0; i < count; ++i) {
        if (peaks[i] > 0) {
            if (gravity) {
                // The drop grows with the square of the steps since the peak was last raised:
                // counters 1 to 5 take off 0, 0, 1, 2 and 3 pixels. Gravity acts as a switch here;
                // its size does not matter.
                ++counters[i];
                peaks[i] -= int(counters[i] * counters[i] / 8u);
            } else {
                peaks[i] -= 1;
            }
            peaks[i] = std::max(peaks[i], 0);
        }
        if (values[i] > 0) {
            // Height of the stack without the gap above its top block: 3 blocks of 4 with gaps of
            // 2 make 3 * 6 - 2 = 16. A higher stack lifts the peak and restarts its fall.
            const int h = values[i] * (blockSpacing + blockHeight) - blockSpacing;
            if (peaks[i] < h) {
                peaks[i] = h;
                counters[i] = 0;
            }
        }
    }
}

template <typename Attr>
void audioWavePaintBars(QPainter& painter, const Attr& a, bool lineMode, const int* values, const int* peaks,
                        int count, int bottom)
{
    // The values are null until the first resize.
    if (!values)
        return;
    if (!lineMode) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(a.barColor);
        for (int i = 0; i < count; ++i) {
            const int x = i * (a.columnWidth + a.columnSpacing);
            for (int k = 0; k < values[i]; ++k)
                painter.drawRoundedRect(
                    QRectF(x, bottom - a.blockHeight - k * (a.blockHeight + a.blockSpacing), a.columnWidth,
                           a.blockHeight),
                    a.cornerRadius, a.cornerRadius);
        }
    } else if (count > 0) {
        // One point per column, joined from left to right. The spacings are left out here because
        // both widgets set them to 0 for the line.
        QPainterPath path(QPointF(0, bottom - values[0] * a.blockHeight));
        for (int i = 1; i < count; ++i)
            path.lineTo(i * a.columnWidth, bottom - values[i] * a.blockHeight);
        QPen pen(a.barColor, a.columnWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
    if (a.showPeaks && peaks) {
        // Without antialiasing the peak stays a sharp line one pixel high.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(a.peakColor, 1));
        for (int i = 0; i < count; ++i) {
            if (peaks[i] <= 0)
                continue;
            const int x = i * (a.columnWidth + (lineMode ? 0 : a.columnSpacing));
            // One pixel above the stack: with bottom 99 and a peak of 16 the top block starts at
            // 83 and the mark lies at 82.
            const int y = bottom - peaks[i] - 1;
            painter.drawLine(x, y, x + a.columnWidth - 1, y);
        }
    }
}

// Columns and rows from the widget size; the divisors are at least 1.
int audioWaveCount(int spacing, int extent, int unit)
{
    // The last unit needs no gap after it, so one spacing is added to the extent: width 100 with
    // columns of 4 and gaps of 2 gives 102 / 6 = 17 columns.
    return (spacing + extent) / std::max(1, spacing + unit);
}

// Multiplies the height by the size of a logarithm to the given base. Height 60, minBar 3 and base
// 10 give 3 / 30 * 10 * 0.5 = 0.5, whose logarithm is about -0.301, so the result is about 18.
// Base 1 or a height below 2 would divide by zero and returns 0 instead.
double audioWaveSpan(double height, int minBar, int base)
{
    const double lnBase = std::log(double(base));
    const int half = int(height) / 2;
    if (lnBase == 0 || half == 0)
        return 0;
    return height * std::fabs(std::log(double(minBar) / half * base * 0.5) / lnBase);
}

} // namespace

bool ZV_MEDIA_COM::TransData(unsigned short* values, int n, unsigned int* out, int count, int scale, bool line)
{
    // The column helper writes int, so the results pass through a temporary array before they are
    // stored as unsigned. Null values are treated as an empty run, which yields zeros and true.
    std::vector<int> tmp(size_t(std::max(count, 0)));
    const bool silent = audioWaveColumns(reinterpret_cast<const unsigned char*>(values), values ? n : 0, tmp.data(),
                                         count, scale, line);
    for (int i = 0; i < count; ++i)
        out[i] = unsigned(tmp[size_t(i)]);
    return silent;
}

bool TransData(unsigned short* values, int n, unsigned int* out, int count, int scale, bool line)
{
    return ZV_MEDIA_COM::TransData(values, n, out, count, scale, line);
}

// ---------------------------------------------------------------------------
// AudioWaveColumns

void AudioWaveColumns::freeArrays()
{
    // Deleting null is allowed, so this also works before the first resize. Setting the pointers
    // to null afterwards keeps hasColumns() truthful and prevents a second delete in the
    // destructor.
    delete[] m_values;
    delete[] m_peaks;
    delete[] m_peakCounters;
    m_values = nullptr;
    m_peaks = nullptr;
    m_peakCounters = nullptr;
}

template <typename Attr>
void AudioWaveColumns::resize(const Attr& a, int width, int height)
{
    // The old values and peaks are dropped, not carried over, so the meter starts from 0 after a
    // change of size.
    freeArrays();
    m_columns = std::max(0, audioWaveCount(a.columnSpacing, width, a.columnWidth));
    m_values = new int[size_t(m_columns) + 1]();
    // When peaks are off, both arrays stay null, and the peak step, resetPeaks, peakValue and the
    // painter take that as "no peaks".
    if (a.showPeaks) {
        m_peaks = new int[size_t(m_columns) + 1]();
        m_peakCounters = new unsigned int[size_t(m_columns) + 1]();
    }
    m_rows = audioWaveCount(a.blockSpacing, height, a.blockHeight);
}

template <typename Attr>
bool AudioWaveColumns::take(const Attr& a, const unsigned char* values, int n, bool line)
{
    // The columns come first because the peaks are compared with the new values.
    const bool silent = audioWaveColumns(values, n, m_values, m_columns, m_rows, line);
    audioWavePeaks(m_peaks, m_peakCounters, m_values, m_columns, a.peakGravity, a.blockHeight, a.blockSpacing);
    return silent;
}

void AudioWaveColumns::resetPeaks()
{
    if (m_peaks)
        std::fill(m_peaks, m_peaks + m_columns, 0);
    if (m_peakCounters)
        std::fill(m_peakCounters, m_peakCounters + m_columns, 0u);
}

bool AudioWaveColumns::repaintDue() const
{
    return m_lastPaint.isNull() || m_lastPaint.elapsed() > m_minInterval;
}

void AudioWaveColumns::painted()
{
    if (m_refreshTimer) {
        if (!m_refreshTimer->isActive())
            m_refreshTimer->start(m_minInterval / 2);
        m_lastPaint.start();
    }
}

// ---------------------------------------------------------------------------
// QBaseAudioDataWidget

QBaseAudioDataWidget::QBaseAudioDataWidget(QWidget* parent) : QWidget(parent) {}

QBaseAudioDataWidget::~QBaseAudioDataWidget() = default;

void QBaseAudioDataWidget::setAudioDataAttribute(ZV_MEDIA_COM::AudioDataAttribute attr)
{
    m_attr = attr;
    // A line has no gaps, so the spacings are cleared in the stored copy, and audioDataAttribute()
    // returns 0 for them. Existing columns are not rebuilt here; that waits for the next
    // resizeChange.
    if (m_attr.drawType == 2) {
        m_attr.columnSpacing = 0;
        m_attr.blockSpacing = 0;
    }
    if (m_attr.drawType == 3) {
        // A positive corner radius asks for a bar tall enough for both rounded ends. The special
        // value -1 takes twice the column width, and a radius of 0 leaves the former minimum in
        // place.
        if (m_attr.cornerRadius > 0)
            m_minBarHeight = int(2 * m_attr.cornerRadius);
        else if (m_attr.cornerRadius == -1)
            m_minBarHeight = 2 * m_attr.columnWidth;
        int w = 0;
        if (m_attr.waveHeight < -1 || m_attr.waveHeight > 1)
            w = int(audioWaveSpan(m_attr.waveHeight, m_minBarHeight, m_attr.waveBase));
        // With columns of 4, gaps of 2 and a span of 18 the width is 12 + 6 * 6 + 18 = 66.
        m_waveImageWidth = 12 + 6 * (m_attr.columnWidth + m_attr.columnSpacing) + w;
    }
}

void QBaseAudioDataWidget::setBackgroundColor(QColor color)
{
    if (color.isValid())
        m_bgColor = color;
}

void QBaseAudioDataWidget::resizeChange()
{
    const int W = width();
    const int H = height();
    m_drawRect = QRect(QPoint(0, 0), QPoint(W - 1, H - 1));
    m_wave.resize(m_attr, W, H);
}

bool QBaseAudioDataWidget::setAudioData(unsigned char* data, int sps)
{
    // Null data clears the meter: the next paint shows background and logo alone, and the peaks
    // start again from 0.
    if (!data) {
        m_dirty = false;
        m_wave.resetPeaks();
        update();
        return true;
    }
    int n = 0;
    const unsigned char* values = audioWaveValues(data, n);
    if (m_attr.drawType == 3) {
        uint64_t sum = 0;
        for (int i = 0; i < n; ++i)
            sum += audioWaveAt(values, i);
        // The wave uses a single level, the root of the mean times 100, so a mean of 2500 gives
        // 5000. One fifth of it is blended with four fifths of the old level: starting from 0,
        // m_level goes to 1000 and then 1800. This smooths out jumps between blocks.
        const unsigned d = n > 0 ? unsigned(std::sqrt(double(sum / uint64_t(n))) * 100) : 0;
        m_level = unsigned(0.2 * d + 0.8 * m_level);
        m_dirty = true;
        update();
        return d == 0;
    }
    // Keeps the leading 16000 / sps share of the values: at 48000, 1024 values shrink to 341.
    // Lower rates, including 0, use the whole block, so there is no division by zero.
    if (sps >= 16000)
        n = int(int64_t(n) * 16000 / sps);
    // Data can arrive before the widget has been shown or resized.
    if (!m_wave.hasColumns())
        resizeChange();
    const bool silent = m_wave.take(m_attr, values, n, m_attr.drawType == 2);
    m_dirty = true;
    update();
    return silent;
}

void QBaseAudioDataWidget::refreshTimer()
{
    if (m_wave.repaintDue()) {
        // paintEvent draws the meter just when the flag is set, so a repaint without new data has
        // to set it again.
        m_dirty = true;
        update();
    }
}

// Fills the image with a colour gradient and then erases what lies outside the bars, so the
// gradient runs across the bars as a whole. Gives a null image when there is no room to draw.
QImage QBaseAudioDataWidget::getVoluemWaveImg()
{
    const int W = width();
    const int H = height();
    int w = std::min(m_waveImageWidth, W);
    int h = m_attr.waveHeight;
    // A widget lower than the wave needs its own width, worked out from the smaller height.
    if (H < m_attr.waveHeight) {
        h = H;
        w = H >= 2 ? int(audioWaveSpan(H, m_minBarHeight, m_attr.waveBase)) : 0;
    }
    if (w <= 0 || h <= 0)
        return QImage();
    // Full size is reached at level 15000, which corresponds to a mean value of 22500.
    const double k = m_level > 14999 ? 1.0 : m_level / 15000.0;
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const int hw = w / 2;
    const int hh = h / 2;
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    QLinearGradient left(0, hh, hw, hh);
    left.setColorAt(0, m_attr.waveEdgeColor);
    left.setColorAt(1, m_attr.waveCenterColor);
    painter.fillRect(QRect(0, 0, hw, h), left);
    QLinearGradient right(hw, hh, w, hh);
    right.setColorAt(0, m_attr.waveCenterColor);
    right.setColorAt(1, m_attr.waveEdgeColor);
    painter.fillRect(QRect(hw, 0, hw, h), right);

    const int cw = m_attr.columnWidth;
    const int radius = int(m_attr.cornerRadius == -1 ? 2.0 * cw : m_attr.cornerRadius);
    const int step = (m_attr.columnSpacing > 0 ? m_attr.columnSpacing : 2) + cw / 2;
    const int m6 = w / 6;
    QPainterPath bars;
    // The odd-even rule lets the image rectangle added at the end turn the bars into holes.
    bars.setFillRule(Qt::OddEvenFill);
    if (hw >= cw / 2 && hw > 0) {
        // o is the distance from the centre; each pass adds a bar on both sides.
        for (int o = 0; o <= hw - cw / 2; o += std::max(1, step)) {
            // The height falls off exponentially from the centre. With w = 60, hw is 30 and m6 is
            // 10: at o = 0 the exponent is 1 and the bar has the full height, at o = 10 it is 0
            // and the bar has 1 / waveBase of it.
            int bar = w + 1 < 3 ? 0
                                : int(std::pow(double(m_attr.waveBase), (m6 - o) * 3.0 / hw) / m_attr.waveBase * hh * 2);
            bar = int(bar * k);
            // Small bars are made even so that they split equally above and below the middle.
            if (bar < 6)
                bar &= ~1;
            if (bar < 2)
                break;
            bar = std::max(bar, cw);
            bars.addRoundedRect(QRectF(hw + o - cw / 2, hh - bar / 2, cw, bar), radius, radius);
            // The centre bar is added once, because a second copy in the same place would cancel
            // it under the odd-even rule.
            if (o != 0)
                bars.addRoundedRect(QRectF(hw - o - cw / 2, hh - bar / 2, cw, bar), radius, radius);
        }
    }
    // With this rectangle the area around the bars counts as inside the path and the bars as
    // outside. Clear mode makes the painted area transparent whatever the brush colour, so just
    // the bars keep their gradient.
    bars.addRect(QRectF(image.rect()));
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setBrush(Qt::black);
    painter.drawPath(bars);
    return image;
}

void QBaseAudioDataWidget::paintEvent(QPaintEvent*)
{
    const int W = width();
    const int H = height();
    QPainter painter(this);
    painter.fillRect(rect(), m_bgColor);
    if (!m_logo.isNull()) {
        // The logo is centred by its logical size: 200 pixels at a ratio of 2 take up 100.
        const double ratio = m_logo.devicePixelRatio() > 0 ? m_logo.devicePixelRatio() : 1.0;
        const double lw = m_logo.width() / ratio;
        const double lh = m_logo.height() / ratio;
        painter.drawImage(QPoint(int((W - lw) / 2), int((H - lh) / 2)), m_logo);
    }
    if (m_attr.drawType == 0 || !m_dirty)
        return;
    const int bottom = m_drawRect.bottom();
    if (m_attr.drawType == 1 || m_attr.drawType == 2) {
        audioWavePaintBars(painter, m_attr, m_attr.drawType == 2, m_wave.values(), m_wave.peaks(), m_wave.columnCount(),
                           bottom);
    } else if (m_attr.drawType == 3) {
        const QImage wave = getVoluemWaveImg();
        if (!wave.isNull())
            painter.drawImage(QPoint((W - wave.width()) / 2, (H - wave.height()) / 2), wave);
    }
    // Until new data or refreshTimer sets the flag again, further paints leave out the meter.
    m_dirty = false;
    m_wave.painted();
}

void QBaseAudioDataWidget::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    resizeChange();
}

void QBaseAudioDataWidget::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Sizes the columns for the shown widget before it is painted at once.
    resizeChange();
    repaint();
}

void QBaseAudioDataWidget::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
}

// ---------------------------------------------------------------------------
// QAudioDataWidget

QAudioDataWidget::QAudioDataWidget(QWidget* parent, AudioDataAttribute* attr) : QWidget(parent)
{
    // The attributes are copied, so the caller keeps ownership of attr; null leaves the defaults.
    if (attr)
        m_attr = *attr;
    if (m_attr.drawType == 1) {
        m_attr.columnSpacing = 0;
        m_attr.blockSpacing = 0;
    }
}

QAudioDataWidget::~QAudioDataWidget()
{
    // The widget owns the pixmap, which is a plain pointer and not a Qt child.
    delete m_logo;
}

void QAudioDataWidget::setAudioLogo(QString path)
{
    delete m_logo;
    // A picture that cannot be loaded gives a null pixmap, which paintEvent skips. The ratio of 2
    // set below draws the logo at half its pixel size.
    m_logo = new QPixmap(path);
    m_logo->setDevicePixelRatio(2);
}

void QAudioDataWidget::setBackgroundColor(QColor color)
{
    if (color.isValid())
        m_bgColor = color;
}

void QAudioDataWidget::resizeChange()
{
    const int W = width();
    const int H = height();
    // The bottom of this rectangle, H - 1, is the base line from which paintEvent builds the
    // columns upwards.
    m_drawRect = QRect(QPoint(0, 0), QPoint(W - 1, H - 1));
    m_wave.resize(m_attr, W, H);
}

bool QAudioDataWidget::setAudioData(unsigned char* data, int sps)
{
    if (!data) {
        m_dirty = false;
        m_wave.resetPeaks();
        update();
        return true;
    }
    int n = 0;
    const unsigned char* values = audioWaveValues(data, n);
    // Same cut as in the other widget: above 16000 just the leading part of the block is shown.
    if (sps >= 16000)
        n = int(int64_t(n) * 16000 / sps);
    if (!m_wave.hasColumns())
        resizeChange();
    const bool silent = m_wave.take(m_attr, values, n, m_attr.drawType == 1);
    m_dirty = true;
    update();
    return silent;
}

void QAudioDataWidget::refreshTimer()
{
    if (m_wave.repaintDue()) {
        m_dirty = true;
        update();
    }
}

void QAudioDataWidget::paintEvent(QPaintEvent*)
{
    const int W = width();
    const int H = height();
    QPainter painter(this);
    painter.fillRect(rect(), m_bgColor);
    if (m_logo && !m_logo->isNull()) {
        const double lw = m_logo->width() / m_logo->devicePixelRatio();
        const double lh = m_logo->height() / m_logo->devicePixelRatio();
        painter.drawPixmap(QPoint(int((W - lw) / 2), int((H - lh) / 2)), *m_logo);
    }
    // Background and logo are drawn on each paint, the columns just when the flag is set.
    if (!m_dirty)
        return;
    audioWavePaintBars(painter, m_attr, m_attr.drawType == 1, m_wave.values(), m_wave.peaks(), m_wave.columnCount(),
                       m_drawRect.bottom());
    m_dirty = false;
    m_wave.painted();
}

void QAudioDataWidget::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    resizeChange();
}

void QAudioDataWidget::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Resizing resets the columns to 0, so a widget shown again starts empty until the next block
    // arrives.
    resizeChange();
    repaint();
}

#include "moc_QBaseAudioDataWidget.cpp"
