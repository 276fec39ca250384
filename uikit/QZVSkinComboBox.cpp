/*
 * Gives a combo box a picture face with its own drop button, and a plain drawn face when there is
 * no custom drawing. Painting, mouse and state events pass through here to two bases: the image
 * drawing helper, which tracks the look, and QComboBox, which keeps its usual behaviour. The paint
 * event picks the way to draw from whether custom drawing is on and whether a line edit is there
 * and visible. The drop button is placed again whenever the box is shown or resized.
 */
#include "QZVSkinComboBox.h"

#include "QZVBaseButton.h"
#include "ZvComboDropButton.h"

#include <QLineEdit>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QWheelEvent>

struct QZVSkinComboBox::Private
{
    ZvComboDropButton drop;
    // Grows by appending, so rules added through faceStyleSheet() stay in force when a background
    // is set.
    QString styleSheet;
};

QZVSkinComboBox::QZVSkinComboBox(QWidget* parent) : QComboBox(parent), QZVBaseRectImageDraw(this), d(new Private) {}

QZVSkinComboBox::~QZVSkinComboBox()
{
    // The button is taken down while this widget is still intact, before the base destructors run.
    d->drop.destroy();
    delete d;
}

// Returns false and leaves the style sheet alone if the picture is not accepted. On success the
// box and its item view are made transparent, since the style's own background would otherwise be
// drawn with the picture.
bool QZVSkinComboBox::applyFaceBackground(const QString& path)
{
    if (!QZVBaseRectImageDraw::setBackgroundImage(path))
        return false;
    d->styleSheet += "QComboBox {background-color:transparent;border:none}";
    d->styleSheet += "QComboBox QAbstractItemView{background-color:transparent;}";
    setStyleSheet(d->styleSheet);
    return true;
}

// Hands out the stored text itself. Editing it changes nothing on screen until the sheet is set on
// the widget again.
QString& QZVSkinComboBox::faceStyleSheet() { return d->styleSheet; }
QString QZVSkinComboBox::assembledStyleSheet() const { return d->styleSheet; }
void QZVSkinComboBox::setBtnMode(bool on) { QZVBaseRectImageDraw::setBtnMode(on); }
bool QZVSkinComboBox::isBtnMode() const { return QZVBaseRectImageDraw::isBtnMode(); }
void QZVSkinComboBox::setIconBtnMode(bool on) { QZVBaseRectImageDraw::setIconBtnMode(on); }
bool QZVSkinComboBox::IsIconBtnMode() const { return QZVBaseRectImageDraw::IsIconBtnMode(); }

QZVBaseButton* QZVSkinComboBox::replaceDropButton(const QString& path, bool keepSize)
{
    QZVBaseButton* button = d->drop.replace(this, path);
    if (!button)
        return nullptr;
    button->show();
    // showPopup is virtual, so a subclass's override runs when the button is clicked.
    connect(button, &QAbstractButton::clicked, this, &QComboBox::showPopup);
    d->drop.setKeepSize(keepSize);
    return button;
}

void QZVSkinComboBox::setBtnMargins(int left, int top, int right, int bottom)
{
    d->drop.setMargins(left, top, right, bottom);
    update();
    // Besides the repaint, tells the parent layout that the size wanted may have changed.
    updateGeometry();
}

void QZVSkinComboBox::setBtnMargins(const QMargins& m) { setBtnMargins(m.left(), m.top(), m.right(), m.bottom()); }

void QZVSkinComboBox::setButtonKeepSize(bool keep)
{
    d->drop.setKeepSize(keep);
    resetBtnLocation();
}

bool QZVSkinComboBox::buttonKeepSize() const { return d->drop.keepSize(); }
QZVBaseButton* QZVSkinComboBox::dropButton() const { return d->drop.button(); }
void QZVSkinComboBox::resetBtnLocation() { d->drop.place(this); }

void QZVSkinComboBox::setShowText(QString text)
{
    setDrawText(text);
    // The tool tip carries the whole text, which helps where the face has to cut it short.
    setToolTip(text);
}

// An invalid colour means no preference; paintPlainFace then picks a face from the lightness of
// the text.
QColor QZVSkinComboBox::plainFaceColor() const { return QColor(); }

