/*
 * Paints table cells in layers and turns mouse events on them into check and click signals.
 * paint() adjusts a copy of the option, lets the base style draw the cell, then runs the check
 * box, bottom line, image, button and rounded corner steps over it. Mouse events enter at
 * editorEvent, which handles the check box column first and hands the rest to editorControlEvent
 * for the buttons. Both paths place things with the same checkboxOffsetInCell and buttonRect, so
 * what is drawn and what is hit stay together. The hover row and mouse point kept in Private are
 * read by the next paint.
 */
#include "QZVBaseStyleDelegate.h"

#include "IBaseChunk.h"
#include "QBaseDetailsModel.h"
#include "QBaseImageDraw.h"
#include "QDelegateControl.h"
#include "QZVStyleButton.h"
#include "ZvDelegateParts.h"

#include <QGuiApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <limits>

// State shared by painting and event handling. A column number of -1 switches its feature off,
// since no valid index has that column.
struct QZVBaseStyleDelegate::Private
{
    QColor selectedBg = QColor(254, 202, 113);
    QColor selectedText = QColor(38, 38, 38);
    QColor bottomLine = QColor(28, 28, 28);
    int hoverRow = -1;
    bool drawBottomLine = true;
    QPoint mousePoint = QPoint(0, 0);
    bool mouseInCtrl = false;
    // 0 for no button under the mouse, 1 for hovered or just released, 2 for pressed, as
    // editorControlEvent sets it.
    int mouseState = 0;
    int checkColumn = -1;
    ZvDelegateCheckbox checkbox;
    int checkTextSpacing = 5;
    int imageColumn = -1;
    ZvDelegateButtonColumns groups;
};

QZVBaseStyleDelegate::QZVBaseStyleDelegate(QObject* parent) : QStyledItemDelegate(parent), d(new Private) {}

QZVBaseStyleDelegate::~QZVBaseStyleDelegate()
{
    d->groups.clear();
    delete d;
}

void QZVBaseStyleDelegate::setSelectedBackgroundColor(QColor color) { d->selectedBg = color; }
QColor QZVBaseStyleDelegate::getSelectedBackgroundColor() const { return d->selectedBg; }
void QZVBaseStyleDelegate::setSelectedTextColor(QColor color) { d->selectedText = color; }
QColor QZVBaseStyleDelegate::getSelectedTextColor() const { return d->selectedText; }
void QZVBaseStyleDelegate::setDrawImageColumn(int column) { d->imageColumn = column; }
int QZVBaseStyleDelegate::getDrawImageColumn() const { return d->imageColumn; }
void QZVBaseStyleDelegate::setBottomLineColor(QColor color) { d->bottomLine = color; }
void QZVBaseStyleDelegate::setDrawBottomLine(bool draw) { d->drawBottomLine = draw; }

void QZVBaseStyleDelegate::setHoverRow(int row)
{
    d->hoverRow = row;
    // Row -1 means that no row is hovered; setting it also pops one application override cursor.
    if (row == -1)
        QGuiApplication::restoreOverrideCursor();
}

int QZVBaseStyleDelegate::hoverRow() const { return d->hoverRow; }
void QZVBaseStyleDelegate::setMouseInCtrlRect(bool in) { d->mouseInCtrl = in; }
bool QZVBaseStyleDelegate::mouseInCtrlRect() const { return d->mouseInCtrl; }
void QZVBaseStyleDelegate::setMouseState(int state) { d->mouseState = state; }
int QZVBaseStyleDelegate::getMouseState() const { return d->mouseState; }
void QZVBaseStyleDelegate::setMousePoint(QPoint point) { d->mousePoint = point; }
QPoint QZVBaseStyleDelegate::getMousePoint() const { return d->mousePoint; }

bool QZVBaseStyleDelegate::addButtonWidget(QDelegateControl* group) { return d->groups.add(group); }
void QZVBaseStyleDelegate::removeColumnWidget(int column) { d->groups.remove(column); }
QDelegateControl* QZVBaseStyleDelegate::columnWidget(int column) const { return d->groups.at(column); }

