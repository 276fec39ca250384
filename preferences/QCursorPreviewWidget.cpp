/*
 * Draws a small live picture of the mouse cursor with its highlight and click effects. A press
 * that has its effect switched on records the time and starts a repaint timer; the release records
 * a second time. paintEvent() derives angle, size and opacity from those times and now(), so a
 * late or skipped repaint changes smoothness but not speed. drawClickEffect() also ends the
 * animation, from inside a repaint, once a second has passed since the release. The clock and
 * cursor source are shared by all previews.
 */
#include "QCursorPreviewWidget.h"

#include "QProjectConfig.h"
#include "ZvCommonInterface.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QTransform>

namespace {

QCursorPreviewWidget::Clock g_previewClock;
QCursorPreviewWidget::CursorSource g_previewCursorSource;

// Length of the fade-out and also of one full turn of an effect picture, in the clock's
// microseconds.
const qint64 kPreviewSecondUs = 1000000;

} // namespace

// Best set while no effect is playing: the stored press and release times are subtracted from
// later readings, so both must come from the same clock.
void QCursorPreviewWidget::setClock(Clock clock)
{
    g_previewClock = std::move(clock);
}

void QCursorPreviewWidget::setCursorSource(CursorSource source)
{
    g_previewCursorSource = std::move(source);
}

qint64 QCursorPreviewWidget::now()
{
    return g_previewClock ? g_previewClock() : qint64(ZvCommonInterface::getSystemTime());
}

QCursorPreviewWidget::QCursorPreviewWidget(QWidget* parent) : QZVWidget(parent)
{
    setMouseTracking(true);
    m_timer = new QTimer(this);
    // update() only queues a paint event; QOverload picks its version without arguments, which
    // repaints the whole widget.
    connect(m_timer, &QTimer::timeout, this, QOverload<>::of(&QWidget::update));
    // If the picture fails to load, the image is null and paintEvent() draws nothing beyond the
    // base class.
    m_background = new QImage(QZVProjectPath::getResourcePath("/image/SettingDlg/bg_mouse.png"));
}

QCursorPreviewWidget::~QCursorPreviewWidget()
{
    m_timer->stop();
    // The timer is also a child of this widget; deleting it here removes it from the parent's
    // list, so it is not deleted twice.
    delete m_timer;
    delete m_background;
}

// Builds setters that store the value and repaint only when up is true, so a caller can change
// several settings and repaint once. The two click switches are written out below because they
// must also stop a running effect.
#define ZV_PREVIEW_SETTER(name, member, type)      \
    void QCursorPreviewWidget::name(type v, bool up) \
    {                                                \
        member = v;                                  \
        if (up)                                      \
            update();                                \
    }
ZV_PREVIEW_SETTER(setBShow, m_bShow, bool)
ZV_PREVIEW_SETTER(setBHighLightShow, m_bHighLightShow, bool)
ZV_PREVIEW_SETTER(setBIsHLColor, m_bIsHLColor, bool)
ZV_PREVIEW_SETTER(setBIsHLLColor, m_bIsHLLColor, bool)
ZV_PREVIEW_SETTER(setBIsHLRColor, m_bIsHLRColor, bool)
ZV_PREVIEW_SETTER(setColHighLightShow, m_colHighLightShow, const QColor&)
ZV_PREVIEW_SETTER(setColHighLightLClick, m_colHighLightLClick, const QColor&)
ZV_PREVIEW_SETTER(setColHighLightRClick, m_colHighLightRClick, const QColor&)
ZV_PREVIEW_SETTER(setNSize, m_nSize, int)
ZV_PREVIEW_SETTER(setNOpacity, m_nOpacity, int)
#undef ZV_PREVIEW_SETTER

void QCursorPreviewWidget::setBHighLightLClick(bool on, bool up)
{
    m_bHighLightLClick = on;
    // Turning off the effect that is playing ends it at once.
    if (!on && m_clickedButton == 1)
        StopAnimation(true);
    if (up)
        update();
}

void QCursorPreviewWidget::setBHighLightRClick(bool on, bool up)
{
    m_bHighLightRClick = on;
    if (!on && m_clickedButton == 2)
        StopAnimation(true);
    if (up)
        update();
}

// index counts from 0 and the file names from 1, so index 0 loads "1.png". A file that can't be
// read gives a null pixmap, which the drawing code skips. The ratio of 2 makes a picture of 96
// pixels cover 48 units on the canvas.
QPixmap QCursorPreviewWidget::loadEffectPixmap(const QString& folder, int index)
{
    QPixmap pix(QZVProjectPath::getResourcePath(folder + QString("%1.png").arg(index + 1)));
    pix.setDevicePixelRatio(2.0);
    return pix;
}

