/*
 * Builds the integer and the double spin box from one macro body, so that both behave alike: a
 * face drawn by QZVBaseRectImageDraw, optional image buttons, and special key and wheel handling.
 * Each box leaves its button work to a Private that inherits ZvSpinButtons. A press on an image
 * button reaches pressBtn(), which starts a timer on the box; timerEvent() hands the ticks to
 * repeatStep(), and releseBtn() stops the timer. Resize and show events place the buttons through
 * resetBtnLocation(). Setting images or margins does not move the buttons itself, so on a visible
 * box resetBtnLocation() has to follow.
 */
#include "QZVSpinBox.h"

#include "QZVBaseButton.h"
#include "QZVSpinButtons.h"

#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimerEvent>


// Deriving instead of naming the helper in the class keeps ZvSpinButtons out of the public header.
// The repeat runs on a 100 ms timer, and tick() allows a step only once repeatCount exceeds 5. The
// first six ticks see 0 to 5 and do nothing, the seventh sees 6 and steps, so a held button starts
// repeating after about 700 ms and then steps about every 100 ms. A short click ends before that
// and steps once, through the clicked signal. Letting go over the button after a long hold adds
// that clicked step too.
struct QZVSpinBox::Private : ZvSpinButtons {};
// A second type is needed because each class declares its own nested Private. The destructor
// deletes d through this exact type, which matters because ZvSpinButtons has no virtual
// destructor.
struct QZVDoubleSpinBox::Private : ZvSpinButtons {};

