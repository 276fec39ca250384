/*
 * Turns clicks, drags and typed times into signals for the owner, and keeps one trim range in step
 * across the two-ended slider, the two time edits and the edit configuration. Playback state comes
 * in through the show and set slots and updates the controls. The sliders report fractions from 0
 * to 1 but are set in percent, while times are held in microseconds, so most conversions go
 * through m_duration. It must therefore arrive through setPlayLabelTime before a trim range means
 * anything. Slider handlers block an edit's signals while writing to it, or the change would come
 * back to the slider.
 */
#include "QHistoryPlayControlWgt.h"

#include "QAskTipDlg.h"
#include "QInitCtrlStyle.h"
#include "QProjectConfig.h"
#include "QVEDualSlider.h"
#include "QVideoEditingSettings.h"
#include "QVolumeWidget.h"
#include "QZVBaseButton.h"
#include "QZVBaseSlider.h"
#include "QZVTimeEdit.h"

#include <QLabel>
#include <QPainter>
#include <QMouseEvent>
#include <QSignalBlocker>

#include <cmath>

namespace {

// The function-local static is built on the first call, so the sender can be installed from
// start-up code in any order. Every bar in the process shares it.
std::function<void(int)>& historyBarUsageSender()
{
    static std::function<void(int)> sender;
    return sender;
}

void historyBarUsage(int event)
{
    // Calling an empty std::function throws, so events raised before a sender is installed are
    // dropped here.
    if (historyBarUsageSender())
        historyBarUsageSender()(event);
}

QString historyBarImage(const char* name)
{
    return QZVProjectPath::getResourcePath(QString("/image/PlayerImage/") + name);
}

// The trim edits hold times of day: 24 h and more cannot be shown.
const qulonglong kHistoryBarDayUs = 24ull * 3600ull * 1000000ull;

} // namespace

// Replaces the sender for all bars at once. Passing an empty function turns the reporting off
// again.
void QHistoryPlayControlWgt::setUsageSender(std::function<void(int event)> sender)
{
    historyBarUsageSender() = std::move(sender);
}

QHistoryPlayControlWgt::QHistoryPlayControlWgt(QWidget* parent) : QBasePlayControl(parent)
{
    setupUi();
    InitCtrl();
}

// When an object is deleted, Qt takes it off its parent's child list, so the popup is not freed a
// second time when the base class deletes its children.
QHistoryPlayControlWgt::~QHistoryPlayControlWgt()
{
    delete m_volume;
}

void QHistoryPlayControlWgt::setupUi()
{
    setObjectName("QHistoryPlayControlWgt");
    resize(765, 141);
    setWindowTitle("Form");
    auto button = [this](const char* name) {
        auto* b = new QZVBaseButton(this);
        b->setObjectName(name);
        return b;
    };
    auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        l->setText("TextLabel");
        return l;
    };
    m_btnPlay = button("m_btnPlay");
    m_sliderProgress = new QZVBaseSlider(this);
    m_sliderProgress->setObjectName("m_sliderProgress");
    m_btnTrim = button("m_btnTrim");
    m_btnSnapshot = button("m_btnSnapshot");
    m_btnVolume = button("m_btnVolume");
    m_btnFullScreen = button("m_btnFullScreen");
    m_btnExport = button("m_btnExport");
    m_btnCancel = button("m_btnCancel");
    m_sliderTrim = new QVEDualSlider(this);
    m_sliderTrim->setObjectName("m_sliderTrim");
    m_labTime = label("m_labTime");
    m_labStart = label("m_labStart");
    m_labDuration = label("m_labDuration");
    m_labEnd = label("m_labEnd");
    m_teStart = new QZVTimeEdit(this);
    m_teStart->setObjectName("m_teStart");
    m_teEnd = new QZVTimeEdit(this);
    m_teEnd->setObjectName("m_teEnd");
    m_btnPause = button("m_btnPause");
    // Connects each slot named on_<object name>_<signal> to the child with that name. The names
    // must be set before this call, and renaming a control or its slot on one side only loses the
    // connection without a compile error.
    QMetaObject::connectSlotsByName(this);
}

