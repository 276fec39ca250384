/*
 * Builds a frameless message dialog that sizes itself around its text. The constructor lets the
 * application's callback adjust the option record and then sets up the window from it; prepare()
 * adds title, buttons, icon and wrapped text. On showing, the icon is loaded and calcBoxRect()
 * turns the measured sizes into rectangles, from which the controls are placed and the painting is
 * done. ShowMessage() waits for the answer, while ShowMessageLater() returns at once. Font changes
 * therefore belong before the message is set, and the message before the box is shown.
 */
#include "QZVMessageBox.h"

#include "QProjectConfig.h"
#include "QVeAnyUtiliy.h"
#include "QZVBaseButton.h"
#include "ZvOnScreen.h"
#include "ZvMacosInterface.h"

#include <QCheckBox>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include "KXLogFile.h"

// Shared by all boxes and read once in each constructor, so a new callback affects just the boxes
// made after it.
void (*QZVMessageBox::s_pMessageBoxOptionCallback)(QZVMessageBoxOption*) = nullptr;

namespace {
// Measures without wrapping: the empty rectangle serves as an origin and sets no limit, and
// Qt::TextSingleLine treats line breaks as spaces.
int singleLineWidth(const QFont& f, const QString& s)
{
    if (s.isEmpty())
        return 0;
    return QFontMetrics(f).boundingRect(QRect(0, 0, 0, 0), Qt::TextSingleLine, s).width();
}
} // namespace

// The -1 sizes let calcBoxRect() work from the content; a value above 0 fixes that side. With
// accentButtonImage empty, accent buttons look like normal ones.
QZVMessageBoxOption::QZVMessageBoxOption()
    : okText("OK"), cancelText("Cancel"), yesText("Yes"), noText("No"), buttonFont(QFont()),
      accentButtonImage(), buttonRowMargin(20), buttonSpacing(15), palette(QPalette()),
      closeButtonOffsetX(0), closeButtonOffsetY(0), closeButtonEnabled(true), fixedWidth(-1),
      fixedHeight(-1), iconRaise(5), keepDefaultTitle(true)
{
    // Index order in both arrays: normal, hover, pressed, disabled, as setButtonColor() fills
    // them.
    for (int i = 0; i < 4; ++i) {
        normalTextColors[i] = QColor(0, 0, 0);
        accentTextColors[i] = QColor(0, 0, 0);
    }
    QProjectConfig* cfg = QProjectConfig::getProjectConfig();
    titleFont = cfg->font();
    messageFont = cfg->font();
    dlgTop = cfg->dlgTop();
    dlgBottom = cfg->dlgBottom();
    transparentMargins = cfg->getTransparentMargins();
    // The kit's skin images live in their own folder of the resources.
    iconFolder = QVeAnyUtiliy::getResourcePath() + "/uikit/pic/";
}

// The order matters: Init() needs the close button to exist and reads margins, fonts and the image
// folder from the record, so the callback has to run before it.
QZVMessageBox::QZVMessageBox(QWidget* parent) : QZVDialog(parent)
{
    m_closeButton = new QZVBaseButton(this);
    m_closeButton->setObjectName("msgCloseButton");
    if (s_pMessageBoxOptionCallback)
        s_pMessageBoxOptionCallback(&m_option);
    QDialog::setPalette(m_option.palette);
    Init();
}

// The icon is a QImage, which no parent widget frees. The buttons are child widgets; deleting them
// here also takes them off the parent's list, so they are not deleted twice.
QZVMessageBox::~QZVMessageBox()
{
    delete m_iconImage;
    releaseBtnList();
}

void QZVMessageBox::setOptionCallback(void (*cb)(QZVMessageBoxOption*)) { s_pMessageBoxOptionCallback = cb; }

QString QZVMessageBox::skinPath(const QString& name) const
{
    QString p = m_option.iconFolder + name;
    QZVProjectPath::formatPath(p);
    return p;
}

