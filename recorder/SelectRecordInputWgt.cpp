/*
 * Runs the sound panel of a recorder: switches, volume sliders and level meters for system audio
 * and the microphone, and the list of microphones. On construction it remembers the default output
 * and makes the virtual device the default if it is listed; the destructor hands the default back.
 * User actions change the shared recorder settings or the device object, then update the widgets
 * and emit signals. Sound server events arrive on another thread, are merged into one queued
 * refresh, and wait while the panel is not listening or a volume was just set. Level readings are
 * smoothed, queued and drained by a timer into the meters.
 */
#include "SelectRecordInputWgt.h"

#include "KXLogFile.h"
#include "MacAudioDevice.h"
#include "PulseDevices.h"
#include "PulseVirtualDevice.h"
#include "QInitCtrlStyle.h"
#include "QLumpProgress.h"
#include "QProjectConfig.h"
#include "QSwitchButtonOnOff.h"
#include "QZVBaseButton.h"
#include "QZVCheckBox.h"
#include "QZVComboBox.h"
#include "QZVMenu.h"
#include "ZvCommonInterface.h"
#include "ZvRecorderSettings.h"

#include <QAction>
#include <QCursor>
#include <QLabel>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <QTimerEvent>

// One name serves three purposes: it filters the device out of lists, finds it among the outputs
// by exact match, and forms the driver path in installAudioDevice(). All three break if it differs
// from the name the device is listed under.
const char* const SelectRecordInputWgt::kVirtualDeviceName = "DOZozed Aruvud";

namespace {

// Upper bound on levels waiting per meter. The timer takes one per 20 ms tick, so a full queue is
// about 160 ms of lag between sound and meter.
const int kInputQueueMax = 8;

QString inputRes(const char* path)
{
    return QZVProjectPath::getResourcePath() + path;
}

// A substring test, so names that merely include the virtual device's name are filtered out as
// well. A null name counts as not virtual.
bool isVirtualName(const char* name)
{
    return name && QString::fromUtf8(name).contains(SelectRecordInputWgt::kVirtualDeviceName);
}

} // namespace

SelectRecordInputWgt::SelectRecordInputWgt(QWidget* parent) : QZVWidget(parent)
{
    // A queued connection can carry the type in emitMicDeviceList only once it is registered with
    // Qt.
    qRegisterMetaType<MicCmbListInfo>("MicCmbListInfo");
    setWindowTitle("Form");
    setStretchPolicy(NoStretch);
    m_btnSystemAudio = new QZVBaseButton(this);
    m_SystemVolumePro = new QLumpProgress(this);
    m_sliderSysVolume = new QSliderDisabled(this);
    m_cmbSystemAudio = new QZVComboBox(this);
    m_btnSwitchSystem = new QZVCheckBox(this);
    m_btnMicDevice = new QZVBaseButton(this);
    m_MicVolumePro = new QLumpProgress(this);
    m_sliderVolume = new QSliderDisabled(this);
    m_cmbMicDevice = new QZVComboBox(this);
    m_btnSwitchMic = new QZVCheckBox(this);
    m_labSystemAudio = new QLabel(this);
    m_labMicDevice = new QLabel(this);
    m_btnDevice = new QZVBaseButton(this);
    m_btnSystemAudio->setObjectName("m_btnSystemAudio");
    m_btnMicDevice->setObjectName("m_btnMicDevice");
    m_cmbMicDevice->setObjectName("m_cmbMicDevice");
    m_cmbSystemAudio->setObjectName("m_cmbSystemAudio");

    // The widgets must all exist by now: InitBtn() ends in SystemAudioChange() and
    // MicAudioChange(), which touch buttons, sliders, combos and meters.
    InitBtn();
    InitCtrl();
    // The device object has to come before the next steps, because getOldOutputDevice() and
    // InitVirtualDevice() return at once without it.
    InitDeviceLib();
    // Must run before InitVirtualDevice() changes the default output; afterwards the user's own
    // choice could no longer be read.
    getOldOutputDevice();
    installAudioDevice();
    // Remembered so that lookForLateSoundServer() can repeat the device setup once a server
    // answers.
    m_bNoSoundServer = !zvaudio::pulseServerAnswers();
    m_pDeviceKeeper.reset(new zvaudio::VirtualDeviceKeeper);
    InitVirtualDevice();
    InitMicDevice();
    // Lists and volumes follow the server's change events; a change of our own
    // volume holds them off for a moment so a slider drag is not undone.
    m_pRefreshTimer = new QTimer(this);
    m_pRefreshTimer->setSingleShot(true);
    m_pRefreshTimer->setInterval(200);
    connect(m_pRefreshTimer, &QTimer::timeout, this, [this] {
        // A single-shot timer is no longer active when it fires, so OnDevicesChanged() gets past
        // its hold check here and takes up the change that was put off.
        if (m_bDevicesChanged)
            OnDevicesChanged();
    });
    m_pDeviceWatch.reset(new zvaudio::PulseDeviceWatch([this] {
        // On the sound server's thread: one queued refresh per burst of events.
        if (!m_bChangeQueued.exchange(true))
            QMetaObject::invokeMethod(this, [this] {
                // Cleared before the refresh, not after: an event that arrives while the refresh
                // runs then queues another one instead of being lost.
                m_bChangeQueued = false;
                OnDevicesChanged();
            }, Qt::QueuedConnection);
    }));
    retranslateUi();
    resize(330, 132);
}

