/*
 * Edits one recording task: setTaskInfo fills the controls from a record, OnBtnOk checks the input
 * and getTaskInfo writes the controls back to a record. The chosen region is kept in m_recordRect
 * rather than in a control, and the screen list, the display list and the crop window all change
 * it. Picking a region hands over to m_cropDlg and m_magnifier, whose work comes back through
 * signals. The repeat days decide whether the start and stop fields show a date and how a stop
 * before the start is read.
 */
#include "QTaskEditDialog.h"

#include "QIAnyUtil.h"
#include "QInitCtrlStyle.h"
#include "QMultiMonitorEnumerator.h"
#include "QMultiSelectComboBox.h"
#include "QProjectConfig.h"
#include "QProjectSetting.h"
#include "QRecordCropDlg.h"
#include "QRecordTaskInfo.h"
#include "QRecordTaskManager.h"
#include "QZVBaseButton.h"
#include "QZVCameraManager.h"
#include "QZVCheckBox.h"
#include "QZVColorPickerTool.h"
#include "QZVComboBox.h"
#include "QZVLineEdit.h"
#include "QZVMessageBox.h"
#include "QZVProjectSetting.h"
#include "QZVRadioButton.h"
#include "QZVSpinBox.h"
#include "QZVTimeEdit.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>

namespace {

// Looks texts up in the "QObject" context, so tr(), which would use the class's own context, would
// not find the same entries.
QString taskEditTr(const char* text) { return QCoreApplication::translate("QObject", text); }

// Magnifier caption: the size of the rectangle being dragged.
QString taskEditSizeText(void* data)
{
    // The pointer is the address of m_selectingRect, handed over in initRegionPick, so each draw
    // reads the latest rectangle.
    const QRect* rc = static_cast<const QRect*>(data);
    if (!rc)
        return QString();
    // QRect::right() is left plus width minus 1, hence the added 1: left 100 and right 299 give a
    // width of 200.
    return QString("(%1x%2)").arg(rc->right() - rc->left() + 1).arg(rc->bottom() - rc->top() + 1);
}

// Searches the stored data and not the visible text, because setRecordRect rewrites the text of
// the custom row.
int rowWithUserData(QComboBox* box, const QString& data, int fallback)
{
    for (int i = 0; i < box->count(); ++i)
        if (box->itemData(i, Qt::UserRole).toString() == data)
            return i;
    return fallback;
}

void centreOn(QWidget* w, QWidget* other, int x)
{
    // Aligns the vertical middles: beside a field at y 60 and 22 high, a 16 high box lands at 60 +
    // 11 - 8 = 63.
    w->move(x, other->y() + other->height() / 2 - w->height() / 2);
}

// The last pixel row inside the widget: y 60 and height 22 give 81.
int bottomOf(QWidget* w) { return w->y() + w->height() - 1; }

} // namespace

// Creates the controls as children of the dialog, so Qt deletes them with it. Their creation order
// is also the default tab order. Sizes, texts and positions follow in initControls, retranslateUi
// and resetControlLocation.
void Ui::QTaskEditDialog::setupUi(QWidget* dialog)
{
    // The pointer is taken by reference so that the lambda can set the member itself.
    auto label = [dialog](QLabel*& l, const char* name) {
        l = new QLabel(dialog);
        l->setObjectName(QLatin1String(name));
    };
    auto named = [](QWidget* w, const char* name) { w->setObjectName(QLatin1String(name)); };
    label(m_labName, "m_labName");
    named(m_editName = new QZVLineEdit(dialog), "m_editName");
    label(m_labSettings, "m_labSettings");
    named(m_chkScreen = new QZVCheckBox(dialog), "m_chkScreen");
    named(m_cmbScreen = new QZVComboBox(dialog), "m_cmbScreen");
    named(m_cmbDispaly = new QZVComboBox(dialog), "m_cmbDispaly");
    named(m_chkAuido = new QZVCheckBox(dialog), "m_chkAuido");
    named(m_cmbAudio = new QZVComboBox(dialog), "m_cmbAudio");
    named(m_chkWebcam = new QZVCheckBox(dialog), "m_chkWebcam");
    named(m_cmbWebcam = new QZVComboBox(dialog), "m_cmbWebcam");
    label(m_labStartRecord, "m_labStartRecord");
    label(m_labStartTime, "m_labStartTime");
    named(m_timeEditStart = new QZVDateTimeEdit(dialog), "m_timeEditStart");
    label(m_labRepeat, "m_labRepeat");
    named(m_cmbRepeat = new QMultiSelectComboBox(dialog), "m_cmbRepeat");
    label(m_labEndRecord, "m_labEndRecord");
    named(m_rbDuration = new QZVRadioButton(dialog), "m_rbDuration");
    named(m_timeEditDuration = new QZVDateTimeEdit(dialog), "m_timeEditDuration");
    named(m_chkLoop = new QZVCheckBox(dialog), "m_chkLoop");
    named(m_spLoop = new QZVSpinBox(dialog), "m_spLoop");
    named(m_rbStopTime = new QZVRadioButton(dialog), "m_rbStopTime");
    named(m_timeEditStop = new QZVDateTimeEdit(dialog), "m_timeEditStop");
    named(m_rbStopRecord = new QZVRadioButton(dialog), "m_rbStopRecord");
    label(m_labComplete, "m_labComplete");
    named(m_cmbComplete = new QZVComboBox(dialog), "m_cmbComplete");
    label(m_labTip, "m_labTip");
}

