/*
 * Implements two camera property pages on a shared base that works with plain int ids. Each page
 * builds its controls in setupUi, then registers them through SetupPage and AddGroup, and only
 * after that can SetInfos fill them from the camera's records and connect their signals. A user
 * change runs from the control's signal through EmitParameterChanged, which sends slider rows
 * straight to EmitChange and other ids through EmitSpecial, and ends in the page's own typed
 * signal. Controls that are no slider row are handled by the virtual "special" hooks. Label texts
 * and positions come from each page's retranslateUi(), which the constructors do not call.
 */
#include "QCameraPropertyPages.h"

#include "QInitCtrlStyle.h"
#include "QProjectConfig.h"
#include "QZVBaseButton.h"
#include "QZVBaseRectImageDraw.h"
#include "QZVBaseSlider.h"
#include "QZVCheckBox.h"
#include "QZVLineEdit.h"
#include "QZVSDComboBox.h"

#include <QCoreApplication>
#include <QIntValidator>
#include <QLabel>

// ---- shared page logic ----

QCameraPropertyPage::QCameraPropertyPage(QWidget* parent) : QZVWidget(parent)
{
    setBackgrounColor(QColor(24, 24, 24));
}

QCameraPropertyPage::~QCameraPropertyPage() = default;

// Must run before SetInfos, which uses the reset button and loops up to idCount. The derived
// constructor calls it because the controls don't exist until that class has run setupUi.
void QCameraPropertyPage::SetupPage(int idCount, QLabel* autoHeader, QZVBaseButton* resetButton)
{
    m_nIdCount = idCount;
    m_pAutoHeader = autoHeader;
    m_pResetBtn = resetButton;
    StylePageLabel(autoHeader);
    StyleResetButton(resetButton);
    connect(resetButton, &QZVBaseButton::clicked, this, &QCameraPropertyPage::OnReset);
}

void QCameraPropertyPage::StylePageLabel(QLabel* label)
{
    QInitCtrlStyle::InitFont(label, 12);
    QInitCtrlStyle::InitPalette(label, QPalette::WindowText, Qt::white);
}

void QCameraPropertyPage::StyleResetButton(QZVBaseButton* button)
{
    QInitCtrlStyle::InitFont(button, 12);
    button->setTextColor(Qt::white, Qt::white, Qt::white, QColor(119, 115, 115));
    button->setButtonImage(QZVProjectPath::getResourcePath() + "/image/SettingDlg/btn_reset.png", true);
    button->setText(QCoreApplication::translate("QCameraPropertyPage", "Reset"));
    button->resize(60, 22);
}

// Stores pointers only; the widgets stay owned by the form. The struct is filled in the order
// label, slider, autoBox, edit, which differs from the order of the parameters here. Adding the
// same id again replaces the earlier entry.
void QCameraPropertyPage::AddGroup(int id, QLabel* label, QZVBaseSlider* slider, QZVLineEdit* edit,
                                   QZVCheckBox* autoBox)
{
    StylePageLabel(label);
    QInitCtrlStyle::InitZVSlider(slider);
    slider->resize(200, 22);
    QInitCtrlStyle::InitLineEdit(edit, 55, 22);
    QInitCtrlStyle::InitCheckBoxHasDisabledState(autoBox);
    autoBox->adjustSize();
    m_mapGroups.insert(id, QCameraPropertySliderGroup{label, slider, autoBox, edit});
}

void QCameraPropertyPage::SetInfos(const QMap<int, ZVCameraPropertyInfo>& infos)
{
    m_mapInfo = infos;
    // Fill before connecting: on the first fill, the values set here then don't come back through
    // the page's slots as if the user had changed them.
    UpdateCtrls();
    m_pResetBtn->setEnabled(!m_mapInfo.isEmpty());
    ConnectCtrls(true);
}

// An id without a record gives a default-constructed one, so callers need no lookup check of their
// own. They test m_nProperty against -1 to see whether the camera reported the property.
ZVCameraPropertyInfo QCameraPropertyPage::Info(int id) const
{
    return m_mapInfo.value(id, ZVCameraPropertyInfo());
}

