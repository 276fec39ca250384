/*
 * Paints the cells of an item view as picture tiles and handles mouse input on the checkbox and
 * buttons drawn in them. paint() lets the standard delegate draw first and then lays its own
 * layers on top, from background to checkbox. editorEvent() takes presses on the checkbox and
 * passes other events to editorControlEvent(), which tracks the buttons. The buttons belong to a
 * column and not to a cell, so drawing and hit testing both work out a button's place from the
 * cell rectangle. The two sides meet in Private: events store the mouse point and press state
 * there, and painting reads the mouse point and hover row. The second delegate has its own
 * versions of the two button steps, which also follow settings held by each chunk.
 */
#include "QBaseIconListDelegate.h"

#include "IBaseChunk.h"
#include "QBaseDetailsModel.h"
#include "QChunkControl.h"
#include "QDelegateControl.h"
#include "QZVBaseStyleDelegate.h"
#include "QZVStyleButton.h"
#include "ZvDelegateParts.h"

#include <QLinearGradient>
#include <QPainter>
#include <QToolTip>

// Holds both lasting settings, such as font, margins, shadow and checkbox, and the short-lived
// mouse state that links one event to the next and to the following paint.
struct QBaseIconListDelegate::Private
{
    // -1 matches no cell, since valid rows start at 0.
    int hoverRow = -1;
    // Uses the same coordinates as option.rect, because it is compared with rectangles built from
    // that.
    QPoint mousePoint = QPoint(0, 0);
    bool mouseInCtrl = false;
    bool hideCtrl = false;
    QFont font;
    // Order is left, top, right, bottom.
    qint16 textMargins[4] = {1, 1, 1, 1};
    Qt::Alignment alignment = Qt::AlignCenter;
    Qt::TextElideMode elide = Qt::ElideRight;
    ZvDelegateCheckbox checkbox;
    // Relative to the cell's top left corner. The default rectangle has width 0, which switches
    // the shadow off.
    QRect shadowRect;
    QColor shadowStart = QColor(0, 0, 0, 0);
    QColor shadowEnd = QColor(0, 0, 0, 255);
    bool shadowVertical = true;
    // The cell where a button press began; a release counts as a click only on this same cell. An
    // invalid index means no press is pending.
    QModelIndex pressed;
    // Progress of the current button interaction, which zvTrackCellButtons() needs handed back to
    // it on the next event.
    int mouseState = 0;
    ZvDelegateButtonColumns groups;
};

QBaseIconListDelegate::QBaseIconListDelegate(QObject* parent) : QStyledItemDelegate(parent), d(new Private) {}

QBaseIconListDelegate::~QBaseIconListDelegate()
{
    d->groups.clear();
    delete d;
}

void QBaseIconListDelegate::setSelectedBackgroundColor(QColor color)
{
    // The qualifier is essential: without it the function would call itself without end. The same
    // goes for getDrawImage() below.
    QZVViewDrawDelegate::setSelectedBackgroundColor(color);
}

QImage QBaseIconListDelegate::getDrawImage(const QModelIndex& index) const
{
    return QZVViewDrawDelegate::getDrawImage(index);
}

void QBaseIconListDelegate::setFont(QFont font) { d->font = font; }
QFont QBaseIconListDelegate::getFont() const { return d->font; }
void QBaseIconListDelegate::setAlignment(Qt::Alignment alignment) { d->alignment = alignment; }
Qt::Alignment QBaseIconListDelegate::getAlignment() const { return d->alignment; }
void QBaseIconListDelegate::setTextElideMode(Qt::TextElideMode mode) { d->elide = mode; }
Qt::TextElideMode QBaseIconListDelegate::textElideMode() const { return d->elide; }

// Margins are stored in 16 bits, so each value has to lie between -32768 and 32767 to be read back
// unchanged.
void QBaseIconListDelegate::setDrawTextMargins(int left, int top, int right, int bottom)
{
    d->textMargins[0] = qint16(left);
    d->textMargins[1] = qint16(top);
    d->textMargins[2] = qint16(right);
    d->textMargins[3] = qint16(bottom);
}

void QBaseIconListDelegate::setDrawTextMargins(const QMargins& m)
{
    setDrawTextMargins(m.left(), m.top(), m.right(), m.bottom());
}

QMargins QBaseIconListDelegate::drawTextMargins() const
{
    return QMargins(d->textMargins[0], d->textMargins[1], d->textMargins[2], d->textMargins[3]);
}

