/*
 * Builds and runs the webcam page: device, resolution, frame rate, shape, flip and rotation, plus
 * the chroma key controls, with a small preview. User picks go from a control's slot into members
 * and out by signal, so the host applies device, mode and key colour at once, while flip, angle
 * and shape touch just the preview until SaveSetting writes the record. The host pushes camera
 * lists, modes and frames back in through slots. Values noted when the page opened let Cancel
 * announce them again. Widgets must exist before the lists, texts and record values are loaded,
 * which fixes the constructor's order.
 */
#include "QCameraSettingWgt.h"

#include "QCameraViewWgt.h"
#include "QColorButton.h"
#include "QGASender.h"
#include "QInitCtrlStyle.h"
#include "QProSettingDlg.h"
#include "QProjectConfig.h"
#include "QProjectSetting.h"
#include "QZVBaseButton.h"
#include "QZVBaseSlider.h"
#include "QZVCameraManager.h"
#include "QZVCheckBox.h"
#include "QZVColorPickerTool.h"
#include "QZVSDComboBox.h"
#include "QZVSpinBox.h"
#include "ZvPrefsModal.h"

#include <QCoreApplication>
#include <QDebug>
#include <QImage>
#include <QLabel>

#include <algorithm>

namespace {

// Points straight into the installed project settings, so writing through it changes the live
// record. It is null when no settings are installed, and callers must test it.
CameraSetting* cameraPageRecord()
{
    QProjectSetting* s = QProjectSetting::installed();
    return s ? &s->q_camera : nullptr;
}

// Nothing is inserted between the two parts, so rel has to start with its own slash.
QString camRes(const char* rel)
{
    return QZVProjectPath::getResourcePath() + QLatin1String(rel);
}

// The last row of pixels inside the widget, not the first one below it: y 100 and height 24 give
// 123. Gaps added to it are therefore one pixel smaller on screen than the number says.
int camBottom(const QWidget* w)
{
    return w->y() + w->height() - 1;
}

int camRight(const QWidget* w)
{
    return w->x() + w->width() - 1;
}

// Halves the difference of the heights in one step: a 15-high label on a 24-high combo at y 100
// lands at 100 + 9 / 2 = 104.
int camCentredOn(const QWidget* on, const QWidget* w)
{
    return on->y() + (on->height() - w->height()) / 2;
}

// The chroma rows take the halves separately.
int camChromaCentredOn(const QWidget* on, const QWidget* w)
{
    // With a 24-high row at y 100 and a 15-high label this gives 100 + 12 - 7 = 105, one pixel
    // lower than camCentredOn, so the two helpers are not interchangeable.
    return on->y() + on->height() / 2 - w->height() / 2;
}

// Compares the same five fields that keyColorSetting fills and Cancel restores. A field added to
// one of the three places has to be added to the others, or Cancel will overlook a change to it.
bool sameKeyColor(const QKeyColorSetting& a, const QKeyColorSetting& b)
{
    return a.bUseChroma == b.bUseChroma && a.bAutoChroma == b.bAutoChroma && a.colorChroma == b.colorChroma
           && a.nThickness == b.nThickness && a.nTolerance == b.nTolerance;
}

} // namespace