QTaskEditDialog::QTaskEditDialog(QWidget* parent) : QZVStandardDialog(parent)
{
    setupUi(this);
    QInitCtrlStyle::InitBg1(this);
    setFocusPolicy(Qt::ClickFocus);
    // A dialog of the task list, floating over it on a tiling window manager too.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    resize(560, 706);
    setDlgTitle(taskEditTr("Task Scheduler"));

    // Enumerated before initControls(), which fills the display list from it.
    m_monitors = new QMultiMonitorEnumerator;
    m_monitors->EnumAllMonitors();
    initControls();
    retranslateUi();
}

QTaskEditDialog::~QTaskEditDialog()
{
    // These three were created without a parent, so Qt would not delete them with the dialog.
    delete m_cropDlg;
    delete m_stopGroup;
    delete m_monitors;
}

QZVBaseButton* QTaskEditDialog::okButton() const { return getPolicyBtn(Ok); }

void QTaskEditDialog::initControls()
{
    // Set first, as the OK and Cancel buttons are fetched right after it.
    setButtonPolicy(Ok | Cancel);
    addCloseBtn(QZVProjectPath::getResourcePath() + "/image/btn_close.png", true);
    QZVBaseButton* ok = getPolicyBtn(Ok);
    QZVBaseButton* cancel = getPolicyBtn(Cancel);
    QInitCtrlStyle::InitOKBtn(ok, 75, 25);
    QInitCtrlStyle::InitZVButton(cancel, 75, 25);

    QInitCtrlStyle::InitLineEdit(m_editName, 220, 22);
    for (QZVCheckBox* box : {m_chkScreen, m_chkAuido, m_chkWebcam}) {
        QInitCtrlStyle::InitCheckBox(box);
        box->resize(71, 16);
    }
    QInitCtrlStyle::InitCheckBoxHasDisabledState(m_chkLoop);
    m_chkLoop->resize(71, 16);
    // The editor's image combo look: its popups draw every row at the
    // look's row height.
    for (QZVComboBox* box : {m_cmbScreen, m_cmbAudio, m_cmbWebcam, static_cast<QZVComboBox*>(m_cmbRepeat), m_cmbComplete})
        QInitCtrlStyle::InitZVCombox1(box, 220, 22);
    QInitCtrlStyle::InitZVCombox1(m_cmbDispaly, 96, 22);
    QInitCtrlStyle::InitDateTimeEdit(m_timeEditStart, 220, 22);
    QInitCtrlStyle::InitDateTimeEdit(m_timeEditStop, 220, 22);
    QInitCtrlStyle::InitDateTimeEdit(m_timeEditDuration, 80, 22);
    // The field holds a time of day, so the longest duration is 23:59:59.
    m_timeEditDuration->setDisplayFormat("hh:mm:ss");
    m_timeEditDuration->setDurationEntry(true);
    QInitCtrlStyle::InitZVSpinBox(m_spLoop, 60, 22, QString());
    for (QZVRadioButton* rb : {m_rbDuration, m_rbStopTime})
        QInitCtrlStyle::InitRadio(rb), rb->resize(89, 16);
    QInitCtrlStyle::InitRadio(m_rbStopRecord);
    m_rbStopRecord->resize(241, 16);

    // The ids are the values of nc_stop_type: 0 for a duration, 1 for a stop time, 2 for a manual
    // stop. setTaskInfo, getTaskInfo and OnStopTypeChange rely on them.
    m_stopGroup = new QButtonGroup;
    m_stopGroup->addButton(m_rbDuration, 0);
    m_stopGroup->addButton(m_rbStopTime, 1);
    m_stopGroup->addButton(m_rbStopRecord, 2);

    // The text is stored a second time as row data. The data stays when the visible text of the
    // custom row changes, which keeps the row findable.
    for (const char* row : {"Full screen", "Custom region"})
        m_cmbScreen->addItem(taskEditTr(row), taskEditTr(row));
    // getTaskInfo saves the row data while setTaskInfo selects by row number, so the two must stay
    // equal here and in the completion list below.
    m_cmbAudio->addItem(taskEditTr("System sound"), 0);
    m_cmbAudio->addItem(taskEditTr("Microphone"), 1);
    m_cmbAudio->addItem(taskEditTr("System sound and microphone"), 2);
    QString title;
    // If the settings are of another type the title stays empty and the row reads just "Exit ".
    if (auto* cfg = dynamic_cast<QProjectSetting*>(QZVProjectSetting::projectInstance()->getProDataConfig()))
        title = cfg->s_app_title;
    m_cmbComplete->addItem(taskEditTr("Do nothing"), 0);
    m_cmbComplete->addItem(taskEditTr("Exit ") + title, 1);
    m_cmbComplete->addItem(taskEditTr("Sleep"), 2);
    m_cmbComplete->addItem(taskEditTr("Shut down"), 3);

    m_cmbRepeat->setCheckboxPos(QPoint(5, 2));
    m_cmbRepeat->setItemTextMargins(25, 1, 1, 1);

    // Zero is refused by OnBtnOk in duration mode, so the user has to enter a duration.
    m_timeEditDuration->setTime(QTime(0, 0, 0));
    m_spLoop->setRange(1, 9999);
    m_spLoop->setValue(1);

    setUseEidtDate(true);
    m_spLoop->setEnabled(false);
    // No source is ticked yet; OnRecordTypesChange enables the button once one is.
    if (ok)
        ok->setEnabled(false);

    refreshDeviceInfo();

    if (ok)
        connect(ok, &QZVBaseButton::clicked, this, &QTaskEditDialog::OnBtnOk);
    if (cancel)
        connect(cancel, &QZVBaseButton::clicked, this, &QTaskEditDialog::close);
    if (m_btnClose)
        connect(m_btnClose, &QZVBaseButton::clicked, this, &QTaskEditDialog::close);
    connect(m_cmbRepeat, &QMultiSelectComboBox::emitSelectFinish, this, &QTaskEditDialog::OnCmbRepeatFinish);
    // activated fires for a choice by the user and not for setCurrentIndex(), so setRecordRect can
    // select the custom row without opening the crop window.
    connect(m_cmbScreen, QOverload<const QString&>::of(&QComboBox::activated), this,
            &QTaskEditDialog::OnCmbScreenChange);
    // currentIndexChanged also fires for changes made in code, which is why refreshScreenInfo and
    // setTaskInfo block signals around theirs.
    connect(m_cmbDispaly, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &QTaskEditDialog::OnCmbDisplayChnage);
    // Not sent when a button is checked in code, so setTaskInfo calls OnStopTypeChange itself.
    connect(m_stopGroup, QOverload<int>::of(&QButtonGroup::buttonClicked), this, &QTaskEditDialog::OnStopTypeChange);
    connect(m_chkLoop, &QCheckBox::clicked, this, &QTaskEditDialog::OnClickedLoop);
    for (QZVCheckBox* box : {m_chkScreen, m_chkAuido, m_chkWebcam})
        connect(box, &QCheckBox::clicked, this, &QTaskEditDialog::OnCheckRecoedChange);
    connect(m_timeEditStart, &QDateTimeEdit::dateTimeChanged, this, &QTaskEditDialog::OnStartTimeChanged);

    initRegionPick();

    // From here on a change of monitors or cameras refills the lists while the dialog lives.
    connect(m_monitors, &QMultiMonitorEnumerator::emitMonitorChanged, this, &QTaskEditDialog::refreshScreenInfo);
    connect(QZVCameraManager::GetCameraManager(), &QZVCameraManager::emitDevicesChanged, this,
            &QTaskEditDialog::OnCameraListChanged);
}

