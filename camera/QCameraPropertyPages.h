/*
 * Declares the two camera property pages, their forms and the base class that does most of their
 * work. The base keeps the camera's records and the slider rows in maps keyed by property id, and
 * calls the pure virtual hooks for whatever doesn't fit a row. A page is used by constructing it,
 * calling retranslateUi() for texts and layout, and passing records to SetInitInfos; user changes
 * then leave through the page's signal. Ids are ints inside the base and enums at each page's
 * public edge.
 */
#pragma once

#include "CameraInfo.h"
#include "QBaseDrawWidget.h"
#include "QZVCamera.h"

#include <QList>
#include <QMap>

class QLabel;
class QZVBaseButton;
class QZVBaseSlider;
class QZVCheckBox;
class QZVLineEdit;
class QZVSDComboBox;

// One slider row of a property page.
struct QCameraPropertySliderGroup
{
    // These pointers are borrowed: the widgets belong to the form, and copying or dropping a group
    // never deletes them.
    QLabel* label = nullptr;
    QZVBaseSlider* slider = nullptr;
    QZVCheckBox* autoBox = nullptr;
    QZVLineEdit* edit = nullptr;
};

// What both property pages share: rows filled once from the camera's records,
// disabled where the camera reports nothing, and one signal per user change.
// A page never touches the camera.
class QCameraPropertyPage : public QZVWidget
{
    Q_OBJECT
public:
    explicit QCameraPropertyPage(QWidget* parent = nullptr);
    ~QCameraPropertyPage() override;

    // An unknown id gives a group whose pointers are all null, so check before using them.
    QCameraPropertySliderGroup SliderGroup(int id) const { return m_mapGroups.value(id); }
    QList<int> RowOrder() const { return m_lstOrder; }
    QZVBaseButton* ResetButton() const { return m_pResetBtn; }

protected slots:
    void OnSliderValueChanged(double value);
    // The argument is ignored; the new state is read from the check box itself.
    void OnAutoValueChanged(bool bAuto);
    void OnReset();

protected:
    // The page's own controls, set by the derived constructor.
    void SetupPage(int idCount, QLabel* autoHeader, QZVBaseButton* resetButton);
    // Call once per slider property, from the derived constructor after setupUi, and before the id
    // is used in m_lstOrder for layout.
    void AddGroup(int id, QLabel* label, QZVBaseSlider* slider, QZVLineEdit* edit, QZVCheckBox* autoBox);
    void SetInfos(const QMap<int, ZVCameraPropertyInfo>& infos);
    ZVCameraPropertyInfo Info(int id) const;
    void UpdateCtrls();
    void UpdateSliderGroup(int id);
    void ConnectCtrls(bool on);
    void EmitParameterChanged(int id);
    void ResetSliderValue(int id);
    void ResetCtrls();
    // Lays out the slider rows; returns the y below the last one.
    int LayoutRows();

    // The hooks below cover controls without a slider row. UpdateCtrls, ConnectCtrls and
    // ResetCtrls each call theirs after the rows are done.
    virtual void UpdateSpecialCtrls() = 0;
    virtual void ConnectSpecialCtrls(bool on) = 0;
    // Returns true if the id was one of the page's special controls and a change was sent.
    virtual bool EmitSpecial(int id) = 0;
    virtual void ResetSpecialCtrls() = 0;
    // The single way out for changes: each page casts the id to its own enum and emits its signal.
    virtual void EmitChange(int id, int value, bool bAuto) = 0;

    static void StylePageLabel(QLabel* label);
    static void StyleResetButton(QZVBaseButton* button);

    // Holds reported properties only; while it is empty, a reset does nothing.
    QMap<int, ZVCameraPropertyInfo> m_mapInfo;
    QMap<int, QCameraPropertySliderGroup> m_mapGroups;
    // Property ids from the top row down. It sets the layout only; filling and resetting go by
    // ascending id.
    QList<int> m_lstOrder;
    // Ids are taken to run from 0 to one below this count, special ones included.
    int m_nIdCount = 0;
    QLabel* m_pAutoHeader = nullptr;
    QZVBaseButton* m_pResetBtn = nullptr;
};

