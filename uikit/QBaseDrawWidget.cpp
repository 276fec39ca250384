/*
 * Paints the background, logo and title of a window and lets the mouse move, resize and maximise
 * it. The work is done by QBaseDrawWidget, a helper that points to the widget it serves;
 * QZVWidget, QZVDialog and QZVMainWindow each join a Qt class with it and forward their events.
 * Moving the pointer without a button picks the border zone beneath it and notes the grab
 * distance; a drag then resizes by that zone or, when there is none, moves the window by its top
 * strip. Shows and resizes also pass through the helper, which keeps dialogs and main windows on
 * screen. Two separate animations shrink or fade a window and then close it.
 */
#include "QBaseDrawWidget.h"
#include "ZvSkinImages.h"

#include "QBaseImageDraw.h"
#include "ZvMacosInterface.h"
#include "ZvOnScreen.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>

// The state behind one QBaseDrawWidget. The two images are owned here and freed by its destructor,
// while drawWidget is merely pointed to.
struct QBaseDrawWidget::Private
{
    QImage* backgroundImage = nullptr;
    QImage* logoImage = nullptr;
    QColor backgroundColor{100, 100, 100, 100};
    int moveTopHeight = 40;
    bool leftPressed = false;
    // From the window's top left corner to the pointer at the time of the press; its y also tells
    // whether the press was in the strip that moves the window.
    QPoint pressOffset{0, 0};
    // Holds the geometry to return to, and has a meaning only while maxSize is set.
    QRect normalGeometry;
    CursorAndState cursorAndState = NoneState;
    enumStretchPolicy stretchPolicy = AllStretch;
    dlgType type = WidgetType;
    int stretchWidth = 4;
    int stretchOffset = 0;
    bool maxSize = false;
    // Distance from the pointer to the edges being dragged, kept so that an edge does not jump to
    // the pointer when the drag begins.
    QPoint stretchGrab{0, 0};
    QWidget* drawWidget = nullptr;
    // Width of the transparent border around the visible frame; the stretch zones, the title and
    // the maximised size all allow for it.
    int marginLeft = 0, marginRight = 0, marginTop = 0, marginBottom = 0;
    rectSize gridCells[4];
    QRect logoRect;
    QString dlgTitle;
    QRect titleRect;
    Qt::Alignment alignment = Qt::AlignLeft;
    // The value -1 stands for using moveTopHeight instead.
    int moveChangeCorrect = -1;
    bool gridViewPanDraw = false;
    bool execTopToWgt = true;
    void (*uiResetLocationCb)(QWidget*) = nullptr;
    bool showStretchArea = false;
    bool winSystemResizeMode = false;
    bool videoPlayerFrameMode = false;
    // Shown, and the window manager has not yet told its decorations: the
    // frame is checked again once it has.
    bool placementPending = false;
};

namespace {
QRect primaryGeometry()
{
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect(0, 0, 1920, 1080);
}
QRect primaryAvailable()
{
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1920, 1080);
}
// The caller owns the result. The ratio is set on the copy, so the image passed in keeps its own.
QImage* ratio2Copy(const QImage& image)
{
    QImage* copy = new QImage(image);
    copy->setDevicePixelRatio(2.0);
    return copy;
}
} // namespace

QBaseDrawWidget::QBaseDrawWidget(QWidget* drawWidget, dlgType type) : d(new Private)
{
    d->type = type;
    d->drawWidget = drawWidget;
    d->stretchPolicy = type == WidgetType ? NoStretch : AllStretch;
    if (drawWidget)
        drawWidget->setAttribute(Qt::WA_MouseTracking, true);
    if (type == DialogType) {
        d->stretchPolicy = AllStretch;
        // Qt sends hover moves to a widget with this attribute even when the pointer is over one
        // of its children; event() relies on that to clear a stretch cursor.
        if (drawWidget)
            drawWidget->setAttribute(Qt::WA_Hover, true);
    }
}

QBaseDrawWidget::~QBaseDrawWidget()
{
    delete d->backgroundImage;
    delete d->logoImage;
    delete d;
}