void QBaseIconListDelegate::setTextShadowRect(QRect rect) { d->shadowRect = rect; }
QRect QBaseIconListDelegate::getTextShadowRect() const { return d->shadowRect; }

void QBaseIconListDelegate::setShadowGradualColor(QColor start, QColor end, bool vertical)
{
    d->shadowStart = start;
    d->shadowEnd = end;
    d->shadowVertical = vertical;
}

QColor QBaseIconListDelegate::getSelectedBgColor() const { return getSelectedBackgroundColor(); }
QColor QBaseIconListDelegate::getSelectTextColor() const { return getSelectedTextColor(); }
void QBaseIconListDelegate::setSelectTextColor(QColor color) { setSelectedTextColor(color); }

// This and the setters after it only store a value. None of them asks the view to repaint, so the
// caller has to update the affected cells.
void QBaseIconListDelegate::setHoverRow(int row) { d->hoverRow = row; }
int QBaseIconListDelegate::hoverRow() const { return d->hoverRow; }
void QBaseIconListDelegate::setMouseInCtrlRect(bool in) { d->mouseInCtrl = in; }
bool QBaseIconListDelegate::mouseInCtrlRect() const { return d->mouseInCtrl; }
void QBaseIconListDelegate::setMouseState(int state) { d->mouseState = state; }
int QBaseIconListDelegate::getMouseState() const { return d->mouseState; }
void QBaseIconListDelegate::setMousePoint(QPoint point) { d->mousePoint = point; }
QPoint QBaseIconListDelegate::getMousePoint() const { return d->mousePoint; }
void QBaseIconListDelegate::setIndexPress(QModelIndex index) { d->pressed = index; }
QModelIndex QBaseIconListDelegate::getIndexPress() const { return d->pressed; }

void QBaseIconListDelegate::setHideCtrl(bool hide) { d->hideCtrl = hide; }
bool QBaseIconListDelegate::isHideCtrl() const { return d->hideCtrl; }

bool QBaseIconListDelegate::addButtonWidget(QDelegateControl* group) { return d->groups.add(group); }
void QBaseIconListDelegate::removeColumnWidget(int column) { d->groups.remove(column); }
QDelegateControl* QBaseIconListDelegate::columnWidget(int column) const { return d->groups.at(column); }

void QBaseIconListDelegate::setCheckboxEnable(bool enable) { d->checkbox.enable = enable; }
bool QBaseIconListDelegate::checkboxEnable() const { return d->checkbox.enable; }

void QBaseIconListDelegate::setCheckboxImage(QString unchecked, QString partially, QString checked)
{
    d->checkbox.setImages(unchecked, partially, checked);
}

// These three hand out the pointers held by the checkbox settings, not copies of the images.
QImage* QBaseIconListDelegate::unCheckedImage() const { return d->checkbox.unchecked; }
QImage* QBaseIconListDelegate::partiallyImage() const { return d->checkbox.partially; }
QImage* QBaseIconListDelegate::checkedImage() const { return d->checkbox.checked; }

void QBaseIconListDelegate::setCheckboxOffest(int all) { setCheckboxOffest(all, all, all, all); }

void QBaseIconListDelegate::setCheckboxOffest(int left, int top, int right, int bottom)
{
    d->checkbox.setHitMargins(left, top, right, bottom);
}

void QBaseIconListDelegate::getCheckboxOffest(int& left, int& top, int& right, int& bottom) const
{
    d->checkbox.hitMargins(left, top, right, bottom);
}

void QBaseIconListDelegate::setCheckboxPos(QPoint pos) { d->checkbox.pos = pos; }
QPoint QBaseIconListDelegate::checkboxPos() const { return d->checkbox.pos; }
int QBaseIconListDelegate::checkboxWidth() const { return d->checkbox.width; }
int QBaseIconListDelegate::checkboxHeight() const { return d->checkbox.height; }

// DrawCheckbox() and editorEvent() both start from this rectangle, so the painted box and the
// clickable one move together. With a cell at (100, 50), an offset of (4, 4) and a 16 x 16 box,
// the result is (104, 54) sized 16 x 16.
QRect QBaseIconListDelegate::checkboxRect(const QRect& item) const
{
    return QRect(item.topLeft() + d->checkbox.offsetIn(item), QSize(d->checkbox.width, d->checkbox.height));
}

