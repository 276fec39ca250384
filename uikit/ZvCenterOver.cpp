#include "ZvCenterOver.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

QPoint zvCenterOver(const QWidget* widget, const QSize& size)
{
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    int x = origin.x() + (widget->width() - size.width()) / 2;
    int y = origin.y() + (widget->height() - size.height()) / 2;
    QScreen* s = QGuiApplication::primaryScreen();
    const QRect avail = s ? s->availableVirtualGeometry() : QRect(0, 0, 1920, 1080);
    if (x < avail.left())
        x = avail.left() + 50;
    if (y < avail.top())
        y = avail.top() + 50;
    return QPoint(x, y);
}
