/*
 * Drives the camera panel: choosing a device, a resolution and the on/off state, and turning each
 * choice into signals, since the panel opens no camera itself. Device lists arrive from
 * QZVCameraManager through OnCameraListChanged, while formats come in through the OnRecieve slots
 * and fill the resolution box. User choices go through the OnActivate slots, which update the
 * members, the shared CameraSetting and then the listeners. m_lstCamera, the rows of m_cmbCamera
 * and m_nCurCameraIndex describe the same order and have to change together. zvCameraSetting() may
 * return null, so its result is tested before use.
 */
#include "QCameraDeviceWgt.h"

#include "QCameraAlignWgt.h"
#include "QInitCtrlStyle.h"
#include "QProjectConfig.h"
#include "QZVBaseButton.h"
#include "QZVCameraManager.h"
#include "QZVCheckBox.h"
#include "QZVComboBox.h"
#include "VRSettings.h"
#include "ZvCameraSettings.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

void Ui::QCameraDeviceWgt::setupUi(QWidget* form)
{
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("QCameraDeviceWgt"));
    form->resize(400, 300);
    m_cmbCamera = new QZVComboBox(form);
    m_cmbCamera->setObjectName(QStringLiteral("m_cmbCamera"));
    m_cmbResolution = new QZVComboBox(form);
    m_cmbResolution->setObjectName(QStringLiteral("m_cmbResolution"));
    m_btnCamera = new QZVBaseButton(form);
    m_btnCamera->setObjectName(QStringLiteral("m_btnCamera"));
    m_btnAlign = new QZVBaseButton(form);
    m_btnAlign->setObjectName(QStringLiteral("m_btnAlign"));
    m_btnShowVideoPreview = new QZVBaseButton(form);
    m_btnShowVideoPreview->setObjectName(QStringLiteral("m_btnShowVideoPreview"));
    m_btnSwitchCamera = new QZVCheckBox(form);
    m_btnSwitchCamera->setObjectName(QStringLiteral("m_btnSwitchCamera"));
    retranslateUi(form);
}

void Ui::QCameraDeviceWgt::retranslateUi(QWidget* form)
{
    form->setWindowTitle(QCoreApplication::translate("QCameraDeviceWgt", "Form"));
    m_btnSwitchCamera->setText(QCoreApplication::translate("QCameraDeviceWgt", "CheckBox"));
}

namespace {
QString deviceResource(const char* rel) { return QZVProjectPath::getResourcePath() + QLatin1String(rel); }
}  // namespace

QCameraDeviceWgt::QCameraDeviceWgt(QWidget* parent) : QZVWidget(parent)
{
    zvRegisterCameraMetaTypes();
    setupUi(this);
    QInitCtrlStyle::InitZVComboxMain(m_cmbCamera, 128, 22);
    QInitCtrlStyle::InitZVComboxMain(m_cmbResolution, 128, 22);
    m_btnCamera->setButtonImage(deviceResource("/image/camera_enabled.png"), true);
    m_btnCamera->setToolTip(tr("Camera Off"));
    m_btnAlign->setButtonImage(deviceResource("/image/btn_bottomright.png"), true);
    m_btnAlign->setToolTip(QString());
    m_btnShowVideoPreview->setButtonImage(deviceResource("/image/btn_showCamera.png"), true);
    m_btnShowVideoPreview->setToolTip(tr("Show"));
    m_btnShowVideoPreview->hide();
    QInitCtrlStyle::InitCheckBox1(m_btnSwitchCamera);
    if (const CameraSetting* c = zvCameraSetting())
        m_btnSwitchCamera->setChecked(c->bCameraOn);
    m_btnSwitchCamera->hide();

    // The popup has no parent, so Qt does not delete it with this widget; the destructor does.
    m_pAlignWgt = new QCameraAlignWgt(nullptr);
    m_pAlignWgt->setBackgrounColor(QColor(24, 24, 24));
    m_pAlignWgt->hide();

    connect(m_btnCamera, &QZVBaseButton::clicked, this, &QCameraDeviceWgt::OnBtnCamera);
    connect(m_btnSwitchCamera, &QZVCheckBox::clicked, this, &QCameraDeviceWgt::OnBtnCamera);
    connect(m_btnAlign, &QZVBaseButton::clicked, this, &QCameraDeviceWgt::OnBtnAlignment);
    // QComboBox sends activated only for a choice by the user, not for setCurrentIndex. The code
    // can therefore move the selection in both boxes without running these slots again.
    connect(m_cmbCamera, QOverload<int>::of(&QComboBox::activated), this, &QCameraDeviceWgt::OnActivateCamera);
    connect(m_cmbResolution, QOverload<int>::of(&QComboBox::activated), this,
            &QCameraDeviceWgt::OnActivateResolution);
    connect(m_btnShowVideoPreview, &QZVBaseButton::clicked, this, &QCameraDeviceWgt::OnBtnShowVideoCameraPreview);
    connect(m_pAlignWgt, &QCameraAlignWgt::emitCameraPreviewAlignmentChanged, this,
            &QCameraDeviceWgt::emitCameraAlignChanged);
    connect(m_pAlignWgt, &QCameraAlignWgt::emitOpenCameraSetting, this, &QCameraDeviceWgt::emitOpenCameraSetting);
    connect(QZVCameraManager::GetCameraManager(), &QZVCameraManager::emitDevicesChanged, this,
            &QCameraDeviceWgt::OnCameraListChanged);
}

