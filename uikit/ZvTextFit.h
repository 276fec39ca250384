#pragma once

#include <QString>

class QFont;

// Text in a given width. Widths are rounded up: whole-pixel widths of the
// font metrics can be a fraction short of what eliding measures, which would
// cut the last letter.
namespace zvtext {

// The width `text` takes in `font`, rounded up to whole pixels.
int wholeWidth(const QFont& font, const QString& text);

// `text` as shown in `width` pixels: whole when its rounded-up width fits,
// else elided at the right.
QString fitted(const QFont& font, const QString& text, int width);

} // namespace zvtext
