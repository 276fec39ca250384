/*
 * Declares a scroll bar, the style that paints it and the set of colours and sizes the style
 * reads. The attributes have one live copy, owned by the style; the scroll bar exchanges them by
 * value, while the style's accessor gives direct access.
 */
#pragma once

#include <QColor>
#include <QImage>
#include <QProxyStyle>
#include <QScrollBar>

// Look of the kit's thin scroll bar.
class QZVScrollBarStyleAttribute
{
public:
    QColor grooveColor{240, 240, 240};
    QColor trackColor{149, 149, 153};
    QImage handleImage;
    // Thickness in pixels that the style reports for PM_ScrollBarExtent.
    int extent = 11;
    // Keeps the track visible without the mouse over the bar.
    bool alwaysShowTrack = false;
    QColor stepButtonColor{240, 240, 240};
    QColor arrowColor{111, 115, 123};
    QColor arrowPressedColor{89, 90, 93};
    QColor arrowHoverColor{124, 125, 128};
    QColor arrowDisabledColor{240, 240, 240};
    bool showArrows = true;
    QColor handleColor{96, 96, 96};
    QColor handlePressedColor{96, 96, 96};
    QColor handleHoverColor{96, 96, 96};
    // Pixels taken off each side of the handle across the bar, not along it.
    int handleMargin = 0;
    // Corner radius of handle and track; a negative value means half the bar's thickness.
    int handleRadius = -1;
};

// Paints a rounded handle, over a rounded track while hovered.
class QZVScrollBarStyle : public QProxyStyle
{
    Q_OBJECT
public:
    enum arrowDirection { ArrowLeft = 0, ArrowRight = 1, ArrowDown = 2, ArrowUp = 3 };

    explicit QZVScrollBarStyle(QStyle* base = nullptr);
    ~QZVScrollBarStyle() override;

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;

    void drawScrollbar(const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const;
    QImage createImage(QSize size, arrowDirection direction, QColor color, bool border) const;

    // Points at the live attributes. Changes made through it show at the next repaint, which the
    // caller has to request.
    QZVScrollBarStyleAttribute* attribute() const { return m_attr; }

private:
    // Owned; deleted with the style.
    QZVScrollBarStyleAttribute* m_attr;
};

// A scroll bar that installs its own QZVScrollBarStyle, so its look does not depend on the
// application's style sheet-free defaults for handle and track.
class QZVScrollBar : public QScrollBar
{
    Q_OBJECT
public:
    explicit QZVScrollBar(QWidget* parent = nullptr);
    QZVScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);
    ~QZVScrollBar() override;

    // Installs a fresh style, so calling it again puts all attributes back to their defaults.
    void InitScrollBar();
    void setOrientation(Qt::Orientation orientation);
    void setStyleAttribute(QZVScrollBarStyleAttribute attribute);
    // Returns a copy; pass it back through setStyleAttribute for changes to take effect.
    QZVScrollBarStyleAttribute styleAttribute();

private:
    void fixThickness(Qt::Orientation orientation);
    QZVScrollBarStyle* m_style = nullptr;
};
