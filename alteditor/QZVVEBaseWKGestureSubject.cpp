/*
 * Translates between stored watermark settings and the gesture items a user moves and resizes.
 * fillItem copies settings into an item and setWatermarkData copies an edited item back, so the
 * two must agree on which field maps to which. Changes are made by fetching the whole
 * QVEWatermarkInfo, editing it and storing it again. Listing functions collect the kinds that have
 * content, while updatedWatermarkInfoUi announces just one of the text-image and image-data kinds,
 * chosen by bTextImageSelected.
 */
#include "QZVVEBaseWKGestureSubject.h"

QZVVEBaseWKGestureSubject::QZVVEBaseWKGestureSubject(QObject* parent)
    : QBaseGestureSubject(parent), QVEWatermarkControl(nullptr)
{
}

void QZVVEBaseWKGestureSubject::setPlayPreviewWH(int w, int h)
{
    m_previewW = w;
    m_previewH = h;
    // Emitted on every call, even when the size has not changed.
    emit emitResolutionChange();
}

// The content checks come before any write, so a false result leaves the item untouched. An
// unknown kind returns true, also without touching it.
bool QZVVEBaseWKGestureSubject::fillItem(GestureItem& item, int kind, bool setKind)
{
    const QVEWatermarkInfo wk = getWatermarkInfo();
    switch (kind) {
    case ImageItem: {
        const QVEImageWatermarkInfo& p = wk.image;
        if (p.strPath.isEmpty())
            return false;
        item.x = p.dX;
        item.y = p.dY;
        item.width = p.dW;
        item.height = p.dH;
        item.bTextType = false;
        item.bRotatable = false;
        break;
    }
    case TextItem: {
        const QVETextWatermarkInfo& p = wk.text;
        if (p.strText.isEmpty())
            return false;
        item.x = p.dX;
        item.y = p.dY;
        // A text's box is its measured size; its stretch travels separately in contentScale.
        item.width = p.dMeasuredW;
        item.height = p.dMeasuredH;
        item.contentScale = QPointF(p.dScaleX, p.dScaleY);
        item.bTextType = true;
        item.bRotatable = false;
        break;
    }
    case TextImageItem: {
        const QVETextWatermarkInfo& p = wk.textImage.text;
        // A tiled mark gives no item, so it cannot be picked or dragged; the image-data case does
        // the same.
        if (p.strText.isEmpty() || wk.textImage.tiled.bTiled)
            return false;
        item.x = p.dX;
        item.y = p.dY;
        item.width = p.dMeasuredW;
        item.height = p.dMeasuredH;
        item.contentScale = QPointF(p.dScaleX, p.dScaleY);
        item.angle = p.nAngle;
        item.bTextType = true;
        item.bRotatable = true;
        item.bKeepRatio = true;
        break;
    }
    case ImageDataItem: {
        const QVEImageWatermarkInfo& p = wk.imageData.image;
        if (p.strPath.isEmpty() || wk.imageData.tiled.bTiled)
            return false;
        item.x = p.dX;
        item.y = p.dY;
        item.width = p.dW;
        item.height = p.dH;
        item.contentScale = QPointF(p.dScaleX, p.dScaleY);
        item.angle = p.nAngle;
        item.bTextType = true;
        item.bRotatable = true;
        item.bKeepRatio = true;
        break;
    }
    default:
        return true;
    }
    // setSelectItem refuses an item without an owner, so this pointer marks the item as filled
    // here.
    item.pOwner = static_cast<QBaseGestureSubject*>(this);
    // The bool overload passes false, so the item's type stays whatever its caller had set.
    if (setKind)
        item.type = kind;
    return true;
}

bool QZVVEBaseWKGestureSubject::getWatermarkItem(GestureItem& item, waterType kind)
{
    return fillItem(item, int(kind), true);
}

