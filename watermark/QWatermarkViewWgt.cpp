/*
 * Shows the watermark preview by letting the watermark painter draw onto an in-memory canvas,
 * which paintEvent() then scales into the widget. The canvas is rebuilt with a fresh background
 * whenever the mode or full-screen state changes, while edits to the records only redraw on the
 * existing one. Edits arrive through OnNeedUpdate(), which starts a timer whose tick does the
 * drawing. The text and image records belong to the caller and must outlive their use here.
 */
#include "QWatermarkViewWgt.h"

#include "QCustomToolTip.h"
#include "QIAnyUtil.h"
#include "QMultiMonitorEnumerator.h"
#include "QProjectConfig.h"
#include "QProjectSetting.h"
#include "QRecordWatermarkSource.h"
#include "QWatermarkPainter.h"

#include <QPainter>
#include <QTimer>

#include <cmath>

namespace {

// Size of the windowed canvas before fitting; the dialog uses the same numbers for the gesture
// area.
const QSize kViewCanvasSize(530, 309);

// The record area's size, or an empty size when no settings are installed.
QSize viewRecordSize()
{
    QProjectSetting* s = QProjectSetting::installed();
    return s ? s->GetRecordRect().size() : QSize();
}

} // namespace

QWatermarkViewWgt::QWatermarkViewWgt(QWidget* parent) : QZVWidget(parent)
{
    setAutoFillBackground(true);
    m_painter = new QWatermarkPainter(this);
    m_painter->SetIsInvalidBeforeDraw(true);
    m_painter->SetInvalidBrushMode(false);
    QImage checker(QZVProjectPath::getResourcePath("/image/WatermarkDlg/bg_transparent.png"));
    // If the picture fails to load, both checker images stay null and CreateCanvas() returns early
    // in each mode, so the widget has no canvas and draws no preview.
    if (!checker.isNull()) {
        m_checker = new QImage(checker.scaled(checker.width() / 2, checker.height() / 2, Qt::IgnoreAspectRatio,
                                              Qt::FastTransformation));
        m_checkerTile = new QImage(m_checker->copy(0, 0, 528, 304));
    }
    CreateCanvas(false);
    m_tip = new QTipWidget(this);
    m_tip->SetHoldTime(3000);
    m_tip->SetGradientTime(1000);
    m_tip->SetInterval(40);
    m_tip->SetText(QObject::tr("Press \"Esc\" to exit Full-Screen Preview"));
    m_tip->hide();
    // Changes are drawn together within 50 ms; with none waiting the timer stands, so an
    // open dialog left alone costs nothing.
    m_timer = new QTimer(this);
    m_timer->setInterval(50);
    connect(m_timer, &QTimer::timeout, this, &QWatermarkViewWgt::OnUpdateWatermark);
}

QWatermarkViewWgt::~QWatermarkViewWgt()
{
    // The painter is deleted before the source and the canvas, because it holds pointers to both.
    m_timer->stop();
    delete m_timer;
    delete m_painter;
    delete m_source;
    delete m_canvas;
    delete m_checkerTile;
    delete m_checker;
    delete m_tip;
}

void QWatermarkViewWgt::rebuildSource()
{
    // The painter reads through a source over the records the pages edit.
    m_painter->SetWatermarkTextSetting(nullptr);
    // Both pointers are cleared before the old source is deleted, so the painter is never left
    // with a dangling one. Afterwards it gets the new source only for the kinds whose record is
    // set.
    m_painter->SetWatermarkImageSetting(nullptr);
    delete m_source;
    m_source = new QRecordWatermarkSource(m_text, m_image, nullptr);
    if (m_text)
        m_painter->SetWatermarkTextSetting(m_source);
    if (m_image)
        m_painter->SetWatermarkImageSetting(m_source);
}

void QWatermarkViewWgt::SetWatermarkTextSetting(WatermarkTextSetting* setting)
{
    m_text = setting;
    rebuildSource();
}

void QWatermarkViewWgt::SetWatermarkImageSetting(WatermarkImageSetting* setting)
{
    m_image = setting;
    rebuildSource();
}

void QWatermarkViewWgt::SetGestureWidget(QWidget* widget)
{
    m_gesture = widget;
    OnUpdateGestureOperatorPos();
}

void QWatermarkViewWgt::OnUpdateGestureOperatorPos()
{
    if (m_gesture)
        m_gesture->setGeometry(0, 0, width(), height());
}

void QWatermarkViewWgt::SetBackgourndMode(BackgroundMode mode)
{
    m_mode = mode;
    CreateCanvas(false);
    update();
}

void QWatermarkViewWgt::SetFullScreen(bool on)
{
    m_fullScreen = on;
    m_tip->setVisible(on);
    CreateCanvas(on);
    update();
}

QSize QWatermarkViewWgt::GetCanvasSize() const
{
    return m_canvas ? m_canvas->size() : QSize(-1, -1);
}

