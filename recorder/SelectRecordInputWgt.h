#pragma once

#include "QBaseDrawWidget.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class MacAudioDevice;
class QAction;
class QLabel;
class QLumpProgress;
class QSliderDisabled;
class QTimer;
class QZVBaseButton;
class QZVBaseProgress;
class QZVCheckBox;
class QZVComboBox;
class QZVMenu;
namespace zvaudio {
class PulseDeviceWatch;
class VirtualDeviceKeeper;
}

// The microphone combo's texts and current index (-1 for none).
struct MicCmbListInfo
{
    QStringList items;
    int current = -1;
};
Q_DECLARE_METATYPE(MicCmbListInfo)

// The audio input panel: system sound and one microphone, each with a switch,
// a volume slider and a level meter. While it exists the virtual device is the
// default output, so what is played can be recorded; the previous output gets
// the default back when the panel goes.
class SelectRecordInputWgt : public QZVWidget
{
    Q_OBJECT
public:
    // The name the virtual device's output and input carry.
    static const char* const kVirtualDeviceName;

    explicit SelectRecordInputWgt(QWidget* parent = nullptr);
    ~SelectRecordInputWgt() override;

    void retranslateUi();
    void startValumeTimer(bool start);
    float getDeviceVolume();
    void setStartMicAble(bool on);
    void setBtnMicChecked(bool checked);
    void setBtnSystemChecked(bool checked);
    MicCmbListInfo GetMicDeviceList() const;
    void InitDeviceLib();
    void DestroyDevLib();
    void InitProgress(QZVBaseProgress* progress);
    // Built without a sound server, or the server went away: when one answers now
    // (without the system-sound device), the routing and the microphone list are set
    // up as at construction. Quick when none answers.
    void lookForLateSoundServer();
    // The server went away: the routing is set up again on the one that answers next.
    void soundServerLost() { m_bNoSoundServer = true; }

    void resetControlLocation() override;

    // What the panel decided at construction, and its controls.
    QString savedOutputDevice() const { return m_strOldOutput; }
    QString monitoredOutputDevice() const { return m_strMonitoredOutput; }
    QZVComboBox* micCombo() const { return m_cmbMicDevice; }
    QLumpProgress* systemMeter() const { return m_SystemVolumePro; }
    QLumpProgress* micMeter() const { return m_MicVolumePro; }
    QSliderDisabled* systemSlider() const { return m_sliderSysVolume; }
    QSliderDisabled* micSlider() const { return m_sliderVolume; }
    QList<int> systemQueue() const { return m_lstSystemVolume; }
    QList<int> micQueue() const { return m_lstMicVolume; }
    bool meterTimerActive() const { return m_nMeterTimer != 0; }

signals:
    void emitVolumeDeviceStateChanged();
    void emitMicDeviceChange(bool bReboot);
    void emitMicDeviceList(MicCmbListInfo info);
    void emitSetVolumeValue(int value);
    // The meters' sound is wanted (the panel shown again) or not (hidden while
    // listening): the owner starts or stops what feeds them.
    void emitLevelsWanted(bool wanted);

public slots:
    void OnBtnSystemAudio();
    void OnBtnMicAudio();
    void SystemAudioChange();
    void MicAudioChange();
    void MicDeviceChange(int index);
    void RefreshRecDevTimer();
    void refreshRecordVolume();
    void recorderVulumeChange(double value);
    void systemAudioVolume(int value);
    void MicrophoneAudioVolume(int value);
    void OnSendMicDeviceList();
    void OnSetCtrlEnabled(bool bEnabled);
    void OnRecorderVolumeChange(double value);

private slots:
    void OnActDeviceChange();
    void OnShowDeviceMenu();

protected:
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void InitBtn();
    void InitCtrl();
    void getOldOutputDevice();
    void installAudioDevice();
    void InitVirtualDevice();
    void InitMicDevice();
    void setOldOutPutDevice();
    void InitDeviceMenu();
    void ReleaseAction();
    void SwitchRecordType(bool system);
    int findOutput(const QString& name) const;
    void setVolumeOf(bool input, int index, double value);
    static void queueLevel(QList<int>& queue, int value);
    void queueShownLevel(QList<int>& queue, QLumpProgress* meter, int level);
    void updateMeterTimer();
    // The server reported a change: lists and volumes are read again.
    void OnDevicesChanged();

    QZVBaseButton* m_btnSystemAudio = nullptr;
    QLumpProgress* m_SystemVolumePro = nullptr;
    QSliderDisabled* m_sliderSysVolume = nullptr;
    QZVComboBox* m_cmbSystemAudio = nullptr;
    QZVCheckBox* m_btnSwitchSystem = nullptr;
    QZVBaseButton* m_btnMicDevice = nullptr;
    QLumpProgress* m_MicVolumePro = nullptr;
    QSliderDisabled* m_sliderVolume = nullptr;
    QZVComboBox* m_cmbMicDevice = nullptr;
    QZVCheckBox* m_btnSwitchMic = nullptr;
    QLabel* m_labSystemAudio = nullptr;
    QLabel* m_labMicDevice = nullptr;
    QZVBaseButton* m_btnDevice = nullptr;

    MacAudioDevice* m_pDevice = nullptr;
    QString m_strOldOutput;
    QString m_strMonitoredOutput;
    QTimer* m_pRefreshTimer = nullptr;  // holds server changes off after a volume change of ours
    std::unique_ptr<zvaudio::PulseDeviceWatch> m_pDeviceWatch;
    // The device works (its loopback loaded, its sink running) only while sound passes.
    std::unique_ptr<zvaudio::VirtualDeviceKeeper> m_pDeviceKeeper;
    std::atomic<bool> m_bChangeQueued{false};
    bool m_bDevicesChanged = false;
    bool m_bNoSoundServer = false;  // none answered when the routing was set up, or it went away
    bool m_bListening = false;
    bool m_bPausedByHide = false;  // listening stopped because the panel was hidden
    int m_nMeterTimer = 0;
    QList<int> m_lstMicVolume;
    QList<int> m_lstSystemVolume;
    int m_nSystemLevel = 0;
    int m_nMicLevel = 0;
    QZVMenu* m_pDeviceMenu = nullptr;
    QList<QAction*> m_lstDeviceActions;
    int m_nDeviceIndex = 0;
    bool m_bFirstMenuBuild = true;
};
