#pragma once

#include "QMacCocoaViewContainer.h"

#include <QList>
#include <QPointF>
#include <QRect>

class NSImgBorderView;
class NSImgItemView;

// The item-border view and its item views in a container. The views report
// the mouse in window points measured from the lower left; the frame turns
// them into local points with the parent's height and re-emits them as mouse
// events with the left button held.
class QMacMediaBorderFrame : public QMacCocoaViewContainer
{
    Q_OBJECT
public:
    explicit QMacMediaBorderFrame(QWidget* parent = nullptr);
    ~QMacMediaBorderFrame() override;

    void setItemImage(QString path);
    void setDashedFrame(QRect rect, bool bVideo);
    void setVideoDashedFrame(QRect rect) { setDashedFrame(rect, true); }
    QRect getVideoDashedFrame() const { return m_videoRect; }
    void addDashFrameItem(QRect rect);
    void setDashedFrameRect(void* itemView, QRect rect);
    void setDashFrameItemForList(QRect rect, int index);
    bool isValid(int index) const { return index >= 0 && index < m_itemViewList.size(); }
    void setDashFrameItemShow(int index, bool show);
    int getParentHeight() const { return m_nParentHeight; }
    void setParentHeight(int height) { m_nParentHeight = height; }

    void seedMouseMove(QMouseEvent* e) { emit emitMouseMove(e); }
    void seedMouseDown(QMouseEvent* e) { emit emitMouseDown(e); }
    void seedMouseUp(QMouseEvent* e) { emit emitMouseUp(e); }

    NSImgBorderView* borderView() const;
    QList<NSImgItemView*> itemViews() const { return m_itemViewList; }
    // The local point of a window point (origin lower left).
    QPointF localPoint(QPointF windowPoint) const;

signals:
    void emitMouseMove(QMouseEvent* e);
    void emitMouseDown(QMouseEvent* e);
    void emitMouseUp(QMouseEvent* e);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent*) override {}
    void mousePressEvent(QMouseEvent*) override {}
    void mouseReleaseEvent(QMouseEvent*) override {}
    void enterEvent(QEvent*) override {}
    void leaveEvent(QEvent*) override {}

private:
    int m_nParentHeight = 0;
    QRect m_videoRect;
    QList<NSImgItemView*> m_itemViewList;
    QString m_strItemImage;
};

// Mouse callbacks of the border view; object is the QMacMediaBorderFrame.
void NsMouseMove(QPointF point, void* object);
void NsMouseDown(QPointF point, void* object);
void NsMouseUp(QPointF point, void* object);
