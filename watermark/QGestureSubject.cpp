/*
 * Turns the text and image watermark records into editor items, measured as fractions of the video
 * size, and writes edits back into the same records. When a page changes a record,
 * OnUpdateItemGeometry places it by its alignment and announces the new item. When the editor
 * changes an item, updateItem stores position, angle and scale and sets the alignment to -1, so
 * later updates keep the dragged position. The records are held by plain pointer and not deleted
 * here, so they must stay alive while set.
 */
#include "QGestureSubject.h"

#include "VRSettings.h"

#include <QFileInfo>

#include <cmath>

namespace {

// A record written by hand or by an older version may hold zero sizes; such
// a divisor leaves the record as it was rather than storing inf or NaN.
bool subjectDivisorOk(double d)
{
    // Both tests are needed: NaN compares unequal to 0, so the first alone would let it pass.
    return d != 0.0 && std::isfinite(d);
}

// Carries no owner, which is how receivers recognise that there is no record behind it.
GestureItem subjectEmptyItem()
{
    GestureItem item;
    item.contentScale = QPointF(100.0, 100.0);
    item.bRotatable = true;
    return item;
}

} // namespace

QGestureSubject::QGestureSubject(QObject* parent) : QBaseGestureSubject(parent) {}
QGestureSubject::~QGestureSubject() = default;

void QGestureSubject::SetVideoSize(QSize size)
{
    SetVideoSize(size.width(), size.height());
}

void QGestureSubject::SetVideoSize(int width, int height)
{
    m_nVideoWidth = width;
    m_nVideoHeight = height;
    // Emitted after both fields are stored, because listeners read the size back through the
    // getters.
    emit emitResolutionChange();
}

void QGestureSubject::SetWatermarkTextSetting(WatermarkTextSetting* setting)
{
    m_pText = setting;
    if (m_pText && !m_pText->strText.isEmpty()) {
        OnUpdateItemGeometry(true);
        OnUpdateItemRotate(true);
    }
}

void QGestureSubject::SetWatermarkImageSetting(WatermarkImageSetting* setting)
{
    m_pImage = setting;
    // A missing file or an empty path keeps the record but announces nothing.
    if (m_pImage && !m_pImage->strImagePath.isEmpty() && QFileInfo::exists(m_pImage->strImagePath)) {
        OnUpdateItemGeometry(false);
        emit emitUptateItemRotate(CreateImageItem());
    }
}

// A tiled watermark is not offered as an item that can be moved.
bool QGestureSubject::textEligible() const
{
    return m_pText && !m_pText->strText.isEmpty() && !m_pText->bTiled;
}

// The file is looked up on each call, so an image deleted in the meantime drops out.
bool QGestureSubject::imageEligible() const
{
    return m_pImage && !m_pImage->strImagePath.isEmpty() && QFileInfo::exists(m_pImage->strImagePath) &&
           !m_pImage->bTiled;
}

GestureItem QGestureSubject::CreateTextItem()
{
    GestureItem item = subjectEmptyItem();
    if (!m_pText)
        return item;
    const WatermarkTextSetting& s = *m_pText;
    item.x = s.dPosX;
    item.y = s.dPosY;
    // Margins count on both sides. With margin 10, width 180, scale 150 and a 1920 wide video,
    // this is 200 * 1.5 / 1920 = 0.15625. Without a video size the width keeps its default.
    if (m_nVideoWidth > 0)
        item.width = (2.0 * s.nMarginH + s.nWidth) * s.dScaleX / 100.0 / m_nVideoWidth;
    if (m_nVideoHeight > 0)
        item.height = s.nHeight * s.dScaleY / 100.0 / m_nVideoHeight;
    item.angle = s.nAngle;
    item.pOwner = m_pText;
    item.bTextType = true;
    item.bKeepRatio = true;
    return item;
}

GestureItem QGestureSubject::CreateImageItem()
{
    GestureItem item = subjectEmptyItem();
    if (!m_pImage)
        return item;
    const WatermarkImageSetting& s = *m_pImage;
    item.x = s.dPosX;
    item.y = s.dPosY;
    // One dScale serves both axes here, while text has a scale for each.
    if (m_nVideoWidth > 0)
        item.width = s.nWidth * s.dScale / 100.0 / m_nVideoWidth;
    if (m_nVideoHeight > 0)
        item.height = s.nHeight * s.dScale / 100.0 / m_nVideoHeight;
    item.angle = s.setting.angle;
    item.pOwner = m_pImage;
    item.bTextType = false;
    item.bKeepRatio = true;
    return item;
}

