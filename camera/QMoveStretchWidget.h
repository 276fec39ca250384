#pragma once

#include "QBaseDrawWidget.h"

#include <QPoint>
#include <QRect>

// A frameless window moved by dragging its inside and resized from its edges
// and corners, keeping the aspect ratio it had when the drag began. Positions
// come from the global cursor and are compared with geometry(), so it is meant
// for top-level windows.
class QMoveStretchWidget : public QZVWidget
{
    Q_OBJECT
public:
    enum ResizeType {
        Resize_TopLeft = 0,
        Resize_TopRight = 1,
        Resize_BottomLeft = 2,
        Resize_BottomRight = 3,
        Resize_Left = 4,
        Resize_Top = 5,
        Resize_Right = 6,
        Resize_Bottom = 7,
        Resize_Move = -1,
        Resize_None = 65535,
    };

    explicit QMoveStretchWidget(QWidget* parent = nullptr);
    ~QMoveStretchWidget() override;

    void SetMoveEnabled(bool on) { m_bMoveEnabled = on; }
    void SetStretchEnabled(bool on) { m_bStretchEnabled = on; }
    int GetResizeType(QPoint pos) const;
    void ChangeMouseShape(QPoint pos);
    int CurrentResizeType() const { return m_nResizeType; }
    bool IsPressed() const { return m_bPressed; }
    // The geometry a resize drag of `type` gives for the cursor at `pos`.
    static QRect StretchedGeometry(int type, const QRect& pressGeometry, QPoint pressCursor, QPoint pos);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

    bool m_bMoveEnabled = true;
    bool m_bStretchEnabled = true;
    bool m_bPressed = false;
    QPoint m_ptPressCursor;
    QPoint m_ptPressPos;
    QRect m_rcPressGeometry;
    int m_nResizeType = Resize_None;
};
