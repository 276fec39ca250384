/*
 * Paints header sections from pixmaps and keeps a live check box widget over one of them. The
 * background image is the switch: until one is set, painting goes to QHeaderView, and the custom
 * text, arrow and check box placement are skipped. paintSection() also moves the check box, so the
 * box follows scrolling and resizing as its section is repainted. The mouse handlers record the
 * pressed section for its own background and turn clicking on or off for the section under the
 * pointer.
 */
#include "QCheckHeaderView.h"

#include "QZVCheckBox.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

struct QCheckHeaderView::Private
{
    QPixmap* backgroundImage = nullptr;
    QPixmap* slipImage = nullptr;
    QPixmap* selBackgroundImage = nullptr;
    QPixmap* orderAscImage = nullptr;
    QPixmap* orderDescImage = nullptr;
    QColor textColor = QColor(0, 0, 0);
    QZVCheckBox* checkBox = nullptr;
    int checkX = 5;
    // -1 centres the box in the section's height; another value is used as the y position as it
    // stands.
    int checkY = -1;
    int checkColumn = 0;
    int pressedSection = -1;
    // Logical indexes of sections that ignore clicks. setSortEnable() keeps out duplicates, so a
    // single removeOne() is enough to enable a section again.
    QList<int> noSortSections;
    int orderRightWidth = 3;
};

namespace {
// Replaces *slot with the image at path; false when it has no width.
bool loadInto(QPixmap*& slot, const QString& path)
{
    // The old image is dropped before the path is checked, so a failed load does not bring the
    // previous picture back.
    delete slot;
    slot = nullptr;
    if (!QFileInfo::exists(path))
        return false;
    slot = new QPixmap(path);
    return slot->width() != 0;
}
} // namespace

QCheckHeaderView::QCheckHeaderView(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent), d(new Private)
{
    setStretchLastSection(true);
    InitControls();
}

QCheckHeaderView::~QCheckHeaderView()
{
    delete d->backgroundImage;
    delete d->slipImage;
    delete d->selBackgroundImage;
    delete d->orderAscImage;
    delete d->orderDescImage;
    // Deleting the box here also takes it off this widget's child list, so the QObject destructor
    // does not delete it a second time.
    delete d->checkBox;
    delete d;
}

void QCheckHeaderView::InitControls()
{
    d->checkBox = new QZVCheckBox(this);
    d->checkBox->show();
    // clicked is sent for user clicks but not for setCheckState(), so OnStateChanged() can update
    // the box without setting off checkChange.
    connect(d->checkBox, &QAbstractButton::clicked, this, &QCheckHeaderView::OnClickCheckBox);
}

bool QCheckHeaderView::setBackgroundImage(QString path)
{
    if (!loadInto(d->backgroundImage, path))
        return false;
    // The header takes the image's height in pixels, so a 30 pixel high image fixes the header at
    // 30.
    setFixedHeight(d->backgroundImage->height());
    return true;
}

bool QCheckHeaderView::setSlipImage(QString path) { return loadInto(d->slipImage, path); }
bool QCheckHeaderView::setSelBackgroundImage(QString path) { return loadInto(d->selBackgroundImage, path); }

bool QCheckHeaderView::setOrderFlagsImage(QString path)
{
    // The descending arrow is derived from the ascending one, so it is dropped first. A failed
    // load then leaves no arrow from the earlier image.
    delete d->orderDescImage;
    d->orderDescImage = nullptr;
    if (!loadInto(d->orderAscImage, path))
        return false;
    d->orderDescImage = new QPixmap(QPixmap::fromImage(d->orderAscImage->toImage().mirrored(false, true)));
    // The ratio does not change what width() and height() return. They still count pixels, which
    // is why paintSection() halves them.
    d->orderAscImage->setDevicePixelRatio(2.0);
    d->orderDescImage->setDevicePixelRatio(2.0);
    return true;
}

// The box takes its images by meaning: checked first, then unchecked.
void QCheckHeaderView::setCheckImage(QString unchecked, QString checked, QString third)
{
    d->checkBox->setCheckImage(checked, unchecked, third, false);
    // paintSection() uses the box's size to centre it and to indent the text, so the size has to
    // follow the new images.
    d->checkBox->adjustSize();
}

void QCheckHeaderView::setCheckState(Qt::CheckState state) { d->checkBox->setCheckState(state); }
Qt::CheckState QCheckHeaderView::getCheckState() const { return d->checkBox->checkState(); }
void QCheckHeaderView::setCheckVisable(bool visible) { d->checkBox->setVisible(visible); }
// isHidden() reports the box's own setting. isVisible() would also be false whenever the header
// itself is not on screen.
bool QCheckHeaderView::getCheckVisable() const { return !d->checkBox->isHidden(); }
void QCheckHeaderView::setCheckboxEnable(bool enable) { d->checkBox->setEnabled(enable); }
bool QCheckHeaderView::checkboxEnable() const { return d->checkBox->isEnabled(); }
void QCheckHeaderView::setTristate(bool on) { d->checkBox->setTristate(on); }
bool QCheckHeaderView::isTristate() const { return d->checkBox->isTristate(); }

// Only stores the position; paintSection() applies it the next time the check section is painted.
void QCheckHeaderView::setCheckPos(int x, int y)
{
    d->checkX = x;
    d->checkY = y;
}

void QCheckHeaderView::setCheckInColumn(int column)
{
    d->checkColumn = column;
    updateSection(column);
}

int QCheckHeaderView::checkInColumn() const { return d->checkColumn; }