// Creates the widgets with object names and placeholder texts. Styling, images and signal
// connections follow in InitCtrl, positions in resetControlLocation.
void Ui::QCameraSettingWgt::setupUi(QWidget* form)
{
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("QCameraSettingWgt"));
    form->resize(400, 300);
    auto label = [form](const char* name) {
        auto* l = new QLabel(form);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    auto combo = [form](const char* name) {
        auto* c = new QZVSDComboBox(form);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    auto button = [form](const char* name) {
        auto* b = new QZVBaseButton(form);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    m_labCamera = label("m_labCamera");
    m_labRes = label("m_labRes");
    m_labFramerate = label("m_labFramerate");
    m_labShape = label("m_labShape");
    m_labRotate = label("m_labRotate");
    m_cmbCamera = combo("m_cmbCamera");
    m_cmbResolution = combo("m_cmbResolution");
    m_cmbFrameRate = combo("m_cmbFrameRate");
    m_cmbShape = combo("m_cmbShape");
    m_wgtPreview = new QCameraViewWgt(form);
    m_wgtPreview->setObjectName(QStringLiteral("m_wgtPreview"));
    m_btnFlipH = button("m_btnFlipH");
    m_btnRotate = button("m_btnRotate");
    m_btnProperty = button("m_btnProperty");
    retranslateUi(form);
}

// These texts are placeholders: InitCtrl empties the buttons' and RetranslateUi, the page's own
// method, sets the labels'.
void Ui::QCameraSettingWgt::retranslateUi(QWidget* form)
{
    form->setWindowTitle(QCoreApplication::translate("QCameraSettingWgt", "Form"));
    for (QLabel* l : { m_labCamera, m_labRes, m_labFramerate, m_labShape, m_labRotate })
        l->setText(QCoreApplication::translate("QCameraSettingWgt", "TextLabel"));
    for (QZVBaseButton* b : { m_btnFlipH, m_btnRotate })
        b->setText(QCoreApplication::translate("QCameraSettingWgt", "PushButton"));
}

QCameraSettingWgt::QCameraSettingWgt(QZVCamera* camera, QWidget* parent) : QBaseSettingWgt(parent), m_pCamera(camera)
{
    // Qt must know these types by name before a queued connection can carry them as signal
    // arguments, so they are registered before anything is connected.
    zvRegisterCameraMetaTypes();
    qRegisterMetaType<QKeyColorSetting>("QKeyColorSetting");
    setupUi(this);
    setBackgrounColor(QColor(24, 24, 24));
    // InitCtrl has to come before RetranslateUi, which writes to the chroma labels and buttons
    // created there.
    InitCtrl();
    InitCameraList();
    InitCameraProperty();
    RetranslateUi();
    // The preview already got these values in InitCtrl. The members need them too, because the
    // flip and rotate buttons work from the members and SaveSetting stores them.
    if (const CameraSetting* c = cameraPageRecord()) {
        m_bFlipH = c->bFlipH;
        m_bFlipV = c->bFlipV;
        m_nAngle = c->nAngle;
    }
    LoadChromaFromRecord();
    // Taken after the record is loaded and before the user can edit, so Cancel can tell whether
    // the key colour was changed on this page.
    m_openKeyColor = keyColorSetting();
}

QCameraSettingWgt::~QCameraSettingWgt()
{
    // The picker was created without a parent, so Qt's object tree does not free it.
    delete m_pPicker;
}

QString QCameraSettingWgt::GetTagName()
{
    return tr("Webcam");
}

// 0 is colour, 1 is tolerance, and any other number gives the thickness button.
QZVBaseButton* QCameraSettingWgt::restoreButton(int which) const
{
    return which == 0 ? m_btnRestoreColor : which == 1 ? m_btnRestoreTolerance : m_btnRestoreThickness;
}

// Bundles the five chroma members into the value that the key colour signal carries, and that
// Cancel compares with the opening state.
QKeyColorSetting QCameraSettingWgt::keyColorSetting() const
{
    QKeyColorSetting s;
    s.bUseChroma = m_bUseChroma;
    s.bAutoChroma = m_bAutoChroma;
    s.colorChroma = m_colorChroma;
    s.nThickness = m_nThickness;
    s.nTolerance = m_nTolerance;
    return s;
}

void QCameraSettingWgt::emitKeyColor()
{
    emit emitKeyColorSettingChanged(keyColorSetting());
}

// Styles the widgets from setupUi, creates the chroma controls and the picker, then connects
// everything. The shape and preview start from the record, or from a plain unrotated rectangle
// when there is none.
void QCameraSettingWgt::InitCtrl()
{
    for (QLabel* l : { m_labCamera, m_labRes, m_labFramerate, m_labShape, m_labRotate })
        QInitCtrlStyle::InitLabel(l, 0, 0, 12, QString(), false);
    for (QZVSDComboBox* c : { m_cmbCamera, m_cmbResolution, m_cmbFrameRate, m_cmbShape })
        QInitCtrlStyle::InitZVSDCombox(c, 180, 24);
    m_btnFlipH->setText(QString());
    m_btnRotate->setText(QString());
    m_btnProperty->setText(QString());
    m_btnFlipH->setButtonImage(camRes("/image/CameraPreviewWgt/btn_mirror_h.png"), true);
    m_btnRotate->setButtonImage(camRes("/image/CameraPreviewWgt/btn_rotate.png"), true);
    m_btnProperty->setButtonImage(camRes("/image/SettingDlg/btn_format_setting.png"), true);

    const CameraSetting* record = cameraPageRecord();
    const int shape = record ? record->eShape : 0;
    m_cmbShape->clear();
    m_cmbShape->addItem(tr("Rectangle"), 0);
    m_cmbShape->addItem(tr("Circle"), 1);
    // A stored shape with no entry in the list makes findData return -1, and the first entry is
    // chosen instead of leaving the combo blank.
    m_cmbShape->setCurrentIndex(m_cmbShape->findData(shape) < 0 ? 0 : m_cmbShape->findData(shape));
    m_wgtPreview->SetBackgroundColor(QColor(24, 24, 24));
    m_wgtPreview->SetMirror(record && record->bFlipH, record && record->bFlipV);
    m_wgtPreview->SetAngle(record ? record->nAngle : 0);
    m_wgtPreview->SetShape(CameraSetting::FrameShape(shape == 1 ? 1 : 0));
    m_wgtPreview->setShowBackground(true);

    m_chkChroma = new QZVCheckBox(this);
    QInitCtrlStyle::InitCheckBox(m_chkChroma);
    m_labColor = new QLabel(this);
    m_labTolerance = new QLabel(this);
    m_labThickness = new QLabel(this);
    m_labAuto = new QLabel(this);
    for (QLabel* l : { m_labColor, m_labTolerance, m_labThickness, m_labAuto })
        QInitCtrlStyle::InitLabel(l, 0, 0, 12, QString(), false);
    m_btnColor = new QColorButton(this);
    m_btnColor->resize(58, 22);
    m_btnColor->SetBackgroundColor(QColor(72, 72, 72), false);
    m_btnColor->SetBorderWidth(4);
    m_btnColor->SetForegroundColor(Qt::black, false);
    auto imageButton = [this](const char* image) {
        auto* b = new QZVBaseButton(this);
        b->setButtonImage(camRes(image), true);
        return b;
    };
    m_btnPicker = imageButton("/image/SettingDlg/btn_colorPicker.png");
    m_btnRestoreColor = imageButton("/image/SettingDlg/btn_restore.png");
    m_btnRestoreTolerance = imageButton("/image/SettingDlg/btn_restore.png");
    m_btnRestoreThickness = imageButton("/image/SettingDlg/btn_restore.png");
    m_sliderTolerance = new QZVBaseSlider(this);
    m_sliderThickness = new QZVBaseSlider(this);
    for (QZVBaseSlider* s : { m_sliderTolerance, m_sliderThickness }) {
        QInitCtrlStyle::InitZVSlider(s);
        s->resize(146, 22);
        // Slider and spin box share the range 0 to 100, so a value copied from one to the other is
        // not clamped on the way.
        s->setRange(0, 100);
    }
    m_spinTolerance = new QZVDoubleSpinBox(this);
    m_spinThickness = new QZVDoubleSpinBox(this);
    for (QZVDoubleSpinBox* b : { m_spinTolerance, m_spinThickness }) {
        QInitCtrlStyle::InitZVDBSpinBox(b, 54, 22);
        b->setDecimals(0);
        b->setSingleStep(1);
        b->setRange(0, 100);
    }
    m_chkAuto = new QZVCheckBox(this);
    const QString off = camRes("/image/SettingDlg/btn_check_off.png");
    m_chkAuto->setCheckImage(camRes("/image/SettingDlg/btn_check_on.png"), off, QString(), true);
    // The checkbox is sized to a quarter of the image's width and half its height: an 88 by 44
    // image gives 22 by 22. If the image can't be loaded, the size is left alone rather than set
    // to zero.
    const QImage face(off);
    if (!face.isNull())
        m_chkAuto->setFixedSize(face.width() / 4, face.height() / 2);

    // Has no parent, so the destructor deletes it.
    m_pPicker = new QZVColorPickerTool();
    m_pPicker->setFrameWidth(1, 1);
    m_pPicker->setDrawWidth(128);
    m_pPicker->setMagnifierHeight(124);
    m_pPicker->setDrawTextHeight(30);
    m_pPicker->setDrawPointOffset(30, 30);
    m_pPicker->setScale(4);
    m_pPicker->setTextAlignment(Qt::AlignCenter);
    m_pPicker->setDrawTextFrame(true);

    // The combos are connected through activated, which Qt emits for a user's choice but not for
    // setCurrentIndex, clear or addItem. That lets the lists be refilled without sending changes
    // to the host, and it is why ResetDefault calls the handlers itself.
    connect(m_cmbCamera, QOverload<int>::of(&QComboBox::activated), this, &QCameraSettingWgt::OnCameraActivated);
    connect(m_cmbResolution, QOverload<int>::of(&QComboBox::activated), this,
            &QCameraSettingWgt::OnResolutionActivated);
    connect(m_cmbFrameRate, QOverload<int>::of(&QComboBox::activated), this, &QCameraSettingWgt::OnFrameRateActivated);
    connect(m_cmbShape, QOverload<int>::of(&QComboBox::activated), this, &QCameraSettingWgt::OnShapeActivated);
    connect(m_btnFlipH, &QPushButton::clicked, this, &QCameraSettingWgt::OnBtnFlipH);
    connect(m_btnRotate, &QPushButton::clicked, this, &QCameraSettingWgt::OnBtnRotate);
    connect(m_btnProperty, &QPushButton::clicked, this, &QCameraSettingWgt::OnBtnProperty);
    connect(m_btnReset, &QPushButton::clicked, this, &QCameraSettingWgt::ResetDefault);
    // clicked is not emitted by setChecked, so RefreshChromaKeyView can set both checkboxes
    // without running these slots.
    connect(m_chkChroma, &QCheckBox::clicked, this, &QCameraSettingWgt::OnChkChromaKey);
    connect(m_chkAuto, &QCheckBox::clicked, this, &QCameraSettingWgt::OnBtnAutoChroma);
    connect(m_btnPicker, &QPushButton::clicked, this, &QCameraSettingWgt::OnBtnColorPicker);
    connect(m_btnColor, &QPushButton::clicked, this, &QCameraSettingWgt::OnBtnColorSelect);
    connect(m_pPicker, &QZVColorPickerTool::emitPickColor, this, &QCameraSettingWgt::OnChromaColorChange);
    connect(m_pPicker, &QZVColorPickerTool::emitStartPick, this, &QCameraSettingWgt::OnColorPickerStart);
    // valueChanged also fires for changes made in code, so code that sets these controls either
    // blocks their signals or relies on the equality tests in the value handlers.
    for (QZVBaseSlider* s : { m_sliderTolerance, m_sliderThickness })
        connect(s, &QZVBaseSlider::valueChanged, this, &QCameraSettingWgt::OnSliderValueChange);
    for (QZVDoubleSpinBox* b : { m_spinTolerance, m_spinThickness })
        connect(b, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                &QCameraSettingWgt::OnSpinBoxValueChnage);
    connect(m_btnRestoreColor, &QPushButton::clicked, this, &QCameraSettingWgt::OnBtnRestoreColor);
    connect(m_btnRestoreTolerance, &QPushButton::clicked, this, &QCameraSettingWgt::OnBtnRestoreTolerace);
    connect(m_btnRestoreThickness, &QPushButton::clicked, this, &QCameraSettingWgt::OnBtnRestoreThickness);
    // Clicks on the property button and the chroma checkbox go to this object as well as to the
    // page's own slots.
    QGASender* ga = QGASender::GASenderObject();
    connect(m_btnProperty, &QPushButton::clicked, ga, &QGASender::OnPreferenWebcamProperty);
    connect(m_chkChroma, &QCheckBox::clicked, ga, &QGASender::OnPreferenWebcamKeyColor);
}

void QCameraSettingWgt::RetranslateUi()
{
    QBaseSettingWgt::RetranslateUi();
    // QT_TR_NOOP marks the strings for translation but leaves the source text in the table. The
    // lookup happens in tr below, so calling this method again picks up the language then in
    // force.
    const struct
    {
        QLabel* label;
        const char* text;
    } labels[] = { { m_labCamera, QT_TR_NOOP("Webcam:") },
                   { m_labRes, QT_TR_NOOP("Resolution:") },
                   { m_labFramerate, QT_TR_NOOP("Frame Rate:") },
                   { m_labShape, QT_TR_NOOP("Shape:") },
                   { m_labRotate, QT_TR_NOOP("Rotation:") },
                   { m_labColor, QT_TR_NOOP("Color:") },
                   { m_labTolerance, QT_TR_NOOP("Tolerance:") },
                   { m_labThickness, QT_TR_NOOP("Edge Thickness:") },
                   { m_labAuto, QT_TR_NOOP("Automatic:") } };
    for (const auto& l : labels) {
        l.label->setText(tr(l.text));
        // The layout centres labels by their height, so they are fitted to the new text first.
        l.label->adjustSize();
    }
    m_btnReset->setText(tr("Reset"));
    m_btnFlipH->setToolTip(tr("Flip Horizontal"));
    m_btnRotate->setToolTip(tr("Rotate"));
    m_btnProperty->setToolTip(tr("Property"));
    m_btnPicker->setToolTip(tr("Color picker"));
    for (QZVBaseButton* b : { m_btnRestoreColor, m_btnRestoreTolerance, m_btnRestoreThickness })
        b->setToolTip(tr("Restore"));
    m_chkChroma->setText(tr("Chroma Key:"));
    m_chkChroma->adjustSize();
    // The texts are replaced in place, which keeps the selection and the item data that
    // SaveSetting reads. The test skips this when the two shapes are not in the list.
    if (m_cmbShape->count() == 2) {
        m_cmbShape->setItemText(0, tr("Rectangle"));
        m_cmbShape->setItemText(1, tr("Circle"));
    }
}

// ---- cameras and capture modes -------------------------------------------------

void QCameraSettingWgt::fillCameraCombo(const QList<CameraInfo>& list, bool withData)
{
    m_cmbCamera->clear();
    for (const CameraInfo& c : list) {
        if (withData)
            m_cmbCamera->addItem(c.GetName(), QVariant::fromValue(c));
        else
            m_cmbCamera->addItem(c.GetName());
    }
}

void QCameraSettingWgt::InitCameraList()
{
    const QList<CameraInfo> cameras = QZVCameraManager::GetCamerasInfo(true);
    fillCameraCombo(cameras, true);
    // Qt selects the first item added to an empty combo, so the selection is cleared explicitly:
    // no camera counts as current until the host names one.
    m_cmbCamera->setCurrentIndex(-1);
    m_nCurCamera = -1;
}

// Notes the camera's property values when the page opens, for Cancel to write back. Properties for
// which GetParameterInfo fails get no entry, so Cancel leaves them alone.
void QCameraSettingWgt::InitCameraProperty()
{
    if (!m_pCamera)
        return;
    m_mapProcAmp.clear();
    m_mapControl.clear();
    for (int id = 0; id < 12; ++id) {
        ZVCameraPropertyInfo info;
        if (m_pCamera->GetParameterInfo(QZVCamera::ZVVideoProcAmpProperty(id), &info))
            m_mapProcAmp.insert(id, info);
    }
    for (int id = 0; id < 9; ++id) {
        ZVCameraPropertyInfo info;
        if (m_pCamera->GetParameterInfo(QZVCamera::ZVCameraControlProperty(id), &info))
            m_mapControl.insert(id, info);
    }
}

// Gives the page its devices and the index of the current one. An index outside the list, such as
// -1, leaves m_curCamera as a default CameraInfo.
void QCameraSettingWgt::SetCameraList(QList<CameraInfo> list, int index)
{
    m_lstCamera = list;
    fillCameraCombo(list, false);
    m_cmbCamera->setCurrentIndex(index);
    m_nCurCamera = index;
    // The placeholder is added after the index was set. As the first item of an empty combo it
    // becomes the shown one, while m_lstCamera stays empty.
    if (list.isEmpty()) {
        m_cmbCamera->addItem(tr("No Camera"));
        SetCtrlsEnabled(false);
    }
    m_curCamera = index >= 0 && index < list.size() ? list.at(index) : CameraInfo();
    // Just the first index is kept as the opening camera. Later lists must not replace it, or
    // Cancel would return to a camera chosen in the meantime.
    if (!m_bHaveOpenCamera) {
        m_bHaveOpenCamera = true;
        m_nOpenCamera = index;
    }
}

// Names alone: m_lstCamera and the opening camera are left as they were.
void QCameraSettingWgt::SetCameraList(QStringList names, int index)
{
    m_cmbCamera->clear();
    m_cmbCamera->addItems(names);
    m_cmbCamera->setCurrentIndex(index);
    m_nCurCamera = index;
}

// Switches the whole page, the camera combo included. The state given to m_chkChroma here is also
// what RefreshChromaKeyView tests before it touches the chroma controls.
void QCameraSettingWgt::SetCtrlsEnabled(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{ m_labCamera, m_labRes, m_labFramerate, m_labShape, m_labRotate,
                                                       m_cmbCamera, m_cmbResolution, m_cmbFrameRate, m_cmbShape,
                                                       m_btnFlipH, m_btnRotate, m_btnProperty, m_btnReset,
                                                       m_chkChroma })
        w->setEnabled(on);
    SetChromaKeyEnable(on);
}

// Handles devices being plugged in or removed while the page is open. An empty list clears the
// modes and the preview and disables the page; otherwise the combo is refilled and the current
// device is compared by id.
void QCameraSettingWgt::OnUpdateCameraList(QList<CameraInfo> list, int index)
{
    if (list.isEmpty()) {
        // Sent before anything is cleared, so an open property dialog is told to quit while the
        // page still has its old state.
        emit emitQuitPropertySetting();
        m_cmbResolution->clear();
        m_cmbFrameRate->clear();
        m_nCurRes = -1;
        m_nCurFrameRate = -1;
        m_curSettings = CameraSettings();
        m_openSettings = CameraSettings();
        m_lstSupported.clear();
        m_lstCamera.clear();
        m_cmbCamera->clear();
        m_cmbCamera->addItem(tr("No Camera"));
        SetCtrlsEnabled(false);
        m_wgtPreview->SetImage(QImage());
        return;
    }
    // Read before the list is replaced, because it decides at the end whether to ask for a camera
    // to be opened.
    const bool wasEmpty = m_lstCamera.isEmpty();
    m_lstCamera = list;
    // The controls come back just when the last start result was a success.
    SetCtrlsEnabled(m_bCameraStarted);
    fillCameraCombo(list, true);
    m_cmbCamera->setCurrentIndex(index);
    m_nCurCamera = index;
    const QString newId = index >= 0 && index < list.size() ? list.at(index).GetID() : QString();
    // Compared by id, since a device can change its position when another one is added or removed.
    // If the same camera merely moves from index 1 to 0, the property dialog stays open.
    if (!m_curCamera.IsNull() && m_curCamera.GetID() != newId) {
        m_curCamera = index >= 0 && index < list.size() ? list.at(index) : CameraInfo();
        emit emitQuitPropertySetting();
    }
    if (!m_bHaveOpenCamera) {
        m_bHaveOpenCamera = true;
        m_nOpenCamera = index;
    }
    // Going from no cameras to some asks the host to open one. A change between two non-empty
    // lists does not.
    if (wasEmpty)
        emit emitOpenCamera(true);
}

// Copies the record's chroma values into the members and leaves the widgets alone;
// RefreshChromaKeyView shows them. Without a record the members keep their values.
void QCameraSettingWgt::LoadChromaFromRecord()
{
    if (const CameraSetting* c = cameraPageRecord()) {
        m_bAutoChroma = c->bAutoChroma;
        m_bUseChroma = c->bUseChroma;
        m_colorChroma = QColor::fromRgba(c->colorChroma);
        m_nThickness = c->nThickness;
        m_nTolerance = c->nTolerace;
    }
}

// Takes over the mode the host reports. An equal mode returns early, so the lists are not rebuilt
// and the chroma members are not read again.
void QCameraSettingWgt::SetCurSettings(CameraSettings settings)
{
    if (settings == m_curSettings)
        return;
    // Two starting points are kept. m_openSettings follows each new mode accepted here and is what
    // ResetDefault returns to; m_pageOpenSettings keeps the first one, for Cancel.
    m_openSettings = m_curSettings = settings;
    if (!m_bHaveOpenSettings) {
        m_bHaveOpenSettings = true;
        m_pageOpenSettings = settings;
    }
    RefreshResolutionList();
    LoadChromaFromRecord();
    RefreshChromaKeyView();
}

void QCameraSettingWgt::OnRecieveCameraSettings(CameraSettings settings)
{
    SetCurSettings(settings);
}

// The list may arrive before or after the current mode. Both paths rebuild the combos, so the
// order does not matter.
void QCameraSettingWgt::OnRecieveSupportedSettings(QList<CameraSettings> list)
{
    m_lstSupported = list;
    RefreshResolutionList();
}

QList<QSize> QCameraSettingWgt::SortResList(QList<QSize> sizes)
{
    // Sorts by pixel count: 640x480 (307200) comes before 1280x720 (921600). Sizes with equal
    // counts, such as 1280x720 and 1440x640, keep their incoming order. The products are 64-bit so
    // that large sizes can't overflow an int.
    std::stable_sort(sizes.begin(), sizes.end(), [](const QSize& a, const QSize& b) {
        return qint64(a.width()) * a.height() < qint64(b.width()) * b.height();
    });
    return sizes;
}

// Lists each supported size once, smallest first, with the QSize as item data for
// OnResolutionActivated and ResetDefault. If the current size is not supported, the index is -1
// and the combo shows no selection.
void QCameraSettingWgt::RefreshResolutionList()
{
    m_cmbResolution->clear();
    QList<QSize> sizes;
    for (const CameraSettings& s : m_lstSupported) {
        if (!sizes.contains(s.GetResolution()))
            sizes << s.GetResolution();
    }
    sizes = SortResList(sizes);
    for (const QSize& size : sizes)
        m_cmbResolution->addItem(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), size);
    m_nCurRes = sizes.indexOf(m_curSettings.GetResolution());
    m_cmbResolution->setCurrentIndex(m_nCurRes);
    RefreshFrameRateList();
}

