/*
 * Turns mouse, keyboard and value input into handle positions on a trim slider, and paints its
 * groove; a flat selectable item widget is here too. A handle sends its mouse events as signals
 * with the pointer's offset inside it; the slider's slots clamp the resulting place, store it in
 * pixels and report it as a fraction. Value setters go from percent to pixels to handle. Stored
 * positions count from the track start, one start handle's width in from the left edge. Set the
 * images in the order groove, start, end, play handle, since later steps use sizes gathered
 * earlier.
 */
#include "QVEDualSlider.h"

#include "QBaseImageDraw.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

// Pointer x on the screen, rounded half away from zero.
int dualSliderGlobalX(QMouseEvent* e)
{
    return int(std::lround(e->screenPos().x()));
}

int dualSliderGlobalY(QMouseEvent* e)
{
    return int(std::lround(e->screenPos().y()));
}

// The caller owns the result. Image files are at double resolution, so a file 800 pixels wide
// paints 400 wide. A file that cannot be loaded still gives an object, a null pixmap, which is why
// the painting code checks isNull() as well as the pointer.
QPixmap* dualSliderLoad(const QString& path)
{
    auto* pixmap = new QPixmap(path);
    pixmap->setDevicePixelRatio(2);
    return pixmap;
}

} // namespace

// ---------------------------------------------------------------------------
// QVESliderCtrlBtn

QVESliderCtrlBtn::QVESliderCtrlBtn(QWidget* parent) : QPushButton(parent) {}

QVESliderCtrlBtn::~QVESliderCtrlBtn()
{
    delete m_pImage;
}

// The strip holds four states side by side at double resolution, so the button is an eighth of its
// width and half its height: a 160 x 80 strip makes a 20 x 40 button. The slider reads its handle
// widths from this size, so the image has to be set first.
void QVESliderCtrlBtn::setBtnImage(QString path)
{
    delete m_pImage;
    m_pImage = new QImage(path);
    m_pImage->setDevicePixelRatio(2);
    setFixedSize(m_pImage->width() / 8, m_pImage->height() / 2);
}

void QVESliderCtrlBtn::setStateRepaint(int state)
{
    if (m_nState == state)
        return;
    m_nState = state;
    update();
}

void QVESliderCtrlBtn::setStatePress()
{
    setStateRepaint(2);
}

// Repaints even when the state is already 0, unlike setStateRepaint(), which skips an unchanged
// state.
void QVESliderCtrlBtn::setStateNormal()
{
    m_nState = 0;
    update();
}

// State 2 set here is what lets mouseMoveEvent() report a drag. The base class gets the event
// last, so the ordinary clicked() signal keeps working.
void QVESliderCtrlBtn::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        // Screen coordinates minus the button's own origin give the grab offset. It stays fixed
        // during the drag, so the handle does not jump to put its edge under the pointer.
        const QPoint origin = mapToGlobal(QPoint(0, 0));
        m_nPressX = dualSliderGlobalX(e) - origin.x();
        m_nPressY = dualSliderGlobalY(e) - origin.y();
        emit mouseDown(e, m_nPressX);
        emit mouseDownY(e, m_nPressY);
        setStateRepaint(isEnabled() ? 2 : 3);
    }
    QPushButton::mousePressEvent(e);
}

void QVESliderCtrlBtn::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        const QPoint origin = mapToGlobal(QPoint(0, 0));
        m_nPressX = dualSliderGlobalX(e) - origin.x();
        m_nPressY = dualSliderGlobalY(e) - origin.y();
        emit mouseUp(e, m_nPressX);
        emit mouseUpY(e, m_nPressY);
        // A released handle goes to normal even with the pointer still over it; hover returns with
        // the next enter event.
        if (!isEnabled())
            setStateRepaint(3);
        else if (m_nState == 2)
            setStateRepaint(0);
    }
    QPushButton::mouseReleaseEvent(e);
}

void QVESliderCtrlBtn::mouseMoveEvent(QMouseEvent* e)
{
    // The push button's own move handling would drop the press when the
    // pointer leaves the button, which a dragged handle does all the time.
    if (m_nState != 2)
        return;
    // The offset sent is the one taken at the press, not the current one. The slider works out the
    // new place from the event's screen position and this offset.
    emit mouseMove(e, m_nPressX);
    emit mouseMoveY(e, m_nPressY);
}

