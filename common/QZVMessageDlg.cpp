/*
 * Shows a skinned modal message box and returns the code it was ended with. Both ShowMessage
 * functions build the dialog on the stack, hand over texts and style, and run it. The show event
 * then measures the message, fits m_dlgRect to it, and prepares buttons and icon from m_style.
 * Painting uses the rectangles and fonts left by that event, so texts and style have to be set
 * before the dialog is shown.
 */
#include "QZVMessageDlg.h"

#include "ZvOnScreen.h"

#include "QBaseImageDraw.h"
#include "QZVBaseButton.h"
#include "ZvSkinFonts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopWidget>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

void Ui::QZVMessageDlg::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("QZVMessageDlg"));
    dialog->resize(400, 300);
    m_btnOk = new QZVBaseButton(dialog);
    m_btnOk->setObjectName(QStringLiteral("m_btnOk"));
    // The button places set here are provisional; initButtons and placeButtons move them on show.
    m_btnOk->setGeometry(QRect(220, 260, 75, 23));
    m_btnCancel = new QZVBaseButton(dialog);
    m_btnCancel->setObjectName(QStringLiteral("m_btnCancel"));
    m_btnCancel->setGeometry(QRect(310, 260, 75, 23));
    m_btnClose = new QZVBaseButton(dialog);
    m_btnClose->setObjectName(QStringLiteral("m_btnClose"));
    m_btnClose->setGeometry(QRect(10, 10, 75, 23));
    retranslateUi(dialog);
}

void Ui::QZVMessageDlg::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("QZVMessageDlg", "Dialog"));
}

namespace {

QRect primaryScreen()
{
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect(0, 0, 1920, 1080);
}

QRect desktop()
{
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->virtualGeometry() : primaryScreen();
}

} // namespace

QZVMessageDlg::QZVMessageDlg(QWidget* parent) : QDialog(parent), m_title(QStringLiteral("Screen Recorder"))
{
    setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(QStringLiteral("Zenvora Screen Recorder"));

    QString dir = QCoreApplication::applicationDirPath();
    dir.replace('\\', '/');
    // The resources sit beside the program's folder: /opt/app/bin gives /opt/app/Resources. This
    // has to be set before the first resourcePath call below.
    m_resPath = dir.left(dir.lastIndexOf('/')) + QStringLiteral("/Resources");

    setBackgroundImage(resourcePath("/pic/bg_msg.png"));
    const QRect screen = primaryScreen();
    const int left = (screen.width() - 261) / 2, top = (screen.height() - 161) / 2;
    // A QRect built from two corners includes both, so this one is 262 x 162; on a 1920 x 1080
    // screen it starts at 829, 459.
    m_dlgRect = QRect(QPoint(left, top), QPoint(left + 261, top + 161));
    setGeometry(m_dlgRect);

    // Loaded for a title icon that the dialog does not paint.
    QImage titleIcon(resourcePath("/pic/msg_title_icon.png"));
    if (!titleIcon.isNull()) {
        titleIcon.setDevicePixelRatio(2);
        m_titleIcon = new QPixmap(QPixmap::fromImage(titleIcon));
    }
    m_iconRect = QRect(13, 15, 0, 0);

    connect(m_btnClose, SIGNAL(clicked()), this, SLOT(OnBtnClose()));
    connect(m_btnOk, SIGNAL(clicked()), this, SLOT(OnBtnOk()));
    connect(m_btnCancel, SIGNAL(clicked()), this, SLOT(OnBtnCancel()));
}

QZVMessageDlg::~QZVMessageDlg()
{
    // These are plain heap objects without a Qt parent, while the buttons are children and go with
    // the dialog.
    delete m_icon;
    delete m_titleIcon;
    delete m_background;
}

QString QZVMessageDlg::resourcePath(const char* name) const
{
    return m_resPath + QLatin1String(name);
}

void QZVMessageDlg::SetTitle(QString title) { m_title = title; }
void QZVMessageDlg::SetMessage(QString message) { m_message = message; }
void QZVMessageDlg::SetMessageStyle(unsigned int style) { m_style = style; }
void QZVMessageDlg::SetCenterScreen(bool center) { m_centerScreen = center; }

void QZVMessageDlg::setBackgroundImage(QString path)
{
    path.replace('\\', '/');
    QImage img(path);
    delete m_background;
    m_background = nullptr;
    if (!img.isNull()) {
        // At a pixel ratio of 2 the picture is drawn at half its pixel size. An unreadable file
        // leaves m_background null, and paintEvent then draws no background.
        img.setDevicePixelRatio(2);
        m_background = new QImage(img);
    }
    repaint();
}

// With line breaks the width is an estimate by characters. The longest line is counted, with its
// leading break unless it is the first, and that many characters plus the number of breaks plus 4
// are measured from the start of the message. For "Hi\nthere all" that is 10 + 1 + 4 = 15, more
// than its 12 characters, so the whole text is measured.
int QZVMessageDlg::measureTextWidth() const
{
    const QFontMetrics fm(m_msgFont);
    const int breaks = m_message.count('\n');
    if (breaks == 0)
        return fm.boundingRect(m_message).width();
    const QStringList lines = m_message.split('\n');
    int longest = 0;
    for (int i = 0; i < lines.size(); ++i)
        longest = qMax(longest, lines[i].size() + (i > 0 ? 1 : 0));
    return fm.boundingRect(m_message.left(longest + breaks + 4)).width();
}

