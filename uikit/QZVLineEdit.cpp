/*
 * Paints skinned single-line and multi-line text inputs. Both hand their background to a shared
 * image-drawing base, and the editor's text goes on top of it. QZVLineEdit keeps its own copy of
 * the placeholder and the normal text colour, because its focus handlers overwrite the values Qt
 * holds. The multi-line input is a frame, QZVTextEdit, around a separate QZVBaseTextEdit: the
 * inner editor's focus signals repaint the frame, its text changes are re-emitted as plain text,
 * and resize and show events lay it out inside the margins.
 */
#include "QZVLineEdit.h"

#include <QPainter>
#include <QRegExpValidator>
#include <QWheelEvent>

struct QZVLineEdit::Private
{
    QColor placeholderColor;
    QColor normalTextColor;
    bool swapPlaceholderOnFocus = false;
    // Kept apart from Qt's placeholderText property, which is emptied on focus in and refilled
    // from here on focus out.
    QString placeholder;
    QString customPlaceholderText;
    QColor customPlaceholderColor{0, 0, 0};
};

QZVLineEdit::QZVLineEdit(QWidget* parent) : QLineEdit(parent), QZVBaseRectImageDraw(this), d(new Private)
{
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setAcceptDrops(false);
    // Gives focusInEvent a colour to restore even if setPalette is never called.
    d->normalTextColor = palette().color(QPalette::Text);
}

QZVLineEdit::~QZVLineEdit() { delete d; }

void QZVLineEdit::setBackgroundImage(QString file)
{
    if (!QZVBaseRectImageDraw::setBackgroundImage(file))
        return;
    // The style sheet makes Qt's own background transparent, otherwise it would cover the image
    // painted beneath it. It is applied after the base has accepted the file, so a failed load
    // leaves the current look alone.
    setStyleSheet("QLineEdit {background-color:transparent;border:none; padding: 0px 0px 1px -2px}");
    setTextMargins(3, 0, 2, 0);
}

void QZVLineEdit::onlyInputNumber()
{
    // "007" is acceptable, while "" and "000" are merely intermediate: they can be typed, but
    // hasAcceptableInput() stays false. The validator is parented to the edit because setValidator
    // takes no ownership.
    setValidator(new QRegExpValidator(QRegExp("^[0-9]*[1-9][0-9]*$"), this));
}

void QZVLineEdit::setBtnMode(bool on)
{
    QZVBaseRectImageDraw::setBtnMode(on);
    setFocusDraw(on);
}

void QZVLineEdit::setAlignment(Qt::Alignment a) { QLineEdit::setAlignment(a); }

void QZVLineEdit::setPalette(const QPalette& palette)
{
    QLineEdit::setPalette(palette);
    // Recorded as the colour that focusInEvent puts back after a placeholder swap.
    d->normalTextColor = palette.color(QPalette::Text);
}

void QZVLineEdit::setPlaceholderText(const QString& text)
{
    QLineEdit::setPlaceholderText(text);
    d->placeholder = text;
}

void QZVLineEdit::setTextColorRole(const QColor& c)
{
    QPalette p = palette();
    p.setColor(QPalette::Text, c);
    // Calls the base version on purpose: this class's setPalette would store the temporary colour
    // as the normal one, and the swap could not be undone.
    QLineEdit::setPalette(p);
}

void QZVLineEdit::setPlaceholderTextColor(QColor color, bool swapOnFocus)
{
    d->placeholderColor = color;
    d->swapPlaceholderOnFocus = swapOnFocus;
    // With swapping on and no text, the placeholder look is applied at once instead of waiting for
    // the next focus out.
    if (swapOnFocus && text().isEmpty()) {
        QLineEdit::setPlaceholderText(d->placeholder);
        setTextColorRole(color);
    }
}

void QZVLineEdit::setCustomPlaceholderText(QString text)
{
    d->customPlaceholderText = text;
    update();
}
QString QZVLineEdit::customPlaceholderText() const { return d->customPlaceholderText; }
void QZVLineEdit::setCustomPlaceholderColor(const QColor& color) { d->customPlaceholderColor = color; }
QColor QZVLineEdit::customPlaceholderColor() const { return d->customPlaceholderColor; }

