/*
 * Drives the KXCodec engine through conversions, merges and encodes fed packet by packet.
 * StartConvert prepares a job and starts a worker, whose OnExecute opens the source if that was
 * left to it, then polls the engine and reports through the callback. StartMerger must come before
 * AddMergerTask, which starts or shares the watching worker; StartWithTrack instead polls on the
 * caller's own thread, over tracks added before it. m_state, changed under m_stateLock, says who
 * may use the engine handle; m_bCancel asks the polling loop to leave, and m_stateChanged wakes a
 * stop that waits for it.
 */
#include "CAVConverter.h"

#include "CAVEncodeParam.h"
#include "KXLogFile.h"
#include "ZVConfigManager.h"
#include "kxcodec.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QtGlobal>

#include <algorithm>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// Made by strdup, so the copies are released with free(), not delete.
char* dupConverterPath(const char* s)
{
    return s ? strdup(s) : nullptr;
}

// A font name the engine takes: a leading "@" (vertical face) is dropped.
const char* converterFontName(const std::string& name)
{
    return !name.empty() && name[0] == '@' ? name.c_str() + 1 : name.c_str();
}

// One filled field is enough to make the record count, a cover image without any text included.
bool tagRecordIsEmpty(const VEAudioTagInfo& t)
{
    for (const QByteArray* s : {&t.title, &t.artist, &t.album_artist, &t.composer, &t.album, &t.genre, &t.track,
                                &t.year, &t.date, &t.grouping, &t.comment, &t.disc, &t.copyright, &t.cover_image})
        if (!s->isEmpty())
            return false;
    return true;
}

void logConverterText(const char* text)
{
    KXLog("[UI] %s", text ? text : "");
}

} // namespace

IAVConverter* CreateAVConverter()
{
    return new CAVConverter;
}

void DestroyAVConverter(IAVConverter* converter)
{
    // The destructor stops a job that still polls before anything is released.
    delete static_cast<CAVConverter*>(converter);
}

void IAVConverter::setAudioTag()
{
    // Works on the finished file by its path, so it has to run after the engine handle is closed
    // and before dropJob frees the path and the parameters; pollConverter keeps that order.
    if (!m_pParam || !m_pDstPath)
        return;
    // The parameters' own record when it holds anything, else the tags the
    // engine was given: an export keeps its title, artist and cover.
    const VEAudioTagInfo& tags =
        tagRecordIsEmpty(m_pParam->tagInfo) ? m_pParam->editConfig.audioTagInfo : m_pParam->tagInfo;
    if (tagRecordIsEmpty(tags))
        return;
    // A failure leaves the file as the engine wrote it; the writer logs it.
    ZVConfigManager::setAudioTagInfoSettings(m_pDstPath, tags);
}

CAVConverter::CAVConverter() = default;

CAVConverter::~CAVConverter()
{
    // The order matters: the worker reads the parameters, the paths and the engine handles, so it
    // is stopped and joined before any of them goes. StopConvert can return from its probing
    // branch with the worker still finishing, which is why ReleaseThread follows it here.
    StopConvert();
    ReleaseThread();
    ReleaseAllTracks();
    ReleaseCovertert();
    free(m_pSrcPath);
    free(m_pDstPath);
    m_pSrcPath = m_pDstPath = nullptr;
}

// Takes no lock, so it may run only when no worker is left; both callers stop and join first. Each
// handle is set to null after its release, which makes a second call harmless.
void CAVConverter::ReleaseCovertert()
{
    if (m_hConverter)
        KXCodec_ConverterRelease(m_hConverter);
    m_hConverter = nullptr;
    if (m_hMerger)
        KXCodec_MergerRelease(m_hMerger);
    m_hMerger = nullptr;
    if (m_hConfig)
        KXCodec_ConfigRelease(m_hConfig);
    m_hConfig = nullptr;
    delete m_pParam;
    m_pParam = nullptr;
}

std::string CAVConverter::LastError() const
{
    // The worker may store a new error while another thread asks for it, so a copy is made under
    // the lock.
    std::lock_guard<std::mutex> lock(m_errorLock);
    return m_lastError;
}

void CAVConverter::keepEngineError(const char* text)
{
    std::lock_guard<std::mutex> lock(m_errorLock);
    m_lastError = text ? text : "";
}

void CAVConverter::send(unsigned int value, convertState state)
{
    if (m_callback)
        m_callback(value, m_pUser, state);
}

// Clears the callback along with the job, so the last report must have been sent before. The paths
// are set to null because StartConvert and the destructor free them again.
void CAVConverter::dropJob()
{
    m_pUser = nullptr;
    m_callback = nullptr;
    delete m_pParam;
    m_pParam = nullptr;
    free(m_pSrcPath);
    free(m_pDstPath);
    m_pSrcPath = m_pDstPath = nullptr;
}

// The handle is taken out of the member under the lock and closed outside it. StopConvert takes it
// the same way, so whichever comes second finds null and the engine never sees a double release.
// The slow engine calls do not hold up a thread that only wants the state.
void CAVConverter::releaseEngineHandle()
{
    void* h = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        h = m_hConverter;
        m_hConverter = nullptr;
    }
    if (h) {
        KXCodec_ConverterClose(h);
        KXCodec_ConverterRelease(h);
    }
}