void QVESliderCtrlBtn::enterEvent(QEvent* e)
{
    setStateRepaint(isEnabled() ? 1 : 3);
    QPushButton::enterEvent(e);
}

// A pressed handle keeps its state when the pointer leaves it; clearing it here would end a
// running drag.
void QVESliderCtrlBtn::leaveEvent(QEvent* e)
{
    if (!isEnabled())
        setStateRepaint(3);
    else if (m_nState == 1)
        setStateRepaint(0);
    QPushButton::leaveEvent(e);
}

// Enabling or disabling also drops state 2, so a drag in progress stops reporting moves.
void QVESliderCtrlBtn::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::EnabledChange)
        setStateRepaint(isEnabled() ? 0 : 3);
    QPushButton::changeEvent(e);
}

void QVESliderCtrlBtn::paintEvent(QPaintEvent*)
{
    if (!m_pImage || m_pImage->isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const int pw = m_pImage->width();
    if (m_nState >= 1 && m_nState <= 3 && pw >= 4) {
        // The strip is at double resolution: a pixel column c sits at c / 2.
        const double offset = m_nState * (pw / 4) / 2.0;
        // The strip is shifted left and the widget clips the rest. For a 160 pixel strip in state
        // 2 the offset is 2 * 40 / 2 = 40, which brings columns 80 to 119 into a button 20 wide.
        painter.drawImage(QPointF(-offset, 0), *m_pImage);
    } else {
        painter.drawImage(QPointF(0, 0), *m_pImage);
    }
}

// ---------------------------------------------------------------------------
// QVEDualSlider

QVEDualSlider::QVEDualSlider(QWidget* parent) : QWidget(parent)
{
    // Arrow keys reach keyPressEvent() only with focus, which a click on the groove gives.
    setFocusPolicy(Qt::ClickFocus);
}

QVEDualSlider::~QVEDualSlider()
{
    // The handles are child widgets, so Qt deletes them with the slider; the pixmaps have no
    // parent and must be freed here.
    delete m_pBottomPixmap;
    delete m_pTopPixmap;
    delete m_pBtnBgPixmap;
}

// Length that percentages and reported fractions refer to. With a width of 440 and a start handle
// of 20 it is 400, so 25 percent is position 100.
double QVEDualSlider::normLength() const
{
    return double(width() - 2 * m_nStartBtnWidth);
}

// Pixels between the two handles' outermost places. It equals normLength() when both handles are
// equally wide, and takes in the end handle's share when there is none.
float QVEDualSlider::playLength() const
{
    return float(width() - m_nStartBtnWidth - m_nEndBtnWidth);
}

bool QVEDualSlider::setBottomImage(QString path)
{
    delete m_pBottomPixmap;
    m_pBottomPixmap = dualSliderLoad(path);
    m_nBottomWidth = m_pBottomPixmap->width() / 2;
    m_nBottomHeight = m_pBottomPixmap->height() / 2;
    return true;
}

bool QVEDualSlider::setTopImage(QString path)
{
    delete m_pTopPixmap;
    m_pTopPixmap = dualSliderLoad(path);
    return true;
}

void QVEDualSlider::setBtnBgImage(QString path)
{
    delete m_pBtnBgPixmap;
    m_pBtnBgPixmap = dualSliderLoad(path);
}

// Used when a handle is left out: the widget is then as wide as the groove image and at least 40
// high.
void QVEDualSlider::fitHeight()
{
    resize(m_nBottomWidth, std::max(m_nBottomHeight, 40));
}

// Needs the groove image first, since the widget's width is the groove plus the handles. An empty
// path makes a slider without a start handle, whose track then begins at 0.
bool QVEDualSlider::setStartBtnImage(QString path, int yOffset)
{
    if (path.isEmpty()) {
        fitHeight();
        m_fStartPos = 0;
        return true;
    }
    m_pStartBtn = new QVESliderCtrlBtn(this);
    connect(m_pStartBtn, &QVESliderCtrlBtn::mouseMove, this, &QVEDualSlider::btnMouseMove);
    connect(m_pStartBtn, &QVESliderCtrlBtn::mouseDown, this, &QVEDualSlider::btnMousePress);
    connect(m_pStartBtn, &QVESliderCtrlBtn::mouseUp, this, &QVEDualSlider::btnMouseRelease);
    m_pStartBtn->setBtnImage(path);
    m_nStartBtnWidth = m_pStartBtn->width();
    m_fStartPos = 0;
    resize(m_nStartBtnWidth + m_nBottomWidth + m_nEndBtnWidth, std::max(m_nBottomHeight, 40));
    // This height is shared with the end handle. With a widget 40 high, a button 30 high and no
    // offset it is (40 - 30) / 2 + 5 = 10.
    m_nBtnY = yOffset + (height() - m_pStartBtn->height()) / 2 + 5;
    m_pStartBtn->move(0, m_nBtnY);
    return true;
}

// Comes after setStartBtnImage(), whose width and vertical place it uses. Groove 400 and handles
// of 20 give a widget of 440 with the end handle at x = 420.
bool QVEDualSlider::setEndBtnImage(QString path)
{
    if (path.isEmpty()) {
        fitHeight();
    } else {
        m_pEndBtn = new QVESliderCtrlBtn(this);
        connect(m_pEndBtn, &QVESliderCtrlBtn::mouseMove, this, &QVEDualSlider::btnEndMouseMove);
        connect(m_pEndBtn, &QVESliderCtrlBtn::mouseDown, this, &QVEDualSlider::btnMousePress);
        connect(m_pEndBtn, &QVESliderCtrlBtn::mouseUp, this, &QVEDualSlider::btnMouseRelease);
        m_pEndBtn->setBtnImage(path);
        m_nEndBtnWidth = m_pEndBtn->width();
        resize(m_nEndBtnWidth + m_nBottomWidth + m_nStartBtnWidth, std::max(m_nBottomHeight, 40));
        m_pEndBtn->move(width() - m_nEndBtnWidth, m_nBtnY);
    }
    // The range starts fully open, with its end at the far end of the track. This also holds
    // without an end handle.
    m_fEndPos = playLength();
    return true;
}

// Needs the start handle's width, because the play handle is centred on the track start. With a
// start handle of 20 and a play handle of 12 it sits at x = 14.
bool QVEDualSlider::setProgressBtnImage(QString path, int y)
{
    m_pProgressBtn = new QVESliderCtrlBtn(this);
    connect(m_pProgressBtn, &QVESliderCtrlBtn::mouseMove, this, &QVEDualSlider::btnProMouseMove);
    connect(m_pProgressBtn, &QVESliderCtrlBtn::mouseDown, this, &QVEDualSlider::btnMousePress);
    connect(m_pProgressBtn, &QVESliderCtrlBtn::mouseUp, this, &QVEDualSlider::btnMouseRelease);
    m_pProgressBtn->setBtnImage(path);
    m_nProgressBtnWidth = m_pProgressBtn->width();
    m_nProgressBtnY = y;
    m_fPlayPos = float(m_nStartBtnWidth);
    m_pProgressBtn->move(m_nStartBtnWidth - halfPlay(), y);
    return true;
}

void QVEDualSlider::setValueRange(long long min, long long max)
{
    m_llMinValue = min;
    m_llMaxValue = max;
}

void QVEDualSlider::moveStartBtn()
{
    if (m_pStartBtn)
        m_pStartBtn->move(int(m_fStartPos), m_nBtnY);
}

// The end handle's left edge marks the position, hence the added start handle width: position 300
// puts it at x = 320. The start handle is marked by its right edge, so its x is the position
// itself.
void QVEDualSlider::moveEndBtn()
{
    if (m_pEndBtn)
        m_pEndBtn->move(int(m_fEndPos + float(m_nStartBtnWidth)), m_nBtnY);
}

// The handle's centre marks the position. Position 100 with a start handle of 20 and a play handle
// of 12 gives x = 100 + 20 - 6 = 114.
void QVEDualSlider::movePlayBtn()
{
    if (m_pProgressBtn)
        m_pProgressBtn->move(int(m_fPlayPos + float(m_nStartBtnWidth - halfPlay())), m_nProgressBtnY);
}

// Moves the start without emitting a signal, so it can be called in answer to the slider's own
// signals.
void QVEDualSlider::setStartValue(float value)
{
    const float L = float(normLength());
    if (value <= float(m_llMinValue))
        m_fStartPos = 0;
    else if (value >= float(double(m_fEndPos) / normLength()) * 100)
        m_fStartPos = m_fEndPos;
    else
        m_fStartPos = L * value / 100;
    // The start stays at least 2 pixels before the end, so the range does not close. With the end
    // at 300, a value of 80 on a length of 400 is first cut to 300 and then to 298.
    m_fStartPos = std::max(0.0f, std::min(m_fStartPos, m_fEndPos - 2));
    moveStartBtn();
    update();
}

// Mirror of setStartValue(): the end is kept 2 pixels or more after the start and within the
// track. With the start at 100 on a length of 400, a value of 20 ends up at 102.
void QVEDualSlider::setEndValue(float value)
{
    const float L = float(normLength());
    if (value >= float(m_llMaxValue))
        m_fEndPos = L;
    else if (float(double(m_fStartPos) / normLength()) * 100 >= value)
        m_fEndPos = m_fStartPos;
    else
        m_fEndPos = L * value / 100;
    m_fEndPos = std::min(L, std::max(m_fEndPos, m_fStartPos + 2));
    moveEndBtn();
    update();
}

// Computes both ends before comparing them. Going from 10-20 to 50-60 with the single setters,
// start first, would clamp the new start against the old end.
void QVEDualSlider::setStartEndValue(float start, float end)
{
    const float L = float(normLength());
    m_fStartPos = start <= float(m_llMinValue) ? 0 : L * start / 100;
    m_fEndPos = end >= float(m_llMaxValue) ? L : L * end / 100;
    if (m_fStartPos > m_fEndPos - 2)
        m_fStartPos = m_fEndPos - 2;
    moveStartBtn();
    moveEndBtn();
    update();
}

// Places the play handle from a percentage. Drag slots pass false because they send the signal
// themselves, after the one for the handle being dragged.
void QVEDualSlider::setPlayValue(float value, bool emitSignal)
{
    const float Lp = playLength();
    if (value >= float(m_llMaxValue))
        m_fPlayPos = Lp;
    else if (value <= float(m_llMinValue))
        m_fPlayPos = 0;
    else
        m_fPlayPos = Lp * value / 100;
    movePlayBtn();
    if (emitSignal)
        emit sendPlayProValue(m_fPlayPos / normLength());
}

float QVEDualSlider::getStartValue()
{
    return float(m_fStartPos / normLength());
}

float QVEDualSlider::getEndValue()
{
    return float(m_fEndPos / normLength());
}

float QVEDualSlider::getPlayValue()
{
    return float(m_fPlayPos / normLength());
}

// Single-value use, as a progress bar: the start position holds the filled length, and the value
// is scaled over the set range. On a bar 200 wide without handles, 30 in a range of 0 to 100 gives
// 60 pixels.
void QVEDualSlider::setValue(float value)
{
    if (value >= float(m_llMaxValue)) {
        m_fValue = 100;
        m_fStartPos = playLength();
    } else if (value <= float(m_llMinValue)) {
        m_fValue = 0;
        m_fStartPos = 0;
    } else {
        m_fValue = value;
        const double ratio = double(value - float(m_llMinValue)) / double(float(m_llMaxValue) - float(m_llMinValue));
        m_fStartPos = float((width() - m_nStartBtnWidth) * ratio);
    }
    // Here the handle's right edge lies at the filled length, and its x does not go below 0.
    if (m_pStartBtn)
        m_pStartBtn->move(int(std::max(m_fStartPos - float(m_nStartBtnWidth), 0.0f)), m_nBtnY);
    update();
}

// Gives a percentage. Without a start handle it divides by the whole width, so the 60 pixels of a
// 200 wide bar read back as 30.
float QVEDualSlider::getValue()
{
    if (m_pStartBtn)
        return float(m_fStartPos * 100 / normLength());
    return width() > 0 ? m_fStartPos * 100 / float(width()) : 0.0f;
}

void QVEDualSlider::showPlayBtn(bool show)
{
    if (m_pProgressBtn)
        m_pProgressBtn->setVisible(show);
}

void QVEDualSlider::setBtnHide()
{
    m_bBtnHide = true;
    if (m_pStartBtn)
        m_pStartBtn->hide();
}

// Positions are stored in pixels and are not rescaled here, so set the values again after a change
// of width.
void QVEDualSlider::setWidth(int w)
{
    resize(w, 40);
}

void QVEDualSlider::showTip(QVESliderCtrlBtn* btn, const QString& text)
{
    if (!btn)
        return;
    btn->setToolTip(text);
    if (m_bMouseIn) {
        // An empty text hides the current tip. Without this, a tip with unchanged text would stay
        // where it was instead of following the cursor.
        QToolTip::showText(QPoint(0, 0), QString());
        QToolTip::showText(QCursor::pos(), text);
    }
}

void QVEDualSlider::setStartBtnToolTip(QString text)
{
    showTip(m_pStartBtn, text);
}

void QVEDualSlider::setEndBtnToolTip(QString text)
{
    showTip(m_pEndBtn, text);
}

// Left edge the dragged handle should get, in slider coordinates. Pointer at screen x 530, grab
// offset 10 and slider origin 300 give 220. Screen coordinates are used because the handle itself
// moves during the drag.
int QVEDualSlider::handleLeft(QMouseEvent* e, int pressX) const
{
    return dualSliderGlobalX(e) - pressX - mapToGlobal(QPoint(0, 0)).x();
}

int QVEDualSlider::bodyX(QMouseEvent* e) const
{
    return dualSliderGlobalX(e) - mapToGlobal(QPoint(0, 0)).x();
}

// Drags the start handle and takes the play position along with it. The receivers hear of the new
// start first, then of the play position.
void QVEDualSlider::btnMouseMove(QMouseEvent* e, int x)
{
    // Focus goes from the handle to the slider, so the arrow keys step frames after a drag, even
    // when pulling is disabled.
    setFocus(Qt::OtherFocusReason);
    if (!m_bEnabledPull || !m_pStartBtn)
        return;
    const int s = m_nStartBtnWidth;
    const int left = handleLeft(e, x);
    // The start handle may touch the end handle but not pass it. With the end handle at x = 320
    // and a width of 20, a left edge of 310 is pulled back to 300. Near the left edge it snaps:
    // below half its width it goes to 0.
    const int R = m_pEndBtn ? m_pEndBtn->x() : width();
    int to = left;
    if (left < s / 2)
        to = 0;
    else if (left + s > R)
        to = R - s;
    m_pStartBtn->move(to, m_nBtnY);
    m_fStartPos = float(to);
    // Paints at once, so the coloured range keeps up with the handle.
    repaint();
    const double L = normLength();
    setPlayValue(float(m_fStartPos / L * 100), false);
    emit sendProgressValue(m_fStartPos / L);
    emit sendPlayProValue(m_fPlayPos / L);
}

// Drags the end handle between the start handle's right edge and the widget's right edge; the play
// position follows the end.
void QVEDualSlider::btnEndMouseMove(QMouseEvent* e, int x)
{
    setFocus(Qt::OtherFocusReason);
    if (!m_bEnabledPull || !m_pEndBtn)
        return;
    const int s = m_nStartBtnWidth;
    const int W = width();
    const int left = handleLeft(e, x);
    const int S = m_pStartBtn ? m_pStartBtn->x() + m_pStartBtn->width() : 0;
    const double L = normLength();
    if (left <= S) {
        // The handles touch here, so the end position equals the start handle's x.
        m_pEndBtn->move(S, m_nBtnY);
        m_fEndPos = float(S - s);
    } else if (left + s >= W) {
        m_pEndBtn->move(W - s, m_nBtnY);
        m_fEndPos = float(L);
    } else {
        m_pEndBtn->move(left, m_nBtnY);
        m_fEndPos = float(left - s - 1);
    }
    setPlayValue(float(m_fEndPos / L * 100), false);
    emit sendEndProgressValue(m_fEndPos / L);
    emit sendPlayProValue(m_fPlayPos / L);
    repaint();
}

// Moves the play handle alone over the whole track; the start and end handles do not limit it. At
// the left stop its centre lies on the track start.
void QVEDualSlider::btnProMouseMove(QMouseEvent* e, int x)
{
    setFocus(Qt::OtherFocusReason);
    if (!m_bEnabledPull || !m_pProgressBtn)
        return;
    const int s = m_nStartBtnWidth;
    const int hp = halfPlay();
    const int W = width();
    const int left = handleLeft(e, x);
    if (left <= s - hp) {
        m_pProgressBtn->move(s - hp, m_nProgressBtnY);
        m_fPlayPos = 0;
    } else if (left + s >= W - 1 - hp) {
        m_pProgressBtn->move(W - 1 - hp - m_nEndBtnWidth, m_nProgressBtnY);
        m_fPlayPos = playLength();
    } else {
        m_pProgressBtn->move(left, m_nProgressBtnY);
        m_fPlayPos = float(left - hp);
    }
    emit sendPlayProValue(m_fPlayPos / normLength());
}

void QVEDualSlider::btnMousePress(QMouseEvent*, int)
{
    // sender() tells which handle raised the signal, so this works only as a connected slot.
    // Pressing the end or play handle clears the flag; without a start handle it keeps its value.
    if (m_pStartBtn)
        m_bFocusInStartBtn = sender() == m_pStartBtn;
    emit emitMousePress();
}

void QVEDualSlider::btnMouseRelease(QMouseEvent*, int)
{
    emit emitmouseRelease();
}

void QVEDualSlider::mousePressEvent(QMouseEvent* e)
{
    // Sent before the check, so listeners hear of a press even when pulling is disabled or there
    // is no play handle.
    emit emitMousePress();
    if (!m_bEnabledPull || !m_pProgressBtn)
        return;
    const int s = m_nStartBtnWidth;
    const int hp = halfPlay();
    const int W = width();
    const int rel = bodyX(e);
    // A click on the groove centres the play handle on it. Width 440, start handle 20 and play
    // handle 12: a click at 120 gives position 100, handle x 114 and a reported 0.25. Clicks from
    // 413 on go to the end of the track.
    if (rel >= s && rel + s < W - 1 - hp) {
        m_pProgressBtn->move(rel - hp, m_nProgressBtnY);
        m_fPlayPos = float(rel - s);
    } else if (rel <= s - hp) {
        m_pProgressBtn->move(s - hp, m_nProgressBtnY);
        m_fPlayPos = 0;
    } else if (rel + s < W - 1 - hp) {
        // Between the track start and the handle's reach: the position stays.
    } else {
        m_pProgressBtn->move(W - 1 - hp - m_nEndBtnWidth, m_nProgressBtnY);
        m_fPlayPos = playLength();
    }
    emit sendPlayProValue(m_fPlayPos / normLength());
}

// Drag on the groove. Unlike a press, a pointer just left of the track start also goes to 0, so a
// fast drag to the left reaches the beginning.
void QVEDualSlider::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_bEnabledPull || !m_pProgressBtn)
        return;
    const int s = m_nStartBtnWidth;
    const int hp = halfPlay();
    const int W = width();
    const int rel = bodyX(e);
    if (rel >= s && rel + s < W - 1 - hp) {
        m_pProgressBtn->move(rel - hp, m_nProgressBtnY);
        m_fPlayPos = float(rel - s);
    } else if (rel <= s) {
        m_pProgressBtn->move(s - hp, m_nProgressBtnY);
        m_fPlayPos = 0;
    } else {
        m_pProgressBtn->move(W - 1 - hp - m_nEndBtnWidth, m_nProgressBtnY);
        m_fPlayPos = playLength();
    }
    emit sendPlayProValue(m_fPlayPos / normLength());
}

