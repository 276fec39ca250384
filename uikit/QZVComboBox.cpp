/*
 * Builds a combo box that starts with the standard QComboBox list and can switch to a QListWidget
 * whose rows are painted by their own widgets. The switch happens once, on the first background
 * image or the first item added through an icon overload, and sets both the list pointer and the
 * mode flag. Row settings live in the box's private data: insertItem copies them into a new row,
 * and the reset functions push later changes to the rows that exist. Row sizes are worked out
 * again just before the popup opens, so spacing, separator and height changes reach existing rows
 * then.
 */
#include "QZVComboBox.h"

#include "QZVBaseButton.h"
#include "ZvTextFit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>

// ---- row --------------------------------------------------------------------

QZVComboBoxItem::QZVComboBoxItem(QWidget* parent, QListWidgetItem* item)
    : QWidget(parent), QZVBaseRectImageDraw(this), m_item(item), m_attr(new QComboBoxItemAttribute)
{
    setDrawTextMargins(5, 0, 0, 0);
    setBtnMode(true);
}

QZVComboBoxItem::~QZVComboBoxItem() { delete m_attr; }

// The row keeps its own copy, so a later change to the box's attributes reaches it only through
// another call, which resetItemAttribute makes.
void QZVComboBoxItem::setItemAttribute(QComboBoxItemAttribute attribute)
{
    *m_attr = attribute;
    update();
}
QComboBoxItemAttribute QZVComboBoxItem::itemAttribute() const { return *m_attr; }
void QZVComboBoxItem::setWidgt(QWidget* w) { m_widget = w; }
QWidget* QZVComboBoxItem::getWidgt() { return m_widget; }
// Only stores the position. The widget is moved in showEvent, so a visible row keeps its layout
// until it is next shown.
void QZVComboBoxItem::setWidgtPos(QPoint pos) { m_attr->itemWidgtPos = pos; }
void QZVComboBoxItem::setSeparatorHeight(int h) { m_separatorHeight = h; }
int QZVComboBoxItem::separatorHeight() { return m_separatorHeight; }

int QZVComboBoxItem::index()
{
    // An item that has been taken out of its list has no row number, hence -1.
    if (!m_item || !m_item->listWidget())
        return -1;
    return m_item->listWidget()->row(m_item);
}

// Adds the left and right margins and one spare pixel to the full text width: a 40 pixel text with
// margins of 1 and 1 needs 43.
int QZVComboBoxItem::calcItemWidth(QString text, QFont font)
{
    const QMargins m = drawTextMargins();
    return zvtext::wholeWidth(font, text) + m.left() + m.right() + 1;
}

void QZVComboBoxItem::mousePressEvent(QMouseEvent* e)
{
    mousePressEventDraw(e);
    QWidget::mousePressEvent(e);
}

void QZVComboBoxItem::mouseReleaseEvent(QMouseEvent* e)
{
    mouseReleaseEventDraw(e);
    QWidget::mouseReleaseEvent(e);
}

void QZVComboBoxItem::mouseMoveEvent(QMouseEvent* e) { QWidget::mouseMoveEvent(e); }

void QZVComboBoxItem::enterEvent(QEvent* e)
{
    enterEventDraw(e);
    QWidget::enterEvent(e);
    m_hovered = true;
    update();
}

void QZVComboBoxItem::leaveEvent(QEvent* e)
{
    leaveEventDraw(e);
    QWidget::leaveEvent(e);
    m_hovered = false;
    update();
}

void QZVComboBoxItem::changeEvent(QEvent* e)
{
    changeEventDraw(e);
    QWidget::changeEvent(e);
}