QCameraDeviceWgt::~QCameraDeviceWgt()
{
    QZVCameraManager::ReleaseCameraManager();
    m_lstCamera.clear();
    delete m_pAlignWgt;
}

// Fills the panel through the same path as a device change, then reports the camera as off
// whatever that path signalled. The result tells whether there is a camera at all.
bool QCameraDeviceWgt::InitCameras()
{
    const QList<CameraInfo> list = QZVCameraManager::GetCamerasInfo(true);
    OnCameraListChanged(list);
    emit emitVideoCameraOn(false);
    return !m_lstCamera.isEmpty();
}

void QCameraDeviceWgt::SetCameraDeviceWatch(bool on)
{
    if (on)
        QZVCameraManager::GetCameraManager()->StartWatch();
    else
        QZVCameraManager::GetCameraManager()->StopWatch();
}

// Sets the state of the panel but leaves CameraSetting::bCameraOn alone; OnBtnCamera changes that
// before it calls here. With no camera listed, the picture and tooltip still change, but
// emitVideoCameraOn is not sent.
void QCameraDeviceWgt::SetCameraOn(bool on)
{
    m_bCameraOn = on;
    if (on) {
        m_btnCamera->setButtonImage(deviceResource("/image/camera_enabled.png"), true);
        m_btnCamera->setToolTip(tr("Camera On"));
    } else {
        m_btnCamera->setButtonImage(deviceResource("/image/camera_disabled.png"), true);
        m_btnCamera->setToolTip(tr("Camera Off"));
    }
    m_btnCamera->update();
    SetCtrlsEnabled(on && !m_lstCamera.isEmpty());
    if (!m_lstCamera.isEmpty())
        emit emitVideoCameraOn(on);
    // The preview is visible only if all three flags hold. With the camera on in video mode but
    // the preview closed by the user, this sends true, meaning hidden.
    emit emitSetVideoPreviewHidden(!(m_bPreviewShown && m_bCameraOn && m_bVideoMode));
}

void QCameraDeviceWgt::setBtnCameraChecked(bool checked) { m_btnSwitchCamera->setChecked(checked); }

// Leaving video mode hides the preview but keeps m_bPreviewShown, so the user's choice is still
// known on return. Outside video mode the align popup shrinks to its Settings button.
void QCameraDeviceWgt::SetIsVideoMode(bool video)
{
    m_bVideoMode = video;
    m_btnSwitchCamera->setVisible(video);
    if (video) {
        m_btnShowVideoPreview->setHidden(m_bPreviewShown);
    } else {
        m_btnShowVideoPreview->hide();
        emit emitSetVideoPreviewHidden(true);
    }
    m_pAlignWgt->SetAlignmentHidden(!video);
}

