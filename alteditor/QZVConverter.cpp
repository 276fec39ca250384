/*
 * Runs media jobs on a worker thread: converting one source, copying it unchanged, or merging
 * several into one output. startConvert takes a reference to the controller, creates the engine
 * handle and starts run(), which configures, opens and starts the engine and then polls it until
 * it completes, fails or is stopped. Stopping works through a shared request flag together with
 * the engine's own abort and stop. The merge variant opens its output first and starts its thread
 * when a source is added. Results go out as state and progress signals.
 */
#include "QZVConverter.h"
#include "ZvSafeWrite.h"

#include "QBaseConvertController.h"
#include "kx_cpus.h"

#include <QDebug>
#include <QFile>

#include <cstdint>

namespace {

// Bytes per step of a copy-only job: a large file never sits in memory whole.
constexpr int64_t kCopyChunk = 1024 * 1024;

QByteArray utf8OrEmpty(const QString& s)
{
    return s.toUtf8();
}

// The result points into the byte array, so callers keep that array in a named variable until the
// engine call is over. Empty text reaches the engine as null, not as an empty string.
const char* orNull(const QByteArray& s)
{
    return s.isEmpty() ? nullptr : s.constData();
}

} // namespace

// ---- stop threads ----

QZVBaseStopThread::~QZVBaseStopThread()
{
    // A QThread must not be destroyed while it runs.
    wait();
}

bool QZVBaseStopThread::startExecute(void* handle)
{
    // An earlier run has to end before m_handle changes, because run() reads it on the other
    // thread.
    stopExecute();
    m_handle = handle;
    if (!handle)
        return false;
    start(QThread::InheritPriority);
    return true;
}

bool QZVBaseStopThread::stopExecute()
{
    // Interrupts nothing: it waits for the engine's stop call to return.
    if (isRunning())
        wait();
    return true;
}

void QZVConvertStopObject::run()
{
    if (m_handle)
        KXCodec_ConverterStop(m_handle);
    else
        msleep(100);
    emit emitStopFinished();
}

void QZVMergerStopObject::run()
{
    if (m_handle)
        KXCodec_MergerStop(m_handle);
    else
        msleep(100);
    emit emitStopFinished();
}

// ---- converter ----

QZVConverter::QZVConverter(QObject* parent) : QThread(parent)
{
    // The job thread emits these signals while this object lives in the thread that created it. Qt
    // therefore queues them, and both slots run in the owner's event loop, somewhat after the
    // emission.
    connect(this, &QZVConverter::emitConvertState, this, &QZVConverter::changeState);
    connect(this, &QZVConverter::emitThreadFinish, this, &QZVConverter::convertFinished);
}

QZVConverter::~QZVConverter()
{
    // The job thread uses the controller and the engine handle, so it has to end before either is
    // released.
    QZVConverter::stopConvert(true);
    // Its destructor waits too, so no stop call can still be using the converter handle released
    // below.
    delete m_pStopThread;
    if (m_pController)
        m_pController->release();
    if (m_pConverter)
        KXCodec_ConverterRelease(m_pConverter);
}

void QZVConverter::setStartConvertMaxInfo(int a, int b, int c, bool)
{
    // Widened before multiplying, as the product of three ints can overflow.
    const qint64 product = qint64(a) * b * c;
    // An empty job size counts as one running converter, never as a division by zero.
    int limit = 1;
    if (a >= 1 && c >= 1 && product > 0) {
        // A large job allows few converters: 1920, 1080 and 30 multiply to 62208000, which gives
        // 2. A product above the constant gives 0, raised to 1 because 0 is what
        // setAllFinishRestore passes. b needs no test of its own: with a and c positive, a
        // positive product implies it.
        limit = int(132710400 / product);
        if (limit == 0)
            limit = 1;
    }
    limit = qMin(limit, kx::usableCpuCount());
    KXCodec_UtilSetMaxConverters(limit);
}

void QZVConverter::setAllFinishRestore()
{
    KXCodec_UtilSetMaxConverters(0);
}

