/*
 * Paints a widget's background, icon and text on its behalf and tracks a four-value mouse state
 * that picks which part of an image strip and which text colour to use. The owner forwards its
 * mouse, enter, leave, change and paint events here; the event methods update btnState and
 * repaint, and the paint path reads it back. Outside button mode the background is drawn whole and
 * the text keeps its normal colour. Images are held at a device pixel ratio of 2, so sizes in
 * pixels are halved wherever logical units are needed.
 */
#include "QZVBaseRectImageDraw.h"
#include "ZvSkinImages.h"

#include "QBaseImageDraw.h"
#include "QZVBaseButtonDraw.h"
#include "ZvTextFit.h"

#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

struct QZVBaseRectImageDraw::Private
{
    // Borrowed, not owned, and may be null; the code that uses it tests it first.
    QWidget* owner = nullptr;
    QImage backgroundImage;
    bool hasBackground = false;
    QImage iconImage;
    bool hasIcon = false;
    bool btnMode = false;
    // Corners (0,-1) and (-1,-2) give width 0 and height 0. drawIcon() reads zero width or height
    // as "take it from the image" and top -1 as "centre vertically".
    QRect iconRect{QPoint(0, -1), QPoint(-1, -2)};
    bool iconBtnMode = false;
    QString drawText;
    bool textDrawable = true;
    qint16 marginLeft = 1, marginTop = 1, marginRight = 1, marginBottom = 1;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QColor currentColor{0, 0, 0};
    // Indexed by btnState: 0 normal, 1 hover, 2 pressed, 3 disabled.
    QColor textColors[4] = {QColor(0, 0, 0), QColor(0, 0, 0), QColor(0, 0, 0), QColor(0, 0, 0)};
    bool checkState = false;
    bool focusDraw = false;
    int btnState = 0;
    WheelPolicy wheelPolicy = WheelAlways;

    // Schedules a repaint, so several setters called in a row can share one paint.
    void later() { if (owner) owner->update(); }
    // Paints before returning, so a press or hover shows at once even if the caller then keeps the
    // event loop busy.
    void now() { if (owner) owner->repaint(); }
};

QZVBaseRectImageDraw::QZVBaseRectImageDraw(QWidget* owner) : d(new Private) { d->owner = owner; }

QZVBaseRectImageDraw::~QZVBaseRectImageDraw() { delete d; }

bool QZVBaseRectImageDraw::setBackgroundImage(QString file)
{
    // The old image is dropped before the file is tested, so a failed load leaves the control
    // without a background and isCustomDraw() returns false.
    d->backgroundImage = QImage();
    d->hasBackground = false;
    if (!QFile::exists(file))
        return false;
    const QImage img = zvskin::image(file, 2.0);
    if (img.isNull())
        return false;
    return setBackgroundImage(img);
}

bool QZVBaseRectImageDraw::setBackgroundImage(QImage image)
{
    d->backgroundImage = image;
    // At ratio 2 an image of 200x60 pixels covers 100x30 logical units.
    d->backgroundImage.setDevicePixelRatio(2.0);
    d->hasBackground = true;
    d->later();
    return true;
}

bool QZVBaseRectImageDraw::setRectIcon(QString file)
{
    d->iconImage = QImage();
    d->hasIcon = false;
    if (!QFile::exists(file))
        return false;
    // A file that exists but cannot be decoded gives a null image, which the other overload
    // rejects, leaving no icon.
    return setRectIcon(zvskin::image(file, 2.0));
}

bool QZVBaseRectImageDraw::setRectIcon(QImage image)
{
    d->iconImage = QImage();
    d->hasIcon = false;
    if (image.isNull())
        return false;
    d->iconImage = image;
    d->iconImage.setDevicePixelRatio(2.0);
    d->hasIcon = true;
    d->later();
    return true;
}

// Schedules no repaint. Passing a zero size or top -1 makes the next drawIcon() work those values
// out again.
void QZVBaseRectImageDraw::setIconRect(QRect rect) { d->iconRect = rect; }
QRect QZVBaseRectImageDraw::iconRect() const { return d->iconRect; }

void QZVBaseRectImageDraw::setDrawText(QString text)
{
    if (text == d->drawText)
        return;
    d->drawText = text;
    d->later();
}
QString QZVBaseRectImageDraw::drawText() const { return d->drawText; }
Qt::Alignment QZVBaseRectImageDraw::alignment() const { return d->alignment; }
void QZVBaseRectImageDraw::setAlignment(Qt::Alignment a)
{
    d->alignment = a;
    d->later();
}
void QZVBaseRectImageDraw::setTextDrawable(bool on) { d->textDrawable = on; }
bool QZVBaseRectImageDraw::isTextDrawable() { return d->textDrawable; }

