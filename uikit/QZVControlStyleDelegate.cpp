/*
 * Lays out, paints and hit-tests the widgets shown inside table cells. The widgets come from a
 * group looked up by column, while the row's chunk supplies an attribute set for each, so the same
 * widget can look different from row to row. Painting and mouse handling both take their
 * rectangles from layoutRow(), which keeps the clickable area on the painted one. The hover row,
 * mouse position and button state are read from and stored through the base class and so carry
 * over from one event to the next.
 */
#include "QZVControlStyleDelegate.h"

#include "IBaseChunk.h"
#include "QChunkControl.h"
#include "QDelegateControl.h"
#include "QZVStyleButton.h"
#include "ZvDelegateParts.h"

#include <QPainter>
#include <QStyleOptionProgressBar>
#include <QToolTip>

QZVControlStyleDelegate::QZVControlStyleDelegate(QObject* parent) : QZVBaseStyleDelegate(parent) {}

QZVControlStyleDelegate::~QZVControlStyleDelegate() = default;

QList<QZVControlStyleDelegate::PlacedWidget> QZVControlStyleDelegate::layoutRow(IBaseChunk* chunk,
                                                                                QDelegateControl* group,
                                                                                const QRect& cell, int row,
                                                                                int* sumOut) const
{
    QList<PlacedWidget> placed;
    // Zeroed before the early returns, so the caller gets a defined sum on each path.
    if (sumOut)
        *sumOut = 0;
    if (!chunk || !group)
        return placed;
    QChunkControl* controls = chunk->getChunkControl();
    const QList<QWidget*>& widgets = group->getDrawWidgetList();
    const int s = group->drawSpacing();
    int visible = 0;
    int sum = 0;
    for (QWidget* w : widgets) {
        // A null list entry, or a widget without attributes in this row, takes no room, just like
        // a hidden one.
        ControlAttribute* a = w ? controls->getControlAttribute(w) : nullptr;
        // Hover-only widgets count here on every row, so the start of a centred or right-aligned
        // block does not move with the hover.
        if (a && !a->hidden) {
            ++visible;
            sum += w->width();
        }
    }
    if (sumOut)
        *sumOut = sum;
    // Also keeps the next step from running with visible at 0, where the spacing term would be
    // negative.
    if (sum == 0)
        return placed;
    const int total = sum + (visible - 1) * s;
    const int cellW = cell.width();
    const int cellH = cell.height();
    const Qt::Alignment align = group->drawAlignment();
    int k = 0;
    int used = 0;
    for (QWidget* w : widgets) {
        ControlAttribute* a = w ? controls->getControlAttribute(w) : nullptr;
        if (!a || a->hidden)
            continue;
        // Leaves k and used alone, so the widgets after this one move up into its place.
        if (a->hoverOnly && row != hoverRow())
            continue;
        int x;
        // Either centre flag picks this branch, ahead of AlignRight. Two 20-pixel widgets with
        // spacing 4 in a 100-pixel cell: total is 44, the block starts at (100 - 44 + 1) / 2 = 28,
        // and the second widget sits at 28 + 20 + 4 = 52.
        if (align & (Qt::AlignHCenter | Qt::AlignVCenter))
            x = (cellW - total + 1) / 2 + used + k * s;
        else if (align & Qt::AlignRight)
            x = cellW - total + 1 + used + k * s;
        else
            x = used + k * s;
        // Negative for a widget taller than the cell, which then sticks out above and below: (20 -
        // 30) / 2 = -5.
        int y = (cellH - w->height()) / 2;
        ++k;
        used += w->width();
        if (a->type == ControlButton) {
            auto* button = qobject_cast<QZVStyleButton*>(w);
            // The button's own offset moves that button alone, since later widgets are placed from
            // used and k and not from x.
            if (button && button->getTableViewPosEnable()) {
                x += button->getPos().x();
                y += button->getPos().y();
            }
        }
        placed.append({w, a, QRect(cell.left() + x, cell.top() + y, w->width(), w->height())});
    }
    return placed;
}

