/*
 * Paints a four-state image button and keeps the state that its events change. Handlers called by
 * the owning widget move btnState between 0 and 3 or flip the timer toggles, and paintEvent turns
 * that state into layers. DrawBackground also picks the text colour, so it has to run before
 * DrawButtonText. Images count as double density, so pixel sizes are halved to get widget units.
 * The badge and the flashing face each have a timer that runs on the owner, which must pass its
 * timer events back here.
 */
#include "QZVBaseButtonDraw.h"
#include "ZvSkinImages.h"

#include "QBaseImageDraw.h"

#include <QAbstractButton>
#include <QFile>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>

// Holds the state behind one button. The owner is borrowed and not deleted here; without one, W()
// and H() give 0 and the repaint helpers do nothing.
struct QZVBaseButtonDraw::Private
{
    QImage faceImage;
    bool hasFace = false;
    QImage iconImage;
    bool hasIcon = false;
    QRect iconRect;
    bool iconBtnMode = false;
    int btnState = 0;
    bool staticState = false;
    bool textRectSet = false;
    QRect textRect;
    QColor currentColor{0, 0, 0};
    int mouseMapX = 0;
    int pressMapY = 0;
    bool gridView = true;
    int tag = 0;
    QColor textColors[4] = {QColor(0, 0, 0), QColor(0, 0, 0), QColor(0, 0, 0), QColor(0, 0, 0)};
    Qt::Alignment alignment = Qt::AlignCenter;
    bool hasFocus = false;
    bool hovered = false;
    QAbstractButton* owner = nullptr;
    int tagPixelSize = 11;
    int itemCount = 0;
    // Built from two inclusive corners, so it is 20 by 20. A left of -1 means flush with the
    // button's right edge, which puts the badge at x 60 on an 80-wide button; a top of -1 means
    // row 0.
    QRect tagRect{QPoint(-1, -1), QPoint(18, 18)};
    QString tagBgImage;
    QString tagBgImage2;
    QColor tagBgColor{255, 120, 0};
    QColor tagBgColor2{255, 120, 0};
    QColor tagTextColor{255, 255, 255};
    QColor tagTextColor2{255, 255, 255};
    int alternateTimerId = 0;
    bool alternateEffect = false;
    int alternateInterval = 0;
    int alternateToggle = 0;
    bool flickerOn = false;
    int flickerTimerId = 0;
    int flickerInterval = 0;
    int flickerToggle = 0;
    bool enterChangesCursor = true;
    int doneSign = 0;
    QVariant userVariant;

    int W() const { return owner ? owner->width() : 0; }
    int H() const { return owner ? owner->height() : 0; }
    void repaintNow() { if (owner) owner->repaint(); }
    void repaintLater() { if (owner) owner->update(); }
    // Zeroes the caller's id, so 0 means no timer and a second stop cannot kill an id that Qt has
    // since given to another timer.
    void stopTimer(int& id)
    {
        if (id && owner)
            owner->killTimer(id);
        id = 0;
    }
};

// Cuts one of four equal columns out of the strip and marks it as double density. A 160-pixel-wide
// strip gives 40-pixel pieces: s = 2 starts at pixel 80 and shows 20 units wide. The drawing
// methods here keep s within 0..3.
QImage QZVBaseButtonDraw::stateSegment(const QImage& strip, int s)
{
    const int sw = strip.width() / 4;
    QImage seg = strip.copy(s * sw, 0, sw, strip.height());
    seg.setDevicePixelRatio(2.0);
    return seg;
}

// Reads the owner's size at once, so the owner must already be constructed. QZVBaseButton meets
// this by naming QPushButton before this class among its bases.
QZVBaseButtonDraw::QZVBaseButtonDraw(QAbstractButton* owner) : d(new Private)
{
    d->owner = owner;
    d->textRect = QRect(0, 0, d->W(), d->H());
}

QZVBaseButtonDraw::~QZVBaseButtonDraw() { delete d; }