void QZVMessageBox::Init()
{
    // The margins are the see-through border around the visible box, so positions inside the
    // window have to add them.
    const QMargins m = m_option.transparentMargins;
    setAttribute(Qt::WA_TranslucentBackground, true);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    const QString project = QProjectConfig::getProjectConfig()->projectName();
    setWindowTitle(project);
    setTransparentW(m.left(), m.top(), m.right(), m.bottom());
    setBackgroundImage(skinPath("bg_msg.png"), false);
    setGridViewInfo(rectSize(58, 58), rectSize(58, 58), rectSize(58, 58), rectSize(58, 58));
    setStretchPolicy(NoStretch);
    setTitleRect(QRect(0, m.top(), 0, 0));
    setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    setDlgTitle(project);
    // Child widgets without a font of their own inherit this one; the message is painted with
    // messageFont instead.
    setFont(m_option.titleFont);
    setMoveTopHeight(m.top() + m_option.dlgTop);
    InitMinSize();
    resize(m_minBoxSize);
    InitBtn();
}

// With dlgTop 40, dlgBottom 50 and margins of 10, the height is 40 + 10 + 50 + 10 + 82 = 192 and
// the width int(192 * 1.618) = 310. Init() calls this after the callback, so the callback's values
// count.
void QZVMessageBox::InitMinSize()
{
    const QMargins m = m_option.transparentMargins;
    const int h = m_option.dlgTop + m.bottom() + m_option.dlgBottom + m.top() + 82;
    m_minBoxSize = QSize(int(h * 1.618), h);
}

void QZVMessageBox::InitBtn()
{
    m_closeButton->setButtonImage(skinPath("btn_close.png"), true);
    // The unique connection keeps a second call of InitBtn() from making one click close the box
    // twice.
    connect(m_closeButton, &QAbstractButton::clicked, this, &QZVMessageBox::OnBtnClose, Qt::UniqueConnection);
}

// Runs at each showing, so it first frees the previous image. NoIcon, BlankIcon and an unreadable
// file all leave the pointer null, and the layout then keeps no icon column.
void QZVMessageBox::InitIcon()
{
    delete m_iconImage;
    m_iconImage = nullptr;
    QString name;
    switch (m_messageIcon) {
    case WarningIcon: name = "warning.png"; break;
    case SuccessIcon: name = "Success.png"; break;
    case ErrorIcon: name = "error.png"; break;
    case HelpIcon: name = "help.png"; break;
    default: break;
    }
    if (name.isEmpty())
        return;
    QImage img(skinPath(name));
    if (img.isNull())
        return;
    // Two image pixels make one layout unit. QImage::width() still counts pixels, which is why
    // calcBoxRect() and drawIcon() halve it.
    img.setDevicePixelRatio(2.0);
    m_iconImage = new QImage(img);
}

// Returns a copy; changes to it count once they are passed to setMessageBoxOption().
QZVMessageBoxOption QZVMessageBox::getMessageBoxOption() { return m_option; }

// The palette takes effect at once. Other values wait until they are next read, such as the button
// texts when creatStyleButton() runs again.
void QZVMessageBox::setMessageBoxOption(QZVMessageBoxOption option)
{
    m_option = option;
    QDialog::setPalette(m_option.palette);
}

// Also stores the palette in the record, so getMessageBoxOption() reports it. QWidget::setPalette
// is not virtual, so a call through a QWidget pointer skips the record.
void QZVMessageBox::setPalette(const QPalette& palette)
{
    m_option.palette = palette;
    QDialog::setPalette(palette);
}

void QZVMessageBox::setTitle(QString title) { setDlgTitle(title); }
QString QZVMessageBox::getTitle() { return getDlgTitle(); }

// Wraps and measures right away with the current message font, so setMessageFont() has to come
// first.
void QZVMessageBox::setMessage(QString message)
{
    m_message = message;
    calcTextSize(message);
}
QString QZVMessageBox::getMessage() { return m_message; }
// Just remembers the choice; the image is loaded by InitIcon() when the box is shown.
void QZVMessageBox::setMessageIcon(Icon icon) { m_messageIcon = icon; }
QZVMessageBox::Icon QZVMessageBox::getMessageIcon() { return m_messageIcon; }

// Deletes the present buttons and builds the standard ones, so buttons from addButton() must be
// added after this call.
void QZVMessageBox::setButtonStyle(QFlags<ButtonStyle> style)
{
    m_buttonStyle = style;
    creatStyleButton();
}

