/*
 * Describes what a scheduled recording captures and how it ends: nc_stop_type decides whether
 * llc_duration with its loops, llc_stopTime or the user ends it.
 */
#pragma once

#include "QZVTaskBaseInfo.h"

#include <QRect>
#include <QString>

// One scheduled recording: a task with what to record, how it ends and what
// follows, stored in the task's "Date" element under "COMMON".
class QRecordTaskInfo : public QZVTaskBaseInfo
{
public:
    // Single bits, so they can be combined: 5 is screen and webcam.
    enum RecordTypeBit { RecordScreen = 1, RecordAudio = 2, RecordWebcam = 4 };
    enum StopType { StopAfterDuration = 0, StopAtTime = 1, StopByHand = 2 };
    enum AudioSource { AudioSystem = 0, AudioMicrophone = 1, AudioBoth = 2 };

    QRecordTaskInfo();
    QRecordTaskInfo(const QRecordTaskInfo& other);
    QRecordTaskInfo& operator=(const QRecordTaskInfo& other);
    ~QRecordTaskInfo() override;

    void InitValues() override;
    void BindValues() override;

    static QString repeatToString(QZVTaskTriggerTypes repeat);

    QString sc_task_title;
    int nc_stop_type = StopAtTime;
    int nc_completion_type = 0;
    qint64 llc_duration = 0;
    // A moment in milliseconds since the epoch, like StartTime, not a length.
    qint64 llc_stopTime = 0;
    bool bc_use_loop = false;
    // Rounds after the first, used only when bc_use_loop is set.
    int nc_duration_loop = 0;
    int nc_record_type = 0;
    bool bc_screen_full = true;
    QRect rtc_screen_rect;
    QString sc_screen_dispaly;
    int nc_record_audio = AudioSystem;
    QString sc_recotd_webcam_id;
    QString sc_recotd_webcam_name;

private:
    void copyOwnFields(const QRecordTaskInfo& other);
};