// Offers the rates that the current resolution supports, so it has to run after m_curSettings has
// its new resolution.
void QCameraSettingWgt::RefreshFrameRateList()
{
    m_cmbFrameRate->clear();
    QList<int> rates;
    for (const CameraSettings& s : m_lstSupported) {
        if (s.GetResolution() == m_curSettings.GetResolution() && !rates.contains(s.GetFrameRate()))
            rates << s.GetFrameRate();
    }
    std::sort(rates.begin(), rates.end());
    for (int r : rates)
        m_cmbFrameRate->addItem(QString::number(r), r);
    const int at = rates.indexOf(m_curSettings.GetFrameRate());
    if (at >= 0) {
        m_cmbFrameRate->setCurrentIndex(at);
        m_nCurFrameRate = at;
    } else if (!rates.isEmpty()) {
        // The old rate does not exist at this resolution, so the lowest one replaces it. Going
        // from 60 to a size with 15 and 30 selects 15.
        m_cmbFrameRate->setCurrentIndex(0);
        m_curSettings.SetFrameRate(rates.first());
        // The rate was chosen here and not by the user. With -1 stored, picking the entry already
        // shown still passes the test in OnFrameRateActivated and is sent to the host.
        m_nCurFrameRate = -1;
    } else {
        m_cmbFrameRate->setCurrentIndex(-1);
        m_nCurFrameRate = -1;
    }
}