void QZVBaseRectImageDraw::setDrawTextMargins(int left, int top, int right, int bottom)
{
    // Stored in 16 bits, so margins have to lie between -32768 and 32767 to survive the
    // conversion.
    d->marginLeft = qint16(left);
    d->marginTop = qint16(top);
    d->marginRight = qint16(right);
    d->marginBottom = qint16(bottom);
    d->later();
}
void QZVBaseRectImageDraw::setDrawTextMargins(const QMargins& m)
{
    setDrawTextMargins(m.left(), m.top(), m.right(), m.bottom());
}
QMargins QZVBaseRectImageDraw::drawTextMargins()
{
    return QMargins(d->marginLeft, d->marginTop, d->marginRight, d->marginBottom);
}

void QZVBaseRectImageDraw::setTextColor(QColor color) { setTextColor(color, color, color, color); }
void QZVBaseRectImageDraw::setTextColor(QColor normal, QColor hover, QColor pressed, QColor disabled)
{
    // The order matches btnState, which drawTextColor() uses directly as the index. No repaint is
    // scheduled, so the new colours appear at the next paint.
    d->textColors[0] = normal;
    d->textColors[1] = hover;
    d->textColors[2] = pressed;
    d->textColors[3] = disabled;
    d->currentColor = normal;
}

QColor QZVBaseRectImageDraw::drawTextColor()
{
    if (!d->btnMode)
        return d->textColors[0];
    const bool focused = d->owner && d->owner->hasFocus();
    // A checked control, or a focused one with focusDraw on, takes the pressed colour whatever
    // btnState says: checked with state 1 gives textColors[2], not the hover colour.
    // drawBackgroundImage() and drawIcon() use the same precedence, which keeps text and images in
    // step.
    if (d->checkState || (d->focusDraw && focused))
        d->currentColor = d->textColors[2];
    else if (d->btnState >= 1 && d->btnState <= 3)
        d->currentColor = d->textColors[d->btnState];
    else
        d->currentColor = d->textColors[0];
    return d->currentColor;
}

void QZVBaseRectImageDraw::setBtnMode(bool on) { d->btnMode = on; }
bool QZVBaseRectImageDraw::isBtnMode() const { return d->btnMode; }
void QZVBaseRectImageDraw::setIconBtnMode(bool on) { d->iconBtnMode = on; }
bool QZVBaseRectImageDraw::IsIconBtnMode() const { return d->iconBtnMode; }
void QZVBaseRectImageDraw::setCheckState(bool on) { d->checkState = on; }
void QZVBaseRectImageDraw::setFocusDraw(bool on) { d->focusDraw = on; }
void QZVBaseRectImageDraw::setWheelEnablePolicy(WheelPolicy policy) { d->wheelPolicy = policy; }
QZVBaseRectImageDraw::WheelPolicy QZVBaseRectImageDraw::getWheelEnablePolicy() { return d->wheelPolicy; }
// Also tells whether paintEvent() will draw, as that needs a background too.
bool QZVBaseRectImageDraw::isCustomDraw() { return d->hasBackground; }
int QZVBaseRectImageDraw::btnState() const { return d->btnState; }

bool QZVBaseRectImageDraw::wheelAllowed() const
{
    switch (d->wheelPolicy) {
    case WheelNever: return false;
    case WheelWithFocus: return d->owner && d->owner->hasFocus();
    // WheelAlways lands here, and so does any value outside the enum.
    default: return true;
    }
}

// Returns true only when this press moved the state to 2 and repainted. Other buttons, a disabled
// owner and a repeated press without a release in between give false.
bool QZVBaseRectImageDraw::mousePressEventDraw(QMouseEvent* e)
{
    if (!d->owner || !e || e->button() != Qt::LeftButton)
        return false;
    if (!d->owner->isEnabled()) {
        d->btnState = 3;
        return false;
    }
    if (d->btnState == 2)
        return false;
    d->btnState = 2;
    d->now();
    return true;
}

void QZVBaseRectImageDraw::mouseReleaseEventDraw(QMouseEvent* e)
{
    if (!d->owner || !e || e->button() != Qt::LeftButton)
        return;
    if (!d->owner->isEnabled()) {
        d->btnState = 3;
        return;
    }
    if (d->btnState == 2) {
        // Goes back to normal, not to hover; state 1 is set only by enterEventDraw().
        d->btnState = 0;
        d->now();
    }
}

void QZVBaseRectImageDraw::enterEventDraw(QEvent*)
{
    if (!d->owner)
        return;
    if (!d->owner->isEnabled()) {
        d->btnState = 3;
        return;
    }
    if (d->btnState != 1) {
        d->btnState = 1;
        d->now();
    }
}

void QZVBaseRectImageDraw::leaveEventDraw(QEvent*)
{
    if (!d->owner)
        return;
    if (!d->owner->isEnabled()) {
        d->btnState = 3;
        return;
    }
    // Only hover is cleared, so a pressed look survives the pointer leaving and ends with the
    // release.
    if (d->btnState == 1) {
        d->btnState = 0;
        d->now();
    }
}