void QZVSkinComboBox::paintPlainFace()
{
    // No face picture and the line edit hidden: the style draws the face as a
    // plain drop-down and the box's own text colour is used on a background
    // that differs from it, so the chosen row is always readable.
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    // Makes the style draw a closed drop-down even if the box is editable, as the hidden line edit
    // cannot show the text.
    opt.editable = false;
    opt.currentText = currentText();
    const QColor text = drawTextColor();
    QColor face = plainFaceColor();
    auto apart = [](const QColor& a, const QColor& b) {
        return qAbs(a.lightness() - b.lightness()) >= 96;
    };
    // Without a valid text colour the palette stays as the style set it up. A face that is
    // missing, or less than 96 away in lightness, is replaced: white text (255) gets the dark 0x31
    // face, black text (0) the light 0xF0 one.
    if (text.isValid()) {
        if (!face.isValid() || !apart(face, text))
            face = text.lightness() >= 128 ? QColor(0x31, 0x31, 0x31) : QColor(0xF0, 0xF0, 0xF0);
        // Disabled text lies half way to the face: greyed, still readable.
        const QColor dim((text.red() + face.red()) / 2, (text.green() + face.green()) / 2,
                         (text.blue() + face.blue()) / 2);
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            opt.palette.setColor(g, QPalette::Button, face);
            opt.palette.setColor(g, QPalette::Base, face);
            opt.palette.setColor(g, QPalette::Window, face);
            for (QPalette::ColorRole r : {QPalette::ButtonText, QPalette::Text, QPalette::WindowText,
                                          QPalette::HighlightedText})
                opt.palette.setColor(g, r, g == QPalette::Disabled ? dim : text);
        }
    }
    QStylePainter painter(this);
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    const QFontMetrics fm(font());
    const QRect label = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    // Shortened only after the frame is drawn, because the label's width comes from the style's
    // edit field.
    opt.currentText = fm.elidedText(opt.currentText, Qt::ElideRight, label.width());
    painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

void QZVSkinComboBox::paintEvent(QPaintEvent* e)
{
    if (!isCustomDraw()) {
        QLineEdit* le = lineEdit();
        // A line edit that exists but is hidden cannot show the text, so the box draws it itself.
        if (le && le->isHidden())
            paintPlainFace();
        else
            QComboBox::paintEvent(e);
        return;
    }
    QLineEdit* le = lineEdit();
    // Text is painted by the box only when no visible line edit shows it; otherwise it would
    // appear twice.
    setTextDrawable(le ? le->isHidden() : !isEditable());
    d->drop.keepTextClear(this, this);
    if (isEditable() && le) {
        const QMargins m = drawTextMargins();
        // Moves the line edit only when its x is off the left margin, so a settled one is not
        // moved at every repaint. The corners are inclusive: a box of 120 by 24 with margins 5, 2,
        // 20, 2 puts it from (5, 2) to (99, 21).
        if (le->x() != m.left()) {
            le->setGeometry(
                QRect(QPoint(m.left(), m.top()), QPoint(width() - 1 - m.right(), height() - 1 - m.bottom())));
            editPlaced(le);
        }
    }
    QZVBaseRectImageDraw::paintEvent(e);
}

void QZVSkinComboBox::showEvent(QShowEvent* e)
{
    QComboBox::showEvent(e);
    // Comes after the base call so that the button is placed against the box as shown.
    resetBtnLocation();
}

void QZVSkinComboBox::resizeEvent(QResizeEvent* e)
{
    QComboBox::resizeEvent(e);
    resetBtnLocation();
}

void QZVSkinComboBox::mousePressEvent(QMouseEvent* e)
{
    // With a drop button on an editable box, the press is kept from QComboBox, so it does not open
    // the popup; the button does that. The signal below is sent either way.
    if (!d->drop.button() || !isEditable()) {
        mousePressEventDraw(e);
        QComboBox::mousePressEvent(e);
    }
    emit emitClicked();
}

void QZVSkinComboBox::mouseReleaseEvent(QMouseEvent* e)
{
    mouseReleaseEventDraw(e);
    QComboBox::mouseReleaseEvent(e);
    // Sent only when a line edit exists and is hidden; a box that is not editable has none and
    // sends nothing here.
    if (lineEdit() && lineEdit()->isHidden())
        emit emitShowPopup();
}

void QZVSkinComboBox::enterEvent(QEvent* e)
{
    enterEventDraw(e);
    QComboBox::enterEvent(e);
}

void QZVSkinComboBox::leaveEvent(QEvent* e)
{
    leaveEventDraw(e);
    QComboBox::leaveEvent(e);
}

void QZVSkinComboBox::changeEvent(QEvent* e)
{
    changeEventDraw(e);
    QComboBox::changeEvent(e);
}

void QZVSkinComboBox::wheelEvent(QWheelEvent* e)
{
    if (!wheelAllowed()) {
        // An ignored wheel event goes on to the parent, so a surrounding scroll area can scroll
        // instead of the selection changing.
        e->ignore();
        return;
    }
    QComboBox::wheelEvent(e);
}

#include "moc_QZVSkinComboBox.cpp"