void QTaskEditDialog::initRegionPick()
{
    const QString cursorPath = QZVProjectPath::getResourcePath() + "/image/Cursors/draw.png";
    m_magnifier = new QZVColorPickerTool(this);
    QInitCtrlStyle::InitColorPickerTool(m_magnifier);
    // Routes the magnifier's events to eventFilter(), which offers them to the crop window.
    m_magnifier->installEventFilter(this);
    m_magnifier->setDrawTextCallback(&taskEditSizeText, &m_selectingRect);
    m_magnifier->setWindowFlags(m_magnifier->windowFlags() | Qt::NoDropShadowWindowHint);
    const QPixmap cursor(cursorPath);
    // Without the image the cursor stays as it is. The hot spot is the image's centre, so a 32 x
    // 32 picture points with pixel 16,16.
    if (!cursor.isNull())
        m_magnifier->setCursor(QCursor(cursor, cursor.width() / 2, cursor.height() / 2));

    // Created without a parent, as a window of its own that is later laid over the chosen display.
    m_cropDlg = new QRecordCropDlg;
    m_cropDlg->SetCursorImage(cursorPath);
    connect(m_cropDlg, &KXRecordCrop::emitSelectAreaRect, this, &QTaskEditDialog::OnSelectAreaRect);
    connect(m_cropDlg, &KXRecordCrop::emitSelectAreaCancelled, this, &QTaskEditDialog::OnSelectAreaCancelled);
    connect(m_cropDlg, &KXRecordCrop::emitCursorPos, this, &QTaskEditDialog::OnRefreshMagnifier);
    connect(m_cropDlg, &KXRecordCrop::emitSelectingAreaRect, this, &QTaskEditDialog::OnSetSelectingRect);
}

