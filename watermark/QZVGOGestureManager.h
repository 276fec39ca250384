/*
 * Holds the editing state between input events and answers them with signals. Setters supply the
 * item lists, colours and magnet options; the slots then take paint, mouse, key and focus input,
 * and the signals carry settings back out. A drag spans several calls, press, then moves, then
 * release, with members such as m_moveState and m_pressPoint to bridge them, so the slots rely on
 * that order. No member points to a widget: painter, events and surface size arrive with the call
 * that needs them.
 */
#pragma once

#include "QZVGOGestureData.h"

#include <QColor>
#include <QCursor>
#include <QLineF>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QSize>

// Only pointers to these types appear below, so declarations are enough here; code that
// dereferences them must include the Qt headers itself.
class QPainter;
class QMouseEvent;
class QKeyEvent;
class QFocusEvent;
class QEvent;

// Colours of an item's frame and handles.
struct ZVGODrawColor
{
    // QColor with three arguments has alpha 255, so all four defaults are opaque. A caller can
    // change one colour and keep the rest.
    QColor outlineColor = QColor(0, 0, 0);      // solid frame line
    QColor lineColor = QColor(255, 255, 255);   // dashed frame line
    QColor pointColor = QColor(255, 203, 45);   // handle ring and fill
    QColor pointBorderColor = QColor(0, 0, 0);  // handle border
};

// Controller of the item editor: picks the item and handle a press grabs,
// turns drags into moves, resizes and rotations with magnet snapping, nudges
// with the arrow keys and paints frames, handles and guide lines. It knows
// nothing of what the items are; every change leaves as a signal.
class QZVGOGestureManager : public QObject
{
    Q_OBJECT
public:
    explicit QZVGOGestureManager(QObject* parent = nullptr);
    ~QZVGOGestureManager() override;

    void setGestureDatas(const QList<QZVGOGestureData>& datas);
    void setPaintDatas(const QList<QZVGOGestureData>& datas);
    void setAllGestureDatas(const QList<QZVGOGestureData>& datas);
    void setGestureSettingToPaints(QZVGOGestureSetting setting);

    // Returned by value: editing the result leaves the manager's own list untouched, so changes
    // have to go back in through a setter.
    QList<QZVGOGestureData> gestureDatas() const { return m_gestureDatas; }
    QList<QZVGOGestureData> paintDatas() const { return m_paintDatas; }
    QZVGOGestureData currentData() const { return m_currentData; }

    void setDrawColor(ZVGODrawColor color);
    void setLineColor(const QColor& color);
    void setPointColor(const QColor& point, const QColor& border);
    void setSelectDrawColor(ZVGODrawColor color);
    void setSelectDrawAble(bool on);
    void setNearLineColor(const QColor& line, const QColor& centreLine);
    void setMagnetEable(bool on);
    bool getMagnetEable() const { return m_bMagnetEable; }
    void setMagnetOtherGestureDatas(bool on);
    void setRotatePtType(QZVGOGestureData::RotatePtType type);
    void setDrawCenterPointEnable(bool on);
    void setDrawCenterPointSelect(bool on);
    void setResolution(const QSize& resolution);
    QSize getResolution() const { return m_resolution; }
    void setBProhibitOperation(bool on);