// Returns false when the file does not exist, and the old face then stays. An existing file that
// yields a null image still returns true and clears the face.
bool QZVBaseButtonDraw::setButtonImage(QString file, bool gridView)
{
    if (!QFile::exists(file))
        return false;
    QImage image = zvskin::image(file, 2.0);
    setButtonImage(&image, gridView, true);
    return true;
}

void QZVBaseButtonDraw::setButtonImage(QImage* image, bool gridView, bool copy)
{
    // An owned face goes first; a shared one stays when the new image is null.
    if (copy) {
        d->faceImage = QImage();
        d->hasFace = false;
    }
    if (!image || image->isNull())
        return;
    d->faceImage = *image;
    d->faceImage.setDevicePixelRatio(2.0);
    d->hasFace = true;
    // One state of four at double density, hence width / 8 and height / 2: a 160 by 48 strip makes
    // a 20 by 24 button. The resize must precede the textRect line, which reads the new size.
    if (d->owner)
        d->owner->resize(image->width() / 8, image->height() / 2);
    d->gridView = gridView;
    d->textRect = QRect(0, 0, d->W(), d->H());
}

bool QZVBaseButtonDraw::setButtonImage(QImage& image, bool gridView)
{
    setButtonImage(&image, gridView, true);
    return true;
}

QImage* QZVBaseButtonDraw::getButtonImage() { return d->hasFace ? &d->faceImage : nullptr; }
bool QZVBaseButtonDraw::isCustomDraw() { return d->hasFace; }
// Stores the number without a repaint or a range check; DrawBackground and DrawIcon deal with
// values outside 0..3.
void QZVBaseButtonDraw::setBtnState(int state) { d->btnState = state; }
int QZVBaseButtonDraw::getBtnState() { return d->btnState; }
void QZVBaseButtonDraw::setStaticState(bool on) { d->staticState = on; }
void QZVBaseButtonDraw::setGridView(bool on)
{
    d->gridView = on;
    d->repaintLater();
}

void QZVBaseButtonDraw::setTextColor(QColor color) { setTextColor(color, color, color, color); }
void QZVBaseButtonDraw::setTextColor(QColor normal, QColor hover, QColor pressed, QColor disabled)
{
    d->textColors[0] = normal;
    d->textColors[1] = hover;
    d->textColors[2] = pressed;
    d->textColors[3] = disabled;
    // Applies at once, and stays in use for a button without a face, because DrawBackground
    // returns before it picks a per-state colour.
    d->currentColor = normal;
}
void QZVBaseButtonDraw::setTextRect(QRect rect)
{
    d->textRect = rect;
    d->textRectSet = true;
    d->repaintLater();
}
QRect QZVBaseButtonDraw::textRect() { return d->textRect; }
Qt::Alignment QZVBaseButtonDraw::alignment() const { return d->alignment; }
void QZVBaseButtonDraw::setAlignment(Qt::Alignment a) { d->alignment = a; }

bool QZVBaseButtonDraw::setBtnIcon(QString file) { return setBtnIcon(zvskin::image(file, 2.0)); }
bool QZVBaseButtonDraw::setBtnIcon(QImage image)
{
    d->iconImage = image;
    d->iconImage.setDevicePixelRatio(2.0);
    d->hasIcon = true;
    d->repaintLater();
    return true;
}
void QZVBaseButtonDraw::setIconBtnMode(bool on) { d->iconBtnMode = on; }
bool QZVBaseButtonDraw::isIconbtnMode() { return d->iconBtnMode; }
void QZVBaseButtonDraw::setIconRect(QRect rect)
{
    d->iconRect = rect;
    d->repaintLater();
}
QRect QZVBaseButtonDraw::iconRect() const { return d->iconRect; }

