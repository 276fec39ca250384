#pragma once

#include <QPoint>
#include <QSize>

class QWidget;

// Where a frameless window of `size` goes to sit centred over `widget`
// (global coordinates), kept inside the available area of the screen that
// holds most of the widget's window.
QPoint zvCenterOver(const QWidget* widget, const QSize& size);