// The box becomes the owner of the check box. Null makes the layout forget the old one without
// deleting it. Moving a widget to a new parent hides it, so one set while the box is open must be
// shown by the caller.
void QZVMessageBox::setCheckBox(QCheckBox* box)
{
    m_checkBox = box;
    if (box)
        box->setParent(this);
}

void QZVMessageBox::setTitleFont(QFont& font)
{
    m_option.titleFont = font;
    setFont(font);
}
void QZVMessageBox::setMessageFont(QFont& font) { m_option.messageFont = font; }
QFont QZVMessageBox::messageFont() { return m_option.messageFont; }

void QZVMessageBox::setButtonColor(QColor normal, QColor hover, QColor pressed, QColor disabled)
{
    m_option.normalTextColors[0] = normal;
    m_option.normalTextColors[1] = hover;
    m_option.normalTextColors[2] = pressed;
    m_option.normalTextColors[3] = disabled;
}

// The result code is what the dialog returns when the button is clicked; with -1, OnBtnDone()
// ignores the click and the box stays open.
QZVBaseButton* QZVMessageBox::addButton(QString text, int resultCode, bool accent)
{
    auto* btn = new QZVBaseButton(this);
    const QColor* colors = m_option.normalTextColors;
    QString image = skinPath("btn_common.png");
    // Image and text colours change together: if the accent image is unset or its file is absent,
    // the normal colours stay with the common image.
    if (accent && !m_option.accentButtonImage.isEmpty() && QFile::exists(m_option.accentButtonImage)) {
        image = m_option.accentButtonImage;
        colors = m_option.accentTextColors;
    }
    btn->setButtonImage(image, true);
    btn->setTextColor(colors[0], colors[1], colors[2], colors[3]);
    btn->setFont(m_option.buttonFont);
    btn->setText(text);
    btn->setDoneSign(resultCode);
    // A text 90 wide gives a button of 110; one 45 wide gives 65, which is raised to the minimum
    // of 80.
    const int width = std::max(m_minButtonWidth, singleLineWidth(m_option.buttonFont, text) + 20);
    btn->resize(width, btn->height());
    m_buttons.append(btn);
    connect(btn, &QAbstractButton::clicked, this, &QZVMessageBox::OnBtnDone);
    // A child added to a visible parent stays hidden until it is shown itself.
    if (isVisible())
        btn->show();
    return btn;
}

QList<QZVBaseButton*> QZVMessageBox::buttons() const { return m_buttons; }
QZVBaseButton* QZVMessageBox::closeButton() const { return m_closeButton; }

void QZVMessageBox::releaseBtnList()
{
    // qDeleteAll() leaves the pointers in the list, so it must be cleared before anyone walks it
    // again.
    qDeleteAll(m_buttons);
    m_buttons.clear();
}

void QZVMessageBox::creatStyleButton()
{
    releaseBtnList();
    // Strips the accent bits to leave the button kind: YesNoButtons with FirstButtonAccent is 4 +
    // 8 = 12, and clearing 8 and 16 gives 4. The kind is compared as a whole, so OkButton with
    // CancelButton (3) matches no branch and gives no buttons.
    const int kind = int(m_buttonStyle) & ~(FirstButtonAccent | SecondButtonAccent);
    const bool first = m_buttonStyle.testFlag(FirstButtonAccent);
    const bool second = m_buttonStyle.testFlag(SecondButtonAccent);
    if (kind == OkButton) {
        addButton(m_option.okText, ResultOk, first);
    } else if (kind == CancelButton) {
        // A lone cancel button follows the second accent flag, although it is the first in the
        // list.
        addButton(m_option.cancelText, ResultCancel, second);
    } else if (kind == YesNoButtons) {
        addButton(m_option.yesText, ResultYes, first);
        addButton(m_option.noText, ResultNo, second);
    }
}

QString QZVMessageBox::splitStringline(QString text)
{
    return QVeAnyUtiliy::splitStringline(text, m_option.messageFont, m_maxTextWidth);
}

