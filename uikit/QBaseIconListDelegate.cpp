#include "QBaseIconListDelegate.h"

#include "IBaseChunk.h"
#include "QBaseDetailsModel.h"
#include "QBaseImageDraw.h"
#include "QChunkControl.h"
#include "QDelegateControl.h"
#include "QZVBaseStyleDelegate.h"
#include "QZVStyleButton.h"

#include <QLinearGradient>
#include <QPainter>
#include <QStyleOptionButton>
#include <QToolTip>

struct QBaseIconListDelegate::Private
{
    int hoverRow = -1;
    QPoint mousePoint = QPoint(0, 0);
    bool mouseInCtrl = false;
    bool hideCtrl = false;
    QFont font;
    qint16 textMargins[4] = {1, 1, 1, 1};
    Qt::Alignment alignment = Qt::AlignCenter;
    Qt::TextElideMode elide = Qt::ElideRight;
    bool checkboxEnable = true;
    QImage* unchecked = nullptr;
    QImage* partially = nullptr;
    QImage* checked = nullptr;
    QPoint checkboxPos = QPoint(5, -1);
    int checkboxWidth = 0;
    int checkboxHeight = 0;
    int hitLeft = 0, hitTop = 0, hitRight = 0, hitBottom = 0;
    QRect shadowRect;
    QColor shadowStart = QColor(0, 0, 0, 0);
    QColor shadowEnd = QColor(0, 0, 0, 255);
    bool shadowVertical = true;
    QModelIndex pressed;
    int mouseState = 0;
    QMap<int, QDelegateControl*> groups;
};

QBaseIconListDelegate::QBaseIconListDelegate(QObject* parent) : QStyledItemDelegate(parent), d(new Private) {}

QBaseIconListDelegate::~QBaseIconListDelegate()
{
    delete d->unchecked;
    delete d->partially;
    delete d->checked;
    d->groups.clear();
    delete d;
}

void QBaseIconListDelegate::setSelectedBackgroundColor(QColor color)
{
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

bool QBaseIconListDelegate::addButtonWidget(QDelegateControl* group)
{
    if (!group)
        return false;
    d->groups.insert(group->column(), group);
    return true;
}

void QBaseIconListDelegate::removeColumnWidget(int column) { d->groups.remove(column); }
QDelegateControl* QBaseIconListDelegate::columnWidget(int column) const { return d->groups.value(column, nullptr); }

void QBaseIconListDelegate::setCheckboxEnable(bool enable) { d->checkboxEnable = enable; }
bool QBaseIconListDelegate::checkboxEnable() const { return d->checkboxEnable; }

void QBaseIconListDelegate::setCheckboxImage(QString unchecked, QString partially, QString checked)
{
    delete d->unchecked;
    delete d->partially;
    delete d->checked;
    d->unchecked = d->partially = d->checked = nullptr;
    if (!unchecked.isEmpty())
        d->unchecked = new QImage(unchecked);
    if (!partially.isEmpty())
        d->partially = new QImage(partially);
    if (!checked.isEmpty()) {
        d->checked = new QImage(checked);
        d->checkboxWidth = d->checked->width() / 2;
        d->checkboxHeight = d->checked->height() / 2;
    }
    for (QImage* image : {d->unchecked, d->partially, d->checked})
        if (image)
            image->setDevicePixelRatio(2);
}

QImage* QBaseIconListDelegate::unCheckedImage() const { return d->unchecked; }
QImage* QBaseIconListDelegate::partiallyImage() const { return d->partially; }
QImage* QBaseIconListDelegate::checkedImage() const { return d->checked; }

void QBaseIconListDelegate::setCheckboxOffest(int all) { setCheckboxOffest(all, all, all, all); }

void QBaseIconListDelegate::setCheckboxOffest(int left, int top, int right, int bottom)
{
    d->hitLeft = left;
    d->hitTop = top;
    d->hitRight = right;
    d->hitBottom = bottom;
}

void QBaseIconListDelegate::getCheckboxOffest(int& left, int& top, int& right, int& bottom) const
{
    left = d->hitLeft;
    top = d->hitTop;
    right = d->hitRight;
    bottom = d->hitBottom;
}

void QBaseIconListDelegate::setCheckboxPos(QPoint pos) { d->checkboxPos = pos; }
QPoint QBaseIconListDelegate::checkboxPos() const { return d->checkboxPos; }
int QBaseIconListDelegate::checkboxWidth() const { return d->checkboxWidth; }
int QBaseIconListDelegate::checkboxHeight() const { return d->checkboxHeight; }

QRect QBaseIconListDelegate::checkboxRect(const QRect& item) const
{
    const int x = d->checkboxPos.x() == -1 ? 5 : d->checkboxPos.x();
    const int y = d->checkboxPos.y() == -1 ? (item.height() - d->checkboxHeight) / 2 : d->checkboxPos.y();
    return QRect(item.left() + x, item.top() + y, d->checkboxWidth, d->checkboxHeight);
}

QRect QBaseIconListDelegate::tileButtonRect(QZVStyleButton* button, const QRect& item)
{
    if (!button)
        return QRect();
    return QRect(item.topLeft() + button->getPos(), button->size());
}

QColor QBaseIconListDelegate::itemBgColor(const QModelIndex& index) const
{
    if (!index.isValid() || !index.model())
        return QColor();
    return index.data(Qt::BackgroundRole).value<QBrush>().color();
}

bool QBaseIconListDelegate::isHoverItem(const QModelIndex& index) const
{
    return index.isValid() && index.row() == d->hoverRow;
}

QSize QBaseIconListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return QStyledItemDelegate::sizeHint(option, index);
}

void QBaseIconListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    opt.state &= ~QStyle::State_HasFocus;
    // Marker colours: they show only where a subclass paints less than the item.
    opt.palette.setBrush(QPalette::All, QPalette::Window, QBrush(QColor(0, 255, 0)));
    opt.palette.setBrush(QPalette::All, QPalette::Highlight, QBrush(QColor(255, 0, 0)));
    QStyledItemDelegate::paint(painter, opt, index);
    emit const_cast<QBaseIconListDelegate*>(this)->emitPaintIndex(index);

    painter->save();
    DrawBackground(painter, opt, index);
    painter->save();
    drawImage(painter, opt, index);
    painter->restore();
    DrawItemFrame(painter, option, index);
    DrawTextShadow(painter, opt, index);
    drawItemText(painter, opt, index);
    drawControl(painter, opt, index);
    DrawCheckbox(painter, opt, index);
    painter->restore();
}

void QBaseIconListDelegate::DrawBackground(QPainter* painter, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const
{
    QZVViewDrawDelegate::DrawBackground(painter, option, index);
    DrawItemBackground(painter, option, index);
}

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
    ImageDrawInfo info;
    info.backgroundColor = getImageBgColorForIndex(index);
    info.fillWhenEmpty = getImageBgIsShow();
    info.cornerColor = current;
    const QZVDrawViewRoundedInfo rounded = getDrawRoundedInfo();
    info.radius = rounded.imageRadius;
    info.useMask = rounded.imageMask;
    info.overlayColor = getImageFgColorForIndex(index);
    drawViewImage(painter, &image, rect, getImageDrawType(), &info);
    drawMarkImage(painter, option, index);
}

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
    const QColor pen = (deleted || !selected) ? index.data(Qt::ForegroundRole).value<QBrush>().color()
                                              : getSelectedTextColor();
    painter->setPen(pen);
    const QMargins m = drawTextMargins();
    QRect r = option.rect;
    r.setLeft(r.left() + m.left());
    r.setTop(r.top() + m.top());
    r.setRight(r.right() - m.right());
    r.setBottom(r.bottom() - m.bottom());
    const QString elided = QFontMetrics(d->font).elidedText(text, d->elide, qMax(0, r.width()));
    painter->drawText(r, int(d->alignment), elided);
}

void QBaseIconListDelegate::paintTileButton(QPainter* painter, QZVStyleButton* button, const QRect& rect,
                                            const QStyleOptionViewItem& option, const QModelIndex& index,
                                            bool enabled) const
{
    bool selected = option.state & QStyle::State_Selected;
    if (button->getBgHoverFollwSelected() && index.row() == d->hoverRow)
        selected = true;
    button->SetBgSelected(selected);
    QStyleOptionButton opt;
    opt.rect = rect;
    opt.state = QStyle::State_Enabled;
    opt.iconSize = QSize(19, 17);
    opt.text = button->text();
    if (enabled) {
        if (rect.contains(d->mousePoint)) {
            if (button->getBtnState() == 1)
                opt.state |= QStyle::State_MouseOver;
            else if (button->getBtnState() == 2)
                opt.state |= QStyle::State_Sunken;
        }
    } else {
        opt.state &= ~QStyle::State_Enabled;
    }
    button->style()->drawControl(QStyle::CE_PushButton, &opt, painter, button);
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
    if (!group || group->customDraw() || (group->hoverShow() && index.row() != d->hoverRow))
        return;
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
    const Qt::CheckState state = check == 0 ? Qt::Unchecked : (check == 1 ? Qt::PartiallyChecked : Qt::Checked);
    drawCheckboxCtrl(painter, checkboxRect(option.rect), state);
}

void QBaseIconListDelegate::drawCheckboxCtrl(QPainter* painter, QRect box, Qt::CheckState state) const
{
    QImage* image = state == Qt::Unchecked ? d->unchecked : (state == Qt::PartiallyChecked ? d->partially : d->checked);
    if (!painter || !image || image->isNull())
        return;
    QRect source(QPoint(0, 0), QPoint(image->width() / 2 - 1, image->height() / 2 - 1));
    QBaseImageDraw::drawImage(*painter, box, source, *image);
}

