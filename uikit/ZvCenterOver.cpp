/*
 * Centres the size over the widget without margins, then fits it into the area looked up from its
 * window's frame.
 */
#include "ZvCenterOver.h"

#include "ZvOnScreen.h"

#include <QRect>
#include <QWidget>

QPoint zvCenterOver(const QWidget* widget, const QSize& size)
{
    const QPoint pos = zvscreen::centredFramePos(widget, size, QMargins());
    const QWidget* owner = widget->window();
    const QRect area = zvscreen::availableAreaFor(owner->frameGeometry());
    return zvscreen::fitInside(QRect(pos, size), area).topLeft();
}
