/*
 * Sprays random dots along a pointer track into an image and shows them, with a halo when
 * selected. During drawing the image is as large as the scene, so scene points serve directly as
 * pixel positions, and a timer goes on spraying while the pointer rests. The end point stops the
 * timer and cuts the image down to the stroke's bounds; m_fullCanvas tells paint which of the two
 * layouts it has. The track itself is never drawn as a line, but gives the hit shape, the bounds
 * and the halo.
 */
#include "QZVGraphicsSprayerItem.h"

#include <QGraphicsScene>
#include <QPainter>
#include <QPainterPathStroker>
#include <QRandomGenerator>
#include <QTimer>

#include <cmath>

QZVGraphicsSprayerItem::QZVGraphicsSprayerItem(QGraphicsItem* parent)
    : QZVBaseGraphicsItem(parent)
{
    init();
}

// Takes a deep copy of the dots, which the item owns and deletes.
QZVGraphicsSprayerItem::QZVGraphicsSprayerItem(const QPainterPath& track, const QImage& dots, QGraphicsItem* parent)
    : QZVBaseGraphicsItem(parent)
    , m_track(track)
    , m_dots(new QImage(dots.copy()))
{
    init();
}

void QZVGraphicsSprayerItem::init()
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(false);
    connect(m_timer, &QTimer::timeout, this, &QZVGraphicsSprayerItem::onTimeout);
}

QZVGraphicsSprayerItem::~QZVGraphicsSprayerItem()
{
    // The timer is also a QObject child; deleting it here takes it off the parent's list, so it is
    // not deleted twice.
    delete m_timer;
    delete m_dots;
}

void QZVGraphicsSprayerItem::setPath(const QPainterPath& path)
{
    prepareGeometryChange();
    m_track = path;
}

QRectF QZVGraphicsSprayerItem::getRealRect() const
{
    return m_track.controlPointRect().normalized();
}

QPainterPath QZVGraphicsSprayerItem::shape() const
{
    QPainterPathStroker stroker;
    // The selection width is added so that the bounds leave room for the halo.
    stroker.setWidth(m_styleInfo.penWidth + m_styleInfo.selectWidth);
    stroker.setCapStyle(Qt::RoundCap);
    return stroker.createStroke(m_track);
}

QRectF QZVGraphicsSprayerItem::boundingRect() const
{
    return shape().controlPointRect();
}

void QZVGraphicsSprayerItem::getItemInfo(QZVGraphicsItemInfo& info)
{
    QZVBaseGraphicsItem::getItemInfo(info);
    info.path = m_track.translated(pos());
    info.image = m_dots ? m_dots->copy() : QImage();
}

void QZVGraphicsSprayerItem::updateItemGemoetry(const QZVGraphicsItemInfo& info)
{
    prepareGeometryChange();
    m_track = info.path;
    delete m_dots;
    m_dots = new QImage(info.image.copy());
    // The incoming path already includes the old position, as getItemInfo adds it. Keeping the
    // position would count it twice.
    setPos(0, 0);
    const QRect q = boundingRect().toRect();
    initSelectImage(q, *m_dots, q.topLeft());
    QZVBaseGraphicsItem::updateItemGemoetry(info);
}

void QZVGraphicsSprayerItem::setStyleInfo(const QZVScreenShotStyleInfo& style)
{
    // Recolours the existing dots, replacing only pixels that equal the old pen colour exactly,
    // alpha included. The base call at the end comes after this because the comparison needs the
    // old pen.
    if (m_dots && !m_dots->isNull() && style.penColor != pen().color()) {
        const QRgb from = pen().color().rgba();
        const QRgb to = style.penColor.rgba();
        QImage& img = *m_dots;
        // The loop reads each line as QRgb values, which needs 32 bits per pixel in ARGB order.
        if (img.format() != QImage::Format_ARGB32)
            img = img.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < img.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                if (line[x] == from)
                    line[x] = to;
            }
        }
        // Stored ahead of the base call because the bounds and the new halo are worked out from
        // m_styleInfo.
        m_styleInfo = style;
        const QRect q = boundingRect().toRect();
        initSelectImage(q, img, q.topLeft());
    }
    QZVBaseGraphicsItem::setStyleInfo(style);
}

// Tries r * r / 2 random points in the square around c and draws those inside the circle. For r =
// 10 that is 50 attempts, of which about 39 hit on average. The return value counts attempts, not
// dots; it is 0 without an image or for r below 2.
int QZVGraphicsSprayerItem::onSpray(const QPointF& c, int r)
{
    if (!m_dots || m_dots->isNull())
        return 0;
    const int n = r * r;
    if (n < 2)
        return 0;
    const int attempts = n / 2;
    QPainter painter(m_dots);
    QPen dotPen = pen();
    dotPen.setWidth(1);
    painter.setPen(dotPen);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QRandomGenerator* random = QRandomGenerator::global();
    for (int i = 0; i < attempts; ++i) {
        const int a = int(random->bounded(quint32(200 * r)));
        const int b = int(random->bounded(quint32(200 * r)));
        // With r = 10, a runs from 0 to 1999, so dx lies between 10 and -9.99 in steps of 0.01.
        const double dx = r - a / 100.0;
        const double dy = r - b / 100.0;
        if (dx * dx + dy * dy <= n) {
            const QPointF dot(int(c.x() + dx), int(c.y() + dy));
            painter.drawPoints(&dot, 1);
        }
    }
    painter.end();
    update();
    return attempts;
}