// Runs after setupUi, since it works on the controls made there. It connects only what
// connectSlotsByName cannot match by name: the sliders and the volume popup.
void QHistoryPlayControlWgt::InitCtrl()
{
    // A child widget does not fill its background from the palette by default, so the colour given
    // to SetBackgroundColor depends on this flag.
    setAutoFillBackground(true);

    QInitCtrlStyle::InitOKBtn(m_btnExport);
    m_btnExport->setText(tr("Export"));
    // Export stays off until CalcDuration finds a range that is not empty and not the whole
    // recording.
    m_btnExport->setEnabled(false);
    QInitCtrlStyle::InitZVButton(m_btnCancel);
    m_btnCancel->setText(tr("Cancel"));

    // QT_TR_NOOP only marks the text for the translation tools and leaves the plain literal in the
    // table. The tr call in the loop looks up the translation at run time.
    const struct
    {
        QZVBaseButton* button;
        const char* image;
        const char* tip;
    } faces[] = {
        {m_btnPlay, "btn_play.png", QT_TR_NOOP("Play")},
        {m_btnPause, "btn_Pause.png", QT_TR_NOOP("Pause")},
        {m_btnSnapshot, "btn_snapshoot.png", QT_TR_NOOP("Snapshot")},
        {m_btnFullScreen, "btn_Full_Screen.png", QT_TR_NOOP("Full screen")},
        {m_btnVolume, "btn_volume.png", QT_TR_NOOP("Volume")},
        {m_btnTrim, "btn_trim.png", QT_TR_NOOP("Trim")},
    };
    for (const auto& f : faces) {
        f.button->setButtonImage(historyBarImage(f.image), false);
        f.button->setToolTip(tr(f.tip));
    }
    // Play and pause sit at the same place in the row, so one of them has to be hidden at all
    // times.
    m_btnPause->hide();

    QInitCtrlStyle::InitLabel(m_labTime, 0, 0, 12, "00:00:00/00:00:00", true);
    QInitCtrlStyle::InitLabel(m_labStart, 0, 0, 12, tr("Start"), true);
    QInitCtrlStyle::InitLabel(m_labEnd, 0, 0, 12, tr("End"), true);
    QInitCtrlStyle::InitLabel(m_labDuration, 0, 0, 12, tr("Duration:") + "00:00:00.000", true);
    for (QLabel* l : {m_labTime, m_labStart, m_labEnd, m_labDuration}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        l->adjustSize();
    }
    // "Start" and "End" take the play position when clicked.
    m_labStart->setToolTip(tr("Start the trimmed range at the play position"));
    m_labEnd->setToolTip(tr("End the trimmed range at the play position"));
    // A QLabel has no clicked signal, so the clicks are picked up in eventFilter.
    for (QLabel* l : {m_labStart, m_labEnd}) {
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
    }

    m_sliderProgress->setProgressPolicy(QZVBaseProgress::Horizontal);
    m_sliderProgress->setBottomImage(historyBarImage("slider_bottom.png"));
    m_sliderProgress->setTopImage(historyBarImage("slider_top.png"));
    m_sliderProgress->setBtnImage(historyBarImage("slider_btn.png"));
    m_sliderProgress->setOffset(4, -4);
    m_sliderProgress->setFormat(QString());
    m_sliderProgress->resize(368, 12);
    // With this range setValue takes percent, which is why handlers multiply the reported fraction
    // by 100.
    m_sliderProgress->setRange(0, 100);

    m_sliderTrim->setCircle(true);
    m_sliderTrim->setTopImage(historyBarImage("slider_top.png"));
    m_sliderTrim->setBottomImage(historyBarImage("slider_bottom.png"));
    m_sliderTrim->setCircleLenght(1);
    m_sliderTrim->setProgressBtnImage(historyBarImage("btn_silder_proess.png"), 9);
    m_sliderTrim->setStartBtnImage(historyBarImage("btn_silder_start.png"), 0);
    m_sliderTrim->setEndBtnImage(historyBarImage("btn_silder_end.png"));
    m_sliderTrim->resize(420, 40);
    m_sliderTrim->setValueRange(0, 100);
    m_sliderTrim->setPlayValue(0, false);
    m_sliderTrim->setStartValue(0);
    m_sliderTrim->setEndValue(100);

    for (QZVTimeEdit* edit : {m_teStart, m_teEnd}) {
        QInitCtrlStyle::InitTimeEdit1(edit, 102, 24);
        edit->setDisplayFormat("hh:mm:ss.zzz");
    }

    m_volume = new QVolumeWidget(this);
    m_volume->setFixedSize(16, 64);
    m_volume->hide();
    m_volume->GetSlider()->setMaximum(100);

    connect(m_volume->GetSlider(), &QZVBaseSlider::sendProgressValue, this, &QHistoryPlayControlWgt::OnVolumeChange);
    connect(m_sliderProgress, &QZVBaseSlider::sendProgressValue, this, &QHistoryPlayControlWgt::OnSliderChanged);
    connect(m_sliderProgress, &QZVBaseSlider::sendPressEvent, this, &QHistoryPlayControlWgt::OnSliderMousePressed);
    connect(m_sliderProgress, &QZVBaseSlider::sendReleseEvent, this, &QHistoryPlayControlWgt::OnSliderMouseReleased);
    connect(m_sliderTrim, &QVEDualSlider::sendProgressValue, this, &QHistoryPlayControlWgt::OnSliderTrimStartChanged);
    connect(m_sliderTrim, &QVEDualSlider::sendEndProgressValue, this, &QHistoryPlayControlWgt::OnSliderTrimEndChanged);
    // The play handle of the trim slider shares its slot with the main slider. OnSliderChanged
    // tells them apart by sender().
    connect(m_sliderTrim, &QVEDualSlider::sendPlayProValue, this, &QHistoryPlayControlWgt::OnSliderChanged);
    connect(m_sliderTrim, &QVEDualSlider::emitMousePress, this, &QBasePlayControl::emitBeginSeekAsync);
    connect(m_sliderTrim, &QVEDualSlider::emitmouseRelease, this, &QBasePlayControl::emitEndSeekAsync);

    // The duration is still 0 here, so this turns the trim button off until setPlayLabelTime
    // brings a usable one.
    updateTrimEnabled();
    SetCtrlHidden();
}