void QTaskEditDialog::retranslateUi()
{
    QZVStandardDialog::retranslateUi();
    setDlgTitle(taskEditTr("Task Scheduler"));
    const struct
    {
        QLabel* label;
        const char* text;
        bool grey;
    } labels[] = {
        {m_labName, "Name:", false},
        {m_labSettings, "Recording settings", false},
        {m_labStartRecord, "Start recording", false},
        {m_labStartTime, "Start time:", false},
        {m_labRepeat, "Repeat:", false},
        {m_labEndRecord, "End recording", false},
        {m_labComplete, "Complete recording", false},
        {m_labTip,
         "Tips: To make your task available, you must keep your computer not in sleep or lock \nmode during the "
         "recording time.",
         true},
    };
    // The table holds the source texts, so each run translates them afresh.
    for (const auto& l : labels) {
        QInitCtrlStyle::InitLabel(l.label, 0, 0, 12, taskEditTr(l.text), true);
        if (l.grey) {
            // palette() returns a constant reference, so a copy is changed and set back. This
            // comes after InitLabel so that its styling cannot replace the grey.
            QPalette pal = l.label->palette();
            pal.setColor(QPalette::WindowText, QColor(153, 153, 153));
            l.label->setPalette(pal);
        }
    }
    m_chkScreen->setText(taskEditTr("Screen:"));
    m_chkAuido->setText(taskEditTr("Audio:"));
    m_chkWebcam->setText(taskEditTr("Webcam:"));
    m_rbDuration->setText(taskEditTr("Duration:"));
    m_chkLoop->setText(taskEditTr("Loop:"));
    m_rbStopTime->setText(taskEditTr("Stop time:"));
    m_rbStopRecord->setText(taskEditTr("Stop recording manually"));
    if (QZVBaseButton* ok = getPolicyBtn(Ok))
        ok->setText(taskEditTr("OK"));
    if (QZVBaseButton* cancel = getPolicyBtn(Cancel))
        cancel->setText(taskEditTr("Cancel"));
}

void QTaskEditDialog::resetControlLocation()
{
    QZVStandardDialog::resetControlLocation();
    // A layout can be asked for before setupUi() has run; this one pointer is tested for all the
    // controls.
    if (!m_editName)
        return;
    // The positions form a chain: a field is placed from the bottom of the one above, and its
    // label is centred on it. With fields 22 high the name field ends at 81, the screen row starts
    // at 141 and the audio row at 162 + 12 = 174. Moving the first field moves the rest down with
    // it.
    m_editName->move(183, 60);
    centreOn(m_labName, m_editName, 78);
    m_labSettings->move(48, bottomOf(m_editName) + 30);
    m_cmbScreen->move(183, bottomOf(m_editName) + 60);
    centreOn(m_cmbDispaly, m_cmbScreen, m_cmbScreen->x() + m_cmbScreen->width() + 20);
    centreOn(m_chkScreen, m_cmbScreen, 78);
    m_cmbAudio->move(183, bottomOf(m_cmbScreen) + 12);
    centreOn(m_chkAuido, m_cmbAudio, 78);
    m_cmbWebcam->move(183, bottomOf(m_cmbAudio) + 12);
    centreOn(m_chkWebcam, m_cmbWebcam, 78);
    m_labStartRecord->move(48, bottomOf(m_cmbWebcam) + 30);
    m_timeEditStart->move(183, bottomOf(m_cmbWebcam) + 60);
    centreOn(m_labStartTime, m_timeEditStart, 78);
    m_cmbRepeat->move(183, bottomOf(m_timeEditStart) + 12);
    centreOn(m_labRepeat, m_cmbRepeat, 78);
    m_labEndRecord->move(48, bottomOf(m_cmbRepeat) + 30);
    m_timeEditDuration->move(183, bottomOf(m_cmbRepeat) + 60);
    centreOn(m_rbDuration, m_timeEditDuration, 78);
    // Placed from the right: with the repeat list at 183 and 220 wide, a 60 wide box starts at 183
    // + 220 - 1 - 60 = 342, which lines up the right edges. The loop check box is then put to its
    // left.
    centreOn(m_spLoop, m_timeEditDuration, m_cmbRepeat->x() + m_cmbRepeat->width() - 1 - m_spLoop->width());
    centreOn(m_chkLoop, m_spLoop, m_spLoop->x() - m_chkLoop->width() + 5);
    m_timeEditStop->move(183, bottomOf(m_timeEditDuration) + 12);
    centreOn(m_rbStopTime, m_timeEditStop, 78);
    // This choice has no field to be centred on. 23 is the 12 pixel gap plus half of a 22 high
    // field, so the button sits where such a row would have its middle.
    m_rbStopRecord->move(78, bottomOf(m_timeEditStop) + 23 - m_rbStopTime->height() / 2);
    m_cmbComplete->move(183, bottomOf(m_timeEditStop) + 60);
    centreOn(m_labComplete, m_cmbComplete, 48);
    m_labTip->move(48, bottomOf(m_cmbComplete) + 30);
}

// The bits are those setTaskInfo tests in nc_record_type: screen 1, audio 2, webcam 4. Screen and
// webcam together give 5.
int QTaskEditDialog::recordMask() const
{
    return (m_chkScreen->isChecked() ? 1 : 0) + (m_chkAuido->isChecked() ? 2 : 0) +
           (m_chkWebcam->isChecked() ? 4 : 0);
}

