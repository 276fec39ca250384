#pragma once

#include "GestureItem.h"

#include <QList>
#include <QObject>
#include <QPointF>

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QDragLeaveEvent;

// The owner of the items an edit window works on. It supplies items, is told
// of selections, changes and deletions, and announces changes of its own.
class QBaseGestureSubject : public QObject
{
    Q_OBJECT
public:
    explicit QBaseGestureSubject(QObject* parent = nullptr);
    ~QBaseGestureSubject() override;

public slots:
    // Size in pixels of the editing space (the video).
    virtual int getVideoWidth() = 0;
    virtual int getVideoHeight() = 0;
    // The items a press can hit now.
    virtual bool getPlayTimeItem(QList<GestureItem>& items) = 0;
    // The items that attract the magnet.
    virtual bool getAllItem(QList<GestureItem>& items) = 0;
    // A press chose this item, or none (an item without owner).
    virtual bool setSelectItem(GestureItem item) = 0;
    virtual bool setAllItemUnselect() = 0;
    // The editor changed this item's geometry.
    virtual bool updateItem(GestureItem item) = 0;
    virtual bool deleteSelected() = 0;
    // A drag that changed something ended.
    virtual bool endUpdataItem() = 0;

signals:
    void emitItemSelectChanged(QList<GestureItem> list);
    void emitUptateItemGeometry(GestureItem item);
    void emitUptateItemRotate(GestureItem item);
    void emitPlayState(bool bPlaying);
    void emitResolutionChange();
    void emitOpeareteChange();
    // Drag and drop over the editing area; the point is a fraction of its size.
    void emitGestureDragEnterEvent(QDragEnterEvent* event, QPointF pos);
    void emitGestureDragMoveEvent(QDragMoveEvent* event, QPointF pos);
    void emitGestureDropEvent(QDropEvent* event, QPointF pos);
    void emitGestureDragLeaveEvent(QDragLeaveEvent* event);
};