void QZVControlStyleDelegate::drawControl(QPainter* painter, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    if (!painter || !index.isValid())
        return;
    IBaseChunk* chunk = chunkFromIndex(index);
    QDelegateControl* group = columnWidget(index.column());
    if (!chunk || !group || group->customDraw() || (group->hoverShow() && index.row() != hoverRow())
        || group->count() == 0)
        return;
    // The cell's edit value doubles as its enabled flag. A model that returns nothing for EditRole
    // gives false, and the buttons are then painted as disabled.
    const bool cellEnabled = index.data(Qt::EditRole).toBool();
    const bool selected = option.state & QStyle::State_Selected;
    for (const PlacedWidget& p : layoutRow(chunk, group, option.rect, index.row())) {
        if (p.attribute->type == ControlProgress) {
            auto* bar = qobject_cast<QProgressBar*>(p.widget);
            if (!bar)
                continue;
            // The bar is shared by the rows of the column, so the row's value goes into a fresh
            // option and the widget itself stays unchanged; only the range comes from it.
            QStyleOptionProgressBar opt;
            opt.rect = p.rect;
            opt.minimum = bar->minimum();
            opt.maximum = bar->maximum();
            opt.progress = int(p.attribute->value);
            opt.text = QStringLiteral("%50");
            opt.textVisible = true;
            opt.state = selected ? QStyle::State_Selected : QStyle::State_None;
            bar->style()->drawControl(QStyle::CE_ProgressBar, &opt, painter, bar);
        } else if (p.attribute->type == ControlButton) {
            auto* button = qobject_cast<QZVStyleButton*>(p.widget);
            if (button)
                paintCellButton(painter, button, p.rect, option, index, cellEnabled && p.attribute->enabled);
        }
    }
}

bool QZVControlStyleDelegate::editorControlEvent(QEvent* event, QAbstractItemModel* model,
                                                 const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (!index.isValid())
        return false;
    IBaseChunk* chunk = chunkFromIndex(index);
    if (!chunk)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    QDelegateControl* group = columnWidget(index.column());
    if (!group) {
        // Cleared so that the flag from a cell with controls does not linger over a column without
        // them.
        setMouseInCtrlRect(false);
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
    QPoint pos, global;
    eventPoint(event, &pos, &global);
    setMousePoint(pos);
    int sum = 0;
    QList<PlacedWidget> placed = layoutRow(chunk, group, option.rect, index.row(), &sum);
    // sum includes hover-only widgets that layoutRow() left out, so a cell holding nothing else
    // goes on past this test even when placed is empty.
    if (group->count() == 0 || sum == 0)
        return QStyledItemDelegate::editorEvent(event, model, option, index);

    const bool cellEnabled = index.data(Qt::EditRole).toBool();
    // Parallel lists: hit indexes both, so they must be appended to together.
    QVector<ZvCellButton> buttons;
    QVector<ControlAttribute*> attributes;
    for (const PlacedWidget& p : placed) {
        if (p.attribute->type != ControlButton)
            continue;
        if (auto* button = qobject_cast<QZVStyleButton*>(p.widget)) {
            buttons.append({button, p.rect});
            attributes.append(p.attribute);
        }
    }
    bool handled = false;
    // The press state outlives a single event: it is fetched, handed to the tracker and stored
    // back for the next one.
    int state = getMouseState();
    const int hit = zvTrackCellButtons(buttons, pos, event->type(), state, &handled);
    setMouseState(state);
    if (hit >= 0) {
        QZVStyleButton* button = buttons.at(hit).button;
        const ControlAttribute* attribute = attributes.at(hit);
        if (event->type() == QEvent::MouseButtonRelease) {
            // The button's own notification needs both the cell and the row's attribute to be
            // enabled. The delegate's signal below goes out either way, after it.
            if (cellEnabled && attribute->enabled)
                button->clickWidgt(index);
            emit clickWidgt(index);
        } else if (event->type() == QEvent::MouseMove) {
            // A tip set for this row wins over the one on the shared button.
            const QString tip = attribute->toolTip.isEmpty() ? button->toolTip() : attribute->toolTip;
            if (!tip.isEmpty())
                QToolTip::showText(global, tip);
        }
    }
    setMouseInCtrlRect(hit >= 0);
    return handled;
}

#include "moc_QZVControlStyleDelegate.cpp"
