/*
 * Runs a combo box whose popup rows are painted by its own delegate and whose popup width, frame
 * and margins come from its own proxy style. The box creates both in its constructor, forwards its
 * item setters to them and deletes them in its destructor. A change of current index goes two
 * ways: the delegate records the row, so that it can colour it apart from the merely highlighted
 * one, and the box hands the row's text to the face. Within a row the background, the image and
 * the text are painted in that order, and the text can give way to the image.
 */
#include "QZVSDComboBox.h"

#include "QZVBaseButton.h"

#include <QAbstractItemView>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>

// ---- QComboBoxItemDelegate ----------------------------------------------------

struct QComboBoxItemDelegate::Private
{
    int itemHeight = 25;
    QColor itemBg;
    QColor itemHover;
    QColor itemHoverText;
    QColor itemText;
    // While false, a row's text colour depends on the view's highlight alone. While true, the
    // current row and a row that is only highlighted get separate colours.
    bool showSelect = false;
    // Row last reported through changeIndex. It is kept apart from State_Selected because that
    // flag follows the highlight in the open popup, which moves before a new row is chosen. It is
    // -1 when the box has no current item, and then matches no row.
    int currentRow = 0;
    // Relative to the top left corner of the row. A y of exactly -1 is a marker, not an offset:
    // getImgDrawRect then centres the icon vertically.
    QRect iconLocation = QRect(5, -1, 20, 20);
    bool followIcon = true;
};

QComboBoxItemDelegate::QComboBoxItemDelegate(QObject* parent) : QBaseIconListDelegate(parent), d(new Private) {}

QComboBoxItemDelegate::~QComboBoxItemDelegate()
{
    delete d;
}

void QComboBoxItemDelegate::setItemHeight(int height)
{
    if (height >= 0)
        d->itemHeight = height;
}

int QComboBoxItemDelegate::itemHeight() const { return d->itemHeight; }
void QComboBoxItemDelegate::setItemBgColor(QColor color) { d->itemBg = color; }
void QComboBoxItemDelegate::setItemTextColor(QColor color) { d->itemText = color; }
void QComboBoxItemDelegate::setItemHoverColor(QColor color) { d->itemHover = color; }
void QComboBoxItemDelegate::setItemHoverTextColor(QColor color) { d->itemHoverText = color; }
void QComboBoxItemDelegate::setShowItemSelectColor(bool show) { d->showSelect = show; }
void QComboBoxItemDelegate::setIconLocation(QRect rect) { d->iconLocation = rect; }
void QComboBoxItemDelegate::setTextDrawFollowIcon(bool follow) { d->followIcon = follow; }
int QComboBoxItemDelegate::currentRow() const { return d->currentRow; }
// Only records the row and asks for no repaint, so the colours follow the next time the rows are
// painted.
void QComboBoxItemDelegate::changeIndex(int row) { d->currentRow = row; }

void QComboBoxItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    // The caller's option is const, so the focus flag is cleared on a copy, and the steps below
    // all see a row without focus. The save and restore around them keep one row's pen, font and
    // hints from leaking into the next.
    QStyleOptionViewItem opt(option);
    opt.state &= ~QStyle::State_HasFocus;
    painter->save();
    DrawBackground(painter, opt, index);
    drawImage(painter, opt, index);
    drawItemText(painter, opt, index);
    painter->restore();
}

QSize QComboBoxItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // A valid index gets a fixed hint whatever its text or font: 100 by 25 with the default
    // height.
    if (index.isValid())
        return QSize(100, d->itemHeight);
    return QStyledItemDelegate::sizeHint(option, index);
}

// Looks for a QIcon under the decoration role first and falls back to the inherited lookup when
// there is none, when it is null or when it renders to an empty image.
QImage QComboBoxItemDelegate::getDrawImage(const QModelIndex& index) const
{
    if (index.isValid() && index.model()) {
        const QVariant value = index.data(Qt::DecorationRole);
        if (value.canConvert<QIcon>()) {
            const QIcon icon = value.value<QIcon>();
            if (!icon.isNull()) {
                const QList<QSize> sizes = icon.availableSizes();
                // Takes the last size the icon lists. An icon that lists none, such as one drawn
                // on demand, is rendered at twice the icon rectangle, 40 by 40 by default, to
                // leave detail for scaling down.
                const QSize size = sizes.isEmpty() ? d->iconLocation.size() * 2 : sizes.last();
                const QImage image = icon.pixmap(size).toImage();
                if (!image.isNull())
                    return image;
            }
        }
    }
    return QBaseIconListDelegate::getDrawImage(index);
}

