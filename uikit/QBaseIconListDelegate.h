/*
 * Declares two Qt item delegates that paint tiles and handle input on them. The base class splits
 * painting into virtual steps for background, image, mark, text, frame, buttons and check box, so
 * a subclass can replace one step and keep the rest. The second class does so for the in-cell
 * buttons, in both painting and event handling. Pointer state such as the hover row, the pressed
 * index and the mouse point belongs to the delegate object, not to a row, so it is shared by the
 * rows that delegate serves.
 */
#pragma once

#include "QZVViewDrawDelegate.h"

#include <QFont>
#include <QMap>
#include <QMargins>
#include <QStyledItemDelegate>

class IBaseChunk;
// QDelegateControl and QZVStyleButton appear here only as pointers, so forward declarations are
// enough. Code that calls into them must include their headers.
class QDelegateControl;
class QZVStyleButton;

// The tile delegate of icon and list views: background, thumbnail with an
// optional mark image, frame, text with an optional gradient shadow, in-cell
// buttons placed by their own positions and a check box.
class QBaseIconListDelegate : public QStyledItemDelegate, public QZVViewDrawDelegate
{
    Q_OBJECT
public:
    explicit QBaseIconListDelegate(QObject* parent = nullptr);
    ~QBaseIconListDelegate() override;

    // Overrides that Qt's delegate classes do not declare, such as this one, come from
    // QZVViewDrawDelegate. Their signatures must change together with that class.
    void setSelectedBackgroundColor(QColor color) override;
    // Returning by value is cheap, since QImage copies share their pixels until one of them is
    // written to.
    QImage getDrawImage(const QModelIndex& index) const override;
    void DrawBackground(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    virtual void DrawTextShadow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    virtual void drawItemText(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    virtual void drawControl(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    virtual void DrawCheckbox(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // Works from a ready rectangle and state, with no index, so an override can change the look of
    // the box without asking the model.
    virtual void drawCheckboxCtrl(QPainter* painter, QRect box, Qt::CheckState state) const;
    // Takes the same arguments as editorEvent() and is not const, so input handling may change the
    // delegate while the paint steps may not.
    virtual bool editorControlEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                    const QModelIndex& index);
    virtual void DrawItemBackground(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const;
    QColor itemBgColor(const QModelIndex& index) const override;
    bool isHoverItem(const QModelIndex& index) const override;
    void DrawItemFrame(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    virtual void drawImage(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    virtual void drawMarkImage(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    // The view calls this for each item it repaints, with option.rect in viewport coordinates. One
    // delegate paints many items, so what differs per item has to come from option and index.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Views pass mouse events here even when no editing starts. Returning true tells the view that
    // the event has been handled.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // Text.
    void setFont(QFont font);
    QFont getFont() const;
    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment getAlignment() const;
    void setTextElideMode(Qt::TextElideMode mode);
    Qt::TextElideMode textElideMode() const;
    // Each value keeps its low 16 bits.
    void setDrawTextMargins(int left, int top, int right, int bottom);
    void setDrawTextMargins(const QMargins& margins);
    QMargins drawTextMargins() const;
    void setTextShadowRect(QRect rect);
    QRect getTextShadowRect() const;
    void setShadowGradualColor(QColor start, QColor end, bool vertical);

    // The mix-in's selected colours.
    QColor getSelectedBgColor() const;
    QColor getSelectTextColor() const;
    void setSelectTextColor(QColor color);

    // Pointer state shared with the view.
    void setHoverRow(int row);
    int hoverRow() const;
    void setMouseInCtrlRect(bool in);
    bool mouseInCtrlRect() const;
    void setMouseState(int state);
    int getMouseState() const;
    void setMousePoint(QPoint point);
    QPoint getMousePoint() const;
    void setIndexPress(QModelIndex index);
    // Use the returned index at once: a QModelIndex kept across row inserts, removals or a reset
    // may point at the wrong item.
    QModelIndex getIndexPress() const;

    // In-cell buttons.
    void setHideCtrl(bool hide);
    bool isHideCtrl() const;
    bool addButtonWidget(QDelegateControl* group);
    void removeColumnWidget(int column);
    QDelegateControl* columnWidget(int column) const;

    // Check box.
    void setCheckboxEnable(bool enable);
    bool checkboxEnable() const;
    void setCheckboxImage(QString unchecked, QString partially, QString checked);
    QImage* unCheckedImage() const;
    QImage* partiallyImage() const;
    QImage* checkedImage() const;
    void setCheckboxOffest(int all);
    void setCheckboxOffest(int left, int top, int right, int bottom);
    void getCheckboxOffest(int& left, int& top, int& right, int& bottom) const;
    void setCheckboxPos(QPoint pos);
    QPoint checkboxPos() const;
    int checkboxWidth() const;
    int checkboxHeight() const;

    // The box of an item as painted (item coordinates of the view).
    QRect checkboxRect(const QRect& item) const;
    // A list button's rectangle: placed only by its own position.
    static QRect tileButtonRect(QZVStyleButton* button, const QRect& item);

signals:
    // None of these signals is const, so a const method such as paint() cannot emit one on this
    // delegate without casting const away.
    void emitPaintIndex(QModelIndex index);
    void clickWidgt(QModelIndex index);
    void emitCheckStateChange(QModelIndex index, int state);

protected:
    // The rectangle and the enabled flag come from the caller, so a subclass that picks its own
    // buttons can still share this painting.
    void paintTileButton(QPainter* painter, QZVStyleButton* button, const QRect& rect,
                         const QStyleOptionViewItem& option, const QModelIndex& index, bool enabled) const;
    void clearPress();

private:
    // Keeping the data behind a pointer lets fields change without altering the class layout that
    // users of this header compile against. It is private, so subclasses go through the accessors.
    struct Private;
    Private* d;
};

// The tile delegate whose buttons follow each row's control set: hidden
// widgets and hover-only ones off the hover row are left out.
class QZVListControlStyleDelegate : public QBaseIconListDelegate
{
    Q_OBJECT
public:
    explicit QZVListControlStyleDelegate(QObject* parent = nullptr);
    ~QZVListControlStyleDelegate() override;

    // This and editorControlEvent() must agree on which buttons a row has. Otherwise a click could
    // reach a button that is not painted, or miss one that is.
    void drawControl(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorControlEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                            const QModelIndex& index) override;
};
