/*
 * Declares a drop-down list control together with the self-drawn rows its popup can hold. Callers
 * add, insert, retext and remove entries by index on the control and set the look of the rows
 * through its item setters. That look is described by a QComboBoxItemAttribute value, which a
 * QZVComboBoxItem takes and returns by copy. A row is tied to a QListWidgetItem and can carry a
 * child widget, and a subclass can step in through two virtual row methods. The control keeps its
 * own state behind a private pointer.
 */
#pragma once

#include "QZVBaseRectImageDraw.h"
#include "QZVSkinComboBox.h"
#include <QPoint>

class QListWidget;
class QListWidgetItem;
class QZVBaseButton;

// Look shared by the rows of a QZVComboBox popup.
class QComboBoxItemAttribute
{
public:
    QColor itemBgColor{255, 255, 255};
    QColor itemHoverColor{229, 243, 255};
    QColor itemSelectedColor{205, 232, 255};
    int itemSpacing = 0;
    QColor itemSpacingColor{0, 0, 0};
    // 129 is 0x80 | 0x01, that is Qt::AlignVCenter | Qt::AlignLeft.
    Qt::Alignment itemAlignment = Qt::Alignment(129);
    bool hoverColorSet = false;
    QPoint itemWidgtPos{-1, -1};
    QColor separatorColor{0, 0, 0};
};

// One self-drawn popup row: icon, state colours, spacing, separator and an
// embedded child widget.
class QZVComboBoxItem : public QWidget, public QZVBaseRectImageDraw
{
    Q_OBJECT
public:
    // QWidget has to stay first among the bases, because moc expects the QObject branch there.
    QZVComboBoxItem(QWidget* parent, QListWidgetItem* item);
    ~QZVComboBoxItem() override;

    void setItemAttribute(QComboBoxItemAttribute attribute);
    // Returned by value: edits to the copy do not reach the row by themselves.
    QComboBoxItemAttribute itemAttribute() const;
    void setWidgt(QWidget* w);
    QWidget* getWidgt();
    void setWidgtPos(QPoint pos);
    void setSeparatorHeight(int h);
    int separatorHeight();
    int index();
    int calcItemWidth(QString text, QFont font);
    QListWidgetItem* listItem() const { return m_item; }
    bool isHovered() const { return m_hovered; }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    // Unless mouse tracking is on for the row, Qt sends moves only while a button is held.
    void mouseMoveEvent(QMouseEvent* e) override;
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    // Neither this pointer nor m_attr has a default value, so the constructor has to set both
    // before anything reads them.
    QListWidgetItem* m_item;
    QComboBoxItemAttribute* m_attr;
    bool m_hovered = false;
    // Starts as null, so code that uses it must allow for a row without a child widget.
    QWidget* m_widget = nullptr;
    int m_separatorHeight = 0;
};

// Self-drawn drop-down list: a skinned face, an optional image arrow button
// and either the standard popup or a list of self-drawn rows.
class QZVComboBox : public QZVSkinComboBox
{
    Q_OBJECT
public:
    explicit QZVComboBox(QWidget* parent = nullptr);
    ~QZVComboBox() override;

    void InitMacStyle();
    void setBackgroundImage(QString path);
    void setButtonImage(QString path, bool keepSize);
    void setEditable(bool editable);
    void setTextColor(QColor color);
    void setTextColor(QColor normal, QColor hover, QColor pressed, QColor disabled);
    // QWidget::setFont() is not virtual, so a call made through a QWidget pointer does not arrive
    // here.
    void setFont(const QFont& font);

    // Leaving out data passes an invalid QVariant, which differs from an empty string or a 0.
    void addItem(QString text, QVariant data = QVariant());
    void addItem(const QImage* icon, QString text, QVariant data = QVariant());
    void insertItem(int index, QString text, QVariant data = QVariant());
    void insertItem(int index, const QImage* icon, QString text, QVariant data = QVariant());
    void addItems(QStringList texts);
    void insertItems(int index, QStringList texts);
    void removeItem(int index);
    void setItemText(int index, QString text);
    QWidget* getItemWidgt(int index);
    QZVComboBoxItem* rowWidget(int index);
    bool IsValid(int index);
    void addSeparator();
    void setItemSeparator(int index, bool on);
    QListWidget* rowList() const;
    bool isCustomRowMode() const;

    void setItemHeight(int h);
    int itemHeight() const;
    void setItemWidth(int w);
    int itemWidth() const;
    void setItemFont(const QFont& font);
    void setItemTextColor(QColor color);
    void setItemTextColor(QColor normal, QColor hover, QColor pressed, QColor disabled);
    void setItemTextMargins(int left, int top, int right, int bottom);
    void setItemIconRect(QRect rect);
    void setItemBgColor(QColor c);
    void setItemHoverColor(QColor c);
    QColor itemHoverColor() const;
    void setItemSelectedColor(QColor c);
    void setItemSpacing(int pixels, QColor c);
    void setItemAlignment(Qt::Alignment a);
    void setSeparatorColor(QColor c);
    void setItemWidgtPos(QPoint pos);
    QPoint itemWidgtPos() const;
    void setItemBorder(int width, QColor c);
    void setPopupOffestPoint(QPoint offset);
    void resetItemAttribute();
    void resetItemFont();
    void resetItemTextColor();
    void resetItemTextMargins();
    void resetItemWidgtPos();
    void resetItemSize();
    int calcItemMaxWidth();

    // Takes style by reference, so the caller's own string can come back changed; start and end
    // are copies.
    static bool cutStyleString(QString& style, QString start, QString end);

    // Virtual so that a subclass can supply its own row content. A call made while this class's
    // constructor or destructor runs still lands here and not in the subclass.
    virtual void AddItemWidget(QZVComboBoxItem* row, int index);
    virtual void removeItemWidgt(QZVComboBoxItem* row);

public slots:
    void showPopup() override;
    void hidePopup() override;

private slots:
    void changeEditColor(QString text);
    void drawTextChange(QString text);
    void currentIndexChangeSlot(int index);

protected:
    void editPlaced(QLineEdit* edit) override;
    QColor plainFaceColor() const override;

private:
    void ensureRowList();
    void replaceRule(const QString& start, const QString& end, const QString& rule);
    QString lineEditSheet() const;
    // Only declared here: its fields can change without rebuilding the code that includes this
    // header, but code that creates or deletes one needs the full definition.
    struct Private;
    Private* d;
};