void QBaseDrawWidget::setStretchPolicy(enumStretchPolicy policy)
{
    d->stretchPolicy = policy;
    // Without stretching there is no border cursor to clear, so hover events are switched off
    // along with it.
    if (d->type == DialogType && d->drawWidget)
        d->drawWidget->setAttribute(Qt::WA_Hover, policy != NoStretch);
}
QBaseDrawWidget::enumStretchPolicy QBaseDrawWidget::stretchPolicy() const { return d->stretchPolicy; }
void QBaseDrawWidget::setDrawWidget(QWidget* w) { d->drawWidget = w; }
QWidget* QBaseDrawWidget::DrawWiget() const { return d->drawWidget; }
void QBaseDrawWidget::setMoveTopHeight(int h) { d->moveTopHeight = h; }
int QBaseDrawWidget::moveTopHeight() const { return d->moveTopHeight; }
void QBaseDrawWidget::setStretchWidth(int w) { d->stretchWidth = w; }
int QBaseDrawWidget::stretchWidth() const { return d->stretchWidth; }
void QBaseDrawWidget::setStretchOffset(int o) { d->stretchOffset = o; }
void QBaseDrawWidget::setMoveChangeCorrect(int c) { d->moveChangeCorrect = c; }
void QBaseDrawWidget::setTransparentW(int w) { setTransparentW(w, w, w, w); }
// The arguments run left, top, right, bottom, the same order as QMargins.
void QBaseDrawWidget::setTransparentW(int left, int top, int right, int bottom)
{
    d->marginLeft = left;
    d->marginTop = top;
    d->marginRight = right;
    d->marginBottom = bottom;
}
QMargins QBaseDrawWidget::getTransparentMg()
{
    return QMargins(d->marginLeft, d->marginTop, d->marginRight, d->marginBottom);
}

void QBaseDrawWidget::setBackgroundImage(QString path, bool resizable)
{
    // A path that does not exist or an image that cannot be read leaves the present background and
    // window size as they are.
    if (!d->drawWidget || !QFile::exists(path))
        return;
    const QImage image = zvskin::image(path, 2.0);
    if (image.isNull())
        return;
    setBackgroundImage(image, resizable);
}

// Takes a picture drawn at twice its logical size and fits the window to it. A 600x300 picture
// resizes the widget to 300x150 and sets cells of 100x50, a third of the logical size each way.
// Stretch policy and cells set earlier are replaced, so setStretchPolicy and setGridViewInfo take
// effect only when called afterwards.
void QBaseDrawWidget::setBackgroundImage(QImage image, bool resizable)
{
    if (!d->drawWidget)
        return;
    delete d->backgroundImage;
    d->backgroundImage = ratio2Copy(image);
    const QSize logical(image.width() / 2, image.height() / 2);
    d->drawWidget->resize(logical);
    // A resizable window may grow from the picture's size but not shrink below it.
    if (resizable)
        d->drawWidget->setMinimumSize(logical);
    d->stretchPolicy = resizable ? AllStretch : NoStretch;
    const rectSize cell(image.width() / 6, image.height() / 6);
    for (rectSize& c : d->gridCells)
        c = cell;
    d->drawWidget->repaint();
}

// Swaps just the picture. Window size, stretch policy and cells stay as they were, so the new
// picture should share the old one's layout, and it appears with the next paint.
void QBaseDrawWidget::changeBackgroundImage(QImage image)
{
    delete d->backgroundImage;
    d->backgroundImage = ratio2Copy(image);
}

void QBaseDrawWidget::setGridViewInfo(rectSize topLeft, rectSize topRight, rectSize bottomLeft,
                                      rectSize bottomRight)
{
    d->gridCells[0] = topLeft;
    d->gridCells[1] = topRight;
    d->gridCells[2] = bottomLeft;
    d->gridCells[3] = bottomRight;
    if (d->drawWidget)
        d->drawWidget->repaint();
}

void QBaseDrawWidget::setGridViewPanDraw(bool on) { d->gridViewPanDraw = on; }

void QBaseDrawWidget::setBackgrounColor(QColor color)
{
    d->backgroundColor = color;
    if (d->drawWidget)
        d->drawWidget->repaint();
}
QColor QBaseDrawWidget::getBackgrounColor() { return d->backgroundColor; }

void QBaseDrawWidget::setLogoImage(QString path)
{
    // The old logo goes first, so a path that does not exist or cannot be read leaves the window
    // without one.
    delete d->logoImage;
    d->logoImage = nullptr;
    if (!QFile::exists(path))
        return;
    QImage image(path);
    if (image.isNull())
        return;
    d->logoImage = new QImage(image);
    // Only the size is replaced, an 80x40 picture giving 40x20; the position set before stays. To
    // show the logo at another size, call setLogoRect after this.
    d->logoRect.setWidth(image.width() / 2);
    d->logoRect.setHeight(image.height() / 2);
    if (d->drawWidget)
        d->drawWidget->repaint();
}

void QBaseDrawWidget::setLogoImage(QImage image)
{
    delete d->logoImage;
    d->logoImage = ratio2Copy(image);
    d->logoRect.setWidth(image.width() / 2);
    d->logoRect.setHeight(image.height() / 2);
    if (d->drawWidget)
        d->drawWidget->repaint();
}

void QBaseDrawWidget::setLogoRect(QRect rect) { d->logoRect = rect; }
QRect QBaseDrawWidget::logoRect() const { return d->logoRect; }
void QBaseDrawWidget::setTitleRect(QRect rect) { d->titleRect = rect; }

void QBaseDrawWidget::setAlignment(Qt::Alignment a)
{
    d->alignment = a;
    if (d->drawWidget)
        d->drawWidget->repaint();
}
Qt::Alignment QBaseDrawWidget::alignment() const { return d->alignment; }