// --- modes and visibility -------------------------------------------------------------

void QHistoryPlayControlWgt::SetBackgroundColor(QColor color)
{
    QPalette pal = palette();
    pal.setBrush(QPalette::All, QPalette::Window, QBrush(color, Qt::SolidPattern));
    setPalette(pal);
}

// Qt hides a widget whose window flags change, so the caller has to show the bar again afterwards.
void QHistoryPlayControlWgt::SetDialogMode(bool on)
{
    setWindowFlags(on ? Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint : Qt::WindowFlags());
}

// Switches the mode without pausing or emitting emitTrimMode, unlike the trim button. The flag is
// set first because both calls after it read it.
void QHistoryPlayControlWgt::SetIsTrimMode(bool on)
{
    m_bTrimMode = on;
    SetCtrlHidden();
    resetControlPosition();
}

// Changes the button's image and tip along with the flag. showFullScreen and a click on the button
// change only the flag and what is visible.
void QHistoryPlayControlWgt::SetIsFullscreenMode(bool on)
{
    m_bFullScreen = on;
    if (on) {
        m_btnFullScreen->setButtonImage(historyBarImage("btn_back_Screen.png"), false);
        m_btnFullScreen->setToolTip(tr("Restore"));
    } else {
        m_btnFullScreen->setButtonImage(historyBarImage("btn_Full_Screen.png"), false);
        m_btnFullScreen->setToolTip(tr("Full screen"));
    }
    SetCtrlHidden();
}

void QHistoryPlayControlWgt::SetSnapshotEnabled(bool on)
{
    m_btnSnapshot->setEnabled(on);
}

// Derives visibility from the two mode flags. The trim row shows only in trim mode outside full
// screen; full screen shows the plain progress slider and no trim button. m_bTrimMode is kept
// meanwhile, so the trim row returns when full screen ends.
void QHistoryPlayControlWgt::SetCtrlHidden()
{
    m_sliderProgress->setHidden(m_bTrimMode && !m_bFullScreen);
    m_btnTrim->setHidden(m_bTrimMode || m_bFullScreen);
    const bool group = !(m_bTrimMode && !m_bFullScreen);
    for (QWidget* w : std::initializer_list<QWidget*>{m_sliderTrim, m_labStart, m_teStart, m_labDuration, m_labEnd,
                                                       m_teEnd, m_btnExport, m_btnCancel})
        w->setHidden(group);
}

// Shows or hides the same controls from the argument alone. The mode flags are neither read nor
// changed, so the next SetCtrlHidden call overrides the result.
void QHistoryPlayControlWgt::SetCtrlHiddenByTrim(bool trim)
{
    m_sliderProgress->setHidden(trim);
    m_btnTrim->setHidden(trim);
    for (QWidget* w : std::initializer_list<QWidget*>{m_sliderTrim, m_labStart, m_teStart, m_labDuration, m_labEnd,
                                                       m_teEnd, m_btnExport, m_btnCancel})
        w->setHidden(!trim);
}

void QHistoryPlayControlWgt::updateTrimEnabled()
{
    // Without a known duration, or beyond what the edits can show, a trim
    // would choose a wrong range.
    m_btnTrim->setEnabled(m_duration > 0 && m_duration < kHistoryBarDayUs);
}

