/*
 * Draws a picture and a text onto one ARGB canvas that the painter owns. The setters compare new
 * settings with the stored ones, keep a change and call refreshPainter(), which clears the canvas
 * and paints the picture, then the text. Both paint steps compute a scaled box, place it by
 * anchor, fraction or tile pattern, and hand centre points to drawImage() or drawText(). Painting
 * also writes into the stored transforms: raised scales, anchored positions and measured sizes,
 * which getTextInfo() and getImageInfo() then return. There is no canvas until setPlayPreviewWH()
 * has given a size of at least 1 x 1.
 */
#include "QVEBaseTextPainter.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTextOption>

#include <cmath>
#include <functional>

namespace {

// The nine anchor codes; any other non-zero code places by x, y like 0.
bool painterAnchorKnown(int code)
{
    switch (code) {
    case 9: case 3: case 5: case 24: case 18: case 20: case 40: case 34: case 36:
        return true;
    default:
        return false;
    }
}

// Offset of the box along one axis. A part that matches neither code is centred: for a canvas of
// 640 and a box of 100 the results are 0, 540 and 270. A box larger than the canvas gets a
// negative far or centre offset and overhangs the edge.
int painterAnchorOffset(int part, int nearCode, int farCode, int canvas, int box)
{
    if (part == nearCode)
        return 0;
    if (part == farCode)
        return canvas - box;
    return (canvas - box) / 2;
}

// Centres of a staggered tile pattern over a W x H canvas with tiles of w' x h'.
void painterForEachTile(const QVETransformInfo& t, double sx, double sy, int boxW, int boxH, int W, int H,
                        const std::function<void(QPoint)>& draw)
{
    // The gap lies on both sides of a tile and scales with it. With spacing 20, scale 1 and a box
    // 100 wide the step is 140, so a canvas 640 wide takes 5 columns, centred at 70, 210, 350, 490
    // and 630.
    const int stepX = int(std::floor(sx * 2 * t.nSpacing + boxW + 0.5));
    const int stepY = int(std::floor(sy * 2 * t.nSpacing + boxH + 0.5));
    // A negative spacing can bring a step to zero or below, which the divisions that follow cannot
    // take.
    if (stepX <= 0 || stepY <= 0)
        return;
    const int columns = (W - 1 + stepX) / stepX;
    const int rows = (H - 1 + stepY) / stepY;
    // Odd rows start one step further left, move right by the row offset and get one more tile to
    // cover the right end. At step 140 and 50 percent, shift is -70 and the first centre is 0
    // instead of 70.
    const int shift = t.nRowOffset * stepX / 100 - stepX;
    for (int r = 0; r < rows; ++r) {
        const int cy = int(std::floor(stepY * 0.5 + 0.5)) + r * stepY;
        const bool odd = r % 2 == 1;
        const int count = odd ? columns + 1 : columns;
        const int first = odd ? int(std::floor(shift + stepX * 0.5 + 0.5)) : int(std::floor(stepX * 0.5 + 0.5));
        for (int c = 0; c < count; ++c)
            draw(QPoint(first + c * stepX, cy));
    }
}

// Untiled placement: the top-left of a w' x h' box, by anchor or by x, y; written back when anchored.
QPoint painterPlace(QVETransformInfo& t, int boxW, int boxH, int W, int H)
{
    int left = int(std::floor(t.dX * W));
    int top = int(std::floor(t.dY * H));
    if (painterAnchorKnown(t.nAnchor)) {
        // Mask 0x31 keeps the horizontal bits and 0x0E the vertical ones. Code 36 is 0x24: 0x20
        // puts the box at the right edge, 0x04 at the bottom.
        left = painterAnchorOffset(t.nAnchor & 0x31, 0x01, 0x20, W, boxW);
        top = painterAnchorOffset(t.nAnchor & 0x0E, 0x08, 0x04, H, boxH);
    }
    // An unknown non-zero code comes here too, so its position is rounded down to whole pixels:
    // 0.3 of a width of 101 becomes 30/101.
    if (t.nAnchor != 0) {
        t.dX = double(left) / W;
        t.dY = double(top) / H;
    }
    return QPoint(left, top);
}

// Changes the stored record, so the getters return the raised scale. Zero and negative scales thus
// stay out of the box sizes and the drawing transform.
void painterRaiseScales(QVETransformInfo& t)
{
    if (t.dScaleX < 1.0)
        t.dScaleX = 1.0;
    if (t.dScaleY < 1.0)
        t.dScaleY = 1.0;
}

} // namespace