// Spreads the state over the child controls and does not disable the panel itself. The on/off
// controls also need video mode, while the combo boxes and the align button need only a listed
// camera that is on.
void QCameraDeviceWgt::setEnabled(bool enabled)
{
    const bool any = enabled && !m_lstCamera.isEmpty();
    const bool a = any && m_bVideoMode;
    m_btnSwitchCamera->setEnabled(a);
    m_btnCamera->setEnabled(a);
    m_btnShowVideoPreview->setVisible(a && m_bCameraOn && !m_bPreviewShown);
    SetCtrlsEnabled(any && m_bCameraOn);
}

void QCameraDeviceWgt::SetCtrlsEnabled(bool enabled)
{
    m_cmbCamera->setEnabled(enabled);
    m_cmbResolution->setEnabled(enabled);
    m_btnAlign->setEnabled(enabled);
}

QList<CameraInfo> QCameraDeviceWgt::GetCameraInfoList(int& index) const
{
    index = m_nCurCameraIndex;
    return m_lstCamera;
}

// An index outside the list, such as the -1 used for no camera, gives a default CameraInfo, so
// callers should test IsNull().
CameraInfo QCameraDeviceWgt::GetCurrentCameraInfo() const
{
    if (m_nCurCameraIndex < 0 || m_nCurCameraIndex >= m_lstCamera.size())
        return CameraInfo();
    return m_lstCamera.at(m_nCurCameraIndex);
}

void QCameraDeviceWgt::setCurCameraSetting(const CameraInfo& camera)
{
    if (CameraSetting* c = zvCameraSetting())
        c->strCurDeviceID = camera.IsNull() ? QString() : camera.GetID();
}

// Rebuilds the camera box from a new device list while trying to keep the selected camera. If that
// camera is still present no emitSetCamera is sent, so plugging in a second device does not switch
// the camera in use.
void QCameraDeviceWgt::OnCameraListChanged(QList<CameraInfo> list)
{
    const bool empty = list.isEmpty();
    const CameraSetting* setting = zvCameraSetting();
    const bool wanted = setting && setting->bCameraOn;
    if (m_bVideoMode) {
        const bool on = !empty && wanted;
        m_btnSwitchCamera->setEnabled(!empty);
        m_btnCamera->setEnabled(!empty);
        m_btnShowVideoPreview->setHidden(empty || m_bPreviewShown);
        // SetCameraOn runs only when the check box disagrees with the wanted state, so a list
        // change that alters nothing sends no on/off signals from here.
        if (m_btnSwitchCamera->isChecked() != on) {
            m_btnSwitchCamera->setChecked(on);
            SetCameraOn(on);
        }
    }
    // SetCameraOn above judged by the old m_lstCamera, which is replaced only further down. The
    // controls are set again here from the new list.
    SetCtrlsEnabled(m_bCameraOn && !empty);

    if (empty) {
        m_lstCamera.clear();
        m_cmbCamera->clear();
        m_nCurCameraIndex = -1;
        m_cmbResolution->clear();
        m_nCurResolutionIndex = -1;
        m_curSettings = CameraSettings();
        m_lstSupportedSettings.clear();
        emit emitVideoCameraOn(false);
        emit emitCameraDevicesChanged(false);
        emit emitUpdateCameraList(list, -1);
        // The placeholder row carries no CameraInfo, and m_lstCamera stays empty beside it. Code
        // that walks the rows must allow for a row without data.
        m_cmbCamera->addItem(tr("No Camera"));
        return;
    }

    int previous = -1;
    CameraInfo previousCamera;
    // The selected camera is read from the row's data now because clear() below discards it. The
    // placeholder row does not count as a selection, so previous stays -1 after a time without
    // cameras.
    if (!m_lstCamera.isEmpty() && m_cmbCamera->currentText() != tr("No Camera"))
        previous = m_cmbCamera->currentIndex();
    if (previous >= 0)
        previousCamera = m_cmbCamera->itemData(previous).value<CameraInfo>();

    m_lstCamera = list;
    m_cmbCamera->clear();
    for (const CameraInfo& c : list)
        m_cmbCamera->addItem(c.GetName(), QVariant::fromValue(c));

    // The camera is looked up by value because its row may have moved: if a new device is listed
    // ahead of it, row 0 becomes row 1 and the selection follows.
    int position = previous >= 0 ? list.indexOf(previousCamera) : -1;
    if (position < 0) {
        const CameraInfo def = QZVCameraManager::GetDefaultCameraInfo();
        // With no default camera, the first entry that is not null is taken, or row 0 if all of
        // them are null.
        if (def.IsNull()) {
            position = 0;
            for (int i = 0; i < list.size(); ++i) {
                if (!list.at(i).IsNull()) {
                    position = i;
                    break;
                }
            }
            setCurCameraSetting(list.at(position));
            emit emitSetCamera(list.at(position), true);
        } else {
            position = list.indexOf(def);
            setCurCameraSetting(def);
            emit emitSetCamera(def, true);
        }
    }
    m_cmbCamera->setCurrentIndex(position);
    m_nCurCameraIndex = position;
    emit emitCameraDevicesChanged(true);
    emit emitUpdateCameraList(list, position);
    // Marks a selection made when none existed before, such as the first camera found.
    // SetOldSettingsIfNeed uses the mark once to bring back that device's saved format.
    if (position >= 0 && previous < 0)
        m_bNewlySelected = true;
}