void QZVBaseButtonDraw::addItemCount()
{
    ++d->itemCount;
    if (d->alternateEffect && d->owner) {
        // The old timer is stopped first, so each new count gets a full interval before the badge
        // changes its look.
        d->stopTimer(d->alternateTimerId);
        d->alternateTimerId = d->owner->startTimer(d->alternateInterval, Qt::CoarseTimer);
    }
    d->repaintNow();
}
void QZVBaseButtonDraw::resetCount()
{
    d->itemCount = 0;
    d->stopTimer(d->alternateTimerId);
    d->repaintNow();
}
int QZVBaseButtonDraw::itmeCount() { return d->itemCount; }
void QZVBaseButtonDraw::setTagPixelSize(int size) { d->tagPixelSize = size; }
void QZVBaseButtonDraw::setTagRect(QRect rect) { d->tagRect = rect; }
void QZVBaseButtonDraw::setTagBgImage(QString image, QString alternateImage)
{
    d->tagBgImage = image;
    d->tagBgImage2 = alternateImage;
}
void QZVBaseButtonDraw::setTagBgAlternateColor(QColor color, QColor alternate)
{
    d->tagBgColor = color;
    d->tagBgColor2 = alternate;
}
void QZVBaseButtonDraw::setTagTextAlternateColor(QColor color, QColor alternate)
{
    d->tagTextColor = color;
    d->tagTextColor2 = alternate;
}
void QZVBaseButtonDraw::setAlternateEffect(bool on, int intervalMs)
{
    d->alternateEffect = on;
    d->alternateInterval = intervalMs;
}

void QZVBaseButtonDraw::startFlicker(int intervalMs)
{
    d->flickerInterval = intervalMs;
    d->flickerOn = true;
    // Without this a second start would overwrite the id of a running timer, which could then no
    // longer be stopped.
    d->stopTimer(d->flickerTimerId);
    if (d->owner)
        d->flickerTimerId = d->owner->startTimer(intervalMs, Qt::CoarseTimer);
}
void QZVBaseButtonDraw::stopFlicker()
{
    d->flickerOn = false;
    d->stopTimer(d->flickerTimerId);
}
bool QZVBaseButtonDraw::isFlickering() const { return d->flickerOn; }

void QZVBaseButtonDraw::setTag(int tag) { d->tag = tag; }
int QZVBaseButtonDraw::getTag() { return d->tag; }
void QZVBaseButtonDraw::setDoneSign(int sign) { d->doneSign = sign; }
int QZVBaseButtonDraw::getDoneSign() { return d->doneSign; }
void QZVBaseButtonDraw::setEnterIsChangeMouse(bool on) { d->enterChangesCursor = on; }
bool QZVBaseButtonDraw::getEnterIsChangeMouse() { return d->enterChangesCursor; }
int QZVBaseButtonDraw::getMouseMapValue() { return d->mouseMapX; }
int QZVBaseButtonDraw::getPressMapValueY() { return d->pressMapY; }
void QZVBaseButtonDraw::setUserVariant(const QVariant& v) { d->userVariant = v; }
QVariant QZVBaseButtonDraw::getUserVariant() { return d->userVariant; }
QColor QZVBaseButtonDraw::currentDrawColor() { return d->currentColor; }
void QZVBaseButtonDraw::focusInEvent(QFocusEvent*) { d->hasFocus = true; }
void QZVBaseButtonDraw::focusOutEvent(QFocusEvent*) { d->hasFocus = false; }

void QZVBaseButtonDraw::DrawBackground(QPainter& painter)
{
    if (!d->hasFace)
        return;
    int s = d->btnState;
    // A checked button shows the pressed segment whatever btnState says, unless the state is held
    // static.
    if (!d->staticState && d->owner && d->owner->isChecked())
        s = 2;
    // An unknown state draws the whole image unsplit at its own size and leaves the text colour as
    // it was.
    if (s < 0 || s > 3) {
        QBaseImageDraw::drawImage(painter, QRect(0, 0, d->faceImage.width() / 2, d->faceImage.height() / 2),
                                  QRect(0, 0, d->faceImage.width() / 2, d->faceImage.height() / 2), d->faceImage);
        return;
    }
    QImage seg = stateSegment(d->faceImage, s);
    QBaseImageDraw::drawBtnImageBg(painter, QRect(0, 0, d->W(), d->H()), seg, d->gridView);
    d->currentColor = d->textColors[s];
}

