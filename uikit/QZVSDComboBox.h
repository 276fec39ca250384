/*
 * Declares a combo box together with the row delegate, popup style and item model that go with it.
 * The box owns one delegate and one style, and its item setters write into them; the two accessors
 * hand out the same objects for settings the box does not forward, such as hover colours and icon
 * position. The delegate learns the current row through a slot connected to the box's index
 * signal. The model stands alone and can be given to any view.
 */
#pragma once

#include "QBaseIconListDelegate.h"
#include "QZVSkinComboBox.h"

#include <QProxyStyle>
#include <QStandardItemModel>

class QZVBaseButton;

// Paints the rows of a styled combo box popup: background by state, icon,
// text, no check box.
class QComboBoxItemDelegate : public QBaseIconListDelegate
{
    Q_OBJECT
public:
    explicit QComboBoxItemDelegate(QObject* parent = nullptr);
    ~QComboBoxItemDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QImage getDrawImage(const QModelIndex& index) const override;
    void drawItemText(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void DrawCheckbox(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void DrawItemBackground(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const override;
    // Gives the selected background for the current row when that is switched on, otherwise the
    // common item colour.
    QColor itemBgColor(const QModelIndex& index) const override;
    void drawImage(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QRect getImgDrawRect(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // A negative height is ignored.
    void setItemHeight(int height);
    int itemHeight() const;
    // These setters only store a value and do not repaint, so set them before the popup opens.
    void setItemBgColor(QColor color);
    void setItemTextColor(QColor color);
    // The hover colours take effect only after setShowItemSelectColor(true), and only on a
    // highlighted row that is not the current one.
    void setItemHoverColor(QColor color);
    void setItemHoverTextColor(QColor color);
    void setShowItemSelectColor(bool show);
    // The rectangle is relative to the row. A y of -1 centres the icon vertically; any other y is
    // used as it stands.
    void setIconLocation(QRect rect);
    // When on, text in a row with an image starts to the right of it. When off, the text starts at
    // the left margin, whether or not there is an image.
    void setTextDrawFollowIcon(bool follow);
    int currentRow() const;

public slots:
    void changeIndex(int row);

private:
    struct Private;
    // Owned; created in the constructor and deleted in the destructor.
    Private* d;
};

// The popup geometry, frame colour and margins of a styled combo box.
class QZVComboboxStyle : public QProxyStyle
{
    Q_OBJECT
public:
    // A null base makes QProxyStyle work on top of the application's style. A style passed in
    // becomes owned by the proxy.
    explicit QZVComboboxStyle(QStyle* base = nullptr);
    ~QZVComboboxStyle() override;

    // Least width of the popup in pixels. The popup never gets narrower than the box, so 0 means
    // the width of the box.
    void setItemWidth(int width);
    int itemWidth() const;
    void setViewBorder(int width, QColor color);
    int viewBorderWidth() const;
    QColor viewBorderColor() const;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sc,
                         const QWidget* widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

private:
    int m_itemWidth = 0;
    // Fills the frame areas that drawPrimitive and drawControl take over.
    QColor m_borderColor = QColor(130, 135, 144);
    int m_borderWidth = 1;
};

// An item model that answers fixed black text on white.
class QZVComboBoxModel : public QStandardItemModel
{
    Q_OBJECT
public:
    explicit QZVComboBoxModel(QObject* parent = nullptr);
    QZVComboBoxModel(int rows, int columns, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

// A combo box with a skinned face and the standard list popup, whose rows are
// painted by QComboBoxItemDelegate and whose popup is shaped by QZVComboboxStyle.
class QZVSDComboBox : public QZVSkinComboBox
{
    Q_OBJECT
public:
    explicit QZVSDComboBox(QWidget* parent = nullptr);
    ~QZVSDComboBox() override;

    // Called by the constructor. It leaves the box not editable, so call setEditable(true) after
    // it and not before.
    void InitMacStyle();
    void setBackgroundImage(QString path);
    void setButtonImage(QString path, bool keepSize);
    void setTextColor(QColor color);
    void setTextColor(QColor normal, QColor hover, QColor pressed, QColor disabled);
    // Hides QComboBox::setEditable, which is not virtual: a call through a QComboBox pointer skips
    // the line edit's colours and transparent background.
    void setEditable(bool editable);

    // The item setters reach the delegate or the style, not the face; the face has setTextColor
    // and the image setters.
    void setItemBgColor(QColor color);
    void setItemSelectedColor(QColor color);
    void setItemTextColor(QColor normal, QColor selected);
    void setItemTextMargins(int left, int top, int right, int bottom);
    void setItemHeight(int height);
    void setItemFont(const QFont& font);
    void setItemWidth(int width);
    void setItemBorder(int width, QColor color);
    // Both pointers stay owned by the box and die with it, so callers must not delete them.
    QComboBoxItemDelegate* comboBoxItemDelegate() const;
    QZVComboboxStyle* comboboxStyle() const;

protected slots:
    void showPopup() override;
    void drawTextChange(QString text);

private:
    void applyFaceColours(QWidget* w) const;
    struct Private;
    // Owned. It holds the face colours and the pointers to the delegate and style.
    Private* d;
};