QRect QComboBoxItemDelegate::getImgDrawRect(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    QRect r = d->iconLocation.translated(option.rect.topLeft());
    if (d->iconLocation.y() == -1) {
        // Worked through for the default rectangle in a row 25 high: bottom() is -1 + 20 - 1 = 18,
        // so the height is 18 + 2 = 20 and the top lies (25 - 2 - 18) / 2 = 2 pixels below the
        // row's top. The 2 makes up for the marker's -1 and for bottom() being inclusive.
        const int h = d->iconLocation.bottom() + 2;
        r.moveTop(option.rect.top() + (option.rect.height() - 2 - d->iconLocation.bottom()) / 2);
        r.setHeight(h);
    }
    return r;
}

QColor QComboBoxItemDelegate::itemBgColor(const QModelIndex& index) const
{
    // The current row keeps the selected colour even while the highlight is on another row, but
    // only with showSelect on.
    if (d->showSelect && index.isValid() && index.row() == d->currentRow)
        return getSelectedBackgroundColor();
    return d->itemBg;
}

void QComboBoxItemDelegate::DrawItemBackground(QPainter* painter, const QStyleOptionViewItem& option,
                                               const QModelIndex& index) const
{
    if (!painter || !d->showSelect || !index.isValid())
        return;
    // Paints the hover colour for a row that is highlighted but not current. The current row is
    // left out because itemBgColor already gives it the selected colour.
    if ((option.state & QStyle::State_Selected) && index.row() != d->currentRow)
        painter->fillRect(itemBgRect(option, index), d->itemHover);
}

void QComboBoxItemDelegate::drawImage(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    QBaseIconListDelegate::drawImage(painter, option, index);
}

// Draws nothing, even for a checkable item.
void QComboBoxItemDelegate::DrawCheckbox(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const {}

// Picks the font and colour, shrinks the row rectangle by the margins and the icon, then cuts the
// text to what is left. Rows without text return before the painter is touched.
void QComboBoxItemDelegate::drawItemText(QPainter* painter, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    if (!painter || !index.isValid() || !index.model())
        return;
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty())
        return;
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    // The view's own font wins over the one in the option. The same font measures the elided text
    // below, so the cut fits what is drawn.
    const QFont font = option.widget ? option.widget->font() : option.font;
    painter->setFont(font);
    const bool selected = option.state & QStyle::State_Selected;
    QColor pen = selected ? getSelectedTextColor() : d->itemText;
    // With showSelect on, the first match wins: the current row takes the selected text colour,
    // another highlighted row takes the hover text colour, and the rest keep the plain colour
    // chosen above.
    if (d->showSelect) {
        if (index.row() == d->currentRow)
            pen = getSelectedTextColor();
        else if (selected)
            pen = d->itemHoverText;
    }
    painter->setPen(pen);
    const QMargins m = drawTextMargins();
    QRect r = option.rect;
    r.setLeft(r.left() + m.left());
    r.setTop(r.top() + m.top());
    r.setRight(r.right() - m.right());
    r.setBottom(r.bottom() - m.bottom());
    // The image is fetched again only to learn whether the row has one; rows without an image keep
    // their text at the left margin. In a row that starts at x 0 with no margins, the default icon
    // covers x 5 to 24, so the text starts at 5 + 24 + 1 = 30, with the same gap of 5 on both
    // sides of the icon.
    if (d->followIcon && !getDrawImage(index).isNull()) {
        const QRect icon = getImgDrawRect(option, index);
        r.setLeft(r.left() + icon.left() + icon.right() + 1);
    }
    // Margins and icon together can be wider than a narrow row; the width is then held at 0
    // instead of going negative.
    const QString elided = QFontMetrics(font).elidedText(text, Qt::ElideRight, qMax(0, r.width()));
    painter->drawText(r, int(getAlignment()), elided);
}

// ---- QZVComboboxStyle ---------------------------------------------------------

QZVComboboxStyle::QZVComboboxStyle(QStyle* base) : QProxyStyle(base) {}
QZVComboboxStyle::~QZVComboboxStyle() = default;

void QZVComboboxStyle::setItemWidth(int width) { m_itemWidth = width; }
int QZVComboboxStyle::itemWidth() const { return m_itemWidth; }

void QZVComboboxStyle::setViewBorder(int width, QColor color)
{
    m_borderWidth = width;
    m_borderColor = color;
}

