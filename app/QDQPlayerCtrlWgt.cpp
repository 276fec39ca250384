/*
 * Builds the player bar, lays it out and translates between the player's values and the widgets.
 * The player calls the slots to show its state; clicks and slider moves leave as signals, so the
 * bar never changes playback by itself. The volume slider sits in a separate pop-up window that is
 * rebuilt at each click on the volume button, while the slider itself is kept and moved across.
 * Positions are computed in one method, which runs on show, on resize and whenever the time text
 * changes.
 */
#include "QDQPlayerCtrlWgt.h"

#include "QZVBaseButton.h"
#include "QZVBaseSlider.h"
#include "QZVInitStyleManager.h"
#include "QProjectConfig.h"
#include "ZVHelper.h"

#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QToolTip>

QString QDQUtil::s_resourcePath;

QString QDQUtil::DQResourcePath()
{
    // An empty result is not kept as an answer: the next call asks again. Once a path is found it
    // stays for the rest of the process.
    if (s_resourcePath.isEmpty())
        s_resourcePath = QZVProjectPath::getResourcePath(QString());
    return s_resourcePath;
}

QString QDQUtil::DQProjectLogPath()
{
    // Despite the method's name this is the path of a logo picture, not of a log.
    return DQResourcePath() + "/image/common/dlg_logo.png";
}

namespace {
QString dqImage(const char* name)
{
    return QDQUtil::DQResourcePath() + name;
}
} // namespace

QDownWgt::QDownWgt(QWidget* parent) : QZVDialog(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setMoveTopHeight(0);
    setStretchWidth(0);
    // The pop-up filters its own events, which is how eventFilter gets to see its deactivation.
    installEventFilter(this);
}

QDownWgt::~QDownWgt() {}

void QDownWgt::paintEvent(QPaintEvent* e)
{
    // The qualified calls run exactly these two painters, so an override in a class between them
    // and this one would be passed over.
    QWidget::paintEvent(e);
    QBaseDrawWidget::paintEvent(e);
}

bool QDownWgt::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::WindowDeactivate) {
        // Clicking elsewhere takes activation away and so closes the pop-up. Returning true ends
        // the handling of this event; others go on as usual.
        hide();
        return true;
    }
    return false;
}