void QZVBaseRectImageDraw::changeEventDraw(QEvent* e)
{
    if (!d->owner || !e || e->type() != QEvent::EnabledChange)
        return;
    // Enabling starts again from normal, which discards any hover or press recorded before the
    // control was disabled.
    d->btnState = d->owner->isEnabled() ? 0 : 3;
}

void QZVBaseRectImageDraw::resetBtnState()
{
    if (d->btnState != 0) {
        d->btnState = 0;
        d->now();
    }
}

// Has to be called from within the owner's own paint event, since it opens a painter on that
// widget. Without a background nothing is drawn, icon and text included. The three steps go from
// back to front and are virtual, so a subclass can replace one and keep the others.
void QZVBaseRectImageDraw::paintEvent(QPaintEvent*)
{
    if (!d->owner || !d->hasBackground)
        return;
    QPainter painter(d->owner);
    drawBackgroundImage(painter);
    drawIcon(painter);
    drawRectText(painter);
}

bool QZVBaseRectImageDraw::drawHaveFocus() { return d->owner && d->owner->hasFocus(); }

void QZVBaseRectImageDraw::drawBackgroundImage(QPainter& painter)
{
    if (!d->owner || !d->hasBackground)
        return;
    const QRect full(0, 0, d->owner->width(), d->owner->height());
    if (!d->btnMode) {
        QBaseImageDraw::drawBtnImageBg(painter, full, d->backgroundImage, true);
        return;
    }
    int s = d->btnState;
    // Shows the pressed segment for checked or focus-drawn controls without touching btnState, so
    // the real mouse state is still there when the check or focus ends.
    if (d->checkState || (d->focusDraw && drawHaveFocus()))
        s = 2;
    if (s < 0 || s > 3) {
        const QRect logical(0, 0, d->backgroundImage.width() / 2, d->backgroundImage.height() / 2);
        QBaseImageDraw::drawImage(painter, logical, logical, d->backgroundImage);
        return;
    }
    // Cuts out the part of the strip for state s, which is then drawn over the whole widget.
    QImage seg = QZVBaseButtonDraw::stateSegment(d->backgroundImage, s);
    QBaseImageDraw::drawBtnImageBg(painter, full, seg, true);
}

// Works out the icon's rectangle, then draws the image inside it. With a 48x48 pixel icon, the
// default rectangle and an owner 40 high: width becomes 48 / 2 = 24, height 24, top (40 - 24) / 2
// = 8 and bottom 31.
void QZVBaseRectImageDraw::drawIcon(QPainter& painter)
{
    if (!d->owner || !d->hasIcon)
        return;
    QImage part = d->iconImage;
    if (d->iconBtnMode) {
        int s = d->btnState;
        if (d->checkState || (d->focusDraw && d->owner->hasFocus()))
            s = 2;
        else if (s < 0 || s > 3)
            s = 0;
        part = QZVBaseButtonDraw::stateSegment(d->iconImage, s);
    }
    // A reference, so the computed values are stored and iconRect() returns real geometry after
    // the first paint.
    QRect& r = d->iconRect;
    // QRect's right edge is inclusive, hence the -1: left 0 and width 24 end at 23.
    if (r.width() == 0)
        r.setRight(r.left() + part.width() / 2 - 1);
    const int height = r.height() > 0 ? r.height() : part.height() / 2;
    if (r.top() == -1)
        r.moveTop((d->owner->height() - height) / 2);
    // Set after moveTop(), which shifts both edges and would otherwise carry the bottom away from
    // the wanted height.
    r.setBottom(r.top() + height - 1);
    // Scaled to twice the logical size to match the ratio set on the next line. The aspect ratio
    // is kept, so the result can be smaller than the rectangle and then sits at its top left.
    QImage scaled = part.scaled(2 * r.width(), 2 * height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(2.0);
    painter.drawImage(r.topLeft(), scaled);
}

void QZVBaseRectImageDraw::drawRectText(QPainter& painter)
{
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    if (!d->owner || d->drawText.isEmpty() || !d->textDrawable)
        return;
    const QFont old = painter.font();
    painter.setFont(d->owner->font());
    painter.setPen(drawTextColor());
    // Built from inclusive corners: an owner 100 wide with margins of 1 runs from 1 to 98, which
    // is 98 pixels for the text.
    const QRect r(QPoint(d->marginLeft, d->marginTop),
                  QPoint(d->owner->width() - 1 - d->marginRight, d->owner->height() - 1 - d->marginBottom));
    painter.drawText(r, int(d->alignment), zvtext::fitted(d->owner->font(), d->drawText, r.width()));
    // The font is put back for whoever uses the painter next; the pen stays at the text colour.
    painter.setFont(old);
}