// While the volume popup is open the answer is true wherever the pointer is, because the popup
// reaches above the bar's own rectangle.
bool QHistoryPlayControlWgt::ContainsMouse(QPoint globalPos)
{
    if (m_volume && m_volume->isVisible())
        return true;
    return QRect(mapToGlobal(QPoint(0, 0)), size()).contains(globalPos);
}

// --- display slots ----------------------------------------------------------------------

void QHistoryPlayControlWgt::showPlayOrPause(bool bPlay)
{
    // True stands for running playback, so the button on offer is the opposite action, pause.
    m_btnPlay->setHidden(bPlay);
    m_btnPause->setHidden(!bPlay);
}

// Takes percent. Both sliders are set because the mode decides which one is on screen, and the
// other must be right when the mode changes.
void QHistoryPlayControlWgt::setPlayProSlider(double value)
{
    m_sliderProgress->setValue(value);
    m_sliderTrim->setPlayValue(float(value), false);
}

// Cuts to whole seconds: 3,725,900,000 us is 3,725,900 ms and gives 01:02:05. Hours are not
// wrapped at 24, so long recordings still read correctly.
QString QHistoryPlayControlWgt::hms(qulonglong us)
{
    const qulonglong ms = us / 1000;
    return QString("%1:%2:%3")
        .arg(ms / 3600000, 2, 10, QChar('0'))
        .arg((ms / 60000) % 60, 2, 10, QChar('0'))
        .arg((ms / 1000) % 60, 2, 10, QChar('0'));
}

// The one place where m_duration is set. All trim arithmetic depends on it, so the trim button is
// checked again at the end.
void QHistoryPlayControlWgt::setPlayLabelTime(qulonglong playTime, qulonglong duration)
{
    m_duration = duration;
    // A position past the end is shown as the end. The limited value is also what
    // setTrimAtPlayHead uses later, so a click on a label cannot pick a time after the recording.
    const qulonglong pos = duration == 0 ? 0 : std::min(playTime, duration);
    m_playTime = pos;
    m_labTime->setText(QString("%1/%2").arg(hms(pos), hms(duration)));
    m_labTime->adjustSize();
    updateTrimEnabled();
}

void QHistoryPlayControlWgt::setPlayVolumeSlider(uint value)
{
    if (m_volume)
        m_volume->OnSetVolume(value);
}

void QHistoryPlayControlWgt::showFullScreen(bool bFull)
{
    m_bFullScreen = bFull;
    SetCtrlHidden();
    update();
}

// Takes microseconds: 30 s of a 120 s recording puts the sliders at 25 percent. An unknown
// duration is turned away first, as it would be the divisor.
void QHistoryPlayControlWgt::SetPlayPro(qint64 pos)
{
    if (m_duration == 0)
        return;
    setPlayProSlider(double(pos) * 100.0 / double(m_duration));
    // A negative position must be raised to 0 before the cast. As an unsigned number it would be
    // huge, and setPlayLabelTime would show it as the end.
    setPlayLabelTime(qulonglong(std::max<qint64>(pos, 0)), m_duration);
}

// --- user actions ------------------------------------------------------------------------

void QHistoryPlayControlWgt::on_m_btnPlay_clicked()
{
    // The buttons swap at once, without waiting for the player to answer through showPlayOrPause.
    m_btnPlay->hide();
    m_btnPause->show();
    emit emitPlay();
}

void QHistoryPlayControlWgt::on_m_btnPause_clicked()
{
    m_btnPlay->show();
    m_btnPause->hide();
    emit emitPause();
}

void QHistoryPlayControlWgt::on_m_btnSnapshot_clicked()
{
    historyBarUsage(16);
    emit emitScreenShot();
}

// The flag and the visible controls change before the signal, so a directly connected slot that
// asks isFullScreenMode gets the new state.
void QHistoryPlayControlWgt::on_m_btnFullScreen_clicked()
{
    m_bFullScreen = !m_bFullScreen;
    SetCtrlHidden();
    emit emitFullScreen();
}

void QHistoryPlayControlWgt::on_m_btnVolume_clicked()
{
    if (!m_volume)
        return;
    // Centres the popup over the button with its lower edge 1 px above it. With a 24 px button at
    // x 600 and the 16 px popup, x becomes 600 + 4 = 604. The point is then turned into screen
    // coordinates for the move.
    const int x = m_btnVolume->x() + (m_btnVolume->width() - m_volume->width()) / 2;
    const int y = m_btnVolume->y() - m_volume->height() - 1;
    m_volume->move(mapToGlobal(QPoint(x, y)));
    m_volume->show();
}