bool CAVConverter::StartConvert(const char* source, const char* destination, CAVEncodeParam* param, void* user,
                                ConvertCallback callback, bool asyncOpen)
{
    // Checked before anything else, so that a call with bad arguments leaves a running job alone.
    if (!source || !destination || !param)
        return false;
    // One job at a time: an earlier one is stopped and its worker joined.
    StopConvert();
    // Needed although StopConvert has its own: a stop during the chapter probe returns before the
    // worker has ended, and that worker still uses the converter released next.
    ReleaseThread();
    ReleaseCovertert();

    m_bAsyncOpen = asyncOpen;
    m_bPartial = false;
    keepEngineError(nullptr);
    void* h = param->bTagsOnly ? KXCodec_ConverterCreateS(-1) : KXCodec_ConverterCreate(-1);
    if (!h)
        return false;
    // Kept even when a later step fails; the next StartConvert, StopConvert or the destructor
    // releases it.
    m_hConverter = h;
    m_pUser = user;
    m_callback = callback;

    m_hConfig = KXCodec_ConfigCreate();
    if (m_hConfig) {
        SetConvertConfig(m_hConfig, param);
        ZVConfigManager::setAudioSettings(m_hConfig, param->editConfig.audioSettings);
        ZVConfigManager::setAudioTagInfoSettings(m_hConfig, param->editConfig.audioTagInfo);
        const VideoEncParam& v = param->VideoParam;
        const AudioEncParam& a = param->AudioParam;
        std::printf("video: 0x%0x, %u*%u, %u fps, %u kbps %u\nAudio: 0x%0x, %u Hz, %u bps, %u\n",
                    unsigned(v.nFormatID), v.nWith, v.nHeight, v.nFrameRate, v.nBitRate, unsigned(v.nQuality),
                    unsigned(a.nFormatID), a.nSampleRate, a.nBitRate, a.nChannels);
    }

    // The worker goes on reading the parameters and both paths after this call has returned, so
    // the job keeps its own copies.
    m_pParam = new CAVEncodeParam(*param);
    free(m_pSrcPath);
    free(m_pDstPath);
    m_pSrcPath = dupConverterPath(source);
    m_pDstPath = dupConverterPath(destination);
    const char* container = m_pParam->pFormatName ? m_pParam->pFormatName : "";

    if (asyncOpen) {
        m_bMergerMode = false;
        // An earlier StopConvert leaves the flag raised; without this the new worker would take
        // itself for cancelled at once.
        m_bCancel = false;
        {
            std::lock_guard<std::mutex> lock(m_stateLock);
            // Set before the thread starts, so that a StopConvert right after this call finds a
            // job to stop. If the thread cannot start, the state goes back to Idle, or a later
            // stop would wait for a worker that does not exist.
            m_state = WorkerState::Probing;
        }
        if (StartThread())
            return true;
        std::lock_guard<std::mutex> lock(m_stateLock);
        m_state = WorkerState::Idle;
        return false;
    }

    const int opened = m_pParam->bDVDSource
                           ? KXCodec_ConverterOpenDVD(h, m_pSrcPath, m_pDstPath, container, m_hConfig)
                           : KXCodec_ConverterOpenFile(h, m_pSrcPath, m_pDstPath, container, m_hConfig);
    int started = 0;
    if (opened == 1) {
        KXCodec_ConverterSetTimeRange(h, m_pParam->nTimeRangeStart, m_pParam->nTimeRangeLength);
        started = KXCodec_ConverterStart(h);
        KXLog("StartConvert------+++%d", started);
    } else {
        KXLog("[UI] Converter_Open-----false----");
    }
    // Only the opening takes the configuration, so it goes whether or not the job started. With
    // asyncOpen the worker does the same after its own opening.
    KXCodec_ConfigRelease(m_hConfig);
    m_hConfig = nullptr;
    m_bCancel = false;
    if (started != 1) {
        // The text is fetched while the handle is still there; the caller reads it through
        // LastError after the false result.
        keepEngineError(KXCodec_ConverterGetError(h));
        return false;
    }
    m_bMergerMode = false;
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        // The source is open and running already, so the worker skips the probing and opening
        // states and goes straight to polling.
        m_state = WorkerState::Polling;
    }
    if (StartThread())
        return true;
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_state = WorkerState::Idle;
    return false;
}

// Stops the job in the way its state needs, and in the polling state returns only after the worker
// has sent its cancelled report. The callback runs on the worker, so it must not call this: the
// wait would be for its own thread. With no job running it only clears what is left over.
void CAVConverter::StopConvert()
{
    std::unique_lock<std::mutex> lock(m_stateLock);
    switch (m_state) {
    case WorkerState::Probing:
        // The chapter probe gives up through the global open abort; the
        // worker then reports (100, cancelled) on its own.
        m_bCancel = true;
        lock.unlock();
        KXCodec_UtilSetAbortOpen(1);
        lock.lock();
        // The worker leaves Probing once SetChapter returns, whether the probe was aborted or had
        // just finished. It sees m_bCancel next and skips the opening.
        m_stateChanged.wait(lock, [this] { return m_state != WorkerState::Probing; });
        lock.unlock();
        // The abort is global, so it is lowered again as soon as the probe is over; left raised,
        // it would reach later openings too.
        KXCodec_UtilSetAbortOpen(0);
        return;
    case WorkerState::Opening: {
        m_bCancel = true;
        void* h = m_hConverter;
        lock.unlock();
        // Aborts this converter only. There is no wait for a state change here: the ReleaseThread
        // below waits for the worker's end.
        KXCodec_ConverterSetAbort(h, 1);
        break;
    }
    case WorkerState::Polling: {
        m_bCancel = true;
        void* h = m_hConverter;
        lock.unlock();
        // A watched merge has no converter; its worker needs only the flag.
        if (h && KXCodec_ConverterStop(h) == 0)
            std::printf("stop convert failed! \r");
        // The worker sends (0, cancelled) and leaves the loop.
        lock.lock();
        // pollConverter leaves Polling only after its cancelled report, so the callback and user
        // pointer cleared at the end of this function are no longer needed by then.
        m_stateChanged.wait(lock, [this] { return m_state != WorkerState::Polling; });
        lock.unlock();
        break;
    }
    case WorkerState::Idle:
    case WorkerState::Ending:
        lock.unlock();
        break;
    }
    // No worker uses the handle from here on.
    ReleaseThread();
    void* h = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        // Null when the worker has released the handle itself, after a failure or a normal end;
        // then there is nothing left to close.
        h = m_hConverter;
        m_hConverter = nullptr;
        m_state = WorkerState::Idle;
    }
    if (m_hConfig) {
        KXCodec_ConfigRelease(m_hConfig);
        m_hConfig = nullptr;
    }
    if (h) {
        KXCodec_ConverterClose(h);
        KXCodec_ConverterRelease(h);
    }
    m_pUser = nullptr;
    m_callback = nullptr;
}