void QCameraPropertyPage::UpdateSliderGroup(int id)
{
    // UpdateCtrls walks every id below m_nIdCount, including those shown as a check box or combo
    // box; these have no group and are left to UpdateSpecialCtrls.
    if (!m_mapGroups.contains(id))
        return;
    const QCameraPropertySliderGroup g = m_mapGroups.value(id);
    const ZVCameraPropertyInfo info = Info(id);
    const bool reported = info.m_nProperty != -1;
    g.label->setEnabled(reported);
    g.slider->setEnabled(reported);
    g.edit->setEnabled(reported);
    // The auto box needs a capability value of exactly 3. With 1 or 2 the slider can still be
    // used, but the box stays disabled.
    g.autoBox->setEnabled(info.m_nCapsFlags == 3);
    // An unreported property keeps the disabled row's previous range, text and check state; the
    // record holds nothing worth showing.
    if (!reported)
        return;
    // The range goes in first so that the value is set against this camera's limits and not the
    // previous ones.
    g.slider->setRange(info.m_nMin, info.m_nMax);
    g.slider->setValue(double(info.m_nValue));
    // A line edit doesn't take ownership of its validator, so the edit is made its parent and
    // deletes it along with itself.
    g.edit->setValidator(new QIntValidator(info.m_nMin, info.m_nMax, g.edit));
    g.edit->setText(QString::number(info.m_nValue));
    g.autoBox->setChecked(info.m_nFlags == 1);
}

void QCameraPropertyPage::UpdateCtrls()
{
    for (int id = 0; id < m_nIdCount; ++id)
        UpdateSliderGroup(id);
    UpdateSpecialCtrls();
}

void QCameraPropertyPage::ConnectCtrls(bool on)
{
    for (const QCameraPropertySliderGroup& g : m_mapGroups) {
        if (on) {
            // UniqueConnection makes repeated calls harmless: a second identical connection is
            // refused, so one slider move cannot run the slot twice.
            connect(g.slider, &QZVBaseSlider::valueChanged, this, &QCameraPropertyPage::OnSliderValueChanged,
                    Qt::UniqueConnection);
            connect(g.autoBox, &QZVCheckBox::clicked, this, &QCameraPropertyPage::OnAutoValueChanged,
                    Qt::UniqueConnection);
        } else {
            disconnect(g.slider, &QZVBaseSlider::valueChanged, this, &QCameraPropertyPage::OnSliderValueChanged);
            disconnect(g.autoBox, &QZVCheckBox::clicked, this, &QCameraPropertyPage::OnAutoValueChanged);
        }
    }
    // Runs after the rows, so that the page's other controls follow the same on or off state.
    ConnectSpecialCtrls(on);
}

// One slot serves all sliders, and sender() tells which row moved. A direct call has no sender,
// matches no row and does nothing. The text box is updated before the change is reported, and the
// cast drops any fraction: 12.9 is shown and sent as 12.
void QCameraPropertyPage::OnSliderValueChanged(double value)
{
    for (auto it = m_mapGroups.constBegin(); it != m_mapGroups.constEnd(); ++it) {
        if (it.value().slider != sender())
            continue;
        it.value().edit->setText(QString::number(int(value)));
        EmitParameterChanged(it.key());
        return;
    }
}

void QCameraPropertyPage::OnAutoValueChanged(bool)
{
    for (auto it = m_mapGroups.constBegin(); it != m_mapGroups.constEnd(); ++it) {
        // Only the auto state changed, but EmitParameterChanged sends the slider's current value
        // with it, since each report carries both.
        if (it.value().autoBox == sender()) {
            EmitParameterChanged(it.key());
            return;
        }
    }
}

void QCameraPropertyPage::EmitParameterChanged(int id)
{
    // Slider rows are recognised by having a group. Any other id goes to the page's EmitSpecial,
    // whose result is not needed here because an unknown id simply sends nothing.
    if (m_mapGroups.contains(id)) {
        const QCameraPropertySliderGroup g = m_mapGroups.value(id);
        EmitChange(id, int(g.slider->value()), g.autoBox->isChecked());
        return;
    }
    EmitSpecial(id);
}