// Paints back to front: background, spacing bands, icon, text, separator line. A later step covers
// an earlier one, so the order matters.
void QZVComboBoxItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    // Cleared on every paint, so a row that was current before does not keep the checked state.
    // Only the current-row branch below sets it again.
    setCheckState(false);
    QColor bg = m_attr->itemBgColor;
    QListWidget* list = m_item ? m_item->listWidget() : nullptr;
    // Until a hover colour has been set, the selected colour marks the row under the mouse and the
    // current row is not marked. Afterwards the current row takes the selected colour, even under
    // the mouse, and the other rows use the hover colour.
    if (!m_attr->hoverColorSet) {
        bg = m_hovered ? m_attr->itemSelectedColor : m_attr->itemBgColor;
    } else if (list && list->currentItem() == m_item) {
        bg = m_attr->itemSelectedColor;
        setCheckState(true);
    } else {
        bg = m_hovered ? m_attr->itemHoverColor : m_attr->itemBgColor;
    }
    painter.fillRect(rect(), bg);
    const int spacing = m_attr->itemSpacing;
    // The gap between two rows is split between them. With a spacing of 5, the lower row paints 2
    // pixels at its top and the upper row 3 at its bottom. The outer edges of the first and last
    // rows get no band. resetItemSize adds the same amounts to the row heights, so change both
    // together.
    if (spacing > 0 && list) {
        const int row = list->row(m_item);
        const int n = list->count();
        // A spacing of 1 halves to 0, so the single pixel comes from the bottom band of the row
        // above.
        if (row > 0 && spacing > 1)
            painter.fillRect(QRect(0, 0, width(), spacing / 2), m_attr->itemSpacingColor);
        if (row + 1 < n) {
            const int band = (spacing + 1) / 2;
            // The band sits above the separator line, which keeps the lowest pixels of the row.
            painter.fillRect(QRect(0, height() - m_separatorHeight - band, width(), band), m_attr->itemSpacingColor);
        }
    }
    // The text is read from the list item at each paint, so changing the item's text is enough to
    // change the row.
    if (m_item)
        setDrawText(m_item->text());
    drawIcon(painter);
    QZVBaseRectImageDraw::setAlignment(m_attr->itemAlignment);
    drawRectText(painter);
    // Both corners belong to the rectangle: in a row 20 high with a separator of 1, top and bottom
    // are both 19, which gives one pixel. The line stops one pixel short of each side.
    if (m_separatorHeight > 0)
        painter.fillRect(QRect(QPoint(1, height() - m_separatorHeight), QPoint(width() - 2, height() - 1)),
                         m_attr->separatorColor);
}

// A negative coordinate asks for the default place: 2 pixels from the left, or centred vertically.
// A widget 11 high in a row 19 high goes to y = 4.
void QZVComboBoxItem::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (!m_widget)
        return;
    QPoint p = m_attr->itemWidgtPos;
    if (p.x() < 0)
        p.setX(2);
    if (p.y() < 0)
        p.setY((height() - m_widget->height()) / 2);
    m_widget->move(p);
}

// ---- combo box --------------------------------------------------------------

struct QZVComboBox::Private
{
    int itemHeight = 19;
    // Zero means not chosen yet; the box's own width is then used.
    int itemWidth = 0;
    int borderWidth = 0;
    // Owned template for the rows: a new row receives a copy, never this pointer.
    QComboBoxItemAttribute* attr = new QComboBoxItemAttribute;
    // Null until ensureRowList creates it. While it is null, IsValid rejects any index and the
    // reset loops do nothing.
    QListWidget* list = nullptr;
    QRect itemIconRect;
    // Cleared by setItemWidth, after which the width no longer follows the texts.
    bool autoItemWidth = true;
    qint16 itemLeft = 1, itemTop = 1, itemRight = 1, itemBottom = 1;
    // Set once setItemFont is called; from then on setFont changes the box but leaves the rows
    // alone. The flag for the colours works the same way.
    bool itemFontFixed = false;
    QFont itemFont;
    bool itemColorsFixed = false;
    // Order: normal, hover, pressed, disabled. The normal colour is also used for the line edit's
    // text.
    QColor itemColors[4] = {QColor(0, 0, 0), QColor(0, 0, 0), QColor(0, 0, 0), QColor(0, 0, 0)};
    QPoint popupOffset{0, 0};
    bool customMode = false;

    ~Private() { delete attr; }
};