// Copies the source's chapters into the configuration, cut to the time range and scaled by the
// speed. With a range from 60 of length 100 (S 60, E 160) and a speed of 200, a chapter from 50 to
// 90 starts before the range: offset 0, length 90 - 60 = 30, stored as 0 and 15. One from 150 to
// 190 gets offset 90 and length 160 - 150 = 10, stored as 45 and 5.
void CAVConverter::SetChapter(void* config, CAVEncodeParam* param)
{
    if (!param)
        return;
    m_hChapterInfo = KXCodec_InfoCreate(-1);
    if (!m_hChapterInfo)
        return;
    int opened = 0;
    if (param->bDVDSource) {
        opened = KXCodec_InfoOpenDVD(m_hChapterInfo, m_pSrcPath);
        KXCodec_InfoSetProgrIndex(m_hChapterInfo, int(param->nProgramIndex));
    } else {
        opened = KXCodec_InfoOpen(m_hChapterInfo, m_pSrcPath);
    }
    // Asked before the result of the opening, since a stop makes the opening fail on purpose and
    // that is no error.
    if (m_bCancel) {
        KXLog("[UI] Info_Open-----stop");
    } else if (opened == 1) {
        const int n = KXCodec_InfoGetChapterCount(m_hChapterInfo);
        // A speed of 0 would divide by zero: it counts as normal speed.
        uint64_t scale = param->bTagsOnly ? 100 : param->nSpeed;
        if (scale == 0)
            scale = 100;
        const uint64_t S = param->nTimeRangeStart;
        // A range length of 0 means up to the end of the source; E is then 0 and no chapter is cut
        // at its end.
        const uint64_t E = param->nTimeRangeLength ? S + param->nTimeRangeLength : 0;
        for (int i = 0; i < n; ++i) {
            const uint64_t cs = KXCodec_InfoGetChapterStartTime(m_hChapterInfo, uint32_t(i));
            const uint64_t cd = KXCodec_InfoGetChapterDuration(m_hChapterInfo, uint32_t(i));
            const char* title = KXCodec_InfoGetChapterTitle(m_hChapterInfo, uint32_t(i));
            const QByteArray name = title ? QByteArray(title) : QByteArray("Chapter ") + QByteArray::number(i + 1);
            const uint64_t ce = cs + cd;
            uint64_t offset = 0, length = 0;
            if (cs >= S) {
                offset = cs - S;
                if (E == 0) {
                    length = cd;
                } else {
                    if (cs > E)
                        continue;
                    length = ce > E ? E - cs : cd;
                }
            } else {
                if (ce < S)
                    continue;
                offset = 0;
                length = (E != 0 && ce > E) ? E - S : ce - S;
            }
            // Drops a chapter that only touches the range: one that ends exactly at S or starts
            // exactly at E comes out with length 0.
            if (length == 0)
                continue;
            KXCodec_ConfigAddChapter(config, offset * 100 / scale, length * 100 / scale, name.constData());
        }
    }
    // Reached after a failed or cancelled opening as well, so the probe handle is not left behind.
    KXCodec_InfoClose(m_hChapterInfo);
    KXCodec_InfoRelease(m_hChapterInfo);
    m_hChapterInfo = nullptr;
}

// The worker's body. A merge goes straight to pollMerger and a source already opened by
// StartConvert straight to pollConverter; only an asynchronous job passes through the probing and
// opening in between. Each early way out sends its last report before dropJob clears the callback.
void CAVConverter::OnExecute()
{
    KXLog("[UI] Converter----Thread---start");
    if (m_bMergerMode) {
        pollMerger();
        KXLog("[UI] ----Thread---");
        KXLog("[UI] Converter----Thread---out");
        return;
    }
    float initialShare = 0;
    if (m_bAsyncOpen && !m_bMergerMode) {
        send(1, convertState_Started);
        QElapsedTimer watch;
        // Times the probe and the opening together; the result becomes the share of the progress
        // bar already used up when polling starts.
        watch.start();
        SetChapter(m_hConfig, m_pParam);
        {
            std::lock_guard<std::mutex> lock(m_stateLock);
            // Ends the wait of a StopConvert that came during the probe. From here on a stop
            // aborts the converter itself instead of using the global abort.
            m_state = WorkerState::Opening;
        }
        m_stateChanged.notify_all();
        int opened = 0;
        // A stop during the probe has raised the flag already, so the source is not opened at all.
        if (!m_bCancel)
            opened = KXCodec_ConverterOpenFile(m_hConverter, m_pSrcPath, m_pDstPath,
                                               m_pParam->pFormatName ? m_pParam->pFormatName : "", m_hConfig);
        const qint64 elapsed = watch.elapsed();
        if (m_bCancel) {
            KXLog("[UI] Converter_Open------m_bCancelled-----ture");
            opened = 0;
        } else if (opened == 0) {
            KXLog("[UI] Converter_Open-----false----");
            logConverterText(m_pSrcPath);
            logConverterText(m_pDstPath);
            logConverterText(m_pParam->pFormatName);
        }
        if (m_hConfig) {
            KXCodec_ConfigRelease(m_hConfig);
            m_hConfig = nullptr;
        }
        int started = 0;
        if (opened == 1) {
            KXCodec_ConverterSetTimeRange(m_hConverter, m_pParam->nTimeRangeStart, m_pParam->nTimeRangeLength);
            started = KXCodec_ConverterStart(m_hConverter);
        }
        bool cancelled = false;
        {
            std::lock_guard<std::mutex> lock(m_stateLock);
            // The flag is read and the state changed in one hold of the lock. A stop therefore
            // comes either before, and is seen here, or after, and finds Polling; it cannot fall
            // in between and be lost.
            cancelled = m_bCancel;
            m_state = (started == 1 && !cancelled) ? WorkerState::Polling : WorkerState::Ending;
        }
        if (started != 1 || cancelled) {
            if (cancelled) {
                // The handle is left to the stop that raised the flag.
                KXLog("[UI] Converter_Start------m_bCancelled----stop");
                send(100, convertState_Cancelled);
            } else {
                // The error text comes from the handle, so it is read before the handle is
                // released.
                keepEngineError(KXCodec_ConverterGetError(m_hConverter));
                send(0, convertState_Failed);
                releaseEngineHandle();
                KXLog("[UI] Converter_Start------fail");
            }
            dropJob();
            m_stateChanged.notify_all();
            KXLog("[UI] Converter----Thread---out");
            return;
        }
        // One percent for every 4 seconds of opening, at most 20: 8000 ms give 2, and anything
        // from 80000 ms on gives 20.
        initialShare = std::min(20.0f, float(elapsed) / 4000.0f);
    }
    pollConverter(initialShare);
    KXLog("[UI] ----Thread---");
    KXLog("[UI] Converter----Thread---out");
}