// The slider reports a fraction and its maximum is 100, so 0.5 leaves as volume 50.
void QHistoryPlayControlWgt::OnVolumeChange(double value)
{
    emit emitVolumeChange(uint(m_volume->GetSlider()->maximum() * value));
}

void QHistoryPlayControlWgt::OnSliderMousePressed(QMouseEvent*)
{
    emit emitBeginSeekAsync();
}

void QHistoryPlayControlWgt::OnSliderMouseReleased(QMouseEvent*)
{
    emit emitEndSeekAsync();
}

// Takes a fraction and passes it on unchanged. The slider that was not moved then follows in
// percent, 0.25 becoming 25; the moved one is left alone so that it is not written to during its
// own drag.
void QHistoryPlayControlWgt::OnSliderChanged(double value)
{
    emit emitProgressChange(value);
    if (sender() == m_sliderProgress)
        m_sliderTrim->setPlayValue(float(value * 100), false);
    else if (sender() == m_sliderTrim)
        m_sliderProgress->setValue(value * 100);
}

// --- trim ----------------------------------------------------------------------------------

qulonglong QHistoryPlayControlWgt::timeToUs(const QTime& t)
{
    // The parts of an invalid QTime are -1, which would turn into a huge unsigned number below.
    if (!t.isValid())
        return 0;
    // 00:01:30.250 gives 90 * 1,000,000 + 250 * 1,000 = 90,250,000. The seconds of a day fit in an
    // int, and the widening to 64 bits comes before the large factor.
    return (qulonglong(t.hour() * 3600 + t.minute() * 60 + t.second()) * 1000000ull) + qulonglong(t.msec()) * 1000ull;
}

// Drops what is below a millisecond, so 90,250,999 us becomes 00:01:30.250. From 24 hours on the
// QTime would be invalid, which updateTrimEnabled keeps out by disabling the trim button.
QTime QHistoryPlayControlWgt::usToTime(qulonglong us)
{
    const qulonglong ms = us / 1000;
    return QTime(int(ms / 3600000), int((ms / 60000) % 60), int((ms / 1000) % 60), int(ms % 1000));
}

// Loads a stored range into slider and edits. An end time of 0 means "up to the end": with a 200 s
// recording, start 50 s and end 0, the slider gets 25 and 100 and the end edit shows 00:03:20.
void QHistoryPlayControlWgt::applyTrimRange(const VEEditConfig& config)
{
    const qulonglong s = config.trimStartTime;
    const qulonglong e = config.trimEndTime;
    if (m_duration == 0) {
        // Nothing to divide by yet: the whole range, and nothing to export.
        m_sliderTrim->setStartEndValue(0, 100);
    } else {
        const double d = double(m_duration);
        m_sliderTrim->setStartEndValue(float(s * 100.0 / d), e == 0 ? 100.0f : float(e * 100.0 / d));
    }
    {
        // Unblocked, each setTime would run its timeChanged slot, which checks the new value
        // against the other edit's old one and writes the result into the edit settings.
        const QSignalBlocker b1(m_teStart);
        const QSignalBlocker b2(m_teEnd);
        m_teStart->setTime(usToTime(s));
        m_teEnd->setTime(usToTime(e == 0 ? m_duration : e));
    }
    // Has to come last, because it reads the slider and both edits.
    CalcDuration();
}

// Keeps the pointer without owning it, so the settings must stay alive until another pointer or
// null is passed. The configuration read here is the one Cancel goes back to. After null, trim
// changes stay in the controls.
void QHistoryPlayControlWgt::OnSetEditSettings(QVideoEditingSettings* settings)
{
    m_pEditSettings = settings;
    if (!settings)
        return;
    settings->getEditConfig(m_savedConfig);
    applyTrimRange(m_savedConfig);
}

void QHistoryPlayControlWgt::on_m_btnTrim_clicked()
{
    historyBarUsage(15);
    // Reads the live configuration, not the saved copy, so a range chosen earlier shows up again.
    if (m_pEditSettings)
        applyTrimRange(*m_pEditSettings->getEditConfig());
    m_btnPlay->show();
    m_btnPause->hide();
    emit emitPause();
    m_bTrimMode = true;
    SetCtrlHidden();
    resetControlPosition();
    // Sent last, when the flag, the visible controls and the layout already match the new mode.
    emit emitTrimMode(true);
}

