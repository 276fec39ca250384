/*
 * Draws a check box or radio button on behalf of a button widget that it refers to but does not
 * own. Setting the check images fixes the check rectangle and places the text to its right;
 * painting then draws check image, icon and text in that order. Images hold two pixels per logical
 * unit, so their sizes are halved for layout. A text rectangle without a width is a deliberate
 * state meaning "up to the owner's edge", which sizing, painting and tool tip handling all resolve
 * through textArea() or rely on.
 */
#include "QZVBaseBoxDraw.h"
#include "ZvSkinImages.h"

#include "QBaseImageDraw.h"
#include "ZvTextFit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QFontMetrics>
#include <QLayout>
#include <QPainter>

using zvtext::wholeWidth;

struct QZVBaseBoxDraw::Private
{
    QImage checkedImage;
    QImage uncheckedImage;
    QImage partialImage;
    bool hasImages = false;
    QImage iconImage;
    bool hasIcon = false;
    // A zero width or height is filled in from the icon when it is first drawn.
    QRect iconRect;
    QRect checkRect;
    // A width or height of zero or less means unset; textArea() resolves it against the owner's
    // current size.
    QRect textRect;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QAbstractButton* owner = nullptr;
    enumBoxType boxType = CheckBoxType;
    // True when each check image holds two pictures side by side: enabled on the left, disabled on
    // the right.
    bool twoStates = true;
    QVariant data;
    bool bgFillMode = false;
    QString autoTip; // the tool tip fitText() set, if any
};

QZVBaseBoxDraw::QZVBaseBoxDraw(QAbstractButton* owner, enumBoxType type) : d(new Private)
{
    d->owner = owner;
    d->boxType = type;
}

QZVBaseBoxDraw::~QZVBaseBoxDraw() { delete d; }

void QZVBaseBoxDraw::setCheckImage(QImage* checkedImage, QImage* uncheckedImage, QImage* partialImage, bool,
                                   bool twoStates, bool)
{
    // Old images are cleared before the check, so passing null for the checked or unchecked image
    // switches custom drawing off.
    d->checkedImage = QImage();
    d->uncheckedImage = QImage();
    d->partialImage = QImage();
    d->hasImages = false;
    if (!checkedImage || !uncheckedImage)
        return;
    d->checkedImage = *checkedImage;
    d->uncheckedImage = *uncheckedImage;
    d->partialImage = partialImage ? *partialImage : QImage();
    d->checkedImage.setDevicePixelRatio(2.0);
    d->uncheckedImage.setDevicePixelRatio(2.0);
    d->partialImage.setDevicePixelRatio(2.0);
    d->hasImages = true;
    d->twoStates = twoStates;
    const int PW = d->checkedImage.width(), PH = d->checkedImage.height();
    // A 64 by 32 image with two states gives 32 pixels per picture and thus a 16 by 16 rectangle;
    // QRect's corner is inclusive, hence the -1.
    d->checkRect = QRect(QPoint(0, 0), QPoint((PW / (twoStates ? 2 : 1)) / 2 - 1, PH / 2 - 1));
    // The owner only grows here, and only in height; a taller one is left as it is.
    if (d->owner && d->owner->height() < d->checkRect.height())
        d->owner->resize(d->owner->width(), d->checkRect.height());
    const int cw = d->checkRect.width();
    // The right edge is set one less than the left, giving width 0, which is the unset state. With
    // a check width of 16, the text starts at 21, after a gap of 5.
    d->textRect = QRect(QPoint(cw + 5, d->textRect.top()), QPoint(cw + 4, d->textRect.bottom()));
    if (d->owner)
        d->owner->update();
}

void QZVBaseBoxDraw::setCheckImage(QString checkedImage, QString uncheckedImage, QString partialImage, bool,
                                   bool twoStates)
{
    // Only the checked image's file is tested. If it is absent, the images set earlier stay in
    // use.
    if (!QFile::exists(checkedImage))
        return;
    QImage checked = zvskin::image(checkedImage, 2.0);
    QImage unchecked = zvskin::image(uncheckedImage, 2.0);
    QImage partial;
    if (!partialImage.isEmpty())
        partial = zvskin::image(partialImage, 2.0);
    setCheckImage(&checked, &unchecked, &partial, false, twoStates, true);
}

