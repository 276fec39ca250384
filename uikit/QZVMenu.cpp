/*
 * Draws popup menus from a set of colours, sizes and images instead of the platform look. Each
 * QZVMenu creates its own QZVMenuStyle, and the menu's setters write into the attribute struct
 * that this style owns. Qt then calls the style for metrics, item sizes, the frame and each item;
 * what the style does not handle goes on to the QProxyStyle base. An item is painted in layers,
 * from background through check mark, icon and text to the submenu arrow, with the helpers sharing
 * one column width so that they line up.
 */
#include "QZVMenu.h"
#include "ZvSkinImages.h"

#include "QBaseImageDraw.h"

#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionMenuItem>

// The attribute struct belongs to the style and lives exactly as long as it does.
QZVMenuStyle::QZVMenuStyle(QStyle* base) : QProxyStyle(base), m_attr(new QZVMenuStyleAttribute) {}

QZVMenuStyle::~QZVMenuStyle() { delete m_attr; }

int QZVMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_MenuHMargin:
    // Zero margins let the items reach right up to the panel frame, whose width is set separately.
    case PM_MenuVMargin: return 0;
    case PM_MenuPanelWidth: return m_attr->frameWidth;
    case PM_SmallIconSize: return m_attr->iconSize;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QSize QZVMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                     const QWidget* widget) const
{
    const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    // The own calculation starts once a fixed width or height is set. Until then the base style
    // sizes the items.
    if (type != CT_MenuItem || !mi || (m_attr->itemWidth <= 0 && m_attr->itemHeight <= 0))
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    int w0, h;
    if (mi->menuItemType == QStyleOptionMenuItem::Separator) {
        w0 = 10;
        h = 2;
    } else {
        w0 = size.width();
        h = mi->fontMetrics.height() + 8;
        if (!mi->icon.isNull()) {
            const int is = pixelMetric(PM_SmallIconSize, option, widget);
            // Taller icons stretch the row, with 4 pixels to spare; otherwise the font height plus
            // 8 decides.
            h = std::max(h, mi->icon.actualSize(QSize(is, is)).height() + 4);
        }
    }
    const int maxIcon = mi->maxIconWidth;
    // Reserves the icon column, widened to 20 for check marks, plus room for a shortcut. A
    // checkable menu with 16 pixel icons and text 80 wide gets 22 + 4 + 80 here, then 2 and 52
    // below, 160 in all.
    int w = (maxIcon > 0 ? maxIcon + 6 : 0) + (mi->menuHasCheckableItems && maxIcon < 20 ? 20 - maxIcon : 0) + w0 +
            (mi->text.contains('\t') ? 32 : 0);
    if (mi->menuHasCheckableItems || maxIcon > 0)
        w += 2;
    w += 52;
    // Fixed sizes override the computed ones separately, so a menu may fix its height and still
    // fit its width to the text. Separators are affected too.
    if (m_attr->itemWidth > 0)
        w = m_attr->itemWidth;
    if (m_attr->itemHeight > 0)
        h = m_attr->itemHeight;
    return QSize(w, h);
}

void QZVMenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const
{
    if (element == PE_FrameMenu) {
        painter->save();
        if (m_attr->backgroundImage.isNull()) {
            painter->fillRect(option->rect, m_attr->frameColor);
        } else {
            // QImage is implicitly shared, so this local copy duplicates no pixels unless it is
            // written to.
            QImage img = m_attr->backgroundImage;
            QBaseImageDraw::drawBtnImageBg(*painter, option->rect, img, true);
        }
        painter->restore();
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void QZVMenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const
{
    if (element == CE_MenuItem) {
        _DrawMenuItem(option, painter, widget);
        return;
    }
    if (element == CE_MenuEmptyArea) {
        painter->fillRect(option->rect, m_attr->areaColor);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

namespace {
bool inComboBox(const QWidget* widget)
{
    // Looks at the direct parent only; a null widget counts as an ordinary menu.
    return widget && qobject_cast<const QComboBox*>(widget->parentWidget());
}

// Width of the column left of the text, used by both drawIcon and drawMenuText so that they agree.
// Ordinary menus reserve at least 20 even without icons, which keeps check marks clear of the
// text; in a combo box an item without an icon reserves nothing.
int checkColumn(const QStyleOptionMenuItem* mi, const QWidget* widget)
{
    if (inComboBox(widget))
        return mi->icon.isNull() ? 0 : mi->maxIconWidth;
    return std::max(mi->maxIconWidth, 20);
}
} // namespace

// Centres a mark at half its pixel size, matching images loaded with a ratio of 2, and caps it at
// the square. A 24 by 20 image in a 14 by 14 square becomes 12 by 10, placed 1 pixel in and 2
// down.
QRect QZVMenuStyle::markRect(const QRect& square, const QSize& imagePixels)
{
    const int w = std::min(square.width(), imagePixels.width() / 2);
    const int h = std::min(square.height(), imagePixels.height() / 2);
    return QRect(square.left() + (square.width() - w) / 2, square.top() + (square.height() - h) / 2, w, h);
}

void QZVMenuStyle::_DrawMenuItem(const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (!mi)
        return;
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->fillRect(mi->rect, m_attr->itemColor);
    if (mi->menuItemType == QStyleOptionMenuItem::Separator) {
        drawSeparator(mi, painter, widget);
        // This early return needs its own restore to balance the save above.
        painter->restore();
        return;
    }
    const bool enabled = mi->state & State_Enabled;
    const bool selected = mi->state & State_Selected;
    if (enabled && selected)
        painter->fillRect(mi->rect, m_attr->itemSelectColor);
    // Combo box entries get no check mark.
    if (!inComboBox(widget))
        drawCheckState(mi, painter, widget);
    // Painted after the check mark and before icon and text, so the disabled colour lies over the
    // former and under the latter two.
    if (!enabled)
        painter->fillRect(mi->rect, m_attr->itemEabledColor);
    drawIcon(mi, painter, widget);
    drawMenuText(mi, painter, widget);
    drawArrow(mi, painter, widget);
    painter->restore();
}

void QZVMenuStyle::drawSeparator(const QStyleOptionMenuItem* mi, QPainter* painter, const QWidget* widget) const
{
    const QRect r = mi->rect;
    const int x1 = r.left(), x2 = r.right(), y1 = r.top(), y2 = r.bottom();
    int offset = 0;
    if (!mi->text.isEmpty()) {
        painter->setFont(mi->font);
        QProxyStyle::drawItemText(painter, QRect(QPoint(x1 + 5, y1), QPoint(x2 - 5, y2)),
                                  Qt::AlignLeft | Qt::AlignVCenter, mi->palette, mi->state & State_Enabled,
                                  mi->text, QPalette::Text);
        // The line starts after the text. With x from 0 to 199 and text 40 wide, the offset is 45
        // and the line runs from 50 to 194; without text it starts at 5.
        offset = QFontMetrics(mi->font).horizontalAdvance(mi->text) + 5;
    }
    const int y = (y1 + y2) / 2;
    painter->setPen(m_attr->separatorColor);
    if (mi->direction == Qt::RightToLeft)
        painter->drawLine(x1 + 5, y, x2 - offset - 5, y);
    else
        painter->drawLine(x1 + offset + 5, y, x2 - 5, y);
}

void QZVMenuStyle::drawCheckState(const QStyleOptionMenuItem* mi, QPainter* painter, const QWidget* widget) const
{
    if (mi->checkType == QStyleOptionMenuItem::NotCheckable)
        return;
    const QRect r = mi->rect;
    const int yc = (r.top() + r.bottom()) / 2;
    // A 14 by 14 square, 7 pixels in from the left edge and centred on the row; visualRect mirrors
    // it for right-to-left menus.
    const QRect square = visualRect(mi->direction, r, QRect(QPoint(r.left() + 7, yc - 6), QPoint(r.left() + 20, yc + 7)));
    const bool enabled = mi->state & State_Enabled;
    const bool selected = mi->state & State_Selected;
    if (mi->checkType == QStyleOptionMenuItem::Exclusive) {
        // An unchecked exclusive item shows no mark at all, unlike an unchecked ordinary one,
        // which still gets its empty box.
        if (!mi->checked)
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        if (m_attr->radioImage.isNull()) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(enabled && selected ? m_attr->itemTextSelectColor : m_attr->itemTextColor);
            // Shrinking the square by 4 on each side leaves a dot 6 pixels across.
            painter->drawEllipse(square.adjusted(4, 4, -4, -4));
        } else {
            const QImage& img = m_attr->radioImage;
            painter->drawImage(QRectF(markRect(square, img.size())), img, QRectF(img.rect()));
        }
        painter->restore();
        return;
    }
    // With an icon present there is no box; drawIcon shows the checked state as a sunken panel
    // behind the icon.
    if (!mi->icon.isNull())
        return;
    const QImage& img = mi->checked ? m_attr->checkedImage : m_attr->uncheckedImage;
    if (!img.isNull()) {
        painter->drawImage(QRectF(markRect(square, img.size())), img, QRectF(img.rect()));
        return;
    }
    QStyleOptionButton box;
    // Copies just the common option part, such as state, palette and direction; the rectangle is
    // then narrowed to the mark.
    box.QStyleOption::operator=(*mi);
    box.rect = square;
    if (mi->checked)
        box.state |= State_On;
    QProxyStyle::drawPrimitive(PE_IndicatorCheckBox, &box, painter, widget);
}

// Mixes f percent of a with the rest of b, f running from 0 to 100, and takes alpha from a. Red
// 200 and 100 at 50 give 150. Each term is truncated on its own, so 255 and 255 at 33 give 84 +
// 170 = 254.
QColor QZVMenuStyle::mergedColors(const QColor& a, const QColor& b, int f)
{
    QColor c;
    c.setRed(a.red() * f / 100 + b.red() * (100 - f) / 100);
    c.setGreen(a.green() * f / 100 + b.green() * (100 - f) / 100);
    c.setBlue(a.blue() * f / 100 + b.blue() * (100 - f) / 100);
    c.setAlpha(a.alpha());
    return c;
}

void QZVMenuStyle::drawIcon(const QStyleOptionMenuItem* mi, QPainter* painter, const QWidget* widget) const
{
    if (mi->icon.isNull())
        return;
    const QRect r = mi->rect;
    const int c = checkColumn(mi, widget);
    // The cell is exactly c pixels wide, starting 4 pixels in, and is mirrored for right-to-left
    // menus.
    const QRect cell = visualRect(mi->direction, r, QRect(QPoint(r.left() + 4, r.top()), QPoint(r.left() + c + 3, r.bottom())));
    const bool enabled = mi->state & State_Enabled;
    const bool selected = mi->state & State_Selected;
    // Disabled wins over selected, so a highlighted but disabled item still shows its disabled
    // icon.
    QIcon::Mode mode = selected ? (enabled ? QIcon::Active : QIcon::Disabled) : (enabled ? QIcon::Normal : QIcon::Disabled);
    int size = pixelMetric(PM_SmallIconSize, mi, widget);
    if (inComboBox(widget))
        size = static_cast<const QComboBox*>(widget->parentWidget())->iconSize().width();
    const bool checked = mi->checkType != QStyleOptionMenuItem::NotCheckable && mi->checked;
    const QPixmap pm = mi->icon.pixmap(QSize(size, size), mode, checked ? QIcon::On : QIcon::Off);
    painter->setPen(m_attr->itemTextColor);
    if (checked) {
        QStyleOptionButton panel;
        panel.QStyleOption::operator=(*mi);
        panel.rect = cell;
        panel.state |= State_Sunken;
        if (selected)
            panel.palette.setColor(QPalette::Button, mergedColors(m_attr->itemColor, m_attr->itemSelectColor, 50));
        QProxyStyle::drawPrimitive(PE_PanelButtonCommand, &panel, painter, widget);
    }
    const int cx = (cell.left() + cell.right()) / 2, cy = (cell.top() + cell.bottom()) / 2;
    // Centres the pixmap on the cell. For a cell from x 4 to 23, cx is 13, and a 16 pixel icon
    // starts at 13 - 7 = 6, leaving 2 pixels on either side.
    painter->drawPixmap(cx - (pm.width() - 1) / 2, cy - (pm.height() - 1) / 2, pm);
}

void QZVMenuStyle::drawMenuText(const QStyleOptionMenuItem* mi, QPainter* painter, const QWidget* widget) const
{
    if (mi->text.isEmpty())
        return;
    const QRect r = mi->rect;
    const int c = checkColumn(mi, widget);
    const bool enabled = mi->state & State_Enabled;
    const bool selected = mi->state & State_Selected;
    QColor pen = enabled && selected ? m_attr->itemTextSelectColor : m_attr->itemTextColor;
    if (!enabled)
        pen = m_attr->itemTextEabledColor;
    const int tabWidth = mi->tabWidth;
    // Text begins 7 pixels past the icon column and stops short of the shortcut. In a row from 0
    // to 199 with c at 20 and no tab width, it spans x 27 to 185.
    const QRect textRect = visualRect(mi->direction, r, QRect(QPoint(r.left() + c + 7, r.top() + 8),
                                                              QPoint(r.right() - tabWidth - 14, r.bottom() - 8)));
    // TextDontClip is needed because the rectangle is lower than the text: a 24 pixel row less 8
    // above and below leaves 8, and the centred text has to spill over.
    int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip | Qt::TextShowMnemonic;
    if (!styleHint(SH_UnderlineShortcut, mi, widget))
        flags |= Qt::TextHideMnemonic;
    const bool etch = !enabled && !selected && styleHint(SH_EtchDisabledText, mi, widget);
    painter->save();
    QString label = mi->text;
    const int tab = label.indexOf('\t');
    // Text before the tab is the label and text after it the shortcut: "Open\tCtrl+O" is drawn as
    // "Open" and "Ctrl+O" in separate rectangles.
    if (tab >= 0) {
        const QString shortcut = label.mid(tab + 1);
        label = label.left(tab);
        const QRect sr = visualRect(mi->direction, r, QRect(QPoint(textRect.right(), textRect.top()),
                                                             QPoint(r.right(), textRect.bottom())));
        if (etch) {
            painter->setPen(m_attr->itemTextColor);
            painter->drawText(sr.translated(1, 1), flags, shortcut);
        }
        painter->setPen(pen);
        painter->drawText(sr, flags, shortcut);
    }
    QFont f = mi->font;
    if (mi->menuItemType == QStyleOptionMenuItem::DefaultItem)
        f.setWeight(75);
    painter->setFont(f);
    if (etch) {
        // The etched look is a light copy shifted by one pixel, drawn first so that the real text
        // covers it.
        painter->setPen(mi->palette.light().color());
        painter->drawText(textRect.translated(1, 1), flags, label);
    }
    painter->setPen(pen);
    painter->drawText(textRect, flags, label);
    painter->restore();
}

void QZVMenuStyle::drawArrow(const QStyleOptionMenuItem* mi, QPainter* painter, const QWidget* widget) const
{
    if (mi->menuItemType != QStyleOptionMenuItem::SubMenu)
        return;
    const QRect r = mi->rect;
    const int h = r.height();
    const int d = (h - 4) / 2;
    const int top = r.top() + h / 2 - (h - 4) / 4;
    // For a row 24 high, d is 10 and top is 7, so the box is 10 by 10, covers y 7 to 16 and ends 3
    // pixels before the right edge.
    const QRect box = visualRect(mi->direction, r, QRect(QPoint(r.right() - 2 - d, top), QPoint(r.right() - 3, top + d - 1)));
    const bool enabled = mi->state & State_Enabled;
    const bool selected = mi->state & State_Selected;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(enabled && selected ? m_attr->itemTextSelectColor : m_attr->itemTextColor);
    const double x1 = box.left(), y1 = box.top(), x2 = box.right(), y2 = box.bottom(), bh = box.height();
    QPolygonF tri;
    // right() and bottom() name the last pixel inside the box, so 1 is added to reach its outer
    // edge. The tip points away from the text, to the left in right-to-left menus.
    if (mi->direction == Qt::RightToLeft)
        tri << QPointF(x2 + 1, y1) << QPointF(x1, y1 + bh * 0.5) << QPointF(x2 + 1, y2 + 1);
    else
        tri << QPointF(x1, y1) << QPointF(x2 + 1, y1 + bh * 0.5) << QPointF(x1, y2 + 1);
    painter->drawPolygon(tri);
    painter->restore();
}

// ---- QZVMenu ---------------------------------------------------------------

QZVMenu::QZVMenu(QWidget* parent) : QMenu(parent) { InitMenu(); }

QZVMenu::QZVMenu(const QString& title, QWidget* parent) : QMenu(title, parent) { InitMenu(); }

QZVMenu::~QZVMenu()
{
    // The widget must let go of the style before it is deleted, and setStyle takes no ownership,
    // so the delete is needed.
    setStyle(nullptr);
    delete m_style;
}

void QZVMenu::InitMenu()
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    // Lets transparent parts of a background image show what lies behind the menu.
    setAttribute(Qt::WA_TranslucentBackground, true);
    QZVMenuStyle* old = m_style;
    m_style = new QZVMenuStyle(nullptr);
    setStyle(m_style);
    // Deleted after the new style is installed, so the menu does not point at a destroyed one in
    // between.
    delete old;
}

QAction* QZVMenu::addMenu(QZVMenu* menu) { return QMenu::addMenu(menu); }

QZVMenu* QZVMenu::addMenu(const QString& title)
{
    // QMenu::addMenu does not take ownership of a menu, so the parent set here is what frees it.
    // The submenu has its own style with fresh attributes, not a copy of this menu's.
    auto* menu = new QZVMenu(title, this);
    QMenu::addMenu(menu);
    return menu;
}

QZVMenu* QZVMenu::addMenu(const QIcon& icon, const QString& title)
{
    auto* menu = new QZVMenu(title, this);
    menu->setIcon(icon);
    QMenu::addMenu(menu);
    return menu;
}

void QZVMenu::setStyleAttribute(QZVMenuStyleAttribute* attribute)
{
    if (attribute)
        *m_style->attribute() = *attribute;
    update();
}

// The live struct, still owned by the style; writing to it directly requests no repaint.
QZVMenuStyleAttribute* QZVMenu::styleAttribute() { return m_style->attribute(); }

void QZVMenu::setBackgroundImage(QString path, bool flag)
{
    m_backgroundFlag = flag;
    m_style->attribute()->backgroundImage = zvskin::image(path);
    update();
}

namespace {
QImage ratio2(const QString& path)
{
    if (!QFile::exists(path))
        return QImage();
    return zvskin::image(path, 2.0);
}
} // namespace

void QZVMenu::setRadioImage(QString path) { m_style->attribute()->radioImage = ratio2(path); }

void QZVMenu::setCheckStateImage(QString checkedPath, QString uncheckedPath)
{
    m_style->attribute()->checkedImage = ratio2(checkedPath);
    m_style->attribute()->uncheckedImage = ratio2(uncheckedPath);
}

// The setters from here on write to the shared attributes without asking for a repaint, so a value
// counts from the next time the style is consulted.
void QZVMenu::setFrameWidth(int w) { m_style->attribute()->frameWidth = w; }
void QZVMenu::setFrameColor(QColor c) { m_style->attribute()->frameColor = c; }
void QZVMenu::setAreaColor(QColor c) { m_style->attribute()->areaColor = c; }
void QZVMenu::setSeparatorColor(QColor c) { m_style->attribute()->separatorColor = c; }
void QZVMenu::setItemColor(QColor c) { m_style->attribute()->itemColor = c; }
void QZVMenu::setItemTextColor(QColor c) { m_style->attribute()->itemTextColor = c; }
void QZVMenu::setItemSelectColor(QColor c) { m_style->attribute()->itemSelectColor = c; }
void QZVMenu::setItemTextSelectColor(QColor c) { m_style->attribute()->itemTextSelectColor = c; }
void QZVMenu::setItemEabledColor(QColor c) { m_style->attribute()->itemEabledColor = c; }
void QZVMenu::setItemTextEabledColor(QColor c) { m_style->attribute()->itemTextEabledColor = c; }
// Zero or less leaves this dimension to the calculation in sizeFromContents.
void QZVMenu::setItemWidth(int w) { m_style->attribute()->itemWidth = w; }
void QZVMenu::setItemHeight(int h) { m_style->attribute()->itemHeight = h; }

bool QZVMenu::event(QEvent* e)
{
    return QWidget::event(e);
}

#include "moc_QZVMenu.cpp"