    // Geometry steps of the drags, public for the edit window and for tests.
    void saveAllNearPos(QSize size);
    // The setting comes as a non-const pointer and can be changed in place; pass a copy if the
    // original values are still needed.
    void gestureNearOperate(QZVGOGestureSetting* setting, QMouseEvent* event, QSize size,
                            QZVGOMoveState state, bool bFlipped);
    void gestureNearPointOperate(QZVGOGestureSetting* setting, QMouseEvent* event, QSize size,
                                 QZVGOMoveState state, bool bFlipped);
    QList<int> findGestureNearPosList(QList<double>& lines, QList<double>& values, int extent);
    // Success is the return value, while the point and line come back through the last two
    // references. Test the result before using either.
    bool findIntersectClosestNearPoint(QList<QPointF>& points, QLineF line, QPointF& nearPoint, QLineF& nearLine);
    // The corners pointer carries no element count, so caller and implementation must agree on the
    // array's length. The angle is an int: a rotation of 44.9 passed here arrives as 44.
    bool setGestureRectF(QPointF* corners, QZVGOGestureSetting& setting, QPointF oldCentre, QPointF newCentre,
                         QSize size, int angle);
    bool refreshSettingRectF(QPointF* corners, QZVGOGestureSetting& setting, QSize size);
    QCursor getCursorFromMouseMoveState(QZVGOMoveState state, int angle);
    void drawNearLine(QPainter* painter, QSize size);
    void getMoveDistances(double& dx, double& dy, QPoint a, QPoint b, QPointF centre, int angle);
    bool findClosestNearPoint(QList<QPointF>& candidates, QList<QPointF>& points, QPointF& out);
    double findGestureNearOffest(QList<double>& lines, QList<double>& values);

signals:
    void emitUpdatePaint();
    void emitGestureOperateStart();
    void emitMousePressGetGestureDatas();
    void emitPressSaveAllGestureDatas();
    void emitCurrentGestureDataChange(QZVGOGestureSetting setting);
    void emitUpdateGestureData(QZVGOGestureSetting setting);
    void emitGestureOperateEnd();

public slots:
    // The painter is borrowed for this call only. A queued connection would run after the sender's
    // paint event had ended, so connect it directly.
    void GesturePaintEvent(QPainter* painter, QSize size);
    // Gets a bare position, so button and modifier keys are unknown here, unlike in the move slot,
    // which receives the whole event.
    void GestureMousePressPoint(QPoint pressPoint, QSize size);
    void GestureMouseMovePoint(QMouseEvent* event, QSize size);
    // No position comes with the release; whatever it finishes has to rest on state left by the
    // press and the moves.
    void GestureMouseRelease(QSize size);
    void GestureKeyPressEvent(QKeyEvent* event);
    void GestureKeyReleaseEvent(QKeyEvent* event);
    void GestureFocusOutEvent(QFocusEvent* event);
    void GestureEnterEvent(QEvent* event);

private:
    void giveSettingToPaints(const QZVGOGestureSetting& setting);
    void repaintSender();
    void setSenderCursor(const QCursor& cursor);
    void dragResize(QPoint mouse, QMouseEvent* event, QSize size);
    bool magnetReady(QMouseEvent* event);

    ZVGODrawColor m_drawColor;
    ZVGODrawColor m_selectDrawColor;
    QColor m_nearLineColor = QColor(255, 255, 0);
    QColor m_centerNearLineColor = QColor(255, 0, 0);
    // Lists held by value, so items added to or removed from the caller's list later do not show
    // up here until it is set again.
    QList<QZVGOGestureData> m_gestureDatas;
    QList<QZVGOGestureData> m_paintDatas;
    QList<QZVGOGestureData> m_allGestureDatas;
    QZVGOGestureData m_currentData;
    QZVGOGestureData m_pressData;
    QZVGOMoveState m_moveState = MoveNone;
    // Separate from the surface size, which is passed to the slots as an argument and can differ
    // from this value.
    QSize m_resolution = QSize(800, 600);
    bool m_bProhibitOperation = false;
    QPoint m_pressPoint = QPoint(0, 0);
    bool m_bPressed = false;
    bool m_bOperated = false;
    bool m_bSelectDrawAble = false;
    bool m_bMagnetSuspended = false;
    QList<double> m_nearXList;
    QList<double> m_nearYList;
    QList<QPointF> m_nearPoints;
    // Initialised to off, while the flag below for other items starts on.
    bool m_bMagnetEable = false;
    bool m_bMagnetOtherGestureDatas = true;
    QZVGOGestureData::RotatePtType m_rotatePtType = QZVGOGestureData::RotatePtCenter;
    bool m_bDrawCenterPointEnable = true;
};