// A button's position is relative to the cell, so one button serves each row of its column without
// being moved. A cell at (200, 300) and a 24 x 24 button at (10, 120) give (210, 420) sized 24 x
// 24. A null button gives an empty rectangle, which contains no point.
QRect QBaseIconListDelegate::tileButtonRect(QZVStyleButton* button, const QRect& item)
{
    if (!button)
        return QRect();
    return QRect(item.topLeft() + button->getPos(), button->size());
}

// An invalid index gives an invalid colour, but a valid index without a background gives black,
// the colour of a default QBrush. Callers can't take a valid colour as proof that the model set
// one.
QColor QBaseIconListDelegate::itemBgColor(const QModelIndex& index) const
{
    if (!index.isValid() || !index.model())
        return QColor();
    return index.data(Qt::BackgroundRole).value<QBrush>().color();
}

// Compares the row only, so cells in different columns of the hover row all count as hovered.
bool QBaseIconListDelegate::isHoverItem(const QModelIndex& index) const
{
    return index.isValid() && index.row() == d->hoverRow;
}

QSize QBaseIconListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return QStyledItemDelegate::sizeHint(option, index);
}

// The order of the calls is the stacking order: the shadow must follow the picture and precede the
// text, and the buttons and checkbox come last so that nothing covers them.
void QBaseIconListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    // The option is const, so changes go into a copy. Clearing the focus flag keeps the style from
    // drawing its focus rectangle.
    QStyleOptionViewItem opt(option);
    opt.state &= ~QStyle::State_HasFocus;
    // Marker colours: they show only where a subclass paints less than the item.
    opt.palette.setBrush(QPalette::All, QPalette::Window, QBrush(QColor(0, 255, 0)));
    opt.palette.setBrush(QPalette::All, QPalette::Highlight, QBrush(QColor(255, 0, 0)));
    QStyledItemDelegate::paint(painter, opt, index);
    // The cast is needed because paint() is const and the signal is not. Directly connected slots
    // run in the middle of painting, before the layers below are drawn, so they must not force an
    // immediate repaint.
    emit const_cast<QBaseIconListDelegate*>(this)->emitPaintIndex(index);

    painter->save();
    DrawBackground(painter, opt, index);
    // The inner save confines any clip, transform or pen set while drawing the picture, so the
    // frame and the layers after it start from the earlier state.
    painter->save();
    drawImage(painter, opt, index);
    painter->restore();
    // Receives the untouched option, so the frame sees the real focus flag and palette and not the
    // marker colours.
    DrawItemFrame(painter, option, index);
    DrawTextShadow(painter, opt, index);
    drawItemText(painter, opt, index);
    drawControl(painter, opt, index);
    DrawCheckbox(painter, opt, index);
    painter->restore();
}

