/*
 * A date and time edit with an image background and optional step buttons of its own, placed and
 * repeated by a shared helper. Keys go first to the duration entry, which collects digits as one
 * number and turns them into a time; keys it declines get the normal spin box handling, with one
 * retry when a full field refuses a digit. Typing, stepping and duration entry all report through
 * emitTimeEdited().
 */
#include "QZVTimeEdit.h"

#include "QZVSpinButtons.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QVector>

struct QZVDateTimeEdit::Private : ZvSpinButtons
{
    bool duration = false;
    bool fresh = true;  // no digit typed since the edit took the focus
    QString typed;      // the digits typed, last one rightmost
};

namespace {

// Seconds each shown field stands for, left to right; empty when the format
// holds anything but hours, minutes and seconds.
QVector<int> lengthUnits(const QDateTimeEdit* e)
{
    // Hours and minutes give 3600, 60. One other field, such as AM/PM or a day, empties the list,
    // and that turns duration typing off.
    QVector<int> units;
    for (int i = 0; i < e->sectionCount(); ++i) {
        switch (e->sectionAt(i)) {
        case QDateTimeEdit::HourSection: units << 3600; break;
        case QDateTimeEdit::MinuteSection: units << 60; break;
        case QDateTimeEdit::SecondSection: units << 1; break;
        default: return QVector<int>();
        }
    }
    return units;
}

bool plainDigit(const QKeyEvent* e)
{
    const QString t = e->text();
    // Ctrl, Alt and Meta are left to shortcuts. The keypad modifier is not tested, so keypad
    // digits count.
    return t.size() == 1 && t[0] >= QLatin1Char('0') && t[0] <= QLatin1Char('9') &&
           !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

} // namespace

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
    // textEdited fires for the user's typing only, not for text set by code, so stepBy() and
    // applyTypedDigits() emit the signal themselves.
    connect(lineEdit(), &QLineEdit::textEdited, this, &QZVDateTimeEdit::emitTimeEdited);
}

QZVDateTimeEdit::~QZVDateTimeEdit()
{
    // Both calls work on d, so they must come before its delete.
    d->stopRepeat(this);
    d->deleteButtons();
    delete d;
}

void QZVDateTimeEdit::setBackgroundImage(QString path)
{
    // The style sheet clears the widget's own background and border so the image shows; it is set
    // only if the image was taken.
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
    // Sent after every step, even one that stopped at a limit and left the text as it was.
    emit emitTimeEdited(text());
}

void QZVDateTimeEdit::setDurationEntry(bool on)
{
    d->duration = on;
    d->fresh = true;
}

bool QZVDateTimeEdit::durationEntry() const { return d->duration; }

bool QZVDateTimeEdit::typeDurationKey(QKeyEvent* e)
{
    // False hands the key back to the normal handling in keyPressEvent().
    if (!d->duration || isReadOnly() || lengthUnits(this).isEmpty())
        return false;
    const bool digit = plainDigit(e);
    const bool back = e->key() == Qt::Key_Backspace;
    const bool del = e->key() == Qt::Key_Delete;
    if (!digit && !back && !del)
        return false;
    QLineEdit* le = lineEdit();
    const bool all = le && le->hasSelectedText() && le->selectedText() == le->text();
    // With the whole text selected the key replaces everything: a digit starts a new number,
    // Backspace leaves zero.
    if (all) {
        d->typed.clear();
    } else if (d->fresh) {
        // A new entry starts from nothing; Backspace works on what is shown.
        d->typed.clear();
        // Backspace first loads the shown digits: 01:30 gives 0130, the chop below makes it 013,
        // and the result is 00:13.
        if (!digit)
            for (const QChar c : text())
                if (c.isDigit())
                    d->typed += c;
    }
    d->fresh = false;
    if (digit)
        d->typed += e->text();
    else if (back && !all)
        d->typed.chop(1);
    else if (del)
        d->typed.clear();
    applyTypedDigits();
    e->accept();
    return true;
}

