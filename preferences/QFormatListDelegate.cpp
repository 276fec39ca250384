/*
 * Paints the parts of a format row: a rounded tile with an icon, the title, and the controls of
 * the selected row. Colours come from the delegate for a selected row and from the model's roles
 * otherwise, while the icon paths come from the record behind the row. Painter changes are kept
 * between save and restore so that they don't leak into the next part.
 */
#include "QFormatListDelegate.h"

#include "QBaseDetailsModel.h"
#include "QIAnyUtil.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

// The row record of the chunk role (a pointer variant, converted when needed).
IBaseChunk* formatListRow(const QModelIndex& index)
{
    return zvChunkFromVariant(index.data(ChunkRole));
}

} // namespace

QFormatListDelegate::QFormatListDelegate(QObject* parent)
    : QBaseIconListDelegate(parent)
{
}

void QFormatListDelegate::drawImage(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    if (!painter || !index.isValid() || !index.model())
        return;
    IBaseChunk* row = formatListRow(index);
    if (!row)
        return;
    painter->save();
    QColor colour;
    std::string path;
    // Selection wins over hover: a hovered row takes the "SelectedIcon" picture but keeps the
    // model's background colour.
    if (option.state & QStyle::State_Selected) {
        colour = getSelectedBgColor();
        path = row->getStringValue("SelectedIcon");
    } else {
        colour = index.data(Qt::BackgroundRole).value<QBrush>().color();
        path = row->getStringValue(index.row() == hoverRow() ? "SelectedIcon" : "NormarIcon");
    }
    const QRect r = option.rect;
    // Black goes under the whole rectangle first and stays visible in the corners outside the
    // tile's radius of 4.
    painter->fillRect(r, QColor(0, 0, 0, 255));
    painter->setRenderHint(QPainter::Antialiasing, true);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(r), 4, 4, Qt::AbsoluteSize);
    painter->fillPath(tile, QBrush(colour, Qt::SolidPattern));
    QImage image;
    // The file is read on each paint. With an empty path or a failed load the tile is left without
    // an icon.
    if (!path.empty() && image.load(QString::fromStdString(path))) {
        image.setDevicePixelRatio(2);
        const QMargins m = ImageMargins();
        const QRect area = r.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
        const QRect target = QIAnyUtil::CalcDrawRect(area, image.size());
        painter->drawImage(target, image, image.rect());
    }
    painter->restore();
}

void QFormatListDelegate::drawItemText(QPainter* painter, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const
{
    if (!painter || !index.isValid() || !index.model())
        return;
    painter->save();
    painter->setPen((option.state & QStyle::State_Selected)
                        ? getSelectTextColor()
                        : index.data(Qt::ForegroundRole).value<QBrush>().color());
    const int left = drawTextMargins().left();
    const QRect r = option.rect;
    // The width shrinks by the same margin that moves the left edge, so the right edge stays: x
    // 10, width 200 and margin 12 give x 22, width 188.
    painter->drawText(QRect(r.x() + left, r.y(), r.width() - left, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
}

void QFormatListDelegate::drawControl(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    // Other rows get no controls painted.
    if (option.state & QStyle::State_Selected)
        QBaseIconListDelegate::drawControl(painter, option, index);
}

#include "moc_QFormatListDelegate.cpp"