SelectRecordInputWgt::~SelectRecordInputWgt()
{
    // The watch goes first because its callback captures this object. The default output is
    // restored next, while m_pDevice still exists; DestroyDevLib() must stay after that.
    m_pDeviceWatch.reset();
    setOldOutPutDevice();
    // After the default went back: what still plays into the device was routed there.
    m_pDeviceKeeper.reset();
    DestroyDevLib();
    if (m_pRefreshTimer)
        m_pRefreshTimer->stop();
    ReleaseAction();
    delete m_pDeviceMenu;
}

void SelectRecordInputWgt::InitBtn()
{
    const RecordSetting& rec = zvRecorderSettings().q_record;
    connect(m_btnSystemAudio, &QAbstractButton::clicked, this, &SelectRecordInputWgt::OnBtnSystemAudio);
    connect(m_btnMicDevice, &QAbstractButton::clicked, this, &SelectRecordInputWgt::OnBtnMicAudio);
    for (QLumpProgress* meter : {m_SystemVolumePro, m_MicVolumePro}) {
        meter->setOrientation(Qt::Vertical);
        meter->setBottomImage(inputRes("/image/lunp_bottom.png"));
        meter->setTopImage(inputRes("/image/lunp_top.png"));
        meter->setLumpSpace(1);
        meter->setValue(0);
        const QImage lump(inputRes("/image/lunp_bottom.png"));
        // The meter takes its width from the lump image; 8 pixels stand in when the image cannot
        // be loaded.
        meter->resize(lump.isNull() ? 8 : lump.width(), 36);
    }
    QInitCtrlStyle::InitCheckBox1(m_btnSwitchSystem);
    QInitCtrlStyle::InitCheckBox1(m_btnSwitchMic);
    // setChecked() does not emit clicked(), so showing the stored state here, or later from the
    // slots, does not toggle the setting again.
    m_btnSwitchSystem->setChecked(rec.bSystemAudio);
    m_btnSwitchMic->setChecked(rec.bMicAudio);
    connect(m_btnSwitchSystem, &QAbstractButton::clicked, this, &SelectRecordInputWgt::OnBtnSystemAudio);
    connect(m_btnSwitchMic, &QAbstractButton::clicked, this, &SelectRecordInputWgt::OnBtnMicAudio);
    SystemAudioChange();
    MicAudioChange();
}

void SelectRecordInputWgt::InitCtrl()
{
    const RecordSetting& rec = zvRecorderSettings().q_record;
    const bool on[2] = {rec.bSystemAudio, rec.bMicAudio};
    QSliderDisabled* sliders[2] = {m_sliderSysVolume, m_sliderVolume};
    for (int i = 0; i < 2; ++i) {
        QSliderDisabled* s = sliders[i];
        s->setBottomImage(inputRes("/image/slider_bottom.png"));
        s->setTopImage(inputRes(on[i] ? "/image/slider_top.png" : "/image/slider_top_dis.png"));
        s->setBtnImage(inputRes("/image/slider_btn.png"));
        s->setFormat(QString());
        s->setProgressPolicy(QZVBaseProgress::Horizontal);
        s->resize(128, 22);
        s->setOffset(5, 0);
        s->setRange(0, 100);
        s->setEnabled(on[i]);
        connect(s, &QZVBaseSlider::sendProgressValue, this, &SelectRecordInputWgt::recorderVulumeChange);
    }
    QInitCtrlStyle::InitZVComboxMain(m_cmbSystemAudio, 128, 22);
    QInitCtrlStyle::InitZVComboxMain(m_cmbMicDevice, 128, 22);
    m_cmbMicDevice->setMaxVisibleItems(20);
    QFont f = m_cmbMicDevice->font();
    f.setPixelSize(12);
    m_cmbMicDevice->setFont(f);
    // activated() comes from a user's pick, not from code that sets the index. InitMicDevice()
    // refills this list, and with currentIndexChanged() it would call MicDeviceChange(), which
    // calls InitMicDevice() again.
    connect(m_cmbMicDevice, QOverload<int>::of(&QComboBox::activated), this, &SelectRecordInputWgt::MicDeviceChange);
    m_cmbSystemAudio->addItem(tr("System Audio"));
    QFont lf = m_labSystemAudio->font();
    lf.setPixelSize(12);
    m_labSystemAudio->setFont(lf);
    m_labMicDevice->setFont(lf);
    m_labSystemAudio->setText(tr("System Audio"));
    m_labMicDevice->setText(tr("No Mic Device"));
    m_labSystemAudio->hide();
    m_labMicDevice->hide();
    m_btnDevice->hide();
}

