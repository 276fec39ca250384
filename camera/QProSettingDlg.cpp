/*
 * Shows one camera's properties on two tabbed pages and sends each edit to the camera as it is
 * made. InitVal, run by SetCamera, reads the properties the camera reports into a starting
 * snapshot and a working copy, then fills the pages. Page signals go through prosettingApply,
 * which updates the working copy and lets only real changes reach the camera. Rejecting compares
 * the two copies and sends the starting values back; accepting sends the camera nothing and saves
 * the project settings. If the camera is destroyed first, the dialog closes without restoring.
 */
#include "QProSettingDlg.h"

#include "QCameraPropertyPages.h"
#include "QInitCtrlStyle.h"
#include "QProjectConfig.h"
#include "QZVProjectSetting.h"
#include "QZVBaseButton.h"

#include <QButtonGroup>
#include <QCoreApplication>

// An object name the caller has already set is kept; the default goes in only when it is empty.
void Ui::QProSettingDlg::setupUi(QDialog* form)
{
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("QProSettingDlg"));
    retranslateUi(form);
}

void Ui::QProSettingDlg::retranslateUi(QDialog* form)
{
    form->setWindowTitle(QCoreApplication::translate("QProSettingDlg", "Dialog"));
}

QProSettingDlg::QProSettingDlg(QWidget* parent) : QZVStandardDialog(parent)
{
    setupUi(this);
    QInitCtrlStyle::InitBg3(this);
    setFixedSize(506, 520);
    setTitleRect(QRect());
    setDlgTitle(tr("Property"));
    setTransDlg(false);
    InitCtrl();
    // Has to follow InitCtrl, because it uses the tabs, buttons and pages without checking them
    // for null.
    retranslateUi();
}

QProSettingDlg::~QProSettingDlg() = default;

// The ids are those given to the button group in InitCtrl; any other id gives null.
QZVBaseButton* QProSettingDlg::tabButton(int id) const
{
    return id == 1 ? m_btnTabProcAmp : id == 2 ? m_btnTabControl : nullptr;
}

void QProSettingDlg::InitCtrl()
{
    const QString close = QZVProjectPath::getResourcePath() + "/image/btn_close.png";
    addCloseBtn(close, true);
    addMaxBtn(close, true);
    addMinBtn(close, true);
    if (m_btnMax)
        m_btnMax->setEnabled(false);
    if (m_btnMin)
        m_btnMin->setEnabled(false);

    m_btnOK = new QZVBaseButton(this);
    m_btnOK->setObjectName(QStringLiteral("m_btnOK"));
    QInitCtrlStyle::InitOKBtn(m_btnOK);
    connect(m_btnOK, &QZVBaseButton::clicked, this, &QProSettingDlg::accept);
    m_btnCancel = new QZVBaseButton(this);
    m_btnCancel->setObjectName(QStringLiteral("m_btnCancel"));
    QInitCtrlStyle::InitZVButton(m_btnCancel);
    connect(m_btnCancel, &QZVBaseButton::clicked, this, &QProSettingDlg::reject);
    if (m_btnClose)
        connect(m_btnClose, &QZVBaseButton::clicked, this, &QProSettingDlg::reject);

    m_pTabGroup = new QButtonGroup(this);
    m_pTabGroup->setExclusive(true);
    const QString res = QZVProjectPath::getResourcePath();
    // Takes the member pointer by reference, so the new button is stored in the member itself. The
    // id is what the group later passes to OnSwitchTag.
    auto tab = [this, &res](QZVBaseButton*& b, const char* image, int id) {
        b = new QZVBaseButton(this);
        QInitCtrlStyle::InitFont(b, 12);
        b->setButtonImage(res + QLatin1String(image), true);
        b->setTextColor(Qt::white, Qt::white, QColor(36, 36, 36), Qt::white);
        b->resize(112, 22);
        b->setCheckable(true);
        m_pTabGroup->addButton(b, id);
    };
    tab(m_btnTabProcAmp, "/image/SettingDlg/btn_tab_left.png", 1);
    tab(m_btnTabControl, "/image/SettingDlg/btn_tab_right.png", 2);
    connect(m_pTabGroup, QOverload<int>::of(&QButtonGroup::buttonClicked), this, &QProSettingDlg::OnSwitchTag);
    // setChecked does not emit buttonClicked, so OnSwitchTag does not run here; hiding the camera
    // control page below makes the pages agree with this tab.
    m_btnTabProcAmp->setChecked(true);

    m_pVideoProcAmp = new QVideoProcAmpWidget(this);
    connect(m_pVideoProcAmp, &QVideoProcAmpWidget::emitVideoProcAmpParameterChanged, this,
            &QProSettingDlg::OnVideoProcAmpParameterChanged);
    m_pCameraControl = new QCameraControlWidget(this);
    connect(m_pCameraControl, &QCameraControlWidget::emitCameraControlParameterChanged, this,
            &QProSettingDlg::OnCameraControlParameterChanged);
    m_pCameraControl->hide();
}