bool QZVConverter::startConvert(QBaseConvertController* controller)
{
    if (!controller || !controller->converterInfo())
        return false;
    // Must come before the swap below: a running job still works with the old controller and
    // handle.
    stopConvert(true);
    if (m_pController)
        m_pController->release();
    m_pController = controller;
    controller->addRef();
    m_bOpening = false;
    // stopConvert may have just set this; left set, the new job would end as stopped at once.
    m_bStopRequested = false;
    // The previous handle can still be here, since convertFinished is queued and may not have run
    // yet.
    if (m_pConverter) {
        KXCodec_ConverterRelease(m_pConverter);
        m_pConverter = nullptr;
    }
    m_pConverter = controller->isCreateSConverter() ? KXCodec_ConverterCreateS(-1) : KXCodec_ConverterCreate(-1);
    if (!m_pConverter)
        return false;
    emit emitConvertState(0);
    start(QThread::InheritPriority);
    return true;
}

// Without waiting, a running engine is not touched here: the flag is set and the polling loop in
// run() performs the stop. With waiting, the engine is stopped here and the call returns when the
// thread has ended. The result is true in either case and tells nothing about the job.
bool QZVConverter::stopConvert(bool bWaitThread)
{
    // While opening, abort is the way to interrupt the engine; there is no started conversion to
    // stop yet. It is sent even when the caller does not wait.
    if (m_pConverter && m_bOpening) {
        m_bStopRequested = true;
        KXCodec_ConverterSetAbort(m_pConverter, 1);
        if (bWaitThread)
            wait();
        return true;
    }
    if (m_pConverter) {
        // Asked before the engine stops: the job thread that sees the engine
        // stopped must find the request, or it reports the stop as a failure.
        m_bStopRequested = true;
        if (bWaitThread) {
            KXCodec_ConverterSetAbort(m_pConverter, 1);
            KXCodec_ConverterStop(m_pConverter);
        }
    }
    if (isRunning()) {
        m_bStopRequested = true;
        if (bWaitThread)
            wait();
    }
    return true;
}

bool QZVConverter::pauseConvert()
{
    if (!m_pConverter || !KXCodec_ConverterIsRunning(m_pConverter) || !KXCodec_ConverterPause(m_pConverter))
        return false;
    // Sent only after the engine accepted the pause; a refused pause leaves the state as it was.
    emit emitConvertState(8);
    return true;
}

bool QZVConverter::continueConvert()
{
    if (!m_pConverter || !KXCodec_ConverterIsPaused(m_pConverter) || KXCodec_ConverterStart(m_pConverter) != 1)
        return false;
    // The same state run() reports when conversion begins, so receivers treat a resumed job like a
    // running one.
    emit emitConvertState(5);
    return true;
}

void QZVConverter::changeState(int state)
{
    if (state != m_nConvertState)
        m_nConvertState = state;
}

void QZVConverter::convertFinished()
{
    qDebug() << "convertFinished----->";
    // This call is queued, so a new job may already be running when it arrives, and its handle
    // must stay. If the old thread has not quite ended, the handle also stays and is released by
    // the next startConvert or the destructor.
    if (m_pConverter && !isRunning()) {
        KXCodec_ConverterClose(m_pConverter);
        KXCodec_ConverterRelease(m_pConverter);
        m_pConverter = nullptr;
    }
}

void QZVConverter::stopThreadFinish()
{
    m_bStopThreadBusy = false;
}

QZVBaseStopThread* QZVConverter::getStopThread()
{
    // Created on first use because creageStopThread is virtual: called from the constructor, it
    // would not reach the override of the merge class.
    if (!m_pStopThread) {
        m_pStopThread = creageStopThread();
        connect(m_pStopThread, &QZVBaseStopThread::emitStopFinished, this, &QZVConverter::stopThreadFinish);
    }
    return m_pStopThread;
}

QZVBaseStopThread* QZVConverter::creageStopThread()
{
    return new QZVConvertStopObject(nullptr);
}

