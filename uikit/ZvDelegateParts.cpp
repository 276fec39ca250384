/*
 * Does the per-cell work of item delegates: check box images and geometry, button groups by
 * column, and the painting and tracking of buttons inside cells. Button state travels through the
 * QZVStyleButton objects: zvTrackCellButtons records idle, hovered or pressed on them, and
 * zvPaintCellButton turns that number into style flags. Both take their rectangles from the
 * caller, so these must agree for clicks to match the picture. ZvDelegateCheckbox owns its images,
 * while ZvDelegateButtonColumns only keeps pointers to its groups.
 */
#include "ZvDelegateParts.h"

#include "QBaseImageDraw.h"
#include "QDelegateControl.h"
#include "QZVStyleButton.h"
#include "QZVViewDrawDelegate.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionViewItem>

ZvDelegateCheckbox::~ZvDelegateCheckbox()
{
    delete unchecked;
    delete partially;
    delete checked;
}

void ZvDelegateCheckbox::setImages(const QString& uncheckedPath, const QString& partiallyPath,
                                   const QString& checkedPath)
{
    delete unchecked;
    delete partially;
    delete checked;
    // Cleared because an empty path leaves its slot null, and the destructor would otherwise
    // delete the old image again.
    unchecked = partially = checked = nullptr;
    if (!uncheckedPath.isEmpty())
        unchecked = new QImage(uncheckedPath);
    if (!partiallyPath.isEmpty())
        partially = new QImage(partiallyPath);
    if (!checkedPath.isEmpty()) {
        checked = new QImage(checkedPath);
        // Taken from raw pixels: a 36 by 36 image gives an 18 by 18 box. Without a checked path
        // the previous size stays.
        width = checked->width() / 2;
        height = checked->height() / 2;
    }
    for (QImage* image : {unchecked, partially, checked})
        if (image)
            image->setDevicePixelRatio(2);
}

void ZvDelegateCheckbox::setHitMargins(int left, int top, int right, int bottom)
{
    hitLeft = left;
    hitTop = top;
    hitRight = right;
    hitBottom = bottom;
}

void ZvDelegateCheckbox::hitMargins(int& left, int& top, int& right, int& bottom) const
{
    left = hitLeft;
    top = hitTop;
    right = hitRight;
    bottom = hitBottom;
}

QPoint ZvDelegateCheckbox::offsetIn(const QRect& cell) const
{
    const int x = pos.x() == -1 ? 5 : pos.x();
    // A 30 high cell and an 18 high box give 6. The result is relative to the cell's top-left
    // corner.
    const int y = pos.y() == -1 ? (cell.height() - height) / 2 : pos.y();
    return QPoint(x, y);
}

QRect ZvDelegateCheckbox::hitRect(const QRect& box) const
{
    // Inclusive corners again need the - 1: a box 18 wide at left 5 with side margins of 2 covers
    // 3 to 24.
    return QRect(QPoint(box.left() - hitLeft, box.top() - hitTop),
                 QPoint(box.left() + box.width() + hitRight - 1, box.top() + box.height() + hitBottom - 1));
}

QImage* ZvDelegateCheckbox::image(int check) const
{
    return check == 0 ? unchecked : (check == 1 ? partially : checked);
}

void ZvDelegateCheckbox::paint(QPainter* painter, const QRect& box, QImage* image)
{
    if (!painter || !image || image->isNull())
        return;
    // QImage::width() counts raw pixels whatever the device pixel ratio, so a 36 by 36 image
    // yields source pixels 0 to 17 each way.
    QRect source(QPoint(0, 0), QPoint(image->width() / 2 - 1, image->height() / 2 - 1));
    QBaseImageDraw::drawImage(*painter, box, source, *image);
}

bool ZvDelegateButtonColumns::add(QDelegateControl* group)
{
    if (!group)
        return false;
    // A second group for the same column replaces the first entry without deleting that group. The
    // column is read only here, so a later change to it does not move the entry.
    m_groups.insert(group->column(), group);
    return true;
}

void zvPaintCellButton(QPainter* painter, QZVStyleButton* button, const QRect& rect,
                       const QStyleOptionViewItem& option, const QModelIndex& index, bool enabled, int hoverRow,
                       const QPoint& mousePoint)
{
    bool selected = option.state & QStyle::State_Selected;
    if (button->getBgHoverFollwSelected() && index.row() == hoverRow)
        selected = true;
    // Written on every call, both true and false, so a selected row's value does not carry over to
    // the next cell painted with this button.
    button->SetBgSelected(selected);
    QStyleOptionButton opt;
    opt.rect = rect;
    opt.state = QStyle::State_Enabled;
    opt.iconSize = QSize(19, 17);
    opt.text = button->text();
    if (enabled) {
        // The state sits on the button, not on the cell, so this test confines the hovered or
        // pressed look to the rectangle under the pointer when one button is painted for several
        // rows.
        if (rect.contains(mousePoint)) {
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

ImageDrawInfo zvViewImageInfo(const QZVViewDrawDelegate& from, const QModelIndex& index, const QColor& cornerColor)
{
    // Both image colours are asked for per index, while the fill flag, radius and mask apply to
    // the whole delegate.
    ImageDrawInfo info;
    info.backgroundColor = from.getImageBgColorForIndex(index);
    info.fillWhenEmpty = from.getImageBgIsShow();
    info.cornerColor = cornerColor;
    const QZVDrawViewRoundedInfo rounded = from.getDrawRoundedInfo();
    info.radius = rounded.imageRadius;
    info.useMask = rounded.imageMask;
    info.overlayColor = from.getImageFgColorForIndex(index);
    return info;
}

int zvTrackCellButtons(const QVector<ZvCellButton>& buttons, const QPoint& pos, QEvent::Type type, int& mouseState,
                       bool* handled)
{
    *handled = false;
    for (int i = 0; i < buttons.size(); ++i) {
        QZVStyleButton* button = buttons.at(i).button;
        if (buttons.at(i).rect.contains(pos)) {
            // A hidden button is passed over with its state untouched, so a shown one further on
            // that overlaps it can still take the event.
            if (!button->isShow())
                continue;
            // Event types other than press, release and move leave the button idle here, yet still
            // count as handled and return its position.
            mouseState = 0;
            button->setBtnState(0);
            *handled = true;
            switch (type) {
            case QEvent::MouseButtonPress:
                mouseState = 2;
                button->setBtnState(2);
                break;
            case QEvent::MouseButtonRelease:
            case QEvent::MouseMove:
                mouseState = 1;
                button->setBtnState(1);
                break;
            default:
                break;
            }
            return i;
        }
        // Tested before the reset below, so only the first missed button can see an active state.
        // Moving from button 0 to button 1 sets handled, idles button 0 and returns 1.
        if (mouseState != 0)
            *handled = true;
        mouseState = 0;
        button->setBtnState(0);
    }
    return -1;
}