// Wraps each paragraph on its own so that the message's own line breaks survive, then measures the
// result: the widest line gives the width, the sum of the lines the height.
int QZVMessageBox::calcTextSize(QString message)
{
    m_wrappedMessage = message;
    m_textWidth = 0;
    if (message.isEmpty())
        return m_textWidth;
    QStringList wrapped;
    for (const QString& line : message.split('\n'))
        wrapped << splitStringline(line);
    m_wrappedMessage = wrapped.join('\n');
    m_textHeight = 0;
    const QFontMetrics fm(m_option.messageFont);
    // Splits the joined text again because wrapping may have put new breaks inside a paragraph.
    for (const QString& line : m_wrappedMessage.split('\n')) {
        const QRect r = fm.boundingRect(QRect(0, 0, 0, 0), Qt::TextSingleLine, line);
        m_textWidth = std::max(m_textWidth, r.width());
        // An empty line counts with the full font height, so blank lines between paragraphs keep
        // their space.
        m_textHeight += line.isEmpty() ? fm.height() : r.height();
    }
    return m_textWidth;
}

// Example: text 300 by 32, no icon, one 80 wide button, margins 10, dlgTop 40, dlgBottom 50, other
// options at their defaults. cw is 340 and the button row needs 140, so the width is 10 + 340 + 10
// = 360. The height would be 32 + 40 + 110 = 182, but the minimum of 192 wins; half of the spare
// 10 goes above the text, so y0 is 55.
void QZVMessageBox::calcBoxRect()
{
    const QMargins m = m_option.transparentMargins;
    const int L = m.left(), T = m.top(), R = m.right(), B = m.bottom();
    // The measured sizes start at -1 until a message has been measured; they then count as 0.
    const int textHeight = std::max(0, m_textHeight);
    const int textWidth = std::max(0, m_textWidth);
    m_iconTextGap = 20;
    int cw = (m_checkBox ? std::max(textWidth, m_checkBox->width()) : textWidth) + 40;
    int ic = 0;
    // An image 64 pixels wide makes a column of 32 + 40 = 72, with 20 free on each side. The text
    // then needs no gap of its own on the left, so cw loses 20 and the gap becomes 0.
    if (m_iconImage) {
        ic = m_iconImage->width() / 2 + 40;
        cw -= 20;
        m_iconTextGap = 0;
    }
    // Two 80 wide buttons with the default margin 20 and spacing 15, and window margins of 10,
    // need 20 + 40 + 160 + 15 = 235.
    int row = L + R + 2 * m_option.buttonRowMargin + m_buttonRowLead;
    for (int i = 0; i < m_buttons.size(); ++i)
        row += m_buttons[i]->width() + (i > 0 ? m_option.buttonSpacing : 0);
    const int chrome = T + m_option.dlgTop + m_option.dlgBottom + B;
    int width;
    // A fixed width overrides text and button row alike; just the minimum size can still raise it.
    if (m_option.fixedWidth > 0)
        width = std::max(m_option.fixedWidth, m_minBoxSize.width());
    else
        width = std::max({L + ic + cw + R, m_minBoxSize.width(), row});
    int H;
    if (m_option.fixedHeight > 0)
        H = std::max(m_option.fixedHeight, m_minBoxSize.height());
    else
        H = std::max(textHeight + 40 + chrome, m_minBoxSize.height());
    const int y0 = T + m_option.dlgTop + (H - textHeight - 40 - chrome) / 2;
    m_iconRect = QRect(L, y0, ic, textHeight + 40);
    m_textRect = QRect(L + ic, y0, cw, textHeight + 40);
    // Added after y0 is worked out, so the extra height falls below the text, where the check box
    // goes, and doesn't shift the text. A fixed height is left as it is.
    if (m_option.fixedHeight <= 0 && m_checkBox)
        H += m_checkBox->height() + 12;
    resize(width, H);
}

// Without a parent the box stays where it is; showEvent() handles that case by itself.
void QZVMessageBox::CenterParentDlg()
{
    QWidget* p = parentWidget();
    if (!p)
        return;
    zvscreen::centreOver(this, p->window());
}

// Negative values count as 0. The box takes the new room into account at the next calcBoxRect().
void QZVMessageBox::setButtonRowLead(int pixels) { m_buttonRowLead = qMax(0, pixels); }

QRect QZVMessageBox::getIconRect() { return m_iconRect; }
QRect QZVMessageBox::getTextRect() { return m_textRect; }

