/*
 * Joins Qt's check box with QZVBaseBoxDraw: state, text and clicks come from QCheckBox, while size
 * and painting go to the box drawing base once isCustomDraw() is true. The text is fitted again
 * when the box is shown or its font changes.
 */
#include "QZVCheckBox.h"

#include <QEvent>

QZVCheckBox::QZVCheckBox(QWidget* parent) : QCheckBox(parent), QZVBaseBoxDraw(this, CheckBoxType) {}

QZVCheckBox::~QZVCheckBox() = default;

void QZVCheckBox::setCheckImage(QString checkedImage, QString uncheckedImage, QString partialImage,
                                bool twoStates)
{
    QZVBaseBoxDraw::setCheckImage(checkedImage, uncheckedImage, partialImage, false, twoStates);
}

void QZVCheckBox::setCheckImage(QImage* checkedImage, QImage* uncheckedImage, QImage* partialImage,
                                bool twoStates, bool copy)
{
    QZVBaseBoxDraw::setCheckImage(checkedImage, uncheckedImage, partialImage, false, twoStates, copy);
}

void QZVCheckBox::adjustSize()
{
    if (isCustomDraw())
        QZVBaseBoxDraw::adjustSize();
    else
        QWidget::adjustSize();
}

// expandedTo takes the larger width and the larger height separately: 80x20 against 95x18 gives
// 95x20.
QSize QZVCheckBox::sizeHint() const
{
    // Never less than the check image and the whole text need.
    if (!text().isEmpty() && const_cast<QZVCheckBox*>(this)->isCustomDraw())
        return QCheckBox::sizeHint().expandedTo(boxSizeHint());
    return QCheckBox::sizeHint();
}

void QZVCheckBox::showEvent(QShowEvent* e)
{
    QCheckBox::showEvent(e);
    fitText();
}

void QZVCheckBox::changeEvent(QEvent* e)
{
    QCheckBox::changeEvent(e);
    // A new font changes the room the text needs.
    if (e->type() == QEvent::FontChange)
        fitText();
}

void QZVCheckBox::mousePressEvent(QMouseEvent* e) { QAbstractButton::mousePressEvent(e); }

void QZVCheckBox::paintEvent(QPaintEvent* e)
{
    if (isCustomDraw())
        QZVBaseBoxDraw::paintEvent(e);
    else
        QCheckBox::paintEvent(e);
}

// QAbstractButton asks this before it presses the button; QCheckBox's own test would refuse points
// beside the indicator and label.
bool QZVCheckBox::hitButton(const QPoint&) const { return true; }

#include "moc_QZVCheckBox.cpp"