void QCursorPreviewWidget::SetHighLightShowPixmapIndex(int index, bool up)
{
    m_pixHighLight = loadEffectPixmap("/Cursor/Hightlight/", index);
    if (up)
        update();
}

void QCursorPreviewWidget::SetHighLightLClickPixmapIndex(int index, bool up)
{
    m_pixLClick = loadEffectPixmap("/Cursor/Click/", index);
    if (up)
        update();
}

void QCursorPreviewWidget::SetHighLightRClickPixmapIndex(int index, bool up)
{
    m_pixRClick = loadEffectPixmap("/Cursor/Click/", index);
    if (up)
        update();
}

// Restores the settings to the defaults of the member initialisers. The loaded effect pictures
// stay. With both times back at -1 the highlight is no longer held back by an earlier release.
void QCursorPreviewWidget::Reset()
{
    m_bShow = true;
    m_bHighLightShow = m_bHighLightLClick = m_bHighLightRClick = false;
    m_bIsHLColor = m_bIsHLLColor = m_bIsHLRColor = true;
    m_pressTime = m_releaseTime = -1;
    m_nSize = 500;
    m_nOpacity = 255;
    m_colHighLightShow = QColor(252, 202, 0, 255);
    m_colHighLightLClick = QColor(217, 37, 43, 255);
    m_colHighLightRClick = QColor(55, 136, 228, 255);
    update();
}

void QCursorPreviewWidget::InitCursor()
{
    QPoint hot;
    m_cursor = g_previewCursorSource ? g_previewCursorSource(hot) : ZvCommonInterface::getMacCursor(hot);
    m_hotSpot = hot;
}

// Does nothing for false. It ends a fade-out and the timer but leaves m_pressed alone, so a button
// still held is cleared by its own release. It does not repaint; the setters do that when asked.
void QCursorPreviewWidget::StopAnimation(bool stop)
{
    if (!stop)
        return;
    if (m_releasing) {
        m_releasing = false;
        m_releaseTime = -1;
    }
    if (m_timer->isActive())
        m_timer->stop();
}

void QCursorPreviewWidget::mousePressEvent(QMouseEvent* e)
{
    // Stays 0 for other buttons and for a button whose effect is off, and such a press starts
    // nothing.
    int button = 0;
    if (e->button() == Qt::RightButton && m_bHighLightRClick)
        button = 2;
    else if (e->button() == Qt::LeftButton && m_bHighLightLClick)
        button = 1;
    if (!button)
        return;
    m_pressed = true;
    m_clickedButton = button;
    m_pressTime = now();
    // A press during a fade-out takes over at once: drawClickEffect() looks at m_pressed before
    // m_releasing.
    m_releaseTime = -1;
    if (m_timer->isActive())
        m_timer->stop();
    // One repaint every 40 ms, about 25 a second. The timer keeps running after the release to
    // drive the fade-out.
    m_timer->start(40);
}

void QCursorPreviewWidget::mouseReleaseEvent(QMouseEvent*)
{
    if (!m_pressed)
        return;
    m_pressed = false;
    // If the effect was switched off while the button was held, there is no fade-out to play.
    if ((m_bHighLightLClick && m_clickedButton == 1) || (m_bHighLightRClick && m_clickedButton == 2)) {
        m_releasing = true;
        m_releaseTime = now();
    }
}

// Called from within a paint event, after the highlight's turn to be drawn. An effect shown as a
// picture hides the highlight, and the timer is now stopped, so the delayed update brings the
// highlight back.
void QCursorPreviewWidget::endRelease()
{
    m_releasing = false;
    m_pressTime = m_releaseTime = -1;
    if (m_timer->isActive())
        m_timer->stop();
    QTimer::singleShot(100, this, QOverload<>::of(&QWidget::update));
}

void QCursorPreviewWidget::DrawHighlightReleasedColor(QPainter* p, qint64 t, int x, int y, bool left)
{
    if (!p)
        return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    // The ring grows from 0 to 16 over the second and is 4 wide. At t = 500000 the outer radius is
    // 8, the inner 4 and the opacity 0.5; up to t = 250000 the radius is at most 4 and the shape
    // is a full disc.
    const double r = 16.0 * double(t) / kPreviewSecondUs;
    QPainterPath path;
    path.addEllipse(QPointF(x, y), r, r);
    if (r - 4 > 0) {
        QPainterPath inner;
        inner.addEllipse(QPointF(x, y), r - 4, r - 4);
        path = path.subtracted(inner);
    }
    p->setOpacity(1.0 - double(t) / kPreviewSecondUs);
    p->fillPath(path, left ? m_colHighLightLClick : m_colHighLightRClick);
    p->restore();
}