void QCameraSettingWgt::OnCameraActivated(int index)
{
    // activated also fires when the current entry is picked again. Returning here avoids
    // announcing the same camera twice.
    if (index < 0 || index >= m_cmbCamera->count() || index == m_nCurCamera)
        return;
    m_nCurCamera = index;
    emit emitCurCameraChanged(index);
}

void QCameraSettingWgt::OnResolutionActivated(int index)
{
    if (index < 0 || index >= m_cmbResolution->count() || index == m_nCurRes)
        return;
    m_nCurRes = index;
    m_curSettings.SetResolution(m_cmbResolution->itemData(index).toSize());
    // May change the frame rate in m_curSettings, so it must run before the signal; otherwise the
    // host could get a rate that the new size does not support.
    RefreshFrameRateList();
    emit emitCurSettingsChanged(m_curSettings);
}

void QCameraSettingWgt::OnFrameRateActivated(int index)
{
    if (index < 0 || index >= m_cmbFrameRate->count() || index == m_nCurFrameRate)
        return;
    m_nCurFrameRate = index;
    m_curSettings.SetFrameRate(m_cmbFrameRate->itemData(index).toInt());
    emit emitCurSettingsChanged(m_curSettings);
}

// Updates just the preview. The choice is not held in a member: SaveSetting reads it from the
// combo.
void QCameraSettingWgt::OnShapeActivated(int index)
{
    m_wgtPreview->SetShape(CameraSetting::FrameShape(m_cmbShape->itemData(index).toInt() == 1 ? 1 : 0));
}

