#pragma once

#include "QBaseDrawWidget.h"

#include <QImage>

class QRecordWatermarkSource;
class QTimer;
class QTipWidget;
class QWatermarkPainter;
class WatermarkImageSetting;
class WatermarkTextSetting;

// The watermark dialog's preview: a picture of the record area's proportions
// on the chosen background, onto which the recording's own watermark painter
// draws. Redraws are coalesced on a 50 ms tick.
class QWatermarkViewWgt : public QZVWidget
{
    Q_OBJECT
public:
    enum BackgroundMode { Transparent = 0, Light = 1, Dark = 2 };

    explicit QWatermarkViewWgt(QWidget* parent = nullptr);
    ~QWatermarkViewWgt() override;

    void SetWatermarkTextSetting(WatermarkTextSetting* setting);
    void SetWatermarkImageSetting(WatermarkImageSetting* setting);
    void SetGestureWidget(QWidget* widget);
    void SetBackgourndMode(QWatermarkViewWgt::BackgroundMode mode);
    void SetFullScreen(bool on);
    QSize GetCanvasSize() const;
    void CreateCanvas(bool bFullScreen);
    void UpdateWatermark();

    // What the preview shows now, for checks.
    QImage canvasImage() const { return m_canvas ? *m_canvas : QImage(); }
    double painterScale() const { return m_painterScale; }
    int redrawCount() const { return m_redraws; }
    // The redraw timer runs only while a change waits to be drawn.
    bool redrawPending() const;
    QTipWidget* tipWidget() const { return m_tip; }

signals:
    void emitShowFullScreen();

public slots:
    void OnNeedUpdate();
    void OnUpdateGestureOperatorPos();
    void OnUpdateWatermark();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void rebuildSource();
    bool drawNow();

    int m_mode = Transparent;
    QWatermarkPainter* m_painter = nullptr;
    QRecordWatermarkSource* m_source = nullptr;
    WatermarkTextSetting* m_text = nullptr;
    WatermarkImageSetting* m_image = nullptr;
    QImage* m_canvas = nullptr;
    QImage* m_checker = nullptr;
    QImage* m_checkerTile = nullptr;
    QWidget* m_gesture = nullptr;
    bool m_fullScreen = false;
    bool m_needUpdate = false;
    QTipWidget* m_tip = nullptr;
    QTimer* m_timer = nullptr;
    double m_painterScale = 1.0;
    int m_redraws = 0;
};