void QBaseDrawWidget::setDlgTitle(QString title)
{
    d->dlgTitle = title;
    if (d->drawWidget)
        d->drawWidget->repaint();
}
QString QBaseDrawWidget::getDlgTitle() { return d->dlgTitle; }

void QBaseDrawWidget::setShowStretchArea(bool on) { d->showStretchArea = on; }
void QBaseDrawWidget::setVideoPlayerFrameMode(bool on)
{
    if (d->drawWidget)
        d->videoPlayerFrameMode = on;
}
bool QBaseDrawWidget::getIsVidePlayerFrameMode() { return d->videoPlayerFrameMode; }
void QBaseDrawWidget::setExecTopToWgt(bool on) { d->execTopToWgt = on; }
bool QBaseDrawWidget::getExecTopToWgt() { return d->execTopToWgt; }

void QBaseDrawWidget::setWinSystemResizeMode(bool on)
{
    d->winSystemResizeMode = on;
    // Qt hides a visible window when its flags are set, so this belongs before the window is
    // shown.
    if (d->drawWidget)
        d->drawWidget->setWindowFlags(d->drawWidget->windowFlags() & ~Qt::WindowSystemMenuHint);
}
bool QBaseDrawWidget::winSystemResizeMode() { return d->winSystemResizeMode; }
void QBaseDrawWidget::setUiResetLocationCb(void (*cb)(QWidget*)) { d->uiResetLocationCb = cb; }

bool QBaseDrawWidget::isMaxSize() const { return d->maxSize; }
QBaseDrawWidget::CursorAndState QBaseDrawWidget::cursorAndState() { return d->cursorAndState; }
bool QBaseDrawWidget::isSupportSystemReize() { return false; }

QRect QBaseDrawWidget::getValidRect()
{
    if (!d->drawWidget)
        return QRect();
    const int w = d->drawWidget->width();
    const int h = d->drawWidget->height();
    // The corners are inclusive: a 200x100 widget gives (0,0) to (199,99). Video player frame mode
    // ends one row earlier, at 98, so the background leaves the bottom row unpainted.
    return QRect(QPoint(0, 0), QPoint(w - 1, d->videoPlayerFrameMode ? h - 2 : h - 1));
}

void QBaseDrawWidget::CenterDlg(QDialog& dialog)
{
    if (!d->drawWidget)
        return;
    zvscreen::centreOver(&dialog, d->drawWidget);
}

// Fills the target with copies of the source at their own size, starting at the top left and
// cutting the last column and row to what is left. A target 250 wide with a source 100 wide gets
// columns of 100, 100 and 50.
void QBaseDrawWidget::drawPanImage(QPainter* painter, QRect target, QRect source, QImage* image)
{
    if (!painter || !image)
        return;
    const int tw = target.width(), th = target.height();
    const int sw = source.width(), sh = source.height();
    // A cell without room between the corners has nothing to tile.
    if (sw <= 0 || sh <= 0)
        return;
    const int columns = tw / sw;
    const int rows = th / sh;
    if (columns < 0)
        return;
    int colWidth = std::min(tw, sw);
    int x = target.left();
    // Runs one step past the whole columns to cover the remainder. When the target divides evenly,
    // that step comes out with width 0 and draws nothing.
    for (int c = 0; c <= columns; ++c) {
        if (x + colWidth - 1 > target.right())
            colWidth = target.right() - x + 1;
        if (colWidth < 0)
            colWidth = 0;
        // Set anew for each column, because the last row of the column before may have cut it.
        int rowHeight = std::min(th, sh);
        int y = target.top();
        for (int r = 0; r <= rows; ++r) {
            if (y + rowHeight - 1 > target.bottom())
                rowHeight = target.bottom() - y + 1;
            if (rowHeight < 0)
                rowHeight = 0;
            if (colWidth > 0 && rowHeight > 0)
                QBaseImageDraw::drawImage(*painter, QRect(x, y, colWidth, rowHeight),
                                          QRect(source.left(), source.top(), colWidth, rowHeight), *image);
            y += rowHeight;
        }
        x += colWidth;
    }
}