void QZVDateTimeEdit::applyTypedDigits()
{
    const QVector<int> units = lengthUnits(this);
    const int width = 2 * units.size();
    // Two digits per field, the newest kept: in an hours and minutes format 1, 2, 3, 4, 5 leaves
    // 2345. Shorter input is padded on the left, so 130 reads as 0130. The raw digits stay in
    // typed, not the carried or bounded time, so the next Backspace undoes a key and not a shown
    // digit.
    d->typed = d->typed.right(width);
    const QString digits = d->typed.rightJustified(width, QLatin1Char('0'));
    // Sixty or more seconds or minutes carry over, as on a timer.
    qint64 secs = 0;
    for (int i = 0; i < units.size(); ++i)
        secs += qint64(digits.midRef(2 * i, 2).toInt()) * units[i];
    const qint64 lo = minimumTime().msecsSinceStartOfDay() / 1000;
    const qint64 hi = maximumTime().msecsSinceStartOfDay() / 1000;
    // Also keeps the value inside one day, as QTime needs: 9999 comes to 362340 seconds and ends
    // at the maximum time.
    secs = qBound(lo, secs, hi);
    setTime(QTime::fromMSecsSinceStartOfDay(int(secs * 1000)));
    if (QLineEdit* le = lineEdit()) {
        // If the whole text stayed selected, typeDurationKey() would take the next digit as a new
        // start and drop those typed so far.
        le->deselect();
        le->setCursorPosition(le->text().size());
    }
    emit emitTimeEdited(text());
}

void QZVDateTimeEdit::keyPressEvent(QKeyEvent* e)
{
    if (typeDurationKey(e))
        return;
    QLineEdit* le = lineEdit();
    // A selection is replaced by the key anyway, so the retry is armed only without one.
    const bool retype = plainDigit(e) && le && !le->hasSelectedText() && !isReadOnly();
    const QString before = text();
    QDateTimeEdit::keyPressEvent(e);
    if (retype && text() == before && currentSection() != NoSection) {
        // The field at the caret was full and took nothing: type over it.
        setSelectedSection(currentSection());
        // Sent straight to the base class, so the digit is retried once and cannot loop. With 12
        // in the field, a refused 3 now replaces it.
        QKeyEvent again(e->type(), e->key(), e->modifiers(), e->text(), e->isAutoRepeat(), ushort(e->count()));
        QDateTimeEdit::keyPressEvent(&again);
    }
}

bool QZVDateTimeEdit::focusNextPrevChild(bool next)
{
    // A length is typed as one number: Tab leaves it whole.
    if (d->duration)
        return QWidget::focusNextPrevChild(next);
    return QDateTimeEdit::focusNextPrevChild(next);
}

// sender() tells which button was pressed, so this has to be reached through a button's signal.
void QZVDateTimeEdit::pressBtn() { d->startRepeat(this, sender()); }
void QZVDateTimeEdit::releseBtn() { d->stopRepeat(this); }

void QZVDateTimeEdit::timerEvent(QTimerEvent* e)
{
    // The spin box runs timers of its own, so the base class needs the event as well as the repeat
    // helper.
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
    d->fresh = true;
    emit emitStartEditing();
}

void QZVDateTimeEdit::focusOutEvent(QFocusEvent* e) { QAbstractSpinBox::focusOutEvent(e); }

void QZVDateTimeEdit::paintEvent(QPaintEvent* e)
{
    QZVBaseRectImageDraw::paintEvent(e);
    // With own buttons the base painting, arrows and frame included, is left out. The text still
    // shows because the line edit is a child widget that paints itself.
    if (!d->upButton)
        QDateTimeEdit::paintEvent(e);
}

void QZVDateTimeEdit::resizeEvent(QResizeEvent* e)
{
    QDateTimeEdit::resizeEvent(e);
    // The base class lays out the line edit first, then the buttons are placed for the new size.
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

// The fields follow the locale's short time format. Where that has AM/PM, duration entry works
// only after a display format of hours, minutes and seconds alone is set.
QZVTimeEdit::QZVTimeEdit(QWidget* parent) : QZVDateTimeEdit(QVariant(QTime(0, 0, 0, 0)), QVariant::Time, parent)
{
}

// QDateTimeEdit ignores an invalid time, so the edit then keeps its default value.
QZVTimeEdit::QZVTimeEdit(const QTime& time, QWidget* parent) : QZVDateTimeEdit(QVariant(time), QVariant::Time, parent)
{
}

#include "moc_QZVTimeEdit.cpp"