QZVComboBox::QZVComboBox(QWidget* parent) : QZVSkinComboBox(parent), d(new Private)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setTextColor(QApplication::palette().color(QPalette::Current, QPalette::Text));
    d->itemFont = font();
    // Keeps the painted text in step with the current item. An index of -1 has an empty item text,
    // so the shown text is cleared.
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int i) { drawTextChange(itemText(i)); });
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &QZVComboBox::currentIndexChangeSlot);
    // Keeps the sheet as the base text that replaceRule edits and applies again.
    faceStyleSheet() = styleSheet();
    InitMacStyle();
    connect(this, &QZVComboBox::emitShowPopup, this, &QZVComboBox::showPopup);
}

// The list widget is not deleted here, because setView gave it to the combo box.
QZVComboBox::~QZVComboBox()
{
    delete d;
}

// Makes the box editable but hides the line edit. The hide has to come second, since setEditable
// shows the edit.
void QZVComboBox::InitMacStyle()
{
    setEditable(true);
    if (lineEdit())
        lineEdit()->hide();
}

QString QZVComboBox::lineEditSheet() const
{
    return QString("QLineEdit {background-color:transparent;border:none;color:%1}").arg(d->itemColors[0].name());
}

// Safe to call repeatedly; only the first call builds the list. The model must be set before the
// view, because QComboBox requires a convenience view such as QListWidget to use the model the box
// already has.
void QZVComboBox::ensureRowList()
{
    if (d->list)
        return;
    d->list = new QListWidget;
    setModel(d->list->model());
    setView(d->list);
    d->customMode = true;
}

// If the image is not applied, the box stays in its current mode. Otherwise the row list is
// created, even when no items exist yet.
void QZVComboBox::setBackgroundImage(QString path)
{
    if (!applyFaceBackground(path))
        return;
    ensureRowList();
    d->customMode = true;
}

void QZVComboBox::setButtonImage(QString path, bool keepSize)
{
    if (QZVBaseButton* button = replaceDropButton(path, keepSize))
        connect(button, &QAbstractButton::clicked, this, &QZVComboBox::emitClicked);
}

void QZVComboBox::drawTextChange(QString text) { setShowText(text); }
void QZVComboBox::currentIndexChangeSlot(int) {}

void QZVComboBox::setEditable(bool editable)
{
    QComboBox::setEditable(editable);
    if (QLineEdit* le = lineEdit()) {
        le->show();
        le->setStyleSheet(lineEditSheet());
        // The unique connection keeps repeated calls from connecting the same line edit twice,
        // which would restyle it several times per keystroke.
        connect(le, &QLineEdit::textChanged, this, &QZVComboBox::changeEditColor, Qt::UniqueConnection);
    }
}

// Depends on sender(), so it has an effect only when run by a line edit's signal; a direct call
// finds no sender and does nothing.
void QZVComboBox::changeEditColor(QString)
{
    if (auto* le = qobject_cast<QLineEdit*>(sender()))
        le->setStyleSheet(lineEditSheet());
}

void QZVComboBox::setTextColor(QColor color)
{
    QZVBaseRectImageDraw::setTextColor(color);
    if (lineEdit())
        lineEdit()->setStyleSheet(lineEditSheet());
}

void QZVComboBox::setTextColor(QColor normal, QColor hover, QColor pressed, QColor disabled)
{
    QZVBaseRectImageDraw::setTextColor(normal, hover, pressed, disabled);
    // The rows follow the box's text colours only until setItemTextColor gives them their own.
    if (!d->itemColorsFixed) {
        d->itemColors[0] = normal;
        d->itemColors[1] = hover;
        d->itemColors[2] = pressed;
        d->itemColors[3] = disabled;
        resetItemTextColor();
    }
    if (lineEdit())
        lineEdit()->setStyleSheet(lineEditSheet());
}

// QWidget::setFont is not virtual, so the row font follows only when this is called through the
// QZVComboBox type.
void QZVComboBox::setFont(const QFont& font)
{
    QComboBox::setFont(font);
    if (!d->itemFontFixed) {
        d->itemFont = font;
        resetItemFont();
    }
}