// Gives the rectangle in which the pointer grabs a given border. Corners are squares of the
// stretch width, and the sides are strips between them. In a 400x300 window with width 4 and no
// margins or offset, the left strip covers x 0 to 3 and y 4 to 295, and the bottom right square
// starts at (396,296).
QRect QBaseDrawWidget::stretchZone(CursorAndState zone, int w, int h) const
{
    const int L = d->marginLeft, T = d->marginTop, R = d->marginRight, B = d->marginBottom;
    const int s = d->stretchWidth, o = d->stretchOffset;
    // Margins push the zones inwards to the visible frame, and a positive offset pushes them
    // outwards again: a margin of 10 with an offset of 2 starts the left zone at x 8.
    const int lx0 = L - o, rx0 = w - R - s + o;
    const int ty0 = T - o, by0 = h - B - s + o;
    switch (zone) {
    case TopLeftState: return QRect(lx0, ty0, s, s);
    case BottomLeftState: return QRect(lx0, by0, s, s);
    case TopRightState: return QRect(rx0, ty0, s, s);
    case BottomRightState: return QRect(rx0, by0, s, s);
    case LeftState: return QRect(QPoint(lx0, ty0 + s), QPoint(lx0 + s - 1, by0 - 1));
    case RightState: return QRect(QPoint(rx0, ty0 + s), QPoint(rx0 + s - 1, by0 - 1));
    case TopState: return QRect(QPoint(lx0 + s, ty0), QPoint(rx0 - 1, ty0 + s - 1));
    case BottomState: return QRect(QPoint(lx0 + s, by0), QPoint(rx0 - 1, by0 + s - 1));
    default: return QRect();
    }
}

void QBaseDrawWidget::paintEvent(QPaintEvent*)
{
    if (!d->drawWidget)
        return;
    QPainter painter(d->drawWidget);
    const QRect valid = getValidRect();
    if (!d->backgroundImage) {
        painter.fillRect(valid, d->backgroundColor);
    } else {
        QImage& img = *d->backgroundImage;
        const int W = valid.width(), H = valid.height();
        // Source rectangles are in logical units, half the picture's pixels, to match the cells
        // and the window.
        const int IW = img.width() / 2, IH = img.height() / 2;
        const int cw = d->gridCells[0].width, ch = d->gridCells[0].height;
        // The edges and the middle either repeat the picture or stretch it, as gridViewPanDraw
        // says; corners are drawn at their own size.
        auto stretchOrTile = [&](QRect t, QRect s) {
            if (d->gridViewPanDraw)
                drawPanImage(&painter, t, s, &img);
            else
                QBaseImageDraw::drawImage(painter, t, s, img);
        };
        QBaseImageDraw::drawImage(painter, QRect(0, 0, cw, ch), QRect(0, 0, cw, ch), img);
        QBaseImageDraw::drawImage(painter, QRect(W - cw, 0, cw, ch), QRect(IW - cw, 0, cw, ch), img);
        // A window no wider than two corners has no room for an edge. With a 600x300 picture,
        // 100x50 cells and a window 500 wide, the 100 units between the picture's corners fill 300
        // here.
        if (W - 2 * cw > 0)
            stretchOrTile(QRect(cw, 0, W - 2 * cw, ch), QRect(cw, 0, IW - 2 * cw, ch));
        QBaseImageDraw::drawImage(painter, QRect(0, H - ch, cw, ch), QRect(0, IH - ch, cw, ch), img);
        QBaseImageDraw::drawImage(painter, QRect(W - cw, H - ch, cw, ch), QRect(IW - cw, IH - ch, cw, ch), img);
        if (W - 2 * cw > 0)
            stretchOrTile(QRect(cw, H - ch, W - 2 * cw, ch), QRect(cw, IH - ch, IW - 2 * cw, ch));
        if (H - 2 * ch > 0) {
            stretchOrTile(QRect(0, ch, cw, H - 2 * ch), QRect(0, ch, cw, IH - 2 * ch));
            stretchOrTile(QRect(W - cw, ch, cw, H - 2 * ch), QRect(IW - cw, ch, cw, IH - 2 * ch));
        }
        // The picture itself needs a middle too: cells that take up its whole height leave none to
        // draw.
        if (W - 2 * cw > 0 && H - 2 * ch > 0 && IH - 2 * ch > 0)
            stretchOrTile(QRect(cw, ch, W - 2 * cw, H - 2 * ch), QRect(cw, ch, IW - 2 * cw, IH - 2 * ch));
    }
    // Logo and title come after the background, which would otherwise cover them.
    DrawLogo(painter);
    DrawWgtText(painter);
    if (d->showStretchArea && d->type == DialogType) {
        const int w = valid.width(), h = valid.height();
        for (CursorAndState z : {TopLeftState, TopRightState, BottomLeftState, BottomRightState})
            painter.fillRect(stretchZone(z, w, h), QColor(255, 0, 0));
        for (CursorAndState z : {LeftState, RightState, TopState, BottomState})
            painter.fillRect(stretchZone(z, w, h), QColor(0, 0, 255));
    }
}

