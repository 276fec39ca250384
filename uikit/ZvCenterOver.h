#pragma once

#include <QPoint>
#include <QSize>

class QWidget;

// Where a window of size goes to sit centred over widget (global
// coordinates); pulled 50 px inside the screen when it would start above or
// left of it.
QPoint zvCenterOver(const QWidget* widget, const QSize& size);