// Enables the lists of the chosen sources, and OK as long as there is at least one. It leaves the
// ticks alone, so a caller sets the check boxes itself.
void QTaskEditDialog::OnRecordTypesChange(QFlags<TaskRecordType> types)
{
    const int mask = int(types);
    m_cmbScreen->setEnabled(mask & 1);
    m_cmbDispaly->setEnabled(mask & 1);
    m_cmbAudio->setEnabled(mask & 2);
    m_cmbWebcam->setEnabled(mask & 4);
    if (QZVBaseButton* ok = getPolicyBtn(Ok))
        ok->setEnabled(mask != 0);
}

// The flag of the clicked box is ignored, because the lists and OK depend on all three boxes.
void QTaskEditDialog::OnCheckRecoedChange(bool) { OnRecordTypesChange(QFlags<TaskRecordType>(recordMask())); }

void QTaskEditDialog::OnStopTypeChange(int id)
{
    m_timeEditDuration->setEnabled(id == 0);
    m_chkLoop->setEnabled(id == 0);
    // Needs both the duration mode and a ticked loop box, so going to another mode and back
    // restores the right state.
    m_spLoop->setEnabled(id == 0 && m_chkLoop->isChecked());
    m_timeEditStop->setEnabled(id == 1);
    // An action on completion can be chosen for the two timed modes and not for a manual stop.
    m_cmbComplete->setEnabled(id != 2);
}

// The stop type needs no test: OnStopTypeChange disables the loop box outside duration mode, so no
// click comes from there.
void QTaskEditDialog::OnClickedLoop(bool bClick) { m_spLoop->setEnabled(bClick); }

// Without repeat days the task runs once and needs a date; with them the time of day is enough.
void QTaskEditDialog::OnCmbRepeatFinish() { setUseEidtDate(m_cmbRepeat->getSelectItemCount() == 0); }

void QTaskEditDialog::setUseEidtDate(bool useDate)
{
    const QString format = useDate ? "yyyy-MM-dd hh:mm:ss" : "hh:mm:ss";
    m_timeEditStart->setDisplayFormat(format);
    m_timeEditStop->setDisplayFormat(format);
    // The stop's minimum depends on the repeat days as well, so it is worked out again although
    // the start has not changed.
    OnStartTimeChanged(m_timeEditStart->dateTime());
}

void QTaskEditDialog::OnStartTimeChanged(QDateTime datetime)
{
    if (int(m_cmbRepeat->weekTypes()) != 0) {
        // A weekly stop at or before the start's time of day ends on the
        // following day, so every time of day is a valid stop.
        m_timeEditStop->clearMinimumDateTime();
        return;
    }
    // The first whole minute after the start, as a date-time so that a start
    // late in the evening cannot wrap the minimum back to the same morning.
    const QTime t = datetime.time();
    // The seconds are dropped before the minute is added: 22:15:40 gives 22:16:00, and 23:59:30
    // gives 00:00:00 on the next day.
    const QDateTime minimum = QDateTime(datetime.date(), QTime(t.hour(), t.minute()), datetime.timeSpec()).addSecs(60);
    // The editor raises a value that lies below its new minimum, so moving the start later can
    // move the stop too.
    m_timeEditStop->setMinimumDateTime(minimum);
}

void QTaskEditDialog::refreshScreenInfo()
{
    if (!m_monitors)
        return;
    // Both are read before clear() wipes them.
    const int oldRow = m_cmbDispaly->currentIndex();
    const QString oldText = m_cmbDispaly->currentText();
    // Clearing and refilling changes the current row, and OnCmbDisplayChnage would then throw away
    // the chosen region.
    m_cmbDispaly->blockSignals(true);
    m_cmbDispaly->clear();
    int sameName = -1, mainRow = -1;
    for (MonitorEntry* m : m_monitors->GetMonitorsInfo()) {
        if (!m)
            continue;
        // The geometry is stored with the row, where getCurDispalyRect() reads it.
        m_cmbDispaly->addItem(m->name, m->geometry);
        const int row = m_cmbDispaly->count() - 1;
        if (sameName < 0 && !oldText.isEmpty() && m->name == oldText)
            sameName = row;
        if (mainRow < 0 && m->main)
            mainRow = row;
    }
    // The order of preference is the same name, the same row number, the main monitor, the first
    // row. If B in row 1 is gone and the list is now A, C, then C is selected. On the first fill
    // there is no old row, so the main monitor is taken. With no monitors the row stays -1.
    int row = -1;
    if (sameName >= 0)
        row = sameName;
    else if (oldRow >= 0 && oldRow < m_cmbDispaly->count())
        row = oldRow;
    else if (mainRow >= 0)
        row = mainRow;
    else if (m_cmbDispaly->count() > 0)
        row = 0;
    m_cmbDispaly->setCurrentIndex(row);
    m_cmbDispaly->blockSignals(false);
}

