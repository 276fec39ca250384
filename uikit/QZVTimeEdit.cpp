#include "QZVTimeEdit.h"

#include "QZVSpinButtons.h"

#include <QLineEdit>

struct QZVDateTimeEdit::Private : ZvSpinButtons {};

QZVDateTimeEdit::QZVDateTimeEdit(QWidget* parent) : QDateTimeEdit(parent), QZVBaseRectImageDraw(this), d(new Private)
{
    init();
}

QZVDateTimeEdit::QZVDateTimeEdit(const QVariant& value, QVariant::Type type, QWidget* parent)
    : QDateTimeEdit(parent), QZVBaseRectImageDraw(this), d(new Private)
{
    // Like Qt's own time and date edits: the sections follow the type.
    if (type == QVariant::Time) {
        setDisplayFormat(locale().timeFormat(QLocale::ShortFormat));
        setTime(value.toTime());
    } else if (type == QVariant::Date) {
        setDisplayFormat(locale().dateFormat(QLocale::ShortFormat));
        setDate(value.toDate());
    } else {
        setDateTime(value.toDateTime());
    }
    init();
}

void QZVDateTimeEdit::init()
{
    setAcceptDrops(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    connect(lineEdit(), &QLineEdit::textEdited, this, &QZVDateTimeEdit::emitTimeEdited);
}

QZVDateTimeEdit::~QZVDateTimeEdit()
{
    d->stopRepeat(this);
    d->deleteButtons();
    delete d;
}

void QZVDateTimeEdit::setBackgroundImage(QString path)
{
    if (QZVBaseRectImageDraw::setBackgroundImage(path))
        setStyleSheet("QDateTimeEdit {background-color:transparent;border:none}");
}

void QZVDateTimeEdit::setUpAndDownBtnImage(QString up, QString down, bool fixedSize)
{
    d->setImages(this, up, down, fixedSize);
    update();
}

void QZVDateTimeEdit::setBtnMargins(int left, int top, int right, int bottom)
{
    d->setMargins(left, top, right, bottom);
    update();
    updateGeometry();
}

void QZVDateTimeEdit::setBtnMargins(const QMargins& m) { setBtnMargins(m.left(), m.top(), m.right(), m.bottom()); }

void QZVDateTimeEdit::setTextMargins(int left, int top, int right, int bottom)
{
    if (lineEdit())
        lineEdit()->setTextMargins(left, top, right, bottom);
}

void QZVDateTimeEdit::setTextMargins(const QMargins& m) { setTextMargins(m.left(), m.top(), m.right(), m.bottom()); }

void QZVDateTimeEdit::setBtnMode(bool on)
{
    QZVBaseRectImageDraw::setBtnMode(on);
    setFocusDraw(on);
}

void QZVDateTimeEdit::resetBtnLocation() { d->place(this); }
QZVBaseButton* QZVDateTimeEdit::upButton() const { return d->upButton; }
QZVBaseButton* QZVDateTimeEdit::downButton() const { return d->downButton; }

void QZVDateTimeEdit::stepBy(int steps)
{
    QDateTimeEdit::stepBy(steps);
    emit emitTimeEdited(text());
}

void QZVDateTimeEdit::pressBtn() { d->startRepeat(this, sender()); }
void QZVDateTimeEdit::releseBtn() { d->stopRepeat(this); }

void QZVDateTimeEdit::timerEvent(QTimerEvent* e)
{
    QDateTimeEdit::timerEvent(e);
    d->repeatStep(this, e);
}

void QZVDateTimeEdit::wheelEvent(QWheelEvent* e)
{
    if (!wheelAllowed())
        return;
    QDateTimeEdit::wheelEvent(e);
}

void QZVDateTimeEdit::focusInEvent(QFocusEvent* e)
{
    QDateTimeEdit::focusInEvent(e);
    emit emitStartEditing();
}

void QZVDateTimeEdit::focusOutEvent(QFocusEvent* e) { QAbstractSpinBox::focusOutEvent(e); }

void QZVDateTimeEdit::paintEvent(QPaintEvent* e)
{
    QZVBaseRectImageDraw::paintEvent(e);
    if (!d->upButton)
        QDateTimeEdit::paintEvent(e);
}

void QZVDateTimeEdit::resizeEvent(QResizeEvent* e)
{
    QDateTimeEdit::resizeEvent(e);
    resetBtnLocation();
}

void QZVDateTimeEdit::showEvent(QShowEvent* e)
{
    QDateTimeEdit::showEvent(e);
    resetBtnLocation();
}

void QZVDateTimeEdit::changeEvent(QEvent* e)
{
    changeEventDraw(e);
    QDateTimeEdit::changeEvent(e);
}

QZVTimeEdit::QZVTimeEdit(QWidget* parent) : QZVDateTimeEdit(QVariant(QTime(0, 0, 0, 0)), QVariant::Time, parent)
{
}

QZVTimeEdit::QZVTimeEdit(const QTime& time, QWidget* parent) : QZVDateTimeEdit(QVariant(time), QVariant::Time, parent)
{
}
