/*
 * Declares a camera panel that holds the camera list, the current and supported settings and the
 * on, video and preview flags in one widget. The child controls live in a plain base class that
 * the widget inherits, so its methods can use them by name. Lists and settings come in through the
 * public slots, and requests go out as signals. The inline getters read these cached members and
 * ask no device.
 */
#pragma once

#include "CameraInfo.h"
#include "QBaseDrawWidget.h"

#include <QList>
#include <QStringList>

class QCameraAlignWgt;
class QZVBaseButton;
class QZVCheckBox;
class QZVComboBox;

namespace Ui {
class QCameraDeviceWgt
{
public:
    QZVComboBox* m_cmbCamera = nullptr;
    QZVComboBox* m_cmbResolution = nullptr;
    QZVBaseButton* m_btnCamera = nullptr;
    QZVBaseButton* m_btnAlign = nullptr;
    QZVBaseButton* m_btnShowVideoPreview = nullptr;
    QZVCheckBox* m_btnSwitchCamera = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};
} // namespace Ui

// The camera panel of the main widget: switches the camera for screen and
// window recording, lists cameras and resolutions, opens the alignment popup
// and follows the device watch; the front end acts on its signals.
class QCameraDeviceWgt : public QZVWidget, public Ui::QCameraDeviceWgt
{
    Q_OBJECT
public:
    explicit QCameraDeviceWgt(QWidget* parent = nullptr);
    ~QCameraDeviceWgt() override;

    bool InitCameras();
    void SetCameraDeviceWatch(bool on);
    void SetCameraOn(bool on);
    void setBtnCameraChecked(bool checked);
    void SetIsVideoMode(bool video);
    bool IsCameraOn() const { return m_bCameraOn; }
    // The preview flag counts just while the camera is on: at the start it is true but m_bCameraOn
    // is false, so the result is false.
    bool IsCameraShow() const { return m_bCameraOn && m_bPreviewShown; }
    // Tells about the cached list, not the hardware, so it is false after ReleaseCameraList()
    // until the list is filled again.
    bool HasCamera() const { return !m_lstCamera.isEmpty(); }
    QList<CameraInfo> GetCameraInfoList(int& index) const;
    CameraInfo GetCurrentCameraInfo() const;
    CameraSettings GetCurrentSettings() const { return m_curSettings; }
    QList<CameraSettings> GetSupportedSettingsList() const { return m_lstSupportedSettings; }
    bool setCurCamera(QString id, QString name);
    QCameraAlignWgt* alignPopup() const { return m_pAlignWgt; }

    CameraSettings GetHDSetting() const;
    void ResetCamera();
    void OpenNextCamera();
    void SetOldSettingsIfNeed();
    void SetCtrlsEnabled(bool enabled);
    QStringList GetCameraList(int& index) const;
    void InitCameraList();
    void SetCameraAndStartIfOn(const CameraInfo& camera, bool start, bool store);
    void ReleaseCameraList() { m_lstCamera.clear(); }
    void InitCameraSettings() {}

    // The resolutions of a settings list without repeats, smallest area
    // first, equal areas in their order of first appearance.
    static QList<QSize> SortedResolutions(const QList<CameraSettings>& settings);

    // Hides the base's retranslateUi(QWidget*), so inside this class that one has to be called
    // with its Ui:: qualifier.
    void retranslateUi();
    void resetControlLocation() override;

signals:
    void emitCameraDevicesChanged(bool hasCamera);
    void emitSettingsChanged(CameraSettings settings);
    void emitSetCamera(CameraInfo camera, bool start);
    void emitUpdateCameraList(QList<CameraInfo> list, int currentIndex);
    void emitVideoCameraOn(bool on);
    void emitSetVideoPreviewHidden(bool hidden);
    void emitCameraAlignChanged();
    void emitOpenCameraSetting();

public slots:
    // QWidget::setEnabled() is not virtual, so a call through a QWidget pointer goes to the base
    // version and skips this one.
    void setEnabled(bool enabled);
    void OnCameraListChanged(QList<CameraInfo> list);
    void OnRecieveCameraSettings(CameraSettings settings);
    void OnRecieveSupportedSettings(QList<CameraSettings> settings);
    void OnCurSettingsChanged(CameraSettings settings);
    void OnActivateResolution(int index);
    // The two overloads share a name, so a connect() by member pointer must pick one with
    // qOverload.
    void OnSettingDlgCameraChanged(int index);
    void OnSettingDlgCameraChanged(CameraInfo camera);
    void OnCancelCameraAlignment();
    void OnShowVideoCameraPreviewBtn();
    void OnBtnShowVideoCameraPreview();

private slots:
    void OnActivateCamera(int index);
    void OnBtnCamera();
    void OnBtnAlignment();

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void RefreshResolutionList();
    void setCurCameraSetting(const CameraInfo& camera);

    CameraSettings m_curSettings;
    QList<CameraSettings> m_lstSupportedSettings;
    QList<CameraInfo> m_lstCamera;
    // -1 lies outside every list position, so both indexes start with nothing selected.
    int m_nCurCameraIndex = -1;
    int m_nCurResolutionIndex = -1;
    bool m_bCameraOn = false;
    bool m_bVideoMode = true;
    bool m_bPreviewShown = true;
    bool m_bNewlySelected = false;
    QCameraAlignWgt* m_pAlignWgt = nullptr;
};