void QCursorPreviewWidget::drawClickEffect(QPainter& p, qint64 t0, int cx, int cy, bool left)
{
    const bool on = left ? m_bHighLightLClick : m_bHighLightRClick;
    if (!on || m_clickedButton != (left ? 1 : 2))
        return;
    const bool colour = left ? m_bIsHLLColor : m_bIsHLRColor;
    const QPixmap& pix = left ? m_pixLClick : m_pixRClick;
    // One turn a second, counted from the press: 250000 microseconds give 90 degrees. The release
    // does not restart it, so the picture turns on without a jump.
    const double angle = double(t0 - m_pressTime) * 360.0 / kPreviewSecondUs;
    auto drawTurned = [&](int n) {
        QPixmap scaled = pix.scaled(n, n, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPixmap turned = scaled.transformed(QTransform().rotate(angle), Qt::SmoothTransformation);
        // Sizes here are in pixels while drawing uses half of them, so a quarter of the width is
        // half the drawn width. Using the turned picture's size keeps the centre in place while
        // its bounding box changes with the angle.
        p.drawPixmap(cx - turned.width() / 4, cy - turned.height() / 4, turned);
    };
    if (m_pressed) {
        if (!colour && !pix.isNull())
            drawTurned(96);
        return;
    }
    if (!m_releasing)
        return;
    const qint64 t = t0 - m_releaseTime;
    // Stops before the opacity below could reach zero or go negative.
    if (t > kPreviewSecondUs - 1) {
        endRelease();
        return;
    }
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.setOpacity(1.0 - double(t) / kPreviewSecondUs);
    if (colour)
        DrawHighlightReleasedColor(&p, t, cx, cy, left);
    else if (!pix.isNull())
        drawTurned(int((1.5 * double(t) / kPreviewSecondUs + 1) * 96));
    p.restore();
}

void QCursorPreviewWidget::paintEvent(QPaintEvent* e)
{
    QZVWidget::paintEvent(e);
    if (!m_background || m_background->isNull())
        return;
    // A fresh copy for each repaint, so nothing from the previous frame remains.
    QImage canvas = m_background->scaled(m_background->width() / 2, m_background->height() / 2,
                                         Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const int cx = width() / 2;
    const int cy = height() / 2;
    const qint64 t = now();
    {
        QPainter p(&canvas);
        if (m_bHighLightShow) {
            // The highlight shows when idle, and stays during a click only if that click's effect
            // is a colour; a picture effect replaces it.
            const bool visible = (!m_pressed && m_releaseTime < 0)
                || (m_bHighLightLClick && m_bIsHLLColor && m_clickedButton == 1)
                || (m_bHighLightRClick && m_bIsHLRColor && m_clickedButton == 2);
            if (visible) {
                p.save();
                p.setRenderHint(QPainter::Antialiasing, true);
                p.setOpacity(m_nOpacity / 255.0);
                // Maps the size setting to a scale: 0 gives 0.5, 500 gives 1.0 and 1000 gives 1.5,
                // so the default circle has radius 16 and the default picture 96 pixels.
                const double s = m_nSize / 1000.0 + 0.5;
                if (m_bIsHLColor) {
                    p.setPen(Qt::NoPen);
                    p.setBrush(m_colHighLightShow);
                    p.drawEllipse(QPointF(cx, cy), 16 * s, 16 * s);
                } else if (!m_pixHighLight.isNull()) {
                    const int n = int(96 * s);
                    const QPixmap pix = m_pixHighLight.scaled(n, n, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                    p.drawPixmap(cx - pix.width() / 4, cy - pix.height() / 4, pix);
                }
                p.restore();
            }
        }
        drawClickEffect(p, t, cx, cy, true);
        drawClickEffect(p, t, cx, cy, false);
        if (m_bShow) {
            // Fetched on each repaint so that the preview follows a change of the cursor. It is
            // drawn last, above highlight and effects, with its hot spot on the centre.
            InitCursor();
            if (!m_cursor.isNull())
                p.drawImage(cx - m_hotSpot.x(), cy - m_hotSpot.y(), m_cursor);
        }
    }
    // The canvas painter has ended with its block, so the finished image can now be drawn.
    QPainter w(this);
    w.drawImage(0, 0, canvas);
}

#include "moc_QCursorPreviewWidget.cpp"