void QCameraPropertyPage::ResetSliderValue(int id)
{
    if (!m_mapGroups.contains(id))
        return;
    const QCameraPropertySliderGroup g = m_mapGroups.value(id);
    // Rows the camera didn't report are disabled and have no real default, so they are skipped.
    // For the others the default is set on the slider, and its valueChanged signal then updates
    // the text and reports the change just as a drag does. The auto box is left as it is.
    if (g.slider->isEnabled())
        g.slider->setValue(double(Info(id).m_nDefault));
}

void QCameraPropertyPage::ResetCtrls()
{
    for (int id = 0; id < m_nIdCount; ++id)
        ResetSliderValue(id);
    ResetSpecialCtrls();
}

void QCameraPropertyPage::OnReset()
{
    // The button is connected in SetupPage, before any records arrive, so a click can come while
    // there are no defaults to go back to.
    if (m_mapInfo.isEmpty())
        return;
    ResetCtrls();
}

// Places one row per entry of m_lstOrder, from y 30 in steps of 30, and returns the y for the next
// free row: nine rows give 300, seven give 240. Each listed id must have been added with AddGroup,
// because a missing one yields null pointers that are used at once.
int QCameraPropertyPage::LayoutRows()
{
    if (m_pAutoHeader)
        m_pAutoHeader->move(433, 8);
    int y = 30;
    for (int id : m_lstOrder) {
        const QCameraPropertySliderGroup g = m_mapGroups.value(id);
        g.edit->move(368, y);
        // Columns are derived from the edit at x 368: the slider starts at 148 and the label ends
        // 10 px before it, at 138, whatever its width. Labels must therefore have their final size
        // before this runs.
        g.slider->move(g.edit->x() - 220, y);
        g.label->move(g.slider->x() - g.label->width() - 10, y + (22 - g.label->height()) / 2);
        // Centres the box in the 22-px row; one 16 px high sits 3 px below the row's top.
        g.autoBox->move(g.edit->x() + g.edit->width() + 19, y + (22 - g.autoBox->height()) / 2);
        y += 30;
    }
    return y;
}

// ---- forms ----

namespace {
// The form becomes the parent and so deletes the control. The object name equals the member name,
// so the control can also be found by name.
template <typename T>
T* propertyCtrl(QWidget* form, const char* name)
{
    T* w = new T(form);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}
} // namespace

// Creates the four controls of one row from a suffix: Bri fills m_labBri, m_sliderBri, m_leBri and
// m_chbBri. It expects a variable named form in scope and ends in its own semicolon, so uses can
// stand side by side.
#define ZV_ROW(suffix)                                                              \
    m_lab##suffix = propertyCtrl<QLabel>(form, "m_lab" #suffix);                  \
    m_slider##suffix = propertyCtrl<QZVBaseSlider>(form, "m_slider" #suffix);     \
    m_le##suffix = propertyCtrl<QZVLineEdit>(form, "m_le" #suffix);               \
    m_chb##suffix = propertyCtrl<QZVCheckBox>(form, "m_chb" #suffix);

void Ui::QVideoProcAmpWidget::setupUi(QWidget* form)
{
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("QVideoProcAmpWidget"));
    form->resize(430, 382);
    ZV_ROW(Bri) ZV_ROW(Con) ZV_ROW(Hue) ZV_ROW(Sat) ZV_ROW(Sharp) ZV_ROW(Gamma) ZV_ROW(WB) ZV_ROW(Backlight)
    ZV_ROW(Gain)
    m_labColorEnable = propertyCtrl<QLabel>(form, "m_labColorEnable");
    m_chbColorEnable = propertyCtrl<QZVCheckBox>(form, "m_chbColorEnable");
    m_labPowerLine = propertyCtrl<QLabel>(form, "m_labPowerLine");
    m_cmbPowerLine = propertyCtrl<QZVSDComboBox>(form, "m_cmbPowerLine");
    m_labAuto = propertyCtrl<QLabel>(form, "m_labAuto");
    m_btnReset = propertyCtrl<QZVBaseButton>(form, "m_btnReset");
    // Sets the window title only; the row labels get their text from the page's retranslateUi()
    // without arguments.
    retranslateUi(form);
}