// Fills in the open parts of the logo's rectangle before drawing: a width or height of 0 takes
// half the picture's pixels, and a left or top of -1 centres it. A logo 40 wide in a window 400
// wide lands at x 180.
void QBaseDrawWidget::DrawLogo(QPainter& painter)
{
    if (!d->logoImage || !d->drawWidget)
        return;
    const int lw = d->logoImage->width() / 2, lh = d->logoImage->height() / 2;
    QRect r = d->logoRect;
    if (r.width() == 0)
        r.setWidth(lw);
    if (r.height() == 0)
        r.setHeight(lh);
    if (r.left() == -1)
        r.moveLeft((d->drawWidget->width() - r.width()) / 2);
    if (r.top() == -1)
        r.moveTop((d->drawWidget->height() - r.height()) / 2);
    // The result is stored, so -1 is used up by the first paint; to centre again after a resize,
    // set the rectangle anew.
    d->logoRect = r;
    QBaseImageDraw::drawImage(painter, r, QRect(0, 0, lw, lh), *d->logoImage);
}

void QBaseDrawWidget::DrawWgtText(QPainter& painter)
{
    if (!d->drawWidget || d->dlgTitle.isEmpty())
        return;
    QWidget* w = d->drawWidget;
    const QRect& t = d->titleRect;
    // A zero in the title rectangle means the default for that value. With none set, margins of 10
    // and a widget 400 wide, the title starts at (10,10) and is 380 wide and 20 high.
    const int left = t.left() != 0 ? t.left() : d->marginLeft;
    const int top = t.top() != 0 ? t.top() : d->marginTop;
    const int width = t.width() != 0 ? t.width() : w->width() - left - d->marginRight;
    const int height = t.height() != 0 ? t.height() : 20;
    const QRect rect(left, top, width, height);
    const QFont old = painter.font();
    painter.setFont(w->font());
    painter.setPen(w->palette().color(QPalette::WindowText));
    // A title too long for the rectangle ends in an ellipsis instead of being cut through a
    // letter.
    const QString text = QFontMetrics(w->font()).elidedText(d->dlgTitle, Qt::ElideRight, width);
    painter.drawText(rect, int(d->alignment), text);
    painter.setFont(old);
}

// Called through showEvent, and therefore after each show and each resize.
void QBaseDrawWidget::resetControlLocation() {}

// Switches between the maximised and the normal geometry by plain setGeometry calls. Qt's own
// maximised state is not used, so isMaxSize is what tells the two apart.
void QBaseDrawWidget::OnBtnMax()
{
    if (!d->drawWidget)
        return;
    if (d->maxSize) {
        d->drawWidget->setGeometry(d->normalGeometry);
        d->maxSize = false;
    } else {
        d->normalGeometry = d->drawWidget->geometry();
        const QRect area = QApplication::desktop()->availableGeometry(d->drawWidget);
        const QRect primary = primaryAvailable();
        // Set first: the transparent margins lie outside the screen on purpose.
        d->maxSize = true;
        // The window grows past the screen by its margins so that the visible frame meets the
        // edges: on an area from x 0 to 1919 with side margins of 10, it spans -10 to 1929.
        d->drawWidget->setGeometry(QRect(QPoint(area.left() - d->marginLeft, primary.top() - d->marginTop),
                                         QPoint(area.right() + d->marginRight, area.bottom() + d->marginBottom)));
    }
    // The zone under the pointer belonged to the old geometry; left in place, it would make the
    // next mouse move resize the window.
    d->cursorAndState = NoneState;
    setCursorType(NoneState);
}

void QBaseDrawWidget::setCursorType(CursorAndState state)
{
    d->cursorAndState = state;
    if (!d->drawWidget)
        return;
    switch (state) {
    case LeftState: case RightState: d->drawWidget->setCursor(Qt::SizeHorCursor); break;
    case TopLeftState: case BottomRightState: d->drawWidget->setCursor(Qt::SizeFDiagCursor); break;
    case TopState: case BottomState: d->drawWidget->setCursor(Qt::SizeVerCursor); break;
    case TopRightState: case BottomLeftState: d->drawWidget->setCursor(Qt::SizeBDiagCursor); break;
    // Clearing the cursor, rather than setting an arrow, lets the widget take its parent's cursor
    // again.
    default: d->drawWidget->unsetCursor(); break;
    }
}