void QProSettingDlg::SetCamera(QZVCamera* camera)
{
    // Without this, the end of the former camera would close the dialog while it works on another
    // one. It also keeps a repeated call with the same camera from connecting twice.
    if (m_pCamera)
        disconnect(m_pCamera, &QObject::destroyed, this, &QProSettingDlg::OnCameraDestroyed);
    m_pCamera = camera;
    if (!camera)
        return;
    connect(camera, &QObject::destroyed, this, &QProSettingDlg::OnCameraDestroyed);
    InitVal();
}

// Each call takes a fresh snapshot, so a later reject goes back to the values read here, not to
// those of an earlier call.
void QProSettingDlg::InitVal()
{
    if (!m_pCamera)
        return;
    m_mapProcAmp.clear();
    m_mapControl.clear();
    // The last enumerator is included. A property the camera does not report gets no entry, and
    // both the change handlers and the resets then leave it alone.
    for (int id = 0; id <= QZVCamera::ProcAmp_PowerLineFrequency; ++id) {
        ZVCameraPropertyInfo info;
        const auto p = QZVCamera::ZVVideoProcAmpProperty(id);
        if (m_pCamera->GetParameterInfo(p, &info))
            m_mapProcAmp.insert(p, info);
    }
    for (int id = 0; id <= QZVCamera::CameraControl_LowLightCompensation; ++id) {
        ZVCameraPropertyInfo info;
        const auto p = QZVCamera::ZVCameraControlProperty(id);
        if (m_pCamera->GetParameterInfo(p, &info))
            m_mapControl.insert(p, info);
    }
    m_mapInitProcAmp = m_mapProcAmp;
    m_mapInitControl = m_mapControl;
    // The pages are filled after the maps, so a signal that merely echoes a stored value and flag
    // is dropped by prosettingApply.
    m_pVideoProcAmp->SetInitInfos(m_mapProcAmp);
    m_pCameraControl->SetInitInfos(m_mapControl);
}

void QProSettingDlg::retranslateUi()
{
    QZVStandardDialog::retranslateUi();
    m_btnTabProcAmp->setText(tr("Video Proc Amp"));
    m_btnTabControl->setText(tr("Camera Control"));
    m_btnOK->setText(tr("OK"));
    m_btnCancel->setText(tr("Cancel"));
    m_pVideoProcAmp->retranslateUi();
    m_pCameraControl->retranslateUi();
}

void QProSettingDlg::OnSwitchTag(int index)
{
    if (index == 1) {
        m_pVideoProcAmp->show();
        m_pCameraControl->hide();
    } else if (index == 2) {
        m_pVideoProcAmp->hide();
        m_pCameraControl->show();
    }
}

namespace {
// Records a change in the working map and tells whether the camera needs it. Flags are 1 for
// automatic and 2 for manual: with 50 and 2 stored, a call with 50 and bAuto true stores 1 and
// returns true, and the same call again returns false.
template <typename Key>
bool prosettingApply(QMap<Key, ZVCameraPropertyInfo>& map, Key property, int value, bool bAuto)
{
    // Checked first because operator[] would insert a default entry for a property the camera did
    // not report.
    if (!map.contains(property))
        return false;
    ZVCameraPropertyInfo& info = map[property];
    const int flags = bAuto ? 1 : 2;
    if (info.m_nValue == value && info.m_nFlags == flags)
        return false;
    info.m_nValue = value;
    info.m_nFlags = flags;
    return true;
}
} // namespace

void QProSettingDlg::OnVideoProcAmpParameterChanged(QZVCamera::ZVVideoProcAmpProperty property, int value,
                                                    bool bAuto)
{
    if (!m_pCamera)
        return;
    if (prosettingApply(m_mapProcAmp, property, value, bAuto))
        m_pCamera->SetParameter(property, value, bAuto);
}

void QProSettingDlg::OnCameraControlParameterChanged(QZVCamera::ZVCameraControlProperty property, int value,
                                                     bool bAuto)
{
    if (!m_pCamera)
        return;
    if (prosettingApply(m_mapControl, property, value, bAuto))
        m_pCamera->SetParameter(property, value, bAuto);
}