// Picks the engine call by output first, stream or file, and then by source: tracks before a
// source stream, that before a DVD, and a plain file last. Retries call it again with a changed
// config or format.
bool QZVConverter::openConverter(void* config, QString format)
{
    QBaseConverterInfo* info = m_pController ? m_pController->converterInfo() : nullptr;
    if (!config || !info)
        return false;
    const QByteArray dest = utf8OrEmpty(info->destPath);
    const QByteArray source = utf8OrEmpty(info->sourcePath);
    const QByteArray fmt = utf8OrEmpty(format);
    KXCodecTrackHandle t1 = info->videoTrack, t2 = info->audioTrack, t3 = info->thirdTrack;
    const bool tracks = t1 || t2 || t3;
    KXCodecStreamHandle S = info->sourceStream, O = info->outputStream;
    if (O) {
        if (tracks) {
            // The engine answers for live tracks only once they deliver.
            return KXCodec_ConverterOpenTracksToStream(m_pConverter, t1, t2, t3, O, orNull(fmt), config) != 0;
        }
        if (S)
            return KXCodec_ConverterOpenStreamToStream(m_pConverter, S, O, orNull(fmt), config) != 0;
        if (info->dvdSource)
            return KXCodec_ConverterOpenDVDToStream(m_pConverter, orNull(source), O, orNull(fmt), config) != 0;
        // The engine call used here takes a stream as source, so the file is wrapped in one. Our
        // handle to it is released whether or not opening succeeded.
        KXCodecStreamHandle file = KXCodec_StreamOpenFile(orNull(source), 0);
        const int opened = KXCodec_ConverterOpenStreamToStream(m_pConverter, file, O, orNull(fmt), config);
        if (file)
            KXCodec_StreamRelease(file);
        return opened != 0;
    }
    if (tracks)
        return KXCodec_ConverterOpenTracks(m_pConverter, t1, t2, t3, orNull(dest), orNull(fmt), config) != 0;
    if (S)
        return KXCodec_ConverterOpenStream(m_pConverter, S, orNull(dest), orNull(fmt), config) != 0;
    if (info->dvdSource)
        return KXCodec_ConverterOpenDVD(m_pConverter, orNull(source), orNull(dest), orNull(fmt), config) != 0;
    return KXCodec_ConverterOpenFile(m_pConverter, orNull(source), orNull(dest), orNull(fmt), config) != 0;
}

