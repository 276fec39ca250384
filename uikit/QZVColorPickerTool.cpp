/*
 * Shows a magnifier panel with a colour text beside the cursor and emits the colour of the pixel
 * that is clicked. startPick takes a snapshot of the screen, covers it with a frameless window,
 * grabs mouse and keyboard and starts a timer; each tick reads the cursor, samples the colour and
 * asks for a repaint. paintEvent draws the panel and cuts the window down to it. A left click, a
 * right click or Escape leads to endPick, which lets go of the grabs and hides the window; the
 * snapshot has to outlive that step when a colour is still to be read from it.
 */
#include "QZVColorPickerTool.h"

#include "QUiCommonInterface.h"
#include "ZvWindowShape.h"

#include <QBasicTimer>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QTimerEvent>
#include <QWindow>

struct QZVColorPickerTool::Private
{
    QBasicTimer pickTimer;
    QPoint cursorPos = QPoint(-1, -1);
    // False until the first tick or setCursorPos; paintEvent draws nothing before that.
    bool hasPoint = false;
    int colorFormat = RgbText;
    bool magnifierShown = true;
    // Outer width of the panel, both frames on each side included; the picture gets what
    // innerWidth() leaves.
    int drawWidth = 126;
    int magnifierHeight = -1;
    int drawTextHeight = 25;
    int scale = 4;
    QColor pickedColor;
    bool textAbove = false;
    bool autoCursorTrack = true;
    QPoint drawPointOffset = QPoint(0, 20);
    bool drawColorBlock = true;
    int textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    DrawTextCallback callback = nullptr;
    void* callbackData = nullptr;
    int outerFrameWidth = 1;
    int innerFrameWidth = 2;
    bool drawTextFrame = false;
    bool picking = false;
    // The pointer and the keyboard are ours: the X server refuses a grab for
    // a window not viewable yet, so they are asked for again until it shows.
    bool inputHeld = false;
    int grabTries = 0;
    // The screen as it was before the overlay showed: sampled, so the
    // overlay never samples itself.
    QPixmap snapshot;
    QPoint snapshotOrigin;
    // The part of the window that shows: the panel and its text strip.
    QRegion shown;
    bool shownKnown = false;
};

QZVColorPickerTool::QZVColorPickerTool(QWidget* parent) : QWidget(parent), d(new Private)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setWindowFlags(windowFlags() | Qt::Tool | Qt::BypassWindowManagerHint | Qt::FramelessWindowHint
                   | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_MouseTracking);
    // The window does not take the focus, so keys reach it only through the keyboard grab made in
    // startPick.
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    QPalette pal = palette();
    // The palette doubles as the colour store for drawing: Active Window is the text background,
    // Text the writing, Link the crosshair, Active Highlight the outer frame and Disabled
    // Highlight the inner one. A change of these roles from outside changes the panel.
    pal.setColor(QPalette::Active, QPalette::Window, QColor(0, 0, 0, 180));
    pal.setColor(QPalette::Active, QPalette::Text, QColor(255, 255, 255, 255));
    pal.setColor(QPalette::Active, QPalette::Link, QColor(0, 0, 255, 150));
    pal.setColor(QPalette::Active, QPalette::Highlight, QColor(0, 0, 0, 255));
    pal.setColor(QPalette::Disabled, QPalette::Highlight, QColor(255, 255, 255, 255));
    setPalette(pal);
    QFont f = font();
    f.setFamily("Tahoma");
    f.setPixelSize(12);
    setFont(f);
    if (QScreen* primary = QGuiApplication::primaryScreen())
        setGeometry(QRect(QPoint(0, 0), primary->geometry().size()));
}

QZVColorPickerTool::~QZVColorPickerTool()
{
    d->pickTimer.stop();
    delete d;
}

void QZVColorPickerTool::startPick(int screenIndex, bool crossCursor)
{
    if (crossCursor)
        setCursor(Qt::CrossCursor);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    // New flags may make the window anew, without its shape.
    d->shownKnown = false;
    const QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* primary = QGuiApplication::primaryScreen();
    QScreen* target = primary;
    QRect area;
    // -1 means the screen under the cursor, and a valid index that screen. Anything else falls
    // back to the primary screen without its reserved areas, such as task bars.
    if (screenIndex == -1) {
        QScreen* under = QGuiApplication::screenAt(QCursor::pos());
        if (under) {
            target = under;
            area = under->geometry();
        } else if (primary) {
            area = primary->availableGeometry();
        }
    } else if (screenIndex >= 0 && screenIndex < screens.size()) {
        target = screens.at(screenIndex);
        area = target->geometry();
    } else if (primary) {
        area = primary->availableGeometry();
    }
    if (target) {
        d->snapshot = target->grabWindow(0);
        d->snapshotOrigin = target->geometry().topLeft();
    }
    setGeometry(area);
    show();
    QUiCommonInterface::setWindowTopHint(*this, true);
    raise();
    grabMouse();
    grabKeyboard();
    d->inputHeld = false;
    d->grabTries = 0;
    holdInput();
    d->pickedColor = QColor(255, 255, 255, 0);
    d->hasPoint = false;
    // Ticks every 50 ms; the 100 tries timerEvent allows for the grab thus last about 5 seconds.
    d->pickTimer.start(50, this);
    d->picking = true;
    emit emitStartPick(true);
}

