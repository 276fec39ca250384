/*
 * Declares a table item delegate whose cell painting and button handling are split into virtual
 * steps, so a subclass can replace one step and keep the rest. The colour, column and mouse
 * setters just store values for the next paint or mouse event; they do not ask the view to
 * repaint, so the caller has to. Check clicks are only announced through a signal, and its
 * receiver writes the new state.
 */
#pragma once

#include "QZVViewDrawDelegate.h"

#include <QMap>
#include <QStyledItemDelegate>

class IBaseChunk;
class QDelegateControl;
class QZVStyleButton;

// The kit's table delegate: styled cells in the kit's selection colours, then
// check box, bottom line, image column, in-cell buttons and rounded row ends;
// clicks on the check box and the buttons become signals with the index.
class QZVBaseStyleDelegate : public QStyledItemDelegate, public QZVViewDrawDelegate
{
    Q_OBJECT
public:
    explicit QZVBaseStyleDelegate(QObject* parent = nullptr);
    ~QZVBaseStyleDelegate() override;

    void setSelectedBackgroundColor(QColor color) override;
    QColor getSelectedBackgroundColor() const override;
    void setSelectedTextColor(QColor color) override;
    QColor getSelectedTextColor() const override;
    // Column -1, the default, draws no image in any column.
    virtual void setDrawImageColumn(int column);
    virtual int getDrawImageColumn() const;
    // Called by editorEvent for whatever the check box does not consume, so an override must cope
    // with all event types.
    virtual bool editorControlEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                    const QModelIndex& index);
    virtual void drawBottomLine(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    virtual void drawControl(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    virtual void DrawCheckbox(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    virtual void drawImage(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void drawItemRounded(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void DrawItemFrame(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    void setBottomLineColor(QColor color);
    void setDrawBottomLine(bool draw);

    // Row -1 means none; groups with hoverShow() set are painted in this row only.
    void setHoverRow(int row);
    int hoverRow() const;
    void setMouseInCtrlRect(bool in);
    bool mouseInCtrlRect() const;
    void setMouseState(int state);
    int getMouseState() const;
    void setMousePoint(QPoint point);
    QPoint getMousePoint() const;

    bool addButtonWidget(QDelegateControl* group);
    void removeColumnWidget(int column);
    QDelegateControl* columnWidget(int column) const;

    // The check box needs both this column and a chunk behind the index; -1 turns it off.
    void setCheckInColumn(int column);
    int checkInColumn() const;
    void setCheckboxEnable(bool enable);
    bool checkboxEnable() const;
    void setCheckboxImage(QString unchecked, QString partially, QString checked);
    QImage* unCheckedImage() const;
    QImage* partiallyImage() const;
    QImage* checkedImage() const;
    // One margin for all four sides of the area that reacts to clicks, not of the drawn box.
    void setCheckboxOffest(int all);
    void setCheckboxOffest(int left, int top, int right, int bottom);
    void getCheckboxOffest(int& left, int& top, int& right, int& bottom) const;
    void setCheckboxPos(QPoint pos);
    QPoint checkboxPos() const;
    int checkboxWidth() const;
    int checkboxHeight() const;
    void setCheckTextSpacing(int spacing);
    int checkTextSpacing() const;

    // The row record behind an index (ChunkRole), or null.
    static IBaseChunk* chunkFromIndex(const QModelIndex& index);
    // The rounded position of a mouse event; false for events without one.
    static bool eventPoint(const QEvent* event, QPoint* local, QPoint* global = nullptr);
    // Button i of a group as placed in cell (every button takes its room).
    static QRect buttonRect(QDelegateControl* group, int i, const QRect& cell);

signals:
    void clickWidgt(QModelIndex index);
    // Carries the wanted state, 0 or 2; the delegate does not store it in the row.
    void emitCheckStateChange(QModelIndex index, int state);

protected:
    // Painting and hit testing must both take the box position from here, or clicks would miss the
    // drawn box.
    QPoint checkboxOffsetInCell(const QRect& cell) const;
    void paintCellButton(QPainter* painter, QZVStyleButton* button, const QRect& rect,
                         const QStyleOptionViewItem& option, const QModelIndex& index, bool enabled) const;

private:
    struct Private;
    // Created by the constructor and deleted by the destructor; a QObject cannot be copied, so
    // there is one owner.
    Private* d;
};