// The common background goes down first, so whatever DrawItemBackground() paints lies over it and
// under the picture.
void QBaseIconListDelegate::DrawBackground(QPainter* painter, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const
{
    QZVViewDrawDelegate::DrawBackground(painter, option, index);
    DrawItemBackground(painter, option, index);
}

// Does nothing by default; it is the place for a background that belongs to the tile itself.
void QBaseIconListDelegate::DrawItemBackground(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const {}

void QBaseIconListDelegate::DrawItemFrame(QPainter* painter, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    QZVViewDrawDelegate::DrawItemFrame(painter, option, index);
}

void QBaseIconListDelegate::drawImage(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    if (!painter || !index.isValid())
        return;
    const QColor current = currtItemBgColor(option, index);
    QImage image = getDrawImage(index);
    const QRect rect = getImgDrawRect(option, index);
    ImageDrawInfo info = zvViewImageInfo(*this, index, current);
    // The image and info are locals passed by address, so they are valid only during this call.
    drawViewImage(painter, &image, rect, getImageDrawType(), &info);
    // Drawn after the picture so that the mark lies on top of it.
    drawMarkImage(painter, option, index);
}

// The model's UserRole holds the path of an image to lay over the tile. An empty path or a file
// that does not load simply leaves the tile without a mark.
void QBaseIconListDelegate::drawMarkImage(QPainter* painter, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    if (!painter || !index.isValid() || !index.model())
        return;
    const QString path = index.data(Qt::UserRole).toString();
    if (path.isEmpty())
        return;
    QImage mark;
    if (!mark.load(path) || mark.isNull())
        return;
    mark.setDevicePixelRatio(2);
    const QRect item = option.rect;
    if (item.width() <= 0 || item.height() <= 0)
        return;
    QImage scaled = mark.scaled(item.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    painter->drawImage(QRectF(item), scaled, QRectF(0, 0, scaled.width(), scaled.height()));
}

void QBaseIconListDelegate::DrawTextShadow(QPainter* painter, const QStyleOptionViewItem& option,
                                           const QModelIndex&) const
{
    if (!painter || d->shadowRect.width() < 1)
        return;
    const QRect r = d->shadowRect.translated(option.rect.topLeft());
    // The two points span the gradient in painter coordinates, which is why they come from the
    // translated rectangle. A shadow of (0, 80) sized 160 x 40 in a cell at (200, 100) becomes
    // (200, 180), and the vertical gradient runs from (280, 180) to (280, 219), as QRect::bottom()
    // is the last row inside. The horizontal case does the same from left to right at half height.
    QPointF from, to;
    if (d->shadowVertical) {
        from = QPointF(r.left() + r.width() / 2, r.top());
        to = QPointF(r.left() + r.width() / 2, r.bottom());
    } else {
        from = QPointF(r.left(), r.top() + r.height() / 2);
        to = QPointF(r.right(), r.top() + r.height() / 2);
    }
    QLinearGradient gradient(from, to);
    gradient.setColorAt(0, d->shadowStart);
    gradient.setColorAt(1, d->shadowEnd);
    // The pen is changed below, so the state is restored for the text that follows.
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->fillRect(r, QBrush(gradient));
    painter->restore();
}

void QBaseIconListDelegate::drawItemText(QPainter* painter, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    if (!painter || !index.isValid() || !index.model())
        return;
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty())
        return;
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    painter->setFont(d->font);
    const bool deleted = index.data(ChunkDeletedRole).toBool();
    const bool selected = option.state & QStyle::State_Selected;
    // A deleted chunk keeps its own text colour even when selected. Only a cell that is selected
    // and not deleted takes the selected text colour.
    const QColor pen = (deleted || !selected) ? index.data(Qt::ForegroundRole).value<QBrush>().color()
                                              : getSelectedTextColor();
    painter->setPen(pen);
    const QMargins m = drawTextMargins();
    // The margins shrink the cell from each side: with the default of 1 all round, a 160 pixel
    // wide cell leaves 158 for the text.
    QRect r = option.rect;
    r.setLeft(r.left() + m.left());
    r.setTop(r.top() + m.top());
    r.setRight(r.right() - m.right());
    r.setBottom(r.bottom() - m.bottom());
    // Measured with the same font the painter uses, or the cut would not fit the drawn text.
    // Margins wider than the cell would make the width negative, so it is held at 0.
    const QString elided = QFontMetrics(d->font).elidedText(text, d->elide, qMax(0, r.width()));
    painter->drawText(r, int(d->alignment), elided);
}

// Both delegates paint their buttons through here, which supplies the hover row and the last mouse
// point from the event side.
void QBaseIconListDelegate::paintTileButton(QPainter* painter, QZVStyleButton* button, const QRect& rect,
                                            const QStyleOptionViewItem& option, const QModelIndex& index,
                                            bool enabled) const
{
    zvPaintCellButton(painter, button, rect, option, index, enabled, d->hoverRow, d->mousePoint);
}

void QBaseIconListDelegate::drawControl(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    if (!painter || d->hideCtrl || !index.isValid())
        return;
    IBaseChunk* chunk = QZVBaseStyleDelegate::chunkFromIndex(index);
    if (!chunk || !chunk->getControlShow())
        return;
    QDelegateControl* group = columnWidget(index.column());
    // A group that draws itself is left out here, and a hover group appears on the hover row only.
    if (!group || group->customDraw() || (group->hoverShow() && index.row() != d->hoverRow))
        return;
    // EditRole serves as the cell's enabled flag. A model that returns nothing for it gets
    // disabled buttons.
    const bool enabled = index.data(Qt::EditRole).toBool();
    for (int i = 0; i < group->count(); ++i) {
        QZVStyleButton* button = group->widgetFromIndex(i);
        if (!button || !button->isShow())
            continue;
        paintTileButton(painter, button, tileButtonRect(button, option.rect), option, index, enabled);
    }
}

void QBaseIconListDelegate::DrawCheckbox(QPainter* painter, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    if (!painter || !index.isValid())
        return;
    IBaseChunk* chunk = QZVBaseStyleDelegate::chunkFromIndex(index);
    if (!chunk)
        return;
    const int check = chunk->GetCheck();
    // 0 is unchecked, 1 partial, and any other value counts as checked.
    const Qt::CheckState state = check == 0 ? Qt::Unchecked : (check == 1 ? Qt::PartiallyChecked : Qt::Checked);
    drawCheckboxCtrl(painter, checkboxRect(option.rect), state);
}

void QBaseIconListDelegate::drawCheckboxCtrl(QPainter* painter, QRect box, Qt::CheckState state) const
{
    // Turns the Qt state back into the 0, 1, 2 numbering that picks the image, the reverse of the
    // mapping in DrawCheckbox().
    const int check = state == Qt::Unchecked ? 0 : (state == Qt::PartiallyChecked ? 1 : 2);
    ZvDelegateCheckbox::paint(painter, box, d->checkbox.image(check));
}

// The checkbox gets the first chance at a press, so where it overlaps a button the checkbox wins.
// Returning true tells the view that the event was used.
bool QBaseIconListDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                        const QModelIndex& index)
{
    if (!index.model())
        return false;
    IBaseChunk* chunk = index.isValid() ? QZVBaseStyleDelegate::chunkFromIndex(index) : nullptr;
    // Both the delegate and the individual chunk have to allow checking; otherwise the press goes
    // on to the buttons.
    if (chunk && d->checkbox.enable && chunk->getCheckEnable()) {
        // Presses are tested against the hit rectangle derived from the painted box, not against
        // the box itself.
        const QRect hit = d->checkbox.hitRect(checkboxRect(option.rect));
        QPoint pos;
        const bool hasPos = QZVBaseStyleDelegate::eventPoint(event, &pos);
        if (event->type() == QEvent::MouseButtonPress && hasPos && hit.contains(pos)) {
            // Only announces the wanted state; storing it is up to the receiver. A checked item
            // (2) asks for 0, while an unchecked (0) or partial (1) one asks for 2.
            emit emitCheckStateChange(index, chunk->GetCheck() == 2 ? 0 : 2);
            return true;
        }
    }
    return editorControlEvent(event, model, option, index);
}

// Called when the buttons under the mouse are unavailable, so that a release arriving later can't
// complete a press begun before. The tracking value in mouseState is left as it was.
void QBaseIconListDelegate::clearPress()
{
    d->pressed = QModelIndex();
    d->mouseInCtrl = false;
}

bool QBaseIconListDelegate::editorControlEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                               const QModelIndex& index)
{
    IBaseChunk* chunk = index.isValid() ? QZVBaseStyleDelegate::chunkFromIndex(index) : nullptr;
    QDelegateControl* group = index.isValid() ? columnWidget(index.column()) : nullptr;
    if (!chunk || !chunk->getControlShow() || d->hideCtrl || !group) {
        clearPress();
        return false;
    }
    QPoint pos;
    QZVBaseStyleDelegate::eventPoint(event, &pos);
    // Stored before the buttons are tracked, so the next paint works with the position of this
    // event.
    d->mousePoint = pos;
    const bool enabled = index.data(Qt::EditRole).toBool();
    // Null entries are skipped, so a position in this list may differ from the one in the group.
    // The hit below is therefore looked up in this list.
    QVector<ZvCellButton> buttons;
    for (int i = 0; i < group->count(); ++i)
        if (QZVStyleButton* button = group->widgetFromIndex(i))
            buttons.append({button, tileButtonRect(button, option.rect)});
    bool handled = false;
    // A negative result means that the mouse is over no button.
    const int hit = zvTrackCellButtons(buttons, pos, event->type(), d->mouseState, &handled);
    if (hit >= 0) {
        QZVStyleButton* button = buttons.at(hit).button;
        if (event->type() == QEvent::MouseButtonPress) {
            // A click needs press and release on the same cell: pressing on row 3 and releasing on
            // row 4 finds a different index and does nothing. A disabled cell still records the
            // press but never clicks.
            d->pressed = index;
        } else if (event->type() == QEvent::MouseButtonRelease && enabled && d->pressed == index) {
            // The button's own notice goes out before the delegate's, so listeners on the button
            // run first if directly connected.
            button->clickWidgt(index);
            emit clickWidgt(index);
        }
    }
    d->mouseInCtrl = hit >= 0;
    return handled;
}