namespace Ui {
class QVideoProcAmpWidget
{
public:
    // None of these pointers has an initial value, so setupUi must run before anything reads them.
    QLabel *m_labBri, *m_labCon, *m_labHue, *m_labSat, *m_labSharp, *m_labGamma, *m_labWB, *m_labBacklight,
        *m_labGain;
    QZVBaseSlider *m_sliderBri, *m_sliderCon, *m_sliderHue, *m_sliderSat, *m_sliderSharp, *m_sliderGamma,
        *m_sliderWB, *m_sliderBacklight, *m_sliderGain;
    QZVLineEdit *m_leBri, *m_leCon, *m_leHue, *m_leSat, *m_leSharp, *m_leGamma, *m_leWB, *m_leBacklight, *m_leGain;
    QZVCheckBox *m_chbBri, *m_chbCon, *m_chbHue, *m_chbSat, *m_chbSharp, *m_chbGamma, *m_chbWB, *m_chbBacklight,
        *m_chbGain;
    QLabel* m_labColorEnable;
    QZVCheckBox* m_chbColorEnable;
    QLabel* m_labPowerLine;
    QZVSDComboBox* m_cmbPowerLine;
    QLabel* m_labAuto;
    QZVBaseButton* m_btnReset;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};

class QCameraControlWidget
{
public:
    // As in the form above, the pointers are valid only after setupUi.
    QLabel *m_labPan, *m_labTilt, *m_labRoll, *m_labZoom, *m_labExposure, *m_labIris, *m_labFocus;
    QZVBaseSlider *m_sliderPan, *m_sliderTilt, *m_sliderRoll, *m_sliderZoom, *m_sliderExposure, *m_sliderIris,
        *m_sliderFocus;
    QZVLineEdit *m_lePan, *m_leTilt, *m_leRoll, *m_leZoom, *m_leExposure, *m_leIris, *m_leFocus;
    QZVCheckBox *m_chbPan, *m_chbTilt, *m_chbRoll, *m_chbZoom, *m_chbExposure, *m_chbIris, *m_chbFocus;
    QLabel* m_labLowBri;
    QZVCheckBox* m_chbLowBri;
    QLabel* m_labAuto;
    QZVBaseButton* m_btnReset;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};
} // namespace Ui

// The "Video Proc Amp" page: picture properties, colour enable and power-line frequency.
class QVideoProcAmpWidget : public QCameraPropertyPage, public Ui::QVideoProcAmpWidget
{
    Q_OBJECT
public:
    explicit QVideoProcAmpWidget(QWidget* parent = nullptr);
    ~QVideoProcAmpWidget() override;

    void SetInitInfos(QMap<QZVCamera::ZVVideoProcAmpProperty, ZVCameraPropertyInfo> infos);
    // Also resizes the labels and lays the page out again, as label positions depend on text
    // width.
    void retranslateUi();
    void resetControlLocation() override;

signals:
    // nVal is the slider value, 1 or 0 for colour enable, or the chosen item's data for power-line
    // frequency.
    void emitVideoProcAmpParameterChanged(QZVCamera::ZVVideoProcAmpProperty eProperty, int nVal, bool bAuto);

private slots:
    void OnColorEnableChanged(bool on);
    // The index is not used; the value sent is the item's data.
    void OnPowerLineFrequencyChanged(int index);

private:
    void InitCtrl();
    void UpdateSpecialCtrls() override;
    void ConnectSpecialCtrls(bool on) override;
    bool EmitSpecial(int id) override;
    void ResetSpecialCtrls() override;
    void EmitChange(int id, int value, bool bAuto) override;
};

// The "Camera Control" page: camera-control properties and low-light compensation.
class QCameraControlWidget : public QCameraPropertyPage, public Ui::QCameraControlWidget
{
    Q_OBJECT
public:
    explicit QCameraControlWidget(QWidget* parent = nullptr);
    ~QCameraControlWidget() override;

    void SetInitInfos(QMap<QZVCamera::ZVCameraControlProperty, ZVCameraPropertyInfo> infos);
    void retranslateUi();
    void resetControlLocation() override;

signals:
    // For low-light compensation nVal is 1 or 0 and bAuto is false.
    void emitCameraControlParameterChanged(QZVCamera::ZVCameraControlProperty eProperty, int nVal, bool bAuto);

private slots:
    void OnExposurePolicyChanged(bool on);

private:
    void InitCtrl();
    void UpdateSpecialCtrls() override;
    void ConnectSpecialCtrls(bool on) override;
    bool EmitSpecial(int id) override;
    void ResetSpecialCtrls() override;
    void EmitChange(int id, int value, bool bAuto) override;
};