// Covers the face from DrawBackground, showing the pressed segment at toggle 0 and the hover
// segment at toggle 1. The text colour still follows the state chosen there.
void QZVBaseButtonDraw::DrawFlicker(QPainter& painter)
{
    if (!d->flickerOn || !d->hasFace)
        return;
    QImage seg = stateSegment(d->faceImage, d->flickerToggle == 1 ? 1 : 2);
    QBaseImageDraw::drawBtnImageBg(painter, QRect(0, 0, d->W(), d->H()), seg, d->gridView);
}

void QZVBaseButtonDraw::DrawButtonText(QPainter& painter)
{
    if (!d->owner || d->owner->text().isEmpty())
        return;
    const QFont old = painter.font();
    painter.setFont(d->owner->font());
    painter.setPen(currentDrawColor());
    const QFontMetrics fm(d->owner->font());
    if (d->textRectSet) {
        // r is a reference, so a zero width or height is filled in once and then kept. With W 100
        // and an icon over 0..19, a text rect starting at 20 gets width 80 and ends at 99.
        QRect& r = d->textRect;
        if (r.width() == 0)
            r.setWidth(d->W() - (d->iconRect.right() + 1));
        if (r.height() == 0)
            r.setBottom(d->H() - 1);
        painter.drawText(r, int(d->alignment), fm.elidedText(d->owner->text(), Qt::ElideRight, r.width()));
    } else {
        painter.drawText(QRect(0, 0, d->W(), d->H()), int(d->alignment),
                         fm.elidedText(d->owner->text(), Qt::ElideRight, d->W()));
    }
    painter.setFont(old);
}

void QZVBaseButtonDraw::DrawFocus(QPainter&) {}

