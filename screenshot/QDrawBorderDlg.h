#pragma once
// The frame of the screenshot selection: a transparent layer over the dialog
// that draws the rectangle with eight handles and moves or resizes it, within
// the widget, never below 41 x 41 and never into the protected rectangle.

#include "QBaseDrawWidget.h"

#include <QPoint>
#include <QRect>
#include <QSize>

class QDrawBorderDlg : public QZVWidget
{
    Q_OBJECT
public:
    enum CursorAndState
    {
        OutsideState = 0,
        LeftState = 1,
        TopLeftState = 2,
        TopState = 3,
        TopRightState = 4,
        RightState = 5,
        BottomRightState = 6,
        BottomState = 7,
        BottomLeftState = 8,
        MoveState = 9,
    };

    explicit QDrawBorderDlg(QWidget* parent = nullptr);

    QRect getSelectRect() const { return QRect(m_pos, m_size); }
    void setBorderRect(const QPoint& pos, const QSize& size);
    void setBorderMinRect(const QRect& rect);
    void setMoveEnable(bool enable);
    void setMousePierce(bool pierce);
    void setCursorType(CursorAndState state);
    CursorAndState state() const { return m_state; }

signals:
    void emitBorderRect(QRect rect);
    void emitPressMove();
    void emitMovedOrChanged();

public slots:
    void setCursorAndState(QMouseEvent* event);
    void MoveBorderRect(QMouseEvent* event);
    void ChangeBorderRect(QMouseEvent* event);
    void drawEdgePoint(QPainter& painter, QRect rect);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPoint m_pos;
    QSize m_size = QSize(0, 0);
    QRect m_minRect;
    QPoint m_pressPoint;
    QPoint m_lastPoint;
    bool m_pressed = false;
    bool m_firstMove = false;
    bool m_moveEnable = true;
    CursorAndState m_state = OutsideState;
};