QZVListControlStyleDelegate::QZVListControlStyleDelegate(QObject* parent) : QBaseIconListDelegate(parent) {}

QZVListControlStyleDelegate::~QZVListControlStyleDelegate() = default;

namespace {
// The row's buttons that take part: attribute present and not hidden,
// hover-only ones on the hover row only, buttons only.
struct TileButton
{
    // Neither pointer is owned. The button is shared by the column, while the attribute comes from
    // this row's chunk, which lets one button look and act differently from row to row.
    QZVStyleButton* button;
    ControlAttribute* attribute;
};

// Both drawing and mouse handling choose their buttons through this function, so a filter added
// here applies to both. A chunk without controls gives an empty list.
QList<TileButton> rowButtons(IBaseChunk* chunk, QDelegateControl* group, int row, int hoverRow)
{
    QList<TileButton> out;
    QChunkControl* controls = chunk->getChunkControl();
    for (QWidget* w : group->getDrawWidgetList()) {
        ControlAttribute* a = (w && controls) ? controls->getControlAttribute(w) : nullptr;
        // The null test has to come first, because the tests after it read the attribute.
        if (!a || a->hidden || (a->hoverOnly && row != hoverRow) || a->type != ControlButton)
            continue;
        // The attribute's type does not prove the widget's class, so a widget that is not a
        // QZVStyleButton is dropped here.
        auto* button = qobject_cast<QZVStyleButton*>(w);
        if (button)
            out.append({button, a});
    }
    return out;
}
} // namespace

