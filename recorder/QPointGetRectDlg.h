#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>

// A full-screen, half-opaque dialog in which the user drags a rectangle;
// releasing the left button closes it and reports the rectangle. A right
// click while dragging starts over.
class QPointGetRectDlg : public QDialog
{
    Q_OBJECT
public:
    explicit QPointGetRectDlg(QWidget* parent = nullptr);

    void initFullScreenWidget();
    static QRect getRect(QPoint a, QPoint b);
    int state() const { return m_nState; }
    QRect selectRect() const { return m_selectRect; }

signals:
    void emitSelectAreaRect(QRect rect);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void drawSelectRect(QPainter& p);
    QSize screenSize() const;

    QRect m_selectRect;
    int m_nState = 0;   // 0 waiting, 1 dragging, 2 done
    QPoint m_ptBegin, m_ptEnd;
};
