/*
 * Declares a settings page with two bases: one holds raw pointers to the form's controls, the
 * other makes it a page with save, cancel and reset hooks. The host pushes device lists, supported
 * modes and preview frames in through setters and slots, and hears back through the emit signals.
 * Chosen values live in plain members next to m_curSettings, while another group of members
 * remembers the starting state. The chroma key controls are held by the page class itself, apart
 * from the form.
 */
#pragma once

#include "CameraInfo.h"
#include "QBaseSettingWgt.h"
#include "QImageExtraProcess.h"
#include "QZVCamera.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSize>

class QCameraViewWgt;
class QColorButton;
class QLabel;
class QMouseEvent;
class QZVBaseButton;
class QZVBaseSlider;
class QZVCheckBox;
class QZVColorPickerTool;
class QZVDoubleSpinBox;
class QZVSDComboBox;

namespace Ui {
// The page's form: camera, capture mode, shape and the preview.
class QCameraSettingWgt
{
public:
    // These pointers start null, so code that touches a control must run after the form is set up.
    QLabel* m_labCamera = nullptr;
    QLabel* m_labRes = nullptr;
    QLabel* m_labFramerate = nullptr;
    QLabel* m_labShape = nullptr;
    QLabel* m_labRotate = nullptr;
    QZVSDComboBox* m_cmbCamera = nullptr;
    QZVSDComboBox* m_cmbResolution = nullptr;
    QZVSDComboBox* m_cmbFrameRate = nullptr;
    QZVSDComboBox* m_cmbShape = nullptr;
    QCameraViewWgt* m_wgtPreview = nullptr;
    QZVBaseButton* m_btnFlipH = nullptr;
    QZVBaseButton* m_btnRotate = nullptr;
    QZVBaseButton* m_btnProperty = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};
} // namespace Ui

// The "Webcam" page. Device, capture mode and chroma key are announced at
// once for the host to apply to the running camera; shape, mirror and
// rotation only reach the settings on SaveSetting(). Cancel puts back the
// camera's picture properties and re-announces what was in force when the
// page got its settings.
class QCameraSettingWgt : public QBaseSettingWgt, public Ui::QCameraSettingWgt
{
    Q_OBJECT
public:
    QCameraSettingWgt(QZVCamera* camera, QWidget* parent = nullptr);
    ~QCameraSettingWgt() override;

    void RetranslateUi() override;
    void SaveSetting() override;
    QString GetTagName() override;
    void Cancel() override;
    void resetControlLocation() override;

    void SetCameraList(QList<CameraInfo> list, int index);
    // An empty brace list as the first argument fits both overloads and will not compile, so name
    // the list type when clearing the cameras.
    void SetCameraList(QStringList names, int index);
    void SetCurSettings(CameraSettings settings);
    void SetCurCameraInfo(CameraInfo info) { m_curCamera = info; }
    void SetChromaKeyColor(bool use);
    void SetChromaKeyColorShow(bool show);
    void SetColorPickerEnable(bool enable);
    void SetCtrlsEnabled(bool on);
    void SetChromaKeyEnable(bool on);