// Rebuilds the camera list and picks a row: the one equal to defaultCamera if that is given,
// otherwise the one whose id is selectId. If neither is found the first row is taken.
void QTaskEditDialog::fillCameras(const QList<CameraInfo>& list, const QString& selectId,
                                  const CameraInfo* defaultCamera)
{
    m_cmbWebcam->clear();
    int chosen = -1;
    for (const CameraInfo& cam : list) {
        m_cmbWebcam->addItem(cam.GetName(), cam.GetID());
        const int row = m_cmbWebcam->count() - 1;
        if (chosen < 0 && ((defaultCamera && cam == *defaultCamera) || (!defaultCamera && cam.GetID() == selectId)))
            chosen = row;
    }
    if (chosen < 0 && m_cmbWebcam->count() > 0)
        chosen = 0;
    m_cmbWebcam->setCurrentIndex(chosen);
    // Without a camera the webcam cannot stay ticked. When one comes back only the check box is
    // enabled here; the list follows the tick through OnCheckRecoedChange.
    if (m_cmbWebcam->count() == 0) {
        m_chkWebcam->setChecked(false);
        m_cmbWebcam->setEnabled(false);
    }
    m_chkWebcam->setEnabled(m_cmbWebcam->count() > 0);
}

void QTaskEditDialog::refreshDeviceInfo()
{
    refreshScreenInfo();
    const CameraInfo def = QZVCameraManager::GetDefaultCameraInfo();
    fillCameras(QZVCameraManager::GetCamerasInfo(true), QString(), &def);
}

void QTaskEditDialog::OnCameraListChanged(QList<CameraInfo> list)
{
    // The id is read before fillCameras() clears the list. With nothing selected the default
    // camera's id takes its place.
    QString previous = m_cmbWebcam->currentIndex() >= 0 ? m_cmbWebcam->currentData().toString() : QString();
    if (previous.isEmpty())
        previous = QZVCameraManager::GetDefaultCameraInfo().GetID();
    // The null default makes fillCameras() match by id, which keeps the user's choice when other
    // cameras come or go.
    fillCameras(list, previous, nullptr);
}

void QTaskEditDialog::setTaskInfo(const QRecordTaskInfo& task, bool checkTitle)
{
    // When false, OnBtnOk does not look for the title among the existing ones, where a task
    // already in the list would find its own.
    m_checkTitle = checkTitle;
    m_editName->setText(task.sc_task_title);

    const int type = task.nc_record_type;
    m_chkScreen->setChecked(type & 1);
    m_chkAuido->setChecked(type & 2);
    m_chkWebcam->setChecked(type & 4);
    // setChecked() does not emit clicked, so the lists and OK have to be brought into line here.
    OnRecordTypesChange(QFlags<TaskRecordType>(type));

    if (!task.sc_screen_dispaly.isEmpty()) {
        const int row = m_cmbDispaly->findText(task.sc_screen_dispaly);
        // If the task's display is not in the list, the present selection stays.
        if (row >= 0) {
            m_cmbDispaly->blockSignals(true);
            m_cmbDispaly->setCurrentIndex(row);
            m_cmbDispaly->blockSignals(false);
        }
    }
    setRecordRect(task.rtc_screen_rect);
    m_cmbAudio->setCurrentIndex(task.nc_record_audio);
    if (!task.sc_recotd_webcam_name.isEmpty()) {
        const int row = m_cmbWebcam->findText(task.sc_recotd_webcam_name);
        if (row >= 0)
            m_cmbWebcam->setCurrentIndex(row);
    }

    // The repeat days first, so the stop's minimum follows the task's kind.
    m_cmbRepeat->setWeekTypes(QZVTaskTriggerTypes(task.RepeatType));
    // A minimum left from an earlier start could raise the stop set below. Setting the start then
    // puts the new minimum in place, through OnStartTimeChanged, before the stop is entered.
    m_timeEditStop->clearMinimumDateTime();
    m_timeEditStart->setDateTime(QDateTime::fromMSecsSinceEpoch(task.StartTime, Qt::LocalTime));
    m_timeEditStop->setDateTime(QDateTime::fromMSecsSinceEpoch(task.llc_stopTime, Qt::LocalTime));
    m_timeEditDuration->setTime(QIAnyUtil::MsecConvertToTime(task.llc_duration));
    // Sets the minimum once more, which covers a start equal to the one already shown, for which
    // no change signal is sent.
    setUseEidtDate(task.RepeatType == 0);

    // For an unknown stop type button() returns null and the checked button stays as it was.
    if (QAbstractButton* rb = m_stopGroup->button(task.nc_stop_type))
        rb->setChecked(true);
    OnStopTypeChange(task.nc_stop_type);

    // The record counts the runs after the first, the box counts all of them: a stored 0 shows as
    // 1 and a stored 4 as 5. getTaskInfo takes the 1 off again.
    m_spLoop->setValue(task.nc_duration_loop + 1);
    m_spLoop->setEnabled(task.bc_use_loop);
    m_chkLoop->setChecked(task.bc_use_loop);
    m_cmbComplete->setCurrentIndex(task.nc_completion_type);
}

