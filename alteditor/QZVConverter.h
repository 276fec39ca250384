/*
 * Declares a four-call control interface for conversions and the QThread classes behind it: one
 * runs a single job, and one derived from it runs a merge. Stopping an engine handle has its own
 * small thread classes, and the virtual creageStopThread() lets each converter supply the kind it
 * needs. run() executes on the worker thread while slots can run on another, so the stop, opening
 * and process-state fields are atomic. State, progress and the end of the thread are reported as
 * signals.
 */
#pragma once

#include "kxcodec.h"

#include <QString>
#include <QThread>

#include <atomic>

class QBaseConvertController;

// Not a QObject, so a QThread subclass can inherit it as a second base without having two QObject
// parents.
class IBaseConverter
{
public:
    virtual bool startConvert(QBaseConvertController* controller) = 0;
    virtual bool stopConvert(bool bWaitThread) = 0;
    virtual bool pauseConvert() = 0;
    virtual bool continueConvert() = 0;
    virtual ~IBaseConverter() = default;
};

// Stops an engine converter or merger off the calling thread.
class QZVBaseStopThread : public QThread
{
    Q_OBJECT
public:
    explicit QZVBaseStopThread(QObject* parent = nullptr) : QThread(parent) {}
    ~QZVBaseStopThread() override;
    virtual bool startExecute(void* handle);
    virtual bool stopExecute();

signals:
    void emitStopFinished();

protected:
    // Untyped so that one base can hold either a converter or a merger handle. The compiler cannot
    // check the match, so the handle given must suit the subclass.
    void* m_handle = nullptr;
};

class QZVConvertStopObject : public QZVBaseStopThread
{
    Q_OBJECT
public:
    using QZVBaseStopThread::QZVBaseStopThread;

protected:
    void run() override;
};

class QZVMergerStopObject : public QZVBaseStopThread
{
    Q_OBJECT
public:
    using QZVBaseStopThread::QZVBaseStopThread;

protected:
    void run() override;
};

// Runs one job of a convert controller on a worker thread: builds the
// configuration, opens (with fallback formats when asked to ensure success),
// starts, polls and reports states 0, 1, 2, 5 (8 paused) and finally
// 3 stopped, 4 done or 6 failed; progress in ten-thousandths.
class QZVConverter : public QThread, public IBaseConverter
{
    Q_OBJECT
public:
    explicit QZVConverter(QObject* parent = nullptr);
    ~QZVConverter() override;

    // Writes a plain bool, so call it before the worker starts, not during a job.
    virtual void setEnsureSuccess(bool on) { m_bEnsureSuccess = on; }
    virtual int convertProcessState() { return m_nProcessState; }
    virtual bool openConverter(void* config, QString format);
    virtual QZVBaseStopThread* getStopThread();
    virtual QZVBaseStopThread* creageStopThread();

    static bool IsHighCpuEncID(unsigned int id) { return id == 0x48323635u; }
    // Bounds the engine converters that run at once by the job size.
    static void setStartConvertMaxInfo(int a, int b, int c, bool unused);
    static void setAllFinishRestore();

signals:
    void emitConvertState(int state);
    void emitConvertProgress(uint nProgress);
    void emitThreadFinish();

public slots:
    bool startConvert(QBaseConvertController* controller) override;
    bool stopConvert(bool bWaitThread) override;
    // Lets a signal without arguments be connected. It calls the virtual one-argument form, so a
    // subclass's version runs, with waiting turned on.
    bool stopConvert() { return stopConvert(true); }
    bool pauseConvert() override;
    bool continueConvert() override;
    virtual int convertState() { return m_nConvertState; }

protected slots:
    virtual void changeState(int convertState);
    virtual void convertFinished();
    virtual void stopThreadFinish();

protected:
    void run() override;
    void waitForStopThread();
    void sendProgress(uint64_t current, uint64_t total, unsigned& lastSent);

    QBaseConvertController* m_pController = nullptr;
    std::atomic<bool> m_bStopRequested {false};
    // Not atomic, unlike m_nProcessState, so keep its reads and writes on one thread.
    int m_nConvertState = 0;
    std::atomic<int> m_nProcessState {0};
    std::atomic<bool> m_bStopThreadBusy {false};
    bool m_bEnsureSuccess = false;
    KXCodecConverterHandle m_pConverter = nullptr;
    std::atomic<bool> m_bOpening {false};
    QZVBaseStopThread* m_pStopThread = nullptr;

private:
    bool copyOnlyJob();
    bool startWithRetries(void* config, const QString& format, long long start, long long duration);
};

// Joins the sources of several controllers into one output with the engine merger.
class QZVMergeConverter : public QZVConverter
{
    Q_OBJECT
public:
    explicit QZVMergeConverter(QObject* parent = nullptr);
    ~QZVMergeConverter() override;

    QZVBaseStopThread* creageStopThread() override;

public slots:
    bool startConvert(QBaseConvertController* controller) override;
    virtual bool addMergerTask(QBaseConvertController* controller);
    bool stopConvert(bool bWaitThread) override;
    // Declaring stopConvert(bool) in this class hides both base overloads, so the short form has
    // to be repeated here.
    bool stopConvert() { return stopConvert(true); }
    bool pauseConvert() override;
    bool continueConvert() override;
    virtual bool finishMerger();

protected slots:
    // Because the slot is virtual, a call or connection made through the base also lands in this
    // empty body, and the base's finishing step is skipped for merges.
    void convertFinished() override {}

protected:
    void run() override;

private:
    KXCodecMergerHandle m_pMerger = nullptr;
};