QDQPlayerCtrlWgt::QDQPlayerCtrlWgt(QWidget* parent) : QBasePlayControl(parent)
{
    // The list holds the addresses of the members, so that the loop can store a new button in
    // each. They must all exist before the layout or the show methods below use them.
    for (QZVBaseButton** b : {&m_btnPlay, &m_btnPause, &m_btnPre, &m_btnNext, &m_btnNextFrame, &m_btnPreFrame,
                              &m_btnFull, &m_btnRestore, &m_btnVolume})
        *b = new QZVBaseButton(this);
    m_lblTime = new QLabel(this);
    m_popup = makePopup();
    setFrameBtnEnable(true);

    m_sliderSeek = new QZVBaseSlider(this);
    m_sliderSeek->setBottomImage(dqImage("/image/player/slider_bottom.png"));
    m_sliderSeek->setTopImage(dqImage("/image/player/slider_top.png"));
    m_sliderSeek->setBtnImage(dqImage("/image/player/slider_btn.png"));
    m_sliderSeek->setDisableImage(QString(), dqImage("/image/player/slider_top_disable.png"));
    m_sliderSeek->setFormat(QString());
    m_sliderSeek->setValue(0.0);
    // The slider's value is passed on unchanged, as a fraction, whereas setPlayProSlider takes a
    // percentage. The connection comes after the first setValue, so that call cannot reach
    // listeners.
    connect(m_sliderSeek, &QZVBaseSlider::sendProgressValue, this, &QBasePlayControl::emitProgressChange);

    // The pop-up is the slider's parent, so makePopup has to run first.
    m_sliderVolume = new QZVBaseSlider(m_popup);
    m_sliderVolume->setProgressPolicy(QZVBaseProgress::Vertical);
    m_sliderVolume->setBottomImage(dqImage("/image/player/slider_bottom_v.png"));
    m_sliderVolume->setTopImage(dqImage("/image/player/slider_top_v.png"));
    m_sliderVolume->setBtnImage(dqImage("/image/player/slider_btn_v.png"));
    m_sliderVolume->setDisableImage(QString(), dqImage("/image/player/slider_top_v_disable.png"));
    m_sliderVolume->setFormat(QString());
    // Leaves 18 px free above the slider and 14 below it (18 + 14 = 32).
    m_sliderVolume->setGeometry(0, 18, m_popup->width(), m_popup->height() - 32);
    m_sliderVolume->setRange(0, 100);
    m_sliderVolume->setValue(100.0);
    m_btnVolume->setToolTip(QString("%1 %2").arg(tr("Volume:")).arg(100));

    connect(m_sliderSeek, &QZVBaseSlider::sendPressEvent, this, &QDQPlayerCtrlWgt::sliderSendPressEvent);
    connect(m_sliderSeek, &QZVBaseSlider::sendReleseEvent, this, &QDQPlayerCtrlWgt::sliderSendReleseEvent);
    // Connected after the starting value of 100 is set, so that setting it cannot run
    // OnVolumeChange.
    connect(m_sliderVolume, &QZVBaseSlider::sendProgressValue, this, &QDQPlayerCtrlWgt::OnVolumeChange);

    const struct { QZVBaseButton* b; const char* image; } faces[] = {
        {m_btnPlay, "/image/player/btn_play.png"},          {m_btnPause, "/image/player/btn_pause.png"},
        {m_btnNext, "/image/player/btn_next.png"},          {m_btnPre, "/image/player/btn_pre.png"},
        {m_btnNextFrame, "/image/player/btn_nextFrame.png"}, {m_btnPreFrame, "/image/player/btn_preFrame.png"},
        {m_btnFull, "/image/player/btn_max.png"},           {m_btnRestore, "/image/player/btn_normal.png"},
        {m_btnVolume, "/image/player/btn_volume.png"}};
    for (const auto& f : faces)
        f.b->setButtonImage(dqImage(f.image), true);
    // The frame buttons start hidden but are connected below like the others, so they work once
    // someone shows them through their getters.
    m_btnNextFrame->hide();
    m_btnPreFrame->hide();

    QZVInitStyleManager::InitStyle(m_lblTime, ZV_UI::ControlLabel, QString(), "QDQPlayerCtrlWgt::Init()");
    m_lblTime->setText("00:00:00/00:00:00");
    m_lblTime->adjustSize();

    emit emitRendererVolumeChange(10000);
    showPlayOrPause(false);
    // True shows the button that leads to full screen, so this is the state of a bar in a normal
    // window.
    showFullScreen(true);
    retranslateUi();

    connect(m_btnPlay, &QAbstractButton::clicked, this, &QBasePlayControl::emitPlay);
    connect(m_btnPause, &QAbstractButton::clicked, this, &QBasePlayControl::emitPause);
    connect(m_btnNext, &QAbstractButton::clicked, this, &QDQPlayerCtrlWgt::emitBtnNextClicked);
    connect(m_btnPre, &QAbstractButton::clicked, this, &QDQPlayerCtrlWgt::emitBtnPreClicked);
    connect(m_btnNextFrame, &QAbstractButton::clicked, this, &QBasePlayControl::emitFrameStepUp);
    connect(m_btnPreFrame, &QAbstractButton::clicked, this, &QBasePlayControl::emitFrameStepDown);
    connect(m_btnFull, &QAbstractButton::clicked, this, &QBasePlayControl::emitFullScreen);
    connect(m_btnRestore, &QAbstractButton::clicked, this, &QBasePlayControl::emitExitFullScreen);
    connect(m_btnVolume, &QAbstractButton::clicked, this, &QDQPlayerCtrlWgt::onBtnVolume);

    // With tracking on, moves arrive without a pressed button too; mouseMoveEvent then hands them
    // to the parent.
    setAttribute(Qt::WA_MouseTracking);
}

QDQPlayerCtrlWgt::~QDQPlayerCtrlWgt()
{
    // The volume slider lives in the pop-up; deleting the pop-up takes it along.
    delete m_popup;
}