// Finds the border zone under the pointer and records all that setFrameGeomtry needs for a later
// drag: the zone and the grab distance.
void QBaseDrawWidget::setCursorAndState(QMouseEvent* e)
{
    // Starts from no zone, so a pointer that has left the border gets its normal cursor back and a
    // press there will not resize.
    setCursorType(NoneState);
    if (!d->drawWidget || !e)
        return;
    const QPoint p = e->localPos().toPoint();
    const QPoint g = e->screenPos().toPoint();
    const int w = d->drawWidget->width(), h = d->drawWidget->height();
    const bool horizontal = d->stretchPolicy & HorizontalStretch;
    const bool vertical = d->stretchPolicy & VerticalStretch;
    const CursorAndState order[] = {TopLeftState, BottomLeftState, LeftState, TopRightState,
                                    BottomRightState, RightState, TopState, BottomState};
    for (CursorAndState z : order) {
        // Only the left and right borders ask for horizontal stretching; the corners go by the
        // vertical flag, so a policy with just the horizontal one offers no corners.
        const bool needsH = z == LeftState || z == RightState;
        if (needsH ? !horizontal : !vertical)
            continue;
        if (!stretchZone(z, w, h).contains(p))
            continue;
        setCursorType(z);
        const QRect geo = d->drawWidget->geometry();
        int gx = 0, gy = 0;
        // Distances count inwards from the edge: with the left edge at 100 and the pointer at 102
        // it is 2. setFrameGeomtry subtracts it for left and top and adds it for right and bottom.
        if (z == LeftState || z == TopLeftState || z == BottomLeftState)
            gx = g.x() - geo.left();
        else if (z == RightState || z == TopRightState || z == BottomRightState)
            gx = geo.right() - g.x();
        if (z == TopState || z == TopLeftState || z == TopRightState)
            gy = g.y() - geo.top();
        else if (z == BottomState || z == BottomLeftState || z == BottomRightState)
            gy = geo.bottom() - g.y();
        d->stretchGrab = QPoint(gx, gy);
        return;
    }
}

// Resizes by the zone in force. Each edge that belongs to the zone follows the pointer, and the
// opposite edge stays put; a corner moves two edges, each tested by itself.
void QBaseDrawWidget::setFrameGeomtry(QMouseEvent* e)
{
    if (!d->drawWidget || !e)
        return;
    QWidget* w = d->drawWidget;
    const QPoint g = e->screenPos().toPoint();
    QRect geo = w->geometry();
    int left = geo.left(), top = geo.top(), right = geo.right(), bottom = geo.bottom();
    // The upper limits come from the primary screen, whichever screen the window is on.
    const int maxWidth = primaryGeometry().width() - 4;
    const int maxHeight = primaryAvailable().height();
    const int minW = w->minimumWidth(), minH = w->minimumHeight();
    const CursorAndState z = d->cursorAndState;
    if (z == LeftState || z == TopLeftState || z == BottomLeftState) {
        int nl = g.x() - d->stretchGrab.x();
        // A step outside the limits leaves the edge where it is instead of stopping it at the
        // limit. With the right edge at 499 and a minimum of 200, a left of 298 is taken, while
        // 299 gives a difference of exactly 200 and is refused.
        if (right - nl > minW && right - nl < maxWidth)
            left = nl;
    }
    if (z == RightState || z == TopRightState || z == BottomRightState) {
        int nr = g.x() + d->stretchGrab.x();
        if (nr - left > minW && nr - left < maxWidth)
            right = nr;
    }
    if (z == TopState || z == TopLeftState || z == TopRightState) {
        int nt = g.y() - d->stretchGrab.y();
        if (bottom - nt > minH && bottom - nt < maxHeight)
            top = nt;
    }
    if (z == BottomState || z == BottomLeftState || z == BottomRightState) {
        int nb = g.y() + d->stretchGrab.y();
        if (nb - top > minH && nb - top < maxHeight)
            bottom = nb;
    }
    w->setGeometry(QRect(QPoint(left, top), QPoint(right, bottom)));
    w->update();
}

void QBaseDrawWidget::mousePressEvent(QMouseEvent* e)
{
    if (!d->drawWidget || !e)
        return;
    if (d->type != WidgetType) {
        // The window's top as the window system has it (our own position can
        // lag behind while the window manager moves the window).
        const QPoint native = ZvMacosInterface::getWindowPos(d->drawWidget);
        // Stands until the window has a native handle to ask about.
        int top = d->drawWidget->pos().y();
        // The native y is read as the bottom edge counted upwards from the foot of the screen, so
        // it is turned over here: on a screen 1080 high, a native y of 500 and a window height of
        // 300 give a top of 280.
        if (d->drawWidget->windowHandle() && d->drawWidget->internalWinId())
            top = primaryGeometry().height() - native.y() - d->drawWidget->height();
        const int left = d->drawWidget->pos().x();
        d->pressOffset = e->screenPos().toPoint() - QPoint(left, top);
    }
    if (e->button() == Qt::LeftButton)
        d->leftPressed = true;
}

void QBaseDrawWidget::mouseMoveEvent(QMouseEvent* e)
{
    if (!d->drawWidget || !e || d->type == WidgetType)
        return;
    // Both are needed: the flag says that the press began on this window, and the event says that
    // the button is still down, in case the release went elsewhere.
    const bool held = d->leftPressed && (e->buttons() & Qt::LeftButton);
    if (!held && !d->maxSize && d->stretchPolicy != NoStretch) {
        QWidget* child = d->drawWidget->childAt(e->pos());
        // A child named centralWidget counts as bare window, since it fills the area up to the
        // border and would otherwise hide the zones.
        if (!child || !child->isVisible() || child->objectName() == "centralWidget")
            setCursorAndState(e);
        else
            d->drawWidget->unsetCursor();
    } else if (d->cursorAndState != NoneState) {
        // The zone found before the press holds for the whole drag, so the border keeps following
        // a pointer that has moved out of it.
        setFrameGeomtry(e);
        return;
    }
    // Only a press in the top strip moves the window: with a height of 40, a press at y 39 drags
    // it and one at y 40 does not. A maximised window stays in place.
    if (d->leftPressed && d->pressOffset.y() < d->moveTopHeight && !d->maxSize)
        d->drawWidget->move(e->screenPos().toPoint() - d->pressOffset);
}

