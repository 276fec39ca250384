/*
 * Turns mouse positions and arrow keys into values for the progress bar, and the value back into a
 * thumb position. Presses and drags on the track, and moves of the thumb, are converted to slider
 * coordinates and meet in PointToValue(), which sets the value and emits the signals. Keys go
 * through stepTo() instead. The thumb is never moved by these handlers: they request an update,
 * and paintEvent() places it from the current value.
 */
#include "QZVBaseSlider.h"

#include "QVeAnyUtiliy.h"
#include "QZVBaseButton.h"

#include <QKeyEvent>
#include <QMouseEvent>

struct QZVBaseSlider::Private
{
    bool enablePull = true;
    // Created as a child of the slider, so QObject deletes it along with its parent and the
    // destructor here leaves it alone.
    QZVBaseButton* thumb = nullptr;
    // Shift of the thumb across the track, away from the centre line.
    int btnOffset = 0;
    // Set by presses that reach the slider itself; btnMouseDown() only forwards the thumb's
    // presses and leaves it unchanged.
    bool pressed = false;
};

QZVBaseSlider::QZVBaseSlider(QWidget* parent) : QZVBaseProgress(parent), d(new Private) {}

QZVBaseSlider::~QZVBaseSlider()
{
    delete d;
}

// Replaces the thumb, so a pointer obtained earlier from getButton() is no longer valid. If the
// image cannot be set, the thumb becomes 10 pixels long and as thick as the slider, and the method
// still returns true.
bool QZVBaseSlider::setBtnImage(QString path)
{
    delete d->thumb;
    d->thumb = new QZVBaseButton(this);
    connect(d->thumb, &QZVBaseButton::mouseMove, this, &QZVBaseSlider::btnMouseMove);
    connect(d->thumb, &QZVBaseButton::mouseDown, this, &QZVBaseSlider::btnMouseDown);
    connect(d->thumb, &QZVBaseButton::mouseRelease, this, &QZVBaseSlider::btnMouseRelease);
    if (!d->thumb->setButtonImage(path, false)) {
        if (progressPolicy() == Horizontal)
            d->thumb->resize(10, height());
        else
            d->thumb->resize(width(), 10);
    }
    d->thumb->move(0, 0);
    d->thumb->show();
    // Run again with the present offsets because setOffset() takes the thumb's size into account,
    // and that has just changed.
    setOffset(getTLOffset(), getRBOffset());
    update();
    return true;
}

void QZVBaseSlider::setOffset(int start, int end)
{
    if (d->thumb) {
        const int halfH = d->thumb->height() / 2;
        const int halfW = d->thumb->width() / 2;
        if (start < halfH)
            start = halfW;
        if (end < halfH)
            end = halfW;
    }
    QZVBaseProgress::setOffset(start, end);
    update();
}

QZVBaseButton* QZVBaseSlider::getButton() const { return d->thumb; }
void QZVBaseSlider::setBtnOffset(int offset) { d->btnOffset = offset; }
void QZVBaseSlider::setEnabledPull(bool enable) { d->enablePull = enable; }
bool QZVBaseSlider::enablePull() const { return d->enablePull; }
bool QZVBaseSlider::isPressed() const { return d->pressed; }

// For changes made by code: it emits neither sendProgressValue nor sendActiveValue, which come
// only from PointToValue().
void QZVBaseSlider::setValue(double val)
{
    if (QVeAnyUtiliy::equalDouble(val, value()))
        return;
    QZVBaseProgress::setValue(val);
    update();
}

void QZVBaseSlider::setValue(int val) { setValue(double(val)); }

// Length the value can travel, in pixels: 200 wide with offsets 10 and 10 gives 180. It is 0 for a
// ring, which the conversions below test for, and negative when the offsets exceed the widget.
double QZVBaseSlider::getValidLenght()
{
    if (progressPolicy() == Horizontal)
        return width() - getTLOffset() - getRBOffset();
    if (progressPolicy() == Vertical)
        return height() - getTLOffset() - getRBOffset();
    return 0;
}

// Gives the distance from the minimum end, clamped to the track. Widget y grows downwards, so the
// vertical case is flipped to put the maximum at the top: with length 180 and offset 10, y 10
// gives 180 and y 190 gives 0.
double QZVBaseSlider::correctPoint(QPoint point)
{
    const double len = getValidLenght();
    double p = progressPolicy() == Horizontal ? point.x() - getTLOffset() : len - (point.y() - getTLOffset());
    return qBound(0.0, p, qMax(0.0, len));
}

// Tests only the axis of the bar, with both ends included. A ring accepts no point, so
// mousePressEvent() ignores presses on it.
bool QZVBaseSlider::isValidRange(QPoint point)
{
    if (progressPolicy() == Horizontal)
        return getTLOffset() <= point.x() && point.x() <= width() - getRBOffset();
    if (progressPolicy() == Vertical)
        return getTLOffset() <= point.y() && point.y() <= height() - getRBOffset();
    return false;
}

