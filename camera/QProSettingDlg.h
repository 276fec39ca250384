#pragma once

#include "CameraInfo.h"
#include "QZVCamera.h"
#include "QZVStandardDialog.h"

#include <QMap>
#include <QPointer>

class QButtonGroup;
class QCameraControlWidget;
class QVideoProcAmpWidget;
class QZVBaseButton;

namespace Ui {
class QProSettingDlg
{
public:
    void setupUi(QDialog* form);
    void retranslateUi(QDialog* form);
};
} // namespace Ui

// The modal "Property" dialog: every change reaches the open camera at once;
// OK keeps the changes, Cancel, the close button and Escape put back every
// value and automatic flag the dialog changed.
class QProSettingDlg : public QZVStandardDialog, public Ui::QProSettingDlg
{
    Q_OBJECT
public:
    explicit QProSettingDlg(QWidget* parent = nullptr);
    ~QProSettingDlg() override;

    void SetCamera(QZVCamera* camera);
    QZVCamera* Camera() const { return m_pCamera.data(); }
    void InitVal();
    void RefreshVideoProcAmpWgt() {}
    void RefreshCameraControlWgt() {}
    void retranslateUi() override;
    void resetControlLocation() override;

    QVideoProcAmpWidget* videoProcAmpPage() const { return m_pVideoProcAmp; }
    QCameraControlWidget* cameraControlPage() const { return m_pCameraControl; }
    QZVBaseButton* okButton() const { return m_btnOK; }
    QZVBaseButton* cancelButton() const { return m_btnCancel; }
    QZVBaseButton* tabButton(int id) const;

public slots:
    void accept() override;
    void reject() override;
    void OnQuitAccidently();

private slots:
    void OnSwitchTag(int index);
    void OnVideoProcAmpParameterChanged(QZVCamera::ZVVideoProcAmpProperty property, int value, bool bAuto);
    void OnCameraControlParameterChanged(QZVCamera::ZVCameraControlProperty property, int value, bool bAuto);
    void OnCameraDestroyed();

private:
    void InitCtrl();
    void ResetVideoProcAmp();
    void ResetCameraControl();

    // Guarded: a camera freed while the dialog is open (the device watch
    // moved to another one) must not be reached afterwards.
    QPointer<QZVCamera> m_pCamera;
    QMap<QZVCamera::ZVVideoProcAmpProperty, ZVCameraPropertyInfo> m_mapInitProcAmp;
    QMap<QZVCamera::ZVCameraControlProperty, ZVCameraPropertyInfo> m_mapInitControl;
    QMap<QZVCamera::ZVVideoProcAmpProperty, ZVCameraPropertyInfo> m_mapProcAmp;
    QMap<QZVCamera::ZVCameraControlProperty, ZVCameraPropertyInfo> m_mapControl;
    QButtonGroup* m_pTabGroup = nullptr;
    QZVBaseButton* m_btnTabProcAmp = nullptr;
    QZVBaseButton* m_btnTabControl = nullptr;
    QVideoProcAmpWidget* m_pVideoProcAmp = nullptr;
    QCameraControlWidget* m_pCameraControl = nullptr;
    QZVBaseButton* m_btnOK = nullptr;
    QZVBaseButton* m_btnCancel = nullptr;
};