void QZVLineEdit::mousePressEvent(QMouseEvent* e)
{
    mousePressEventDraw(e);
    QLineEdit::mousePressEvent(e);
}

void QZVLineEdit::mouseReleaseEvent(QMouseEvent* e)
{
    mouseReleaseEventDraw(e);
    QLineEdit::mouseReleaseEvent(e);
}

void QZVLineEdit::wheelEvent(QWheelEvent* e)
{
    // Returning here ends the handling in this widget. When the wheel is allowed, QWidget's
    // handler ignores the event, so it travels on to the parent, for example a surrounding scroll
    // area.
    if (!wheelAllowed())
        return;
    QWidget::wheelEvent(e);
}

void QZVLineEdit::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    if (d->swapPlaceholderOnFocus) {
        // The base setter is used so that d->placeholder survives and focusOutEvent can show it
        // again.
        QLineEdit::setPlaceholderText(QString());
        setTextColorRole(d->normalTextColor);
    }
}

void QZVLineEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    // An edit that holds text keeps the normal colour; the placeholder look returns for an empty
    // one.
    if (d->swapPlaceholderOnFocus && text().isEmpty()) {
        QLineEdit::setPlaceholderText(d->placeholder);
        setTextColorRole(d->placeholderColor);
    }
}

void QZVLineEdit::enterEvent(QEvent* e)
{
    enterEventDraw(e);
    QWidget::enterEvent(e);
}

void QZVLineEdit::leaveEvent(QEvent* e)
{
    leaveEventDraw(e);
    QWidget::leaveEvent(e);
}

void QZVLineEdit::paintEvent(QPaintEvent* e)
{
    // The image has to be painted first, since QLineEdit draws its text and cursor over it.
    QZVBaseRectImageDraw::paintEvent(e);
    QLineEdit::paintEvent(e);
    if (!hasFocus() && text().isEmpty() && !d->customPlaceholderText.isEmpty()) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.setFont(font());
        painter.setPen(d->customPlaceholderColor);
        const QMargins m = textMargins();
        // QRect corners are inclusive, hence the -1. At width 100 with left margin 3 and right
        // margin 2, the text spans x 3 to 97.
        const QRect r(QPoint(m.left(), m.top()), QPoint(width() - 1 - m.right(), height() - 1 - m.bottom()));
        painter.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, d->customPlaceholderText);
    }
}

void QZVLineEdit::changeEvent(QEvent* e)
{
    changeEventDraw(e);
    QLineEdit::changeEvent(e);
}

// ---- QZVBaseTextEdit --------------------------------------------------------

QZVBaseTextEdit::QZVBaseTextEdit(QWidget* parent) : QTextEdit(parent) {}
QZVBaseTextEdit::QZVBaseTextEdit(const QString& text, QWidget* parent) : QTextEdit(text, parent) {}

void QZVBaseTextEdit::setCustomPlaceholderText(QString text)
{
    m_customPlaceholderText = text;
    // QTextEdit paints its content on the viewport, so that is the widget to repaint.
    viewport()->update();
}
QString QZVBaseTextEdit::customPlaceholderText() const { return m_customPlaceholderText; }
void QZVBaseTextEdit::setCustomPlaceholderColor(const QColor& color) { m_customPlaceholderColor = color; }
QColor QZVBaseTextEdit::customPlaceholderColor() const { return m_customPlaceholderColor; }

void QZVBaseTextEdit::focusInEvent(QFocusEvent* e)
{
    QTextEdit::focusInEvent(e);
    // Sent after the base handler, so receivers already see the editor with focus.
    emit emitStartEditing();
}

void QZVBaseTextEdit::focusOutEvent(QFocusEvent* e)
{
    QTextEdit::focusOutEvent(e);
    emit editingFinished();
}