void QZVComboBox::addItem(QString text, QVariant data)
{
    if (d->customMode)
        insertItem(count(), nullptr, text, data);
    else
        QComboBox::insertItem(count(), QIcon(), text, data);
}

// Switches to the row list even when the icon is null, because only row widgets carry the image.
void QZVComboBox::addItem(const QImage* icon, QString text, QVariant data)
{
    ensureRowList();
    insertItem(d->list->count(), icon, text, data);
}

void QZVComboBox::insertItem(int index, QString text, QVariant data)
{
    if (d->customMode)
        insertItem(index, nullptr, text, data);
    else
        QComboBox::insertItem(index, QIcon(), text, data);
}

// Creates the list item and its row widget, copies the current settings into the row, then moves
// the item to its place. A negative index, or one past the end, appends.
void QZVComboBox::insertItem(int index, const QImage* icon, QString text, QVariant data)
{
    ensureRowList();
    // Giving the list to the constructor appends the item at once, so the count below already
    // includes it.
    auto* item = new QListWidgetItem(d->list);
    auto* row = new QZVComboBoxItem(nullptr, item);
    row->setItemAttribute(*d->attr);
    row->setDrawTextMargins(d->itemLeft, d->itemTop, d->itemRight, d->itemBottom);
    row->QWidget::setFont(d->itemFont);
    row->QZVBaseRectImageDraw::setTextColor(d->itemColors[0], d->itemColors[1], d->itemColors[2], d->itemColors[3]);
    if (d->itemWidth == 0)
        d->itemWidth = width();
    item->setSizeHint(QSize(d->itemWidth, d->itemHeight));
    if (icon)
        row->setRectIcon(*icon);
    row->setIconRect(d->itemIconRect);
    item->setText(text);
    item->setData(Qt::UserRole, data);
    const int last = d->list->count() - 1;
    // With three rows and index 1, the new item is at 3, so it is taken out and put back at 1.
    // Index 9 or -1 gives target 3 and nothing moves.
    const int target = index < 0 || index > last ? last : index;
    if (target != last) {
        d->list->takeItem(last);
        d->list->insertItem(target, item);
    }
    // Must follow the move, since taking an item out of the list drops its widget. The list owns
    // the row from here on.
    d->list->setItemWidget(item, row);
    AddItemWidget(row, target);
    // The first item becomes current as soon as it is appended, when its text is still empty, so
    // the index signal carried no text. The real text is shown here.
    if (d->list->count() == 1)
        drawTextChange(text);
}

void QZVComboBox::addItems(QStringList texts)
{
    for (const QString& t : texts)
        addItem(t);
}

void QZVComboBox::insertItems(int index, QStringList texts)
{
    if (!d->customMode) {
        QComboBox::insertItems(index, texts);
        return;
    }
    // Raising the index with each text keeps their order: three texts inserted at 2 land at 2, 3
    // and 4.
    for (int i = 0; i < texts.size(); ++i)
        insertItem(index + i, nullptr, texts[i]);
}

// Returns null for a plain box, for an index out of range and for an item whose widget is of
// another type, so callers must test the result.
QZVComboBoxItem* QZVComboBox::rowWidget(int index)
{
    if (!d->list || !IsValid(index))
        return nullptr;
    return qobject_cast<QZVComboBoxItem*>(d->list->itemWidget(d->list->item(index)));
}

void QZVComboBox::removeItem(int index)
{
    if (!d->customMode || !d->list) {
        QComboBox::removeItem(index);
        return;
    }
    if (!IsValid(index))
        return;
    QListWidgetItem* item = d->list->item(index);
    QZVComboBoxItem* row = rowWidget(index);
    if (row) {
        // The hook runs while the row is still in the list, so it can still read the row's index
        // and attached widget.
        removeItemWidgt(row);
        d->list->removeItemWidget(item);
    }
    // Deleting a QListWidgetItem also removes it from its list, so no takeItem is needed.
    delete item;
}

void QZVComboBox::setItemText(int index, QString text)
{
    QComboBox::setItemText(index, text);
    if (d->customMode && d->list && IsValid(index)) {
        d->list->item(index)->setText(text);
        // Changing the text does not change the current index, so no index signal refreshes the
        // shown text.
        if (index == currentIndex())
            drawTextChange(text);
    }
}