// Writes only the fields that have a control here. Others, such as Name, ExecPath and Arguments,
// keep their values, so an existing record can be passed in.
void QTaskEditDialog::getTaskInfo(QRecordTaskInfo& task)
{
    task.sc_task_title = m_editName->text();
    task.nc_record_type = recordMask();
    // An invalid rectangle stands for the full screen, which is how setRecordRect() reads it back.
    task.rtc_screen_rect = m_recordRect;
    task.sc_screen_dispaly = m_cmbDispaly->currentText();
    task.sc_recotd_webcam_name = m_cmbWebcam->currentText();
    task.sc_recotd_webcam_id = m_cmbWebcam->currentIndex() >= 0 ? m_cmbWebcam->currentData().toString() : QString();
    task.nc_record_audio = m_cmbAudio->currentData().toInt();
    task.RepeatType = int(m_cmbRepeat->weekTypes());
    const QDateTime start = m_timeEditStart->dateTime();
    task.StartTime = start.toMSecsSinceEpoch();
    if (task.RepeatType != 0) {
        // The field shows no date for a repeating task, so the start's date is used. A start at
        // 23:30 with a stop at 00:15 first gives a stop on the same morning, which is then moved
        // to the next day: 45 minutes of recording.
        QDateTime stop(start.date(), m_timeEditStop->time(), start.timeSpec());
        // An overnight recording: a stop at or before the start's time of day
        // belongs to the next day, or it would lie before its own start.
        if (stop <= start)
            stop = QDateTime(start.date().addDays(1), m_timeEditStop->time(), start.timeSpec());
        task.llc_stopTime = stop.toMSecsSinceEpoch();
    } else {
        // For a single run the field's own date counts, and its minimum keeps it after the start.
        task.llc_stopTime = m_timeEditStop->dateTime().toMSecsSinceEpoch();
    }
    task.llc_duration = QIAnyUtil::TimeConvertToMs(m_timeEditDuration->time());
    // checkedId() is -1 when no button is checked; the record then keeps its stop type.
    task.nc_stop_type = m_stopGroup->checkedId() < 0 ? task.nc_stop_type : m_stopGroup->checkedId();
    task.nc_duration_loop = m_spLoop->value() - 1;
    task.bc_use_loop = m_chkLoop->isChecked();
    task.nc_completion_type = m_cmbComplete->currentData().toInt();
}

void QTaskEditDialog::showMessage(const QString& text)
{
    QZVMessageBox::ShowMessage(this, text, "Zenvora Screen Recorder", QZVMessageBox::NoIcon,
                               QFlags<QZVMessageBox::ButtonStyle>(9));
}

// The checks run in turn, and the first that fails shows its message and leaves the dialog open.
// The record is not touched here; getTaskInfo has to be called for that.
void QTaskEditDialog::OnBtnOk()
{
    const QString nameMessage = taskEditTr("Task name cannot be empty or the same as the existing task.");
    // Trimmed so that a name made up of spaces counts as empty.
    const QString name = m_editName->text().trimmed();
    if (name.isEmpty()) {
        showMessage(nameMessage);
        return;
    }
    const qint64 duration = QIAnyUtil::TimeConvertToMs(m_timeEditDuration->time());
    // The field works in whole seconds, so this refuses 00:00:00. In the other modes the duration
    // is not checked.
    if (duration <= 999 && m_stopGroup->checkedId() == 0) {
        showMessage(taskEditTr("The time interval should be at least one second."));
        return;
    }
    // Applies to a single run only: a repeating task comes round again, so its start may have
    // passed. A start equal to the present moment is refused as well.
    if (int(m_cmbRepeat->weekTypes()) == 0 && !(QDateTime::currentDateTime() < m_timeEditStart->dateTime())) {
        showMessage(taskEditTr("Start time needs to be in the future."));
        return;
    }
    // Without a manager there is no list to compare with, and the check is skipped.
    if (m_checkTitle && m_manager && m_manager->isExisitTaskTitle(name)) {
        showMessage(nameMessage);
        return;
    }
    // The dialog is accepted first, so receivers of the signal find it already closed with its
    // result set.
    accept();
    emit emitEditFinished();
}

// ---- recorded region ----

void QTaskEditDialog::setRecordRect(QRect rect)
{
    m_recordRect = rect;
    // The fallbacks 0 and 1 are the rows in the order in which initControls() adds them.
    const int full = rowWithUserData(m_cmbScreen, taskEditTr("Full screen"), 0);
    const int custom = rowWithUserData(m_cmbScreen, taskEditTr("Custom region"), 1);
    // A default QRect() is invalid, so it selects the full screen and takes old coordinates off
    // the custom row.
    if (!rect.isValid()) {
        m_cmbScreen->setItemText(custom, taskEditTr("Custom region"));
        m_cmbScreen->setCurrentIndex(full);
        return;
    }
    // The rectangle at 10,20 with right 309 and bottom 219 is shown as x:10,y:20, 300 x 200.
    m_cmbScreen->setItemText(custom, taskEditTr("Custom (x:%1,y:%2, %3 x %4)")
                                         .arg(rect.left())
                                         .arg(rect.top())
                                         .arg(rect.right() - rect.left() + 1)
                                         .arg(rect.bottom() - rect.top() + 1));
    m_cmbScreen->setCurrentIndex(custom);
}