void QBaseDrawWidget::mouseReleaseEvent(QMouseEvent*)
{
    if (!d->drawWidget)
        return;
    d->leftPressed = false;
    if (d->type == WidgetType)
        return;
    // The height that must remain above the bottom of the available area, so that the window can
    // still be grabbed. With 40 and a bottom at 1079, a window dropped at y 1060 goes back up to
    // 1039.
    const int c = d->moveChangeCorrect == -1 ? d->moveTopHeight : d->moveChangeCorrect;
    const int availBottom = primaryAvailable().bottom();
    const QPoint pos = d->drawWidget->pos();
    if (pos.y() + c > availBottom)
        d->drawWidget->move(pos.x(), availBottom - c);
}

void QBaseDrawWidget::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (!d->drawWidget)
        return;
    if (d->type == WidgetType) {
        // Accepting the event keeps the double click from going on to the parent widget.
        if (e)
            e->accept();
        return;
    }
    // Maximising changes both width and height, so it is offered only to windows that may stretch
    // both ways.
    if (d->stretchPolicy == AllStretch)
        OnBtnMax();
}

// The release may go to another window once focus is lost; clearing the flag ends the drag here.
void QBaseDrawWidget::focusOutEvent(QFocusEvent*) { d->leftPressed = false; }

void QBaseDrawWidget::keepFrameOnScreen(bool shown)
{
    // Dialogs and main windows; the kit's plain widgets shown as windows are
    // overlays and bars that their owners place over screen areas.
    QWidget* w = d->drawWidget;
    if (!w || d->type == WidgetType || !w->isWindow() || d->maxSize || !zvscreen::isPlaced(w))
        return;
    // Only a show asks for the second check in event(); resizes and that second check pass false.
    if (shown)
        d->placementPending = true;
    zvscreen::keepOnScreen(w);
}

void QBaseDrawWidget::showEvent(QShowEvent* e)
{
    if (!d->drawWidget)
        return;
    // A spontaneous show comes from the window system, as when a minimised window is restored, and
    // leaves the window where the user had it. The null event from resizeEvent skips this step
    // too.
    if (e && !e->spontaneous())
        keepFrameOnScreen(true);
    resetControlLocation();
    if (d->uiResetLocationCb)
        d->uiResetLocationCb(d->drawWidget);
}

void QBaseDrawWidget::resizeEvent(QResizeEvent*)
{
    // A shown window that grows (a page with more rows) stays on screen; a
    // drag of its border is the user's own doing.
    if (d->drawWidget && d->drawWidget->isVisible() && d->cursorAndState == NoneState && !d->leftPressed)
        keepFrameOnScreen(false);
    // The null event asks only for the controls to be placed again, without the check that follows
    // a real show.
    showEvent(nullptr);
}

// Watches two things on the way, the first moves after a show and the pointer crossing from the
// border to a child. It returns false throughout, so the widget's own handling of the event goes
// on.
bool QBaseDrawWidget::event(QEvent* e)
{
    if (d->placementPending && e && e->type() == QEvent::Move && d->drawWidget && d->drawWidget->isVisible()) {
        // The window manager has taken the window: its decorations are known now.
        QWidget* w = d->drawWidget;
        if (zvscreen::decorationsKnown(w)) {
            // Cleared before the check, because moving the window there can bring another Move
            // event back to this method.
            d->placementPending = false;
            keepFrameOnScreen(false);
        }
    }
    if (!d->drawWidget || !e || d->type == WidgetType || e->type() != QEvent::HoverMove)
        return false;
    // Hover events carry no button state, so it is taken from the application.
    const bool held = d->leftPressed && (QGuiApplication::mouseButtons() & Qt::LeftButton);
    if (held || d->maxSize || d->stretchPolicy == NoStretch)
        return false;
    auto* he = static_cast<QHoverEvent*>(e);
    QWidget* child = d->drawWidget->childAt(he->pos());
    // The child receives the mouse moves from here on, so mouseMoveEvent may not run and the
    // stretch cursor would stay on over the child.
    if (child && child->isVisible() && child->objectName() != "centralWidget")
        d->drawWidget->unsetCursor();
    return false;
}

bool QBaseDrawWidget::nativeEvent(const QByteArray&, void*, long*) { return false; }

// ---- window classes ---------------------------------------------------------