void QVEDualSlider::mouseReleaseEvent(QMouseEvent*)
{
    emit emitmouseRelease();
    if (m_pStartBtn)
        m_pStartBtn->setStateNormal();
}

void QVEDualSlider::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Right)
        emit emitNextFrame();
    else if (e->key() == Qt::Key_Left)
        emit emitPreviousFrame();
    // Other keys end here: the slider keeps them from its parents.
}

void QVEDualSlider::enterEvent(QEvent*)
{
    // Noted before the check for pulling, so showTip() can pop up its text on a slider that cannot
    // be dragged. Passing onto a handle does not count as leaving, as handles are children of the
    // slider.
    m_bMouseIn = true;
    if (!m_bEnabledPull)
        return;
    setCursor(Qt::PointingHandCursor);
    if (m_bBtnHide && m_pStartBtn)
        m_pStartBtn->show();
}

void QVEDualSlider::leaveEvent(QEvent*)
{
    m_bMouseIn = false;
    // Counterpart of enterEvent() for a start handle that shows only while the pointer is over the
    // slider.
    if (m_bBtnHide && m_pStartBtn)
        m_pStartBtn->hide();
}

void QVEDualSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(255, 0, 0, 0));
    // Both groove images are needed; with either unset or not loaded, nothing is drawn.
    if (!m_pBottomPixmap || !m_pTopPixmap || m_pBottomPixmap->isNull() || m_pTopPixmap->isNull())
        return;

    const int W = width();
    const int H = height();
    const int s = m_nStartBtnWidth;
    const int e = m_nEndBtnWidth;
    const int bh = m_nBottomHeight;
    const int bw = m_nBottomWidth;
    const int cl = m_nCircleLength;
    const int y0 = (H - bh) / 2;
    QPixmap& bottom = *m_pBottomPixmap;
    QPixmap& top = *m_pTopPixmap;

    // Plain mode: the whole groove is stretched between the handles, and the top image is squeezed
    // into the start position's length, which setValue() uses as the filled part.
    if (!m_bCircle) {
        QBaseImageDraw::drawPixmap(painter, QRect(s, y0, W - s - e, bh), QRect(0, 0, bw, bh), bottom);
        QBaseImageDraw::drawPixmap(painter, QRect(s, y0, int(m_fStartPos), bh),
                                   QRect(0, 0, top.width() / 2, top.height() / 2), top);
        if (m_bShowValue)
            painter.drawText(QPoint(W / 2, 11), QString("%1%").arg(int(m_fValue)));
        return;
    }

    // Backing behind the handles, taken from the image's left and right ends. The image's size is
    // halved because it is at double resolution.
    if (m_pBtnBgPixmap && !m_pBtnBgPixmap->isNull()) {
        const int bgW = m_pBtnBgPixmap->width();
        const int bgH = m_pBtnBgPixmap->height();
        const int yb = (H - bgH / 2) / 2;
        QBaseImageDraw::drawPixmap(painter, QRect(0, yb, s, bgH / 2), QRect(0, 0, s, bgH / 2), *m_pBtnBgPixmap);
        QBaseImageDraw::drawPixmap(painter, QRect(W - e, yb, e, bgH / 2), QRect(bgW / 2 - e, 0, e, bgH / 2),
                                   *m_pBtnBgPixmap);
    }
    // The groove is drawn in three parts so that stretching does not distort its ends. With width
    // 440, handles of 20 and caps of 5, the caps start at 20 and 415 and the middle fills 390
    // pixels from 25.
    QBaseImageDraw::drawPixmap(painter, QRect(s, y0, cl, bh), QRect(0, 0, cl, bh), bottom);
    QBaseImageDraw::drawPixmap(painter, QRect(W - s - cl, y0, cl, bh), QRect(bw - cl, 0, cl, bh), bottom);
    QBaseImageDraw::drawPixmap(painter, QRect(s + cl, y0, W - s - e - 2 * cl, bh), QRect(cl, 0, bw - 2 * cl, bh),
                               bottom);

    const int rw = top.width() / 2;
    if (m_pStartBtn && m_pEndBtn) {
        // With both handles present the range is taken from their actual places, so it meets their
        // edges.
        const int a = m_pStartBtn->x() + m_pStartBtn->width();
        const int b = m_pEndBtn->x();
        const int gap = b - a;
        // Two caps do not fit into so short a range, so one column of the top image is stretched
        // over it. Otherwise that column fills the part between the caps: from 120 to 320 with
        // caps of 5 it covers 190 pixels from 125.
        if (gap < 2 * cl) {
            QBaseImageDraw::drawPixmap(painter, QRect(a, y0, gap, bh), QRect(10, 0, 1, bh), top);
        } else {
            QBaseImageDraw::drawPixmap(painter, QRect(a, y0, cl, bh), QRect(0, 0, cl, bh), top);
            QBaseImageDraw::drawPixmap(painter, QRect(b - cl, y0, cl, bh), QRect(rw - cl, 0, cl, bh), top);
            QBaseImageDraw::drawPixmap(painter, QRect(a + cl, y0, gap - 2 * cl, bh), QRect(10, 0, 1, bh), top);
        }
        return;
    }
    // With a handle missing, the range is drawn from the stored positions. Short ranges use
    // narrowed caps and no middle, so the two ends do not spill outside.
    const float d = m_fEndPos - m_fStartPos;
    if (d <= float(cl)) {
        const int k1 = int((d + 0.5f) * 0.5f);
        const int k2 = int((d - 0.5f) * 0.5f);
        QBaseImageDraw::drawPixmap(painter, QRect(int(m_fStartPos), y0, k1, bh), QRect(0, 0, k1, bh), top);
        QBaseImageDraw::drawPixmap(painter, QRect(int(m_fEndPos - float(k2)), y0, k2, bh), QRect(rw - k2, 0, k2, bh),
                                   top);
    } else if (d <= float(2 * cl)) {
        const int m1 = int(d * 0.5f + 0.5f);
        const int m2 = int(d * 0.5f - 0.5f);
        QBaseImageDraw::drawPixmap(painter, QRect(int(m_fStartPos), y0, m1, bh), QRect(0, 0, m1, bh), top);
        QBaseImageDraw::drawPixmap(painter, QRect(int(m_fStartPos + float(m2)), y0, m2, bh), QRect(rw - m2, 0, m2, bh),
                                   top);
    } else {
        QBaseImageDraw::drawPixmap(painter, QRect(int(m_fStartPos), y0, cl, bh), QRect(0, 0, cl, bh), top);
        QBaseImageDraw::drawPixmap(painter, QRect(int(m_fEndPos - float(cl)), y0, cl, bh), QRect(rw - cl, 0, cl, bh),
                                   top);
        // The extra pixel makes up for truncation. From 10.6 to 30.4 with caps of 5, the middle
        // starts at 15 and the right cap at 25; 9.8 would be cut to 9 and leave column 24 empty,
        // while 10.8 gives 10.
        QBaseImageDraw::drawPixmap(painter, QRect(int(m_fStartPos + float(cl)), y0, int(d - float(2 * cl) + 1), bh),
                                   QRect(cl, 0, rw - 2 * cl, bh), top);
    }
}