void Ui::QVideoProcAmpWidget::retranslateUi(QWidget* form)
{
    form->setWindowTitle(QCoreApplication::translate("QVideoProcAmpWidget", "Form"));
}

void Ui::QCameraControlWidget::setupUi(QWidget* form)
{
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("QCameraControlWidget"));
    form->resize(372, 404);
    ZV_ROW(Pan) ZV_ROW(Tilt) ZV_ROW(Roll) ZV_ROW(Zoom) ZV_ROW(Exposure) ZV_ROW(Iris) ZV_ROW(Focus)
    m_labLowBri = propertyCtrl<QLabel>(form, "m_labLowBri");
    m_chbLowBri = propertyCtrl<QZVCheckBox>(form, "m_chbLowBri");
    m_labAuto = propertyCtrl<QLabel>(form, "m_labAuto");
    m_btnReset = propertyCtrl<QZVBaseButton>(form, "m_btnReset");
    retranslateUi(form);
}

void Ui::QCameraControlWidget::retranslateUi(QWidget* form)
{
    form->setWindowTitle(QCoreApplication::translate("QCameraControlWidget", "Form"));
}

#undef ZV_ROW

// ---- picture page ----

QVideoProcAmpWidget::QVideoProcAmpWidget(QWidget* parent) : QCameraPropertyPage(parent)
{
    // Must come first: InitCtrl uses the control pointers, which have no value before setupUi.
    setupUi(this);
    InitCtrl();
}

QVideoProcAmpWidget::~QVideoProcAmpWidget() = default;

void QVideoProcAmpWidget::InitCtrl()
{
    StylePageLabel(m_labPowerLine);
    // With a fixed width and word wrap, the adjustSize() in retranslateUi can change only the
    // height, so a long translation grows downwards and not into the slider column.
    m_labPowerLine->setFixedWidth(130);
    m_labPowerLine->setWordWrap(true);
    StylePageLabel(m_labColorEnable);
    QInitCtrlStyle::InitCheckBoxHasDisabledState(m_chbColorEnable);
    QInitCtrlStyle::InitZVSDCombox(m_cmbPowerLine, 55, 22);
    m_cmbPowerLine->setButtonImage(QString(), true);
    m_cmbPowerLine->setDrawTextMargins(4, 0, 0, 0);
    // Ids run from 0 to 10; nine get slider rows below, while colour enable and power-line
    // frequency are handled by the special hooks.
    SetupPage(11, m_labAuto, m_btnReset);
    using P = QZVCamera;
    AddGroup(P::ProcAmp_Brightness, m_labBri, m_sliderBri, m_leBri, m_chbBri);
    AddGroup(P::ProcAmp_Contrast, m_labCon, m_sliderCon, m_leCon, m_chbCon);
    AddGroup(P::ProcAmp_Hue, m_labHue, m_sliderHue, m_leHue, m_chbHue);
    AddGroup(P::ProcAmp_Saturation, m_labSat, m_sliderSat, m_leSat, m_chbSat);
    AddGroup(P::ProcAmp_Sharpness, m_labSharp, m_sliderSharp, m_leSharp, m_chbSharp);
    AddGroup(P::ProcAmp_Gamma, m_labGamma, m_sliderGamma, m_leGamma, m_chbGamma);
    AddGroup(P::ProcAmp_WhiteBalance, m_labWB, m_sliderWB, m_leWB, m_chbWB);
    AddGroup(P::ProcAmp_BacklightCompensation, m_labBacklight, m_sliderBacklight, m_leBacklight, m_chbBacklight);
    AddGroup(P::ProcAmp_Gain, m_labGain, m_sliderGain, m_leGain, m_chbGain);
    // Ids in row order from top to bottom. 6 and 10 are absent because they have no slider group;
    // resetControlLocation places their controls.
    m_lstOrder = {0, 1, 2, 3, 4, 5, 7, 8, 9};
}