void SelectRecordInputWgt::InitDeviceLib()
{
    if (m_pDevice)
        return;
    m_pDevice = new MacAudioDevice();
    m_pDevice->initDeviceInfo();
}

// The pointer is nulled because the other methods test it to tell whether devices can be used.
void SelectRecordInputWgt::DestroyDevLib()
{
    delete m_pDevice;
    m_pDevice = nullptr;
}

// Records two outputs by name: the default to restore at the end, and the real output whose volume
// the system slider shows. Names are kept rather than indexes, since installing the virtual device
// or plugging in another can shift the indexes.
void SelectRecordInputWgt::getOldOutputDevice()
{
    if (!m_pDevice)
        return;
    m_pDevice->refresh();
    const int def = m_pDevice->getDefaultIndex(false);
    const char* defName = m_pDevice->getDeviceName(false, def);
    m_strOldOutput = defName ? QString::fromUtf8(defName) : QString();
    m_strMonitoredOutput.clear();
    for (int i = 0; i < m_pDevice->getDeviceCount(false); ++i) {
        const char* name = m_pDevice->getDeviceName(false, i);
        if (!name || isVirtualName(name))
            continue;
        // A built-in output wins wherever it stands; otherwise the first real output is kept. With
        // outputs USB, virtual, Internal (built in), USB is noted first and then replaced by
        // Internal; without Internal it stays USB.
        if (m_pDevice->getDeviceBuiltIn(false, i)) {
            m_strMonitoredOutput = QString::fromUtf8(name);
            break;
        }
        if (m_strMonitoredOutput.isEmpty())
            m_strMonitoredOutput = QString::fromUtf8(name);
    }
    // Left as the default by a run that ended early: hand the default back
    // to the real output at the end, or the user would be left without sound.
    if (isVirtualName(defName) && !m_strMonitoredOutput.isEmpty())
        m_strOldOutput = m_strMonitoredOutput;
}

void SelectRecordInputWgt::installAudioDevice()
{
    // Returns once the server lists the device (or after giving up): the level
    // objects open their streams on it next.
    ZvCommonInterface::installAudioDriverWithPath(QZVProjectPath::getResourcePath() + "/driver/"
                                                  + kVirtualDeviceName + ".driver");
}

// Repeats the constructor's device setup when it could not take effect earlier or was undone. It
// does nothing while no server answers or while the virtual device is still there, so it may be
// called repeatedly.
void SelectRecordInputWgt::lookForLateSoundServer()
{
    if (m_bNoSoundServer) {
        if (!zvaudio::pulseServerAnswers())
            return;
    } else {
        // A server without the device went away and came back meanwhile.
        const zvaudio::VirtualDeviceState device = zvaudio::queryVirtualDevice(1000);
        if (!device.serverAnswered || device.sink)
            return;
    }
    // Later calls now take the other branch and check for the device itself, which catches a
    // server restart.
    m_bNoSoundServer = false;
    KXLog("[UI] A sound server answers now: the sound devices are set up");
    // Same order as in the constructor: the present default is noted before the virtual device
    // replaces it.
    getOldOutputDevice();
    installAudioDevice();
    InitVirtualDevice();
    InitMicDevice();
}

// Makes the virtual device the default output. If the device is not listed, the default stays as
// it was.
void SelectRecordInputWgt::InitVirtualDevice()
{
    if (!m_pDevice)
        return;
    // The list must be read again, because the device may have been added since the last refresh.
    m_pDevice->refresh();
    const int index = findOutput(kVirtualDeviceName);
    if (index >= 0)
        m_pDevice->setDefaultDevice(false, index);
}

// Turns a remembered name into its current index, or -1 for an empty name, no match or no device
// object. Matching is exact, and the first of several equal names wins.
int SelectRecordInputWgt::findOutput(const QString& name) const
{
    if (!m_pDevice || name.isEmpty())
        return -1;
    for (int i = 0; i < m_pDevice->getDeviceCount(false); ++i) {
        const char* n = m_pDevice->getDeviceName(false, i);
        if (n && QString::fromUtf8(n) == name)
            return i;
    }
    return -1;
}

// If the remembered output is no longer listed, the default is left alone rather than moved to
// some other device.
void SelectRecordInputWgt::setOldOutPutDevice()
{
    if (!m_pDevice)
        return;
    const int index = findOutput(m_strOldOutput);
    if (index >= 0)
        m_pDevice->setDefaultDevice(false, index);
}

