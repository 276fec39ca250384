#pragma once

#include <QColor>
#include <QEvent>
#include <QImage>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QVector>

class ImageDrawInfo;
class QDelegateControl;
class QModelIndex;
class QPainter;
class QStyleOptionViewItem;
class QZVStyleButton;
class QZVViewDrawDelegate;

// Pieces the kit's table and tile delegates share: the check box, the button
// groups by column, painting and pointer tracking of in-cell buttons.

// The check box images (double resolution), where the box sits and how far
// around it a click still counts.
struct ZvDelegateCheckbox
{
    bool enable = true;
    QImage* unchecked = nullptr;
    QImage* partially = nullptr;
    QImage* checked = nullptr;
    QPoint pos = QPoint(5, -1);
    int width = 0;
    int height = 0;
    int hitLeft = 0, hitTop = 0, hitRight = 0, hitBottom = 0;

    ZvDelegateCheckbox() = default;
    ~ZvDelegateCheckbox();
    ZvDelegateCheckbox(const ZvDelegateCheckbox&) = delete;
    ZvDelegateCheckbox& operator=(const ZvDelegateCheckbox&) = delete;

    // The box takes its size from the checked image.
    void setImages(const QString& uncheckedPath, const QString& partiallyPath, const QString& checkedPath);
    void setHitMargins(int left, int top, int right, int bottom);
    void hitMargins(int& left, int& top, int& right, int& bottom) const;
    // -1 in pos means: 5 px in from the left, centred vertically.
    QPoint offsetIn(const QRect& cell) const;
    QRect hitRect(const QRect& box) const;
    // 0 unchecked, 1 partially, anything else checked.
    QImage* image(int check) const;
    // Paints the top-left quarter of image (the normal state) into box.
    static void paint(QPainter* painter, const QRect& box, QImage* image);
};

// The in-cell button groups of a delegate, one per column.
class ZvDelegateButtonColumns
{
public:
    bool add(QDelegateControl* group);
    void remove(int column) { m_groups.remove(column); }
    QDelegateControl* at(int column) const { return m_groups.value(column, nullptr); }
    void clear() { m_groups.clear(); }

private:
    QMap<int, QDelegateControl*> m_groups;
};

// Paints an in-cell button as a push button: hovered or sunken by its state
// when the pointer is on it, selected with the row (or the hover row when the
// button follows it).
void zvPaintCellButton(QPainter* painter, QZVStyleButton* button, const QRect& rect,
                       const QStyleOptionViewItem& option, const QModelIndex& index, bool enabled, int hoverRow,
                       const QPoint& mousePoint);

// The image settings a delegate's mix-in gives for index.
ImageDrawInfo zvViewImageInfo(const QZVViewDrawDelegate& from, const QModelIndex& index, const QColor& cornerColor);

struct ZvCellButton
{
    QZVStyleButton* button;
    QRect rect;
};

// Moves the cell's buttons through a pointer event: the first shown button
// under pos takes it (2 pressed, 1 hovered) and stops the walk; those before
// it go idle. mouseState is the delegate's; handled is true when a button
// took the event or an active one went idle. Returns the taking button's
// position in buttons, or -1.
int zvTrackCellButtons(const QVector<ZvCellButton>& buttons, const QPoint& pos, QEvent::Type type, int& mouseState,
                       bool* handled);