int QZVComboboxStyle::viewBorderWidth() const { return m_borderWidth; }
QColor QZVComboboxStyle::viewBorderColor() const { return m_borderColor; }

void QZVComboboxStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const
{
    // Fills the whole rectangle instead of stroking an outline, so what shows as a frame is the
    // part that nothing is painted over afterwards. Without an option or a painter the call goes
    // on to the base style.
    if (element == QStyle::PE_Frame && option && painter) {
        painter->save();
        painter->fillRect(option->rect, m_borderColor);
        painter->restore();
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void QZVComboboxStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const
{
    if (element == QStyle::CE_ShapedFrame && option && painter) {
        painter->fillRect(option->rect, m_borderColor);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

QRect QZVComboboxStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const
{
    return QProxyStyle::subElementRect(element, option, widget);
}

QSize QZVComboboxStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                         const QWidget* widget) const
{
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

QRect QZVComboboxStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sc,
                                       const QWidget* widget) const
{
    // QComboBox asks for this rectangle when it sizes its popup. The item width acts as a minimum:
    // a box 120 wide with an item width of 200 gets a popup of 200, while the default of 0 leaves
    // it at 120.
    if (control == QStyle::CC_ComboBox && sc == QStyle::SC_ComboBoxListBoxPopup && option)
        return QRect(0, 0, qMax(option->rect.width(), m_itemWidth), option->rect.height());
    return QProxyStyle::subControlRect(control, option, sc, widget);
}

int QZVComboboxStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case QStyle::PM_MenuHMargin:
    case QStyle::PM_MenuVMargin:
        return 0;
    case QStyle::PM_ComboBoxFrameWidth:
        return 10;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int QZVComboboxStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                QStyleHintReturn* returnData) const
{
    // Zero makes the popup a plain list that drops down from the box, not a menu-like one laid
    // over it with the current item in place.
    if (hint == QStyle::SH_ComboBox_Popup)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

// ---- QZVComboBoxModel ---------------------------------------------------------

QZVComboBoxModel::QZVComboBoxModel(QObject* parent) : QStandardItemModel(parent) {}
QZVComboBoxModel::QZVComboBoxModel(int rows, int columns, QObject* parent) : QStandardItemModel(rows, columns, parent)
{
}

// For a valid index the two colour roles are answered before the stored data is looked at, so
// colours set on an item stay stored but are not returned here. Other roles behave as in
// QStandardItemModel.
QVariant QZVComboBoxModel::data(const QModelIndex& index, int role) const
{
    if (index.isValid()) {
        if (role == Qt::ForegroundRole)
            return QBrush(Qt::black);
        if (role == Qt::BackgroundRole)
            return QBrush(Qt::white);
    }
    return QStandardItemModel::data(index, role);
}

// ---- QZVSDComboBox ------------------------------------------------------------

struct QZVSDComboBox::Private
{
    QColor faceText = QColor(0, 0, 0);
    QColor faceDisabledText = QColor(0, 0, 0);
    QComboBoxItemDelegate* delegate = nullptr;
    QZVComboboxStyle* style = nullptr;
};

// The delegate has to exist before the colour setters run, since they forward to it. The signals
// are connected last, so nothing in the set-up above reaches the two handlers.
QZVSDComboBox::QZVSDComboBox(QWidget* parent) : QZVSkinComboBox(parent), d(new Private)
{
    d->delegate = new QComboBoxItemDelegate(this);
    d->delegate->setItemBgColor(QColor(255, 255, 255));
    d->delegate->setSelectedBackgroundColor(QColor(0, 125, 215));
    setItemTextColor(QColor(0, 0, 0), QColor(255, 255, 255));
    d->delegate->setFont(font());
    setItemDelegate(d->delegate);

    d->style = new QZVComboboxStyle();
    // QWidget::setStyle does not take ownership, so the destructor has to delete the style.
    setStyle(d->style);

    // The signal carries -1 when the box is emptied or its index is reset. The delegate then has
    // no current row, and the lambda below passes on an empty text.
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), d->delegate,
            &QComboBoxItemDelegate::changeIndex);
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int i) { drawTextChange(itemText(i)); });
    InitMacStyle();
}

QZVSDComboBox::~QZVSDComboBox()
{
    // The view holds the delegate weakly and lets go of it when it is deleted.
    delete d->delegate;
    // Detaches the style before deleting it, because the base class destructors still run on this
    // widget and must not find a dangling style.
    setStyle(nullptr);
    delete d->style;
    delete d;
}