void QCameraSettingWgt::OnBtnFlipH()
{
    // At a quarter turn the picture's own vertical axis lies horizontally on screen, so a
    // left-right flip as the user sees it is a change of the vertical flag.
    if (m_nAngle == 90 || m_nAngle == 270)
        m_bFlipV = !m_bFlipV;
    else
        m_bFlipH = !m_bFlipH;
    m_wgtPreview->SetMirror(m_bFlipH, m_bFlipV);
}

void QCameraSettingWgt::OnBtnRotate()
{
    // Steps through 0, 90, 180 and 270; (270 + 90) % 360 brings it back to 0.
    m_nAngle = (m_nAngle + 90) % 360;
    m_wgtPreview->SetAngle(m_nAngle);
}

void QCameraSettingWgt::OnBtnProperty()
{
    // Sent first so that a directly connected host can answer through OnSetCameraInstance before
    // m_pCamera is handed to the dialog.
    emit emitRequestCameraInstance();
    QProSettingDlg dlg(this);
    dlg.SetCamera(m_pCamera);
    // Lets the page close the dialog when its camera disappears while it runs. The dialog lives on
    // the stack, and Qt drops the connection when it is destroyed.
    connect(this, &QCameraSettingWgt::emitQuitPropertySetting, &dlg, &QProSettingDlg::OnQuitAccidently);
    ZvPrefsModal::run(dlg);
}

void QCameraSettingWgt::OnUpdateFrame(QImage image)
{
    m_wgtPreview->SetImage(image);
    m_wgtPreview->update();
}

// Records the result for the next OnUpdateCameraList, which enables the controls from it. A failed
// start also removes the last picture.
void QCameraSettingWgt::OnCameraStartResult(bool ok)
{
    m_bCameraStarted = ok;
    if (!ok)
        m_wgtPreview->SetImage(QImage());
}

void QCameraSettingWgt::OnSetCameraInstance(void* camera)
{
    m_pCamera = static_cast<QZVCamera*>(camera);
}

// ---- chroma key ------------------------------------------------------------------