// Turns the enum keys into plain ints so that both pages can share the base class logic.
// EmitChange casts them back on the way out.
void QVideoProcAmpWidget::SetInitInfos(QMap<QZVCamera::ZVVideoProcAmpProperty, ZVCameraPropertyInfo> infos)
{
    QMap<int, ZVCameraPropertyInfo> m;
    for (auto it = infos.constBegin(); it != infos.constEnd(); ++it)
        m.insert(int(it.key()), it.value());
    SetInfos(m);
}

void QVideoProcAmpWidget::UpdateSpecialCtrls()
{
    const ZVCameraPropertyInfo color = Info(QZVCamera::ProcAmp_ColorEnable);
    const bool colorReported = color.m_nProperty != -1;
    m_labColorEnable->setEnabled(colorReported);
    m_chbColorEnable->setEnabled(colorReported);
    if (colorReported)
        m_chbColorEnable->setChecked(color.m_nValue == 1);

    const ZVCameraPropertyInfo power = Info(QZVCamera::ProcAmp_PowerLineFrequency);
    // The list offers only the values 1 and 2, so a reported value of 0 has no entry and is
    // treated like an unreported property.
    if (power.m_nProperty == -1 || power.m_nValue == 0) {
        m_labPowerLine->setEnabled(false);
        m_cmbPowerLine->setEnabled(false);
        return;
    }
    m_labPowerLine->setEnabled(true);
    m_cmbPowerLine->setEnabled(true);
    m_cmbPowerLine->addItem(tr("50 Hz"), 1);
    m_cmbPowerLine->addItem(tr("60 Hz"), 2);
    // Values start at 1 and indexes at 0: a value of 2 selects index 1, "60 Hz", whose item data
    // is again 2.
    m_cmbPowerLine->setCurrentIndex(power.m_nValue - 1);
}

// clicked comes from the user only, but currentIndexChanged also fires when code changes the
// selection. That is why SetInfos connects after filling, and why a reset of the combo box is
// reported.
void QVideoProcAmpWidget::ConnectSpecialCtrls(bool on)
{
    if (on) {
        connect(m_chbColorEnable, &QZVCheckBox::clicked, this, &QVideoProcAmpWidget::OnColorEnableChanged,
                Qt::UniqueConnection);
        connect(m_cmbPowerLine, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &QVideoProcAmpWidget::OnPowerLineFrequencyChanged, Qt::UniqueConnection);
    } else {
        disconnect(m_chbColorEnable, &QZVCheckBox::clicked, this, &QVideoProcAmpWidget::OnColorEnableChanged);
        disconnect(m_cmbPowerLine, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                   &QVideoProcAmpWidget::OnPowerLineFrequencyChanged);
    }
}

void QVideoProcAmpWidget::OnColorEnableChanged(bool) { EmitParameterChanged(QZVCamera::ProcAmp_ColorEnable); }

void QVideoProcAmpWidget::OnPowerLineFrequencyChanged(int)
{
    EmitParameterChanged(QZVCamera::ProcAmp_PowerLineFrequency);
}

// Sends the value the control holds now: the item data for the combo box, 1 or 0 for the check
// box. Neither has an auto mode, so that argument is false. Returns false for an id this page
// doesn't know.
bool QVideoProcAmpWidget::EmitSpecial(int id)
{
    if (id == QZVCamera::ProcAmp_PowerLineFrequency) {
        EmitChange(id, m_cmbPowerLine->currentData().toInt(), false);
        return true;
    }
    if (id == QZVCamera::ProcAmp_ColorEnable) {
        EmitChange(id, m_chbColorEnable->isChecked() ? 1 : 0, false);
        return true;
    }
    return false;
}