// Rebuilds the microphone list from the devices, selects the default input, and marks the
// microphone usable only if that default is in the list.
void SelectRecordInputWgt::InitMicDevice()
{
    RecordSetting& rec = zvRecorderSettings().q_record;
    m_cmbMicDevice->clear();
    int selected = -1;
    if (m_pDevice) {
        m_pDevice->refresh();
        const int def = m_pDevice->getDefaultIndex(true);
        for (int i = 0; i < m_pDevice->getDeviceCount(true); ++i) {
            const char* name = m_pDevice->getDeviceName(true, i);
            if (!name || isVirtualName(name))
                continue;
            // Combo rows and device indexes differ because skipped devices take no row. The count
            // before adding is the new row: if device 0 is virtual and device 1 is the default
            // microphone, the row is 0 and its data is 1. Code that needs the device must read the
            // item data, not the row.
            if (i == def)
                selected = m_cmbMicDevice->count();
            m_cmbMicDevice->addItem(QString::fromUtf8(name), i);
        }
        // Qt makes the first added item current by itself. Setting -1 undoes that when the default
        // input is missing or virtual, so no microphone is shown as chosen.
        m_cmbMicDevice->setCurrentIndex(selected);
    }
    rec.bSystemAudioUsable = true;
    rec.bMicAudioUsable = selected >= 0;
    // Added after the usable flag is set, so this placeholder row does not make the microphone
    // count as usable.
    if (m_cmbMicDevice->count() == 0)
        m_cmbMicDevice->addItem(tr("No Mic Device"), 0);
    refreshRecordVolume();
}

void SelectRecordInputWgt::retranslateUi()
{
    const RecordSetting& rec = zvRecorderSettings().q_record;
    const QString sys = rec.bSystemAudio ? tr("System Audio On") : tr("System Audio Off");
    const QString mic = rec.bMicAudio ? tr("Microphone Audio On") : tr("Microphone Audio Off");
    m_btnSystemAudio->setToolTip(sys);
    m_btnSwitchSystem->setToolTip(sys);
    m_btnMicDevice->setToolTip(mic);
    m_btnSwitchMic->setToolTip(mic);
}

void SelectRecordInputWgt::startValumeTimer(bool start)
{
    m_lstMicVolume.clear();
    m_lstSystemVolume.clear();
    // Set before OnDevicesChanged() below, which returns early while the panel is not listening.
    // The queues are empty at this point, so updateMeterTimer() stops a running meter timer until
    // new levels come in.
    m_bListening = start;
    updateMeterTimer();
    if (start && m_bDevicesChanged)
        OnDevicesChanged();
    if (start && !isVisible()) {
        // Nothing to show them on: handed back (after this call) until shown.
        QMetaObject::invokeMethod(this, [this] {
            // Tested again because the panel may have been shown, or listening stopped, before the
            // queued call ran. The flag makes showEvent() ask for the levels back.
            if (m_bListening && !isVisible()) {
                m_bPausedByHide = true;
                emit emitLevelsWanted(false);
            }
        }, Qt::QueuedConnection);
    }
}

// Starts or stops the meter timer to fit the current state; calling it when nothing changed does
// no harm. It has to follow each change to the queues, the source switches, listening or
// visibility. An id of 0 means no timer is running.
void SelectRecordInputWgt::updateMeterTimer()
{
    // The meters move only while they can be seen, something feeds them and
    // a source is on.
    const RecordSetting& rec = zvRecorderSettings().q_record;
    const bool run = m_bListening && isVisible() && (rec.bSystemAudio || rec.bMicAudio)
                     && (!m_lstMicVolume.isEmpty() || !m_lstSystemVolume.isEmpty());
    if (run && !m_nMeterTimer)
        m_nMeterTimer = startTimer(20, Qt::CoarseTimer);
    else if (!run && m_nMeterTimer) {
        killTimer(m_nMeterTimer);
        m_nMeterTimer = 0;
    }
}

void SelectRecordInputWgt::OnDevicesChanged()
{
    // The mark is set before the early return, so a change that cannot be handled now is kept.
    // startValumeTimer() and the refresh timer look at it later.
    m_bDevicesChanged = true;
    if (!m_bListening || (m_pRefreshTimer && m_pRefreshTimer->isActive()))
        return;  // taken up when listening starts or the hold ends
    m_bDevicesChanged = false;
    RefreshRecDevTimer();
}

void SelectRecordInputWgt::showEvent(QShowEvent* event)
{
    QZVWidget::showEvent(event);
    updateMeterTimer();
    if (m_bPausedByHide) {
        m_bPausedByHide = false;
        emit emitLevelsWanted(true);
    }
}

// Old levels are dropped so they do not play back when the panel is shown again; with both queues
// empty the timer stops. The flag ensures that levels already handed back are not handed back
// twice.
void SelectRecordInputWgt::hideEvent(QHideEvent* event)
{
    QZVWidget::hideEvent(event);
    m_lstMicVolume.clear();
    m_lstSystemVolume.clear();
    updateMeterTimer();
    if (m_bListening && !m_bPausedByHide) {
        m_bPausedByHide = true;
        emit emitLevelsWanted(false);
    }
}