// Several formats can share a size and differ in frame rate, so each size is kept once and then
// sorted by pixel count. 1280x720, 640x480, 1280x720 becomes 640x480 (307200), 1280x720 (921600).
// The stable sort leaves sizes of equal area in the order they were first seen.
QList<QSize> QCameraDeviceWgt::SortedResolutions(const QList<CameraSettings>& settings)
{
    QList<QSize> sizes;
    for (const CameraSettings& s : settings)
        if (!sizes.contains(s.GetResolution()))
            sizes << s.GetResolution();
    std::stable_sort(sizes.begin(), sizes.end(), [](const QSize& a, const QSize& b) {
        // The product is taken in 64 bits so that large sizes cannot overflow int.
        return qint64(a.width()) * a.height() < qint64(b.width()) * b.height();
    });
    return sizes;
}

void QCameraDeviceWgt::RefreshResolutionList()
{
    m_cmbResolution->clear();
    m_nCurResolutionIndex = -1;
    const QList<QSize> sizes = SortedResolutions(m_lstSupportedSettings);
    for (const QSize& s : sizes)
        m_cmbResolution->addItem(QString("%1x%2").arg(s.width()).arg(s.height()), QVariant(s));
    const int index = sizes.indexOf(m_curSettings.GetResolution());
    // Adding the first row to an empty combo box selects it. Setting the index here corrects that,
    // and -1 clears the selection when the current size is not supported.
    m_cmbResolution->setCurrentIndex(index);
    m_nCurResolutionIndex = index;
}

// Takes the format as current and stores it in the shared setting. It sends no
// emitSettingsChanged, unlike a choice made by the user.
void QCameraDeviceWgt::OnRecieveCameraSettings(CameraSettings settings)
{
    if (CameraSetting* c = zvCameraSetting())
        c->curSettings = settings;
    m_curSettings = settings;
    RefreshResolutionList();
}

void QCameraDeviceWgt::OnRecieveSupportedSettings(QList<CameraSettings> settings)
{
    if (settings != m_lstSupportedSettings)
        m_lstSupportedSettings = settings;
    // The rows are rebuilt even for an unchanged list, so the selection again matches
    // m_curSettings.
    RefreshResolutionList();
}

// Follows a format chosen elsewhere: it moves the selection but neither stores the format nor
// signals it. If no row has this size, the selection stays as it was.
void QCameraDeviceWgt::OnCurSettingsChanged(CameraSettings settings)
{
    if (settings == m_curSettings)
        return;
    m_curSettings = settings;
    for (int i = 0; i < m_cmbResolution->count(); ++i) {
        if (m_cmbResolution->itemData(i).toSize() == settings.GetResolution()) {
            m_cmbResolution->setCurrentIndex(i);
            m_nCurResolutionIndex = i;
            break;
        }
    }
}