void QCameraSettingWgt::SetChromaKeyEnable(bool on)
{
    const QString fill = camRes(on ? "/image/common/slider_top.png" : "/image/common/slider_top_dis.png");
    m_sliderTolerance->setTopImage(fill);
    m_sliderThickness->setTopImage(fill);
    for (QWidget* w : std::initializer_list<QWidget*>{ m_labAuto, m_labColor, m_labTolerance, m_labThickness, m_chkAuto,
                                                       m_btnRestoreColor, m_btnRestoreTolerance, m_btnRestoreThickness,
                                                       m_btnPicker, m_btnColor, m_sliderTolerance, m_sliderThickness,
                                                       m_spinTolerance, m_spinThickness })
        w->setEnabled(on);
}

// Announces the current values with a different on/off flag and leaves m_bUseChroma alone.
// OnColorPickerStart relies on that member to know whether keying must come back.
void QCameraSettingWgt::SetChromaKeyColor(bool use)
{
    QKeyColorSetting s = keyColorSetting();
    s.bUseChroma = use;
    emit emitKeyColorSettingChanged(s);
}

// Hides or shows the whole section, including the checkbox that SetChromaKeyEnable leaves out.
void QCameraSettingWgt::SetChromaKeyColorShow(bool show)
{
    for (QWidget* w : std::initializer_list<QWidget*>{ m_chkChroma, m_labAuto, m_labColor, m_labTolerance,
                                                       m_labThickness, m_chkAuto, m_btnRestoreColor,
                                                       m_btnRestoreTolerance, m_btnRestoreThickness, m_btnPicker,
                                                       m_btnColor, m_sliderTolerance, m_sliderThickness,
                                                       m_spinTolerance, m_spinThickness })
        w->setVisible(show);
}

// The colour can be picked by hand just while automatic mode is off, so OnBtnAutoChroma passes the
// inverse of its state.
void QCameraSettingWgt::SetColorPickerEnable(bool enable)
{
    for (QWidget* w : std::initializer_list<QWidget*>{ m_labColor, m_btnColor, m_btnPicker, m_btnRestoreColor })
        w->setEnabled(enable);
}

void QCameraSettingWgt::OnChkChromaKey(bool on)
{
    if (on == m_bUseChroma)
        return;
    SetChromaKeyEnable(on);
    m_bUseChroma = on;
    emitKeyColor();
}

void QCameraSettingWgt::OnBtnAutoChroma(bool on)
{
    if (on == m_bAutoChroma)
        return;
    SetColorPickerEnable(!on);
    m_bAutoChroma = on;
    emitKeyColor();
}

void QCameraSettingWgt::OnBtnColorSelect()
{
    // A cancelled dialog is expected to yield an invalid colour, which leaves the current one in
    // place.
    const QColor chosen = ZvPrefsModal::chooseColor(this, m_colorChroma);
    if (chosen.isValid())
        OnChromaColorChange(chosen);
}

void QCameraSettingWgt::OnBtnColorPicker()
{
    // The live picture is shown unkeyed while the user picks.
    if (m_bUseChroma)
        SetChromaKeyColor(false);
    m_pPicker->startPick(-1, true);
}

// When picking ends, keying is announced again, whether or not a colour was taken.
void QCameraSettingWgt::OnColorPickerStart(bool start)
{
    if (!start && m_bUseChroma)
        SetChromaKeyColor(true);
}

void QCameraSettingWgt::OnChromaColorChange(QColor color)
{
    m_btnColor->SetForegroundColor(color, true);
    const CameraSetting* c = cameraPageRecord();
    // The restore button shows when the colour differs from the saved one, or when there is no
    // record. It is updated before the test below, so it is also right when the colour itself did
    // not change.
    m_btnRestoreColor->setVisible(!(c && color == QColor::fromRgba(c->colorChroma)));
    if (color != m_colorChroma) {
        m_colorChroma = color;
        emitKeyColor();
    }
}

// Common end point for the slider, the spin box and the restore button. The equality test makes
// repeated calls with one value harmless: just the first is sent to the host.
void QCameraSettingWgt::OnToleraceValueChange(int value)
{
    const CameraSetting* c = cameraPageRecord();
    m_btnRestoreTolerance->setVisible(!(c && value == c->nTolerace));
    if (value == m_nTolerance)
        return;
    m_nTolerance = value;
    emitKeyColor();
}

void QCameraSettingWgt::OnThicknessValueChange(int value)
{
    const CameraSetting* c = cameraPageRecord();
    m_btnRestoreThickness->setVisible(!(c && value == c->nThickness));
    if (value == m_nThickness)
        return;
    m_nThickness = value;
    emitKeyColor();
}

// Dragging to 30 sets the spin box, whose own signal runs OnSpinBoxValueChnage and stores 30. The
// call after setValue then finds 30 already stored and returns, so the host hears of it once.
void QCameraSettingWgt::OnSliderValueChange(double value)
{
    const int v = int(value);
    // The slot serves both sliders and tells them apart by sender(), so a plain call from outside
    // a signal does nothing.
    if (sender() == m_sliderTolerance) {
        m_spinTolerance->setValue(v);
        OnToleraceValueChange(v);
    } else if (sender() == m_sliderThickness) {
        m_spinThickness->setValue(v);
        OnThicknessValueChange(v);
    }
}

void QCameraSettingWgt::OnSpinBoxValueChnage(double value)
{
    const int v = int(value);
    // The mirror of OnSliderValueChange. The echo between the controls ends because a Qt spin box
    // emits no valueChanged when it is set to the value it already has.
    if (sender() == m_spinTolerance) {
        m_sliderTolerance->setValue(v);
        OnToleraceValueChange(v);
    } else if (sender() == m_spinThickness) {
        m_sliderThickness->setValue(v);
        OnThicknessValueChange(v);
    }
}

void QCameraSettingWgt::OnSliderValueChanged(QMouseEvent*)
{
    // The nested call still sees the same sender(). If that is not a slider, 0 is passed but
    // neither branch matches, so nothing changes.
    OnSliderValueChange(qobject_cast<QZVBaseSlider*>(sender()) ? qobject_cast<QZVBaseSlider*>(sender())->value() : 0);
}

void QCameraSettingWgt::OnSpinBoxValueChnaged()
{
    auto* box = qobject_cast<QZVDoubleSpinBox*>(sender());
    if (box)
        OnSpinBoxValueChnage(box->value());
}