bool QZVVEBaseWKGestureSubject::getWatermarkItem(GestureItem& item, bool isImage)
{
    return fillItem(item, isImage ? ImageItem : TextItem, false);
}

bool QZVVEBaseWKGestureSubject::getPlayTimeItem(QList<GestureItem>& items)
{
    // One item walks through the kinds, so a field a kind leaves alone keeps
    // what the kind before it set.
    GestureItem item;
    // Relies on the kinds having consecutive values. A value in between without a case in fillItem
    // would return true and append a copy of the previous item.
    for (int kind = ImageItem; kind <= ImageDataItem; ++kind)
        if (getWatermarkItem(item, waterType(kind)))
            items.append(item);
    return true;
}

bool QZVVEBaseWKGestureSubject::getAllItem(QList<GestureItem>& items)
{
    return getPlayTimeItem(items);
}

void QZVVEBaseWKGestureSubject::updatedWatermarkInfoUi()
{
    QList<GestureItem> list;
    // One item is reused, and nothing here clears bKeepRatio once it is set, so the kind that sets
    // it must come after image and text.
    GestureItem item;
    if (getWatermarkItem(item, ImageItem))
        list.append(item);
    if (getWatermarkItem(item, TextItem))
        list.append(item);
    const bool textImage = getWatermarkInfo().bTextImageSelected;
    if (getWatermarkItem(item, textImage ? TextImageItem : ImageDataItem))
        list.append(item);
    emit emitItemSelectChanged(list);
}

bool QZVVEBaseWKGestureSubject::setSelectItem(GestureItem item)
{
    if (!item.pOwner)
        return false;
    // Only these two kinds share the selection flag; selecting a plain image or text item changes
    // no settings.
    if (item.type == TextImageItem || item.type == ImageDataItem) {
        QVEWatermarkInfo wk = getWatermarkInfo();
        wk.bTextImageSelected = item.type == TextImageItem;
        setWatermarkInfo(wk);
    }
    return true;
}

bool QZVVEBaseWKGestureSubject::updateItem(GestureItem item)
{
    setWatermarkData(item);
    return true;
}

void QZVVEBaseWKGestureSubject::setWatermarkData(GestureItem& item)
{
    QVEWatermarkInfo wk = getWatermarkInfo();
    switch (item.type) {
    case ImageItem:
        wk.image.dX = item.x;
        wk.image.dY = item.y;
        wk.image.dW = item.width;
        wk.image.dH = item.height;
        break;
    case TextItem:
        // These are the fields fillItem reads, so an item that is filled and written back unedited
        // leaves the text's settings the same.
        wk.text.dX = item.x;
        wk.text.dY = item.y;
        wk.text.dMeasuredW = item.width;
        wk.text.dMeasuredH = item.height;
        wk.text.dScaleX = item.contentScale.x();
        wk.text.dScaleY = item.contentScale.y();
        break;
    case TextImageItem: {
        QVETextWatermarkInfo& p = wk.textImage.text;
        p.dX = item.x;
        p.dY = item.y;
        p.dMeasuredW = item.width;
        p.dMeasuredH = item.height;
        p.dScaleX = item.contentScale.x();
        p.dScaleY = item.contentScale.y();
        p.nAngle = item.angle;
        // Any write-back replaces the stored alignment with -1, even if the position did not
        // change.
        p.nAlignment = -1;
        break;
    }
    case ImageDataItem: {
        QVEImageWatermarkInfo& p = wk.imageData.image;
        p.dX = item.x;
        p.dY = item.y;
        p.dW = item.width;
        p.dH = item.height;
        p.dScaleX = item.contentScale.x();
        p.dScaleY = item.contentScale.y();
        p.nAngle = item.angle;
        p.nAlignment = -1;
        break;
    }
    default:
        break;
    }
    // Runs for an unknown type too, storing the settings back unchanged.
    setWatermarkInfo(wk);
}

#include "moc_QZVVEBaseWKGestureSubject.cpp"