void QZVBaseButtonDraw::DrawIcon(QPainter& painter)
{
    if (!d->hasIcon || d->iconImage.isNull())
        return;
    QImage img = d->iconImage;
    // In this mode the icon is a four-state strip like the face; otherwise one picture serves
    // every state. An unknown state falls back to the normal segment here.
    if (d->iconBtnMode) {
        int s = d->btnState;
        if (!d->staticState && d->owner && d->owner->isChecked())
            s = 2;
        else if (s < 0 || s > 3)
            s = 0;
        img = stateSegment(d->iconImage, s);
    }
    // A missing size comes from half the pixel size, and a left or top of -1 means centred. The
    // result is stored back, so iconRect() then reports the real place. A 64-pixel icon with left
    // -1 in a 100-wide button gets width 32 and left 34.
    QRect& r = d->iconRect;
    const int width = r.width() > 0 ? r.width() : img.width() / 2;
    const int height = r.height() > 0 ? r.height() : img.height() / 2;
    int left = r.left() == -1 ? (d->W() - width) / 2 : r.left();
    int top = r.top() == -1 ? (d->H() - height) / 2 : r.top();
    r = QRect(left, top, width, height);
    // Scaled to twice the target because the ratio of 2 halves it again when drawn.
    QImage scaled = img.scaled(2 * width, 2 * height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(2.0);
    painter.drawImage(QPoint(left, top), scaled);
}

void QZVBaseButtonDraw::DrawDigitalTag(QPainter& painter)
{
    if (d->itemCount <= 0)
        return;
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRect& t = d->tagRect;
    QRect badge(t.left() == -1 ? d->W() - t.width() : t.left(), t.top() == -1 ? 0 : t.top(), t.width(),
                t.height());
    const bool alt = d->alternateEffect && d->alternateToggle == 1;
    // Naming either picture switches the ellipse off. If the chosen one loads as null, the badge
    // shows its number without a background.
    if (!d->tagBgImage.isEmpty() || !d->tagBgImage2.isEmpty()) {
        QImage bg = zvskin::image(alt ? d->tagBgImage2 : d->tagBgImage, 2.0);
        if (!bg.isNull()) {
            QBaseImageDraw::drawImage(painter, badge, QRect(0, 0, bg.width() / 2, bg.height() / 2), bg);
        }
    } else {
        const QColor c = alt ? d->tagBgColor2 : d->tagBgColor;
        painter.setPen(QPen(c, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.setBrush(c);
        painter.drawEllipse(badge);
    }
    QString text;
    int px = d->tagPixelSize;
    if (d->itemCount < 100) {
        text = QString::number(d->itemCount);
    } else {
        text = QStringLiteral("99+");
        // The longer "99+" is set two pixels smaller, so 11 becomes 9. The max below keeps the
        // size above 0, as setPixelSize requires.
        px -= 2;
    }
    QFont f = painter.font();
    f.setFamily(QStringLiteral("Tahoma"));
    f.setPixelSize(std::max(1, px));
    painter.setFont(f);
    painter.setPen(alt ? d->tagTextColor2 : d->tagTextColor);
    painter.drawText(badge, Qt::AlignCenter, text);
}

// Returns true when an enabled button takes a left press. The press offset is measured from the
// owner's top-left corner and recorded even if the button turns out to be disabled.
bool QZVBaseButtonDraw::mousePressEvent(QMouseEvent* e)
{
    if (!e || !d->owner || e->button() != Qt::LeftButton)
        return false;
    const QPoint rel = e->globalPos() - d->owner->mapToGlobal(QPoint(0, 0));
    d->mouseMapX = rel.x();
    d->pressMapY = rel.y();
    if (!d->owner->isEnabled()) {
        d->btnState = 3;
        return false;
    }
    const bool changed = d->btnState != 2;
    d->btnState = 2;
    // repaint() draws immediately, so btnState has to be stored before this call.
    if (changed)
        d->repaintNow();
    return true;
}

bool QZVBaseButtonDraw::mouseReleaseEvent(QMouseEvent* e)
{
    if (!e || !d->owner || e->button() != Qt::LeftButton || d->staticState)
        return false;
    if (!d->owner->isEnabled()) {
        d->btnState = 3;
        return false;
    }
    // Leaves a state other than pressed alone. A checked button goes to hover, an unchecked one to
    // normal.
    if (d->btnState == 2) {
        d->btnState = d->owner->isChecked() ? 1 : 0;
        d->repaintNow();
    }
    return true;
}

bool QZVBaseButtonDraw::mouseMoveEvent(QMouseEvent*) { return d->btnState == 2; }

void QZVBaseButtonDraw::enterEvent(QEvent*)
{
    if (d->staticState || !d->owner)
        return;
    if (!d->owner->isEnabled()) {
        d->btnState = 3;
        return;
    }
    d->hovered = true;
    if (d->btnState != 1) {
        d->btnState = 1;
        d->repaintNow();
    }
}

void QZVBaseButtonDraw::leaveEvent(QEvent*)
{
    if (d->staticState || !d->owner)
        return;
    if (!d->owner->isEnabled()) {
        d->btnState = 3;
        return;
    }
    d->hovered = false;
    // Leaves the pressed state untouched, so a button that the pointer leaves while pressed keeps
    // its look until the release.
    if (d->btnState == 1) {
        d->btnState = 0;
        d->repaintNow();
    }
}

void QZVBaseButtonDraw::changeEvent(QEvent* e)
{
    if (!e || d->staticState || !d->owner || e->type() != QEvent::EnabledChange)
        return;
    d->btnState = d->owner->isEnabled() ? 0 : 3;
}

void QZVBaseButtonDraw::timerEvent(QTimerEvent* e)
{
    if (!e)
        return;
    // The test against 0 keeps a stopped timer, whose id is 0, from matching.
    if (e->timerId() != 0 && e->timerId() == d->alternateTimerId) {
        d->alternateToggle = d->alternateToggle ? 0 : 1;
        d->repaintLater();
    } else if (e->timerId() != 0 && e->timerId() == d->flickerTimerId) {
        d->flickerToggle = d->flickerToggle ? 0 : 1;
        d->repaintLater();
    }
}

// Draws the layers from back to front. The flashing face must cover the normal one but not the
// text, and the badge comes last because it leaves the painter's font, pen and brush changed.
void QZVBaseButtonDraw::paintEvent(QPaintEvent*)
{
    if (!d->owner)
        return;
    QPainter painter(d->owner);
    DrawBackground(painter);
    DrawFlicker(painter);
    DrawButtonText(painter);
    DrawFocus(painter);
    DrawIcon(painter);
    DrawDigitalTag(painter);
}