void QZVColorPickerTool::holdInput()
{
    // Asked for again without letting go first: a pointer grab let go and
    // taken again sends crossing events, which Qt may pass on as a move.
    QWindow* handle = windowHandle();
    // A window that is not exposed yet skips the attempt, and inputHeld stays false so the timer
    // tries again. Both grabs must succeed to count.
    if (handle && handle->isExposed())
        d->inputHeld = handle->setMouseGrabEnabled(true) && handle->setKeyboardGrabEnabled(true);
}

// Ends the pick however it came about. With keepSnapshot the caller still needs the picture and
// must clear it itself.
void QZVColorPickerTool::endPick(bool keepSnapshot)
{
    if (d->picking) {
        emit emitStartPick(false);
        d->picking = false;
    }
    d->pickTimer.stop();
    d->hasPoint = false;
    releaseKeyboard();
    releaseMouse();
    repaint();
    hide();
    d->shownKnown = false;
    if (!keepSnapshot)
        d->snapshot = QPixmap();
}

void QZVColorPickerTool::stopPick() { endPick(false); }
bool QZVColorPickerTool::isPicking() const { return d->picking; }

void QZVColorPickerTool::setColorFormat(colTextFormat format) { d->colorFormat = format; }
void QZVColorPickerTool::showMagnifier(bool show) { d->magnifierShown = show; }
// At least 1, because drawMagnifier divides by the scale.
void QZVColorPickerTool::setScale(int scale) { d->scale = qMax(1, scale); }
void QZVColorPickerTool::setTextAtLocat(bool below) { d->textAbove = !below; }
void QZVColorPickerTool::setAutoCursorTrack(bool on) { d->autoCursorTrack = on; }

void QZVColorPickerTool::setFrameWidth(int outer, int inner)
{
    d->outerFrameWidth = outer;
    d->innerFrameWidth = inner;
}

void QZVColorPickerTool::setDrawWidth(int width) { d->drawWidth = width; }
void QZVColorPickerTool::setMagnifierHeight(int height) { d->magnifierHeight = height; }
void QZVColorPickerTool::setDrawTextHeight(int height) { d->drawTextHeight = height; }
void QZVColorPickerTool::setDrawPointOffset(int x, int y) { d->drawPointOffset = QPoint(x, y); }
void QZVColorPickerTool::setDrawColorBlock(bool on) { d->drawColorBlock = on; }
void QZVColorPickerTool::setTextAlignment(Qt::Alignment alignment) { d->textAlignment = int(alignment); }
void QZVColorPickerTool::setDrawTextFrame(bool on) { d->drawTextFrame = on; }

void QZVColorPickerTool::setDrawTextCallback(DrawTextCallback callback, void* data)
{
    d->callback = callback;
    d->callbackData = data;
}

void QZVColorPickerTool::setCursorPos(QPoint global, bool repaintNow)
{
    d->cursorPos = global;
    if (repaintNow)
        repaint();
    d->hasPoint = true;
    d->pickedColor = pickColorForPoint(global);
}

void QZVColorPickerTool::getDrawPointOffset(int& x, int& y) const
{
    x = d->drawPointOffset.x();
    y = d->drawPointOffset.y();
}

QPoint QZVColorPickerTool::drawPointOffset() const { return d->drawPointOffset; }
QColor QZVColorPickerTool::pickColor() const { return d->pickedColor; }
QPoint QZVColorPickerTool::getCursorPos() const { return d->cursorPos; }

int QZVColorPickerTool::frameTotal() const { return d->outerFrameWidth + d->innerFrameWidth; }
// With the default width of 126 and frames of 1 and 2 pixels, 126 - 2 * 3 leaves 120.
int QZVColorPickerTool::innerWidth() const { return d->drawWidth - 2 * frameTotal(); }

int QZVColorPickerTool::innerHeight() const
{
    // The automatic height is two thirds of the width: 120 gives 80.
    return d->magnifierHeight == -1 ? (2 * innerWidth()) / 3 : d->magnifierHeight;
}