// ---- records ----

void QVETransformInfo::reset()
{
    nAlpha = 100;
    nAngle = 0;
    dScaleX = dScaleY = 100.0;
    dX = dY = 0.0;
    dWidth = dHeight = 0.0;
    nAnchor = 0;
    bTiled = false;
    nSpacing = 20;
    nRowOffset = 0;
    dSrcWidth = dSrcHeight = 0.0;
}

// The source size does count: a record built from scratch has 0 x 0 and differs from a stored one
// whose picture is loaded.
bool QVETransformInfo::operator==(const QVETransformInfo& o) const
{
    return nAlpha == o.nAlpha && nAngle == o.nAngle && dScaleX == o.dScaleX && dScaleY == o.dScaleY && dX == o.dX
           && dY == o.dY && nAnchor == o.nAnchor && bTiled == o.bTiled && nSpacing == o.nSpacing
           && nRowOffset == o.nRowOffset && dSrcWidth == o.dSrcWidth && dSrcHeight == o.dSrcHeight;
}

void QVEPaintTextInfo::reset()
{
    strText.clear();
    font = QFont(QStringLiteral("Arial Unicode MS"));
    font.setPixelSize(17);
    bVertical = false;
    color = QColor(255, 255, 255);
    transform.reset();
}

bool QVEPaintTextInfo::operator==(const QVEPaintTextInfo& o) const
{
    return strText == o.strText && font == o.font && bVertical == o.bVertical && color == o.color
           && transform == o.transform;
}

void QVEPaintImageInfo::reset()
{
    strPath.clear();
    bMirrorH = bMirrorV = false;
    transform.reset();
}

bool QVEPaintImageInfo::operator==(const QVEPaintImageInfo& o) const
{
    return strPath == o.strPath && bMirrorH == o.bMirrorH && bMirrorV == o.bMirrorV && transform == o.transform;
}

// ---- painter ----

QVEBaseTextPainter::QVEBaseTextPainter(QObject* parent) : QObject(parent) {}

QVEBaseTextPainter::~QVEBaseTextPainter()
{
    delete m_pCanvas;
    delete m_pImage;
}

// Frees the old canvas, so a pointer taken earlier from textImage() is no longer valid. The new
// pixels are uninitialised; callers run refreshPainter() next, which clears them.
void QVEBaseTextPainter::newCanvas()
{
    delete m_pCanvas;
    m_pCanvas = nullptr;
    if (m_nWidth >= 1 && m_nHeight >= 1)
        m_pCanvas = new QImage(m_nWidth, m_nHeight, QImage::Format_ARGB32);
}

void QVEBaseTextPainter::setPlayPreviewWH(int width, int height)
{
    if (width == m_nWidth && height == m_nHeight)
        return;
    m_nWidth = width;
    m_nHeight = height;
    newCanvas();
    refreshPainter();
}

// Replaces the canvas even at an unchanged size, where setPlayPreviewWH() returns early.
void QVEBaseTextPainter::createImage()
{
    newCanvas();
    refreshPainter();
}

void QVEBaseTextPainter::setTextInfo(const QVEPaintTextInfo& info)
{
    if (info == m_textInfo)
        return;
    m_textInfo = info;
    refreshPainter();
}

void QVEBaseTextPainter::setImageInfo(QVEPaintImageInfo info, bool fit)
{
    if (info == m_imageInfo)
        return;
    // The decoded picture is kept while the path stays the same. If no file exists there, m_pImage
    // stays null and refreshPaintImage() tries the path again.
    if (info.strPath != m_imageInfo.strPath) {
        delete m_pImage;
        m_pImage = nullptr;
        if (!info.strPath.isEmpty() && QFileInfo::exists(info.strPath)) {
            m_pImage = new QImage;
            loadImage(m_pImage, info.strPath);
        }
    }
    if (m_pImage && !m_pImage->isNull()) {
        const int pw = m_pImage->width(), ph = m_pImage->height();
        info.transform.dSrcWidth = pw;
        info.transform.dSrcHeight = ph;
        // Fits the longer side to half the canvas in that direction; a square picture goes by
        // height. 800 x 400 on a 640 x 480 canvas gives s = 320 / 800 = 0.4, a scale of 40
        // percent.
        if (fit && m_nWidth != 0 && m_nHeight != 0) {
            const double s = pw > ph ? double(m_nWidth / 2) / pw : double(m_nHeight / 2) / ph;
            info.transform.dScaleX = info.transform.dScaleY = 100.0 * s;
            info.transform.dWidth = pw * s;
            info.transform.dHeight = ph * s + 0.5;
        }
    }
    m_imageInfo = info;
    refreshPainter();
}

