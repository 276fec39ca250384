#pragma once
// Value records through which drawing items, the scene, the undo commands and
// the tool box exchange drawings. Plain copyable values; field order matters to
// code that fills them field by field.

#include <QColor>
#include <QGraphicsItem>
#include <QImage>
#include <QLineF>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QVariant>

// Kind numbers answered by type(); the tool box uses them as tool ids too.
namespace QZVItemKind {
enum : int {
    Point = QGraphicsItem::UserType, // handles: never recorded
    Line = Point + 1,
    Rect = Point + 2,
    Path = Point + 3,
    Ellipse = Point + 4,
    Text = Point + 5,
    ArrowLine = Point + 6,
    SortTag = Point + 7,
    Sprayer = Point + 8,
    Eraser = Point + 9,
    Marker = Point + 10,
    LastAnnotation = Point + 99, // kinds up to here are annotations
    Picture = Point + 101,
    ClipRect = Point + 102,
};
// The ten kinds that are drawn by the user and re-created from records.
inline bool isDrawnKind(int kind) { return kind >= Line && kind <= Marker; }
// Any annotation (as opposed to handles, the picture and the crop rectangle).
inline bool isAnnotationKind(int kind) { return kind > Point && kind <= LastAnnotation; }
} // namespace QZVItemKind

struct QZVScreenShotStyleInfo
{
    int penWidth = 4;
    int fontSize = 13;
    int selectWidth = 2;
    QColor penColor = QColor(255, 0, 0);
    QColor selectColor = QColor(255, 0, 0);
    int styleFlag = 1;
    QColor textColor; // invalid until the tool box chooses one
};

struct QZVSSItemPointSytleInfo
{
    QColor outerColor = QColor(255, 255, 255);
    QColor innerColor = QColor(255, 0, 0);
    QSize pointSize = QSize(10, 10);
    int borderWidth = 2;
};

struct QZVSSItemStyleInfo
{
    QZVScreenShotStyleInfo styleInfo;
    QZVSSItemPointSytleInfo pointStyleInfo;
};

struct QZVGraphicsItemInfo
{
    int itemType = 0;
    qint64 itemId = 0;
    QRectF boundRect;
    QRectF rect;
    QLineF line;
    QPainterPath path;
    QPointF pos;
    QImage image;
    QVariant data;
    QZVScreenShotStyleInfo styleInfo;
};