void QZVBaseStyleDelegate::setCheckInColumn(int column) { d->checkColumn = column; }
int QZVBaseStyleDelegate::checkInColumn() const { return d->checkColumn; }
void QZVBaseStyleDelegate::setCheckboxEnable(bool enable) { d->checkbox.enable = enable; }
bool QZVBaseStyleDelegate::checkboxEnable() const { return d->checkbox.enable; }

void QZVBaseStyleDelegate::setCheckboxImage(QString unchecked, QString partially, QString checked)
{
    d->checkbox.setImages(unchecked, partially, checked);
}

QImage* QZVBaseStyleDelegate::unCheckedImage() const { return d->checkbox.unchecked; }
QImage* QZVBaseStyleDelegate::partiallyImage() const { return d->checkbox.partially; }
QImage* QZVBaseStyleDelegate::checkedImage() const { return d->checkbox.checked; }

void QZVBaseStyleDelegate::setCheckboxOffest(int all)
{
    setCheckboxOffest(all, all, all, all);
}

void QZVBaseStyleDelegate::setCheckboxOffest(int left, int top, int right, int bottom)
{
    d->checkbox.setHitMargins(left, top, right, bottom);
}

void QZVBaseStyleDelegate::getCheckboxOffest(int& left, int& top, int& right, int& bottom) const
{
    d->checkbox.hitMargins(left, top, right, bottom);
}

void QZVBaseStyleDelegate::setCheckboxPos(QPoint pos) { d->checkbox.pos = pos; }
QPoint QZVBaseStyleDelegate::checkboxPos() const { return d->checkbox.pos; }
int QZVBaseStyleDelegate::checkboxWidth() const { return d->checkbox.width; }
int QZVBaseStyleDelegate::checkboxHeight() const { return d->checkbox.height; }
void QZVBaseStyleDelegate::setCheckTextSpacing(int spacing) { d->checkTextSpacing = spacing; }
int QZVBaseStyleDelegate::checkTextSpacing() const { return d->checkTextSpacing; }

IBaseChunk* QZVBaseStyleDelegate::chunkFromIndex(const QModelIndex& index)
{
    if (!index.isValid() || !index.model())
        return nullptr;
    return zvChunkFromVariant(index.data(ChunkRole));
}

bool QZVBaseStyleDelegate::eventPoint(const QEvent* event, QPoint* local, QPoint* global)
{
    // An event without a position reports a point far outside any cell, so hit tests fail. Half of
    // the minimum leaves room for arithmetic on it without overflow.
    const int far = std::numeric_limits<int>::min() / 2;
    if (local)
        *local = QPoint(far, far);
    if (global)
        *global = QPoint();
    if (!event)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto* me = static_cast<const QMouseEvent*>(event);
        if (local)
            *local = QPoint(qRound(me->localPos().x()), qRound(me->localPos().y()));
        if (global)
            *global = QPoint(qRound(me->screenPos().x()), qRound(me->screenPos().y()));
        return true;
    }
    // Hover events fill in the local point only; global stays at the null point set above.
    case QEvent::HoverMove:
    case QEvent::HoverEnter: {
        auto* he = static_cast<const QHoverEvent*>(event);
        if (local)
            *local = QPoint(qRound(he->posF().x()), qRound(he->posF().y()));
        return true;
    }
    default:
        return false;
    }
}

// Lays the group out as one row of widths and gaps, aligned in the cell, and takes button i from
// it. For widths of 40 each, an allWidgetWidth() of 120, a spacing of 10 and a cell 200 wide,
// total is 140; button 1 has 40 before it and one gap, so its x is 50 on the left, 80 centred and
// 110 on the right.
QRect QZVBaseStyleDelegate::buttonRect(QDelegateControl* group, int i, const QRect& cell)
{
    QZVStyleButton* button = group ? group->widgetFromIndex(i) : nullptr;
    if (!button)
        return QRect();
    const int n = group->count();
    const int s = group->drawSpacing();
    const int total = group->allWidgetWidth() + (n - 1) * s;
    int before = 0;
    const QList<QWidget*>& widgets = group->getDrawWidgetList();
    for (int k = 0; k < i; ++k)
        if (widgets.at(k))
            before += widgets.at(k)->width();
    const int cellW = cell.width();
    const int cellH = cell.height();
    const Qt::Alignment align = group->drawAlignment();
    int x;
    if (align & (Qt::AlignHCenter | Qt::AlignVCenter))
        x = (cellW - total) / 2 + before + i * s;
    else if (align & Qt::AlignRight)
        x = cellW - total + before + i * s;
    else
        x = before + i * s;
    int y = (cellH - button->height()) / 2;
    // A button with its own position enabled is shifted from its laid-out place, not put at an
    // absolute one.
    if (button->getTableViewPosEnable()) {
        x += button->getPos().x();
        y += button->getPos().y();
    }
    return QRect(cell.left() + x, cell.top() + y, button->width(), button->height());
}