void QZVSDComboBox::InitMacStyle()
{
    // The qualified calls bypass this class's setEditable, so the short-lived line edit gets no
    // palette or style sheet. Turning editing off again removes it, and the box ends up not
    // editable.
    QComboBox::setEditable(true);
    if (lineEdit())
        lineEdit()->hide();
    QComboBox::setEditable(false);
    if (view())
        view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void QZVSDComboBox::setBackgroundImage(QString path)
{
    applyFaceBackground(path);
}

void QZVSDComboBox::setButtonImage(QString path, bool keepSize)
{
    // The arrow never takes the focus from the face.
    if (QZVBaseButton* button = replaceDropButton(path, keepSize))
        button->setFocusPolicy(Qt::NoFocus);
}

// Writes the two stored colours into the Text role of the given widget's palette and leaves its
// other roles alone. Only w changes, which is why the method can be const.
void QZVSDComboBox::applyFaceColours(QWidget* w) const
{
    QPalette palette = w->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
        palette.setColor(g, QPalette::Text, d->faceText);
    palette.setColor(QPalette::Disabled, QPalette::Text, d->faceDisabledText);
    w->setPalette(palette);
}

// Runs on each index change. A line edit, if there is one, gets the face colours again and loses
// its frame; then setShowText updates both the drawn text and the tool tip.
void QZVSDComboBox::drawTextChange(QString text)
{
    if (QLineEdit* le = lineEdit()) {
        applyFaceColours(le);
        le->setFrame(false);
    }
    setShowText(text);
}

void QZVSDComboBox::setTextColor(QColor color)
{
    QZVBaseRectImageDraw::setTextColor(color);
    d->faceText = color;
    // Disabled text takes the same colour, so a palette built from these fields shows no
    // difference between enabled and disabled text.
    d->faceDisabledText = color;
}

void QZVSDComboBox::setTextColor(QColor normal, QColor hover, QColor pressed, QColor disabled)
{
    QZVBaseRectImageDraw::setTextColor(normal, hover, pressed, disabled);
    d->faceText = normal;
    d->faceDisabledText = disabled;
    // The palettes of the box and of any line edit are updated at once. Hover and pressed colours
    // go to the base only, as a palette has no group for them.
    applyFaceColours(this);
    if (QLineEdit* le = lineEdit()) {
        applyFaceColours(le);
        le->setFrame(false);
    }
}

void QZVSDComboBox::setEditable(bool editable)
{
    QComboBox::setEditable(editable);
    // QComboBox creates the line edit when editing is turned on and drops it when it is turned
    // off, so the look has to be applied after each switch. The transparent background lets the
    // face show through behind the typed text.
    if (QLineEdit* le = lineEdit()) {
        applyFaceColours(le);
        le->setFrame(false);
        le->setStyleSheet("QLineEdit {background-color:transparent;border:none}");
    }
}

void QZVSDComboBox::setItemBgColor(QColor color)
{
    if (d->delegate)
        d->delegate->setItemBgColor(color);
}

void QZVSDComboBox::setItemSelectedColor(QColor color)
{
    if (d->delegate)
        d->delegate->setSelectedBackgroundColor(color);
}

void QZVSDComboBox::setItemTextColor(QColor normal, QColor selected)
{
    if (!d->delegate)
        return;
    d->delegate->setItemTextColor(normal);
    d->delegate->setSelectedTextColor(selected);
}

void QZVSDComboBox::setItemTextMargins(int left, int top, int right, int bottom)
{
    if (d->delegate)
        d->delegate->setDrawTextMargins(left, top, right, bottom);
}

void QZVSDComboBox::setItemHeight(int height)
{
    if (d->delegate)
        d->delegate->setItemHeight(height);
}

void QZVSDComboBox::setItemFont(const QFont& font)
{
    if (d->delegate)
        d->delegate->setFont(font);
}

void QZVSDComboBox::setItemWidth(int width)
{
    if (d->style)
        d->style->setItemWidth(width);
}

void QZVSDComboBox::setItemBorder(int width, QColor color)
{
    if (d->style)
        d->style->setViewBorder(width, color);
}

QComboBoxItemDelegate* QZVSDComboBox::comboBoxItemDelegate() const { return d->delegate; }
QZVComboboxStyle* QZVSDComboBox::comboboxStyle() const { return d->style; }

// Goes straight to QComboBox. As the method is virtual, a click on the drop button arrives here
// too.
void QZVSDComboBox::showPopup() { QComboBox::showPopup(); }

#include "moc_QZVSDComboBox.cpp"
