#pragma once
// Shared fixtures of the drawing tests: a scene with a manager and an undo
// stack, scene mouse events, and offscreen rendering read back by ImageMagick.

#include "QZVBaseGraphicsItem.h"
#include "QZVScreenDrawScene.h"

#include <ZvTestSupport.h>

#include <QColor>
#include <QCoreApplication>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>
#include <QMap>
#include <QPainter>
#include <QTemporaryDir>
#include <QUndoStack>

namespace drawtest {

struct DrawSceneFixture
{
    QZVScreenDrawManager manager;
    QUndoStack undo;
    QZVScreenDrawScene scene;

    explicit DrawSceneFixture(const QRectF& area = QRectF(0, 0, 200, 200))
    {
        scene.setSceneRect(area);
        scene.setDrawRect(area);
        scene.setDrawManager(&manager);
        scene.setUndoStack(&undo);
    }
};

// Feeds a drawing gesture the way the scene does: press, moves, release.
template <class Item>
void drawGesture(Item* item, const QList<QPointF>& points)
{
    item->setIsCreating(false);
    item->updateStartPoint(points.first());
    for (int i = 1; i < points.size(); ++i) {
        item->setIsCreating(true);
        item->updateMovePoint(points[i]);
    }
    item->updateEndPoint(points.last());
    item->setIsCreating(false);
}

// Mouse events sent straight to a scene, with the positions Qt keeps for drags.
class SceneMouse
{
public:
    explicit SceneMouse(QGraphicsScene* scene) : m_scene(scene) {}

    void press(const QPointF& p, Qt::MouseButton button = Qt::LeftButton)
    {
        m_buttons |= button;
        m_down[button] = p;
        send(QEvent::GraphicsSceneMousePress, p, button);
    }
    void move(const QPointF& p) { send(QEvent::GraphicsSceneMouseMove, p, Qt::NoButton); }
    void release(const QPointF& p, Qt::MouseButton button = Qt::LeftButton)
    {
        m_buttons &= ~button;
        send(QEvent::GraphicsSceneMouseRelease, p, button);
    }

private:
    void send(QEvent::Type type, const QPointF& p, Qt::MouseButton button)
    {
        QGraphicsSceneMouseEvent ev(type);
        ev.setScenePos(p);
        ev.setScreenPos(p.toPoint());
        ev.setLastScenePos(m_last);
        ev.setLastScreenPos(m_last.toPoint());
        for (auto it = m_down.cbegin(); it != m_down.cend(); ++it) {
            ev.setButtonDownScenePos(it.key(), it.value());
            ev.setButtonDownScreenPos(it.key(), it.value().toPoint());
        }
        ev.setButton(button);
        ev.setButtons(type == QEvent::GraphicsSceneMouseRelease ? m_buttons : (m_buttons | button));
        ev.setAccepted(false);
        QCoreApplication::sendEvent(m_scene, &ev);
        m_last = p;
    }

    QGraphicsScene* m_scene;
    QPointF m_last;
    QMap<Qt::MouseButton, QPointF> m_down;
    Qt::MouseButtons m_buttons = Qt::NoButton;
};

// A left-button drag on a widget (a view's viewport), in four moves.
inline void dragOn(QWidget* vp, QPoint from, QPoint to)
{
    QTest::mousePress(vp, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 4; ++i) {
        const QPoint p = from + (to - from) * i / 4;
        QMouseEvent move(QEvent::MouseMove, p, vp->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &move);
    }
    QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
}

// The scene area rendered 1:1 onto a transparent ARGB image.
inline QImage renderScene(QGraphicsScene& scene, const QRectF& area)
{
    QImage image(area.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    scene.render(&painter, QRectF(QPointF(0, 0), area.size()), area);
    painter.end();
    return image;
}

// Pixels of a PNG as ImageMagick reads them (r, g, b, a in 0..255).
inline QList<QColor> pngPixels(const QString& path, const QList<QPoint>& points)
{
    QString format;
    for (const QPoint& p : points) {
        const QString at = QStringLiteral("p{%1,%2}").arg(p.x()).arg(p.y());
        format += QStringLiteral("%[fx:round(255*%1.r)],%[fx:round(255*%1.g)],%[fx:round(255*%1.b)],"
                                 "%[fx:round(255*%1.a)];").arg(at);
    }
    const zvtest::RunResult r = zvtest::run("convert", {path, "-format", format, "info:"});
    QList<QColor> colors;
    const QStringList parts = QString::fromLatin1(r.out).split(';', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        const QStringList c = part.split(',');
        if (c.size() == 4)
            colors << QColor(c[0].toInt(), c[1].toInt(), c[2].toInt(), c[3].toInt());
    }
    return colors;
}

// Renders, saves as PNG and reads the points back through ImageMagick.
class PngProbe
{
public:
    QList<QColor> read(const QImage& image, const QList<QPoint>& points)
    {
        const QString path = m_dir.filePath(QStringLiteral("probe%1.png").arg(m_count++));
        if (!image.save(path, "PNG"))
            return {};
        return pngPixels(path, points);
    }
    QColor read(const QImage& image, const QPoint& point)
    {
        const QList<QColor> c = read(image, QList<QPoint>{point});
        return c.isEmpty() ? QColor() : c.first();
    }

private:
    QTemporaryDir m_dir;
    int m_count = 0;
};

inline QList<QPoint> rowPoints(int y, int x0, int x1)
{
    QList<QPoint> points;
    for (int x = x0; x <= x1; ++x)
        points << QPoint(x, y);
    return points;
}

} // namespace drawtest
