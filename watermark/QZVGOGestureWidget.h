/*
 * Input, paint and drag handlers of one widget are paired with signals, so receivers can react to
 * events without subclassing it. Many signals carry a raw event or painter pointer that is valid
 * only while the handler runs. Connect those directly in the GUI thread; a queued slot would run
 * after the object is gone.
 */
#pragma once

#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QWidget>

class QPainter;

// Transparent editing surface: re-emits its mouse, key, focus, paint and
// drag-and-drop events as signals for the gesture manager and the subject.
class QZVGOGestureWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QZVGOGestureWidget(QWidget* parent = nullptr);
    ~QZVGOGestureWidget() override;

signals:
    void emitGesturePaintEvent(QPainter* painter, QSize size);
    void emitGestureMouseMovePoint(QMouseEvent* event, QSize size);
    // Passes a copied point instead of the event, so a slot cannot read the button or modifiers,
    // nor accept or ignore the press.
    void emitGestureMousePressPoint(QPoint pressPoint, QSize size);
    void emitGestureMouseRelease(QSize size);
    // Carries no data, so the receiver has to know the current selection itself.
    void emitDeleteSeletedGestureData();
    void emitKeyPressEvent(QKeyEvent* event);
    void emitKeyReleaseEvent(QKeyEvent* event);
    void emitFocusOutEvent(QFocusEvent* event);
    void emitGestureLeaveEvent(QEvent* event);
    // Qt delivers the later move and drop events only if this enter event ends up accepted.
    void emitDragEnterEvent(QDragEnterEvent* event, QPointF pos);
    void emitDragMoveEvent(QDragMoveEvent* event, QPointF pos);
    void emitDropEvent(QDropEvent* event, QPointF pos);
    void emitDragLeaveEvent(QDragLeaveEvent* event);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    // The QEvent parameter matches Qt 5; Qt 6 passes QEnterEvent, and override would then fail to
    // compile.
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;

private:
    QPointF fractionOf(const QPointF& pos) const;
};
