#include "QReciprocalDlg.h"

#include "QZVAppShortcutManager.h"
#include "ZvRecorderSettings.h"

#include <QEventLoop>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace {

const QSize kReciprocalSize(345, 308);
const QSize kReciprocalSizeAlt(346, 309);
const int kGoneWaitMs = 400;

} // namespace

void Ui::QReciprocalDlg::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("QReciprocalDlg"));
    dialog->resize(400, 300);
    retranslateUi(dialog);
}

void Ui::QReciprocalDlg::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QStringLiteral("Form"));
}

QReciprocalDlg::QReciprocalDlg(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    // Past the window manager: a manager's frame around a translucent window
    // is itself translucent black, and without a compositor it shows as a
    // black box in the moment between the window's hide and the frame's own,
    // right before the recording's first frame. Nor does a tiling manager
    // place it otherwise than the caller centres it.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                   Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(tr("Zenvora Screen Recorder"));
    resize(kReciprocalSize);

    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &QReciprocalDlg::OnReciprocalCount);
    m_timer->start(100);

    const HotKeySetting& keys = zvRecorderSettings().q_hotkey;
    m_strKeyStartStop = keys.GetStTextForId(QSRShortCutDelegate::StartStop);
    m_strKeyPauseResume = keys.GetStTextForId(QSRShortCutDelegate::PauseResume);
    m_strKeyThird = keys.GetStTextForId(cutHint() ? QSRShortCutDelegate::Cut : QSRShortCutDelegate::Screenshot);
}

QReciprocalDlg::~QReciprocalDlg() {}

bool QReciprocalDlg::cutHint() const
{
    return zvRecorderSettings().n_project_mode == ProjectMode_Audio;
}

int QReciprocalDlg::shownDigit() const
{
    if (m_nCount >= 30 || m_nCount <= 0)
        return 0;
    return m_nCount / 10 + 1;
}

bool QReciprocalDlg::isTicking() const
{
    return m_timer->isActive();
}

QString QReciprocalDlg::keyText(int index) const
{
    switch (index) {
    case 0: return m_strKeyStartStop;
    case 1: return m_strKeyPauseResume;
    case 2: return m_strKeyThird;
    default: return QString();
    }
}

QString QReciprocalDlg::thirdLabel() const
{
    return cutHint() ? tr("Cut") : tr("Screenshot");
}

void QReciprocalDlg::OnReciprocalCount()
{
    --m_nCount;
    const QSize target = (m_nCount / 10) % 2 == 0 ? kReciprocalSizeAlt : kReciprocalSize;
    if (size() != target)
        resize(target);
    update();
    if (m_nCount <= 0) {
        m_timer->stop();
        // The recording's first picture follows at once: off the screen, with what it
        // covered drawn again, before the caller's exec returns (a short while at most).
        ZvBackdrop::hideAndWait(internalWinId(), [this] { hide(); }, kGoneWaitMs);
        resize(kReciprocalSize);
    }
}

int QReciprocalDlg::exec()
{
    // Not modal: Qt gives a modal window the input focus as it maps (an
    // unmanaged one takes it itself), and the keys the user types while it
    // counts belong to their own window.
    QEventLoop loop;
    m_loop = &loop;
    show();
    if (isVisible())
        loop.exec(QEventLoop::DialogExec);
    m_loop = nullptr;
    return result();
}

void QReciprocalDlg::hideEvent(QHideEvent* e)
{
    QDialog::hideEvent(e);
    if (m_loop)
        m_loop->quit();
}

void QReciprocalDlg::showEvent(QShowEvent* e)
{
    // Taken before the window maps; the larger of the two sizes.
    m_backdrop.grabIfNeeded(QRect(pos(), kReciprocalSizeAlt));
    QDialog::showEvent(e);
}

void QReciprocalDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_backdrop.paint(painter, rect(), pos());
    if (m_nCount >= 30)
        return; // only what lies beneath until the first tick
    painter.save();
    if (m_backdrop.isNull())
        painter.fillRect(rect(), QColor(0, 0, 0, 1));
    painter.setRenderHint(QPainter::Antialiasing);

    QPainterPath digitBox;
    digitBox.addRoundedRect(QRectF(0, 0, 345, 230), 8, 8);
    painter.setPen(Qt::NoPen);
    painter.fillPath(digitBox, QColor(0, 0, 0, 125));

    QFont font = painter.font();
    font.setFamily(QStringLiteral("Tahoma"));
    font.setPixelSize(150);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const QString digit = QString::number(m_nCount / 10 + 1);
    const QString elided = QFontMetrics(font).elidedText(digit, Qt::ElideRight, 345);
    painter.drawText(QRect(0, 0, 345, 230), Qt::AlignCenter, elided);

    QPainterPath keyBox;
    keyBox.addRoundedRect(QRectF(0, 241, 345, 67), 8, 8);
    painter.fillPath(keyBox, QColor(0, 0, 0, 150));

    font.setPixelSize(12);
    painter.setFont(font);
    const int h = QFontMetrics(font).height();
    const int r = (67 - 2 * h) / 3;
    const int cellX[3] = {0, 115, 230};
    const int cellW[3] = {115, 115, 115};
    const QString keys[3] = {m_strKeyStartStop, m_strKeyPauseResume, m_strKeyThird};
    const QString labels[3] = {tr("Start/Stop"), tr("Pause/Resume"), thirdLabel()};
    for (int i = 0; i < 3; ++i) {
        painter.drawText(QRect(cellX[i], 241 + r, cellW[i], h), Qt::AlignCenter, keys[i]);
        painter.drawText(QRect(cellX[i], 241 + 2 * r + h, cellW[i], h), Qt::AlignCenter, labels[i]);
    }

    QPen pen = painter.pen();
    pen.setColor(QColor(102, 102, 102));
    pen.setWidth(2);
    painter.setPen(pen);
    painter.drawLine(114, 255, 114, 294);
    painter.drawLine(229, 255, 229, 294);
    painter.restore();
}

#include "moc_QReciprocalDlg.cpp"