// Volume in percent of the monitored output, not of the default, which may be the virtual device.
// Full volume is returned when the output is gone or its volume cannot be read, and 0 when it is
// muted.
float SelectRecordInputWgt::getDeviceVolume()
{
    if (!m_pDevice || m_pDevice->getDeviceCount(false) == 0)
        return 100.0f;
    const int index = findOutput(m_strMonitoredOutput);
    if (index < 0)
        return 100.0f;
    const int volume = m_pDevice->getDeviceVolume(false, index);
    if (volume < 0)
        return 100.0f;
    if (m_pDevice->getDeviceMute(false, index) > 0)
        return 0.0f;
    return float(volume);
}

// Sets the microphone state outright, unlike OnBtnMicAudio(), which flips it, and does not emit
// emitVolumeDeviceStateChanged().
void SelectRecordInputWgt::setStartMicAble(bool on)
{
    zvRecorderSettings().q_record.bMicAudio = on;
    m_btnMicDevice->setToolTip(on ? tr("Microphone Audio On") : tr("Microphone Audio Off"));
    MicAudioChange();
    if (m_btnSwitchMic->isChecked() != on)
        m_btnSwitchMic->setChecked(on);
}

// Moves only the check mark; the setting and the other controls stay as they are. The earlier
// blocking state is put back, so a caller that had already blocked the signals keeps them blocked.
void SelectRecordInputWgt::setBtnMicChecked(bool checked)
{
    const bool b = m_btnSwitchMic->blockSignals(true);
    m_btnSwitchMic->setChecked(checked);
    m_btnSwitchMic->blockSignals(b);
}

void SelectRecordInputWgt::setBtnSystemChecked(bool checked)
{
    const bool b = m_btnSwitchSystem->blockSignals(true);
    m_btnSwitchSystem->setChecked(checked);
    m_btnSwitchSystem->blockSignals(b);
}

// Copies the rows as shown, including the placeholder row when there is no microphone. The current
// value is a combo row, not a device index.
MicCmbListInfo SelectRecordInputWgt::GetMicDeviceList() const
{
    MicCmbListInfo info;
    for (int i = 0; i < m_cmbMicDevice->count(); ++i)
        info.items << m_cmbMicDevice->itemText(i);
    info.current = m_cmbMicDevice->currentIndex();
    return info;
}

void SelectRecordInputWgt::InitProgress(QZVBaseProgress* progress)
{
    if (!progress)
        return;
    progress->setProgressPolicy(QZVBaseProgress::Ring);
    progress->setBarStyle(QZVBaseProgress::Stroke);
    progress->setFormat(QString());
    progress->move(0, 0);
}

// Flips the stored setting and then brings the controls in line with it. The setting decides, not
// the check mark, so both the picture button and the check box can use this slot.
void SelectRecordInputWgt::OnBtnSystemAudio()
{
    RecordSetting& rec = zvRecorderSettings().q_record;
    rec.bSystemAudio = !rec.bSystemAudio;
    m_btnSystemAudio->setToolTip(rec.bSystemAudio ? tr("System Audio On") : tr("System Audio Off"));
    SystemAudioChange();
    // A clicked check box has already changed its own mark; after a click on the picture button,
    // or a direct call, it must be brought along.
    if (sender() != m_btnSwitchSystem)
        m_btnSwitchSystem->setChecked(rec.bSystemAudio);
    emit emitVolumeDeviceStateChanged();
}

void SelectRecordInputWgt::OnBtnMicAudio()
{
    RecordSetting& rec = zvRecorderSettings().q_record;
    rec.bMicAudio = !rec.bMicAudio;
    m_btnMicDevice->setToolTip(rec.bMicAudio ? tr("Microphone Audio On") : tr("Microphone Audio Off"));
    MicAudioChange();
    if (sender() != m_btnSwitchMic)
        m_btnSwitchMic->setChecked(rec.bMicAudio);
    emit emitVolumeDeviceStateChanged();
}

void SelectRecordInputWgt::SystemAudioChange()
{
    const bool on = zvRecorderSettings().q_record.bSystemAudio;
    m_btnSystemAudio->setButtonImage(inputRes(on ? "/image/btn_system_on.png" : "/image/btn_system_off.png"), true);
    m_sliderSysVolume->setEnabled(on);
    m_cmbSystemAudio->setEnabled(on);
    m_btnSystemAudio->update();
    if (!on) {
        // A source that is off shows no level.
        m_lstSystemVolume.clear();
        // The smoothed level is cleared too, or the meter would start from the old loudness when
        // the source is switched on again.
        m_nSystemLevel = 0;
        m_SystemVolumePro->setValue(0);
    }
    updateMeterTimer();
}

void SelectRecordInputWgt::MicAudioChange()
{
    const bool on = zvRecorderSettings().q_record.bMicAudio;
    m_btnMicDevice->setButtonImage(inputRes(on ? "/image/btn_mic_on.png" : "/image/btn_mic_off.png"), true);
    m_sliderVolume->setEnabled(on);
    m_cmbMicDevice->setEnabled(on);
    m_btnMicDevice->update();
    if (!on) {
        m_lstMicVolume.clear();
        m_nMicLevel = 0;
        m_MicVolumePro->setValue(0);
    }
    updateMeterTimer();
}