// The picture area without its frames, for a cursor at p. With the defaults and p at (100, 100) it
// starts at (103, 123) and is 120 by 80; text above pushes it down by the strip height of 25, to
// 148.
QRect QZVColorPickerTool::MagnifierRect(QPoint p) const
{
    const int F = frameTotal();
    int top = p.y() + d->drawPointOffset.y() + F;
    if (d->textAbove)
        top += d->drawTextHeight;
    return QRect(p.x() + d->drawPointOffset.x() + F, top, innerWidth(), innerHeight());
}

// The text strip is as wide as the framed panel. For p at (100, 100) and the defaults it starts at
// y 120 + 86 = 206, right under the panel; above, or with no magnifier, it starts at 120.
QRect QZVColorPickerTool::textRect(QPoint p) const
{
    int top = p.y() + d->drawPointOffset.y();
    if (!d->textAbove && d->magnifierShown)
        top += 2 * frameTotal() + innerHeight();
    return QRect(p.x() + d->drawPointOffset.x(), top, d->drawWidth, d->drawTextHeight);
}

int QZVColorPickerTool::MagnifierDrawHeight() const { return 2 * frameTotal() + innerHeight(); }
int QZVColorPickerTool::textDrawHeight() const { return d->drawTextHeight; }

QString QZVColorPickerTool::colorText(const QColor& color) const
{
    // A callback replaces the text altogether, whatever the format, and does not get the colour.
    if (d->callback)
        return d->callback(d->callbackData);
    if (d->colorFormat == RgbText)
        return QString("RGB:%1,%2,%3").arg(color.red()).arg(color.green()).arg(color.blue());
    return color.name().toUpper();
}