QRect QZVMessageBox::getBtnRect()
{
    const QMargins m = m_option.transparentMargins;
    // QRect counts both corner points as inside, hence the -1. At height 192, bottom margin 10 and
    // dlgBottom 50 the strip runs from 132 to 181, which is 50 rows.
    return QRect(QPoint(m.left(), height() - m.bottom() - m_option.dlgBottom),
                 QPoint(width() - m.right() - 1, height() - m.bottom() - 1));
}

int QZVMessageBox::iconTextGap() const { return m_iconTextGap; }
QString QZVMessageBox::wrappedMessage() const { return m_wrappedMessage; }
QSize QZVMessageBox::minBoxSize() const { return m_minBoxSize; }

void QZVMessageBox::resetControlLocation()
{
    const QMargins m = m_option.transparentMargins;
    // Lines up with the left edge of the message text and ends 20 above the button strip.
    if (m_checkBox)
        m_checkBox->move(m_textRect.left() + m_iconTextGap,
                         height() - m_checkBox->height() - m_option.dlgBottom - m.bottom() - 20);
    if (m_closeButton) {
        m_closeButton->move(m.left() + m_option.closeButtonOffsetX + 8, m.top() + m_option.closeButtonOffsetY + 5);
        m_closeButton->setEnabled(m_option.closeButtonEnabled);
    }
    int left = width();
    // Goes from right to left, since the row is anchored at the right edge. In a box 360 wide with
    // margin 10 and row margin 20, the last 80 wide button starts at 250 and the one before it at
    // 250 - 80 - 15 = 155.
    for (int i = m_buttons.size() - 1; i >= 0; --i) {
        QZVBaseButton* b = m_buttons[i];
        if (i == m_buttons.size() - 1)
            left = width() - b->width() - m.right() - m_option.buttonRowMargin;
        else
            left = left - b->width() - m_option.buttonSpacing;
        // Centres the button in the bottom strip: 30 high in a strip of 50 leaves 10 above it.
        const int top = height() - m.bottom() - m_option.dlgBottom + (m_option.dlgBottom - b->height()) / 2;
        b->move(left, top);
    }
}

void QZVMessageBox::OnBtnClose() { done(ResultClose); }

// One slot serves all buttons and finds the clicked one through sender(), which is null on a
// direct call; nothing happens then.
void QZVMessageBox::OnBtnDone()
{
    auto* btn = qobject_cast<QZVBaseButton*>(sender());
    if (!btn || btn->getDoneSign() == -1)
        return;
    done(btn->getDoneSign());
}

// The icon comes first because its width enters the layout. The position is set at the first
// showing alone, so a box that was moved, hidden and shown again stays where it was put.
void QZVMessageBox::showEvent(QShowEvent* e)
{
    InitIcon();
    calcBoxRect();
    if (!m_shownOnce) {
        m_shownOnce = true;
        if (parentWidget()) {
            CenterParentDlg();
        } else if (QScreen* s = QGuiApplication::primaryScreen()) {
            const QRect g = s->geometry();
            move((g.width() - width()) / 2, (g.height() - height()) / 2);
        }
    }
    QZVDialog::showEvent(e);
    if (m_grabKeyboard) {
        raise();
        activateWindow();
        if (QWindow* w = windowHandle())
            w->setKeyboardGrabEnabled(true);
    }
}

void QZVMessageBox::hideEvent(QHideEvent* e)
{
    // Gives back the keyboard that showEvent() grabbed, so that other windows receive keys again.
    if (m_grabKeyboard) {
        if (QWindow* w = windowHandle())
            w->setKeyboardGrabEnabled(false);
    }
    QZVDialog::hideEvent(e);
}

void QZVMessageBox::paintEvent(QPaintEvent* e)
{
    // The base class paints first; called later, its background would cover the icon and the text.
    QZVDialog::paintEvent(e);
    QPainter painter(this);
    drawIcon(&painter);
    drawMessage(&painter);
}