QPoint QZVBaseStyleDelegate::checkboxOffsetInCell(const QRect& cell) const { return d->checkbox.offsetIn(cell); }

void QZVBaseStyleDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Work on a copy, with the focus flag off so that the base style draws no focus frame.
    QStyleOptionViewItem opt(option);
    opt.state &= ~QStyle::State_HasFocus;
    opt.palette.setBrush(QPalette::All, QPalette::Highlight, QBrush(getSelectedBackgroundColor()));
    opt.palette.setBrush(QPalette::All, QPalette::HighlightedText, QBrush(getSelectedTextColor()));
    if (index.isValid() && index.model()) {
        QBrush fg = index.data(Qt::ForegroundRole).value<QBrush>();
        // A deleted row keeps its own text colour while selected, so the mark stays visible under
        // the highlight.
        if (index.data(ChunkDeletedRole).toBool())
            opt.palette.setBrush(QPalette::All, QPalette::HighlightedText, QBrush(fg.color()));
    }
    // The order matters: DrawCheckbox fills the whole cell, which would wipe the line, image and
    // buttons if it came after them, and the rounded ends go over all of these.
    QStyledItemDelegate::paint(painter, opt, index);
    DrawCheckbox(painter, opt, index);
    drawBottomLine(painter, opt, index);
    drawImage(painter, opt, index);
    drawControl(painter, opt, index);
    drawItemRounded(painter, opt, index);
    DrawItemFrame(painter, opt, index);
}

void QZVBaseStyleDelegate::DrawCheckbox(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    if (!painter || !index.isValid() || index.column() != d->checkColumn)
        return;
    painter->save();
    IBaseChunk* chunk = chunkFromIndex(index);
    if (!chunk) {
        painter->restore();
        return;
    }
    const QRect cell = option.rect;
    // The base style has already drawn the cell, its text included, so the cell is filled over and
    // the text drawn again to the right of the box.
    painter->fillRect(cell, currtItemBgColor(option, index));
    const QPoint off = checkboxOffsetInCell(cell);

    QString text = index.data(Qt::DisplayRole).toString();
    QFont font = index.data(Qt::FontRole).value<QFont>();
    QVariant alignVar = index.data(Qt::TextAlignmentRole);
    int align = alignVar.isValid() ? alignVar.toInt() : int(Qt::AlignLeft | Qt::AlignVCenter);
    QRect textRect = cell;
    // With an offset of 4, a box 16 wide and a spacing of 5, the text starts 25 pixels into the
    // cell.
    textRect.setLeft(cell.left() + off.x() + d->checkbox.width + d->checkTextSpacing);
    textRect.setRight(cell.right() - 5);
    const bool deleted = index.data(ChunkDeletedRole).toBool();
    const bool selected = option.state & QStyle::State_Selected;
    QColor pen = (deleted || !selected) ? index.data(Qt::ForegroundRole).value<QBrush>().color()
                                        : getSelectedTextColor();
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    painter->setFont(font);
    painter->setPen(pen);
    // A column narrower than the box and gaps gives a negative width, which is cut to 0 here.
    QString elided = QFontMetrics(font).elidedText(text, Qt::ElideRight, qMax(0, textRect.width()));
    painter->drawText(textRect, align, elided);

    QRect box(cell.left() + off.x(), cell.top() + off.y(), d->checkbox.width, d->checkbox.height);
    ZvDelegateCheckbox::paint(painter, box, d->checkbox.image(chunk->GetCheck()));
    painter->restore();
}