// Q_OBJECT classes cannot be templates, hence a macro. Its body takes block comments only, since
// // would swallow the joined lines. The destructor kills the timer and deletes the buttons while
// d still exists. In keyPressEvent(), with the range 0 to 99 and the text 99, typing 5 would give
// 995, which the base refuses; the unchanged text reveals that, so everything is selected and the
// key is sent again, leaving 5. Selected text is exempt because typing replaces it anyway.
// paintEvent() skips the standard painting once an up button exists, so the native arrows do not
// appear beside the images.
#define ZV_SPIN_COMMON(Class, Base, Sheet)                                                          \
    Class::Class(QWidget* parent) : Base(parent), QZVBaseRectImageDraw(this), d(new Private)       \
    {                                                                                               \
        setAcceptDrops(false);                                                                      \
        setAttribute(Qt::WA_MacShowFocusRect, false);                                              \
    }                                                                                               \
    Class::~Class()                                                                                 \
    {                                                                                               \
        d->stopRepeat(this);                                                                        \
        d->deleteButtons();                                                                         \
        delete d;                                                                                   \
    }                                                                                               \
    void Class::setBackgroundImage(QString file)                                                    \
    {                                                                                               \
        if (QZVBaseRectImageDraw::setBackgroundImage(file))                                         \
            setStyleSheet(Sheet);                                                                   \
    }                                                                                               \
    void Class::setUpAndDownBtnImage(QString up, QString down, bool fixedSize)                      \
    {                                                                                               \
        d->setImages(this, up, down, fixedSize);                                                    \
        update();                                                                                   \
    }                                                                                               \
    void Class::setBtnMargins(int l, int t, int r, int b)                                          \
    {                                                                                               \
        d->setMargins(l, t, r, b);                                                                  \
        update();                                                                                   \
        updateGeometry();                                                                           \
    }                                                                                               \
    void Class::setBtnMargins(const QMargins& m) { setBtnMargins(m.left(), m.top(), m.right(), m.bottom()); } \
    void Class::setTextMargins(int l, int t, int r, int b)                                         \
    {                                                                                               \
        if (lineEdit())                                                                             \
            lineEdit()->setTextMargins(l, t, r, b);                                                 \
    }                                                                                               \
    void Class::setBtnMode(bool on)                                                                 \
    {                                                                                               \
        QZVBaseRectImageDraw::setBtnMode(on);                                                       \
        setFocusDraw(on);                                                                           \
    }                                                                                               \
    void Class::resetBtnLocation() { d->place(this); }                                             \
    QZVBaseButton* Class::upButton() const { return d->upButton; }                                  \
    QZVBaseButton* Class::downButton() const { return d->downButton; }                              \
    void Class::pressBtn() { d->startRepeat(this, sender()); }                                      \
    void Class::releseBtn() { d->stopRepeat(this); }                                                \
    void Class::timerEvent(QTimerEvent* e)                                                          \
    {                                                                                               \
        Base::timerEvent(e);                                                                        \
        d->repeatStep(this, e);                                                                     \
    }                                                                                               \
    void Class::wheelEvent(QWheelEvent* e)                                                          \
    {                                                                                               \
        if (!wheelAllowed())                                                                        \
            return;                                                                                 \
        QAbstractSpinBox::wheelEvent(e);                                                            \
    }                                                                                               \
    void Class::keyPressEvent(QKeyEvent* e)                                                         \
    {                                                                                               \
        QLineEdit* le = lineEdit();                                                                 \
        const QString typed = e->text();                                                            \
        const bool retype = typed.size() == 1 && typed[0].isDigit() && le && !le->hasSelectedText() && \
                            !isReadOnly() &&                                                        \
                            !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));            \
        const QString before = text();                                                              \
        Base::keyPressEvent(e);                                                                     \
        if (retype && text() == before) {                                                           \
            /* A digit the full number refused starts a new number. */                             \
            selectAll();                                                                            \
            QKeyEvent again(e->type(), e->key(), e->modifiers(), typed);                            \
            Base::keyPressEvent(&again);                                                            \
        }                                                                                           \
    }                                                                                               \
    void Class::focusInEvent(QFocusEvent* e)                                                        \
    {                                                                                               \
        Base::focusInEvent(e);                                                                      \
        emit emitStartEditing();                                                                    \
    }                                                                                               \
    void Class::focusOutEvent(QFocusEvent* e) { Base::focusOutEvent(e); }                          \
    void Class::paintEvent(QPaintEvent* e)                                                          \
    {                                                                                               \
        QZVBaseRectImageDraw::paintEvent(e);                                                        \
        if (!d->upButton)                                                                           \
            QAbstractSpinBox::paintEvent(e);                                                        \
    }                                                                                               \
    void Class::resizeEvent(QResizeEvent* e)                                                        \
    {                                                                                               \
        Base::resizeEvent(e);                                                                       \
        resetBtnLocation();                                                                         \
    }                                                                                               \
    void Class::showEvent(QShowEvent* e)                                                            \
    {                                                                                               \
        Base::showEvent(e);                                                                         \
        resetBtnLocation();                                                                         \
    }

// The sheet removes the standard background and border, which would otherwise be painted over the
// face that paintEvent() draws first. setBackgroundImage() applies it only when the drawing base
// accepted the image, and it replaces a sheet set on the box earlier. The type selector is matched
// against class names at run time: renaming QZVSpinBox means changing the string as well, while
// QDoubleSpinBox also matches the class derived from it. No semicolon follows, because the macro
// expands to complete function definitions.
ZV_SPIN_COMMON(QZVSpinBox, QSpinBox, "QZVSpinBox {background-color:transparent;border:none}")
ZV_SPIN_COMMON(QZVDoubleSpinBox, QDoubleSpinBox, "QDoubleSpinBox {background-color:transparent;border:none}")

void QZVSpinBox::changeEvent(QEvent* e)
{
    // This override stands outside the macro because QZVSpinBox alone declares it; adding it to
    // the macro would need the declaration in QZVDoubleSpinBox too. The drawing base gets the
    // event first, before Qt reacts to the change.
    changeEventDraw(e);
    // The Qt base must still receive the event: QAbstractSpinBox uses it to end its own key and
    // mouse spinning when the box is disabled or its window loses activation.
    QSpinBox::changeEvent(e);
}

#include "moc_QZVSpinBox.cpp"