// Sends back just the properties whose value or flag differs from the snapshot. With 50 manual at
// the start and 70 automatic now, the camera gets SetParameter(p, 50, false).
void QProSettingDlg::ResetVideoProcAmp()
{
    if (!m_pCamera)
        return;
    for (int id = 0; id <= QZVCamera::ProcAmp_PowerLineFrequency; ++id) {
        const auto p = QZVCamera::ZVVideoProcAmpProperty(id);
        const ZVCameraPropertyInfo a = m_mapInitProcAmp.value(p, ZVCameraPropertyInfo());
        const ZVCameraPropertyInfo b = m_mapProcAmp.value(p, ZVCameraPropertyInfo());
        // A property without an entry counts as value 0 and flags 0. InitVal gives both maps the
        // same keys and prosettingApply adds none, so such a property compares equal and is
        // skipped.
        const int av = m_mapInitProcAmp.contains(p) ? a.m_nValue : 0, af = m_mapInitProcAmp.contains(p) ? a.m_nFlags : 0;
        const int bv = m_mapProcAmp.contains(p) ? b.m_nValue : 0, bf = m_mapProcAmp.contains(p) ? b.m_nFlags : 0;
        if (av != bv || af != bf)
            m_pCamera->SetParameter(p, av, af == 1);
    }
}

// Works like ResetVideoProcAmp on the camera control maps; the two property enums are separate
// types, so each has its own loop and maps.
void QProSettingDlg::ResetCameraControl()
{
    if (!m_pCamera)
        return;
    for (int id = 0; id <= QZVCamera::CameraControl_LowLightCompensation; ++id) {
        const auto p = QZVCamera::ZVCameraControlProperty(id);
        const ZVCameraPropertyInfo a = m_mapInitControl.value(p, ZVCameraPropertyInfo());
        const ZVCameraPropertyInfo b = m_mapControl.value(p, ZVCameraPropertyInfo());
        const int av = m_mapInitControl.contains(p) ? a.m_nValue : 0, af = m_mapInitControl.contains(p) ? a.m_nFlags : 0;
        const int bv = m_mapControl.contains(p) ? b.m_nValue : 0, bf = m_mapControl.contains(p) ? b.m_nFlags : 0;
        if (av != bv || af != bf)
            m_pCamera->SetParameter(p, av, af == 1);
    }
}

void QProSettingDlg::accept()
{
    QZVProjectSetting::saveNow(); // confirmed: on disk now, not only at quit
    QZVStandardDialog::accept();
}

// The old values are sent before the base class ends the dialog. Without a camera both resets
// return at once and the dialog just closes.
void QProSettingDlg::reject()
{
    ResetVideoProcAmp();
    ResetCameraControl();
    QZVStandardDialog::reject();
}

// Closes without restoring the camera, by calling the base reject instead of this class's own. The
// disconnect keeps a later destruction of the camera from rejecting the dialog a second time.
void QProSettingDlg::OnQuitAccidently()
{
    if (m_pCamera)
        disconnect(m_pCamera, &QObject::destroyed, this, &QProSettingDlg::OnCameraDestroyed);
    m_pCamera = nullptr;
    QZVStandardDialog::reject();
}

void QProSettingDlg::OnCameraDestroyed()
{
    // The camera is gone: nothing to restore, nothing to reach.
    m_pCamera = nullptr;
    QZVStandardDialog::reject();
}

void QProSettingDlg::resetControlLocation()
{
    QZVStandardDialog::resetControlLocation();
    // Before InitCtrl has made the controls there is nothing to place.
    if (!m_btnTabProcAmp || !m_pVideoProcAmp || !m_btnOK)
        return;
    const int W = width(), H = height();
    // The tabs meet at the middle: at width 506 with tabs 112 wide, the left one starts at 141 and
    // the right one at 253.
    m_btnTabProcAmp->move(W / 2 - m_btnTabProcAmp->width(), 42);
    m_btnTabControl->move(m_btnTabProcAmp->x() + m_btnTabProcAmp->width(), 42);
    const int top = 42 + m_btnTabProcAmp->height();
    // The page fills the space between the tabs and a 50 pixel button strip: at 506 by 520 with
    // tabs 22 high, top is 64 and the page is 504 by 406, ending at 470.
    const QRect page(1, top, W - 2, H - 50 - top);
    m_pVideoProcAmp->setGeometry(page);
    m_pCameraControl->setGeometry(page);
    m_btnOK->move(W - m_btnOK->width() - 20, H - 50 + (50 - m_btnOK->height()) / 2);
    m_btnCancel->move(m_btnOK->x() - m_btnCancel->width() - 16, H - 50 + (50 - m_btnCancel->height()) / 2);
}

#include "moc_QProSettingDlg.cpp"