void QZVBaseStyleDelegate::drawBottomLine(QPainter* painter, const QStyleOptionViewItem& option,
                                          const QModelIndex&) const
{
    if (!painter || !d->drawBottomLine)
        return;
    // The line is as thick as the device pixel ratio rounded to a whole number, and at least 1:
    // 1.25 gives 1, 1.5 gives 2. At 2, a cell with bottom 29 gets rows 28 and 29 filled.
    int r = painter->device() ? qMax(1, int(painter->device()->devicePixelRatioF() + 0.5)) : 1;
    QPen pen = painter->pen();
    const QRect cell = option.rect;
    painter->fillRect(QRect(QPoint(cell.left(), cell.bottom() + 1 - r), QPoint(cell.right(), cell.bottom())),
                      d->bottomLine);
    painter->setPen(pen);
}

void QZVBaseStyleDelegate::drawImage(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    if (!painter || !index.isValid() || index.column() != getDrawImageColumn())
        return;
    QImage image = getDrawImage(index);
    if (image.isNull())
        return;
    ImageDrawInfo info = zvViewImageInfo(*this, index, currtItemBgColor(option, index));
    drawViewImage(painter, &image, getImgDrawRect(option, index), getImageDrawType(), &info);
}

void QZVBaseStyleDelegate::paintCellButton(QPainter* painter, QZVStyleButton* button, const QRect& rect,
                                           const QStyleOptionViewItem& option, const QModelIndex& index,
                                           bool enabled) const
{
    zvPaintCellButton(painter, button, rect, option, index, enabled, d->hoverRow, d->mousePoint);
}