QWidget* QZVComboBox::getItemWidgt(int index)
{
    QZVComboBoxItem* row = rowWidget(index);
    return row ? row->getWidgt() : nullptr;
}

bool QZVComboBox::IsValid(int index) { return d->list && index >= 0 && index < d->list->count(); }

// Adds no row of its own: it turns on the line under the last existing row, and rows added later
// appear below it. An empty list is left alone.
void QZVComboBox::addSeparator()
{
    if (d->list && d->list->count() > 0)
        setItemSeparator(d->list->count() - 1, true);
}

void QZVComboBox::setItemSeparator(int index, bool on)
{
    if (QZVComboBoxItem* row = rowWidget(index))
        row->setSeparatorHeight(on ? 1 : 0);
}

QListWidget* QZVComboBox::rowList() const { return d->list; }
bool QZVComboBox::isCustomRowMode() const { return d->customMode; }

// Keeps one copy of a rule in the stored sheet by cutting the old one before adding the new. The
// start and end texts must match the rule exactly as written, or old copies pile up: after widths
// of 120 and 150, only the rule with 150 remains.
void QZVComboBox::replaceRule(const QString& start, const QString& end, const QString& rule)
{
    cutStyleString(faceStyleSheet(), start, end);
    faceStyleSheet() += rule;
    setStyleSheet(faceStyleSheet());
}

// Cuts from the first start text through the next end text and joins the rest: cutting "{w:" to
// "px}" from "A{w:5px}B" leaves "AB". If the end is missing, only the start text goes. Without a
// start, the style is unchanged and the result is false.
bool QZVComboBox::cutStyleString(QString& style, QString start, QString end)
{
    const int s = style.indexOf(start);
    if (s < 0)
        return false;
    const QString before = style.left(s);
    QString after = style.mid(s + start.size());
    const int e = after.indexOf(end);
    if (e >= 0)
        after = after.mid(e + end.size());
    style = before + after;
    return true;
}

void QZVComboBox::setItemHeight(int h) { d->itemHeight = h; }
int QZVComboBox::itemHeight() const { return d->itemHeight; }

void QZVComboBox::setItemWidth(int w)
{
    d->itemWidth = w;
    d->autoItemWidth = false;
    replaceRule("QComboBox QAbstractItemView { min-height: 10px; min-width: ", "px}",
                QString("QComboBox QAbstractItemView { min-height: 10px; min-width: %1px}").arg(w));
    if (d->list && d->customMode)
        d->list->setMouseTracking(false);
}
int QZVComboBox::itemWidth() const { return d->itemWidth; }

void QZVComboBox::setItemFont(const QFont& font)
{
    d->itemFontFixed = true;
    d->itemFont = font;
    resetItemFont();
}

void QZVComboBox::setItemTextColor(QColor color) { setItemTextColor(color, color, color, color); }

void QZVComboBox::setItemTextColor(QColor normal, QColor hover, QColor pressed, QColor disabled)
{
    d->itemColorsFixed = true;
    d->itemColors[0] = normal;
    d->itemColors[1] = hover;
    d->itemColors[2] = pressed;
    d->itemColors[3] = disabled;
    resetItemTextColor();
}

// The margins are stored in 16 bits, so values must stay between -32768 and 32767.
void QZVComboBox::setItemTextMargins(int left, int top, int right, int bottom)
{
    d->itemLeft = qint16(left);
    d->itemTop = qint16(top);
    d->itemRight = qint16(right);
    d->itemBottom = qint16(bottom);
    resetItemTextMargins();
}

void QZVComboBox::setItemIconRect(QRect rect)
{
    d->itemIconRect = rect;
    for (int i = 0; d->list && i < d->list->count(); ++i)
        if (QZVComboBoxItem* row = rowWidget(i))
            row->setIconRect(rect);
}