void QZVBaseTextEdit::paintEvent(QPaintEvent* e)
{
    QTextEdit::paintEvent(e);
    if (hasFocus() || !toPlainText().isEmpty() || m_customPlaceholderText.isEmpty())
        return;
    // Painting inside a scroll area must target the viewport, not the widget itself.
    QPainter painter(viewport());
    painter.setFont(font());
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setPen(m_customPlaceholderColor);
    // Leaves three pixels free on each side: a width of 100 gives x 3 to 96. Wrapping anywhere
    // also breaks long words that have no spaces.
    painter.drawText(QRect(QPoint(3, 3), QPoint(width() - 4, height() - 4)), Qt::TextWrapAnywhere,
                     m_customPlaceholderText);
}

// ---- QZVTextEdit ------------------------------------------------------------

QZVTextEdit::QZVTextEdit(QWidget* parent) : QWidget(parent), QZVBaseRectImageDraw(this)
{
    setAcceptDrops(false);
    m_textEdit = new QZVBaseTextEdit(this);
    m_textEdit->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_textEdit->setAcceptDrops(false);
    connect(m_textEdit, &QTextEdit::textChanged, this, &QZVTextEdit::textEditChange);
    connect(m_textEdit, &QZVBaseTextEdit::emitStartEditing, this, &QZVTextEdit::editInfocus);
    connect(m_textEdit, &QZVBaseTextEdit::editingFinished, this, &QZVTextEdit::editOutfocus);
}

QZVTextEdit::~QZVTextEdit()
{
    // Covers an editor from setBaseTextEdit that is not a child of this frame. A child removes
    // itself from its parent when deleted, so it is not deleted twice.
    delete m_textEdit;
    m_textEdit = nullptr;
}

void QZVTextEdit::setBackgroundImage(QString file)
{
    if (QZVBaseRectImageDraw::setBackgroundImage(file) && m_textEdit)
        m_textEdit->setStyleSheet("QTextEdit {background-color:transparent;border:none}");
}

void QZVTextEdit::setEditMargins(int left, int top, int right, int bottom)
{
    // Stores the margins as 16-bit values; the editor moves when resetEditRect next runs, on
    // resize, on show or by a direct call.
    m_left = qint16(left);
    m_top = qint16(top);
    m_right = qint16(right);
    m_bottom = qint16(bottom);
    update();
    updateGeometry();
}

void QZVTextEdit::setEditMargins(const QMargins& m) { setEditMargins(m.left(), m.top(), m.right(), m.bottom()); }

void QZVTextEdit::resetEditRect()
{
    if (!m_textEdit)
        return;
    // For a 200 by 50 frame with margins 5, 4, 5, 4, the corners are (5,4) and (194,45), an editor
    // of 190 by 42.
    m_textEdit->setGeometry(QRect(QPoint(m_left, m_top), QPoint(width() - 1 - m_right, height() - 1 - m_bottom)));
}

void QZVTextEdit::setBtnMode(bool on)
{
    QZVBaseRectImageDraw::setBtnMode(on);
    setFocusDraw(on);
}

QWidget* QZVTextEdit::textEdit() { return m_textEdit; }
QZVBaseTextEdit* QZVTextEdit::baseTextEdit() { return m_textEdit; }

void QZVTextEdit::setBaseTextEdit(QZVBaseTextEdit* edit)
{
    // The current editor is destroyed first, so the argument must be a different object. Null
    // leaves the frame without an editor.
    delete m_textEdit;
    m_textEdit = edit;
    if (!edit)
        return;
    edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    edit->setAcceptDrops(false);
    connect(edit, &QTextEdit::textChanged, this, &QZVTextEdit::textEditChange);
}

// Typing focus sits on the inner editor, so the frame counts as focused when either of the two has
// it.
bool QZVTextEdit::drawHaveFocus() { return hasFocus() || (m_textEdit && m_textEdit->hasFocus()); }

void QZVTextEdit::textEditChange()
{
    if (m_textEdit)
        emit textChanged(m_textEdit->toPlainText());
}

void QZVTextEdit::editInfocus() { update(); }
void QZVTextEdit::editOutfocus() { update(); }

void QZVTextEdit::paintEvent(QPaintEvent* e) { QZVBaseRectImageDraw::paintEvent(e); }

void QZVTextEdit::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    resetEditRect();
}

void QZVTextEdit::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Picks up margins that were changed while the frame was hidden.
    resetEditRect();
}

#include "moc_QZVLineEdit.cpp"
