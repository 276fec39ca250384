/*
 * Paints item backgrounds, images and selection or hover frames for delegates that mix this class
 * in. The painting steps read settings, rectangles and colours through virtual getters, so an
 * override changes the painting without touching the steps. Rounded shapes come about in two ways:
 * by clipping the painter, or by stretching a small mask image from roundedMask over the
 * rectangle, with its corners painted over what lies below. The mask and image code assumes two
 * image pixels per logical unit.
 */
#include "QZVViewDrawDelegate.h"

#include "QBaseImageDraw.h"
#include "QZVImageRegistry.h"

#include <QAbstractItemModel>
#include <QBrush>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>

// Draws the shape at rect's own position into an image that starts at 0,0, so rect should start
// there too, as roundedMask passes it. An empty rect gives a null image.
QImage QZVDrawViewRoundedInfo::createFrameImage(QRect rect, int radius, int penWidth, QColor penColor,
                                                QColor cornerColor, QColor fillColor, bool clearCorners)
{
    const int w = rect.width();
    const int h = rect.height();
    if (w <= 0 || h <= 0)
        return QImage();
    QImage image(w, h, QImage::Format_ARGB32);
    QPainter p(&image);
    QPainter::CompositionMode mode = p.compositionMode();
    // A new QImage holds undefined pixels, so they are cleared before anything is blended onto
    // them.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.fillRect(QRect(rect.x(), rect.y(), w, h), Qt::transparent);
    p.setCompositionMode(mode);
    p.setRenderHint(QPainter::Antialiasing, true);

    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(rect.x(), rect.y(), w, h), radius, radius, Qt::AbsoluteSize);
    if (penWidth > 0)
        p.setPen(QPen(QBrush(penColor), penWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    else
        p.setPen(Qt::NoPen);
    p.setBrush(QBrush(fillColor));
    p.drawPath(rounded);

    QPainterPath corners;
    // With the odd-even rule the rounded shape inside the rectangle counts twice and drops out,
    // which leaves just the four corners.
    corners.addRect(QRectF(rect.x(), rect.y(), w, h));
    corners.addPath(rounded);
    corners.setFillRule(Qt::OddEvenFill);
    if (penWidth <= 0)
        p.fillPath(corners, QBrush(cornerColor));
    // The pen is centred on the outline, so half of its width lies outside the shape. Clearing the
    // corners removes that half there, while along the straight sides the image edge cuts it off.
    if (clearCorners) {
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.fillPath(corners, QBrush(Qt::black));
        p.setCompositionMode(mode);
    }
    p.end();
    return image;
}

struct QZVViewDrawDelegate::Private
{
    drawPhotoType drawType = PhotoFit;
    QZVDrawViewRoundedInfo rounded;
    QColor selectedBg = QColor(135, 135, 135);
    QColor selectedText = QColor(255, 255, 255);
    // Held in 16 bits, unlike the frame margins, so values must stay within -32768 to 32767.
    qint16 imageMargins[4] = {0, 0, 0, 0};
    QColor viewBg = QColor(240, 240, 240);
    QColor imageBg = QColor(0, 0, 0);
    bool imageBgShow = false;
    int frameWidth = 0;
    QColor frameColor = QColor(0, 0, 255);
    int frameMargins[4] = {0, 0, 0, 0};
    int hoverFrameWidth = 0;
    QColor hoverFrameColor = QColor(0, 0, 255);
};

QZVViewDrawDelegate::QZVViewDrawDelegate() : d(new Private) {}

QZVViewDrawDelegate::~QZVViewDrawDelegate()
{
    delete d;
}

// The setters only store their value and trigger no repaint.
void QZVViewDrawDelegate::setViewBgColor(QColor color) { d->viewBg = color; }
QColor QZVViewDrawDelegate::getViewBgColor() const { return d->viewBg; }
void QZVViewDrawDelegate::setSelectedBackgroundColor(QColor color) { d->selectedBg = color; }
QColor QZVViewDrawDelegate::getSelectedBackgroundColor() const { return d->selectedBg; }
void QZVViewDrawDelegate::setSelectedTextColor(QColor color) { d->selectedText = color; }
QColor QZVViewDrawDelegate::getSelectedTextColor() const { return d->selectedText; }
void QZVViewDrawDelegate::setFrameWidth(int width) { d->frameWidth = width; }
int QZVViewDrawDelegate::getFrameWidth() const { return d->frameWidth; }

void QZVViewDrawDelegate::setFrameMargins(int left, int top, int right, int bottom)
{
    d->frameMargins[0] = left;
    d->frameMargins[1] = top;
    d->frameMargins[2] = right;
    d->frameMargins[3] = bottom;
}

QMargins QZVViewDrawDelegate::getFrameMargins() const
{
    return QMargins(d->frameMargins[0], d->frameMargins[1], d->frameMargins[2], d->frameMargins[3]);
}

void QZVViewDrawDelegate::setFrameColor(QColor color) { d->frameColor = color; }
QColor QZVViewDrawDelegate::getFrameColor() const { return d->frameColor; }
void QZVViewDrawDelegate::setHoverFrameWidth(int width) { d->hoverFrameWidth = width; }
int QZVViewDrawDelegate::getHoverFrameWidth() const { return d->hoverFrameWidth; }
void QZVViewDrawDelegate::setHoverFrameColor(QColor color) { d->hoverFrameColor = color; }
QColor QZVViewDrawDelegate::getHoverFrameColor() const { return d->hoverFrameColor; }
void QZVViewDrawDelegate::setImageDrawType(drawPhotoType type) { d->drawType = type; }
QZVViewDrawDelegate::drawPhotoType QZVViewDrawDelegate::getImageDrawType() const { return d->drawType; }
void QZVViewDrawDelegate::setImageBgColor(QColor color) { d->imageBg = color; }
QColor QZVViewDrawDelegate::getImageBgColor() const { return d->imageBg; }
void QZVViewDrawDelegate::setImageBgShow(bool show) { d->imageBgShow = show; }
bool QZVViewDrawDelegate::getImageBgIsShow() const { return d->imageBgShow; }
void QZVViewDrawDelegate::setDrawRoundedInfo(QZVDrawViewRoundedInfo info) { d->rounded = info; }
QZVDrawViewRoundedInfo QZVViewDrawDelegate::getDrawRoundedInfo() const { return d->rounded; }

void QZVViewDrawDelegate::setImageMargins(int left, int top, int right, int bottom)
{
    d->imageMargins[0] = qint16(left);
    d->imageMargins[1] = qint16(top);
    d->imageMargins[2] = qint16(right);
    d->imageMargins[3] = qint16(bottom);
}

void QZVViewDrawDelegate::setImageMargins(const QMargins& m)
{
    setImageMargins(m.left(), m.top(), m.right(), m.bottom());
}

QMargins QZVViewDrawDelegate::ImageMargins() const
{
    return QMargins(d->imageMargins[0], d->imageMargins[1], d->imageMargins[2], d->imageMargins[3]);
}

QRect QZVViewDrawDelegate::itemBgRect(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return option.rect;
}

// Positive margins shrink the rectangle: 100x50 at 0,0 with margins 2, 3, 4, 5 becomes 94x42 at
// 2,3. getImgDrawRect does the same with the image margins.
QRect QZVViewDrawDelegate::itemFrameRect(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    QMargins m = getFrameMargins();
    return option.rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
}

QRect QZVViewDrawDelegate::getImgDrawRect(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    QMargins m = ImageMargins();
    return option.rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
}

QColor QZVViewDrawDelegate::itemBgColor(const QModelIndex& index) const
{
    if (!index.isValid() || !index.model())
        return QColor();
    return index.data(Qt::BackgroundRole).value<QBrush>().color();
}

// Selection wins over the colour the model gives for the item.
QColor QZVViewDrawDelegate::currtItemBgColor(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (option.state & QStyle::State_Selected)
        return getSelectedBackgroundColor();
    return itemBgColor(index);
}

// This and the next two are defaults for subclasses to override; they ignore the index.
QColor QZVViewDrawDelegate::getImageBgColorForIndex(const QModelIndex&) const { return getImageBgColor(); }
QColor QZVViewDrawDelegate::getImageFgColorForIndex(const QModelIndex&) const { return QColor(Qt::transparent); }
// Since this is false for every item, DrawItemFrame draws a hover frame only in a subclass that
// overrides it.
bool QZVViewDrawDelegate::isHoverItem(const QModelIndex&) const { return false; }

// The decoration role carries an image value, or a text: a token registered in
// QZVImageRegistry, else a file path. A text is never read as an address.
QImage QZVViewDrawDelegate::getDrawImage(const QModelIndex& index) const
{
    if (!index.isValid() || !index.model())
        return QImage();
    QVariant value = index.data(Qt::DecorationRole);
    if (!value.isValid())
        return QImage();
    // Image types are tested before the text lookup, because whatever is left is turned into a
    // string.
    if (value.userType() == QMetaType::QImage)
        return value.value<QImage>();
    if (value.userType() == QMetaType::QPixmap)
        return value.value<QPixmap>().toImage();
    return QZVImageRegistry::imageFromText(value.toString());
}

// The image has 6r pixels a side and a corner radius of 2r; at pixel ratio 2 that is 3r units with
// radius r. For r = 5 it is 30x30 pixels, in three bands of 10, so the corners lie wholly in the
// outer cells and the middle ones can stretch. r = 0 gives a null image.
QImage QZVViewDrawDelegate::roundedMask(int r, int penWidth, QColor penColor, QColor cornerColor, QColor fillColor,
                                        bool clearCorners)
{
    QImage mask = QZVDrawViewRoundedInfo::createFrameImage(QRect(QPoint(0, 0), QPoint(6 * r - 1, 6 * r - 1)), 2 * r,
                                                           penWidth, penColor, cornerColor, fillColor, clearCorners);
    mask.setDevicePixelRatio(2);
    return mask;
}

// Works in layers: background, image, overlay, then the corner mask. A null pointer for painter,
// image or info draws nothing.
void QZVViewDrawDelegate::drawViewImage(QPainter* painter, QImage* image, QRect rect, drawPhotoType type,
                                        ImageDrawInfo* info)
{
    if (!painter || !image || !info)
        return;
    painter->save();
    // Without the mask, a clip rounds the layers that follow. It replaces the caller's clip, which
    // the restore at the end brings back.
    if (info->radius != 0 && !info->useMask) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect.x(), rect.y(), rect.width(), rect.height()), info->radius, info->radius);
        painter->setClipPath(clip, Qt::ReplaceClip);
        painter->setRenderHints(QPainter::Antialiasing | QPainter::HighQualityAntialiasing, true);
    }
    if (image->isNull()) {
        // An empty image leaves the rectangle untouched here, without overlay or corners, unless
        // fillWhenEmpty asks for them.
        if (!info->fillWhenEmpty) {
            painter->restore();
            return;
        }
        painter->fillRect(rect, info->backgroundColor);
    } else {
        // Changes the caller's image object. width() and height() below still count pixels, hence
        // the halving where logical units are needed.
        image->setDevicePixelRatio(2);
        painter->fillRect(rect, info->backgroundColor);
        const int W = image->width();
        const int H = image->height();
        const int RW = rect.width();
        const int RH = rect.height();
        switch (type) {
        // One image pixel per device pixel on a 2x screen: 200x100 pixels cover 100x50 units from
        // the top left of rect. The target size does not depend on rect.
        case PhotoActualSize:
            QBaseImageDraw::drawImage(*painter, QRect(rect.x(), rect.y(), W / 2, H / 2), QRect(0, 0, W / 2, H / 2),
                                      *image);
            break;
        case PhotoStretch:
            painter->drawImage(QRectF(rect), *image, QRectF(0, 0, W, H));
            break;
        // Keeps the proportions and centres the result: a 400x300 image in a 100x100 rect scales
        // to 100x75 and starts 12 units down.
        case PhotoFit: {
            if (RW <= 0 || RH <= 0)
                break;
            QImage scaled = image->scaled(RW, RH, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            QRect target(rect.x() + (RW - scaled.width()) / 2, rect.y() + (RH - scaled.height()) / 2, scaled.width(),
                         scaled.height());
            painter->drawImage(QRectF(target), scaled, QRectF(0, 0, scaled.width(), scaled.height()));
            break;
        }
        case PhotoCrop: {
            // The sizes are divisors below, so an empty rect must leave here.
            if (RW <= 0 || RH <= 0)
                break;
            // Logical image size in 64 bits, so that the products with the rect's sides cannot
            // overflow.
            const qint64 w2 = W / 2;
            const qint64 h2 = H / 2;
            QRect source;
            // Compares proportions without dividing. An image that is taller than the rect, in
            // proportion, loses rows at top and bottom; otherwise columns go at both sides. A
            // 400x200 pixel image is 200x100 units; in a 100x100 rect 10000 is not above 20000, so
            // sw is 100 and the source starts at x = 50.
            if (h2 * RW > w2 * RH) {
                const qint64 sh = w2 * RH / RW;
                source = QRect(0, int((h2 - sh) / 2), int(w2), int(sh));
            } else {
                const qint64 sw = h2 * RW / RH;
                source = QRect(int((w2 - sw) / 2), 0, int(sw), int(h2));
            }
            QBaseImageDraw::drawImage(*painter, rect, source, *image);
            break;
        }
        default:
            break;
        }
    }
    // Lies over the image, or over the plain background of an empty one; the default transparent
    // colour changes nothing.
    painter->fillRect(rect, info->overlayColor);
    // Has to come last, as the mask hides the square corners of all layers under cornerColor. That
    // looks rounded only if cornerColor matches the surroundings.
    if (info->radius != 0 && info->useMask) {
        QImage mask = roundedMask(info->radius, 0, Qt::transparent, info->cornerColor, Qt::transparent, false);
        QBaseImageDraw::drawBtnImageBg(*painter, rect, mask, true);
    }
    painter->restore();
}

