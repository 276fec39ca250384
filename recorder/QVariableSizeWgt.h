#pragma once

#include <QColor>
#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

// A frameless, translucent dialog over the recording monitor that shows the
// record area as a frame with eight handles and a centre mark; dragging inside
// moves the area, dragging an edge or corner resizes it. Everything works in
// the dialog's own coordinates, which cover the monitor.
class QVariableSizeWgt : public QDialog
{
    Q_OBJECT
public:
    enum CursorAndState {
        CursorNone = 0,
        CursorLeft = 1,
        CursorTopLeft = 2,
        CursorTop = 3,
        CursorTopRight = 4,
        CursorRight = 5,
        CursorBottomRight = 6,
        CursorBottom = 7,
        CursorBottomLeft = 8,
        CursorMove = 9,
    };

    explicit QVariableSizeWgt(QWidget* parent = nullptr);
    ~QVariableSizeWgt() override;

    void initWidget();
    void setRecordRect(QPoint pt, QSize sz);
    void setRecordRect(int x, int y, int w, int h);
    QRect getRecordRect() const { return QRect(m_ptRecord, m_szRecord); }
    void setKeepScale(bool on);
    bool keepScale() const { return m_bKeepScale; }
    float scale() const { return m_fScale; }
    void setArrowImage(QString path);
    void setFrameColor(QColor color) { m_frameColor = color; }
    QColor getFrameColor() const { return m_frameColor; }
    int getScaleWidth(int h) const;
    int getScaleHeigt(int w) const;
    void setCursorType(CursorAndState state);
    CursorAndState cursorState() const { return m_cursorState; }
    void setCursorAndState(QMouseEvent* e);
    void MoveRecordRect(QMouseEvent* e);
    void ChangeRecordRect(QMouseEvent* e);
    bool changePointIsValid(QMouseEvent* e) { return true; }
    // A mode in which the dialog itself is the frame, 3 pixels around the area.
    void setWindowsMovePos(QMouseEvent* e);
    void setFrameGeomtry(QMouseEvent* e);
    QPoint getMouseInRectPoint(QMouseEvent* e);

signals:
    void emitRecordRect(QRect rect);
    void emitPressMove();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void draw8ControlPoint(QPainter& painter);

    QSize monitorSize() const;

    QPoint m_ptRecord;
    QSize m_szRecord = QSize(0, 0);
    QPoint m_ptPressOffset;
    QPoint m_ptLastPos;
    bool m_bPressed = false;
    bool m_bFirstMove = false;
    CursorAndState m_cursorState = CursorNone;
    bool m_bKeepScale = false;
    float m_fScale = 1.0f;
    QImage* m_pArrowImage = nullptr;
    QColor m_frameColor = QColor(0, 0, 255, 255);
};