// Makes the picked microphone the default input, then rebuilds the list, so the combo shows the
// default that the system reports rather than the bare pick.
void SelectRecordInputWgt::MicDeviceChange(int index)
{
    if (m_pDevice && index >= 0 && index < m_cmbMicDevice->count())
        m_pDevice->setDefaultDevice(true, m_cmbMicDevice->itemData(index).toInt());
    InitMicDevice();
    emit emitMicDeviceChange(zvRecorderSettings().q_record.bMicAudio);
    OnSendMicDeviceList();
}

void SelectRecordInputWgt::RefreshRecDevTimer()
{
    if (!m_pDevice)
        return;
    const bool micOn = zvRecorderSettings().q_record.bMicAudio;
    // A changed device list needs a full rebuild and new messages to the listeners; otherwise it
    // is enough to read the volumes again.
    if (m_pDevice->isNeedRefresh()) {
        InitMicDevice();
        emit emitMicDeviceChange(micOn);
        OnSendMicDeviceList();
    } else {
        refreshRecordVolume();
    }
}

// Brings both sliders in line with the devices and reports one volume through
// emitSetVolumeValue(). The system volume is read last and replaces the microphone's: with both
// sources on, microphone 40 and system 70, 70 is sent. With no readable source that is on, nothing
// is sent.
void SelectRecordInputWgt::refreshRecordVolume()
{
    if (!m_pDevice)
        return;
    m_pDevice->refresh();
    const RecordSetting& rec = zvRecorderSettings().q_record;
    int candidate = -1;

    const int input = m_pDevice->getDefaultIndex(true);
    const int micVolume = m_pDevice->isValid(true, input) ? m_pDevice->getDeviceVolume(true, input) : -1;
    // A volume that cannot be read shows as a full, disabled slider.
    if (micVolume < 0) {
        m_sliderVolume->setValue(100);
        m_sliderVolume->setEnabled(false);
    } else {
        // Mute is shown as 0; setVolumeOf() lifts the mute when the slider is moved.
        m_sliderVolume->setValue(m_pDevice->getDeviceMute(true, input) > 0 ? 0 : micVolume);
        m_sliderVolume->setEnabled(rec.bMicAudio);
        if (rec.bMicAudio)
            candidate = micVolume;
    }

    const int output = findOutput(m_strMonitoredOutput);
    if (output >= 0) {
        const int sysVolume = m_pDevice->getDeviceVolume(false, output);
        if (sysVolume < 0) {
            m_sliderSysVolume->setValue(100);
            m_sliderSysVolume->setEnabled(false);
        } else {
            m_sliderSysVolume->setValue(m_pDevice->getDeviceMute(false, output) > 0 ? 0 : sysVolume);
            m_sliderSysVolume->setEnabled(rec.bSystemAudio);
            if (rec.bSystemAudio)
                candidate = sysVolume;
        }
    }
    if (candidate >= 0)
        emit emitSetVolumeValue(candidate);
}

void SelectRecordInputWgt::setVolumeOf(bool input, int index, double value)
{
    // Server changes are held off until 200 ms after the last one of ours, so a
    // drag is not undone by the events it causes.
    if (m_pRefreshTimer)
        m_pRefreshTimer->start();
    if (m_pDevice && m_pDevice->isValid(input, index)) {
        m_pDevice->setDeviceMute(input, index, 0);
        // The value is a fraction, stored as whole percent. Adding 0.5 rounds it: 0.29 * 100 comes
        // out just below 29 in floating point, and plain truncation would give 28.
        m_pDevice->setDeviceVolume(input, index, int(value * 100 + 0.5));
    }
}

// Tells the two sliders apart by sender(), so it works only as a slot; a direct call changes
// nothing.
void SelectRecordInputWgt::recorderVulumeChange(double value)
{
    if (sender() == m_sliderVolume)
        setVolumeOf(true, m_cmbMicDevice->currentData().toInt(), value);
    else if (sender() == m_sliderSysVolume)
        setVolumeOf(false, findOutput(m_strMonitoredOutput), value);
}

// For a single volume control that does not say which source it means: the microphone takes the
// change if it is on, and system audio only if the microphone is off.
void SelectRecordInputWgt::OnRecorderVolumeChange(double value)
{
    const RecordSetting& rec = zvRecorderSettings().q_record;
    if (rec.bMicAudio)
        setVolumeOf(true, m_cmbMicDevice->currentData().toInt(), value);
    else if (rec.bSystemAudio)
        setVolumeOf(false, findOutput(m_strMonitoredOutput), value);
}

// When the queue is full the oldest level goes, so the meter skips ahead instead of falling
// further behind.
void SelectRecordInputWgt::queueLevel(QList<int>& queue, int value)
{
    if (queue.size() >= kInputQueueMax)
        queue.removeFirst();
    queue.append(value);
}