// Switches the size and keeps the frame rate if the new size supports it; otherwise it takes the
// highest rate listed for that size. Coming from 30, a size offering 15, 30 and 60 stays at 30,
// while one offering 15 and 25 goes to 25.
void QCameraDeviceWgt::OnActivateResolution(int index)
{
    if (index == m_nCurResolutionIndex)
        return;
    m_nCurResolutionIndex = index;
    if (m_cmbResolution->currentIndex() != index)
        m_cmbResolution->setCurrentIndex(index);
    const QSize size = m_cmbResolution->itemData(index).toSize();
    m_curSettings.SetResolution(size);
    bool keep = false;
    int rate = 0;
    bool first = true;
    for (const CameraSettings& s : m_lstSupportedSettings) {
        if (s.GetResolution() != size)
            continue;
        if (s.GetFrameRate() == m_curSettings.GetFrameRate()) {
            keep = true;
            break;
        }
        if (first || s.GetFrameRate() > rate)
            rate = s.GetFrameRate();
        first = false;
    }
    // If first is still true, no supported format has this size, and the old rate is left in place
    // rather than set to 0.
    if (!keep && !first)
        m_curSettings.SetFrameRate(rate);
    if (CameraSetting* c = zvCameraSetting())
        c->curSettings = m_curSettings;
    emit emitSettingsChanged(m_curSettings);
}

// Also called from code, by setCurCamera, OpenNextCamera and ResetCamera, which is why the box is
// moved at the end if it shows another row. Choosing the current camera again does nothing.
void QCameraDeviceWgt::OnActivateCamera(int index)
{
    if (index < 0 || index == m_nCurCameraIndex || index >= m_cmbCamera->count())
        return;
    // The index changes before the signal, so a receiver that calls GetCurrentCameraInfo gets the
    // new camera.
    m_nCurCameraIndex = index;
    const CameraInfo camera = m_cmbCamera->itemData(index).value<CameraInfo>();
    emit emitSetCamera(camera, m_bCameraOn);
    setCurCameraSetting(camera);
    if (m_cmbCamera->currentIndex() != index)
        m_cmbCamera->setCurrentIndex(index);
}

// Differs from OnActivateCamera in two ways: it passes true whatever m_bCameraOn says, and it does
// not store the device ID.
void QCameraDeviceWgt::OnSettingDlgCameraChanged(int index)
{
    if (index < 0 || index == m_nCurCameraIndex || index >= m_cmbCamera->count())
        return;
    m_nCurCameraIndex = index;
    const CameraInfo camera = m_cmbCamera->itemData(index).value<CameraInfo>();
    emit emitSetCamera(camera, true);
    if (m_cmbCamera->currentIndex() != index)
        m_cmbCamera->setCurrentIndex(index);
}

void QCameraDeviceWgt::OnSettingDlgCameraChanged(CameraInfo camera)
{
    // A camera that is not in the list gives -1, which the index overload ignores.
    OnSettingDlgCameraChanged(m_lstCamera.indexOf(camera));
}

// Both ID and name must match. True means the camera was found, even if it was already current and
// OnActivateCamera had nothing to do.
bool QCameraDeviceWgt::setCurCamera(QString id, QString name)
{
    if (id.isEmpty() || name.isEmpty() || m_cmbCamera->count() == 0)
        return false;
    for (int i = 0; i < m_cmbCamera->count(); ++i) {
        const QVariant data = m_cmbCamera->itemData(i);
        // Skips the placeholder row, which has no camera attached.
        if (!data.canConvert<CameraInfo>())
            continue;
        const CameraInfo c = data.value<CameraInfo>();
        if (c.GetID() == id && c.GetName() == name) {
            OnActivateCamera(i);
            return true;
        }
    }
    return false;
}

void QCameraDeviceWgt::OnCancelCameraAlignment() { m_pAlignWgt->CancelAlign(); }

// Records that the preview was closed and offers the button to reopen it. It sends no signal,
// whereas OnBtnShowVideoCameraPreview asks for the preview to be shown.
void QCameraDeviceWgt::OnShowVideoCameraPreviewBtn()
{
    if (CameraSetting* c = zvCameraSetting())
        c->bPreviewHidden = true;
    m_bPreviewShown = false;
    m_btnShowVideoPreview->show();
}