QImage* QVEBaseTextPainter::textImage() const
{
    return m_textInfo.strText.isEmpty() && m_imageInfo.strPath.isEmpty() ? nullptr : m_pCanvas;
}

void QVEBaseTextPainter::refreshPainter()
{
    if (m_textInfo.strText.isEmpty() && m_imageInfo.strPath.isEmpty()) {
        delete m_pCanvas;
        m_pCanvas = nullptr;
        return;
    }
    if (!m_pCanvas) {
        if (m_nWidth < 1 || m_nHeight < 1)
            return;
        m_pCanvas = new QImage(m_nWidth, m_nHeight, QImage::Format_ARGB32);
    }
    QPainter painter(m_pCanvas);
    const QRect rect = m_pCanvas->rect();
    const QPainter::CompositionMode mode = painter.compositionMode();
    // Clear mode makes the pixels transparent whatever the brush colour. The old mode must be back
    // before painting, or the picture and text would erase instead of draw.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillRect(rect, QBrush(Qt::black, Qt::SolidPattern));
    painter.setCompositionMode(mode);
    refreshPaintImage(&painter, rect);
    refreshPaintText(&painter, rect);
}

void QVEBaseTextPainter::refreshPaintImage(QPainter* painter, QRect rect)
{
    if (!painter || m_imageInfo.strPath.isEmpty())
        return;
    // A failed load leaves a null QImage behind this pointer, so later repaints do not read the
    // disk again until the path changes.
    if (!m_pImage) {
        m_pImage = new QImage;
        loadImage(m_pImage, m_imageInfo.strPath);
    }
    if (m_pImage->isNull())
        return;
    QVETransformInfo& t = m_imageInfo.transform;
    t.dSrcWidth = m_pImage->width();
    t.dSrcHeight = m_pImage->height();
    painterRaiseScales(t);
    const double sx = t.dScaleX / 100.0, sy = t.dScaleY / 100.0;
    const int boxW = int(std::floor(t.dSrcWidth * sx));
    const int boxH = int(std::floor(t.dSrcHeight * sy));
    if (boxW == 0 || boxH == 0)
        return;
    // Mirrors a copy, so the loaded picture stays as read and a flip can be undone without loading
    // it again.
    QImage picture = m_pImage->mirrored(m_imageInfo.bMirrorH, m_imageInfo.bMirrorV);
    const int W = rect.width(), H = rect.height();
    if (t.bTiled) {
        painterForEachTile(t, sx, sy, boxW, boxH, W, H, [&](QPoint c) { drawImage(painter, picture, c); });
        return;
    }
    // Placement yields the corner of the unrotated box, while drawing takes its centre, the pivot
    // of the rotation.
    const QPoint topLeft = painterPlace(t, boxW, boxH, W, H);
    drawImage(painter, picture, topLeft + QPoint(boxW / 2, boxH / 2));
    t.dWidth = sx * t.dSrcWidth / W;
    t.dHeight = sy * t.dSrcHeight / H;
}