// A level the meter already shows, with nothing before it in the queue,
// would change nothing: a steady sound keeps the meter timer asleep.
void SelectRecordInputWgt::queueShownLevel(QList<int>& queue, QLumpProgress* meter, int level)
{
    if (queue.isEmpty() && level == meter->value())
        return;
    queueLevel(queue, level);
    updateMeterTimer();
}

void SelectRecordInputWgt::systemAudioVolume(int value)
{
    if (!isVisible() || !zvRecorderSettings().q_record.bSystemAudio)
        return;
    // Scales the reading by the slider, so the meter follows the volume set: a reading of 9600
    // gives 100 with the slider at 100 and 50 with it at 50. Small negative readings truncate to 0
    // and fade out below; -96 at full slider gives -1 and drops the meter at once.
    const int v = int(float(value) * float(m_sliderSysVolume->value()) / 9600.0f);
    if (v < 0) {
        m_nSystemLevel = 0;
        queueShownLevel(m_lstSystemVolume, m_SystemVolumePro, 0);
        return;
    }
    // A reading stands for two blocks of sound (about 46 ms): moving a quarter
    // of the way per reading is about an eighth per block.
    const int clamped = qMin(v, 100);
    // One part new reading, three parts old level. From 0, a steady 100 gives 25, 43, 57 and so
    // on. Integer division stops the climb at 97, since (100 + 3 * 97) / 4 is 97 again; a steady 0
    // does bring the level down to 0.
    const int s = clamped + 3 * m_nSystemLevel;
    int level = s / 4;
    if (clamped != 0 && s < 4)
        level = 1; // a sound never shows as silence
    m_nSystemLevel = level;
    queueShownLevel(m_lstSystemVolume, m_SystemVolumePro, level);
}

// Smooths as systemAudioVolume() does, but without scaling by the slider and without the minimum
// of 1: a reading worth 3 on top of level 0 stays at 0.
void SelectRecordInputWgt::MicrophoneAudioVolume(int value)
{
    if (!isVisible() || !zvRecorderSettings().q_record.bMicAudio)
        return;
    if (value <= -96) {
        m_nMicLevel = 0;
        queueShownLevel(m_lstMicVolume, m_MicVolumePro, 0);
        return;
    }
    // 96 units make one step. 9696 is the first reading that would give 101, so the limit keeps
    // the result within 100.
    const int v = value >= 9696 ? 100 : value / 96;
    m_nMicLevel = (v + 3 * m_nMicLevel) / 4;
    queueShownLevel(m_lstMicVolume, m_MicVolumePro, m_nMicLevel);
}

void SelectRecordInputWgt::timerEvent(QTimerEvent* event)
{
    // Other timers of this widget belong to the base class. The second test keeps an id from
    // matching when no meter timer is running.
    if (event->timerId() != m_nMeterTimer || !m_nMeterTimer) {
        QZVWidget::timerEvent(event);
        return;
    }
    if (!m_lstMicVolume.isEmpty())
        m_MicVolumePro->setValue(m_lstMicVolume.takeFirst());
    if (!m_lstSystemVolume.isEmpty())
        m_SystemVolumePro->setValue(m_lstSystemVolume.takeFirst());
    // Once the last queued level has been shown, this stops the timer; queueShownLevel() starts it
    // again.
    updateMeterTimer();
}

void SelectRecordInputWgt::OnSendMicDeviceList()
{
    emit emitMicDeviceList(GetMicDeviceList());
}

void SelectRecordInputWgt::OnSetCtrlEnabled(bool bEnabled)
{
    m_cmbMicDevice->setEnabled(bEnabled);
    m_sliderVolume->setEnabled(bEnabled);
    m_sliderSysVolume->setEnabled(bEnabled);
    m_btnDevice->setEnabled(bEnabled);
}

// The actions are created without a parent, so this list owns them. Clearing or deleting the menu
// does not free them.
void SelectRecordInputWgt::ReleaseAction()
{
    qDeleteAll(m_lstDeviceActions);
    m_lstDeviceActions.clear();
}

void SelectRecordInputWgt::InitDeviceMenu()
{
    if (!m_pDeviceMenu) {
        m_pDeviceMenu = new QZVMenu(nullptr);
        QInitCtrlStyle::InitZvMenu(m_pDeviceMenu);
    } else {
        m_pDeviceMenu->clear();
    }
    ReleaseAction();
    QAction* system = new QAction(QIcon(inputRes("/image/icon_device_system.png")), "System Audio", nullptr);
    // -1 stands for system audio; the other actions carry an input device index, which is never
    // negative. OnActDeviceChange() relies on this to tell them apart.
    system->setData(-1);
    m_lstDeviceActions.append(system);
    if (m_pDevice) {
        m_pDevice->refresh();
        for (int i = 0; i < m_pDevice->getDeviceCount(true); ++i) {
            const char* name = m_pDevice->getDeviceName(true, i);
            if (!name || isVirtualName(name))
                continue;
            QAction* a = new QAction(QIcon(inputRes("/image/icon_device_mic.png")), QString::fromUtf8(name), nullptr);
            a->setData(i);
            m_lstDeviceActions.append(a);
        }
    }
    RecordSetting& rec = zvRecorderSettings().q_record;
    rec.bSystemAudioUsable = true;
    rec.bMicAudioUsable = false;
    for (QAction* a : m_lstDeviceActions) {
        connect(a, &QAction::triggered, this, &SelectRecordInputWgt::OnActDeviceChange);
        m_pDeviceMenu->addAction(a);
    }
    // The first build selects system audio as if the user had picked it. This has to come after
    // the connect() calls, or the trigger would reach no slot.
    if (m_bFirstMenuBuild) {
        system->trigger();
        m_bFirstMenuBuild = false;
    }
}

