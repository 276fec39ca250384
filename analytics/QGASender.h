/*
 * Declares one shared QObject whose slots can be connected straight to the signals of buttons and
 * check boxes. The slots come in three shapes: without an argument, with a value to report, and
 * with a checked flag that decides whether anything is sent. All of them go through the private
 * send().
 */
#pragma once

#include <QObject>
#include <QString>

// The slot object the windows report usage events through. Each slot sends
// one fixed event id; the ids are the contract with the event table.
class QGASender : public QObject
{
    Q_OBJECT
public:
    // Creates the object on the first call and returns the same one until ReleaseGASender. The
    // class keeps ownership, so callers must not delete it.
    static QGASender* GASenderObject();
    // Pointers obtained earlier are invalid after this call.
    static void ReleaseGASender();

public slots:
    // Recording group.
    void OnScreenRecord();
    void OnSoundRecord();
    void OnCameraRecord();
    void OnWindowRecord();
    void OnGameRecord();
    void OnRecordAreaFullScreen();
    void OnRecordAreaSelect();
    void OnScreenModeCameraAlign();
    void OnScreenModeCameraSetting();
    void OnCameraModeCameraSetting();
    void OnCameraModeBtnRecord();
    void OnCameraModeMax();
    void OnCameraModeMin();
    void OnCameraModeMaxBtnRecord();
    void OnGameTipsDontShow();
    void OnGameInfo(QString strInfo);

    // Window group.
    void OnWatermarkClick();
    void OnAutostopClick();
    void OnHistoryClick();
    void OnPreferencesClick();
    // Reports idx as text in the event's value.
    void OnScreenrecordingDisplayClick(int idx);
    void OnRecordingPauseClick();
    void OnRecordingCutClick();
    void OnRecordingSnapshotClick();
    void OnRecordingAutostopClick();
    void OnRecordingMinimizeClick();
    void OnWatermarkTextClick();
    void OnWatermarkImageClick();
    void OnAutostopConditionRecordlengthClick();
    void OnAutostopConditionStoptimeClick();
    void OnHistoryTrimClick();
    void OnHistorySnapshotClick();
    void OnPreferencesVideoHighqualityClick();
    void OnPreferencesVideoSmallsizeClick();
    void OnPreferencesVideoCustomizedClick();
    void OnPreferencesVideoCustomizedSetClick();
    void OnTaskscheduler();
    void OnScreenShot();
    void OnScreenShotCopy();
    void OnScreenShotSave();
    void OnScreenShotClose();
    void OnRecordingDraw();
    void OnRecordingDrawPen();
    void OnRecordingDrawHighlight();
    void OnRecordingDrawNumber();
    void OnRecordingDrawText();
    void OnHistoryImageEdit();
    void OnHistoryImageCrop();
    void OnPreferenWebcamProperty();
    void OnPreferenMouseAddSound();
    // This slot and the ones below take the new state of a check box, matching the signature of a
    // toggled(bool) signal.
    void OnPreferencesGenralCountdownClick(bool checked);
    void OnPreferencesGenralBoundaryClick(bool checked);
    void OnPreferencesGenralHidewebcamClick(bool checked);
    void OnPreferencesGenralHidetoolbarClick(bool checked);
    void OnPreferencesGenralExcludetoolbarClick(bool checked);
    void OnPreferencesGenralOpenhistoryClick(bool checked);
    void OnPreferenWebcamKeyColor(bool bCheck);
    void OnPreferenMouseLeftSound(bool bCheck);
    void OnPreferenMouseRightSound(bool bCheck);

private:
    // Constructor and destructor are private so that creation and deletion stay with the two
    // static functions above.
    QGASender();
    ~QGASender() override;

    static void send(int id, const QString& value = QString());
};