void QVEBaseTextPainter::refreshPaintText(QPainter* painter, QRect rect)
{
    if (!painter || m_textInfo.strText.isEmpty())
        return;
    QString text = m_textInfo.strText;
    // Puts a line break before each character after the first, except before an existing break.
    // That one therefore shows as an empty line: "AB", break, "C" becomes A, B, an empty line, C.
    if (m_textInfo.bVertical && text.size() > 1) {
        QString lines(text.at(0));
        for (int i = 1; i < text.size(); ++i) {
            if (text.at(i) != QLatin1Char('\n'))
                lines += QLatin1Char('\n');
            lines += text.at(i);
        }
        text = lines;
    }
    QVETransformInfo& t = m_textInfo.transform;
    painterRaiseScales(t);
    const double sx = t.dScaleX / 100.0, sy = t.dScaleY / 100.0;
    // Measured unscaled and with the same font drawText() uses, so the box matches what is
    // painted. Line breaks count as new lines here, which the vertical layout needs.
    const QSize size = QFontMetrics(drawFont()).size(Qt::TextExpandTabs, text);
    const int boxW = int(std::floor(size.width() * sx));
    const int boxH = int(std::floor(size.height() * sy));
    if (boxW == 0 || boxH == 0)
        return;
    const int W = rect.width(), H = rect.height();
    if (t.bTiled) {
        painterForEachTile(t, sx, sy, boxW, boxH, W, H, [&](QPoint c) { drawText(painter, text, c); });
        return;
    }
    const QPoint topLeft = painterPlace(t, boxW, boxH, W, H);
    drawText(painter, text, topLeft + QPoint(boxW / 2, boxH / 2));
    // Tiled text has returned above, so its measured size is not updated.
    t.dWidth = double(size.width()) / W * sx;
    t.dHeight = double(size.height()) / H * sy;
}

// Works on a copy, leaving the stored font as the caller set it. The style name can override the
// weight when Qt matches a font.
QFont QVEBaseTextPainter::drawFont() const
{
    QFont font = m_textInfo.font;
    font.setStyleName(font.weight() > 57 ? QStringLiteral("Bold") : QStringLiteral("Normal"));
    if (font.family().isEmpty())
        font.setFamily(QStringLiteral("Arial Unicode MS"));
    return font;
}

void QVEBaseTextPainter::drawText(QPainter* painter, QString text, QPoint centre)
{
    const QVETransformInfo& t = m_textInfo.transform;
    QColor colour = m_textInfo.color;
    // Percent to the 0 to 255 range, rounded down: 50 gives 127.
    colour.setAlpha(t.nAlpha * 255 / 100);
    painter->save();
    painter->setFont(drawFont());
    // QTransform applies the last call to a point first: scale, then rotate, then translate. The
    // scaling thus follows the item's own axes and the turn is about its centre.
    QTransform transform;
    transform.translate(centre.x(), centre.y());
    transform.rotate(t.nAngle, Qt::ZAxis);
    transform.scale(t.dScaleX / 100.0, t.dScaleY / 100.0);
    painter->setTransform(transform);
    const QSize size = painter->fontMetrics().size(Qt::TextExpandTabs, text);
    painter->setPen(colour);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    const int w = size.width(), h = size.height();
    painter->drawText(QRectF(-(w / 2), -(h / 2), w, h), text, QTextOption());
    painter->restore();
}

// Needs dSrcWidth and dSrcHeight, which refreshPaintImage() sets before calling. The rectangle is
// in source pixels around the origin; the transform does the scaling.
void QVEBaseTextPainter::drawImage(QPainter* painter, QImage& image, QPoint centre)
{
    const QVETransformInfo& t = m_imageInfo.transform;
    painter->save();
    QTransform transform;
    transform.translate(centre.x(), centre.y());
    transform.rotate(t.nAngle, Qt::ZAxis);
    transform.scale(t.dScaleX / 100.0, t.dScaleY / 100.0);
    painter->setTransform(transform);
    painter->setOpacity(t.nAlpha / 100.0);
    const int w = int(t.dSrcWidth), h = int(t.dSrcHeight);
    painter->drawImage(QRect(-(w / 2), -(h / 2), w, h), image);
    painter->restore();
}

// Lets Qt detect the format first, then forces the listed ones in turn and stops at the first
// success. refreshPaintImage() ignores the result and tests the image for null instead.
bool QVEBaseTextPainter::loadImage(QImage* image, QString path)
{
    if (!image || path.isEmpty())
        return false;
    if (readImageFile(image, path, nullptr))
        return true;
    // Pictures whose name or header hides their format.
    for (const char* format : {"PNG", "JPG", "BMP", "JPEG"})
        if (readImageFile(image, path, format))
            return true;
    return false;
}

bool QVEBaseTextPainter::readImageFile(QImage* image, const QString& path, const char* format)
{
    return image->load(path, format);
}

#include "moc_QVEBaseTextPainter.cpp"
