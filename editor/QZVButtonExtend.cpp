/*
 * Draws an optional picture and an optional colour swatch on top of a button. The setTagImg()
 * overloads turn their input into a pixmap, hand it to takePixmap() and request a repaint;
 * paintEvent() then places it with fitRect(). The button owns the pixmap and replaces it with each
 * accepted image.
 */
#include "QZVButtonExtend.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

QZVButtonExtend::QZVButtonExtend(QWidget* parent) : QZVBaseButton(parent) {}

QZVButtonExtend::~QZVButtonExtend() { delete m_pTagPixmap; }

void QZVButtonExtend::takePixmap(const QRect& rect, const QPixmap& pixmap)
{
    delete m_pTagPixmap;
    m_pTagPixmap = new QPixmap(pixmap);
    m_rtTag = rect;
}

bool QZVButtonExtend::setTagImg(QRect rect, std::string bytes)
{
    QImage image;
    // The length is passed on as an int, so a larger size must not reach the cast.
    if (!bytes.empty() && bytes.size() <= size_t(INT_MAX))
        image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()));
    m_bHasTag = !image.isNull();
    if (m_bHasTag)
        takePixmap(rect, QPixmap::fromImage(image));
    update();
    return m_bHasTag;
}

bool QZVButtonExtend::setTagImg(QRect rect, QString path)
{
    m_bHasTag = !path.isEmpty();
    // A path that does not load gives a null pixmap; paintEvent() then fills the background and
    // draws no picture.
    if (m_bHasTag)
        takePixmap(rect, QPixmap(path));
    update();
    return m_bHasTag;
}

bool QZVButtonExtend::setTagImg(QRect rect, QImage image)
{
    m_bHasTag = !image.isNull();
    if (m_bHasTag)
        takePixmap(rect, QPixmap::fromImage(image));
    update();
    return m_bHasTag;
}

void QZVButtonExtend::setBackgroundColor(QColor color) { m_colorBackground = color; }

void QZVButtonExtend::setIconColor(QColor color)
{
    m_colorIcon = color;
    update();
}

void QZVButtonExtend::setIconColorRect(QRect rect)
{
    m_rtIconColor = rect;
    update();
}

// A wide picture takes the full width and is centred vertically, a tall one the reverse: 200 x 100
// in a 50 x 50 rectangle at 0,0 becomes 50 x 25 at top 12. A picture with equal sides gets the
// rectangle unchanged.
QRect QZVButtonExtend::fitRect(const QSize& picture, const QRect& rect)
{
    const int pw = picture.width();
    const int ph = picture.height();
    if (pw > ph && pw > 0) {
        const int h = ph * rect.width() / pw;
        return QRect(rect.left(), rect.top() + (rect.height() - h) / 2, rect.width(), h);
    }
    if (pw < ph && ph > 0) {
        const int w = pw * rect.height() / ph;
        return QRect(rect.left() + (rect.width() - w) / 2, rect.top(), w, rect.height());
    }
    return rect;
}

void QZVButtonExtend::paintEvent(QPaintEvent* e)
{
    QZVBaseButton::paintEvent(e);
    QPainter painter(this);
    if (m_bHasTag && m_pTagPixmap) {
        painter.fillRect(QRect(0, 0, width(), height()), m_colorBackground);
        if (!m_pTagPixmap->isNull())
            painter.drawPixmap(fitRect(m_pTagPixmap->size(), m_rtTag), *m_pTagPixmap);
    }
    // The default rectangle is invalid, so there is no swatch until setIconColorRect() gives a
    // valid one. Drawn last, it lies over the tag picture.
    if (m_rtIconColor.isValid()) {
        painter.fillRect(m_rtIconColor, m_colorIcon);
        QPainterPath outline;
        outline.addRect(m_rtIconColor);
        painter.setPen(QColor(128, 128, 128));
        painter.drawPath(outline);
    }
}

#include "moc_QZVButtonExtend.cpp"
