#pragma once

#include "QZVBaseBoxDraw.h"

#include <QFontMetrics>

// Widens a skinned check box or radio button so its text, drawn right of the
// box picture, is not elided (the widget's own size hint leaves less room).
template <class Box>
void zvFitBoxText(Box* box)
{
    const int need = static_cast<const QZVBaseBoxDraw*>(box)->textRect().left() + box->fontMetrics().horizontalAdvance(box->text()) + 2;
    if (box->width() < need)
        box->resize(need, box->height());
}