QDownWgt* QDQPlayerCtrlWgt::makePopup()
{
    auto* popup = new QDownWgt(this);
    popup->setBackgroundImage(dqImage("/image/player/slider_bg.png"), false);
    // Locks the pop-up at the size it has once the background is set. onBtnVolume relies on that
    // size to place it.
    popup->setFixedSize(popup->size());
    popup->hide();
    return popup;
}

void QDQPlayerCtrlWgt::retranslateUi()
{
    m_btnPlay->setToolTip(tr("Play"));
    m_btnPause->setToolTip(tr("Pause"));
    m_btnNext->setToolTip(tr("Next"));
    m_btnPre->setToolTip(tr("Previous"));
    m_btnNextFrame->setToolTip(tr("Next Frame"));
    m_btnPreFrame->setToolTip(tr("Previous Frame"));
    m_btnFull->setToolTip(tr("Full screen"));
    m_btnRestore->setToolTip(tr("Restore"));
}

void QDQPlayerCtrlWgt::showPlayOrPause(bool bPlay)
{
    // bPlay means that playback is running, so the pause button is the one on offer. The hidden
    // button is disabled as well.
    m_btnPlay->setVisible(!bPlay);
    m_btnPlay->setEnabled(!bPlay);
    m_btnPause->setVisible(bPlay);
    m_btnPause->setEnabled(bPlay);
}

void QDQPlayerCtrlWgt::setPlayProSlider(double value)
{
    m_sliderSeek->setValue(value);
}

void QDQPlayerCtrlWgt::setPlayLabelTime(qulonglong playTime, qulonglong duration)
{
    // Keeps the shown position within the duration: 65000 of 60000 becomes 60000, and a duration
    // of 0 gives position 0.
    const qulonglong position = duration == 0 ? 0 : qMin(playTime, duration);
    m_lblTime->setText(ZVHelper::getPlayTime(position, duration));
    m_lblTime->adjustSize();
    // A longer or shorter text changes the label's width, and the seek slider ends where the label
    // begins, so the row has to be laid out again.
    resetControlLocation();
}

void QDQPlayerCtrlWgt::setPlayVolumeSlider(uint value)
{
    m_sliderVolume->setValue(double(value));
    // The slider takes 0 to 100 but the picture is chosen by fraction, so 50 is passed on as 0.5.
    // No volume signal is emitted from here.
    ChangeBtnVolImage(value / 100.0);
}

void QDQPlayerCtrlWgt::showFullScreen(bool bFull)
{
    m_btnFull->setVisible(bFull);
    m_btnRestore->setVisible(!bFull);
}

void QDQPlayerCtrlWgt::setFrameBtnEnable(bool) {}

void QDQPlayerCtrlWgt::setPlayNextEnable(bool enable)
{
    m_btnNext->setEnabled(enable);
}

void QDQPlayerCtrlWgt::setPlayPreviousEnable(bool enable)
{
    m_btnPre->setEnabled(enable);
}

void QDQPlayerCtrlWgt::OnVolumeSliderChange(double value)
{
    emit emitVolumeChange(uint(int(value * 100)));
}

void QDQPlayerCtrlWgt::OnVolumeChange(double value)
{
    m_btnVolume->setToolTip(QString("%1 %2").arg(tr("Volume:")).arg(int(value * 100)));
    ChangeBtnVolImage(value);
    // The tooltip counts to 100 but the signal to 200: a slider at 0.5 shows "50" and sends 100.
    // Listeners must expect this scale here, while OnVolumeSliderChange sends the fraction times
    // 100.
    emit emitVolumeChange(uint(int(value * 200)));
}

void QDQPlayerCtrlWgt::ChangeBtnVolImage(double value)
{
    // The small threshold stands in for an exact comparison with zero: 0 shows the mute picture,
    // 0.01 already the normal one.
    m_muteShown = value <= 0.001;
    m_btnVolume->setButtonImage(dqImage(m_muteShown ? "/image/player/btn_mute.png" : "/image/player/btn_volume.png"),
                                true);
    m_btnVolume->update();
    // The number appears at the cursor only while the pop-up itself has the focus, so a volume set
    // by the player with the pop-up closed shows no tip.
    if (m_popup && m_popup->hasFocus())
        QToolTip::showText(QCursor::pos(), QString::number(int(value * 100)));
}