void QZVListControlStyleDelegate::drawControl(QPainter* painter, const QStyleOptionViewItem& option,
                                              const QModelIndex& index) const
{
    if (!painter || !index.isValid())
        return;
    IBaseChunk* chunk = QZVBaseStyleDelegate::chunkFromIndex(index);
    if (!chunk || !chunk->getControlShow())
        return;
    QDelegateControl* group = columnWidget(index.column());
    if (!group || group->customDraw() || (group->hoverShow() && index.row() != hoverRow()))
        return;
    const bool cellEnabled = index.data(Qt::EditRole).toBool();
    for (const TileButton& t : rowButtons(chunk, group, index.row(), hoverRow())) {
        if (!t.button->isShow())
            continue;
        // A button looks enabled only if the cell and its own attribute both allow it, the same
        // condition that a click has to meet.
        paintTileButton(painter, t.button, tileButtonRect(t.button, option.rect), option, index,
                        cellEnabled && t.attribute->enabled);
    }
}

bool QZVListControlStyleDelegate::editorControlEvent(QEvent* event, QAbstractItemModel* model,
                                                     const QStyleOptionViewItem& option, const QModelIndex& index)
{
    IBaseChunk* chunk = index.isValid() ? QZVBaseStyleDelegate::chunkFromIndex(index) : nullptr;
    // The call names QStyledItemDelegate because an unqualified editorEvent() would lead straight
    // back here and recurse.
    if (!chunk)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    QDelegateControl* group = columnWidget(index.column());
    if (!chunk->getControlShow() || isHideCtrl() || !group) {
        clearPress();
        return false;
    }
    QPoint pos, global;
    QZVBaseStyleDelegate::eventPoint(event, &pos, &global);
    setMousePoint(pos);
    const bool cellEnabled = index.data(Qt::EditRole).toBool();
    const QList<TileButton> tiles = rowButtons(chunk, group, index.row(), hoverRow());
    // Gets exactly one entry per tile, in the same order, so the hit number can index tiles as
    // well. Skipping an entry here would pair a click with the wrong attribute.
    QVector<ZvCellButton> buttons;
    for (const TileButton& t : tiles)
        buttons.append({t.button, tileButtonRect(t.button, option.rect)});
    bool handled = false;
    // The tracker updates a local copy, which has to be written back or the next event would start
    // from the old state.
    int state = getMouseState();
    const int hit = zvTrackCellButtons(buttons, pos, event->type(), state, &handled);
    setMouseState(state);
    if (hit >= 0) {
        const TileButton& t = tiles.at(hit);
        if (event->type() == QEvent::MouseButtonPress) {
            setIndexPress(index);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            if (cellEnabled && t.attribute->enabled && getIndexPress() == index) {
                t.button->clickWidgt(index);
                emit clickWidgt(index);
            }
        } else if (event->type() == QEvent::MouseMove) {
            // The chunk's own tip wins over the button's general one: with "Retry" on the
            // attribute and "Open" on the button, "Retry" is shown. Enabled state is not checked,
            // so disabled buttons show tips too.
            const QString tip = t.attribute->toolTip.isEmpty() ? t.button->toolTip() : t.attribute->toolTip;
            if (!tip.isEmpty())
                QToolTip::showText(global, tip);
        }
    }
    // Refreshed on each event that gets this far, so moving off the buttons clears the flag.
    setMouseInCtrlRect(hit >= 0);
    return handled;
}

#include "moc_QBaseIconListDelegate.cpp"
