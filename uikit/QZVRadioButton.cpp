/*
 * Passes the setters and events of a radio button on to one of two drawing helpers that it
 * inherits: a box helper and a button helper. m_drawAsButton chooses between them and is set by
 * setCheckImage(), so that call belongs before the other setters, which reach just the helper
 * chosen at that moment. Without custom images the native radio button is painted.
 */
#include "QZVRadioButton.h"

// Both helpers receive this while the object is still being built; that works because QRadioButton
// is the first base and is already complete.
QZVRadioButton::QZVRadioButton(QWidget* parent)
    : QRadioButton(parent), QZVBaseBoxDraw(this, RadioButtonType), QZVBaseButtonDraw(this)
{
}

QZVRadioButton::~QZVRadioButton() = default;

// In button mode uncheckedImage and twoStates are not used.
void QZVRadioButton::setCheckImage(QString checkedImage, QString uncheckedImage, bool drawAsButton,
                                   bool twoStates)
{
    m_drawAsButton = drawAsButton;
    if (drawAsButton)
        QZVBaseButtonDraw::setButtonImage(checkedImage, true);
    else
        QZVBaseBoxDraw::setCheckImage(checkedImage, uncheckedImage, QString(), false, twoStates);
    update();
}

// Hides QWidget::adjustSize, which is not virtual, so a call through a QWidget pointer skips this
// choice. In button mode the size is left alone.
void QZVRadioButton::adjustSize()
{
    if (m_drawAsButton)
        return;
    if (QZVBaseBoxDraw::isCustomDraw())
        QZVBaseBoxDraw::adjustSize();
    else
        QWidget::adjustSize();
}

QSize QZVRadioButton::sizeHint() const
{
    // Takes the larger value for each side: 90 by 18 from Qt and 80 by 24 from the box helper give
    // 90 by 24.
    if (!m_drawAsButton && !text().isEmpty() && const_cast<QZVRadioButton*>(this)->QZVBaseBoxDraw::isCustomDraw())
        return QRadioButton::sizeHint().expandedTo(boxSizeHint()); // never less than the text needs
    return QRadioButton::sizeHint();
}

void QZVRadioButton::showEvent(QShowEvent* e)
{
    QRadioButton::showEvent(e);
    if (!m_drawAsButton)
        fitText();
}

bool QZVRadioButton::setBtnIcon(QString file)
{
    return m_drawAsButton ? QZVBaseButtonDraw::setBtnIcon(file) : QZVBaseBoxDraw::setBtnIcon(file);
}

void QZVRadioButton::setIconRect(QRect rect)
{
    if (m_drawAsButton)
        QZVBaseButtonDraw::setIconRect(rect);
    else
        QZVBaseBoxDraw::setIconRect(rect);
}

void QZVRadioButton::setTextRect(QRect rect)
{
    if (m_drawAsButton)
        QZVBaseButtonDraw::setTextRect(rect);
    else
        QZVBaseBoxDraw::setTextRect(rect);
}

Qt::Alignment QZVRadioButton::alignment() const
{
    return m_drawAsButton ? QZVBaseButtonDraw::alignment() : QZVBaseBoxDraw::alignment();
}

void QZVRadioButton::setAlignment(Qt::Alignment a)
{
    if (m_drawAsButton)
        QZVBaseButtonDraw::setAlignment(a);
    else
        QZVBaseBoxDraw::setAlignment(a);
}

void QZVRadioButton::seedClick() { click(); }

void QZVRadioButton::mousePressEvent(QMouseEvent* e)
{
    if (m_drawAsButton) {
        QZVBaseButtonDraw::mousePressEvent(e);
        // Changes state on the press already. Among other auto-exclusive buttons Qt refuses to
        // uncheck the checked one.
        setChecked(!isChecked());
    }
    QAbstractButton::mousePressEvent(e);
}

void QZVRadioButton::mouseReleaseEvent(QMouseEvent* e)
{
    if (m_drawAsButton)
        QZVBaseButtonDraw::mouseReleaseEvent(e);
    QAbstractButton::mouseReleaseEvent(e);
}

void QZVRadioButton::mouseMoveEvent(QMouseEvent* e) { QRadioButton::mouseMoveEvent(e); }

// Focus changes reach the button helper in both modes, unlike mouse and hover events.
void QZVRadioButton::focusInEvent(QFocusEvent* e)
{
    QAbstractButton::focusInEvent(e);
    QZVBaseButtonDraw::focusInEvent(e);
}

void QZVRadioButton::focusOutEvent(QFocusEvent* e)
{
    QAbstractButton::focusOutEvent(e);
    QZVBaseButtonDraw::focusOutEvent(e);
}

void QZVRadioButton::enterEvent(QEvent* e)
{
    if (m_drawAsButton)
        QZVBaseButtonDraw::enterEvent(e);
    QWidget::enterEvent(e);
}

void QZVRadioButton::leaveEvent(QEvent* e)
{
    if (m_drawAsButton)
        QZVBaseButtonDraw::leaveEvent(e);
    QWidget::leaveEvent(e);
}

// Button mode without a custom button image falls through to the box helper's test and then to
// Qt's own painting.
void QZVRadioButton::paintEvent(QPaintEvent* e)
{
    if (m_drawAsButton && QZVBaseButtonDraw::isCustomDraw())
        QZVBaseButtonDraw::paintEvent(e);
    else if (QZVBaseBoxDraw::isCustomDraw())
        QZVBaseBoxDraw::paintEvent(e);
    else
        QRadioButton::paintEvent(e);
}

void QZVRadioButton::changeEvent(QEvent* e)
{
    QAbstractButton::changeEvent(e);
    // The box has to fit its text again after a font change; in button mode the helper gets every
    // change event.
    if (m_drawAsButton)
        QZVBaseButtonDraw::changeEvent(e);
    else if (e->type() == QEvent::FontChange)
        fitText();
    update();
}

#include "moc_QZVRadioButton.cpp"
