/*
 * Shows a small notice about a finished screenshot, painting its icon, title and message by hand
 * over a background image. The owner sets type and path, then calls showHint, which starts the
 * countdown; a timeout closes the window, while a click goes through closeHint and also drops the
 * path and the backdrop. The backdrop is grabbed on showing and painted under everything else.
 */
#include "QScreenShotHintDlg.h"

#include "QInitCtrlStyle.h"
#include "QProjectConfig.h"
#include "ZvWindowHints.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

namespace {
const int kHintCloseMs = 8000;
}

QScreenShotHintDlg::QScreenShotHintDlg(QWidget* parent)
    : QZVDialog(parent)
{
    m_closeTimer.setParent(this);
    QInitCtrlStyle::InitBg1(this);
    setAttribute(Qt::WA_TranslucentBackground);
    // A notice after the screenshot: the keys go back where they went before it.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint |
                   Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setBackgroundImage(QZVProjectPath::getResourcePath() + "/image/ScreenShot/hintDlg.png", true);
    setGridViewInfo(rectSize(20, 20), rectSize(20, 20), rectSize(20, 20), rectSize(20, 20));
    setFixedSize(400, 64);
    // Placed by its owner at the screen's bottom right.
    ZvWindowHints::floatAtOwnGeometry(this, ZvWindowHints::Type::Dialog);
    m_closeTimer.setSingleShot(true);
    connect(&m_closeTimer, &QTimer::timeout, this, &QWidget::close);
}

void QScreenShotHintDlg::setType(const HintType& type)
{
    m_type = type;
    update();
}

void QScreenShotHintDlg::setPath(const QString& path)
{
    m_path = path;
    update();
}

// Starting a running timer restarts it, so a second screenshot gets the full time again.
void QScreenShotHintDlg::showHint()
{
    show();
    m_closeTimer.start(kHintCloseMs);
}

void QScreenShotHintDlg::closeHint()
{
    hide();
    setToolTip(QString());
    m_path.clear();
    m_closeTimer.stop();
    m_backdrop.clear();
}

void QScreenShotHintDlg::mousePressEvent(QMouseEvent*)
{
    // The path must go out before closeHint, which clears it.
    if (m_type == SaveFileHint)
        emit emitOpenLocalFile(m_path);
    closeHint();
}

void QScreenShotHintDlg::showEvent(QShowEvent* event)
{
    // May move the window to keep it on screen.
    QZVDialog::showEvent(event);
    // Its rounded corners show what lies beneath, which without a
    // compositor has to be painted; not mapped yet, it is not in the picture.
    m_backdrop.grabIfNeeded(geometry());
}

void QScreenShotHintDlg::paintEvent(QPaintEvent* event)
{
    // The block ends this painter before the base class paints, since a widget takes one active
    // painter at a time.
    if (!m_backdrop.isNull()) {
        QPainter under(this);
        m_backdrop.paint(under, rect(), pos());
    }
    QZVDialog::paintEvent(event);
    QImage icon(QZVProjectPath::getResourcePath() + "/image/ScreenShot/Success.png");
    // The icon is drawn at half its pixel size around the middle line: one 72 px high gives q = 18
    // and, in the 64 px window, covers y from 14 to 50. The title takes the upper half of that
    // span, the message the lower.
    icon.setDevicePixelRatio(2.0);
    const int iw = icon.width();
    const int ih = icon.height();
    const int m = height() / 2;
    const int q = ih / 4;
    QPainter painter(this);
    if (!icon.isNull())
        painter.drawImage(QRect(28, m - q, iw / 2, ih / 2), icon);

    QString title;
    QString message;
    if (m_type == CopyClipHint) {
        title = QStringLiteral("Zenvora Screen Recorder");
        message = tr("The screenshot has been saved to the clipboard.");
    } else if (m_type == SaveFileHint) {
        title = tr("Screenshot saved.(Click open save path.)");
        message = m_path;
    } else {
        return;
    }
    // Leaves 28 px free at the right, as the icon has at the left: an icon 72 px wide gives x = 83
    // and a = 289, ending at 372 of 400.
    const int a = width() - 1 - iw / 2 - 74;
    const int x = iw / 2 + 47;
    painter.setPen(Qt::white);
    QFont titleFont = font();
    titleFont.setPixelSize(13);
    titleFont.setStyleName(QStringLiteral("Bold"));
    painter.setFont(titleFont);
    painter.drawText(QRect(x, m - q, a, q), Qt::AlignLeft | Qt::AlignBottom, title);
    QFont messageFont = font();
    messageFont.setPixelSize(12);
    const QFontMetrics fm(messageFont);
    // Text too long for the row is cut with an ellipsis and stays readable in full as the tooltip.
    if (fm.horizontalAdvance(message) > a) {
        setToolTip(message);
        message = fm.elidedText(message, Qt::ElideRight, a);
    }
    painter.setFont(messageFont);
    painter.drawText(QRect(x, m, a, q), Qt::AlignLeft | Qt::AlignBottom, message);
}

#include "moc_QScreenShotHintDlg.cpp"