void QTaskEditDialog::OnCmbScreenChange(QString)
{
    // The row data is tested because the visible text of the custom row may hold coordinates.
    // Choosing that row again reopens the picker, since activated fires for the current row too.
    if (m_cmbScreen->currentData(Qt::UserRole).toString() == taskEditTr("Full screen"))
        m_recordRect = QRect();
    else
        OnGetRecordRect();
}

// A region is picked within one display, so a change of display goes back to the full screen.
void QTaskEditDialog::OnCmbDisplayChnage(int)
{
    // Unlike in setRecordRect, -1 reports a missing row, and the list is then left alone.
    const int full = rowWithUserData(m_cmbScreen, taskEditTr("Full screen"), -1);
    if (full >= 0)
        m_cmbScreen->setCurrentIndex(full);
    m_recordRect = QRect();
}

QRect QTaskEditDialog::getCurDispalyRect()
{
    // With no display selected there is no stored geometry, so the current monitor's is used.
    if (m_cmbDispaly->currentText().isEmpty())
        return QGlobalCurrentMonitorInfo::GetGeometry();
    return m_cmbDispaly->currentData(Qt::UserRole).toRect();
}

int QTaskEditDialog::screenNumberForRect(const QRect& rect)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    // The geometry must be exactly equal. For mirrored screens the first one wins, and -1 means
    // that none matches.
    for (int i = 0; i < screens.size(); ++i)
        if (screens[i]->geometry() == rect)
            return i;
    return -1;
}

QPoint QTaskEditDialog::magnifierOffset(const QPoint& point, const QRect& display)
{
    // Puts the picture 18 pixels right of and below the pointer, and flips it to the other side
    // where it would not fit; each axis is decided by itself. On a display whose right edge is
    // 1919, x 1700 gives 1884 and stays right, while x 1800 gives 1984 and flips to -184.
    return QPoint(point.x() + 184 <= display.right() ? 18 : -184, point.y() + 180 <= display.bottom() ? 18 : -180);
}

// Starts the pick and returns no region: the outcome arrives in OnSelectAreaRect or
// OnSelectAreaCancelled.
void QTaskEditDialog::OnGetRecordRect()
{
    if (!m_cropDlg)
        return;
    const QRect d = getCurDispalyRect();
    // The crop window takes the exact place of the display, which is what lets OnRefreshMagnifier
    // turn its positions into desktop ones.
    m_cropDlg->setGeometry(d);
    m_cropDlg->showPointGetRectMode(true);
    m_pickScreen = screenNumberForRect(d);
    m_cropDlg->setHidden(false);
    if (m_magnifier)
        m_magnifier->startPick(m_pickScreen, false);
}

bool QTaskEditDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The magnifier holds the pointer and the keyboard while the region is
    // picked: they are the pick's.
    if (watched == m_magnifier && m_cropDlg && m_cropDlg->takeMagnifierEvent(m_magnifier, event))
        return true;
    return QZVStandardDialog::eventFilter(watched, event);
}

// Kept for the magnifier's caption, which reads it through the stored address.
void QTaskEditDialog::OnSetSelectingRect(QRect rc) { m_selectingRect = rc; }

void QTaskEditDialog::OnRefreshMagnifier(QPoint pt)
{
    if (!m_magnifier)
        return;
    const QRect d = getCurDispalyRect();
    // pt counts from the crop window's corner, which is the display's corner: on a display that
    // starts at x 1920, 100 becomes 2020.
    const QPoint point(pt.x() + d.left(), pt.y() + d.top());
    m_magnifier->setCursorPos(point, false);
    const QPoint offset = magnifierOffset(point, d);
    // The offset is set only when it changes, that is when the picture flips to another side.
    if (offset != m_magnifier->drawPointOffset())
        m_magnifier->setDrawPointOffset(offset.x(), offset.y());
}

// The common end of a pick, also reached on a cancel: it ends the magnifier and the crop window
// before the rectangle is taken over.
void QTaskEditDialog::OnSelectAreaRect(QRect rect)
{
    if (m_magnifier)
        m_magnifier->stopPick(); // hides it and ends its polling and grabs
    if (m_cropDlg) {
        m_cropDlg->hide();
        emit emitShowGui(true);
    }
    setRecordRect(rect);
}

// Sends the old rectangle down the same path, so the magnifier and the crop window are closed here
// too. The user's click had already moved the list to the custom row; if no region was set before,
// the invalid rectangle moves it back to the full screen.
void QTaskEditDialog::OnSelectAreaCancelled()
{
    // Left with Escape: the region stays the one chosen before.
    OnSelectAreaRect(m_recordRect);
}

#include "moc_QTaskEditDialog.cpp"
