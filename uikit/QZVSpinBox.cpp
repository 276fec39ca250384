#include "QZVSpinBox.h"

#include "QZVBaseButton.h"

#include <QFile>
#include <QLineEdit>
#include <QTimerEvent>

namespace {
// State and behaviour shared by the two spin boxes.
struct SpinParts
{
    QZVBaseButton* upButton = nullptr;
    QZVBaseButton* downButton = nullptr;
    qint16 left = -1, top = 0, right = 0, bottom = 0;
    bool fixedButtonSize = true;
    int repeatTimerId = 0;
    bool repeatUp = true;
    int repeatCount = 0;

    void deleteButtons()
    {
        delete upButton;
        delete downButton;
        upButton = nullptr;
        downButton = nullptr;
    }

    template <typename Box>
    void setImages(Box* box, const QString& upImage, const QString& downImage, bool fixedSize)
    {
        stopRepeat(box);
        deleteButtons();
        if (!QFile::exists(upImage))
            return;
        upButton = new QZVBaseButton(box);
        downButton = new QZVBaseButton(box);
        upButton->setButtonImage(upImage, true);
        downButton->setButtonImage(downImage, true);
        for (QZVBaseButton* b : {upButton, downButton}) {
            b->setFocusPolicy(Qt::NoFocus);
            b->show();
            QObject::connect(b, SIGNAL(pressed()), box, SLOT(pressBtn()));
            QObject::connect(b, SIGNAL(released()), box, SLOT(releseBtn()));
        }
        fixedButtonSize = fixedSize;
        QObject::connect(upButton, &QAbstractButton::clicked, box, &Box::stepUp);
        QObject::connect(downButton, &QAbstractButton::clicked, box, &Box::stepDown);
    }

    void place(QWidget* box)
    {
        if (!upButton || !downButton)
            return;
        const int W = box->width(), H = box->height();
        if (left < 0)
            left = qint16(W - upButton->width() - right);
        if (fixedButtonSize) {
            upButton->move(left, top);
            downButton->move(left, H - bottom - downButton->height());
        } else {
            const int upH = (H - top - bottom) / 2;
            upButton->setGeometry(left, top, W - left - right, upH);
            downButton->setGeometry(left, H - bottom - upH, upButton->width(), H - top - bottom - upH);
        }
    }

    void startRepeat(QObject* box, QObject* sender)
    {
        if (!upButton)
            return;
        // A second press never leaves the first timer running.
        stopRepeat(box);
        repeatUp = sender == upButton;
        repeatCount = 0;
        repeatTimerId = box->startTimer(100, Qt::CoarseTimer);
    }

    void stopRepeat(QObject* box)
    {
        if (repeatTimerId)
            box->killTimer(repeatTimerId);
        repeatTimerId = 0;
    }

    // True when the tick should step.
    bool tick(QTimerEvent* e)
    {
        if (!e || e->timerId() != repeatTimerId || !repeatTimerId)
            return false;
        const bool step = repeatCount > 5;
        ++repeatCount;
        return step;
    }
};
} // namespace

struct QZVSpinBox::Private : SpinParts {};
struct QZVDoubleSpinBox::Private : SpinParts {};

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
        d->left = qint16(l);                                                                        \
        d->top = qint16(t);                                                                         \
        d->right = qint16(r);                                                                       \
        d->bottom = qint16(b);                                                                      \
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
        if (d->tick(e)) {                                                                           \
            if (d->repeatUp)                                                                        \
                stepUp();                                                                           \
            else                                                                                    \
                stepDown();                                                                         \
        }                                                                                           \
    }                                                                                               \
    void Class::wheelEvent(QWheelEvent* e)                                                          \
    {                                                                                               \
        if (!wheelAllowed())                                                                        \
            return;                                                                                 \
        QAbstractSpinBox::wheelEvent(e);                                                            \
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

ZV_SPIN_COMMON(QZVSpinBox, QSpinBox, "QZVSpinBox {background-color:transparent;border:none}")
ZV_SPIN_COMMON(QZVDoubleSpinBox, QDoubleSpinBox, "QDoubleSpinBox {background-color:transparent;border:none}")

void QZVSpinBox::changeEvent(QEvent* e)
{
    changeEventDraw(e);
    QSpinBox::changeEvent(e);
}