bool QZVConverter::copyOnlyJob()
{
    QBaseConverterInfo* info = m_pController->converterInfo();
    if (!info->sourceStream)
        return ZvSafeWrite::copyFile(info->sourcePath, info->destPath);
    // The one write road: whole under its name or nothing.
    ZvSafeFile out(info->destPath);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const int64_t size = KXCodec_StreamGetSize(info->sourceStream);
    QByteArray chunk(int(kCopyChunk), Qt::Uninitialized);
    int64_t copied = 0;
    bool ok = true;
    // A negative size means unknown, and reading goes on until nothing more comes. A known size of
    // 2621440 bytes is read as two steps of 1048576 and one of 524288; a short read is fine, as
    // the loop counts what arrived. Size 0 skips the loop and commits an empty file.
    while (size < 0 || copied < size) {
        const int64_t want = size < 0 ? kCopyChunk : qMin(kCopyChunk, size - copied);
        const int64_t got = KXCodec_StreamRead(info->sourceStream, chunk.data(), uint64_t(want));
        if (got <= 0) {
            // With a known size, ending early means the copy is incomplete and is thrown away.
            ok = size < 0;  // a stream of unknown size ends at its end
            break;
        }
        // A short write, as on a full disk, fails the whole copy.
        if (out.write(chunk.constData(), got) != got) {
            ok = false;
            break;
        }
        copied += got;
    }
    if (!ok) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

bool QZVConverter::startWithRetries(void* config, const QString& format, long long start, long long duration)
{
    auto startNow = [&] {
        // Set for every attempt, so a converter that was just reopened gets the range as well.
        KXCodec_ConverterSetTimeRange(m_pConverter, uint64_t(start), uint64_t(duration));
        return KXCodec_ConverterStart(m_pConverter) == 1;
    };
    qDebug() << "---Converter_Start--";
    if (startNow())
        return true;
    // Retries open the converter again, and stopConvert must then take its abort path.
    m_bOpening = true;
    bool started = false;
    // Retries give up a little more each time: first subtitle copy index, captions and subtitle
    // file are reset, then the subtitle index is set to -1, and last the mp4 family is written as
    // mov. Changes to config stay in force for later attempts. Other jobs are not retried.
    if (m_pController->isLesslossConverter()) {
        KXCodec_ConfigSetSubtlCopyIndex(config, 0);
        KXCodec_ConfigEnableClosedCaption(config, 0);
        KXCodec_ConfigSetSubtlFile(config, nullptr);
        // The start is tried only if opening worked.
        started = openConverter(config, format) && startNow();
        if (!started) {
            KXCodec_ConfigSetSubtlIndex(config, -1);
            KXCodec_ConfigEnableClosedCaption(config, 0);
            KXCodec_ConfigSetSubtlFile(config, nullptr);
            started = openConverter(config, format) && startNow();
        }
        if (!started && (format == "mp4" || format == "3gp" || format == "3g2"))
            started = openConverter(config, QStringLiteral("mov")) && startNow();
    }
    m_bOpening = false;
    return started;
}

void QZVConverter::sendProgress(uint64_t current, uint64_t total, unsigned& lastSent)
{
    if (total == 0)
        return;  // an unknown length reports nothing
    // Progress counts in ten-thousandths: 30 of 120 gives 2500. A current time beyond the total is
    // capped at 10000.
    float p = float(current) * 10000.0f / float(total);
    unsigned progress = p > 10000.0f ? 10000u : unsigned(p);
    // Sends rising values only, so the display never runs backwards and repeated polls stay
    // silent.
    if (progress > lastSent) {
        lastSent = progress;
        emit emitConvertProgress(progress);
    }
}

// Holds the job thread back while a stop thread is marked busy, so the engine handle is not closed
// under its stop call.
void QZVConverter::waitForStopThread()
{
    while (m_bStopThreadBusy) {
        qDebug() << "wait-------stop---thread";
        msleep(300);
    }
}

void QZVConverter::run()
{
    qDebug() << "---run+++++++++++++start";
    m_nProcessState = 0;
    emit emitConvertProgress(1);
    void* config = KXCodec_ConfigCreate();
    long long start = 0, duration = 0;
    bool succeeded = false;
    bool stoppedByEngine = false;
    QBaseConverterInfo* info = m_pController ? m_pController->converterInfo() : nullptr;
    // Runs once; the loop exists so that any step can break out to the shared cleanup below.
    // Breaking with succeeded still false and no stop request reports a failure.
    do {
        if (!info)
            break;
        start = info->trim.start;
        duration = info->trim.duration;
        const QString format = m_pController->converterFileFormat();
        // The engine is neither configured nor opened for a plain copy.
        if (info->copyOnly) {
            succeeded = copyOnlyJob();
            break;
        }
        m_pController->setOutputParamConfig(config);
        m_pController->setWatarmarkerConfig(config);
        m_pController->setChapter(config);
        m_pController->setVideoEffect(KXCodec_ConverterSetCoverImage(m_pConverter));
        m_pController->setAudioEffect(KXCodec_ConverterSetCoverImage(m_pConverter));
        m_pController->setAdvancedEffectConfig(config);
        emit emitConvertState(1);
        // A stop that came during configuration is caught before the costly opening.
        if (m_bStopRequested)
            break;
        // Tells stopConvert to abort the opening instead of stopping a conversion.
        m_bOpening = true;
        bool opened = openConverter(config, format);
        // Second chance with fixed codecs: mov when there is a video format, mp3 when there is
        // only an audio one, and none when both are -1. A stop request rules it out, because an
        // aborted opening looks just like a failed one.
        if (!opened && m_bEnsureSuccess && !m_bStopRequested) {
            if (m_pController->converterVideoEncFormatID() != -1) {
                KXCodec_ConfigSetVideoCodec(config, 28);
                if (m_pController->converterAudioEncFormatID() != -1)
                    KXCodec_ConfigSetAudioCodec(config, 86018);
                opened = openConverter(config, QStringLiteral("mov"));
            } else if (m_pController->converterAudioEncFormatID() != -1) {
                KXCodec_ConfigSetAudioCodec(config, 86017);
                opened = openConverter(config, QStringLiteral("mp3"));
            }
        }
        m_bOpening = false;
        if (!opened)
            break;
        emit emitConvertState(2);
        m_pController->splitConvertTime(start, duration);
        if (!startWithRetries(config, format, start, duration))
            break;
        if (m_bStopRequested)
            break;
        emit emitConvertState(5);
        unsigned lastSent = 0;
        for (;;) {
            // Tested before the stopped state, so an engine that reports both counts as completed.
            if (KXCodec_ConverterIsCompleted(m_pConverter) == 1) {
                succeeded = true;
                break;
            }
            // Serves callers of stopConvert that did not wait: the engine is stopped from here.
            if (m_bStopRequested && KXCodec_ConverterIsRunning(m_pConverter)) {
                KXCodec_ConverterSetAbort(m_pConverter, 1);
                KXCodec_ConverterStop(m_pConverter);
                qDebug() << "------Converter_Stop(m_pConverter)--------";
            }
            if (KXCodec_ConverterIsStopped(m_pConverter) == 1) {
                // Without a stop request the engine gave up: the job failed.
                stoppedByEngine = m_bStopRequested;
                break;
            }
            if (m_bStopRequested && KXCodec_ConverterIsRunning(m_pConverter) == 0 &&
                KXCodec_ConverterIsPaused(m_pConverter) == 0)
                break;  // nothing runs any more: the stop is done
            // Nothing advances during a pause, so the loop polls less often and sends no progress.
            if (KXCodec_ConverterIsPaused(m_pConverter) == 1) {
                msleep(500);
                continue;
            }
            sendProgress(KXCodec_ConverterGetCurrentTime(m_pConverter), KXCodec_ConverterGetTotalTime(m_pConverter),
                         lastSent);
            msleep(100);
        }
    } while (false);

    const bool stopped = m_bStopRequested || stoppedByEngine;
    if (stopped)
        waitForStopThread();
    // Closed but not released: convertFinished, the next startConvert or the destructor does that.
    if (m_pConverter)
        KXCodec_ConverterClose(m_pConverter);
    if (m_pController)
        m_pController->setAudioTag();
    KXCodec_ConfigRelease(config);
    // 3 is stopped, 4 done and 6 failed. A stop request outranks success, so a job that completes
    // just as it is stopped still reports 3.
    m_nProcessState = stopped ? 3 : succeeded ? 4 : 6;
    // Sent for failed and stopped jobs as well; the state that follows, not full progress, tells
    // whether the job succeeded.
    emit emitConvertProgress(10000);
    emit emitConvertState(m_nProcessState);
    emit emitThreadFinish();
}

// ---- merge converter ----

QZVMergeConverter::QZVMergeConverter(QObject* parent) : QZVConverter(parent) {}

QZVMergeConverter::~QZVMergeConverter()
{
    // The thread has to end here and not in the base destructor: by then this class's part is
    // gone, and its run() works on the merger.
    if (m_pMerger)
        KXCodec_MergerStop(m_pMerger);
    if (isRunning()) {
        m_bStopRequested = true;
        wait();
    }
    finishMerger();
}

QZVBaseStopThread* QZVMergeConverter::creageStopThread()
{
    return new QZVMergerStopObject(nullptr);
}

// Opens and starts the output but no thread, which waits for addMergerTask. The controller is used
// only during this call and no reference is taken. On failure a merger that was created stays
// until the next stopConvert or the destructor.
bool QZVMergeConverter::startConvert(QBaseConvertController* controller)
{
    if (!controller || !controller->converterInfo())
        return false;
    stopConvert(true);
    m_pMerger = controller->isLesslossConverter() ? KXCodec_MergerCreateS(-1) : KXCodec_MergerCreate(-1);
    if (!m_pMerger)
        return false;
    void* config = KXCodec_ConfigCreate();
    controller->setOutputParamConfig(config);
    const QByteArray dest = controller->converterInfo()->destPath.toUtf8();
    int result = KXCodec_MergerOpen(m_pMerger, orNull(dest), controller->converterFileFormat().toUtf8().constData(),
                                    config);
    // The fallback formats are tried when opening fails, not when an opened merger fails to start.
    if (result == 1) {
        result = KXCodec_MergerStart(m_pMerger);
    } else if (m_bEnsureSuccess) {
        const char* fallback = nullptr;
        if (controller->converterVideoEncFormatID() != -1) {
            KXCodec_ConfigSetVideoCodec(config, 28);
            if (controller->converterAudioEncFormatID() != -1)
                KXCodec_ConfigSetAudioCodec(config, 86018);
            fallback = "mov";
        } else if (controller->converterAudioEncFormatID() != -1) {
            KXCodec_ConfigSetAudioCodec(config, 86017);
            fallback = "mp3";
        }
        // With both encoder formats at -1 there is no fallback, and the failed result stands.
        if (fallback) {
            result = KXCodec_MergerOpen(m_pMerger, orNull(dest), fallback, config);
            if (result == 1)
                result = KXCodec_MergerStart(m_pMerger);
        }
    }
    KXCodec_ConfigRelease(config);
    return result == 1;
}

bool QZVMergeConverter::addMergerTask(QBaseConvertController* controller)
{
    if (!controller || !controller->converterInfo() || !m_pMerger)
        return false;
    // Taken before the old reference is released, so adding the same controller again cannot drop
    // its last one.
    controller->addRef();
    if (m_pController)
        m_pController->release();
    m_pController = controller;
    void* config = KXCodec_ConfigCreate();
    if (config) {
        controller->setOutputParamConfig(config);
        controller->setWatarmarkerConfig(config);
    }
    QBaseConverterInfo* info = controller->converterInfo();
    long long from = info->trim.start, length = info->trim.duration;
    controller->splitConvertTime(from, length);
    const QByteArray source = info->sourcePath.toUtf8();
    const int added = info->dvdSource
                          ? KXCodec_MergerAddDVD(m_pMerger, orNull(source), uint64_t(from), uint64_t(length), config)
                          : KXCodec_MergerAddFile(m_pMerger, orNull(source), uint64_t(from), uint64_t(length), config);
    if (added == 1) {
        // An earlier stopConvert may have left this set, which would let the loop in run() end
        // early.
        m_bStopRequested = false;
        // Does nothing if the thread already runs, so one thread watches the merger however many
        // sources are added.
        start(QThread::InheritPriority);
    }
    if (config)
        KXCodec_ConfigRelease(config);
    return added == 1;
}

bool QZVMergeConverter::stopConvert(bool bWaitThread)
{
    if (m_pMerger) {
        if (bWaitThread)
            KXCodec_MergerStop(m_pMerger);
        else
            m_bStopRequested = true;
    }
    if (isRunning()) {
        m_bStopRequested = true;
        if (bWaitThread)
            wait();
    }
    finishMerger();
    return true;
}

bool QZVMergeConverter::pauseConvert()
{
    if (!m_pMerger || !KXCodec_MergerIsRunning(m_pMerger) || !KXCodec_MergerPause(m_pMerger))
        return false;
    emit emitConvertState(8);
    return true;
}

bool QZVMergeConverter::continueConvert()
{
    if (!m_pMerger || !KXCodec_MergerIsPaused(m_pMerger) || KXCodec_MergerStart(m_pMerger) != 1)
        return false;
    emit emitConvertState(5);
    return true;
}

// Clearing the handle makes a second call harmless; stopConvert and the destructor both end with
// it.
bool QZVMergeConverter::finishMerger()
{
    if (m_pMerger) {
        KXCodec_MergerClose(m_pMerger);
        KXCodec_MergerRelease(m_pMerger);
        m_pMerger = nullptr;
    }
    return true;
}

void QZVMergeConverter::run()
{
    m_nProcessState = 0;
    emit emitConvertState(5);
    int outcome = 3;
    // A short merge can be complete before this thread gets going, and the polling is then
    // skipped.
    if (KXCodec_MergerIsCompleted(m_pMerger) == 1) {
        outcome = 4;
    } else {
        unsigned lastSent = 0;
        bool done = false;
        while (!(KXCodec_MergerIsStopped(m_pMerger) == 1 && m_bStopRequested)) {
            if (KXCodec_MergerIsPaused(m_pMerger) == 1) {
                msleep(500);
            } else {
                sendProgress(KXCodec_MergerGetCurrentTime(m_pMerger), KXCodec_MergerGetTotalTime(m_pMerger), lastSent);
                msleep(100);
            }
            // Checked after the sleep, so a merge that completed in the meantime is noted before
            // the loop condition looks for a stop.
            if (KXCodec_MergerIsCompleted(m_pMerger) == 1) {
                done = true;
                break;
            }
        }
        if (done) {
            outcome = 4;
        } else {
            waitForStopThread();
            outcome = 3;
        }
    }
    m_nProcessState = outcome;
    emit emitConvertProgress(10000);
    // No emitThreadFinish follows, unlike in the base run(), and the merger is left open;
    // finishMerger closes it.
    emit emitConvertState(outcome);
}

#include "moc_QZVConverter.cpp"