void QCameraSettingWgt::OnBtnRestoreColor()
{
    // Going through OnChromaColorChange updates the swatch, hides the restore button and tells the
    // host if the colour really changed.
    if (const CameraSetting* c = cameraPageRecord())
        OnChromaColorChange(QColor::fromRgba(c->colorChroma));
}

void QCameraSettingWgt::OnBtnRestoreTolerace()
{
    const CameraSetting* c = cameraPageRecord();
    if (!c)
        return;
    // Both controls are silenced while they are set, so their slots don't run. The explicit call
    // below then stores the value, hides the restore button and emits at most once.
    const QSignalBlocker spin(m_spinTolerance);
    const QSignalBlocker slider(m_sliderTolerance);
    m_spinTolerance->setValue(c->nTolerace);
    m_sliderTolerance->setValue(c->nTolerace);
    OnToleraceValueChange(c->nTolerace);
}

void QCameraSettingWgt::OnBtnRestoreThickness()
{
    const CameraSetting* c = cameraPageRecord();
    if (!c)
        return;
    const QSignalBlocker spin(m_spinThickness);
    const QSignalBlocker slider(m_sliderThickness);
    m_spinThickness->setValue(c->nThickness);
    m_sliderThickness->setValue(c->nThickness);
    OnThicknessValueChange(c->nThickness);
}

// Brings the chroma widgets in line with the members without telling the host. Callers that change
// the members for the user, such as ResetDefault, emit the signal themselves.
void QCameraSettingWgt::RefreshChromaKeyView()
{
    const CameraSetting* c = cameraPageRecord();
    m_chkChroma->setChecked(m_bUseChroma);
    m_chkAuto->setChecked(m_bAutoChroma);
    m_btnColor->SetForegroundColor(m_colorChroma, true);
    for (QWidget* w : std::initializer_list<QWidget*>{ m_labColor, m_btnColor, m_btnPicker, m_btnRestoreColor })
        w->setEnabled(false);
    {
        // Without the blockers, setting these controls would run the value handlers and send key
        // colour signals during a mere refresh.
        const QSignalBlocker a(m_spinThickness), b(m_sliderThickness), d(m_spinTolerance), e(m_sliderTolerance);
        m_spinThickness->setValue(m_nThickness);
        m_sliderThickness->setValue(m_nThickness);
        m_spinTolerance->setValue(m_nTolerance);
        m_sliderTolerance->setValue(m_nTolerance);
    }
    m_btnRestoreColor->setVisible(!(c && m_colorChroma == QColor::fromRgba(c->colorChroma)));
    m_btnRestoreTolerance->setVisible(!(c && m_nTolerance == c->nTolerace));
    m_btnRestoreThickness->setVisible(!(c && m_nThickness == c->nThickness));
    // A disabled checkbox means the page is switched off, and the chroma controls must not be
    // enabled behind it.
    if (m_chkChroma->isEnabled())
        SetChromaKeyEnable(m_bUseChroma);
}

// ---- save, cancel, reset ---------------------------------------------------------

void QCameraSettingWgt::SaveSetting()
{
    CameraSetting* c = cameraPageRecord();
    if (!c)
        return;
    c->bFlipH = m_bFlipH;
    c->bFlipV = m_bFlipV;
    c->nAngle = m_nAngle;
    c->eShape = m_cmbShape->currentData().toInt();
    // An index outside the list, such as -1 for no selection, stores the id of a default
    // CameraInfo instead of reading past the list.
    const CameraInfo chosen =
        m_nCurCamera >= 0 && m_nCurCamera < m_lstCamera.size() ? m_lstCamera.at(m_nCurCamera) : CameraInfo();
    c->strCurDeviceID = chosen.GetID();
    c->curSettings = m_curSettings;
    c->bUseChroma = m_bUseChroma;
    c->bAutoChroma = m_bAutoChroma;
    c->colorChroma = m_colorChroma.rgba();
    c->nThickness = m_nThickness;
    c->nTolerace = m_nTolerance;
}

// Undoes what took effect while the page was open: first the camera properties, then device, mode
// and key colour, each of the last three just if it differs. Flip, angle and shape need no undo,
// as they reach the record in SaveSetting alone.
void QCameraSettingWgt::Cancel()
{
    if (m_pCamera) {
        for (auto it = m_mapProcAmp.cbegin(); it != m_mapProcAmp.cend(); ++it)
            m_pCamera->SetParameter(QZVCamera::ZVVideoProcAmpProperty(it.key()), it.value().m_nValue,
                                    it.value().m_nFlags == 1);
        for (auto it = m_mapControl.cbegin(); it != m_mapControl.cend(); ++it)
            m_pCamera->SetParameter(QZVCamera::ZVCameraControlProperty(it.key()), it.value().m_nValue,
                                    it.value().m_nFlags == 1);
    }
    // The host applied the device, mode and chroma choices at once: announce
    // again what was in force when the page opened.
    if (m_bHaveOpenCamera && m_nOpenCamera >= 0 && m_nOpenCamera < m_lstCamera.size()
        && m_nCurCamera != m_nOpenCamera) {
        // The member is set before the signal, so a slot that calls back into the page finds the
        // restored index.
        m_nCurCamera = m_nOpenCamera;
        emit emitCurCameraChanged(m_nOpenCamera);
    }
    // Without the flag, a page that never received a mode would compare with, and might announce,
    // a default-constructed one.
    if (m_bHaveOpenSettings && m_curSettings != m_pageOpenSettings) {
        m_curSettings = m_pageOpenSettings;
        emit emitCurSettingsChanged(m_pageOpenSettings);
    }
    if (!sameKeyColor(keyColorSetting(), m_openKeyColor)) {
        m_bUseChroma = m_openKeyColor.bUseChroma;
        m_bAutoChroma = m_openKeyColor.bAutoChroma;
        m_colorChroma = m_openKeyColor.colorChroma;
        m_nThickness = m_openKeyColor.nThickness;
        m_nTolerance = m_openKeyColor.nTolerance;
        emitKeyColor();
    }
}