// ---------------------------------------------------------------------------
// QBaseItem

QBaseItem::QBaseItem(QWidget* parent) : QWidget(parent) {}

void QBaseItem::setBackgroundColor(QColor normal, QColor hover, QColor selected, QColor other)
{
    m_colorNormal = normal;
    m_colorHover = hover;
    m_colorPress = selected;
    m_colorOther = other;
    update();
}

void QBaseItem::setBackgroundColor(QColor color)
{
    setBackgroundColor(color, color, color, color);
}

void QBaseItem::setMouseState(QMouseState state)
{
    m_eMouseState = state;
    update();
}

// A right press selects an unselected item before asking for the menu, so the menu applies to the
// item under the pointer. An item already selected sends no press signal, which leaves a multiple
// selection to the receiver untouched.
void QBaseItem::selectForMenu(bool repaintNow)
{
    if (m_eMouseState != Selected) {
        m_eMouseState = Selected;
        // Paints the selection before the signals run; update() would wait for the event loop, and
        // a slot that opens a menu could hold that up.
        if (repaintNow)
            repaint();
        emit emitMousePress();
    }
    emit emitShowTreeMenu();
}

void QBaseItem::mousePressEvent(QMouseEvent* e)
{
    const Qt::KeyboardModifiers mods = e->modifiers();
    // The modifiers are compared as a whole, so Ctrl and Shift together are handled as a plain
    // press. A left press with Shift leaves the state alone; the receiver has to mark the items
    // with setMouseState().
    if (mods == Qt::ShiftModifier) {
        if (e->button() == Qt::LeftButton)
            emit emitMouseShiftPress();
        else if (e->button() == Qt::RightButton) {
            if (m_eMouseState != Selected) {
                m_eMouseState = Selected;
                update();
                emit emitMousePress();
            }
            emit emitShowTreeMenu();
        }
        return;
    }
    if (mods == Qt::ControlModifier) {
        if (e->button() == Qt::LeftButton) {
            // Toggled before the signal, so a slot that asks for the state gets the new one.
            m_eMouseState = m_eMouseState == Selected ? Normal : Selected;
            emit emitMouseCtrlPress();
        } else if (e->button() == Qt::RightButton) {
            selectForMenu(false);
        }
        update();
        return;
    }
    if (e->button() == Qt::LeftButton) {
        m_eMouseState = Selected;
        emit emitMousePress();
        update();
    } else if (e->button() == Qt::RightButton) {
        selectForMenu(true);
    }
}

void QBaseItem::enterEvent(QEvent*)
{
    // A selected item keeps its look under the pointer. An item in state Other turns to Hover here
    // and then to Normal on leaving.
    if (m_eMouseState == Normal || m_eMouseState == Other) {
        m_eMouseState = Hover;
        update();
    }
}

void QBaseItem::leaveEvent(QEvent*)
{
    if (m_eMouseState == Hover) {
        m_eMouseState = Normal;
        update();
    }
}

void QBaseItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor c = m_colorOther;
    if (m_eMouseState == Normal)
        c = m_colorNormal;
    else if (m_eMouseState == Hover)
        c = m_colorHover;
    else if (m_eMouseState == Selected)
        c = m_colorPress;
    painter.fillRect(rect(), c);
}

#include "moc_QVEDualSlider.cpp"