void QVideoProcAmpWidget::ResetSpecialCtrls()
{
    const int def = Info(QZVCamera::ProcAmp_PowerLineFrequency).m_nDefault;
    // A default of 0 would give index -1 and clear the selection, so it is ignored; 1 selects
    // index 0. If the index changes, the combo box's signal reports the new value.
    if (def > 0 && m_cmbPowerLine->isEnabled())
        m_cmbPowerLine->setCurrentIndex(def - 1);
}

void QVideoProcAmpWidget::EmitChange(int id, int value, bool bAuto)
{
    emit emitVideoProcAmpParameterChanged(QZVCamera::ZVVideoProcAmpProperty(id), value, bAuto);
}

void QVideoProcAmpWidget::retranslateUi()
{
    const QList<QPair<QLabel*, QString>> texts = {
        {m_labBri, tr("Brightness:")},       {m_labCon, tr("Contrast:")},
        {m_labHue, tr("Hue:")},              {m_labSat, tr("Saturation:")},
        {m_labSharp, tr("Sharpness:")},      {m_labGamma, tr("Gamma:")},
        {m_labColorEnable, tr("ColorEnable:")}, {m_labWB, tr("White Balance:")},
        {m_labBacklight, tr("Backlight Comp:")}, {m_labGain, tr("Gain:")},
        {m_labPowerLine, tr("PowerLine Frequency (Anti Flicker)")}, {m_labAuto, tr("Auto")}};
    for (const auto& t : texts) {
        t.first->setText(t.second);
        // Sizes follow the new text, and the layout call at the end depends on them because labels
        // are placed by their right edge.
        t.first->adjustSize();
    }
    m_btnReset->setText(tr("Reset"));
    resetControlLocation();
}

void QVideoProcAmpWidget::resetControlLocation()
{
    QCameraPropertyPage::resetControlLocation();
    // With nine rows y is 300. Power-line frequency goes in the edit column and colour enable in
    // the slider column, so both share this one row.
    const int y = LayoutRows();
    m_cmbPowerLine->move(368, y);
    m_labPowerLine->move(360 - m_labPowerLine->width(), y);
    m_chbColorEnable->move(148, y + (22 - m_chbColorEnable->height()) / 2);
    m_labColorEnable->move(m_chbColorEnable->x() - m_labColorEnable->width() - 10,
                           y + (22 - m_labColorEnable->height()) / 2);
    // Anchored to the bottom right corner: on a 430x382 page a 60x22 button lands at 340, 340.
    m_btnReset->move(width() - m_btnReset->width() - 30, height() - m_btnReset->height() - 20);
}

// ---- camera-control page ----

QCameraControlWidget::QCameraControlWidget(QWidget* parent) : QCameraPropertyPage(parent)
{
    setupUi(this);
    InitCtrl();
}

QCameraControlWidget::~QCameraControlWidget() = default;

void QCameraControlWidget::InitCtrl()
{
    StylePageLabel(m_labLowBri);
    // At 90 px wide the label starts at x 48 and ends at 138, in line with the slider labels above
    // it.
    m_labLowBri->setFixedWidth(90);
    m_labLowBri->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_labLowBri->setWordWrap(true);
    QInitCtrlStyle::InitCheckBoxHasDisabledState(m_chbLowBri);
    // Ids run from 0 to 7, of which seven have slider rows; low-light compensation is the
    // remaining one.
    SetupPage(8, m_labAuto, m_btnReset);
    using P = QZVCamera;
    AddGroup(P::CameraControl_Pan, m_labPan, m_sliderPan, m_lePan, m_chbPan);
    AddGroup(P::CameraControl_Tilt, m_labTilt, m_sliderTilt, m_leTilt, m_chbTilt);
    AddGroup(P::CameraControl_Roll, m_labRoll, m_sliderRoll, m_leRoll, m_chbRoll);
    AddGroup(P::CameraControl_Zoom, m_labZoom, m_sliderZoom, m_leZoom, m_chbZoom);
    AddGroup(P::CameraControl_Exposure, m_labExposure, m_sliderExposure, m_leExposure, m_chbExposure);
    AddGroup(P::CameraControl_Iris, m_labIris, m_sliderIris, m_leIris, m_chbIris);
    AddGroup(P::CameraControl_Focus, m_labFocus, m_sliderFocus, m_leFocus, m_chbFocus);
    // The order of display, not of ids: id 3 is the top row at y 30 and id 2 the last at y 210.
    m_lstOrder = {3, 6, 4, 5, 0, 1, 2};
}