void QDQPlayerCtrlWgt::OnRenderVolumeChange(double value)
{
    emit emitRendererVolumeChange(uint(int(value * 100)));
}

void QDQPlayerCtrlWgt::sliderSendPressEvent(QMouseEvent*)
{
    // Press and release of the seek slider are reported as the start and end of a seek, so that
    // the player can treat the values in between as one drag.
    emit emitBeginSeekAsync();
}

void QDQPlayerCtrlWgt::sliderSendReleseEvent(QMouseEvent*)
{
    emit emitEndSeekAsync();
}

void QDQPlayerCtrlWgt::onBtnVolume()
{
    // A fresh pop-up each time, so its window flags start clean.
    const QRect sliderGeometry = m_sliderVolume->geometry();
    // The slider must leave the old pop-up before the delete, or it would be destroyed along with
    // it as a child.
    m_sliderVolume->setParent(nullptr);
    delete m_popup;
    m_popup = makePopup();
    m_sliderVolume->setParent(m_popup);
    // Changing the parent resets the position and hides the widget, hence the saved geometry and
    // the explicit show.
    m_sliderVolume->setGeometry(sliderGeometry);
    m_sliderVolume->show();

    // Centres the pop-up over the button with one free row between them. A button at x = 500, 20
    // wide, and a pop-up 30 wide give 500 + (20 - 30) / 2 = 495.
    const QPoint local(m_btnVolume->x() + (m_btnVolume->width() - m_popup->width()) / 2,
                       m_btnVolume->y() - m_popup->height() - 1);
    m_popup->move(mapToGlobal(local));
    // On top of the full-screen player only.
    const bool fullScreen = m_btnFull->isHidden();
    // Changing a window flag hides the window, so this has to come before show.
    m_popup->setWindowFlag(Qt::WindowStaysOnTopHint, fullScreen);
    m_popup->show();
    // The pop-up hides on losing activation, so it has to gain it first; the focus is what lets
    // ChangeBtnVolImage show its number.
    m_popup->activateWindow();
    m_popup->setFocus();
}

// Works inwards from both ends, and each step uses the place set just before, so the order
// matters. With W = 800, buttons 20 wide and a label 100 wide, the left side gives 20, 56 and 92,
// the right side 760, 724 and 608. The slider takes the rest, from 128 with a width of 608 - 16 -
// 128 = 464.
void QDQPlayerCtrlWgt::resetControlLocation()
{
    const int H = height(), W = width();
    auto centreY = [H](QWidget* w) { return H / 2 - w->height() / 2; };
    for (QZVBaseButton* b : {m_btnPlay, m_btnPause})
        b->move(20, centreY(b));
    m_btnPre->move(m_btnPlay->x() + m_btnPlay->width() + 16, centreY(m_btnPre));
    m_btnNext->move(m_btnPre->x() + m_btnPre->width() + 16, centreY(m_btnNext));
    for (QZVBaseButton* b : {m_btnFull, m_btnRestore})
        b->move(W - b->width() - 20, centreY(b));
    m_btnVolume->move(m_btnFull->x() - 16 - m_btnVolume->width(), centreY(m_btnVolume));
    m_lblTime->adjustSize();
    m_lblTime->move(m_btnVolume->x() - 16 - m_lblTime->width(), centreY(m_lblTime));
    const int left = m_btnNext->x() + m_btnNext->width() + 16;
    const int nextCentre = m_btnNext->y() + m_btnNext->height() / 2;
    // The slider is 28 px high, centred on the next button. In a bar too narrow for everything its
    // width stops at 0 instead of going negative.
    m_sliderSeek->setGeometry(left, nextCentre - 14, qMax(0, m_lblTime->x() - 16 - left), 28);
}

void QDQPlayerCtrlWgt::mouseMoveEvent(QMouseEvent* e)
{
    // An ignored mouse event goes on to the parent widget, so the player around the bar also sees
    // the movement.
    e->ignore();
}

void QDQPlayerCtrlWgt::resizeEvent(QResizeEvent*)
{
    resetControlLocation();
}

void QDQPlayerCtrlWgt::showEvent(QShowEvent*)
{
    resetControlLocation();
}

#include "moc_QDQPlayerCtrlWgt.cpp"
