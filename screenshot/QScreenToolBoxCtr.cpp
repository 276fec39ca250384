/*
 * Keeps the current tool state in m_pro and converts it to and from the style of a drawn item.
 * Selecting an item reads its style into m_pro and sends the result to the UI; onRefreshItemData
 * goes the other way and writes m_pro to the selected item. Sizes are stored as steps from 0 to 3,
 * and the pixel width is looked up again whenever the kind changes.
 */
#include "QScreenToolBoxCtr.h"

#include "QZVBaseGraphicsItem.h"
#include "QZVGraphicsTextItem.h"

namespace {
// Gives null for a null item or one of neither class, so callers test the result before they use a
// style.
QZVGraphicsPaintObject* styledItem(QGraphicsItem* item)
{
    if (auto text = dynamic_cast<QZVGraphicsTextItem*>(item))
        return text;
    return dynamic_cast<QZVBaseGraphicsItem*>(item);
}
} // namespace

QScreenToolBoxCtr::QScreenToolBoxCtr(QObject* parent)
    : QZVScreenDrawProEditorCtrl(parent)
{
    // Lets the type travel by name through the meta-object system, as queued signal connections
    // need.
    qRegisterMetaType<ScreenDrawPro>("ScreenDrawPro");
}

int QScreenToolBoxCtr::getDrawSize(SCSzieType step, int kind)
{
    static const int eraser[4] = {16, 18, 20, 24};
    static const int arrow[4] = {12, 16, 20, 24};
    static const int marker[4] = {10, 14, 18, 22};
    static const int other[4] = {2, 4, 8, 12};
    // Clamps the step so that it cannot index outside the tables: -2 becomes 0 and 7 becomes 3.
    const int i = qBound(0, int(step), 3);
    switch (kind) {
    case QZVItemKind::Eraser: return eraser[i];
    case QZVItemKind::ArrowLine:
    case QZVItemKind::SortTag: return arrow[i];
    case QZVItemKind::Marker: return marker[i];
    default: return other[i];
    }
}

SCSzieType QScreenToolBoxCtr::getSizeType(int width, int kind)
{
    // The kind must be the one the width was made for: 12 is step 0 for ArrowLine but step 3 for a
    // kind in the default table. A result of 0 can mean either the smallest step or no match, as
    // with 15.
    for (int step = 0; step < 4; ++step) {
        if (getDrawSize(step, kind) == width)
            return step;
    }
    return 0;
}

void QScreenToolBoxCtr::getShotStyleInfo(QZVScreenShotStyleInfo& style, const ScreenDrawPro& pro, int kind)
{
    style.penColor = pro.drawColor;
    style.selectColor = QColor(33, 242, 215, 255);
    style.textColor = pro.drawColor;
    // Derived from the step and the kind; pro.drawSize is not read here.
    style.penWidth = getDrawSize(pro.drawSizeType, kind);
    style.fontSize = pro.fontSize;
    if (kind == QZVItemKind::SortTag) {
        const QRgb c = pro.drawColor.rgb();
        // An exact match on three colours, which get black text; other colours get white. Both
        // rgb() and qRgb() give full alpha, so the transparency of drawColor does not matter.
        const bool light = c == qRgb(254, 254, 4) || c == qRgb(0, 254, 0) || c == qRgb(255, 255, 255);
        style.textColor = light ? QColor(0, 0, 0) : QColor(255, 255, 255);
    }
}

void QScreenToolBoxCtr::getShotStyleInfo(QZVScreenShotStyleInfo& style, int kind)
{
    getShotStyleInfo(style, m_pro, kind);
}

void QScreenToolBoxCtr::InitDrawEditorCtrl()
{
    QZVScreenDrawProEditorCtrl::InitDrawEditorCtrl();
    m_pro = ScreenDrawPro();
}

void QScreenToolBoxCtr::setDrawSizeType(SCSzieType step)
{
    m_pro.drawSizeType = step;
    m_pro.drawSize = getDrawSize(step, m_curShapeType);
}

void QScreenToolBoxCtr::setRowsFor(int kind)
{
    m_pro.showDrawSize = kind != QZVItemKind::Text;
    m_pro.showDrawColor = kind != QZVItemKind::Eraser;
    m_pro.showFontSize = kind == QZVItemKind::Text;
}

void QScreenToolBoxCtr::refreshSynchrUi(QGraphicsItem* item, ScreenDrawPro& out)
{
    if (!item)
        return;
    const int kind = item->type();
    out.shapeType = kind;
    QZVGraphicsPaintObject* obj = styledItem(item);
    if (!obj)
        return;
    const QZVScreenShotStyleInfo style = obj->styleInfo();
    setRowsFor(kind);
    if (kind == QZVItemKind::Text) {
        out.fontSize = style.fontSize;
        out.drawColor = style.penColor;
        return;
    }
    out.drawSize = style.penWidth;
    out.drawSizeType = getSizeType(style.penWidth, kind);
    // An eraser has no colour row, so the colour chosen earlier is kept for the next tool.
    if (kind != QZVItemKind::Eraser)
        out.drawColor = style.penColor;
}

void QScreenToolBoxCtr::setCurSelectItme(QGraphicsItem* item)
{
    m_curItem = item;
    // Sent before m_pro is updated, so a listener that reads the state here still gets the
    // previous style.
    emit emitHaveSelectItem(item != nullptr);
    if (!item)
        return;
    m_curShapeType = item->type();
    refreshSynchrUi(item, m_pro);
    emit emitRefreshProUI(m_pro);
}

void QScreenToolBoxCtr::OnSelectShapeChanged(int type)
{
    // Selecting an item also sets m_curShapeType, so picking that item's own kind changes nothing
    // and keeps it selected.
    if (type == m_curShapeType)
        return;
    m_curShapeType = type;
    // Later style changes are then meant for new drawing, and onRefreshItemData leaves the old
    // item alone.
    m_curItem = nullptr;
    m_pro.shapeType = type;
    // The step stays and its width follows the kind: step 2 is 20 for Eraser and 18 for Marker.
    m_pro.drawSize = getDrawSize(m_pro.drawSizeType, type);
    setRowsFor(type);
    emit emitRefreshProUI(m_pro);
}

void QScreenToolBoxCtr::sychrInfoToItem(ScreenDrawPro pro, QGraphicsItem* item)
{
    QZVGraphicsPaintObject* obj = styledItem(item);
    if (!obj)
        return;
    // Starts from the item's present style so that fields getShotStyleInfo does not write are
    // preserved.
    QZVScreenShotStyleInfo style = obj->styleInfo();
    getShotStyleInfo(style, pro, item->type());
    obj->setStyleInfo(style);
}

void QScreenToolBoxCtr::onRefreshItemData()
{
    if (!m_curItem)
        return;
    sychrInfoToItem(m_pro, m_curItem);
    m_curItem->update();
}

// Unlike onRefreshItemData, this takes the state from the caller and makes it the current one. It
// emits no signal, so the caller has to bring the rows up to date. A null item leaves m_pro
// unchanged.
void QScreenToolBoxCtr::refreshItemData(QGraphicsItem* item, const ScreenDrawPro& pro)
{
    if (!item)
        return;
    sychrInfoToItem(pro, item);
    m_pro = pro;
    item->update();
}

#include "moc_QScreenToolBoxCtr.cpp"