// Replaces the canvas, paints the background, points the painter at it and draws the watermark
// straight away. The painter still holds the deleted canvas until SetPaintDevice(), so nothing may
// draw in between.
void QWatermarkViewWgt::CreateCanvas(bool bFullScreen)
{
    if (!m_checker || !m_checkerTile)
        return;
    const int oldWidth = m_canvas ? m_canvas->width() : 0;
    delete m_canvas;
    m_canvas = nullptr;
    const QSize record = viewRecordSize();
    QSize size;
    if (bFullScreen) {
        const QRect monitor = QGlobalCurrentMonitorInfo::GetGeometry();
        const QRect fitted = QIAnyUtil::CalcDrawRect(QRect(QPoint(0, 0), monitor.size()), record);
        size = fitted.isValid() ? fitted.size() : monitor.size();
    } else {
        const QRect fitted = QIAnyUtil::CalcDrawRect(QRect(QPoint(0, 0), kViewCanvasSize), record);
        size = fitted.isValid() ? fitted.size() : kViewCanvasSize;
    }
    if (size.isEmpty())
        size = kViewCanvasSize;
    m_canvas = new QImage(size, QImage::Format_ARGB32);
    {
        // The inner scope ends this QPainter before the watermark painter uses the image, as an
        // image can have only one active painter.
        QPainter p(m_canvas);
        if (m_mode == Light) {
            m_canvas->fill(Qt::white);
        } else if (m_mode == Dark) {
            m_canvas->fill(Qt::black);
        } else if (bFullScreen) {
            // Rounded up so the tiles cover the edges: 1920 x 1080 with 528 x 304 tiles needs 4
            // columns and 4 rows, and the overhang is clipped.
            const int cols = int(std::ceil(double(size.width()) / m_checkerTile->width()));
            const int rows = int(std::ceil(double(size.height()) / m_checkerTile->height()));
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < cols; ++c)
                    p.drawImage(c * m_checkerTile->width(), r * m_checkerTile->height(), *m_checkerTile);
        } else {
            m_canvas->fill(Qt::transparent);
            p.drawImage(0, 0, *m_checker);
        }
    }
    if (bFullScreen) {
        // The scale is relative to the canvas being replaced, so full screen must be entered from
        // the windowed one. From 530 to 1920 wide it is about 3.62.
        if (oldWidth != 0)
            m_painterScale = double(size.width()) / oldWidth;
    } else {
        m_painterScale = 1.0;
    }
    m_painter->SetScale(m_painterScale);
    m_painter->SetPaintDevice(m_canvas);
    // Copied before the watermark is drawn, so it holds the bare background.
    m_painter->SetInvalidBrushImage(m_canvas->copy());
    m_painter->OnDrawWatermarkEx();
}

bool QWatermarkViewWgt::drawNow()
{
    if (!m_painter || !m_canvas)
        return false;
    const bool drew = m_painter->OnDrawWatermarkEx();
    // Counts attempts, including those where the painter reports nothing drawn; the draw inside
    // CreateCanvas() is not counted.
    ++m_redraws;
    if (drew)
        update();
    return drew;
}

void QWatermarkViewWgt::UpdateWatermark()
{
    drawNow();
}

void QWatermarkViewWgt::OnNeedUpdate()
{
    m_needUpdate = true;
    // A running timer is not restarted, so a steady stream of changes still gets drawn about every
    // 50 ms instead of being put off until it ends.
    if (!m_timer->isActive())
        m_timer->start();
}

bool QWatermarkViewWgt::redrawPending() const
{
    return m_timer->isActive();
}

void QWatermarkViewWgt::OnUpdateWatermark()
{
    // Stopped on each tick; the next OnNeedUpdate() starts it again.
    m_timer->stop();
    if (m_painter && m_needUpdate) {
        drawNow();
        m_needUpdate = false;
    }
}

void QWatermarkViewWgt::paintEvent(QPaintEvent* e)
{
    QZVWidget::paintEvent(e);
    if (!m_canvas)
        return;
    QPainter p(this);
    const QRect target = QIAnyUtil::CalcDrawRect(rect(), m_canvas->size());
    p.drawImage(target, *m_canvas);
    const QColor bar(24, 24, 24);
    // Bars fill either the sides or the top and bottom. QRect::right() is the last column inside,
    // hence the +1: in a widget 530 wide, a target at x = 100 with width 330 ends at 429, and the
    // right bar covers 430 to 529.
    if (target.x() > 0) {
        p.fillRect(QRect(0, 0, target.x(), height()), bar);
        p.fillRect(QRect(target.right() + 1, 0, width() - target.right() - 1, height()), bar);
    } else if (target.y() > 0) {
        p.fillRect(QRect(0, 0, width(), target.y()), bar);
        p.fillRect(QRect(0, target.bottom() + 1, width(), height() - target.bottom() - 1), bar);
    }
}

void QWatermarkViewWgt::resizeEvent(QResizeEvent* e)
{
    QZVWidget::resizeEvent(e);
    OnUpdateGestureOperatorPos();
    // Keeps the 488 x 50 hint centred, an eighth of the way down; at width 1920 its x is 716.
    m_tip->setGeometry((width() - 488) / 2, height() / 8, 488, 50);
}

void QWatermarkViewWgt::mouseDoubleClickEvent(QMouseEvent* e)
{
    QZVWidget::mouseDoubleClickEvent(e);
}

#include "moc_QWatermarkViewWgt.cpp"