// Fills the item rectangle with the view colours, then puts the item's own colour on top, as a
// plain or clipped fill here or as a mask in drawItemRounded. The two conditions are exact
// opposites, so the item colour is painted once.
void QZVViewDrawDelegate::DrawBackground(QPainter* painter, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    if (!painter || !index.isValid())
        return;
    QRect r = itemBgRect(option, index);
    QZVDrawViewRoundedInfo info = getDrawRoundedInfo();
    painter->fillRect(r, getViewBgColor());
    // An opaque colour, such as the default, covers the view colour completely; only a translucent
    // one lets it show. Both fills come before the clip, so they remain visible in the corners.
    painter->fillRect(r, info.color);
    painter->save();
    if (info.radius != 0 && !info.itemMask) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(r.x(), r.y(), r.width(), r.height()), info.radius, info.radius);
        painter->setClipPath(clip, Qt::ReplaceClip);
        painter->setRenderHint(QPainter::Antialiasing, true);
    }
    if (info.radius == 0 || !info.itemMask)
        painter->fillRect(r, currtItemBgColor(option, index));
    painter->restore();
    drawItemRounded(painter, option, index);
}

void QZVViewDrawDelegate::drawItemRounded(QPainter* painter, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    if (!painter || !index.isValid())
        return;
    QZVDrawViewRoundedInfo info = getDrawRoundedInfo();
    if (info.radius == 0 || !info.itemMask)
        return;
    // One image carries both parts: the item colour inside the shape and info.color in the
    // corners.
    QImage mask = roundedMask(info.radius, 0, Qt::transparent, info.color, currtItemBgColor(option, index), false);
    QBaseImageDraw::drawBtnImageBg(*painter, itemBgRect(option, index), mask, true);
}