    // State and chroma controls, for the host and tests.
    CameraSettings currentSettings() const { return m_curSettings; }
    QKeyColorSetting keyColorSetting() const;
    bool flipH() const { return m_bFlipH; }
    bool flipV() const { return m_bFlipV; }
    int angle() const { return m_nAngle; }
    // Gives -1 on a fresh page, so check the value before using it as a list index.
    int currentCameraIndex() const { return m_nCurCamera; }
    QZVCheckBox* chromaCheck() const { return m_chkChroma; }
    QZVCheckBox* autoToggle() const { return m_chkAuto; }
    QColorButton* colorButton() const { return m_btnColor; }
    QZVBaseButton* pickerButton() const { return m_btnPicker; }
    QZVBaseButton* restoreButton(int which) const; // 0 colour, 1 tolerance, 2 thickness
    QZVBaseSlider* toleranceSlider() const { return m_sliderTolerance; }
    QZVBaseSlider* thicknessSlider() const { return m_sliderThickness; }
    QZVDoubleSpinBox* toleranceSpin() const { return m_spinTolerance; }
    QZVDoubleSpinBox* thicknessSpin() const { return m_spinThickness; }
    QZVColorPickerTool* colorPicker() const { return m_pPicker; }

signals:
    void emitCurCameraChanged(int nIdx);
    void emitCurSettingsChanged(CameraSettings settings);
    void emitKeyColorSettingChanged(QKeyColorSetting setting);
    void emitOpenCamera(bool open);
    void emitQuitPropertySetting();
    void emitRequestCameraInstance();

public slots:
    void ResetDefault() override;
    // Passing a QImage by value shares its pixels rather than copying them. An image wrapped
    // around an outside buffer needs that buffer to stay valid while the image is in use.
    void OnUpdateFrame(QImage image);
    void OnRecieveCameraSettings(CameraSettings settings);
    void OnRecieveSupportedSettings(QList<CameraSettings> list);
    void OnUpdateCameraList(QList<CameraInfo> list, int index);
    void OnCameraStartResult(bool ok);
    // A void pointer carries no type, so sender and slot must agree on the exact class; a pointer
    // converted from a different base could give a wrong address after the cast.
    void OnSetCameraInstance(void* camera);
    void OnCameraActivated(int index);
    void OnResolutionActivated(int index);
    void OnFrameRateActivated(int index);
    void OnShapeActivated(int index);
    void OnBtnFlipH();
    void OnBtnRotate();
    void OnBtnProperty();
    void OnChkChromaKey(bool on);
    void OnBtnAutoChroma(bool on);
    void OnBtnColorSelect();
    void OnBtnColorPicker();
    void OnColorPickerStart(bool start);
    void OnChromaColorChange(QColor color);
    // Differs by one letter from OnSliderValueChanged(), which takes the mouse event instead of a
    // value. String-based connections need the exact spelling, and the same goes for the spin box
    // pair.
    void OnSliderValueChange(double value);
    void OnSpinBoxValueChnage(double value);
    void OnSliderValueChanged(QMouseEvent* event);
    void OnSpinBoxValueChnaged();
    void OnBtnRestoreColor();
    void OnBtnRestoreTolerace();
    void OnBtnRestoreThickness();

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void InitCtrl();
    void InitCameraList();
    void InitCameraProperty();
    void RefreshResolutionList();
    void RefreshFrameRateList();
    void RefreshChromaKeyView();
    void LoadChromaFromRecord();
    // Takes a whole number while the slider and spin box slots take a double, so a plain
    // conversion drops the fraction: 5.7 arrives as 5.
    void OnToleraceValueChange(int value);
    void OnThicknessValueChange(int value);
    void fillCameraCombo(const QList<CameraInfo>& list, bool withData);
    void emitKeyColor();
    static QList<QSize> SortResList(QList<QSize> sizes);

    // The camera object may replace its camera while the dialog runs.
    QPointer<QZVCamera> m_pCamera;
    QList<CameraInfo> m_lstCamera;
    int m_nCurCamera = -1;
    CameraInfo m_curCamera;
    QList<CameraSettings> m_lstSupported;
    CameraSettings m_openSettings;
    CameraSettings m_curSettings;
    int m_nCurRes = -1;
    int m_nCurFrameRate = -1;
    // Starts true, so the flag reads as started before any start result has come in.
    bool m_bCameraStarted = true;
    bool m_bFlipH = false;
    bool m_bFlipV = false;
    int m_nAngle = 0;
    bool m_bUseChroma = false;
    bool m_bAutoChroma = true;
    QColor m_colorChroma = QColor(0, 255, 0);
    int m_nThickness = 10;
    int m_nTolerance = 5;
    // What was in force when the page got its settings, for Cancel.
    bool m_bHaveOpenSettings = false;
    CameraSettings m_pageOpenSettings;
    // A flag of its own tells an unset index apart from a remembered index of -1.
    bool m_bHaveOpenCamera = false;
    int m_nOpenCamera = -1;
    QKeyColorSetting m_openKeyColor;
    // Looking up a missing key with operator[] on a non-const map inserts a default entry; use
    // value() or find() to test for one. The two maps are separate, so one number can be a key in
    // both.
    QMap<int, ZVCameraPropertyInfo> m_mapProcAmp;
    QMap<int, ZVCameraPropertyInfo> m_mapControl;
    QZVColorPickerTool* m_pPicker = nullptr;

    QZVCheckBox* m_chkChroma = nullptr;
    QLabel* m_labColor = nullptr;
    QLabel* m_labTolerance = nullptr;
    QLabel* m_labThickness = nullptr;
    QLabel* m_labAuto = nullptr;
    QColorButton* m_btnColor = nullptr;
    QZVBaseButton* m_btnPicker = nullptr;
    QZVBaseButton* m_btnRestoreColor = nullptr;
    QZVBaseButton* m_btnRestoreTolerance = nullptr;
    QZVBaseButton* m_btnRestoreThickness = nullptr;
    QZVBaseSlider* m_sliderTolerance = nullptr;
    QZVBaseSlider* m_sliderThickness = nullptr;
    QZVDoubleSpinBox* m_spinTolerance = nullptr;
    QZVDoubleSpinBox* m_spinThickness = nullptr;
    QZVCheckBox* m_chkAuto = nullptr;
};
