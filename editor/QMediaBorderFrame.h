#pragma once

#include "QBaseDrawWidget.h"

#include <QList>
#include <QRect>
#include <QWidget>

class QImage;
class QTimer;

// A selection frame drawn from a handle picture: eight 6 x 6 handles, an
// optional 16 x 16 centre handle and white dotted edges between them. A frame
// that becomes visible paints its border only 50 ms after its first paint.
class QMediaDashedFrame : public QWidget
{
    Q_OBJECT
public:
    explicit QMediaDashedFrame(QWidget* parent = nullptr);
    ~QMediaDashedFrame() override;

    void setImage(QString path);
    void showCenterImage(bool show);
    void setVisible(bool visible) override;
    int paintCount() const { return m_nPaintCount; }

public slots:
    void UpdateTimer();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawFrame(QPainter& painter, const QImage& image);

    QImage* m_pImage = nullptr;
    bool m_bShowCenterImage = true;
    int m_nPaintCount = 0;
    QTimer* m_pTimer = nullptr;
};

// A nearly invisible layer over the video that keeps one frame for the video
// area and a list of item frames (placed relative to the video area), and
// reports the mouse.
class QMediaBorderFrame : public QZVWidget
{
    Q_OBJECT
public:
    explicit QMediaBorderFrame(QWidget* parent = nullptr);
    ~QMediaBorderFrame() override;

    void setDashedFrame(QRect rect, bool bVideo);
    void setVideoDashedFrame(QRect rect) { setDashedFrame(rect, true); }
    QRect getVideoDashedFrame() const { return m_videoRect; }
    void addDashFrameItem(QRect rect);
    void setDashedFrameRect(QMediaDashedFrame* frame, QRect rect);
    void setDashFrameItemForList(QRect rect, int index);
    bool isValid(int index) const { return index >= 0 && index < m_dashFrameList.size(); }
    void setDashFrameItemShow(int index, bool show);

    QMediaDashedFrame* videoDashedFrame() const { return m_pVideoDashedFrame; }
    QList<QMediaDashedFrame*> dashFrameList() const { return m_dashFrameList; }

signals:
    void emitMouseMoveEvent(QMouseEvent* event);
    void emitMousePressEvent(QMouseEvent* event);
    void emitMouseReleaseEvent(QMouseEvent* event);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    static QString handleImagePath();

    QMediaDashedFrame* m_pVideoDashedFrame = nullptr;
    QRect m_videoRect;
    QList<QMediaDashedFrame*> m_dashFrameList;
};