#define ZV_FORWARD_EVENTS(Class, Base, EventBase)                                              \
    bool Class::event(QEvent* e)                                                               \
    {                                                                                          \
        if (QBaseDrawWidget::event(e))                                                         \
            return true;                                                                       \
        return EventBase::event(e);                                                            \
    }                                                                                          \
    bool Class::nativeEvent(const QByteArray& t, void* m, long* r)                             \
    {                                                                                          \
        if (QBaseDrawWidget::nativeEvent(t, m, r))                                             \
            return true;                                                                       \
        return QWidget::nativeEvent(t, m, r);                                                  \
    }                                                                                          \
    void Class::mousePressEvent(QMouseEvent* e) { Base::mousePressEvent(e); QBaseDrawWidget::mousePressEvent(e); } \
    void Class::mouseReleaseEvent(QMouseEvent* e) { Base::mouseReleaseEvent(e); QBaseDrawWidget::mouseReleaseEvent(e); } \
    void Class::mouseDoubleClickEvent(QMouseEvent* e) { Base::mouseDoubleClickEvent(e); QBaseDrawWidget::mouseDoubleClickEvent(e); } \
    void Class::mouseMoveEvent(QMouseEvent* e) { Base::mouseMoveEvent(e); QBaseDrawWidget::mouseMoveEvent(e); } \
    void Class::focusOutEvent(QFocusEvent* e) { Base::focusOutEvent(e); QBaseDrawWidget::focusOutEvent(e); } \
    void Class::paintEvent(QPaintEvent* e) { Base::paintEvent(e); QBaseDrawWidget::paintEvent(e); } \
    void Class::resizeEvent(QResizeEvent* e) { Base::resizeEvent(e); QBaseDrawWidget::resizeEvent(e); } \
    void Class::showEvent(QShowEvent* e) { Base::showEvent(e); QBaseDrawWidget::showEvent(e); }

// The helper's constructor already sets attributes on the widget it is given, so the Qt base has
// to be built before it.
QZVWidget::QZVWidget(QWidget* parent) : QWidget(parent, Qt::WindowFlags()), QBaseDrawWidget(this, WidgetType) {}
QZVWidget::~QZVWidget() = default;
// In the forwarded handlers the Qt class goes first and the helper second, so the helper paints
// over what the base drew. For event and nativeEvent the helper is asked first, and a true from it
// ends the matter.
ZV_FORWARD_EVENTS(QZVWidget, QWidget, QWidget)

QZVDialog::QZVDialog(QWidget* parent) : QDialog(parent, Qt::WindowFlags()), QBaseDrawWidget(this, DialogType) {}
QZVDialog::~QZVDialog() = default;
int QZVDialog::exec() { return QDialog::exec(); }
// Handlers go through QDialog, whose showEvent may place the dialog itself; the helper's on-screen
// check comes after that and so sees the final position.
ZV_FORWARD_EVENTS(QZVDialog, QDialog, QWidget)

QZVMainWindow::QZVMainWindow(QWidget* parent)
    : QMainWindow(parent, Qt::WindowFlags()), QBaseDrawWidget(this, MainWindowType)
{
}
QZVMainWindow::~QZVMainWindow() = default;
// event() goes to QMainWindow, which overrides it for its tool bar and dock layout; handing it to
// QWidget would lose that.
ZV_FORWARD_EVENTS(QZVMainWindow, QWidget, QMainWindow)

void QDialogColseAnimation::startCloseGeometryAnimation(QWidget& w)
{
    // A minimum size would stop the window from shrinking to nothing. It is not put back
    // afterwards, so a window to be shown again needs its minimum and geometry set anew.
    w.setMinimumSize(0, 0);
    const QRect from = w.geometry();
    const int middle = from.top() + from.height() / 2;
    // The end is a rectangle of full width and height 0 at half height, as both corners are
    // inclusive: a top of 100 and a height of 200 give y 200 to 199.
    QRect to(QPoint(from.left(), middle), QPoint(from.right(), middle - 1));
    auto* anim = new QPropertyAnimation(&w, "geometry");
    anim->setDuration(150);
    anim->setStartValue(from);
    anim->setEndValue(to);
    QObject::connect(anim, SIGNAL(finished()), &w, SLOT(close()));
    // The animation frees itself when it ends; as a child of the window, it also goes with the
    // window if that is destroyed first.
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

// Fades the window out and then closes it. The opacity is still 0 after that, so it must be raised
// before the window is shown again.
void QDialogColseAnimation::ColseTransparentAnimation(QWidget& w)
{
    auto* anim = new QPropertyAnimation(&w, "windowOpacity");
    anim->setDuration(400);
    // QPropertyAnimation converts these whole numbers to the property's floating-point type, so
    // the fade runs through the fractions between them.
    anim->setStartValue(1);
    anim->setEndValue(0);
    QObject::connect(anim, SIGNAL(finished()), &w, SLOT(close()));
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

#include "moc_QBaseDrawWidget.cpp"
