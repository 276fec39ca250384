/*
 * Paints a flat scroll bar with a rounded handle through a proxy style and wraps that style in a
 * scroll bar widget. The style keeps its colours and sizes in one attribute object, which every
 * paint reads afresh, so replacing the attributes and repainting is enough to change the look. The
 * widget creates its style in each constructor and has to detach it before deleting it, since Qt
 * does not own a style set on a widget.
 */
#include "QZVScrollBar.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionSlider>

QZVScrollBarStyle::QZVScrollBarStyle(QStyle* base) : QProxyStyle(base), m_attr(new QZVScrollBarStyleAttribute)
{
}

QZVScrollBarStyle::~QZVScrollBarStyle() { delete m_attr; }

int QZVScrollBarStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    // The thickness comes from the attributes, so layouts that ask the style reserve the same
    // extent that is set there.
    if (metric == PM_ScrollBarExtent)
        return m_attr->extent;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

void QZVScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                           QPainter* painter, const QWidget* widget) const
{
    if (control == CC_ScrollBar) {
        drawScrollbar(option, painter, widget);
        return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

namespace {
void fillRounded(QPainter* p, const QRect& r, int radius, const QColor& c)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(r), radius, radius);
    p->fillPath(path, c);
}
} // namespace

void QZVScrollBarStyle::drawScrollbar(const QStyleOptionComplex* option, QPainter* painter,
                                      const QWidget* widget) const
{
    // The cast gives null when the option is not a slider option. Returning here, before the
    // painter is saved, keeps save and restore in pairs.
    const auto* src = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (!src || !painter)
        return;
    QStyleOptionSlider opt(*src);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    // Hover is worked out from the widget itself and counts over the whole bar, not just the
    // handle, but only in the active window.
    if (widget && widget->underMouse() && widget->isActiveWindow())
        opt.state |= State_MouseOver;
    if (opt.maximum == opt.minimum)
        opt.state &= ~State_Enabled;
    const bool horizontal = opt.orientation == Qt::Horizontal;
    const int thickness = horizontal ? opt.rect.height() : opt.rect.width();
    // A negative radius asks for fully rounded ends: a bar 11 thick gets 11 / 2 = 5. Zero is kept
    // and gives square corners.
    const int r = m_attr->handleRadius >= 0 ? m_attr->handleRadius : thickness / 2;

    // The rectangles come from the style's own geometry, so what is painted matches the areas that
    // react to the mouse.
    const QRect addLine = subControlRect(CC_ScrollBar, &opt, SC_ScrollBarAddLine, widget);
    const QRect subLine = subControlRect(CC_ScrollBar, &opt, SC_ScrollBarSubLine, widget);
    const QRect groove = subControlRect(CC_ScrollBar, &opt, SC_ScrollBarGroove, widget);
    painter->fillRect(addLine, m_attr->stepButtonColor);
    painter->fillRect(subLine, m_attr->stepButtonColor);
    painter->fillRect(groove, m_attr->grooveColor);
    // With nothing to scroll, the bar ends as step areas and groove without a handle. The painter
    // has to be restored on this way out as well.
    if (opt.maximum == opt.minimum) {
        painter->restore();
        return;
    }
    QRect handle = subControlRect(CC_ScrollBar, &opt, SC_ScrollBarSlider, widget);
    const int m = m_attr->handleMargin;
    const bool hovered = opt.state & State_MouseOver;
    // The track is laid over the groove while the bar is hovered or when it is set to stay
    // visible, and the handle goes on top of it.
    if (hovered || m_attr->alwaysShowTrack) {
        fillRounded(painter, groove, r, m_attr->trackColor);
        if (opt.subControls & SC_ScrollBarSlider) {
            handle = horizontal ? handle.adjusted(0, m, 0, -m) : handle.adjusted(m, 0, -m, 0);
            QColor c = m_attr->handleColor;
            const bool enabled = opt.state & State_Enabled;
            const bool active = opt.activeSubControls & SC_ScrollBarSlider;
            // Pressed is tested before hover because a pressed handle is normally hovered too.
            // Both need the slider to be the active part, so a press on the groove leaves the
            // handle in its plain colour.
            if (enabled && active && (opt.state & State_Sunken))
                c = m_attr->handlePressedColor;
            else if (enabled && active && hovered)
                c = m_attr->handleHoverColor;
            fillRounded(painter, handle, r, c);
        }
    } else {
        const int across = horizontal ? handle.height() : handle.width();
        // The margin is dropped when both sides together exceed the handle. Across 11 pixels a
        // margin of 4 leaves 11 - 8 = 3, while a margin of 6 would need 12, so the handle keeps
        // its full thickness.
        const int inset = across < 2 * m ? 0 : m;
        handle = horizontal ? handle.adjusted(0, inset, 0, -inset) : handle.adjusted(inset, 0, -inset, 0);
        fillRounded(painter, handle, r, m_attr->handleColor);
    }
    painter->restore();
}