bool QZVBaseBoxDraw::isCustomDraw() { return d->hasImages && !d->checkedImage.isNull(); }

bool QZVBaseBoxDraw::setBtnIcon(QString file)
{
    if (QFile::exists(file)) {
        d->iconImage = zvskin::image(file, 2.0);
        d->hasIcon = !d->iconImage.isNull();
    }
    return false;
}

void QZVBaseBoxDraw::setIconRect(QRect rect) { d->iconRect = rect; }
void QZVBaseBoxDraw::setTextRect(QRect rect) { d->textRect = rect; }
QRect QZVBaseBoxDraw::textRect() const { return d->textRect; }
QRect QZVBaseBoxDraw::checkRect() const { return d->checkRect; }
Qt::Alignment QZVBaseBoxDraw::alignment() const { return d->alignment; }
void QZVBaseBoxDraw::setAlignment(Qt::Alignment a) { d->alignment = a; }
void QZVBaseBoxDraw::setData(const QVariant& v) { d->data = v; }
QVariant QZVBaseBoxDraw::getData() { return d->data; }
void QZVBaseBoxDraw::setBgFillMode(bool on) { d->bgFillMode = on; }

// Resizes the owner to check image, gap and text: a 16 wide check and 40 wide text give 61.
void QZVBaseBoxDraw::adjustSize()
{
    if (!d->owner)
        return;
    const QFontMetrics fm(d->owner->font());
    const QString text = d->owner->text();
    int width = d->checkRect.width();
    if (!text.isEmpty())
        width += wholeWidth(d->owner->font(), text) + 5;
    const int height = std::max(d->checkRect.height(), fm.height());
    d->owner->resize(width, height);
    // Makes the text width unset again, so the text area follows the new size: from 21 to 60,
    // exactly the 40 needed.
    d->textRect.setRight(d->textRect.left() - 1);
}

// Must run inside the owner's own paint event, since it opens a painter on that widget.
void QZVBaseBoxDraw::paintEvent(QPaintEvent*)
{
    if (!d->owner)
        return;
    QPainter painter(d->owner);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    DrawCheckImage(painter);
    DrawIconImage(painter);
    DrawCheckText(painter);
}

void QZVBaseBoxDraw::DrawCheckImage(QPainter& painter)
{
    if (!d->hasImages || !d->owner)
        return;
    QRect r = d->checkRect;
    // A rectangle at the top is centred vertically at draw time, so it follows the owner's height:
    // 16 in 24 starts at 4.
    if (r.top() < 1)
        r.moveTop((d->owner->height() - r.height()) / 2);
    QImage* img = &d->checkedImage;
    if (d->boxType == RadioButtonType) {
        img = d->owner->isChecked() ? &d->checkedImage : &d->uncheckedImage;
    } else if (d->boxType == CheckBoxType) {
        auto* box = qobject_cast<QCheckBox*>(d->owner);
        // Only a QCheckBox can report a partial state; other buttons fall back to checked or
        // unchecked.
        Qt::CheckState state = box ? box->checkState() : (d->owner->isChecked() ? Qt::Checked : Qt::Unchecked);
        if (state == Qt::Unchecked)
            img = &d->uncheckedImage;
        else if (state == Qt::PartiallyChecked)
            img = &d->partialImage;
    }
    // A partial state without its own image draws nothing.
    if (img->isNull())
        return;
    const int PW = img->width(), PH = img->height();
    QRect src(0, 0, PW, PH); // image pixels
    // Picks the half that matches the enabled state; without two states the whole image is used
    // for both.
    if (d->twoStates)
        src = d->owner->isEnabled() ? QRect(0, 0, PW / 2, PH) : QRect(PW / 2, 0, PW / 2, PH);
    QImage part = img->copy(src);
    part.setDevicePixelRatio(2.0);
    if (d->bgFillMode)
        QBaseImageDraw::drawBtnImageBg(painter, QRect(0, 0, d->owner->width(), d->owner->height()), part, true);
    else
        painter.drawImage(QRectF(r.left(), r.top(), r.width(), r.height()), part,
                          QRectF(0, 0, part.width(), part.height()));
}