// Leaves trim mode and puts back the configuration saved by OnSetEditSettings. The slider and
// edits are not reset here; the next click on Trim loads them again.
void QHistoryPlayControlWgt::on_m_btnCancel_clicked()
{
    m_bTrimMode = false;
    SetCtrlHidden();
    resetControlPosition();
    emit emitTrimMode(false);
    if (m_pEditSettings) {
        // The call gets a local copy, so m_savedConfig stays as it was for a later Cancel.
        VEEditConfig saved = m_savedConfig;
        m_pEditSettings->setEditConfig(saved);
    }
}

void QHistoryPlayControlWgt::setTrimAtPlayHead(bool start)
{
    // Through the edits: the range is kept in order and reaches the slider
    // and the edit settings as a typed time does.
    QZVTimeEdit* edit = start ? m_teStart : m_teEnd;
    const QTime t = usToTime(m_playTime);
    if (edit->time() == t)
        return;
    edit->setTime(t);
}

bool QHistoryPlayControlWgt::eventFilter(QObject* watched, QEvent* e)
{
    if ((watched == m_labStart || watched == m_labEnd) && e->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(e);
        auto* label = static_cast<QWidget*>(watched);
        // Works like a button: Qt sends the release to the label that was pressed, so the position
        // check lets the user cancel by dragging off it.
        if (me->button() == Qt::LeftButton && label->rect().contains(me->pos()) && label->isEnabled()) {
            setTrimAtPlayHead(watched == m_labStart);
            // A handled release stops here. Other events go on to the base class.
            return true;
        }
    }
    return QBasePlayControl::eventFilter(watched, e);
}

// Runs for typed times and for setTrimAtPlayHead. A start after the end is pulled back to the end:
// with the end at 10 s, typing 15 s gives 10 s.
void QHistoryPlayControlWgt::on_m_teStart_timeChanged(QTime time)
{
    qulonglong s = timeToUs(time);
    const qulonglong e = timeToUs(m_teEnd->time());
    if (e < s) {
        s = e;
        // Without the block, correcting the edit would call this slot again from within itself.
        const QSignalBlocker block(m_teStart);
        m_teStart->setTime(usToTime(s));
    }
    // Before the duration is known there is nothing to divide by, so the handle goes to 0.
    m_sliderTrim->setStartValue(m_duration ? float(s * 100.0 / double(m_duration)) : 0.0f);
    CalcDuration();
    if (m_pEditSettings)
        m_pEditSettings->getEditConfig()->trimStartTime = s;
}

// Keeps the end between the start and the duration, and writes to the edit only when the value had
// to be corrected.
void QHistoryPlayControlWgt::on_m_teEnd_timeChanged(QTime time)
{
    qulonglong e = timeToUs(time);
    const qulonglong s = timeToUs(m_teStart->time());
    bool corrected = false;
    if (e < s) {
        e = s;
        corrected = true;
    } else if (e > m_duration) {
        e = m_duration;
        corrected = true;
    }
    if (corrected) {
        const QSignalBlocker block(m_teEnd);
        m_teEnd->setTime(usToTime(e));
    }
    m_sliderTrim->setEndValue(m_duration ? float(e * 100.0 / double(m_duration)) : 0.0f);
    CalcDuration();
    // An end equal to the duration is stored as 0, the form applyTrimRange reads as "up to the
    // end".
    if (m_pEditSettings)
        m_pEditSettings->getEditConfig()->trimEndTime = e == m_duration ? 0 : e;
}

// The dragged fraction becomes a time: 0.25 of 200 s is 50,000,000 us. The time goes to the edit
// and the configuration, and the progress slider moves along with the handle.
void QHistoryPlayControlWgt::OnSliderTrimStartChanged(double value)
{
    const qulonglong s = qulonglong(double(m_duration) * value);
    {
        // The blocked signal would run on_m_teStart_timeChanged, which sets the slider's start
        // while the user is still dragging it.
        const QSignalBlocker block(m_teStart);
        m_teStart->setTime(usToTime(s));
    }
    CalcDuration();
    if (m_pEditSettings)
        m_pEditSettings->getEditConfig()->trimStartTime = s;
    m_sliderProgress->setValue(value * 100);
}

// Same path as for the start handle. A handle at the far right gives the full duration, which is
// stored as 0.
void QHistoryPlayControlWgt::OnSliderTrimEndChanged(double value)
{
    const qulonglong e = qulonglong(double(m_duration) * value);
    {
        const QSignalBlocker block(m_teEnd);
        m_teEnd->setTime(usToTime(e));
    }
    CalcDuration();
    if (m_pEditSettings)
        m_pEditSettings->getEditConfig()->trimEndTime = e == m_duration ? 0 : e;
    m_sliderProgress->setValue(value * 100);
}