bool QBaseIconListDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                        const QModelIndex& index)
{
    if (!index.model())
        return false;
    IBaseChunk* chunk = index.isValid() ? QZVBaseStyleDelegate::chunkFromIndex(index) : nullptr;
    if (chunk && d->checkboxEnable && chunk->getCheckEnable()) {
        const QRect box = checkboxRect(option.rect);
        QRect hit(QPoint(box.left() - d->hitLeft, box.top() - d->hitTop),
                  QPoint(box.left() + box.width() + d->hitRight - 1, box.top() + box.height() + d->hitBottom - 1));
        QPoint pos;
        const bool hasPos = QZVBaseStyleDelegate::eventPoint(event, &pos);
        if (event->type() == QEvent::MouseButtonPress && hasPos && hit.contains(pos)) {
            emit emitCheckStateChange(index, chunk->GetCheck() == 2 ? 0 : 2);
            return true;
        }
    }
    return editorControlEvent(event, model, option, index);
}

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
    d->mousePoint = pos;
    bool handled = false;
    bool inCtrl = false;
    const bool enabled = index.data(Qt::EditRole).toBool();
    for (int i = 0; i < group->count(); ++i) {
        QZVStyleButton* button = group->widgetFromIndex(i);
        if (!button)
            continue;
        const QRect rect = tileButtonRect(button, option.rect);
        if (rect.contains(pos)) {
            if (!button->isShow())
                continue;
            d->mouseState = 0;
            button->setBtnState(0);
            handled = true;
            inCtrl = true;
            switch (event->type()) {
            case QEvent::MouseButtonPress:
                d->pressed = index;
                d->mouseState = 2;
                button->setBtnState(2);
                break;
            case QEvent::MouseButtonRelease:
                d->mouseState = 1;
                button->setBtnState(1);
                if (enabled && d->pressed == index) {
                    button->clickWidgt(index);
                    emit clickWidgt(index);
                }
                break;
            case QEvent::MouseMove:
                d->mouseState = 1;
                button->setBtnState(1);
                break;
            default:
                break;
            }
            break;
        }
        if (d->mouseState != 0)
            handled = true;
        d->mouseState = 0;
        button->setBtnState(0);
    }
    d->mouseInCtrl = inCtrl;
    return handled;
}

QZVListControlStyleDelegate::QZVListControlStyleDelegate(QObject* parent) : QBaseIconListDelegate(parent) {}

QZVListControlStyleDelegate::~QZVListControlStyleDelegate() = default;

namespace {
// The row's buttons that take part: attribute present and not hidden,
// hover-only ones on the hover row only, buttons only.
struct TileButton
{
    QZVStyleButton* button;
    ControlAttribute* attribute;
};

QList<TileButton> rowButtons(IBaseChunk* chunk, QDelegateControl* group, int row, int hoverRow)
{
    QList<TileButton> out;
    QChunkControl* controls = chunk->getChunkControl();
    for (QWidget* w : group->getDrawWidgetList()) {
        ControlAttribute* a = (w && controls) ? controls->getControlAttribute(w) : nullptr;
        if (!a || a->hidden || (a->hoverOnly && row != hoverRow) || a->type != ControlButton)
            continue;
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
        paintTileButton(painter, t.button, tileButtonRect(t.button, option.rect), option, index,
                        cellEnabled && t.attribute->enabled);
    }
}

bool QZVListControlStyleDelegate::editorControlEvent(QEvent* event, QAbstractItemModel* model,
                                                     const QStyleOptionViewItem& option, const QModelIndex& index)
{
    IBaseChunk* chunk = index.isValid() ? QZVBaseStyleDelegate::chunkFromIndex(index) : nullptr;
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
    bool handled = false;
    bool inCtrl = false;
    const bool cellEnabled = index.data(Qt::EditRole).toBool();
    for (const TileButton& t : rowButtons(chunk, group, index.row(), hoverRow())) {
        QZVStyleButton* button = t.button;
        const QRect rect = tileButtonRect(button, option.rect);
        if (rect.contains(pos)) {
            if (!button->isShow())
                continue;
            setMouseState(0);
            button->setBtnState(0);
            handled = true;
            inCtrl = true;
            switch (event->type()) {
            case QEvent::MouseButtonPress:
                setIndexPress(index);
                setMouseState(2);
                button->setBtnState(2);
                break;
            case QEvent::MouseButtonRelease:
                setMouseState(1);
                button->setBtnState(1);
                if (cellEnabled && t.attribute->enabled && getIndexPress() == index) {
                    button->clickWidgt(index);
                    emit clickWidgt(index);
                }
                break;
            case QEvent::MouseMove: {
                setMouseState(1);
                button->setBtnState(1);
                const QString tip = t.attribute->toolTip.isEmpty() ? button->toolTip() : t.attribute->toolTip;
                if (!tip.isEmpty())
                    QToolTip::showText(global, tip);
                break;
            }
            default:
                break;
            }
            break;
        }
        if (getMouseState() != 0)
            handled = true;
        setMouseState(0);
        button->setBtnState(0);
    }
    setMouseInCtrlRect(inCtrl);
    return handled;
}