QImage QZVScrollBarStyle::createImage(QSize size, arrowDirection direction, QColor color, bool border) const
{
    QImage img(size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is cleared before anything is drawn on it.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    const double w = size.width(), h = size.height();
    if (border) {
        p.setPen(QPen(color, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        p.setBrush(Qt::NoBrush);
        // One less in each direction keeps the right and bottom lines inside the image.
        p.drawRect(QRectF(0, 0, w - 1, h - 1));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    QPolygonF tri;
    // Each triangle spans the full image on one axis and about the middle half on the other.
    // ArrowRight in 12 by 12 runs from (3.5, 0) to the tip at (9, 6) and back to (3.5, 12). An
    // unknown direction leaves the polygon empty, and only the border, if asked for, appears.
    switch (direction) {
    case ArrowLeft: tri << QPointF(0.75 * w - 0.5, 0) << QPointF(0.25 * w - 0.5, 0.5 * h) << QPointF(0.75 * w, h); break;
    case ArrowRight: tri << QPointF(0.25 * w + 0.5, 0) << QPointF(0.75 * w, 0.5 * h) << QPointF(0.25 * w + 0.5, h); break;
    case ArrowDown: tri << QPointF(0, 0.25 * h + 0.5) << QPointF(0.5 * w, 0.75 * h) << QPointF(w, 0.25 * h + 0.5); break;
    case ArrowUp: tri << QPointF(0, 0.75 * h) << QPointF(0.5 * w, 0.25 * h - 0.5) << QPointF(w, int(0.75 * h)); break;
    default: break;
    }
    if (!tri.isEmpty())
        p.drawPolygon(tri);
    return img;
}

QZVScrollBar::QZVScrollBar(QWidget* parent) : QScrollBar(parent) { InitScrollBar(); }

QZVScrollBar::QZVScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(parent)
{
    QScrollBar::setOrientation(orientation);
    // Only this constructor and setOrientation fix the thickness at 10; a bar made with a parent
    // alone takes its extent from the style.
    fixThickness(orientation);
    InitScrollBar();
}

QZVScrollBar::~QZVScrollBar()
{
    // The style must be let go before it is deleted, because the QScrollBar destructor still runs
    // after this body.
    setStyle(nullptr);
    delete m_style;
}

void QZVScrollBar::InitScrollBar()
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground, true);
    // The old style is deleted only once the new one is in place, so the widget never points at a
    // deleted style. On the first call it is null and the delete does nothing.
    QZVScrollBarStyle* old = m_style;
    m_style = new QZVScrollBarStyle(nullptr);
    setStyle(m_style);
    delete old;
}

void QZVScrollBar::fixThickness(Qt::Orientation orientation)
{
    if (orientation == Qt::Horizontal) {
        setMinimumHeight(10);
        setMaximumHeight(10);
    } else {
        setMinimumWidth(10);
        setMaximumWidth(10);
    }
}

void QZVScrollBar::setOrientation(Qt::Orientation orientation)
{
    QScrollBar::setOrientation(orientation);
    fixThickness(orientation);
}

void QZVScrollBar::setStyleAttribute(QZVScrollBarStyleAttribute attribute)
{
    *m_style->attribute() = attribute;
    update();
}

QZVScrollBarStyleAttribute QZVScrollBar::styleAttribute() { return *m_style->attribute(); }

#include "moc_QZVScrollBar.cpp"
