/*
 * Embeds the drawing scene in a widget through a transparent, frameless view. The widget creates
 * and deletes the scene, the view and the draw manager, and gives the scene its own rectangle, so
 * at scale 1 scene and widget coordinates agree. Zooming changes the view first and then tells the
 * scene by signal, which passes the scale on to the picture.
 */
#include "QZVScreenDrawWidget.h"

#include "QZVScreenDrawProEditorCtrl.h"

#include <QContextMenuEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

QZVScreenDrawView::QZVScreenDrawView(QWidget* parent)
    : QGraphicsView(parent)
{
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground, true);
    setStyleSheet(QStringLiteral("background: transparent;border:0px"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setCursor(Qt::ArrowCursor);
}

void QZVScreenDrawView::zoomToFit(bool bRefresh)
{
    setTransformationAnchor(QGraphicsView::AnchorViewCenter);
    const QTransform t = transform();
    // Only the two scale factors go back to 1; the other parts of the matrix are kept.
    setTransform(QTransform(1, t.m12(), t.m13(), t.m21(), 1, t.m23(), t.m31(), t.m32(), t.m33()), false);
    // zoom() passes false, so its listeners get one signal with the final scale and not a 1.0 in
    // between.
    if (bRefresh)
        emit emitViewScaleChange(1.0);
    m_viewScale = 1.0;
}

void QZVScreenDrawView::zoom(double scaleFactor)
{
    if (scaleFactor < 0.001)
        scaleFactor = 0.00001;
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    // transform() returns a copy, so this trial leaves the view as it is when the scale is
    // refused.
    const qreal width = transform().scale(scaleFactor, scaleFactor).mapRect(QRectF(0, 0, 1, 1)).width();
    if (width < 0.00001 || width > 2000)
        return;
    // Resetting first makes the factor absolute: calling zoom(2) twice leaves the scale at 2, not
    // 4.
    zoomToFit(false);
    m_viewScale = scaleFactor;
    scale(scaleFactor, scaleFactor);
    emit emitViewScaleChange(scaleFactor);
}

void QZVScreenDrawView::wheelEvent(QWheelEvent* event)
{
    if (m_mouseScale)
        QGraphicsView::wheelEvent(event);
    else
        event->accept();
}

void QZVScreenDrawView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
}

QZVScreenDrawWidget::QZVScreenDrawWidget(QWidget* parent)
    : QZVWidget(parent)
{
    setBackgrounColor(Qt::transparent);
    setStretchPolicy(NoStretch);
    setMoveTopHeight(0);
    m_manager = new QZVScreenDrawManager();
    m_view = new QZVScreenDrawView(this);
    m_scene = new QZVScreenDrawScene(this);
    m_view->setScene(m_scene);
    m_scene->setDrawManager(m_manager);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without an index, lookups go through the whole item list, but adding, moving and removing
    // items needs no index upkeep.
    m_scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    m_view->show();
    connect(m_view, &QZVScreenDrawView::emitViewScaleChange, m_scene, &QZVScreenDrawScene::onViewScaleChange);
}

QZVScreenDrawWidget::~QZVScreenDrawWidget()
{
    // The scene goes first, while the manager it points to still exists. The manager has no parent
    // and must be deleted by hand. The cleared pointers are what resetControlLocation and
    // paintEvent test.
    delete m_scene;
    m_scene = nullptr;
    delete m_view;
    m_view = nullptr;
    delete m_manager;
}

void QZVScreenDrawWidget::setScreenShotCtrl(QZVScreenDrawProEditorCtrl* ctrl)
{
    m_scene->setScreenShotCtrl(ctrl);
}

void QZVScreenDrawWidget::resetControlLocation()
{
    if (!m_view || !m_scene)
        return;
    const QRect r(0, 0, width(), height());
    m_view->setGeometry(r);
    m_view->centerOn(QPointF((r.width() - 1) / 2, (r.height() - 1) / 2));
    // Must follow the widget's size, as paintEvent and the centring of the picture build on it.
    m_scene->setSceneRect(r);
}

void QZVScreenDrawWidget::refreshSize()
{
    resetControlLocation();
}

void QZVScreenDrawWidget::InitDrawWgt()
{
    // Also drops the picture and the undo history, so the widget starts afresh.
    m_scene->clearAllItem();
    m_scene->setDrawEnable(false);
    m_view->zoomToFit(true);
    m_view->viewport()->update();
}

void QZVScreenDrawWidget::OnDrawTypeChange(int id)
{
    m_scene->setCreateItemType(id);
}

void QZVScreenDrawWidget::paintEvent(QPaintEvent* event)
{
    QZVWidget::paintEvent(event);
    if (m_scene && m_scene->drawEnable()) {
        QPainter painter(this);
        painter.setPen(Qt::NoPen);
        // Nearly invisible, but the area takes the mouse on a transparent window.
        painter.fillRect(m_scene->getDrawRect(), QColor(0, 0, 0, 1));
    }
}

#include "moc_QZVScreenDrawWidget.cpp"
