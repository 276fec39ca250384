#pragma once

#include "QBaseDrawWidget.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPoint>

#include <functional>

class QTimer;

// Live preview of the cursor settings: the system cursor at the centre over a
// background picture, its highlight, and the click effects of both buttons
// (a turning picture while held, then a growing picture or ring that fades
// out over one second). Every repaint recomputes the picture from the clock.
class QCursorPreviewWidget : public QZVWidget
{
    Q_OBJECT
public:
    // Where the preview reads the time (microseconds, monotonic) and the
    // current cursor picture with its hot spot; empty functions restore the
    // system ones.
    using Clock = std::function<qint64()>;
    using CursorSource = std::function<QImage(QPoint& hotSpot)>;
    static void setClock(Clock clock);
    static void setCursorSource(CursorSource source);

    explicit QCursorPreviewWidget(QWidget* parent = nullptr);
    ~QCursorPreviewWidget() override;

    bool bShow() const { return m_bShow; }
    void setBShow(bool on, bool update);
    bool bHighLightShow() const { return m_bHighLightShow; }
    void setBHighLightShow(bool on, bool update);
    bool bHighLightLClick() const { return m_bHighLightLClick; }
    void setBHighLightLClick(bool on, bool update);
    bool bHighLightRClick() const { return m_bHighLightRClick; }
    void setBHighLightRClick(bool on, bool update);
    bool bIsHLColor() const { return m_bIsHLColor; }
    void setBIsHLColor(bool on, bool update);
    bool bIsHLLColor() const { return m_bIsHLLColor; }
    void setBIsHLLColor(bool on, bool update);
    bool bIsHLRColor() const { return m_bIsHLRColor; }
    void setBIsHLRColor(bool on, bool update);
    QColor colHighLightShow() const { return m_colHighLightShow; }
    void setColHighLightShow(const QColor& c, bool update);
    QColor colHighLightLClick() const { return m_colHighLightLClick; }
    void setColHighLightLClick(const QColor& c, bool update);
    QColor colHighLightRClick() const { return m_colHighLightRClick; }
    void setColHighLightRClick(const QColor& c, bool update);
    int nSize() const { return m_nSize; }
    void setNSize(int size, bool update);
    int nOpacity() const { return m_nOpacity; }
    void setNOpacity(int opacity, bool update);

    void SetHighLightShowPixmapIndex(int index, bool update);
    void SetHighLightLClickPixmapIndex(int index, bool update);
    void SetHighLightRClickPixmapIndex(int index, bool update);

    void Reset();
    void InitCursor();
    void StopAnimation(bool stop);

    // State of the click animation, for callers that wait on it.
    bool isPressed() const { return m_pressed; }
    bool isReleasing() const { return m_releasing; }
    QTimer* animationTimer() const { return m_timer; }

public slots:
    void OnUpdateMouse() {}

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void DrawHighlightReleasedColor(QPainter* p, qint64 t, int x, int y, bool left);
    // One button's click effect; false when the animation ended in this repaint.
    void drawClickEffect(QPainter& p, qint64 now, int cx, int cy, bool left);
    void endRelease();
    static QPixmap loadEffectPixmap(const QString& folder, int index);
    static qint64 now();

    bool m_bShow = true;
    bool m_bHighLightShow = false;
    bool m_bHighLightLClick = false;
    bool m_bHighLightRClick = false;
    bool m_bIsHLColor = true;
    bool m_bIsHLLColor = true;
    bool m_bIsHLRColor = true;
    QPixmap m_pixHighLight;
    QPixmap m_pixLClick;
    QPixmap m_pixRClick;
    QColor m_colHighLightShow = QColor(252, 202, 0, 255);
    QColor m_colHighLightLClick = QColor(217, 37, 43, 255);
    QColor m_colHighLightRClick = QColor(55, 136, 228, 255);
    int m_nSize = 500;
    int m_nOpacity = 255;
    bool m_pressed = false;
    qint64 m_pressTime = -1;
    bool m_releasing = false;
    qint64 m_releaseTime = -1;
    int m_clickedButton = 0;
    QTimer* m_timer = nullptr;
    QImage m_cursor;
    QPoint m_hotSpot;
    QImage* m_background = nullptr;
};