void QGestureSubject::CalcNewPos(bool bText)
{
    int align = -1;
    double W = 0;
    double H = 0;
    if (bText) {
        if (!m_pText)
            return;
        align = m_pText->nAlign;
        // Text sizes round half up, so 100.5 becomes 101; the image sizes below are cut, so 100.9
        // becomes 100.
        W = std::trunc((2.0 * m_pText->nMarginH + m_pText->nWidth) * m_pText->dScaleX / 100.0 + 0.5);
        H = std::trunc(m_pText->nHeight * m_pText->dScaleY / 100.0 + 0.5);
    } else {
        if (!m_pImage)
            return;
        align = m_pImage->nAlign;
        W = std::trunc(m_pImage->nWidth * m_pImage->dScale / 100.0);
        H = std::trunc(m_pImage->nHeight * m_pImage->dScale / 100.0);
    }
    // A negative alignment means a free position, which must not be overwritten.
    if (align < 0)
        return;
    const double VW = m_nVideoWidth;
    const double VH = m_nVideoHeight;
    if (!subjectDivisorOk(VW) || !subjectDivisorOk(VH))
        return;
    double x = 0;
    double y = 0;
    if (align <= 8) {
        // Cells run row by row from the top left. Alignment 5 is column 2, row 1: the right edge,
        // centred vertically. With W 480 and VW 1920, x is 1 - 0.25 = 0.75.
        const int col = align % 3;
        const int row = align / 3;
        x = col == 0 ? 0.0 : col == 1 ? 0.5 - W / (2 * VW) : 1.0 - W / VW;
        y = row == 0 ? 0.0 : row == 1 ? 0.5 - H / (2 * VH) : 1.0 - H / VH;
    }
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    if (bText) {
        m_pText->dPosX = x;
        m_pText->dPosY = y;
    } else {
        m_pImage->dPosX = x;
        m_pImage->dPosY = y;
    }
}

// Returns false only when neither record is set; true can still come with nothing appended.
bool QGestureSubject::getPlayTimeItem(QList<GestureItem>& items)
{
    if (!m_pText && !m_pImage)
        return false;
    if (textEligible())
        items.append(CreateTextItem());
    if (imageEligible())
        items.append(CreateImageItem());
    return true;
}

bool QGestureSubject::getAllItem(QList<GestureItem>&)
{
    return true;
}

bool QGestureSubject::setSelectItem(GestureItem item)
{
    // An item without an owner means the selection was cleared, and no signal is raised for that.
    if (item.pOwner)
        emit emitSelectItem(item.bTextType);
    return true;
}

bool QGestureSubject::setAllItemUnselect()
{
    return true;
}

bool QGestureSubject::updateItem(GestureItem item)
{
    if (!item.pOwner)
        return false;
    if (item.bTextType) {
        if (!m_pText)
            return false;
        WatermarkTextSetting& s = *m_pText;
        s.dPosX = item.x;
        s.dPosY = item.y;
        s.nAngle = item.angle;
        const double boxW = 2.0 * s.nMarginH + s.nWidth;
        // Inverse of CreateTextItem: 1920 * 0.15625 * 100 / 200 gives scale 150 again. A zero
        // divisor yields inf or NaN in floating point, which the checks below discard, keeping the
        // old scale.
        const double sx = m_nVideoWidth * item.width * 100.0 / boxW;
        const double sy = m_nVideoHeight * item.height * 100.0 / s.nHeight;
        if (subjectDivisorOk(boxW) && std::isfinite(sx))
            s.dScaleX = sx;
        if (subjectDivisorOk(s.nHeight) && std::isfinite(sy))
            s.dScaleY = sy;
        // Without this the next OnUpdateItemGeometry would snap the item back to its grid cell.
        s.nAlign = -1;
        emit emitOperateItem(true);
        return true;
    }
    if (!m_pImage)
        return false;
    WatermarkImageSetting& s = *m_pImage;
    s.dPosX = item.x;
    s.dPosY = item.y;
    s.setting.angle = item.angle;
    // The scale comes from the width alone; item.height is not used, as the image has a single
    // scale.
    const double scale = m_nVideoWidth * item.width * 100.0 / s.nWidth;
    if (subjectDivisorOk(s.nWidth) && std::isfinite(scale))
        s.dScale = scale;
    s.nAlign = -1;
    emit emitOperateItem(false);
    return true;
}

bool QGestureSubject::deleteSelected()
{
    return true;
}

bool QGestureSubject::endUpdataItem()
{
    QList<GestureItem> items;
    getPlayTimeItem(items);
    if (!items.isEmpty())
        emit emitOperateEnd(items.first().bTextType);
    return true;
}

// Sends a list of one item, or nothing at all if the record cannot be edited.
void QGestureSubject::OnBlockSelectChange(bool bTextType)
{
    if (bTextType ? textEligible() : imageEligible())
        emit emitItemSelectChanged(QList<GestureItem>{ bTextType ? CreateTextItem() : CreateImageItem() });
}

void QGestureSubject::OnUpdateItemGeometry(bool bTextType)
{
    if (bTextType ? !m_pText : !m_pImage)
        return;
    if (!(bTextType ? textEligible() : imageEligible())) {
        // The empty list makes the edit window clear its items, for example once tiling is
        // switched on.
        emit emitItemSelectChanged(QList<GestureItem>());
        return;
    }
    const int align = bTextType ? m_pText->nAlign : m_pImage->nAlign;
    if (align >= 0)
        CalcNewPos(bTextType);
    emit emitUptateItemGeometry(bTextType ? CreateTextItem() : CreateImageItem());
}

// With no record the created item has no owner, and QGestureEditWindow drops it.
void QGestureSubject::OnUpdateItemRotate(bool bTextType)
{
    emit emitUptateItemRotate(bTextType ? CreateTextItem() : CreateImageItem());
}

#include "moc_QGestureSubject.cpp"