void SelectRecordInputWgt::OnShowDeviceMenu()
{
    InitDeviceMenu();
    m_pDeviceMenu->popup(QCursor::pos() + QPoint(-60, 10));
}

// Makes the two sources exclusive, unlike the two switches, which may both be on. Only the slider
// of the chosen source stays visible.
void SelectRecordInputWgt::SwitchRecordType(bool system)
{
    RecordSetting& rec = zvRecorderSettings().q_record;
    rec.bSystemAudio = system;
    rec.bSystemAudioUsable = system;
    rec.bMicAudio = !system;
    rec.bMicAudioUsable = !system;
    m_sliderSysVolume->setVisible(system);
    m_sliderVolume->setVisible(!system);
}

void SelectRecordInputWgt::OnActDeviceChange()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    // The index was stored when the menu was built; InitDeviceMenu() rebuilds it each time the
    // menu is shown, which keeps it current.
    const int d = action->data().toInt();
    if (d != -1 && m_pDevice)
        m_pDevice->setDefaultDevice(true, d);
    SwitchRecordType(d == -1);
    m_nDeviceIndex = d;
    const RecordSetting& rec = zvRecorderSettings().q_record;
    if (rec.bSystemAudio) {
        m_btnDevice->setButtonImage(inputRes("/image/btn_device_system.png"), true);
    } else if (rec.bMicAudio) {
        m_btnDevice->setButtonImage(inputRes("/image/btn_device_mic.png"), true);
        emit emitMicDeviceChange(true);
        OnSendMicDeviceList();
    }
    refreshRecordVolume();
}

void SelectRecordInputWgt::paintEvent(QPaintEvent* event)
{
    QZVWidget::paintEvent(event);
    QPainter p(this);
    p.fillRect(rect(), QColor(24, 24, 24));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(49, 49, 49));
    // The two panels cover x 0 to 159 and 170 to 329. resetControlLocation() uses the same bounds,
    // and the constructor's width of 330 fits them, so these numbers must change together. With
    // Qt::RelativeSize the corner radii are percentages, not pixels.
    p.drawRoundedRect(QRect(0, 0, 160, height()), 5, 5, Qt::RelativeSize);
    p.drawRoundedRect(QRect(170, 0, 160, height()), 5, 5, Qt::RelativeSize);
}

void SelectRecordInputWgt::resetControlLocation()
{
    const int W = width(), H = height();
    struct Section
    {
        int left;
        int right; // inclusive
        QZVCheckBox* box;
        QZVComboBox* combo;
        QSliderDisabled* slider;
        QZVBaseButton* button;
        QLumpProgress* meter;
    };
    const Section sections[2] = {
        {0, 159, m_btnSwitchSystem, m_cmbSystemAudio, m_sliderSysVolume, m_btnSystemAudio, m_SystemVolumePro},
        {170, 329, m_btnSwitchMic, m_cmbMicDevice, m_sliderVolume, m_btnMicDevice, m_MicVolumePro},
    };
    for (int i = 0; i < 2; ++i) {
        const Section& s = sections[i];
        // Right edge of the check box, inclusive, 3 pixels inside the panel: 156 in the left
        // panel, and 326 in the right one at a width of 330.
        const int boxRight = i == 0 ? 156 : W - 4;
        s.box->move(boxRight - s.box->width() + 1, 3);
        const int width = s.right - s.left + 1;
        const int comboY = H - 13 - s.combo->height();
        s.combo->move(s.left + (width - s.combo->width()) / 2, comboY);
        // Places the rows from the bottom up. With height 132 and a combo and slider 22 high each,
        // the combo is at 132 - 13 - 22 = 97 and the slider at 97 - (22 + 5) = 70, which leaves a
        // gap of 5.
        const int sliderY = comboY - ((s.combo->height() + s.slider->height()) / 2 + 5);
        s.slider->move(s.combo->x(), sliderY);
        // Button and meter are centred as one group, 14 pixels apart, in the space above the
        // slider; the meter is then centred on the button's height.
        const int groupW = s.button->width() + 14 + s.meter->width();
        const int bx = s.left + (width - groupW) / 2;
        const int by = (sliderY - s.button->height()) / 2;
        s.button->move(bx, by);
        s.meter->move(bx + s.button->width() + 14, by + (s.button->height() - s.meter->height()) / 2);
    }
}

#include "moc_SelectRecordInputWgt.cpp"
