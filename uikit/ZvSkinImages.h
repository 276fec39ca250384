#pragma once

#include <QImage>
#include <QString>

// The kit's skin images (the files under the program's Resources folder),
// decoded once per file and shared by every control that shows them
// (QImage's implicit sharing: a control that changes its copy gets one of its
// own); files elsewhere are decoded each time. Most controls take the
// double-resolution images at device pixel ratio 2: asking for that ratio
// here keeps them from copying the picture to set it.
namespace zvskin {

// The picture of `path` at device pixel ratio `ratio`; a null image for a
// missing or unreadable file.
QImage image(const QString& path, qreal ratio = 1.0);

// Pictures no control holds any more are let go (the cache keeps a bounded
// number of them for controls that come and go).
void releaseUnused();

// How many pictures are kept, and how many files were decoded so far.
int cachedCount();
int decodeCount();

} // namespace zvskin
