#pragma once

#include <QList>
#include <QMetaType>
#include <QPainterPath>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QVector>

// What a mouse point grabs of an item. The handle names refer to the
// unrotated rectangle.
enum QZVGOMoveState {
    MoveNone = 0,
    MoveLeftTop = 1,
    MoveLeftBottom = 2,
    MoveLeft = 3,
    MoveRightTop = 4,
    MoveRightBottom = 5,
    MoveRight = 6,
    MoveTop = 7,
    MoveBottom = 8,
    MoveBody = 9,
    MoveRotate = 10,
};

// The editor's geometry record of one item. Position and size are fractions
// of the editing view; the angle is in whole degrees, clockwise, and is kept
// as it comes (it may exceed 360 or be negative).
class QZVGOGestureSetting
{
public:
    virtual ~QZVGOGestureSetting() = default;

    bool bTextType = false;
    bool bUserFlag = false;
    qint64 userData = 0;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    int angle = 0;
    bool bTurned = false;
    bool bMirrored = false;
    QPointF contentScale = QPointF(100.0, 100.0);
    bool bFixed = false;
    bool bRotatable = true;
    bool bKeepRatio = false;
    void* pOwner = nullptr;
    int type = 0;
    bool bSelected = false;
};
Q_DECLARE_METATYPE(QZVGOGestureSetting)

// One handle to draw, in view pixels.
struct QZVGOPaintPoint
{
    QPointF point;
    QZVGOMoveState state = MoveNone;
    bool bHighlight = false;
};

// What an item draws: its handles and its frame segments (each vector empty
// or one segment of two points).
struct QZVGOPaintData
{
    QList<QZVGOPaintPoint> points;
    QList<QVector<QPointF>> lines;
};

// One editable item: its setting plus the editor's state for it.
class QZVGOGestureData
{
public:
    enum RotatePtType {
        RotatePtCenter = 0,
        RotatePtLeft = 1,
        RotatePtTop = 2,
        RotatePtRight = 3,
        RotatePtBottom = 4,
    };

    QZVGOGestureData() = default;
    QZVGOGestureData(const QZVGOGestureSetting& setting, const QSize& resolution);
    QZVGOGestureData(const QZVGOGestureData&) = default;
    QZVGOGestureData& operator=(const QZVGOGestureData&) = default;

    void setGestureSetting(const QZVGOGestureSetting& setting) { m_setting = setting; }
    QZVGOGestureSetting gestureSetting() const { return m_setting; }
    void setResolution(const QSize& resolution) { m_resolution = resolution; }
    QSize getResolution() const { return m_resolution; }
    void setMoveState(const QZVGOMoveState& state) { m_moveState = state; }
    QZVGOMoveState getMoveState() const { return m_moveState; }
    void setRotatePtType(const RotatePtType& type) { m_rotatePtType = type; }
    RotatePtType getRotatePtType() const { return m_rotatePtType; }
    int getHandleSize() const { return m_handleSize; }

    void reset();
    bool isNull() const { return m_setting.pOwner == nullptr; }

    // Hit test: the handle under a view point (pixels of a view of the given size).
    QZVGOMoveState getMoveStateFromMouseMovePoint(QPoint point, QSize size, bool bCenterOnly) const;

    // The nine handle points (top-left, top, top-right, right, bottom-right,
    // bottom, bottom-left, left, centre), rotated; normalised unless bPixel.
    QList<QPointF> getPointListForAngle(QZVGOGestureSetting* setting, QSize size, bool bPixel) const;
    // The snapping points of a handle: its own point, or for the body the four
    // corners (top-left, top-right, bottom-left, bottom-right) and the centre. Normalised.
    QList<QPointF> getNearPointList(QZVGOGestureSetting* setting, QSize size, QZVGOMoveState state) const;
    static QList<double> getNearPointAxis(QList<QPointF>& list, bool bX);

    QZVGOPaintData getGesturePaintData(QSize size) const;

    // Adds the angle swept from one view point to another around the item centre.
    void RotateGestureSettingAngle(QPoint from, QPoint to, QSize size);

    QPointF getCenterPointF() const;
    QPointF getCenterPointF(QSize size) const;
    QPoint getCenterPoint(QSize size) const;
    QRectF getOrignalRectF() const;
    QRectF getOrignalRectF(QSize size) const;
    QRect getOrignalRect(QSize size) const;
    QPainterPath getResponseArea(QSize size) const;

private:
    // Centre of the rotate handle for an unrotated rectangle in pixels.
    QPointF rotateHandlePoint(double left, double top, double w, double h) const;

    QZVGOGestureSetting m_setting;
    QSize m_resolution = QSize(0, 0);
    QZVGOMoveState m_moveState = MoveNone;
    int m_handleSize = 10;
    RotatePtType m_rotatePtType = RotatePtCenter;
};
