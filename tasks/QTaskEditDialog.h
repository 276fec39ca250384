/*
 * Declares the dialog that edits one recording task, together with the set of controls it shows.
 * The dialog inherits the control struct, so its slots reach the controls as their own members;
 * QZVStandardDialog stays the first base because moc expects the QObject side there. A task comes
 * in through setTaskInfo as a const reference and goes out through getTaskInfo into a record the
 * caller supplies. The recording rectangle has its own accessors, setRecordRect and recordRect.
 */
#pragma once

#include "CameraInfo.h"
#include "QZVStandardDialog.h"

#include <QDateTime>
#include <QFlags>
#include <QList>
#include <QRect>

// Forward declarations are enough because this header uses these types only through pointers and
// references; a source file that calls into them needs their full headers.
class QButtonGroup;
class QLabel;
class QMultiMonitorEnumerator;
class QMultiSelectComboBox;
class QRecordCropDlg;
class QRecordTaskInfo;
class QRecordTaskManager;
class QZVCheckBox;
class QZVColorPickerTool;
class QZVComboBox;
class QZVDateTimeEdit;
class QZVLineEdit;
class QZVRadioButton;
class QZVSpinBox;

// The values are single bits so that QFlags can combine them: screen with audio is 1 | 2 = 3, and
// all three give 7. A further kind would need the next free bit, 8.
enum TaskRecordType { TaskRecordScreen = 1, TaskRecordAudio = 2, TaskRecordWebcam = 4 };

namespace Ui {
// The editor's controls, built in code under their object names.
class QTaskEditDialog
{
public:
    // The pointers below start out null, so no control may be touched before it has been created
    // and assigned.
    void setupUi(QWidget* dialog);

    QLabel* m_labName = nullptr;
    QZVLineEdit* m_editName = nullptr;
    QLabel* m_labSettings = nullptr;
    QZVCheckBox* m_chkScreen = nullptr;
    QZVComboBox* m_cmbScreen = nullptr;
    QZVComboBox* m_cmbDispaly = nullptr;
    QZVCheckBox* m_chkAuido = nullptr;
    QZVComboBox* m_cmbAudio = nullptr;
    QZVCheckBox* m_chkWebcam = nullptr;
    QZVComboBox* m_cmbWebcam = nullptr;
    QLabel* m_labStartRecord = nullptr;
    QLabel* m_labStartTime = nullptr;
    QZVDateTimeEdit* m_timeEditStart = nullptr;
    QLabel* m_labRepeat = nullptr;
    QMultiSelectComboBox* m_cmbRepeat = nullptr;
    QLabel* m_labEndRecord = nullptr;
    QZVRadioButton* m_rbDuration = nullptr;
    QZVDateTimeEdit* m_timeEditDuration = nullptr;
    QZVCheckBox* m_chkLoop = nullptr;
    QZVSpinBox* m_spLoop = nullptr;
    QZVRadioButton* m_rbStopTime = nullptr;
    QZVDateTimeEdit* m_timeEditStop = nullptr;
    QZVRadioButton* m_rbStopRecord = nullptr;
    QLabel* m_labComplete = nullptr;
    QZVComboBox* m_cmbComplete = nullptr;
    QLabel* m_labTip = nullptr;
};
} // namespace Ui

// Editor of one scheduled recording: what is recorded, when it starts, how it
// ends and what follows. It writes into a task only through getTaskInfo.
class QTaskEditDialog : public QZVStandardDialog, public Ui::QTaskEditDialog
{
    Q_OBJECT
public:
    explicit QTaskEditDialog(QWidget* parent = nullptr);
    ~QTaskEditDialog() override;

    // Stores the pointer and nothing more: m_manager is null until this is called, and a second
    // call replaces the pointer without deleting the earlier manager.
    void setTaskManager(QRecordTaskManager* manager) { m_manager = manager; }
    void setTaskInfo(const QRecordTaskInfo& task, bool checkTitle);
    void getTaskInfo(QRecordTaskInfo& task);
    void setUseEidtDate(bool useDate);
    void OnRecordTypesChange(QFlags<TaskRecordType> types);

    void setRecordRect(QRect rect);
    // Returns a copy; until a rectangle is assigned it is a default QRect, which is null with
    // width and height 0.
    QRect recordRect() const { return m_recordRect; }
    QRect getCurDispalyRect();
    // This and magnifier() hand out the stored pointers as they are, so a caller gets null until
    // the objects exist.
    QRecordCropDlg* regionWindow() const { return m_cropDlg; }
    QZVColorPickerTool* magnifier() const { return m_magnifier; }
    QZVBaseButton* okButton() const;
    // The screen number the last region pick gave the magnifier.
    int lastPickScreen() const { return m_pickScreen; }

    // Index among the desktop's screens whose geometry is exactly `rect`, or -1.
    static int screenNumberForRect(const QRect& rect);
    // Magnifier panel offset for a pick point on the display `display`.
    static QPoint magnifierOffset(const QPoint& point, const QRect& display);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void retranslateUi() override;
    void resetControlLocation() override;

public slots:
    void refreshDeviceInfo();
    void refreshScreenInfo();
    void OnGetRecordRect();

signals:
    void emitShowGui(bool bShow);
    void emitEditFinished();

protected slots:
    void OnBtnOk();
    void OnCheckRecoedChange(bool);
    void OnStopTypeChange(int id);
    void OnClickedLoop(bool bClick);
    void OnStartTimeChanged(QDateTime datetime);
    void OnCmbRepeatFinish();
    void OnCameraListChanged(QList<CameraInfo> list);
    void OnCmbScreenChange(QString text);
    void OnCmbDisplayChnage(int index);
    void OnSelectAreaRect(QRect rect);
    void OnSelectAreaCancelled();
    void OnSetSelectingRect(QRect rc);
    void OnRefreshMagnifier(QPoint pt);

private:
    void initControls();
    void initRegionPick();
    void fillCameras(const QList<CameraInfo>& list, const QString& selectId, const CameraInfo* defaultCamera);
    void showMessage(const QString& text);
    int recordMask() const;

    // QButtonGroup reports buttons by id, and those added without an explicit id get negative ones
    // from -2 down.
    QButtonGroup* m_stopGroup = nullptr;
    QRect m_recordRect;
    QRect m_selectingRect;
    QRecordCropDlg* m_cropDlg = nullptr;
    QZVColorPickerTool* m_magnifier = nullptr;
    QMultiMonitorEnumerator* m_monitors = nullptr;
    QRecordTaskManager* m_manager = nullptr;
    bool m_checkTitle = true;
    // Starts at -1, the value screenNumberForRect also uses for no matching screen.
    int m_pickScreen = -1;
};