// Works out the range from the slider, decides whether Export is available and writes the length.
// It must run after slider and edits have their new values.
void QHistoryPlayControlWgt::CalcDuration()
{
    const double fs = m_sliderTrim->getStartValue();
    const double fe = m_sliderTrim->getEndValue();
    const double d = double(m_duration);
    const qulonglong s = qulonglong(std::llround(d * fs));
    // An end this close to 1 counts as the exact duration, so rounding in the slider cannot make a
    // full range look trimmed. In a two-hour recording the tolerance is 72 ms.
    qulonglong e = std::fabs(fe - 1) < 1e-5 ? m_duration : qulonglong(std::llround(d * fe));
    // The slider keeps its ends 2 px apart, so a range typed empty in the
    // edits is caught there.
    const bool typedEmpty = timeToUs(m_teEnd->time()) <= timeToUs(m_teStart->time());
    // Export needs a range that differs from the whole recording and has a length in both the
    // slider and the edits.
    m_btnExport->setEnabled((s != 0 || e != m_duration) && s < e && !typedEmpty);
    if (fs > fe)
        return;
    if (e == 0)
        e = m_duration;
    // The numbers are unsigned, so an end at or before the start must give 0 instead of wrapping
    // round. From 50 s to 125.5 s leaves 75,500 ms, shown as 00:01:15.500.
    const qulonglong ms = (e > s ? e - s : 0) / 1000;
    m_labDuration->setText(tr("Duration:") + QString("%1:%2:%3.%4")
                                                 .arg(ms / 3600000, 2, 10, QChar('0'))
                                                 .arg((ms / 60000) % 60, 2, 10, QChar('0'))
                                                 .arg((ms / 1000) % 60, 2, 10, QChar('0'))
                                                 .arg(ms % 1000, 3, 10, QChar('0')));
    m_labDuration->adjustSize();
}

// The range is worked out here only to turn away an untrimmed recording. The signal carries just
// the delete choice; the range itself is already in the edit configuration.
void QHistoryPlayControlWgt::on_m_btnExport_clicked()
{
    const double fs = m_sliderTrim->getStartValue();
    const double fe = m_sliderTrim->getEndValue();
    const double d = double(m_duration);
    const qulonglong s = qulonglong(std::llround(d * fs));
    const qulonglong e = std::fabs(fe - 1) < 1e-5 ? 0 : qulonglong(std::llround(d * fe));
    if (s == 0 && (e == 0 || e == m_duration))
        return;
    bool deleteSource = false;
    QAskTipDlg dlg(parentWidget());
    dlg.setButtonStyle(QFlags<QZVMessageBox::ButtonStyle>());
    dlg.addButton(tr("Cancel"), 0, false);
    dlg.addButton(tr("OK"), 1, true);
    dlg.setTitle(tr("Export"));
    dlg.setMessage(tr("The new file will be saved to the local output folder and displayed in\nthe list on the right."));
    dlg.SetAskText(tr("Delete the original file"));
    // The dialog is given the address of a local, which is declared before it and so outlives it.
    dlg.SetAskVar(&deleteSource);
    // 1 is the result given to the OK button above; any other result ends without exporting.
    if (dlg.exec() == 1)
        emit emitExport(deleteSource);
}

// --- layout and painting --------------------------------------------------------------------