void QZVBaseStyleDelegate::drawControl(QPainter* painter, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const
{
    if (!painter || !index.isValid())
        return;
    QDelegateControl* group = columnWidget(index.column());
    // Groups with customDraw() set are left undrawn here, and groups with hoverShow() set appear
    // in the hovered row alone.
    if (!group || group->customDraw() || (group->hoverShow() && index.row() != d->hoverRow))
        return;
    // The model's EditRole value decides whether buttons are enabled, here and in
    // editorControlEvent alike.
    const bool enabled = index.data(Qt::EditRole).toBool();
    for (int i = 0; i < group->count(); ++i) {
        QZVStyleButton* button = group->widgetFromIndex(i);
        // A hidden button is not painted, but buttonRect still counts its width, so its neighbours
        // do not move.
        if (!button || !button->isShow())
            continue;
        paintCellButton(painter, button, buttonRect(group, i, option.rect), option, index, enabled);
    }
}

void QZVBaseStyleDelegate::drawItemRounded(QPainter* painter, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const
{
    const int r = getDrawRoundedInfo().radius;
    if (!painter || r <= 0 || !index.isValid() || !index.model())
        return;
    const int last = index.model()->columnCount(index.parent()) - 1;
    const bool first = index.column() == 0;
    const bool lastCol = index.column() == last;
    // Inner columns have no row end. In a table with one column the cell is both first and last
    // and gets both strips.
    if (!first && !lastCol)
        return;
    QImage mask = roundedMask(r, 0, Qt::transparent, getDrawRoundedInfo().color, Qt::transparent, false);
    const QRect cell = option.rect;
    // The row is one rounded rectangle: each end cell shows its strip of it.
    const int spanW = qMax(cell.width(), 3 * r);
    // The target is at least 3 radii wide but is painted through a clip of one radius, so its far
    // corners never show: with radius 6 and a cell 10 wide, it is 18 wide and only its outer 6
    // pixels appear.
    auto drawEnd = [&](const QRect& strip, const QRect& target) {
        painter->save();
        painter->setClipRect(strip, Qt::IntersectClip);
        QBaseImageDraw::drawBtnImageBg(*painter, target, mask, true);
        painter->restore();
    };
    if (first)
        drawEnd(QRect(cell.left(), cell.top(), r, cell.height()), QRect(cell.left(), cell.top(), spanW, cell.height()));
    if (lastCol)
        drawEnd(QRect(cell.right() - r + 1, cell.top(), r, cell.height()),
                QRect(cell.right() - spanW + 1, cell.top(), spanW, cell.height()));
}

// Draws nothing here; paint() calls it last, so an override lands on top of everything else.
void QZVBaseStyleDelegate::DrawItemFrame(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const {}

bool QZVBaseStyleDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                       const QModelIndex& index)
{
    IBaseChunk* chunk = index.isValid() ? chunkFromIndex(index) : nullptr;
    // Without a chunk that allows checking, the cell is treated like any other and goes on to the
    // button handling.
    if (index.isValid() && index.column() == d->checkColumn && d->checkbox.enable && chunk && chunk->getCheckEnable()) {
        const QRect cell = option.rect;
        const QPoint off = checkboxOffsetInCell(cell);
        const QRect hit = d->checkbox.hitRect(
            QRect(cell.left() + off.x(), cell.top() + off.y(), d->checkbox.width, d->checkbox.height));
        QPoint pos;
        const bool hasPos = eventPoint(event, &pos);
        const bool inside = hasPos && hit.contains(pos);
        if (event->type() == QEvent::MouseButtonPress && inside) {
            // The mark is not changed here: the receiver of the signal must write the new state. A
            // fully checked box (2) asks for 0, while unchecked (0) and partial (1) both ask for
            // 2.
            emit emitCheckStateChange(index, chunk->GetCheck() == 2 ? 0 : 2);
            return true;
        }
        // Each release in this cell is consumed, so the base delegate cannot toggle a checkable
        // item a second time.
        if (event->type() == QEvent::MouseButtonRelease)
            return true;
        d->mouseInCtrl = inside;
        return editorControlEvent(event, model, option, index);
    }
    d->mouseInCtrl = false;
    return editorControlEvent(event, model, option, index);
}

// Tests the mouse point against the same rectangles that drawControl paints, sets the button
// states and signals a click on release. Without a group for the column the base delegate takes
// the event.
bool QZVBaseStyleDelegate::editorControlEvent(QEvent* event, QAbstractItemModel* model,
                                              const QStyleOptionViewItem& option, const QModelIndex& index)
{
    QDelegateControl* group = index.isValid() ? columnWidget(index.column()) : nullptr;
    if (!group) {
        d->mouseInCtrl = false;
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
    QPoint pos, global;
    eventPoint(event, &pos, &global);
    // Kept for the next paint, which passes it to the button painter through paintCellButton. An
    // event without a position stores the far point, which lies in no button.
    d->mousePoint = pos;
    if (group->count() == 0) {
        d->mouseInCtrl = false;
        return false;
    }
    bool handled = false;
    // Turns true only over a button that is shown.
    bool inCtrl = false;
    const bool enabled = index.data(Qt::EditRole).toBool();
    for (int i = 0; i < group->count(); ++i) {
        QZVStyleButton* button = group->widgetFromIndex(i);
        if (!button)
            continue;
        QRect rect = buttonRect(group, i, option.rect);
        if (rect.contains(pos)) {
            // A hidden button keeps its place but takes no events, and its state is left as it is.
            if (!button->isShow())
                continue;
            d->mouseState = 0;
            button->setBtnState(0);
            handled = true;
            switch (event->type()) {
            case QEvent::MouseButtonPress:
                d->mouseState = 2;
                button->setBtnState(2);
                break;
            case QEvent::MouseButtonRelease:
                d->mouseState = 1;
                button->setBtnState(1);
                // The button itself reacts only when the cell's EditRole value is true; the
                // delegate's own signal is emitted in both cases.
                if (enabled)
                    button->clickWidgt(index);
                emit clickWidgt(index);
                break;
            case QEvent::MouseMove:
                d->mouseState = 1;
                button->setBtnState(1);
                if (!button->toolTip().isEmpty())
                    QToolTip::showText(global, button->toolTip());
                break;
            default:
                break;
            }
            inCtrl = true;
        } else {
            if (d->mouseState != 0)
                handled = true;
            d->mouseState = 0;
            button->setBtnState(0);
        }
    }
    d->mouseInCtrl = inCtrl;
    return handled;
}

#include "moc_QZVBaseStyleDelegate.cpp"