QColor QZVColorPickerTool::pickColorForPoint(QPoint global)
{
    if (!d->snapshot.isNull()) {
        const qreal dpr = d->snapshot.devicePixelRatio();
        const QPoint local = global - d->snapshotOrigin;
        // The snapshot is addressed in its own pixels: at a ratio of 2, the local point (10, 5) is
        // pixel (20, 10).
        const QPoint px(int(local.x() * dpr), int(local.y() * dpr));
        QImage img = d->snapshot.copy(QRect(px, QSize(2, 2))).toImage();
        // A point outside the snapshot falls through to a live grab of the screen below.
        if (!img.isNull() && QRect(QPoint(0, 0), d->snapshot.size()).contains(px))
            return img.pixelColor(0, 0);
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QColor(255, 255, 255, 0);
    QPixmap grab = screen->grabWindow(0, global.x(), global.y(), 2, 2);
    QImage img = grab.toImage();
    if (grab.isNull() || img.isNull())
        return QColor(255, 255, 255, 0);
    return img.pixelColor(0, 0);
}

// Cuts a w by h patch centred on the point and draws a crosshair on it. At a ratio of 1, a 30 by
// 20 patch around (500, 300) starts at (485, 290).
QPixmap QZVColorPickerTool::getImageForPoint(QPoint global, int w, int h)
{
    const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    const qreal lw = w / dpr;
    const qreal lh = h / dpr;
    const int left = int(global.x() - lw * 0.5);
    const int top = int(global.y() - lh * 0.5);
    QPixmap pix;
    if (!d->snapshot.isNull()) {
        const qreal sdpr = d->snapshot.devicePixelRatio();
        QPoint local = QPoint(left, top) - d->snapshotOrigin;
        QImage part(w, h, QImage::Format_ARGB32);
        // Near a screen edge the patch reaches beyond the snapshot; that part stays black.
        part.fill(Qt::black);
        QPainter p(&part);
        p.drawPixmap(QPoint(0, 0), d->snapshot,
                     QRect(int(local.x() * sdpr), int(local.y() * sdpr), int(lw * sdpr), int(lh * sdpr)));
        p.end();
        pix = QPixmap::fromImage(part);
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        pix = screen->grabWindow(0, left, top, int(lw), int(lh));
    }
    if (pix.isNull())
        return pix;
    QPainter p(&pix);
    // Drawn before the caller enlarges the patch, so each line grows with the scale. For 30 by 20
    // they cross at (15, 10).
    p.setPen(palette().color(QPalette::Active, QPalette::Link));
    const int W = pix.width();
    const int H = pix.height();
    p.drawLine(0, (H + 1) / 2, W, (H + 1) / 2);
    p.drawLine((W + 1) / 2, 0, (W + 1) / 2, H);
    return pix;
}

QRect QZVColorPickerTool::drawMagnifier(QPainter* painter, QPoint p)
{
    if (!d->magnifierShown || !painter)
        return QRect();
    const int F = frameTotal();
    const QRect inner = MagnifierRect(p);
    const QRect panel = inner.adjusted(-F, -F, F, F);
    const int i = d->innerFrameWidth;
    // Frames are made by painting smaller rectangles over larger ones: the outer colour first,
    // then the inner colour, then the picture.
    painter->fillRect(panel, palette().color(QPalette::Active, QPalette::Highlight));
    painter->fillRect(inner.adjusted(-i, -i, i, i), palette().color(QPalette::Disabled, QPalette::Highlight));
    QPixmap pix = getImageForPoint(d->cursorPos, innerWidth() / d->scale, innerHeight() / d->scale);
    if (!pix.isNull()) {
        const QSize scaled(pix.width() * d->scale, pix.height() * d->scale);
        // Division by the scale can leave a rest: at height 80 and scale 3 the patch has 26 rows
        // and fills 78, so it is moved in by 1 to stay centred.
        const QRect target(inner.x() + (inner.width() - scaled.width()) / 2,
                           inner.y() + (inner.height() - scaled.height()) / 2, scaled.width(), scaled.height());
        painter->save();
        // Without smoothing each screen pixel shows as a sharp square.
        painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter->drawPixmap(target, pix, pix.rect());
        painter->restore();
    }
    return panel;
}

void QZVColorPickerTool::drawText(QPainter* painter, QColor color, QPoint p)
{
    if (!painter)
        return;
    QRect strip = textRect(p);
    QRect content = strip;
    const int o = d->outerFrameWidth;
    const int i = d->innerFrameWidth;
    const int F = frameTotal();
    if (d->drawTextFrame) {
        painter->fillRect(strip, palette().color(QPalette::Active, QPalette::Highlight));
        // The strip has no outer frame line on the side facing the magnifier, because the panel
        // brings its own.
        if (d->textAbove) {
            painter->fillRect(strip.adjusted(o, o, -o, 0), palette().color(QPalette::Disabled, QPalette::Highlight));
            content = strip.adjusted(F, F, -F, -i);
        } else {
            painter->fillRect(strip.adjusted(o, 0, -o, -o), palette().color(QPalette::Disabled, QPalette::Highlight));
            content = strip.adjusted(F, i, -F, -F);
        }
    }
    painter->save();
    // The background colour is partly transparent; clearing first keeps the frame fill from
    // showing through it.
    painter->setCompositionMode(QPainter::CompositionMode_Clear);
    painter->fillRect(content, Qt::transparent);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->fillRect(content, palette().color(QPalette::Active, QPalette::Window));
    const int h = content.height() - 1;
    // For an unframed strip 25 high the square is 17 by 17, 4 pixels in from the left, top and
    // bottom.
    const QRect square(QPoint(content.left() + 4, content.top() + 4), QPoint(content.left() + h - 4, content.bottom() - 4));
    QRect textArea;
    if (d->drawColorBlock) {
        painter->fillRect(square, color);
        textArea = QRect(QPoint(square.right() + 5, content.top()), content.bottomRight());
    } else {
        textArea = content.adjusted(5, 0, -5, 0);
    }
    painter->setFont(font());
    painter->setPen(palette().color(QPalette::Active, QPalette::Text));
    painter->drawText(textArea, d->textAlignment, colorText(color));
    painter->restore();
}

void QZVColorPickerTool::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != d->pickTimer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    // Return and Escape reach the pick only once the keyboard is ours.
    if (d->picking && !d->inputHeld && ++d->grabTries <= 100)
        holdInput();
    // With tracking off, the position stays where setCursorPos put it.
    if (d->autoCursorTrack)
        d->cursorPos = QCursor::pos();
    d->hasPoint = true;
    d->pickedColor = pickColorForPoint(d->cursorPos);
    update();
}

void QZVColorPickerTool::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint global = mapToGlobal(QPoint(qRound(event->localPos().x()), qRound(event->localPos().y())));
        // The order counts: map the point while the window is still up, hide it and let go of the
        // grabs, then sample the kept snapshot. Slots on emitPickColor thus run with the overlay
        // gone.
        endPick(true);
        const QColor colour = pickColorForPoint(global);
        d->snapshot = QPixmap();
        emit emitPickColor(colour);
    } else if (event->button() == Qt::RightButton) {
        stopPick();
    }
}

void QZVColorPickerTool::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        stopPick();
}

void QZVColorPickerTool::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QRegion shown;
    if (d->hasPoint) {
        const QPoint p = mapFromGlobal(d->cursorPos);
        drawText(&painter, d->pickedColor, p);
        shown |= textRect(p);
        shown |= drawMagnifier(&painter, p);
    }
    // The window covers the screen, but only the panel is there: what lies
    // beneath shows through (an area being picked), with or without a
    // compositor; without one, clear parts would show black.
    if (!d->shownKnown || shown != d->shown) {
        d->shown = shown;
        // startPick and endPick clear this flag so that the next paint sets the shape again even
        // if the region is unchanged.
        d->shownKnown = true;
        ZvWindowShape::setBoundingRegion(winId(), QVector<QRect>(shown.begin(), shown.end()), false);
    }
}

#include "moc_QZVColorPickerTool.cpp"
