/*
 * Draws a level as a row of lumps along one axis. The setters change the look or the level,
 * slotCount() and litCount() turn the widget's length and the level into whole lumps, and
 * paintEvent() places them through slotRect(). Lump size, spacing and orientation feed all of
 * these, so the count and the positions must keep using the same step.
 */
#include "QLumpProgress.h"
#include "ZvSkinImages.h"

#include "QBaseImageDraw.h"

#include <QPainter>

QLumpProgress::QLumpProgress(QWidget* parent) : QWidget(parent)
{
    resetLumpGeometry();
    repaint();
}

QLumpProgress::~QLumpProgress() = default;

void QLumpProgress::setOrientation(Qt::Orientation orientation)
{
    m_orientation = orientation;
    resetLumpGeometry();
    repaint();
}

void QLumpProgress::setBottomLumpColor(QColor color)
{
    m_bottomColor = color;
    repaint();
}

void QLumpProgress::setTopLumpColor(QColor color)
{
    m_topColor = color;
    repaint();
}

// A path that does not load leaves a null image, so imageMode() turns false and painting uses the
// colours.
void QLumpProgress::setBottomImage(QString path)
{
    m_bottomImage = zvskin::image(path, 2.0);
    if (m_bottomImage.isNull())
        return;
    resetLumpGeometry();
    repaint();
}

void QLumpProgress::setTopImage(QString path)
{
    m_topImage = zvskin::image(path, 2.0);
    if (m_topImage.isNull())
        return;
    resetLumpGeometry();
    repaint();
}

void QLumpProgress::setLumpSpace(int space)
{
    m_lumpSpace = space;
    repaint();
}

void QLumpProgress::setRadius(int radius)
{
    // The bound comes from the size and orientation at the time of the call; a later resize does
    // not adjust the stored radius. With lumps of 5 in a taller widget the bound is 2, so a radius
    // of 10 becomes 2.
    const int cross = m_orientation == Qt::Vertical ? width() : height();
    const int bound = qMin(cross, m_lumpSize) / 2;
    // Unsigned comparison: a negative radius takes the bound.
    m_radius = unsigned(radius) < unsigned(bound) ? radius : bound;
    repaint();
}

int QLumpProgress::value()
{
    return int(m_level * 100 + 0.5);
}

void QLumpProgress::setValue(double value)
{
    const int lit = litCount();
    m_level = value;
    // A meter is fed many times a second: only a change of what it shows is drawn.
    if (litCount() != lit)
        update();
}

// The argument type picks the scale: setValue(1) means one percent, setValue(1.0) a full meter.
void QLumpProgress::setValue(int percent)
{
    setValue(percent / 100.0);
}

void QLumpProgress::resetLumpGeometry()
{
    if (!imageMode())
        return;
    // Images are loaded at double resolution, so half their pixel size is the widget size. The
    // larger of the two looks sets the lump size and fixes the widget across the axis.
    const QSize b = m_bottomImage.size() / 2, t = m_topImage.size() / 2;
    if (m_orientation == Qt::Vertical) {
        m_lumpSize = qMax(b.height(), t.height());
        setFixedWidth(qMax(b.width(), t.width()));
    } else {
        m_lumpSize = qMax(b.width(), t.width());
        setFixedHeight(qMax(b.height(), t.height()));
    }
}

int QLumpProgress::axisLength() const
{
    return m_orientation == Qt::Vertical ? height() : width();
}

int QLumpProgress::slotCount() const
{
    const int step = m_lumpSize + m_lumpSpace;
    // Without a positive step there is nothing to divide the length into.
    if (step <= 0 || m_lumpSize <= 0)
        return 0;
    // Each lump is counted with its gap, the last one too: with lumps of 5 and gaps of 2, a length
    // of 70 gives 10 slots and 68 gives 9.
    return qMax(0, axisLength() / step);
}

int QLumpProgress::litCount() const
{
    const int n = slotCount();
    if (n <= 0)
        return 0;
    // Rounds to the nearest lump: length 70, step 7 and level 0.33 give 3.3 + 0.5 = 3.8, so 3 are
    // lit. The limits are checked before the conversion to int, so a level outside 0 to 1 ends at
    // none or all.
    const double k = axisLength() * m_level / (m_lumpSize + m_lumpSpace) + 0.5;
    if (k >= n)
        return n;
    return k > 0 ? int(k) : 0;
}

QRect QLumpProgress::slotRect(int i) const
{
    const int step = m_lumpSize + m_lumpSpace;
    // Vertical meters fill from the bottom: at height 70 with a step of 7, slot 0 starts at y 65
    // and slot 1 at 58.
    if (m_orientation == Qt::Vertical)
        return QRect(0, height() - m_lumpSize - i * step, width(), m_lumpSize);
    return QRect(i * step, 0, m_lumpSize, height());
}

void QLumpProgress::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const int n = slotCount();
    const bool images = imageMode();
    auto lump = [&](int i, bool lit) {
        const QRect r = slotRect(i);
        if (images) {
            QImage& img = lit ? m_topImage : m_bottomImage;
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            QBaseImageDraw::drawImage(painter, r, QRect(0, 0, img.width() / 2, img.height() / 2), img);
        } else {
            painter.fillPath(QBaseImageDraw::GetRoundedRectanglePath(QRectF(r), m_radius),
                             QBrush(lit ? m_topColor : m_bottomColor));
        }
    };
    for (int i = 0; i < n; ++i)
        lump(i, false);
    const int k = litCount();
    for (int i = 0; i < k; ++i)
        lump(i, true);
}

void QLumpProgress::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    repaint();
}

#include "moc_QLumpProgress.cpp"