void QCameraDeviceWgt::OnBtnShowVideoCameraPreview()
{
    if (CameraSetting* c = zvCameraSetting())
        c->bPreviewHidden = false;
    m_bPreviewShown = true;
    m_btnShowVideoPreview->hide();
    emit emitSetVideoPreviewHidden(false);
}

// Serves both the picture button and the check box. Where a shared setting exists, the new state
// is the reverse of the stored one rather than of m_bCameraOn, so panel and setting agree
// afterwards.
void QCameraDeviceWgt::OnBtnCamera()
{
    if (!m_bVideoMode)
        return;
    CameraSetting* c = zvCameraSetting();
    const bool wasOn = m_bCameraOn;
    bool now = !m_bCameraOn;
    if (c) {
        c->bCameraOn = !c->bCameraOn;
        now = c->bCameraOn;
    }
    // A clicked check box has already toggled itself; only a click on the other button has to be
    // copied to it.
    if (sender() != m_btnSwitchCamera)
        m_btnSwitchCamera->setChecked(now);
    if (wasOn || m_bPreviewShown)
        m_btnShowVideoPreview->hide();
    SetCameraOn(now);
}

void QCameraDeviceWgt::OnBtnAlignment()
{
    // The popup is a top-level window, so its position must be in screen coordinates: directly
    // under the align button.
    m_pAlignWgt->move(m_btnAlign->mapToGlobal(QPoint(0, m_btnAlign->height())));
    m_pAlignWgt->show();
}

// Picks the supported format with the most pixels per second, starting from the current one if it
// has a frame rate. 1920x1080 at 30 scores 62208000 and beats 1280x720 at 60 with 55296000. A tie
// keeps the earlier choice, and with nothing known the result is a default CameraSettings.
CameraSettings QCameraDeviceWgt::GetHDSetting() const
{
    CameraSettings best;
    if (m_curSettings.GetFrameRate() > 0)
        best = m_curSettings;
    else if (!m_lstSupportedSettings.isEmpty())
        best = m_lstSupportedSettings.first();
    auto score = [](const CameraSettings& s) {
        return qint64(s.GetFrameRate()) * s.GetResolution().width() * s.GetResolution().height();
    };
    for (const CameraSettings& s : m_lstSupportedSettings)
        if (score(s) > score(best))
            best = s;
    return best;
}

// Goes back to the stored device and format. The camera is activated only while the panel is on;
// otherwise only the box moves. A format equal to the current one is not signalled again.
void QCameraDeviceWgt::ResetCamera()
{
    const CameraSetting* c = zvCameraSetting();
    if (!c)
        return;
    int i = -1;
    for (int k = 0; k < m_lstCamera.size() && !c->strCurDeviceID.isEmpty(); ++k) {
        if (m_lstCamera.at(k).GetID() == c->strCurDeviceID) {
            i = k;
            break;
        }
    }
    if (i >= 0) {
        m_cmbCamera->setCurrentIndex(i);
        if (m_bCameraOn)
            OnActivateCamera(i);
    }
    if (c->curSettings != m_curSettings) {
        m_curSettings = c->curSettings;
        emit emitSettingsChanged(m_curSettings);
    }
}

// Stops at the last camera and does not wrap around. From index -1 it opens the first one.
void QCameraDeviceWgt::OpenNextCamera()
{
    if (m_nCurCameraIndex + 1 < m_lstCamera.size())
        OnActivateCamera(m_nCurCameraIndex + 1);
}

// Restores the format saved for a newly selected device, once per selection. The mark is cleared
// before the checks, so a device without a usable saved format is not tried again until
// OnCameraListChanged sets it anew.
void QCameraDeviceWgt::SetOldSettingsIfNeed()
{
    if (!m_bNewlySelected)
        return;
    m_bNewlySelected = false;
    const CameraSetting* c = zvCameraSetting();
    const CameraInfo cur = GetCurrentCameraInfo();
    if (!c || cur.IsNull() || !c->mapDeviceSettings.contains(cur.GetID()))
        return;
    const CameraSettings s = c->mapDeviceSettings.value(cur.GetID());
    if (!CameraSetting::isApplicableSize(s))
        return;
    // OnCurSettingsChanged only brings the panel up to date, so the signal has to be sent
    // separately.
    OnCurSettingsChanged(s);
    emit emitSettingsChanged(s);
}