void QZVBaseBoxDraw::DrawIconImage(QPainter& painter)
{
    if (!d->hasIcon)
        return;
    const int PW = d->iconImage.width(), PH = d->iconImage.height();
    // The size derived here is stored, so later icons are drawn in it too until setIconRect() is
    // called again.
    if (d->iconRect.width() == 0)
        d->iconRect.setRight(d->iconRect.left() + PW / 2 - 1);
    if (d->iconRect.height() == 0)
        d->iconRect.setBottom(d->iconRect.top() + PH / 2 - 1);
    QBaseImageDraw::drawImage(painter, d->iconRect, QRect(0, 0, PW / 2, PH / 2), d->iconImage);
}

void QZVBaseBoxDraw::DrawCheckText(QPainter& painter)
{
    if (!d->owner || d->owner->text().isEmpty())
        return;
    const QFont old = painter.font();
    painter.setFont(d->owner->font());
    // The widget's palette follows its state, so a disabled box gets the disabled text colour.
    painter.setPen(d->owner->palette().color(QPalette::WindowText));
    const QRect r = textArea();
    painter.drawText(r, int(d->alignment), zvtext::fitted(d->owner->font(), d->owner->text(), r.width()));
    painter.setFont(old);
}

QRect QZVBaseBoxDraw::textArea() const
{
    QRect r = d->textRect;
    if (!d->owner)
        return r;
    // An unset width or height runs to the box's edge, whatever size it has now.
    if (r.width() <= 0)
        r.setRight(d->owner->width() - 1);
    if (r.height() <= 0)
        r.setBottom(d->owner->height() - 1);
    return r;
}

// Returns an invalid size without an owner. The text is measured from the text rectangle's left
// edge, with one spare pixel: left 21 and text 40 give 62.
QSize QZVBaseBoxDraw::boxSizeHint() const
{
    if (!d->owner)
        return QSize();
    const QFontMetrics fm(d->owner->font());
    const QString text = d->owner->text();
    int width = d->checkRect.width();
    if (!text.isEmpty())
        width = qMax(width, d->textRect.left() + wholeWidth(d->owner->font(), text) + 1);
    return QSize(width, qMax(d->checkRect.height(), fm.height()));
}

// First tries to make room for the text, then decides from the resulting width whether a tool tip
// is needed. It can be called repeatedly, because it recognises the tip it set itself.
void QZVBaseBoxDraw::fitText()
{
    QAbstractButton* w = d->owner;
    if (!w || !isCustomDraw())
        return;
    const QString text = w->text();
    // Empty text still goes on when an earlier tip has to be taken back.
    if (text.isEmpty() && d->autoTip.isEmpty())
        return; // a bare check image keeps its size
    const int advance = wholeWidth(w->font(), text);
    QWidget* parent = w->parentWidget();
    const bool laidOut = parent && parent->layout() && parent->layout()->indexOf(w) >= 0;
    const bool fixedWidth = w->minimumWidth() == w->maximumWidth();
    // A box sized to its check image alone shows no text by design.
    const bool imageOnly = textArea().width() <= 0;
    // An explicit text width also rules out widening, because a larger box would not enlarge the
    // text area.
    if (!laidOut && !fixedWidth && !imageOnly && d->textRect.width() <= 0 && advance > textArea().width()) {
        int width = d->textRect.left() + advance + 1;
        // With text left 21 and advance 80 the box wants 102; at x = 10 in a parent 100 wide it
        // gets 90, leaving 69 for the text, so the tip is set below.
        if (parent && !w->isWindow() && parent->width() > w->x())
            width = qMin(width, parent->width() - w->x());
        if (width > w->width())
            w->resize(width, w->height());
    }
    const bool cut = !imageOnly && advance > textArea().width();
    // A tip set by someone else is left alone; only an empty one or our own is replaced.
    if (cut && (w->toolTip().isEmpty() || w->toolTip() == d->autoTip)) {
        d->autoTip = text;
        w->setToolTip(text);
    } else if (!cut && !d->autoTip.isEmpty()) {
        // If the tip was changed in the meantime it stays, and only the memory of ours is dropped.
        if (w->toolTip() == d->autoTip)
            w->setToolTip(QString());
        d->autoTip.clear();
    }
}
