#pragma once
// Puts the drawing scene on screen: a transparent view with an absolute zoom,
// and the widget that owns the manager, the view and the scene.

#include "QBaseDrawWidget.h"
#include "QZVScreenDrawScene.h"

#include <QGraphicsView>

class QZVScreenDrawProEditorCtrl;

class QZVScreenDrawView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit QZVScreenDrawView(QWidget* parent = nullptr);

    double viewScale() const { return m_viewScale; }
    void setMouseScale(bool on) { m_mouseScale = on; }

signals:
    void emitViewScaleChange(double scale);

public slots:
    // Back to scale 1; the view computes no fitting factor itself.
    void zoomToFit(bool bRefresh);
    void zoomToFit() { zoomToFit(true); }
    // An absolute zoom: the factor replaces the current scale.
    void zoom(double scaleFactor);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    double m_viewScale = 1.0;
    bool m_mouseScale = false;
};

class QZVScreenDrawWidget : public QZVWidget
{
    Q_OBJECT
public:
    explicit QZVScreenDrawWidget(QWidget* parent = nullptr);
    ~QZVScreenDrawWidget() override;

    QZVScreenDrawManager* drawManager() const { return m_manager; }
    QZVScreenDrawScene* drawScene() const { return m_scene; }
    QZVScreenDrawView* drawView() const { return m_view; }
    void setScreenShotCtrl(QZVScreenDrawProEditorCtrl* ctrl);
    void resetControlLocation() override;

public slots:
    void InitDrawWgt();
    void refreshSize();
    void OnDrawTypeChange(int id);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QZVScreenDrawManager* m_manager = nullptr;
    QZVScreenDrawView* m_view = nullptr;
    QZVScreenDrawScene* m_scene = nullptr;
};