void QHistoryPlayControlWgt::resetControlPosition()
{
    // Places the controls by hand from the current width and mode, so it has to run again after
    // either changes.
    const int W = width();
    // The two rows share 108 px: 60 and 48 normally, 48 and 60 in trim mode. A 24 px button in the
    // first row lands at y 18, or at 4 + 12 = 16 in trim mode.
    const int row1 = m_bTrimMode ? 48 : 60;
    const int dy = m_bTrimMode ? 4 : 0;
    auto centre1 = [&](QWidget* w) { return dy + (row1 - w->height()) / 2; };

    m_btnPlay->move(20, centre1(m_btnPlay));
    m_btnPause->move(20, centre1(m_btnPause));
    // The right side is built from the edge inwards. Each control is placed from the one before
    // it, so the order of these moves matters.
    m_btnFullScreen->move(W - 20 - m_btnFullScreen->width(), centre1(m_btnFullScreen));
    m_btnVolume->move(m_btnFullScreen->x() - 20 - m_btnVolume->width(), centre1(m_btnVolume));
    m_btnSnapshot->move(m_btnVolume->x() - 20 - m_btnSnapshot->width(), centre1(m_btnSnapshot));
    m_btnTrim->move(m_btnSnapshot->x() - 20 - m_btnTrim->width(), centre1(m_btnTrim));
    // In trim mode the trim button is hidden, so the time label moves up to the snapshot button.
    const QWidget* beside = m_bTrimMode ? static_cast<QWidget*>(m_btnSnapshot) : m_btnTrim;
    m_labTime->move(beside->x() - 30 - m_labTime->width(), centre1(m_labTime));

    const int left = m_btnPlay->x() + m_btnPlay->width() + 12;
    const int right = m_labTime->x() - 13;
    // In a very narrow bar the right limit can fall left of the left one; a negative width must
    // not reach setGeometry.
    const int sw = std::max(0, right - left);
    m_sliderProgress->setGeometry(left, dy + (row1 - 12) / 2, sw, 12);
    const float ps = m_sliderTrim->getStartValue();
    const float pe = m_sliderTrim->getEndValue();
    const float pp = m_sliderTrim->getPlayValue();
    m_sliderTrim->setGeometry(left, dy + (row1 - 40) / 2, sw, 40);
    m_sliderTrim->setPlayValue(float(std::lround(pp * 100)), false);
    m_sliderTrim->setStartEndValue(float(std::lround(ps * 100)), float(std::lround(pe * 100)));

    const int row2 = 108 - row1;
    auto centre2 = [&](QWidget* w) { return row1 + (row2 - w->height()) / 2; };
    // The 16 px here match the 16 px that paintEvent takes off again, so the painted plate starts
    // level with the play button.
    m_labStart->move(m_btnPlay->x() + 16, centre2(m_labStart));
    m_teStart->move(80, centre2(m_teStart));
    m_btnExport->move(W - 20 - m_btnExport->width(), centre2(m_btnExport));
    m_btnCancel->move(m_btnExport->x() - 10 - m_btnCancel->width(), centre2(m_btnCancel));
    m_labEnd->move(m_btnCancel->x() - 72, centre2(m_labEnd));
    // SetMaxShow only stores the flag, so the end edit changes between its fixed place and the one
    // beside its label at the next layout.
    const int endX = m_bMaxShow ? m_labEnd->x() - 22 - m_teEnd->width() : 378;
    m_teEnd->move(endX, m_teStart->y());
    const int gapLeft = m_teStart->x() + m_teStart->width();
    const int gapRight = m_teEnd->x();
    // Centred between the edits: with the start edit ending at 182, the end edit at 378 and a 120
    // px label, x is 182 + 38 = 220.
    m_labDuration->move(gapLeft + (gapRight - gapLeft - m_labDuration->width()) / 2, centre2(m_labDuration));
}

void QHistoryPlayControlWgt::paintEvent(QPaintEvent* e)
{
    QBasePlayControl::paintEvent(e);
    // The start label stands for the whole trim row, which SetCtrlHidden shows and hides together.
    if (m_labStart->isHidden())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(64, 64, 64));
    // A QRect made from two points includes its lower right point, hence the 1 taken off the
    // height.
    const QRect back(QPoint(m_labStart->x() - 16, m_teStart->y()),
                     QPoint(m_labEnd->x() + m_labEnd->width() + 18, m_teStart->y() + m_teStart->height() - 1));
    painter.drawRoundedRect(back, 10, 100, Qt::AbsoluteSize);
    painter.setPen(QPen(QColor(34, 34, 34), 2));
    const int top = m_teStart->y();
    const int bottom = m_teStart->y() + m_teStart->height();
    for (QWidget* edit : {static_cast<QWidget*>(m_teStart), static_cast<QWidget*>(m_teEnd)}) {
        // A dark line on each side of an edit divides the plate into fields. The lines lie 2 px
        // outside the edits, which would otherwise paint over them.
        painter.drawLine(edit->x() - 2, top, edit->x() - 2, bottom);
        painter.drawLine(edit->x() + edit->width() + 2, top, edit->x() + edit->width() + 2, bottom);
    }
}

void QHistoryPlayControlWgt::resizeEvent(QResizeEvent* e)
{
    QBasePlayControl::resizeEvent(e);
    resetControlPosition();
}

void QHistoryPlayControlWgt::showEvent(QShowEvent* e)
{
    QBasePlayControl::showEvent(e);
    resetControlPosition();
}

// The popup is placed on the screen by itself, outside the bar's area, so it is closed together
// with the bar.
void QHistoryPlayControlWgt::hideEvent(QHideEvent* e)
{
    if (m_volume && m_volume->isVisible())
        m_volume->hide();
    QBasePlayControl::hideEvent(e);
}

#include "moc_QHistoryPlayControlWgt.cpp"