// The reverse of correctPoint(). At fraction 0.25 with length 180 and offset 10, a horizontal bar
// gives x = 10 + 45 = 55 and a vertical one y = 180 - 45 + 10 = 145. The other coordinate stays 0,
// as calcBtnPostion() centres the thumb across the track itself.
void QZVBaseSlider::valueToPoint(QPoint& point)
{
    point = QPoint(0, 0);
    const double len = getValidLenght();
    if (len == 0 || progressPolicy() == Ring)
        return;
    const double f = percentValue();
    if (progressPolicy() == Horizontal)
        point = QPoint(int(getTLOffset() + len * f), 0);
    else
        point = QPoint(0, int(len - len * f + getTLOffset()));
}

void QZVBaseSlider::PointToValue(QPoint point)
{
    const double len = getValidLenght();
    // A zero length has to stop here because it is the divisor below.
    if (!d->enablePull || progressPolicy() == Ring || len == 0)
        return;
    const double p = correctPoint(point);
    // Distance above the minimum: on a range of 0 to 100, 45 of 180 pixels gives 25.
    const double dv = (maximum() - minimum()) * p / len;
    if (QVeAnyUtiliy::equalDouble(dv, value()))
        return;
    if (!QVeAnyUtiliy::equalDouble(minimum() + dv, value())) {
        QZVBaseProgress::setValue(minimum() + dv);
        update();
    }
    // Emitted after the value is stored, so percentValue() already describes the new position.
    emit sendProgressValue(percentValue());
    emit sendActiveValue(dv);
}

void QZVBaseSlider::calcBtnPostion()
{
    if (!d->thumb)
        return;
    QPoint pt;
    valueToPoint(pt);
    const int tw = d->thumb->width();
    const int th = d->thumb->height();
    // Half the thumb is subtracted to centre it on the value: at x 55 a thumb 20 wide starts at
    // 45.
    if (progressPolicy() == Horizontal)
        d->thumb->move(pt.x() - tw / 2, (height() - th) / 2 + d->btnOffset);
    else if (progressPolicy() == Vertical)
        d->thumb->move((width() - tw) / 2 + d->btnOffset, pt.y() - th / 2);
    else
        d->thumb->move(0, 0);
}

// Works from screen coordinates because events forwarded by the thumb carry positions relative to
// the thumb, not to the slider.
QPoint QZVBaseSlider::localPoint(QMouseEvent* e) const
{
    const QPoint global(qRound(e->screenPos().x()), qRound(e->screenPos().y()));
    return global - mapToGlobal(QPoint(0, 0));
}

void QZVBaseSlider::mousePressEvent(QMouseEvent* e)
{
    const QPoint pt = localPoint(e);
    if (!isValidRange(pt))
        return;
    // Set before the signal, so a receiver that asks isPressed() gets true; the value itself
    // changes only after the signal.
    d->pressed = true;
    emit sendPressEvent(e);
    PointToValue(pt);
}

void QZVBaseSlider::mouseMoveEvent(QMouseEvent* e)
{
    if (d->pressed)
        PointToValue(localPoint(e));
}

void QZVBaseSlider::mouseReleaseEvent(QMouseEvent* e)
{
    // A press outside the track was never recorded, so its release is not reported either.
    if (!d->pressed)
        return;
    d->pressed = false;
    emit sendReleseEvent(e);
}

void QZVBaseSlider::btnMouseMove(QMouseEvent* e, int x)
{
    if (!d->thumb)
        return;
    QPoint pt = localPoint(e);
    // Moves the point from where the thumb is held to its centre, which is what the value refers
    // to. With a thumb 20 wide held at x 4, the point shifts by 10 - 4 = 6; without this the thumb
    // would jump when a drag begins.
    if (progressPolicy() == Horizontal)
        pt.rx() += d->thumb->width() / 2 - x;
    else
        pt.ry() += d->thumb->height() / 2 - d->thumb->getPressMapValueY();
    PointToValue(pt);
    update();
}

void QZVBaseSlider::btnMouseDown(QMouseEvent* e, int) { emit sendPressEvent(e); }
void QZVBaseSlider::btnMouseRelease(QMouseEvent* e, int) { emit sendReleseEvent(e); }

// Steps are clamped first, so a key at either end changes and reports nothing.
void QZVBaseSlider::stepTo(double v)
{
    v = qBound(minimum(), v, maximum());
    if (QVeAnyUtiliy::equalDouble(v, value()))
        return;
    QZVBaseProgress::setValue(v);
    update();
}

// One step is a hundredth of the range: 2.55 on a range of 0 to 255.
void QZVBaseSlider::OnKeyLeftDown() { stepTo(value() - (maximum() - minimum()) / 100); }
void QZVBaseSlider::OnKeyRightUp() { stepTo(value() + (maximum() - minimum()) / 100); }

void QZVBaseSlider::keyPressEvent(QKeyEvent* e)
{
    QWidget::keyPressEvent(e);
    switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        OnKeyLeftDown();
        break;
    case Qt::Key_Up:
    case Qt::Key_Right:
        OnKeyRightUp();
        break;
    default:
        break;
    }
}

void QZVBaseSlider::enterEvent(QEvent*) {}
void QZVBaseSlider::leaveEvent(QEvent*) {}

void QZVBaseSlider::paintEvent(QPaintEvent* e)
{
    QZVBaseProgress::paintEvent(e);
    // Placing the thumb at each paint means that changes of value, offset or size need only an
    // update() to bring it into line.
    calcBtnPostion();
}

#include "moc_QZVBaseSlider.cpp"