void QCameraControlWidget::SetInitInfos(QMap<QZVCamera::ZVCameraControlProperty, ZVCameraPropertyInfo> infos)
{
    QMap<int, ZVCameraPropertyInfo> m;
    for (auto it = infos.constBegin(); it != infos.constEnd(); ++it)
        m.insert(int(it.key()), it.value());
    SetInfos(m);
}

void QCameraControlWidget::UpdateSpecialCtrls()
{
    const ZVCameraPropertyInfo low = Info(QZVCamera::CameraControl_LowLightCompensation);
    const bool reported = low.m_nProperty != -1;
    m_labLowBri->setEnabled(reported);
    m_chbLowBri->setEnabled(reported);
    // An unreported property leaves the check mark alone; only the enabled state changes.
    if (reported)
        m_chbLowBri->setChecked(low.m_nValue == 1);
}

void QCameraControlWidget::ConnectSpecialCtrls(bool on)
{
    if (on)
        connect(m_chbLowBri, &QZVCheckBox::clicked, this, &QCameraControlWidget::OnExposurePolicyChanged,
                Qt::UniqueConnection);
    else
        disconnect(m_chbLowBri, &QZVCheckBox::clicked, this, &QCameraControlWidget::OnExposurePolicyChanged);
}

void QCameraControlWidget::OnExposurePolicyChanged(bool)
{
    EmitParameterChanged(QZVCamera::CameraControl_LowLightCompensation);
}

bool QCameraControlWidget::EmitSpecial(int id)
{
    if (id != QZVCamera::CameraControl_LowLightCompensation)
        return false;
    // The check box is sent as the number 1 or 0, matching the test for 1 when the page is filled.
    EmitChange(id, m_chbLowBri->isChecked() ? 1 : 0, false);
    return true;
}

void QCameraControlWidget::ResetSpecialCtrls()
{
    if (m_chbLowBri->isEnabled())
        m_chbLowBri->setChecked(Info(QZVCamera::CameraControl_LowLightCompensation).m_nDefault == 1);
}

void QCameraControlWidget::EmitChange(int id, int value, bool bAuto)
{
    emit emitCameraControlParameterChanged(QZVCamera::ZVCameraControlProperty(id), value, bAuto);
}

void QCameraControlWidget::retranslateUi()
{
    const QList<QPair<QLabel*, QString>> texts = {
        {m_labPan, tr("Pan:")},         {m_labTilt, tr("Tilt:")},       {m_labRoll, tr("Roll:")},
        {m_labZoom, tr("Zoom:")},       {m_labExposure, tr("Exposure:")}, {m_labIris, tr("Iris:")},
        {m_labFocus, tr("Focus:")},     {m_labLowBri, tr("Low Light Compensation")}, {m_labAuto, tr("Auto")}};
    for (const auto& t : texts) {
        t.first->setText(t.second);
        t.first->adjustSize();
    }
    m_btnReset->setText(tr("Reset"));
    resetControlLocation();
}

void QCameraControlWidget::resetControlLocation()
{
    QCameraPropertyPage::resetControlLocation();
    const int y = LayoutRows();
    m_chbLowBri->move(148, y + (22 - m_chbLowBri->height()) / 2);
    m_labLowBri->move(m_chbLowBri->x() - m_labLowBri->width() - 10, y + (22 - m_labLowBri->height()) / 2);
    // Follows the last row instead of the page height. With y 240 and a check box 20 px high, the
    // box covers 241 to 260 and the button starts at 290.
    m_btnReset->move(width() - m_btnReset->width() - 30, (m_chbLowBri->y() + m_chbLowBri->height() - 1) + 30);
}

#include "moc_QCameraPropertyPages.cpp"