void QZVMessageDlg::calcMessageRect()
{
    const int refW = m_refRect.width(), refH = m_refRect.height(); // 261 x 161
    const bool icon = m_style & ShowIcon;
    int T = measureTextWidth();
    int left;
    if (!icon) {
        // Text up to 181 wide is centred in the standard width: T = 100 gives left = 80. Wider
        // text gets 40 on each side; the 81 includes one more because m_msgRect, built from
        // inclusive corners, is T + 1 wide.
        if (T <= refW - 80) {
            left = (refW - T) / 2;
        } else {
            T = qMin(T, 520);
            left = 40;
            m_dlgRect.setWidth(T + 81);
            m_dlgRect.moveLeft(desktop().left() + (desktop().width() - m_dlgRect.width()) / 2);
        }
    } else {
        // The icon's side takes 92 and the right side 30, so the limit falls to 139. The caps of
        // 478 here and 520 above both end at a dialog width of 601.
        if (T <= refW - 122) {
            left = (refW - T) / 2;
        } else {
            T = qMin(T, 478);
            left = 92;
            m_dlgRect.setWidth(T + 123);
            m_dlgRect.moveLeft(primaryScreen().left() + (primaryScreen().width() - m_dlgRect.width()) / 2);
        }
    }
    const QFontMetrics fm(m_msgFont);
    // Measured at T + 1, the width of m_msgRect, so that paintEvent wraps the text the same way.
    const int Th = fm.boundingRect(QRect(0, 0, T + 1, 100000), Qt::TextWordWrap, m_message).height();
    int top;
    // Text lower than 98 is centred and lifted by 5: Th = 15 gives top = 68. Taller text starts at
    // 27 and the dialog grows: Th = 100 makes it 191 high, with the buttons at 151 and the text
    // ending at 127.
    if (refH - Th > 63) {
        top = (refH - Th) / 2 - 5;
    } else {
        top = 27;
        m_dlgRect.setHeight(Th + 91);
        m_dlgRect.moveTop(desktop().top() + (desktop().height() - m_dlgRect.height()) / 2);
    }
    m_msgRect = QRect(QPoint(left, top), QPoint(left + T, top + Th));
}

void QZVMessageDlg::initButtons()
{
    if (!m_btnClose->setButtonImage(resourcePath("/pic/btn_close.png"), true))
        QMessageBox::information(this, m_title, QStringLiteral("QZVMessageDlg::InitButton fail"));
    m_btnClose->move(13, 13);

    QString first = QCoreApplication::translate("QObject", "OK");
    QString second = QCoreApplication::translate("QObject", "Cancel");
    // Restart wins over YesNo when both bits are set.
    if (m_style & Restart) {
        first = QStringLiteral("Restart");
        second = QStringLiteral("Restart Later");
    } else if (m_style & YesNo) {
        first = QCoreApplication::translate("QObject", "YES");
        second = QCoreApplication::translate("QObject", "NO");
    }
    m_btnOk->setText(first);
    m_btnCancel->setText(second);

    const QString face = resourcePath("/pic/btn_common.png");
    if (!m_btnOk->setButtonImage(face, true) || !m_btnCancel->setButtonImage(face, true)) {
        const char* text = (m_style & Restart) ? "QZVMessageDlg::InitButton Load Restart Image fail"
                           : (m_style & YesNo) ? "QZVMessageDlg::InitButton Load Yes Image fail"
                                               : "QZVMessageDlg::InitButton Load Cancel Image fail";
        QMessageBox::information(this, m_title, QString::fromLatin1(text));
    }
    QFont f = m_btnOk->font();
    f.setFamily(QStringLiteral("Tahoma"));
    f.setPixelSize(12);
    for (QZVBaseButton* b : {m_btnOk, m_btnCancel}) {
        b->setFont(f);
        // placeButtons counts on this size of 80 x 25.
        b->resize(80, 25);
        b->setTextColor(Qt::white, Qt::white, Qt::white, QColor(119, 115, 115));
    }
}

void QZVMessageDlg::loadIcon()
{
    delete m_icon;
    m_icon = nullptr;
    if (!(m_style & ShowIcon))
        return;
    // The icon kind is a two-bit field, not a set of flags: IconError, 0x030, contains the bits of
    // both other kinds, so the values are compared whole. A kind of 0 loads no icon.
    const unsigned int kind = m_style & 0x030;
    const char* path = nullptr;
    if (kind == IconWarning)
        path = "/pic/warning.png";
    if (kind == IconSuccess)
        path = "/pic/Success.png";
    if (kind == IconError)
        path = "/pic/error.png";
    if (!path)
        return;
    QImage img(resourcePath(path));
    if (img.isNull())
        return;
    img.setDevicePixelRatio(2);
    m_icon = new QPixmap(QPixmap::fromImage(img));
}