// Returns the rows as displayed. With no cameras that can be the placeholder text with index 0,
// whereas GetCameraInfoList then gives an empty list and -1.
QStringList QCameraDeviceWgt::GetCameraList(int& index) const
{
    QStringList out;
    for (int i = 0; i < m_cmbCamera->count(); ++i)
        out << m_cmbCamera->itemText(i);
    index = m_cmbCamera->currentIndex();
    return out;
}

// Fills the box without sending any of the panel's signals or storing a device ID. The default
// camera is selected, else the first, and an empty list leaves -1.
void QCameraDeviceWgt::InitCameraList()
{
    m_lstCamera = QZVCameraManager::GetCamerasInfo(true);
    m_cmbCamera->clear();
    for (const CameraInfo& c : m_lstCamera)
        m_cmbCamera->addItem(c.GetName(), QVariant::fromValue(c));
    int i = m_lstCamera.indexOf(QZVCameraManager::GetDefaultCameraInfo());
    if (i < 0 && !m_lstCamera.isEmpty())
        i = 0;
    m_cmbCamera->setCurrentIndex(i);
    m_nCurCameraIndex = i;
}

void QCameraDeviceWgt::SetCameraAndStartIfOn(const CameraInfo& camera, bool start, bool store)
{
    emit emitSetCamera(camera, start || m_bCameraOn);
    if (store)
        setCurCameraSetting(camera);
}

void QCameraDeviceWgt::retranslateUi()
{
    m_btnAlign->setToolTip(QString());
    m_btnShowVideoPreview->setToolTip(tr("Show"));
    m_btnCamera->setToolTip(m_bCameraOn ? tr("Camera On") : tr("Camera Off"));
    m_pAlignWgt->retranslateUi();
}

// Placed from the bottom upwards, as each position builds on the previous one. In a panel 300 high
// with boxes 22 high, the resolution box is at y = 300 - 22 - 13 = 265 and the camera box at 265 -
// 22 - 5 = 238. The camera button is centred in the space above that.
void QCameraDeviceWgt::resetControlLocation()
{
    QZVWidget::resetControlLocation();
    const int W = width(), H = height();
    m_cmbResolution->move((W - m_cmbResolution->width()) / 2, H - m_cmbResolution->height() - 13);
    m_cmbCamera->move(m_cmbResolution->x(), m_cmbResolution->y() - m_cmbCamera->height() - 5);
    m_btnCamera->move((W - m_btnCamera->width()) / 2, (m_cmbCamera->y() - m_btnCamera->height()) / 2);
    m_btnSwitchCamera->move(W - m_btnSwitchCamera->width() - 3, 3);
    m_btnAlign->move(m_btnCamera->geometry().right() + 1,
                     m_btnCamera->geometry().bottom() - 1 - m_btnAlign->height() + 1);
    m_btnShowVideoPreview->move(3, m_btnSwitchCamera->y()
                                       + (m_btnSwitchCamera->height() - m_btnShowVideoPreview->height()) / 2);
}

void QCameraDeviceWgt::paintEvent(QPaintEvent* e)
{
    QZVWidget::paintEvent(e);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(24, 24, 24));
    const int shortSide = qMin(width(), height()), longSide = qMax(width(), height());
    // addRoundRect takes its rounding relative to each side, so equal values would stretch the
    // corners of an oblong panel. The longer side gets less: at 400 x 300 it is 5 * 300 / 400 = 3
    // across and 5 down. The test for 0 avoids dividing by zero in an empty widget.
    const int longRound = longSide > 0 ? 5 * shortSide / longSide : 5;
    const int xr = width() >= height() ? longRound : 5;
    const int yr = width() >= height() ? 5 : longRound;
    QPainterPath path;
    path.addRoundRect(QRectF(rect()), xr, yr);
    painter.fillPath(path, QColor(49, 49, 49));
}

#include "moc_QCameraDeviceWgt.cpp"