// Watches a started conversion until it completes, gives up or is cancelled, ten times a second.
// initialShare is where the progress begins, and the conversion fills the rest: with a share of 2,
// half the total time gives 0.5 * 98 + 2 = 51.
void CAVConverter::pollConverter(float initialShare)
{
    void* const h = m_hConverter;
    const float span = 100.0f - initialShare;
    float lastReported = 0;
    enum { Finished, Failed, Cancelled } end = Finished;
    for (;;) {
        const bool completed = KXCodec_ConverterIsCompleted(h) == 1;
        // Asked only when the job is not complete, so an engine that reports both counts as
        // finished, not failed.
        const bool stopped = !completed && KXCodec_ConverterIsStopped(h) == 1;
        {
            // Decided under the lock: a stop that came first owns the handle.
            std::lock_guard<std::mutex> lock(m_stateLock);
            if (m_bCancel) {
                end = Cancelled;
                break;
            }
            if (completed || stopped) {
                end = completed ? Finished : Failed;
                m_state = WorkerState::Ending;
                break;
            }
        }
        if (m_callback) {
            const uint64_t total = KXCodec_ConverterGetTotalTime(h);
            const uint64_t current = KXCodec_ConverterGetCurrentTime(h);
            // An unknown length reports nothing rather than divide by zero.
            if (total > 0) {
                // Cut to whole percent, and sent only when above the last value, so progress
                // neither repeats nor falls. It can reach 100 while the engine still works: the
                // end is told by convertState_Finished, not by the number.
                float percent = float(int(float(current) * span / float(total) + initialShare));
                if (percent >= 101)
                    percent = 100;
                if (percent > lastReported) {
                    lastReported = percent;
                    send(unsigned(percent), convertState_Progress);
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    // The lock is free again here, because the callbacks and the engine's closing may take long.
    switch (end) {
    case Cancelled:
        // Sent before the state changes: StopConvert waits for that change and then clears the
        // callback.
        send(0, convertState_Cancelled);
        {
            std::lock_guard<std::mutex> lock(m_stateLock);
            m_state = WorkerState::Ending;
        }
        m_stateChanged.notify_all();
        // Returns without dropJob or a release: StopConvert, which raised the flag, closes the
        // handle and clears the callback after this thread has ended.
        return;
    case Failed:
        // The engine gave up on its own (a full disk, an encoder error).
        keepEngineError(KXCodec_ConverterGetError(h));
        releaseEngineHandle();
        KXLog("Error: [UI] the conversion stopped before its end: %s: %s", m_pDstPath ? m_pDstPath : "",
              LastError().c_str());
        send(0, convertState_Failed);
        break;
    case Finished:
        // The engine is asked before its handle is released; the flag stays readable after the
        // job.
        m_bPartial = KXCodec_ConverterIsPartial(h) == 1;
        if (m_bPartial)
            KXLog("Warning: [UI] the source ends before its stated length: only its readable part was converted into %s",
                  m_pDstPath ? m_pDstPath : "");
        // Closing comes before the tags, which are written into the finished file, and both come
        // before the report, so a listener that opens the file finds it complete.
        releaseEngineHandle();
        setAudioTag();
        send(100, convertState_Finished);
        break;
    }
    dropJob();
    m_stateChanged.notify_all();
}

// Carries one parameter record over to an engine configuration, for conversions, for the merger's
// output and for each merged source. A tags-only job gets nothing but the tag record at the end.
// Sizes, frame rates and bit rates of 0 are not passed on, which leaves the configuration's own
// values in place.
void CAVConverter::SetConvertConfig(void* config, CAVEncodeParam* p)
{
    if (!config || !p)
        return;
    if (!p->bTagsOnly) {
        const VideoEncParam& v = p->VideoParam;
        const AudioEncParam& a = p->AudioParam;
        KXCodec_ConfigSetVideoCodec(config, v.nFormatID);
        KXCodec_ConfigSetAudioCodec(config, a.nFormatID);
        if (v.nFormatID == 28) {
            KXCodec_ConfigSetVideoEncodeOption(config, 2);
            KXCodec_ConfigSetVideoProfile(config, 66);
        } else if (uint32_t(v.nFormatID) == 0x48323635u) {
            KXCodec_ConfigSetVideoEncodeOption(config, 2);
            KXCodec_ConfigSetVideoProfile(config, 1);
        }
        if (a.nFormatID == 86018)
            KXCodec_ConfigSetAudioEncoderName(config, "aac");
        if (v.nWith && v.nHeight)
            KXCodec_ConfigSetVideoSize(config, v.nWith, v.nHeight);
        // nFrameRate goes over a scale of 100; the exact pair nFrameRate_fps and nFrameRate_scale
        // is used only when it is 0.
        if (v.nFrameRate)
            KXCodec_ConfigSetFrameRate(config, v.nFrameRate, 100);
        else if (v.nFrameRate_fps)
            KXCodec_ConfigSetFrameRate(config, v.nFrameRate_fps, v.nFrameRate_scale);
        // The record holds thousands of bits per second: 1500 becomes 1500000. The audio bit rate
        // below is scaled the same way.
        if (v.nBitRate)
            KXCodec_ConfigSetVideoBitrate(config, v.nBitRate * 1000);
        KXCodec_ConfigSetAudioChannels(config, a.nChannels ? a.nChannels : 2);
        KXCodec_ConfigSetAudioSampleRate(config, a.nSampleRate ? a.nSampleRate : 44100);
        if (a.nBitRate)
            KXCodec_ConfigSetAudioBitrate(config, a.nBitRate * 1000);
        KXCodec_ConfigSetAudioVolume(config, p->nAudioVolume);
        KXCodec_ConfigSetVideoSpeed(config, p->nSpeed);
        KXCodec_ConfigSetAudioSpeed(config, p->nSpeed);
        KXCodec_ConfigSetAudioRate(config, p->nAudioRate);
        KXCodec_ConfigSetAudioRateMode(config, 1);

        // True for quarter turns: 90 and 270 leave 90 when divided by 180, while 0 and 180 leave
        // 0. Width and height then change places, so a 16:9 aspect is passed as 9:16.
        const bool turned = p->nRotation % 180 != 0;
        const bool noPadding = p->nCropChoice == 2;
        if (noPadding && turned)
            KXCodec_ConfigSetVideoAspectRatio(config, p->nAspectY, p->nAspectX);
        else
            KXCodec_ConfigSetVideoAspectRatio(config, p->nAspectX, p->nAspectY);
        KXCodec_ConfigSetVideoRotate(config, int32_t(p->nRotation));
        KXCodec_ConfigSetVideoMirror(config, int32_t(p->nMirror));
        const double* crop = p->dCrop;
        if (noPadding) {
            // Three cases. Without padding, the pad mode is 0 and the crop is dCrop. With a pad
            // mode and nAspectMode 1, the aspect set above is replaced by that of the output size
            // (1280 by 720 turned gives 720:1280), padding is switched off and dCrop2 is used.
            // Otherwise the record's own pad mode goes with dCrop.
            KXCodec_ConfigSetVideoPadAndColor(config, 0, p->nPadColor);
        } else if (p->nPadMode != 0 && p->nAspectMode == 1) {
            if (turned)
                KXCodec_ConfigSetVideoAspectRatio(config, v.nHeight, v.nWith);
            else
                KXCodec_ConfigSetVideoAspectRatio(config, v.nWith, v.nHeight);
            KXCodec_ConfigSetVideoPadAndColor(config, 0, p->nPadColor);
            crop = p->dCrop2;
        } else {
            KXCodec_ConfigSetVideoPadAndColor(config, p->nPadMode, p->nPadColor);
        }
        KXCodec_ConfigSetVideoCrop(config, crop[0], crop[1], crop[2], crop[3]);

        KXCodec_ConfigSetVideoParamA(config, p->nVideoParamA);
        KXCodec_ConfigSetVideoYOffset(config, int32_t(p->nBrightness));
        KXCodec_ConfigSetVideoSaturation(config, int32_t(p->nSaturation));
        KXCodec_ConfigSetVideoContrast(config, int32_t(p->nContrast));
        KXCodec_ConfigSetVideoHue(config, int32_t(p->nHue));
        KXCodec_ConfigSetProgrIndex(config, int32_t(p->nProgramIndex));
        KXCodec_ConfigSetAudioIndex(config, p->nAudioIndex);

        const int32_t s = p->nSubtitleChoice, n = p->nSubtitleCount;
        // The choice counts through one list: 0, the source's own subtitles from 1, then closed
        // captions, then a file. With a count of 3, choices 0 to 3 become the indexes -1 to 2, 4
        // switches closed captions on, and 5 or more takes strSubtitleFile.
        if (s <= n)
            KXCodec_ConfigSetSubtlIndex(config, s - 1);
        else if (s == n + 1)
            KXCodec_ConfigEnableClosedCaption(config, 1);
        else
            KXCodec_ConfigSetSubtlFile(config, p->strSubtitleFile.c_str());
        KXCodec_ConfigSetSubtlAlpha(config, p->nSubtitleAlpha);
        KXCodec_ConfigSetSubtlScale(config, p->nSubtitleScaleX, p->nSubtitleScaleY);
        // Widened before the multiplication, so a long delay does not overflow 32 bits on the way.
        KXCodec_ConfigSetSubtlDelay(config, int64_t(p->nSubtitleDelay) * 1000);
        KXCodec_ConfigSetSubtlTextFont(config, converterFontName(p->strSubtitleFont));
        KXCodec_ConfigSetSubtlTextBold(config, p->nSubtitleBold);
        KXCodec_ConfigSetSubtlTextItalic(config, p->nSubtitleItalic);
        KXCodec_ConfigSetSubtlTextUnderline(config, p->nSubtitleUnderline);
        KXCodec_ConfigSetSubtlTextStrikeout(config, p->nSubtitleStrikeout);
        KXCodec_ConfigSetSubtlTextSize(config, p->nSubtitleSize);
        KXCodec_ConfigSetSubtlTextColor(config, p->nSubtitleColor);
        KXCodec_ConfigSetSubtlTextShadowColor(config, p->nSubtitleShadowColor);
        KXCodec_ConfigSetSubtlTextOutlineColor(config, p->nSubtitleOutlineColor);
        // Shadow offsets, outline sizes and watermark positions are held as whole thousandths:
        // 1500 is passed as 1.5. Dividing by 1000.0 rather than 1000 keeps the fraction.
        KXCodec_ConfigSetSubtlTextShadowOffset(config, p->nSubtitleShadowOffset / 1000.0);
        KXCodec_ConfigSetSubtlTextOutlineSize(config, p->nSubtitleOutlineSize / 1000.0);

        const TextWatermarkParam& t = p->textWatermark;
        if (!t.text.empty())
            KXCodec_ConfigSetWatermarkText(config, t.text.c_str());
        KXCodec_ConfigSetWatermarkTextFont(config, converterFontName(t.fontName));
        if (!p->strImageWatermarkFile.empty())
            KXCodec_ConfigSetWatermarkImageFile(config, p->strImageWatermarkFile.c_str());
        KXCodec_ConfigSetWatermarkImageLoop(config, 1);
        KXCodec_ConfigSetWatermarkImageAngle(config, int32_t(p->nImageWatermarkAngle));
        KXCodec_ConfigSetWatermarkTextAlpha(config, uint32_t(t.alpha));
        KXCodec_ConfigSetWatermarkTextScale(config, uint32_t(t.scaleX), uint32_t(t.scaleY));
        KXCodec_ConfigSetWatermarkTextSize(config, uint32_t(t.fontSize));
        KXCodec_ConfigSetWatermarkTextBold(config, uint32_t(t.bold));
        KXCodec_ConfigSetWatermarkTextItalic(config, uint32_t(t.italic));
        KXCodec_ConfigSetWatermarkTextUnderline(config, uint32_t(t.underline));
        KXCodec_ConfigSetWatermarkTextStrikeout(config, uint32_t(t.strikeout));
        KXCodec_ConfigSetWatermarkTextColor(config, t.color);
        KXCodec_ConfigSetWatermarkTextShadowColor(config, t.shadowColor);
        KXCodec_ConfigSetWatermarkTextOutlineColor(config, t.outlineColor);
        KXCodec_ConfigSetWatermarkTextShadowOffset(config, t.shadowOffset / 1000.0);
        KXCodec_ConfigSetWatermarkTextOutlineSize(config, t.outlineSize / 1000.0);
        KXCodec_ConfigSetWatermarkTextPosition(config, t.posX / 1000.0, t.posY / 1000.0);
        KXCodec_ConfigSetWatermarkTextLayerTopmost(config, uint32_t(t.layerTopmost));
        KXCodec_ConfigSetWatermarkImageAlpha(config, p->nImageWatermarkAlpha);
        KXCodec_ConfigSetWatermarkImageScale(config, uint32_t(p->dImageWatermarkScaleX),
                                             uint32_t(p->dImageWatermarkScaleY));
        KXCodec_ConfigSetWatermarkImagePosition(config, p->nImageWatermarkPosX / 1000.0,
                                                p->nImageWatermarkPosY / 1000.0);
    }
    // Outside the condition above, because a tags-only job needs this part as well.
    ZVConfigManager::setAudioTagInfoSettings(config, p->tagInfo);
}

// Opens and starts the merger's output before it has any source; AddMergerTask supplies those. The
// parameters are only read during the call, so no copy is kept. After a failed start the handle
// stays in m_hMerger until the next StopMerger, StartMerger or conversion start releases it.
bool CAVConverter::StartMerger(const char* destination, CAVEncodeParam* param)
{
    if (!destination || !param)
        return false;
    // One merger at a time: an earlier one is stopped and released.
    StopMerger(true);
    keepEngineError(nullptr);
    void* m = KXCodec_MergerCreate(-1);
    if (!m)
        return false;
    m_hMerger = m;
    void* cfg = KXCodec_ConfigCreate();
    if (cfg)
        SetConvertConfig(cfg, param);
    const int opened = KXCodec_MergerOpen(m, destination, param->pFormatName ? param->pFormatName : "", cfg);
    const int started = opened == 1 ? KXCodec_MergerStart(m) : 0;
    KXCodec_ConfigRelease(cfg);
    if (started != 1)
        keepEngineError(KXCodec_MergerGetError(m));
    return started == 1;
}

// Adds a source with a configuration of its own and makes sure that a worker watches the merge.
// The first source starts that worker and later ones share it. Its reports cover the whole merge,
// not the single source, and go to the callback and user pointer of the latest call.
bool CAVConverter::AddMergerTask(const char* source, CAVEncodeParam* param, void* user, ConvertCallback callback)
{
    if (!source || !param || !m_hMerger)
        return false;
    void* cfg = KXCodec_ConfigCreate();
    if (cfg)
        SetConvertConfig(cfg, param);
    const int added = param->bDVDSource ? KXCodec_MergerAddDVD(m_hMerger, source, param->nTimeRangeStart,
                                                               param->nTimeRangeLength, cfg)
                                        : KXCodec_MergerAddFile(m_hMerger, source, param->nTimeRangeStart,
                                                                param->nTimeRangeLength, cfg);
    KXCodec_ConfigRelease(cfg);
    if (added != 1) {
        keepEngineError(KXCodec_MergerGetError(m_hMerger));
        return false;
    }
    {
        // A worker that already watches the merger sees this source before it
        // can take the merger for completed: it reads completion under the lock.
        std::lock_guard<std::mutex> lock(m_stateLock);
        if (m_state == WorkerState::Polling && m_bMergerMode) {
            m_pUser = user;
            m_mergerCallback = callback;
            return true;
        }
        if (m_state != WorkerState::Idle && m_state != WorkerState::Ending)
            return true;  // a conversion's worker runs; it is not ours to share
    }
    // pollMerger may have finished between two sources; its thread is joined before a new one is
    // started in its place.
    ReleaseThread();  // a worker that has ended
    m_bMergerMode = true;
    m_bCancel = false;
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        m_pUser = user;
        m_mergerCallback = callback;
        // Set before the thread starts, so that StopMerger sees a watched merge from the first
        // moment.
        m_state = WorkerState::Polling;
    }
    if (!StartThread()) {
        std::lock_guard<std::mutex> lock(m_stateLock);
        m_state = WorkerState::Idle;
    }
    return true;
}

// Stops and releases the merger. The flag is raised before the engine is told to stop, so the
// worker takes the stop for a cancel and not for a failure of the engine.
void CAVConverter::StopMerger(bool wait)
{
    if (!m_hMerger)
        return;
    bool watched = false;
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        watched = m_state == WorkerState::Polling && m_bMergerMode;
        if (watched)
            m_bCancel = true;
    }
    if (KXCodec_MergerStop(m_hMerger) == 0)
        std::printf("stop Merger failed! \r");
    // A merge still watched is waited for even without `wait`: its worker
    // must leave before the handle goes.
    if (wait || watched) {
        std::unique_lock<std::mutex> lock(m_stateLock);
        m_stateChanged.wait(lock, [this] { return !(m_state == WorkerState::Polling && m_bMergerMode); });
    }
    // Ending is not yet the end of the thread: after a failure the worker still reads the error
    // text from the merger. The join has to come before the handle is closed.
    if (m_bMergerMode)
        ReleaseThread();
    KXCodec_MergerClose(m_hMerger);
    KXCodec_MergerRelease(m_hMerger);
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_hMerger = nullptr;
    m_mergerCallback = nullptr;
    // Only a merge's own end is cleared; the state of a conversion's worker is left alone.
    if (m_bMergerMode && m_state == WorkerState::Ending)
        m_state = WorkerState::Idle;
}

void CAVConverter::pollMerger()
{
    void* const m = m_hMerger;
    enum { Finished, Failed, Cancelled } end = Finished;
    int lastReported = 0;
    ConvertCallback callback = nullptr;
    void* user = nullptr;
    for (;;) {
        {
            // Taken afresh in every round, since AddMergerTask may replace both while the merge
            // runs. The copies are then used without the lock.
            std::lock_guard<std::mutex> lock(m_stateLock);
            callback = m_mergerCallback;
            user = m_pUser;
            if (m_bCancel) {
                end = Cancelled;
                break;
            }
            if (KXCodec_MergerIsCompleted(m) == 1) {
                end = Finished;
                // Changed in the same hold of the lock that read the completion. AddMergerTask
                // therefore finds either Polling, with its source already counted, or Ending, and
                // then starts a new worker.
                m_state = WorkerState::Ending;
                break;
            }
            if (KXCodec_MergerIsStopped(m) == 1) {
                // The engine gave up on its own: nothing would complete it.
                end = Failed;
                m_state = WorkerState::Ending;
                break;
            }
        }
        if (callback) {
            const uint64_t total = KXCodec_MergerGetTotalTime(m);
            const uint64_t current = KXCodec_MergerGetCurrentTime(m);
            // An unknown length reports nothing; the total grows with every add,
            // so a falling share is never sent.
            if (total > 0) {
                const float p = std::clamp(float(current) * 100.0f / float(total), 0.0f, 100.0f);
                qDebug("merger %.2f", double(p));
                // At 40 of 100 the value 40 is sent. If a source of 100 is added then, the share
                // falls to 20, and nothing more is sent until it passes 40.
                if (int(p) > lastReported) {
                    lastReported = int(p);
                    callback(unsigned(lastReported), user, convertState_Progress);
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    switch (end) {
    case Cancelled:
        // Sent before the state becomes Ending, so a StopMerger that waits returns only after the
        // listener has been told.
        if (callback)
            callback(0, user, convertState_Cancelled);
        {
            std::lock_guard<std::mutex> lock(m_stateLock);
            m_state = WorkerState::Ending;
        }
        break;
    case Failed:
        keepEngineError(KXCodec_MergerGetError(m));
        KXLog("Error: [UI] the merger stopped before its end: %s", LastError().c_str());
        if (callback)
            callback(0, user, convertState_Failed);
        break;
    case Finished:
        // A finished merge reports 0 where a finished conversion reports 100: a listener has to go
        // by the state and not by the number.
        if (callback)
            callback(0, user, convertState_Finished);
        break;
    }
    m_stateChanged.notify_all();
}

// Gives the first track of the type; later ones of the same type are not found. The pointer leads
// into m_tracks and outlives the lock, so it is good only until the list changes.
CTrackInfo* CAVConverter::GetTracksInfoOfType(unsigned int type)
{
    std::lock_guard<std::mutex> lock(m_trackLock);
    for (CTrackInfo& t : m_tracks)
        if (t.nType == type)
            return &t;
    return nullptr;
}

// Cleared after the release, so that a second call, as from the destructor, finds no handle to
// release again.
void CAVConverter::ReleaseAllTracks()
{
    std::lock_guard<std::mutex> lock(m_trackLock);
    for (CTrackInfo& t : m_tracks)
        KXCodec_TrackRelease(t.hTrack);
    m_tracks.clear();
}

bool CAVConverter::AddTrack(unsigned int type, unsigned int codec, CTrackDesc* desc)
{
    // The type serves as the id too, so packets for a track added this way are addressed by its
    // type.
    return AddTrack(type, type, codec, desc);
}

// Takes video (1), audio (2) and subtitles (8) and refuses other types. The id is not checked for
// duplicates: with two equal ones, packets go to the track added first.
bool CAVConverter::AddTrack(unsigned int id, unsigned int type, unsigned int codec, CTrackDesc* desc)
{
    if (!desc || (type != 1 && type != 2 && type != 8))
        return false;
    void* t = KXCodec_TrackCreate(int(type));
    if (!t)
        return false;
    if (type == 1) {
        std::printf("[AddTrack]: video format = 0x%0x, width = %u, height = %u, frameRate = %u, frameRateScale = "
                    "%u,esDataLength = %u\n",
                    codec, desc->nWidth, desc->nHeight, desc->nFrameRate, desc->nFrameRateScale,
                    desc->nESDataLength);
        KXCodec_TrackSetCodec(t, codec);
        KXCodec_TrackSetVideoSize(t, desc->nWidth, desc->nHeight);
        KXCodec_TrackSetFrameRate(t, desc->nFrameRate, desc->nFrameRateScale);
        // The aspect pair is multiplied into the pixel size, so it acts as the shape of one pixel:
        // 720 by 576 with 16:15 gives 11520 by 8640, which is 4:3.
        KXCodec_TrackSetDisplaySize(t, desc->nAspectX * desc->nWidth, desc->nAspectY * desc->nHeight);
        KXCodec_TrackSetExtraData(t, desc->pESData, desc->nESDataLength);
    } else if (type == 2) {
        std::printf("[AddTrack]: audio format = 0x%0x\n", codec);
        KXCodec_TrackSetCodec(t, codec);
        KXCodec_TrackSetSampleRate(t, desc->nSampleRate);
        KXCodec_TrackSetChannels(t, desc->nChannels);
        KXCodec_TrackSetExtraData(t, desc->pESData, desc->nESDataLength);
    } else {
        std::printf("[AddTrack]: subtitle format = 0x%0x\n", codec);
        KXCodec_TrackSetCodec(t, codec);
        KXCodec_TrackSetTimeBase(t, 1000, 1);
    }
    std::lock_guard<std::mutex> lock(m_trackLock);
    m_tracks.push_back(CTrackInfo {id, type, t});
    return true;
}

namespace {

// 180000 ticks at a scale of 90000 give 2000000 microseconds. The scale must not be 0;
// AddPacketToTrack refuses such packets first.
int64_t trackTicksToMicroseconds(uint64_t ticks, uint32_t scale)
{
    // 128 bits: a large time stamp times a million does not wrap.
    return int64_t(static_cast<unsigned __int128>(ticks) * 1000000u / scale);
}

} // namespace

bool CAVConverter::AddPacketToTrack(unsigned int id, CTrackPacket* packet)
{
    // A time scale of 0 gives no time at all.
    if (!packet || packet->nTimeScale == 0)
        return false;
    // Held until the packet is pushed, so that ReleaseAllTracks cannot release the track in the
    // meantime.
    std::lock_guard<std::mutex> lock(m_trackLock);
    void* track = nullptr;
    for (const CTrackInfo& t : m_tracks)
        if (t.nID == id) {
            track = t.hTrack;
            break;
        }
    if (!track)
        return false;
    void* p = KXCodec_PacketCreate();
    if (!p)
        return false;
    KXCodec_PacketSetPts(p, trackTicksToMicroseconds(packet->nPts, packet->nTimeScale));
    KXCodec_PacketSetDts(p, trackTicksToMicroseconds(packet->nDts, packet->nTimeScale));
    KXCodec_PacketSetDuration(p, uint64_t(trackTicksToMicroseconds(packet->nDuration, packet->nTimeScale)));
    KXCodec_PacketSetFlags(p, packet->nFlags);
    KXCodec_PacketSetData(p, packet->pData, packet->nSize);
    KXCodec_TrackPushPacket(track, p);
    KXCodec_PacketRelease(p);
    return true;
}

// Gives every track a last packet with no data and size 0. It does not raise m_bCancel, so
// StartWithTrack goes on polling until the engine itself reports completed or stopped.
void CAVConverter::StopWithTrack()
{
    if (!m_hConverter)
        return;
    std::lock_guard<std::mutex> lock(m_trackLock);
    for (const CTrackInfo& t : m_tracks) {
        void* end = KXCodec_PacketCreate();
        KXCodec_PacketSetData(end, nullptr, 0);
        KXCodec_TrackPushPacket(t.hTrack, end);
        KXCodec_PacketRelease(end);
    }
}

// Encodes from the added tracks and returns only when the engine is done, so packets still to come
// must be pushed from another thread. It uses the converter already in m_hConverter and fails
// without one. Both callbacks run on the calling thread in each round, about every 10 ms.
bool CAVConverter::StartWithTrack(const char* destination, CAVEncodeParam* param, void* user,
                                  void (*time)(unsigned int, void*), void (*queued)(unsigned int, void*))
{
    if (!destination || !param)
        return false;
    {
        // A job's worker still uses the engine converter.
        std::lock_guard<std::mutex> lock(m_stateLock);
        if (m_state != WorkerState::Idle && m_state != WorkerState::Ending)
            return false;
    }
    ReleaseThread();
    keepEngineError(nullptr);
    void* h = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        h = m_hConverter;
        if (!h)
            return false;
        // With the merger mode off, AddMergerTask and StopMerger do not take the Polling state
        // below for a merge of theirs. That state makes StopConvert wait for this function before
        // it closes the handle.
        m_bMergerMode = false;
        m_state = WorkerState::Polling;
    }

    void* cfg = KXCodec_ConfigCreate();
    if (cfg) {
        KXCodec_ConfigSetEncodeOptionA(cfg, 1);
        KXCodec_ConfigSetEncodeOptionB(cfg, 1);
        KXCodec_ConfigSetSubtlIndex(cfg, 0);
    }
    const VideoEncParam& v = param->VideoParam;
    const AudioEncParam& a = param->AudioParam;
    std::printf("[Start]: video(0x%0x, %u*%u, %u fps, %u kbps %u) Audio(0x%0x, %u Hz, %u bps, %u)\n",
                unsigned(v.nFormatID), v.nWith, v.nHeight, v.nFrameRate, v.nBitRate, unsigned(v.nQuality),
                unsigned(a.nFormatID), a.nSampleRate, a.nBitRate, a.nChannels);
    const CTrackInfo* video = GetTracksInfoOfType(1);
    const CTrackInfo* audio = GetTracksInfoOfType(2);
    const CTrackInfo* third = GetTracksInfoOfType(8);
    // The queue is measured on the video track, or on the audio track when there is no video; with
    // neither, `queued` is not called.
    const CTrackInfo* timed = video ? video : audio;
    const int opened =
        KXCodec_ConverterOpenTracks(h, video ? video->hTrack : nullptr, audio ? audio->hTrack : nullptr,
                                    third ? third->hTrack : nullptr, destination,
                                    param->pFormatName ? param->pFormatName : "", cfg);
    KXCodec_ConfigRelease(cfg);
    bool result = false;
    if (opened == 1) {
        if (KXCodec_ConverterStart(h) == 1) {
            // A job that the engine gives up ends the wait too.
            while (KXCodec_ConverterIsCompleted(h) != 1 && !m_bCancel && KXCodec_ConverterIsStopped(h) != 1) {
                if (time)
                    time(unsigned(KXCodec_ConverterGetCurrentTime(h) / 1000), user);
                if (queued && timed)
                    queued(unsigned(KXCodec_TrackGetQueuedTime(timed->hTrack) / 1000000), user);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            result = KXCodec_ConverterIsStopped(h) != 1;
        }
        // A cancel is the caller's own wish and leaves no error text behind.
        if (!result && !m_bCancel)
            keepEngineError(KXCodec_ConverterGetError(h));
        KXCodec_ConverterClose(h);
    } else {
        keepEngineError(KXCodec_ConverterGetError(h));
    }
    // Only after the converter is closed, as it was opened on these handles. They go after a
    // failed opening too, so the tracks have to be added again before another try.
    ReleaseAllTracks();
    // Lowered before the state becomes Idle: a StopConvert that waits for that change has been
    // answered by then.
    m_bCancel = false;
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        m_state = WorkerState::Idle;
    }
    m_stateChanged.notify_all();
    return result;
}