// With m_dlgRect at 262 x 162 the row is at y = 122, Cancel at x = 162 and OK at x = 72, which
// leaves a gap of 10. Without a second button OK goes to x = 157.
void QZVMessageDlg::placeButtons()
{
    const int W = m_dlgRect.width(), H = m_dlgRect.height();
    const int y = H - 25 - 15;
    if (m_style & (OkCancel | Restart | YesNo)) {
        m_btnCancel->show();
        m_btnCancel->move(W - 80 - 20, y);
        m_btnOk->move(W - 80 - 80 - 30, y);
    } else {
        m_btnCancel->hide();
        m_btnOk->move(W - 80 - 25, y);
    }
}

// The order matters: the fonts come first because calcMessageRect measures with m_msgFont, and the
// geometry, title rectangle and button places follow it because it can change m_dlgRect.
void QZVMessageDlg::showEvent(QShowEvent* e)
{
    zvLoadSkinFonts();
    m_titleFont.setFamily(QStringLiteral("Tahoma"));
    m_titleFont.setPixelSize(11);
    m_msgFont.setFamily(QStringLiteral("Tahoma"));
    m_msgFont.setPixelSize(12);
    calcMessageRect();
    initButtons();
    loadIcon();
    if (m_centerScreen)
        setGeometry(m_dlgRect);
    else
        resize(m_dlgRect.size());
    m_titleRect = QRect(QPoint(33, 7), QPoint(m_dlgRect.width() - 34, 28));
    placeButtons();
    QDialog::showEvent(e);
    zvscreen::keepOnScreen(this);
}

void QZVMessageDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_background)
        QBaseImageDraw::drawBtnImageBg(painter, rect(), *m_background, true);
    const QFont old = painter.font();
    painter.setPen(Qt::white);
    painter.setFont(m_titleFont);
    painter.drawText(m_titleRect, Qt::AlignHCenter | Qt::AlignVCenter, m_title);
    painter.setFont(m_msgFont);
    painter.drawText(m_msgRect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, m_message);
    painter.setFont(old);
    if ((m_style & ShowIcon) && m_icon) {
        // The pixel size is divided by the ratio: an icon 64 pixels wide takes 32 and, with the
        // text starting at 92, is drawn at x = 50.
        const QSize s = m_icon->size() / m_icon->devicePixelRatio();
        painter.drawPixmap(QPoint(m_msgRect.left() - s.width() - 10,
                                  m_msgRect.top() + (m_msgRect.height() - s.height()) / 2 + 4),
                           *m_icon);
    }
}

void QZVMessageDlg::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        m_dragOffset = e->globalPos() - frameGeometry().topLeft();
        m_dragging = true;
    }
    QWidget::mousePressEvent(e);
}

void QZVMessageDlg::mouseMoveEvent(QMouseEvent* e)
{
    // The offset is where the press hit inside the window, so only a drag begun in the top 30 rows
    // moves the dialog, and the grabbed point stays under the cursor.
    if (m_dragging && m_dragOffset.y() < 30)
        move(e->globalPos() - m_dragOffset);
    QWidget::mouseMoveEvent(e);
}

void QZVMessageDlg::mouseReleaseEvent(QMouseEvent* e)
{
    m_dragging = false;
    QWidget::mouseReleaseEvent(e);
}

void QZVMessageDlg::OnBtnClose()
{
    done(0x200000);
}

void QZVMessageDlg::OnBtnOk()
{
    if (m_style & Restart)
        return;
    done((m_style & YesNo) ? 0x4000 : 0x400);
}

void QZVMessageDlg::OnBtnCancel()
{
    // YesNo has codes of its own here and in OnBtnOk, so a caller can tell No from Cancel and Yes
    // from OK.
    done((m_style & YesNo) ? 0x10000 : 0x400000);
}

// Null or empty texts keep the dialog's default title and empty message, and style 0 leaves a
// single OK button without an icon. Escape ends the dialog through QDialog with 0, which matches
// none of the button codes.
int ShowMessage(const char* message, const char* title, unsigned int style, bool stayOnTop)
{
    QZVMessageDlg dlg(nullptr);
    if (stayOnTop)
        dlg.setWindowFlags(dlg.windowFlags() | Qt::WindowStaysOnTopHint);
    if (message && *message)
        dlg.SetMessage(QString::fromUtf8(message));
    if (title && *title)
        dlg.SetTitle(QString::fromUtf8(title));
    if (style)
        dlg.SetMessageStyle(style);
    return dlg.exec();
}

int ShowMessage(QString message, QString title, unsigned int style, bool stayOnTop)
{
    QZVMessageDlg dlg(nullptr);
    if (stayOnTop)
        dlg.setWindowFlags(dlg.windowFlags() | Qt::WindowStaysOnTopHint);
    dlg.SetMessage(message);
    if (!title.isEmpty())
        dlg.SetTitle(title);
    if (style)
        dlg.SetMessageStyle(style);
    return dlg.exec();
}

#include "moc_QZVMessageDlg.cpp"