void QZVComboBox::setItemBgColor(QColor c)
{
    d->attr->itemBgColor = c;
    resetItemAttribute();
    // name() gives the colour without its alpha, so the sheet rule is opaque while the row widgets
    // keep the full colour.
    replaceRule("QListView::item {background: ", ";}", QString("QListView::item {background: %1;}").arg(c.name()));
}

void QZVComboBox::setItemHoverColor(QColor c)
{
    d->attr->itemHoverColor = c;
    // Switches the rows' painting to separate hover and current-row colours; nothing here switches
    // it back.
    d->attr->hoverColorSet = true;
    resetItemAttribute();
    replaceRule("QListView::item:hover {background: ", ";}",
                QString("QListView::item:hover {background: %1;}").arg(c.name()));
}
QColor QZVComboBox::itemHoverColor() const { return d->attr->itemHoverColor; }

void QZVComboBox::setItemSelectedColor(QColor c)
{
    d->attr->itemSelectedColor = c;
    resetItemAttribute();
    replaceRule("QListView::item:selected{background-color: ", ";}",
                QString("QListView::item:selected{background-color: %1;}").arg(c.name()));
}

void QZVComboBox::setItemSpacing(int pixels, QColor c)
{
    if (d->attr->itemSpacing == pixels && d->attr->itemSpacingColor == c)
        return;
    d->attr->itemSpacing = pixels;
    d->attr->itemSpacingColor = c;
    resetItemAttribute();
}

void QZVComboBox::setItemAlignment(Qt::Alignment a)
{
    if (d->attr->itemAlignment == a)
        return;
    d->attr->itemAlignment = a;
    resetItemAttribute();
}

void QZVComboBox::setSeparatorColor(QColor c)
{
    if (d->attr->separatorColor == c)
        return;
    d->attr->separatorColor = c;
    resetItemAttribute();
}

void QZVComboBox::setItemWidgtPos(QPoint pos)
{
    if (d->attr->itemWidgtPos == pos)
        return;
    d->attr->itemWidgtPos = pos;
    resetItemWidgtPos();
}
QPoint QZVComboBox::itemWidgtPos() const { return d->attr->itemWidgtPos; }

void QZVComboBox::setItemBorder(int width, QColor c)
{
    // Kept as a number as well, because calcItemMaxWidth takes the border off both sides.
    d->borderWidth = width;
    replaceRule("QComboBox QAbstractItemView{background-color:gray; border: ", "}",
                QString("QComboBox QAbstractItemView{background-color:gray; border: %1px solid %2}")
                    .arg(width)
                    .arg(c.name()));
    if (d->list && d->customMode)
        d->list->setMouseTracking(false);
}

void QZVComboBox::setPopupOffestPoint(QPoint offset) { d->popupOffset = offset; }

void QZVComboBox::resetItemAttribute()
{
    for (int i = 0; d->list && i < d->list->count(); ++i)
        if (QZVComboBoxItem* row = rowWidget(i)) {
            QComboBoxItemAttribute a = *d->attr;
            // A row may have its own widget position, so the shared one must not overwrite it
            // here. resetItemWidgtPos is the one that does.
            a.itemWidgtPos = row->itemAttribute().itemWidgtPos;
            row->setItemAttribute(a);
        }
}

void QZVComboBox::resetItemFont()
{
    for (int i = 0; d->list && i < d->list->count(); ++i)
        if (QZVComboBoxItem* row = rowWidget(i))
            row->QWidget::setFont(d->itemFont);
}

void QZVComboBox::resetItemTextColor()
{
    for (int i = 0; d->list && i < d->list->count(); ++i)
        if (QZVComboBoxItem* row = rowWidget(i))
            row->QZVBaseRectImageDraw::setTextColor(d->itemColors[0], d->itemColors[1], d->itemColors[2],
                                                    d->itemColors[3]);
}

void QZVComboBox::resetItemTextMargins()
{
    for (int i = 0; d->list && i < d->list->count(); ++i)
        if (QZVComboBoxItem* row = rowWidget(i))
            row->setDrawTextMargins(d->itemLeft, d->itemTop, d->itemRight, d->itemBottom);
}

