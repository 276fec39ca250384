#pragma once

#include <QObject>

class QPauseTimer;
class QRecordTaskInfo;
class QRecordTaskManager;
class ZvTaskTimer;

// Runs the scheduled recordings while the application is open: announces the
// next active task at its start and times the cuts and the end of its recording.
class QRecordTaskCtrl : public QObject
{
    Q_OBJECT
public:
    // At the first arming, a task whose start passed less than this long ago is
    // still announced (the application may have been started late for it).
    static constexpr qint64 CatchUpMs = 60000;

    explicit QRecordTaskCtrl(QObject* parent = nullptr);
    ~QRecordTaskCtrl() override;

    void setTaskManager(QRecordTaskManager* manager);
    void setExecTask(QRecordTaskInfo* task, int limitMs);
    bool haveExecTask() const { return m_bRunning; }

    // For tests and the debug view.
    qulonglong nextStart() const { return m_nextStart; }
    QRecordTaskInfo* waitingTask() const { return m_pWaitTask; }
    qint64 segmentLength() const { return m_segment; }
    int remainingCuts() const { return m_cuts; }

signals:
    void emitExecReciprocal(qulonglong ms);
    void emitHaveValidTask(bool bHave);
    void emitExecTaskInfo(QRecordTaskInfo* task);
    void emitExecTaskCut();
    void emitExecTaskStop();

public slots:
    // While held (the last recording is still being saved) a task that falls due waits;
    // it starts once the hold ends.
    void holdStarts(bool hold);
    void OnRecordStart();
    void OnRecordPause();
    void OnRecordResume();
    void OnRecordEnd();

protected slots:
    void OnWaitExecTimer();
    void OnTaskExecTiemr();
    void OnTaskLimitTimer();
    void refreshWaitExecTask();

private:
    void setIdle();

    QRecordTaskManager* m_pManager = nullptr;
    qulonglong m_nextStart = 0;
    QRecordTaskInfo* m_pWaitTask = nullptr;
    qint64 m_segment = 0;
    int m_cuts = 0;
    ZvTaskTimer* m_pWaitTimer = nullptr;
    QPauseTimer* m_pEndTimer = nullptr;
    QPauseTimer* m_pLimitTimer = nullptr;
    bool m_bRunning = false;
    bool m_bFirstArming = true;
    qulonglong m_lastAnnounced = 0;
    bool m_bHeld = false;
    qulonglong m_heldStart = 0; // the start that fell due while held; 0 when none
};
