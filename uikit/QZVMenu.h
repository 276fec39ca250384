/*
 * Declares a menu class and the proxy style class that paints it. One record holds the colours,
 * images and sizes. The style keeps a pointer to that record and hands it out through attribute(),
 * and the menu offers setters whose arguments match the record's fields. QMenu measures and paints
 * itself through the virtual functions of the style in effect, so the overrides here are the way
 * in for a custom look.
 */
#pragma once

#include <QColor>
#include <QImage>
#include <QMenu>
#include <QProxyStyle>

class QStyleOptionMenuItem;

// Look of a kit menu.
class QZVMenuStyleAttribute
{
public:
    QImage backgroundImage;
    int frameWidth = 3;
    // Frame, area and item start with the same grey, so they blend together until one of them is
    // changed.
    QColor frameColor{225, 225, 225};
    QColor areaColor{225, 225, 225};
    QColor itemColor{225, 225, 225};
    QColor itemTextColor{0, 0, 0};
    QColor itemSelectColor{144, 200, 246};
    QColor itemTextSelectColor{255, 255, 255};
    // Equal to itemColor by default; until one of the two is changed, just the text colours (109
    // grey against black) differ.
    QColor itemEabledColor{225, 225, 225};
    QColor itemTextEabledColor{109, 109, 109};
    QColor separatorColor{0, 223, 223};
    // The mark images start null. A null QImage is 0 by 0, so test isNull() before scaling by its
    // size.
    QImage radioImage;
    QImage uncheckedImage;
    QImage checkedImage;
    int iconSize = 15;
    int itemWidth = -1;
    int itemHeight = -1;
};

// Paints menu items, separators, marks, icons, shortcuts and arrows from a
// look record.
class QZVMenuStyle : public QProxyStyle
{
    Q_OBJECT
public:
    explicit QZVMenuStyle(QStyle* base = nullptr);
    ~QZVMenuStyle() override;

    // Const, as QStyle demands: what differs from item to item has to come from the option and the
    // painter, not from members.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    // Option and widget default to null, so an implementation can't count on either.
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;

    void drawSeparator(const QStyleOptionMenuItem* option, QPainter* painter, const QWidget* widget) const;
    void drawCheckState(const QStyleOptionMenuItem* option, QPainter* painter, const QWidget* widget) const;
    void drawIcon(const QStyleOptionMenuItem* option, QPainter* painter, const QWidget* widget) const;
    static QColor mergedColors(const QColor& a, const QColor& b, int factor);
    void drawArrow(const QStyleOptionMenuItem* option, QPainter* painter, const QWidget* widget) const;
    void drawMenuText(const QStyleOptionMenuItem* option, QPainter* painter, const QWidget* widget) const;
    void _DrawMenuItem(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;

    // Const, yet the pointer allows writing: a caller can change the look through it, and the
    // change by itself repaints nothing.
    QZVMenuStyleAttribute* attribute() const { return m_attr; }
    // Where a mark image of the given pixel size goes inside the check square.
    static QRect markRect(const QRect& square, const QSize& imagePixels);

private:
    QZVMenuStyleAttribute* m_attr;
};

class QZVMenu : public QMenu
{
    Q_OBJECT
public:
    explicit QZVMenu(QWidget* parent = nullptr);
    QZVMenu(const QString& title, QWidget* parent = nullptr);
    ~QZVMenu() override;

    void InitMenu();
    // These overloads hide QMenu::addMenu, so a plain QMenu* is not accepted here without naming
    // the base class.
    QAction* addMenu(QZVMenu* menu);
    QZVMenu* addMenu(const QString& title);
    QZVMenu* addMenu(const QIcon& icon, const QString& title);

    void setStyleAttribute(QZVMenuStyleAttribute* attribute);
    QZVMenuStyleAttribute* styleAttribute();
    void setBackgroundImage(QString path, bool flag);
    void setRadioImage(QString path);
    void setCheckStateImage(QString checkedPath, QString uncheckedPath);
    void setFrameWidth(int w);
    void setFrameColor(QColor c);
    void setAreaColor(QColor c);
    void setSeparatorColor(QColor c);
    void setItemColor(QColor c);
    void setItemTextColor(QColor c);
    void setItemSelectColor(QColor c);
    void setItemTextSelectColor(QColor c);
    void setItemEabledColor(QColor c);
    void setItemTextEabledColor(QColor c);
    void setItemWidth(int w);
    void setItemHeight(int h);

protected:
    // Every event of the widget passes through here; what is not handled must go on to
    // QMenu::event, or painting and mouse input stop.
    bool event(QEvent* e) override;

private:
    QZVMenuStyle* m_style = nullptr;
    bool m_backgroundFlag = false;
};
