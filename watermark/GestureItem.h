#pragma once

#include <QList>
#include <QMetaType>
#include <QPointF>

// One editable overlay item as exchanged between the item editor and the
// object that owns the items. Position and size are fractions of the owner's
// video; items are identified by their owner pointer alone.
struct GestureItem
{
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    QPointF contentScale = QPointF(100.0, 100.0);
    void* pOwner = nullptr;
    bool bSpare = false;
    int angle = 0;
    bool bMirrored = false;
    int nSpare = 0;
    bool bTextType = false;
    bool bTurned = false;
    bool bRotatable = true;
    bool bKeepRatio = false;
    bool bUserFlag = false;
    qint64 userData = 0;
    int type = 0;
    bool bSelected = false;
};
Q_DECLARE_METATYPE(GestureItem)
Q_DECLARE_METATYPE(QList<GestureItem>)