void QZVComboBox::resetItemWidgtPos()
{
    for (int i = 0; d->list && i < d->list->count(); ++i)
        if (QZVComboBoxItem* row = rowWidget(i))
            row->setWidgtPos(d->attr->itemWidgtPos);
}

// Returns the widest need among the rows, but at least the box's width inside the border. A box
// 120 wide with a border of 1 starts at 118, and a row that needs 150 raises it to 150.
int QZVComboBox::calcItemMaxWidth()
{
    int w = width() - 2 * d->borderWidth;
    for (int i = 0; d->list && i < d->list->count(); ++i)
        if (QZVComboBoxItem* row = rowWidget(i))
            w = std::max(w, row->calcItemWidth(d->list->item(i)->text(), d->itemFont));
    return w;
}

void QZVComboBox::resetItemSize()
{
    if (!d->customMode || !d->list)
        return;
    // Also covers a width explicitly set to 0, which then becomes the box's width.
    if (d->itemWidth == 0)
        d->itemWidth = width();
    if (d->autoItemWidth) {
        setItemWidth(calcItemMaxWidth());
        // setItemWidth has just cleared the flag. Without setting it again, the width would be
        // measured for the first popup only.
        d->autoItemWidth = true;
    }
    const int n = d->list->count();
    const int spacing = d->attr->itemSpacing;
    for (int i = 0; i < n; ++i) {
        QZVComboBoxItem* row = rowWidget(i);
        // Makes room for what paintEvent draws outside the item itself. With height 19, spacing 5
        // and no separators, the first row is 22 high, a middle row 24 and the last 21.
        const int extra = (i > 0 && spacing > 1 ? spacing / 2 : 0) + (i + 1 < n ? (spacing + 1) / 2 : 0) +
                          (row ? row->separatorHeight() : 0);
        d->list->item(i)->setSizeHint(QSize(d->itemWidth, d->itemHeight + extra));
        if (row)
            row->setFixedWidth(d->itemWidth);
    }
}

// Does nothing here. insertItem calls it once the row widget is in place at its final index.
void QZVComboBox::AddItemWidget(QZVComboBoxItem*, int) {}
void QZVComboBox::removeItemWidgt(QZVComboBoxItem*) {}

void QZVComboBox::showPopup()
{
    resetBtnState();
    // Has to run before the base call, which lays the popup out from the rows' size hints.
    resetItemSize();
    if (!d->customMode && view()) {
        // The standard list shows the rows in the row colours, the current
        // one too, so no row is drawn in its own background colour. The
        // list's own sheet wins over the box's.
        view()->setStyleSheet(QString("QAbstractItemView{background-color:%1;color:%2;"
                                      "selection-background-color:%3;selection-color:%4}")
                                  .arg(d->attr->itemBgColor.name(), d->itemColors[0].name(),
                                       d->attr->itemSelectedColor.name(), d->itemColors[1].name()));
    }
    QComboBox::showPopup();
    if (lineEdit())
        lineEdit()->setStyleSheet(lineEditSheet());
    // The popup container is a QFrame child of the box, and the base call has just placed it, so
    // the move comes afterwards. Its x is shifted by the offset and its y is set to the box's
    // lower edge: a box at screen y 300 and 24 high puts it at 324.
    if (d->popupOffset != QPoint(0, 0)) {
        for (QObject* child : children()) {
            if (auto* frame = qobject_cast<QFrame*>(child)) {
                frame->move(frame->x() + d->popupOffset.x(), mapToGlobal(QPoint(0, 0)).y() + height());
                break;
            }
        }
    }
    // The base call scrolls to the current row, so this must follow it for the list to open at the
    // first row.
    if (d->list)
        d->list->scrollToTop();
}

void QZVComboBox::hidePopup()
{
    if (d->list)
        d->list->scrollToTop();
    QComboBox::hidePopup();
}

QColor QZVComboBox::plainFaceColor() const { return d->attr->itemBgColor; }

void QZVComboBox::editPlaced(QLineEdit* edit)
{
    edit->setStyleSheet(lineEditSheet());
}

#include "moc_QZVComboBox.cpp"