// Draws one frame at most, as a stretched outline image when items are rounded and as four filled
// bars otherwise. The radius is that of the item background, so the two curves match when their
// rectangles do.
void QZVViewDrawDelegate::DrawItemFrame(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    if (!painter || !index.isValid())
        return;
    painter->save();
    const QRect F = itemFrameRect(option, index);
    const int r = getDrawRoundedInfo().radius;
    const bool selected = option.state & QStyle::State_Selected;
    const int fw = getFrameWidth();
    const int hw = getHoverFrameWidth();
    int width = 0;
    QColor color;
    // A selected item with a frame width of 0 is not finished here; it can still get the hover
    // frame.
    if (selected && fw > 0) {
        width = fw;
        color = getFrameColor();
    } else if (hw > 0 && isHoverItem(index)) {
        width = hw;
        color = getHoverFrameColor();
    }
    if (width > 0) {
        if (r != 0) {
            // Half of the pen is lost outside the shape and two pixels make one unit, hence the
            // factor 4: width 2 gives a pen of 8 pixels, 4 of them visible, which is 2 units. The
            // corner colour has no effect, because corners are not filled when there is a pen.
            QImage outline = roundedMask(r, width * 4, color, QColor(65, 64, 63), Qt::transparent, true);
            QBaseImageDraw::drawBtnImageBg(*painter, F, outline, true);
        } else {
            // right() and bottom() are the last column and row inside a QRect, hence the shifts by
            // 1. For a 100x50 frame at 0,0 and width 2 the bars cover rows 0-1 and 48-49 and
            // columns 0-1 and 98-99.
            painter->fillRect(QRect(QPoint(F.left(), F.top()), QPoint(F.right(), F.top() + width - 1)), color);
            painter->fillRect(QRect(QPoint(F.left(), F.top()), QPoint(F.left() + width - 1, F.bottom())), color);
            painter->fillRect(QRect(QPoint(F.right() + 1 - width, F.top()), QPoint(F.right(), F.bottom())), color);
            painter->fillRect(QRect(QPoint(F.left(), F.bottom() + 1 - width), QPoint(F.right(), F.bottom())), color);
        }
    }
    painter->restore();
}