// Returns the page to its defaults and applies device, mode, properties and key colour at once.
// The record is untouched until SaveSetting, and Cancel can still go back to the opening device,
// mode and key colour.
void QCameraSettingWgt::ResetDefault()
{
    if (m_cmbCamera->count() == 0)
        return;
    m_bFlipH = false;
    m_bFlipV = false;
    m_nAngle = 0;
    if (m_cmbShape->currentIndex() != 0) {
        // Setting the index does not emit activated, so the handler is called by hand to update
        // the preview.
        m_cmbShape->setCurrentIndex(0);
        OnShapeActivated(0);
    }
    const CameraInfo def = QZVCameraManager::GetDefaultCameraInfo();
    int position = m_lstCamera.indexOf(def);
    // When the default camera is not in the list, the first entry stands in for it.
    if (position < 0) {
        position = 0;
        qDebug() << "ResetDefault: has no DefaultCameraInfo";
    }
    // With no other camera to switch to, just the capture mode goes back, to the last one taken
    // over in SetCurSettings. Otherwise the camera is switched and the mode is left to the host.
    if (m_cmbCamera->count() < 2 || position == m_nCurCamera) {
        if (m_curSettings != m_openSettings) {
            const int res = m_cmbResolution->findData(m_openSettings.GetResolution());
            if (res >= 0) {
                m_cmbResolution->setCurrentIndex(res);
                OnResolutionActivated(res);
            }
            // Looked up after the resolution is handled, because OnResolutionActivated rebuilds
            // the rate list and earlier indexes would be stale. If both values differ, the host
            // gets two signals, the second with the final mode.
            const int rate = m_cmbFrameRate->findData(m_openSettings.GetFrameRate());
            if (rate >= 0) {
                m_cmbFrameRate->setCurrentIndex(rate);
                OnFrameRateActivated(rate);
            }
        }
    } else {
        m_cmbCamera->setCurrentIndex(position);
        if (position >= 0 && position < m_cmbCamera->count() && position != m_nCurCamera) {
            m_nCurCamera = position;
            emit emitCurCameraChanged(position);
        }
    }
    m_wgtPreview->SetAngle(0);
    m_wgtPreview->SetMirror(false, false);
    if (m_pCamera)
        m_pCamera->ResetPropertyParameter();
    m_bUseChroma = false;
    m_bAutoChroma = true;
    m_colorChroma = QColor(0, 255, 0);
    m_nThickness = 10;
    m_nTolerance = 5;
    RefreshChromaKeyView();
    // The refresh compares with the saved record, so a saved tolerance of 20 against the default 5
    // would show its restore button. After a reset all three are hidden whatever the record holds.
    for (QZVBaseButton* b : { m_btnRestoreColor, m_btnRestoreTolerance, m_btnRestoreThickness })
        b->hide();
    // Sent even if nothing changed, unlike in the single-value handlers.
    emitKeyColor();
}

// ---- layout ----------------------------------------------------------------------

void QCameraSettingWgt::resetControlLocation()
{
    QBaseSettingWgt::resetControlLocation();
    // There is nothing to place until setupUi and InitCtrl have made their widgets.
    if (!m_cmbCamera || !m_chkChroma)
        return;
    m_cmbCamera->move(138, camBottom(m_labTitle) + 30);
    m_btnProperty->move(camRight(m_cmbCamera) + 13, camCentredOn(m_cmbCamera, m_btnProperty));
    m_labCamera->move(60, camCentredOn(m_cmbCamera, m_labCamera));
    // With 24-high combos the rows repeat every 35 pixels: a combo at y 100 ends at 123, and the
    // next starts at 123 + 12 = 135.
    m_cmbResolution->move(138, camBottom(m_cmbCamera) + 12);
    m_labRes->move(60, camCentredOn(m_cmbResolution, m_labRes));
    m_cmbFrameRate->move(138, camBottom(m_cmbResolution) + 12);
    m_labFramerate->move(60, camCentredOn(m_cmbFrameRate, m_labFramerate));
    m_cmbShape->move(138, camBottom(m_cmbFrameRate) + 12);
    m_labShape->move(60, camCentredOn(m_cmbShape, m_labShape));
    m_btnFlipH->move(138, camBottom(m_cmbShape) + 20);
    m_btnRotate->move(camRight(m_btnFlipH) + 20, m_btnFlipH->y());
    m_labRotate->move(60, camCentredOn(m_btnFlipH, m_labRotate));
    // The preview sits to the right of the combos and spans the four rows, from the top of the
    // camera combo to the bottom of the shape combo.
    m_wgtPreview->setGeometry(camRight(m_cmbCamera) + 60, m_cmbCamera->y(), 170,
                              camBottom(m_cmbShape) - m_cmbCamera->y());

    m_chkChroma->move(60, camBottom(m_btnRotate) + 30);
    m_btnColor->move(158, camBottom(m_chkChroma) + 18);
    m_labColor->move(60, camChromaCentredOn(m_btnColor, m_labColor));
    m_btnPicker->move(camRight(m_btnColor) + 12, camChromaCentredOn(m_btnColor, m_btnPicker));
    m_btnRestoreColor->move(camRight(m_btnPicker) + 16, camChromaCentredOn(m_btnColor, m_btnRestoreColor));
    m_chkAuto->move(158, camBottom(m_btnColor) + 12);
    m_labAuto->move(60, camChromaCentredOn(m_chkAuto, m_labAuto));
    // The slider starts at 158, so 168 plus its width leaves 10 pixels between them: a 146-wide
    // slider ends at 303 and the spin box starts at 314. The spin box is moved first because the
    // label, slider and restore button centre on it.
    m_spinTolerance->move(168 + m_sliderTolerance->width(), camBottom(m_chkAuto) + 12);
    m_labTolerance->move(60, camChromaCentredOn(m_spinTolerance, m_labTolerance));
    m_sliderTolerance->move(158, camChromaCentredOn(m_spinTolerance, m_sliderTolerance));
    m_btnRestoreTolerance->move(camRight(m_spinTolerance) + 16,
                                camChromaCentredOn(m_spinTolerance, m_btnRestoreTolerance));
    m_spinThickness->move(168 + m_sliderThickness->width(), camBottom(m_spinTolerance) + 12);
    m_labThickness->move(60, camChromaCentredOn(m_spinThickness, m_labThickness));
    m_sliderThickness->move(158, camChromaCentredOn(m_spinThickness, m_sliderThickness));
    m_btnRestoreThickness->move(camRight(m_spinThickness) + 16,
                                camChromaCentredOn(m_spinThickness, m_btnRestoreThickness));
}

void QCameraSettingWgt::paintEvent(QPaintEvent* e)
{
    QBaseSettingWgt::paintEvent(e);
}

#include "moc_QCameraSettingWgt.cpp"