void QZVMessageBox::drawIcon(QPainter* painter)
{
    if (!m_iconImage)
        return;
    const int iw = m_iconImage->width() / 2, ih = m_iconImage->height() / 2;
    painter->save();
    // Centres the icon in its column, so a 32 wide icon in 72 starts 20 from the left; iconRaise
    // then lifts it above the exact middle.
    const int x = m_iconRect.left() + (m_iconRect.width() - iw) / 2;
    const int y = m_iconRect.top() + (m_iconRect.height() - ih) / 2 - m_option.iconRaise;
    painter->drawImage(QRect(x, y, iw, ih), *m_iconImage);
    painter->restore();
}

void QZVMessageBox::drawMessage(QPainter* painter)
{
    if (m_wrappedMessage.isEmpty())
        return;
    painter->save();
    // The text area is 40 higher than the text, so centring starts the text 20 below its top.
    const QRect r(m_textRect.left() + m_iconTextGap, m_textRect.top() + (m_textRect.height() - m_textHeight) / 2,
                  m_textWidth, m_textHeight);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    painter->setFont(m_option.messageFont);
    painter->setPen(palette().color(QPalette::Text));
    painter->drawText(r, Qt::TextWordWrap, m_wrappedMessage);
    painter->restore();
}

// Sets the window flags before winId() creates the native window, because changing them afterwards
// makes Qt build a new one.
void QZVMessageBox::prepare(const QString& message, const QString& title, Icon icon, QFlags<ButtonStyle> style)
{
    // An empty title keeps the project name that Init() set, unless the option record turns that
    // off.
    if (!title.isEmpty())
        setTitle(title);
    else if (!m_option.keepDefaultTitle)
        setTitle(QString());
    // The parent may be a widget deep inside a window; the stacking flags belong to its top-level
    // window.
    QWidget* top = parentWidget() ? parentWidget()->window() : nullptr;
    if (top && (top->windowFlags() & Qt::WindowStaysOnTopHint))
        setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    // Above a window the window manager does not stack (the full-screen screenshot window):
    // a managed box would open under it, out of sight. The box is then left out of the
    // window manager's stacking too, mapped after it and so above it, and takes the
    // keyboard itself.
    const bool aboveUnmanaged = top && top->isVisible() && (top->windowFlags() & Qt::X11BypassWindowManagerHint);
    if (aboveUnmanaged)
        setWindowFlags(windowFlags() | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint);
    m_grabKeyboard = aboveUnmanaged;
    setButtonStyle(style);
    setMessageIcon(icon);
    setMessage(message);
    // Told apart from the program's other windows by a look from outside (X11's WM_WINDOW_ROLE).
    setWindowRole(QStringLiteral("zenvora-message"));
    // Called for its side effect: it makes the native window exist before the next call works on
    // this widget.
    winId();
    ZvMacosInterface::setWgtTopLevel(this);
    KXLog("[UI] Message box: %s | %s", windowTitle().toUtf8().constData(), message.toUtf8().constData());
}

// The box lives on the stack while exec() runs its own event loop. The return value is the clicked
// button's code, or ResultClose from the close button.
int QZVMessageBox::ShowMessage(QWidget* parent, QString message, QString title, Icon icon,
                               QFlags<ButtonStyle> style, bool onTop)
{
    QZVMessageBox box(parent);
    box.prepare(message, title, icon, style);
    if (onTop) {
        box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint);
        box.setWindowRole(QStringLiteral("zenvora-message")); // again on the window made anew
    }
    return box.exec();
}

QZVMessageBox* QZVMessageBox::ShowMessageLater(QWidget* parent, const QString& message, const QString& title,
                                               Icon icon, QFlags<ButtonStyle> style, bool onTop)
{
    auto* box = new QZVMessageBox(parent);
    // The box deletes itself on closing, so the returned pointer is then dangling; a caller that
    // keeps it needs a QPointer.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->prepare(message, title, icon, style);
    if (onTop) {
        // Above every window, and answerable while a modal dialog (History) runs.
        box->setWindowFlags(box->windowFlags() | Qt::WindowStaysOnTopHint);
        box->setWindowRole(QStringLiteral("zenvora-message")); // again on the window made anew
        // Must be set before show(); Qt ignores a change of modality while the window is visible.
        box->setWindowModality(Qt::ApplicationModal);
    }
    box->show();
    box->raise();
    box->activateWindow();
    return box;
}

#include "moc_QZVMessageBox.cpp"