void QZVGraphicsSprayerItem::onTimeout()
{
    onSpray(m_lastSprayPoint, sprayRadius());
}

void QZVGraphicsSprayerItem::updateStartPoint(const QPointF& point)
{
    m_startPoint = point;
    prepareGeometryChange();
    m_track.moveTo(point);
    // A bare moveTo has nothing to stroke. The tiny segment gives even a single click an outline,
    // and so a shape and bounds.
    m_track.lineTo(point.x() + 0.001, point.y());
    if (!m_dots && scene()) {
        const QRectF sr = scene()->sceneRect();
        m_dots = new QImage(int(sr.width()), int(sr.height()), QImage::Format_ARGB32);
        m_dots->fill(QColor(0, 0, 0, 0));
        m_fullCanvas = true;
    }
    m_lastSprayPoint = point;
    onSpray(point, sprayRadius());
    m_timer->start(50);
}

void QZVGraphicsSprayerItem::updateMovePoint(const QPointF& point)
{
    prepareGeometryChange();
    m_track.lineTo(point);
    // An unchanged point is not sprayed again here; the timer does that. Starting the timer anew
    // makes its 50 ms count from the latest spray.
    if (std::fabs(point.x() - m_lastSprayPoint.x()) > 1e-12 || std::fabs(point.y() - m_lastSprayPoint.y()) > 1e-12) {
        onSpray(point, sprayRadius());
        m_timer->start(50);
    }
    m_lastSprayPoint = point;
}

void QZVGraphicsSprayerItem::updateEndPoint(const QPointF&)
{
    // The timer must stop before the image is cropped, since onSpray would go on using scene
    // points as pixel positions.
    m_timer->stop();
    if (m_dots) {
        const QRect q = boundingRect().translated(pos()).toRect();
        // Comes before the crop: the dots still cover the whole scene and so belong at (0, 0).
        initSelectImage(q, *m_dots, QPoint(0, 0));
        QImage* cropped = new QImage(m_dots->copy(q));
        delete m_dots;
        m_dots = cropped;
        m_fullCanvas = false;
    }
    itemCreateFinish();
}

// Builds the picture shown while selected on a scene-sized canvas: the halo, a cleared interior,
// then the dots with their top left corner at the given point. The part inside q is kept. Without
// a scene the earlier picture stays.
void QZVGraphicsSprayerItem::initSelectImage(const QRect& q, const QImage& dots, const QPoint& at)
{
    if (!scene())
        return;
    QPainterPathStroker stroker;
    stroker.setWidth(m_styleInfo.penWidth);
    stroker.setCapStyle(Qt::RoundCap);
    const QPainterPath stroke = stroker.createStroke(m_track);
    const QRectF sr = scene()->sceneRect();
    QImage canvas(qMax(1, int(sr.width())), qMax(1, int(sr.height())), QImage::Format_ARGB32);
    canvas.fill(QColor(0, 0, 0, 0));
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen halo = pen();
    // The pen is centred on the stroke's edge and its inner half is cleared below, so a
    // selectWidth of 3 leaves 2 units of halo outside.
    halo.setWidth(m_styleInfo.selectWidth + 1);
    halo.setColor(m_styleInfo.selectColor);
    painter.setPen(halo);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(stroke);
    const QPainter::CompositionMode mode = painter.compositionMode();
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::SolidPattern);
    painter.drawPath(stroke);
    painter.setCompositionMode(mode);
    painter.drawImage(at, dots);
    painter.end();
    m_selectImage = canvas.copy(q);
}

void QZVGraphicsSprayerItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    paintEraser(painter);
    if (!m_dots)
        return;
    const bool selected = isSelected() && !m_fullCanvas;
    // Built on demand for an item that was selected before it had a selection picture.
    if (selected && m_selectImage.isNull()) {
        const QRect q = boundingRect().translated(pos()).toRect();
        initSelectImage(q, *m_dots, q.topLeft());
    }
    const QImage& picture = selected && !m_selectImage.isNull() ? m_selectImage : *m_dots;
    const QRectF b = boundingRect();
    // On the full canvas, source and target are the same rectangle, so only the part within the
    // bounds is drawn. A cropped image starts at the top left of the bounds instead.
    if (m_fullCanvas)
        painter->drawImage(b, picture, b);
    else
        painter->drawImage(b.topLeft(), picture);
}

#include "moc_QZVGraphicsSprayerItem.cpp"