void QCheckHeaderView::setSortEnable(int column, bool enable)
{
    if (!enable) {
        if (!d->noSortSections.contains(column))
            d->noSortSections.append(column);
    } else {
        d->noSortSections.removeOne(column);
    }
}

bool QCheckHeaderView::sortEnable(int column) const { return !d->noSortSections.contains(column); }
QList<int> QCheckHeaderView::noSortSections() const { return d->noSortSections; }
void QCheckHeaderView::setTextColor(QColor color) { d->textColor = color; }
QColor QCheckHeaderView::getTextColor() const { return d->textColor; }
void QCheckHeaderView::setOrderRightWidth(int width) { d->orderRightWidth = width; }
int QCheckHeaderView::pressedSection() const { return d->pressedSection; }
QZVCheckBox* QCheckHeaderView::checkBox() const { return d->checkBox; }

void QCheckHeaderView::OnClickCheckBox()
{
    // Select-all is a yes/no choice: a click never leaves the box partial.
    if (d->checkBox->checkState() == Qt::PartiallyChecked) {
        // Qt's tristate cycle goes from unchecked to partial, so a click on an empty box arrives
        // here as partial and is raised to checked.
        d->checkBox->setCheckState(Qt::Checked);
        d->checkBox->update();
    }
    emit checkChange(d->checkBox->isChecked());
}

// Takes Qt::CheckState as a number and ignores values other than 0, 1 and 2. Partial falls back to
// unchecked on a two-state box, because QCheckBox::setCheckState() would otherwise switch tristate
// on.
void QCheckHeaderView::OnStateChanged(int state)
{
    if (state == 0)
        d->checkBox->setCheckState(Qt::Unchecked);
    else if (state == 1)
        d->checkBox->setCheckState(d->checkBox->isTristate() ? Qt::PartiallyChecked : Qt::Unchecked);
    else if (state == 2)
        d->checkBox->setCheckState(Qt::Checked);
    d->checkBox->update();
}

void QCheckHeaderView::mousePressEvent(QMouseEvent* e)
{
    if (d->selBackgroundImage) {
        d->pressedSection = visualIndexAt(e->pos().x());
        updateSection(d->pressedSection);
    }
    QHeaderView::mousePressEvent(e);
}

void QCheckHeaderView::mouseReleaseEvent(QMouseEvent* e)
{
    if (d->selBackgroundImage) {
        // The section is remembered and the field cleared before the update, so the repaint picks
        // the normal background again.
        const int was = d->pressedSection;
        d->pressedSection = -1;
        updateSection(was);
    }
    QHeaderView::mouseReleaseEvent(e);
}

void QCheckHeaderView::mouseMoveEvent(QMouseEvent* e)
{
    const int logical = logicalIndexAt(orientation() == Qt::Horizontal ? e->pos().x() : e->pos().y());
    // Clickability belongs to the whole header, so it is switched as the pointer crosses sections,
    // ahead of the press. Outside the sections the index is -1, which is not in the list, so
    // clicking stays on.
    setSectionsClickable(!d->noSortSections.contains(logical));
    QHeaderView::mouseMoveEvent(e);
}

void QCheckHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (!d->backgroundImage) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        painter->restore();
        return;
    }
    const QPixmap* bg = (d->selBackgroundImage && d->pressedSection == logicalIndex) ? d->selBackgroundImage
                                                                                     : d->backgroundImage;
    painter->drawPixmap(rect, *bg);

    if (d->slipImage) {
        const int w = d->slipImage->width();
        const int h = d->slipImage->height();
        // right() is the last column inside the rectangle, hence the +1. In a section covering
        // columns 0 to 99, a 2 wide image starts at 98.
        painter->drawPixmap(rect.right() - w + 1, rect.top() + (rect.height() - h) / 2, *d->slipImage);
    }

    QRect textRect(QPoint(rect.left() + 10, rect.top()), QPoint(rect.right() - 10, rect.bottom()));
    const bool checkSection = logicalIndex == d->checkColumn;
    // Text starts 10 past the box: with checkX 5 and a box 16 wide, that is 31 from the section's
    // left edge. A hidden box leaves the plain margin of 10.
    if (checkSection && !d->checkBox->isHidden())
        textRect.setLeft(rect.left() + d->checkX + d->checkBox->width() + 10);
    const QString text = model() ? model()->headerData(logicalIndex, Qt::Horizontal, Qt::DisplayRole).toString()
                                 : QString();
    painter->setPen(d->textColor);
    painter->setFont(font());
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);

    if (isSortIndicatorShown() && sortIndicatorSection() == logicalIndex && d->orderAscImage) {
        const int x0 = rect.right() - d->orderRightWidth;
        const int w = d->orderAscImage->width();
        const int h = d->orderAscImage->height();
        // Centres the arrow at half its pixel height: a 20 pixel high image in a section 30 high
        // is drawn 10 high, starting 10 below the top.
        const int top = rect.top() + (rect.height() - h / 2) / 2;
        const QRect arrow(QPoint(x0 - w / 2, top), QPoint(x0, top + h / 2 - 1));
        const QPixmap* image = sortIndicatorOrder() == Qt::DescendingOrder ? d->orderDescImage : d->orderAscImage;
        painter->drawPixmap(arrow, *image);
    }

    if (checkSection) {
        const int y = d->checkY == -1 ? (rect.height() - d->checkBox->height()) / 2 : d->checkY;
        const QPoint to(rect.left() + d->checkX, y);
        // Moving a child widget causes more repainting, so the position is compared first. An
        // unchanged one must not make each paint trigger another.
        if (d->checkBox->pos() != to)
            d->checkBox->move(to);
    }
    painter->restore();
}

#include "moc_QCheckHeaderView.cpp"
