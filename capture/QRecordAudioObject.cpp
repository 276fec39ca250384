#include "QRecordAudioObject.h"

#include "KXLogFile.h"
#include "MacAudioDevice.h"
#include "PulseCaptureStream.h"
#include "PulseConnection.h"
#include "PulseDevices.h"
#include "PulseSourceList.h"
#include "PulseVirtualDevice.h"
#include "QAudioFrameBuffer.h"
#include "ZvSystemServices.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cstring>
#include <pthread.h>
#include <string>

namespace {

// A meters-only stream: frames the server hands on at a time (100 ms) and
// blocks per level sent (about ten levels a second, what a meter can show).
const int kLevelsFragmentFrames = zvaudio::PulseCaptureStream::kSampleRate / 10;
const int kBlocksPerLevel = 4;

uint32_t trackSeek(void*, uint64_t)
{
    KXLog("[UI] TrackSeekPro---->");
    return 0;
}

} // namespace

QRecordAudioObject::QRecordAudioObject(int type, QObject* parent) : QObject(parent), m_nType(type)
{
    m_hFrame = KXCodec_FrameCreate();
    m_pMutex = new QMutex;
}

QRecordAudioObject::~QRecordAudioObject()
{
    setStop();
    // Joins a thread that ended on its own (a capture that did not run).
    ReleaseThread();
    delete m_pMutex;
    KXCodec_FrameRelease(m_hFrame);
    if (m_hTrack)
        KXCodec_TrackRelease(m_hTrack);
    delete m_pFrames;
}

void QRecordAudioObject::SetPauseDuration(unsigned long long duration)
{
    QMutexLocker lock(m_pMutex);
    m_llPauseDuration = duration;
}

void QRecordAudioObject::setStart()
{
    if (!m_bStop)
        return;
    m_bStop = false;
    m_bRunning = false;
    m_bRecording = false;
    m_bFinished = false;
    m_llPauseDuration = 0;
    m_bPaused = false;
    m_llShift = 0;
    m_llNextTime = 0;
    m_bResumeStampDue = false;
    emit sigAudioRecordObjectStart();
    if (!StartThread()) {
        reportEnd(false);
        return;
    }
    waitFor([this] { return m_bRunning.load(); });
}

void QRecordAudioObject::setStop()
{
    if (m_bStop)
        return;
    m_bStop = true;
    wake();
    ReleaseThread();
    waitFor([this] { return m_bFinished.load(); });
}

void QRecordAudioObject::pauseCapture()
{
    if (m_bStop || m_bFinished || m_bPaused)
        return;
    {
        zvaudio::PulseConnection::Lock lock; // no block is handled meanwhile
        m_bPaused = true;
        m_llResumeStamp = (long long)m_llNextTime + m_llShift;
        if (m_hRecorder && m_bRecording && m_pFrames)
            while (m_pFrames->getCount() > 0)
                pushOldest();
    }
    wake(); // the capture thread corks the stream
}

void QRecordAudioObject::resumeCapture(unsigned long long pausedUs)
{
    if (!m_bPaused)
        return;
    {
        zvaudio::PulseConnection::Lock lock;
        // Whatever the stream delivered meanwhile (nothing once it is corked) is left out.
        m_llResumeStamp += (long long)pausedUs;
        m_bResumeStampDue = true;
        m_bPaused = false;
    }
    wake();
}

void QRecordAudioObject::wake()
{
    // Taken so that a waiter between its test and its sleep cannot miss this.
    { std::lock_guard<std::mutex> lock(m_waitLock); }
    m_wake.notify_all();
}

void QRecordAudioObject::resetRecorder(bool restart)
{
    setStop();
    if (m_nType == TypeMicrophone && restart)
        setStart();
}

void QRecordAudioObject::OnExecute()
{
    // Named for per-thread CPU figures (top -H, the benchmarks).
    pthread_setname_np(pthread_self(), m_nType == TypeSystemSound ? "zv-sys-audio" : "zv-mic-audio");
    KXLog("[UI] %d:AudioObject::OnExecute in--->", m_nType);
    reportEnd(capture());
}

// The end of a capture (or of a start that failed), seen by the owner through
// the flags, which are set after every signal: a start that failed returns
// with its failure reported, and the finished flag comes last.
void QRecordAudioObject::reportEnd(bool ran)
{
    KXLog("[UI] %d:AudioObject::OnExecute end--->", m_nType);
    emit emitVolume(-10000);
    if (!ran && m_hRecorder)
        emit emitAudioRecordFail();
    emit sigAudioRecordObjectFinished();
    m_bRunning = true;
    m_bFinished = true;
    wake();
}

bool QRecordAudioObject::findSource(std::string* source)
{
    source->clear(); // the default input
    if (m_nType != TypeSystemSound)
        return true;
    MacAudioDevice devices;
    for (int i = 0; i < devices.getDeviceCount(true); ++i) {
        const char* name = devices.getDeviceName(true, i);
        if (name && std::strcmp(name, zvaudio::kVirtualDeviceName) == 0) {
            const char* uid = devices.getDeviceUID(true, i);
            *source = uid ? uid : "";
            break;
        }
    }
    return !source->empty();
}

bool QRecordAudioObject::openStream(zvaudio::PulseCaptureStream& stream, const std::string& source)
{
    m_bBroken = false;
    // A recording's stream says when it breaks; a meter's rests until its next start.
    zvaudio::PulseCaptureStream::BreakHandler onBreak;
    if (!m_bStreamLevelsOnly)
        onBreak = [this] {
            m_bBroken = true;
            wake();
        };
    return stream.open(source, [this](const void* d, uint32_t n, uint64_t t) { processBlock(d, n, t); }, 3000,
                       m_bStreamLevelsOnly ? kLevelsFragmentFrames : zvaudio::PulseCaptureStream::kFramesPerBlock,
                       std::move(onBreak));
}

bool QRecordAudioObject::reopenStream(zvaudio::PulseCaptureStream& stream)
{
    // Made again by the program's own start-up steps on a server that came back.
    if (!zvaudio::pulseServerAnswers(500)
        || (m_nType == TypeSystemSound && !zvaudio::ensureVirtualDevice(2000)))
        return false;
    std::string source;
    if (!findSource(&source))
        return false;
    if (m_nType == TypeSystemSound)
        zvaudio::resumeVirtualDevice();
    {
        zvaudio::PulseConnection::Lock lock; // no block is handled meanwhile
        m_bReanchorDue = true;
    }
    return openStream(stream, source);
}

bool QRecordAudioObject::capture()
{
    std::string source;
    if (!findSource(&source))
        return false;
    m_nBytesPerFrame = zvaudio::PulseCaptureStream::kBytesPerFrame;
    m_nChannels = zvaudio::PulseCaptureStream::kChannels;
    m_nSampleRate = zvaudio::PulseCaptureStream::kSampleRate;

    delete m_pFrames;
    m_pFrames = new QAudioFrameBuffer;
    if (m_hTrack)
        KXCodec_TrackRelease(m_hTrack);
    m_hTrack = KXCodec_TrackCreate(KX_TRACK_AUDIO);
    KXCodec_TrackSetCodec(m_hTrack, KX_FOURCC_AFRM);
    KXCodec_TrackSetSampleRate(m_hTrack, uint32_t(m_nSampleRate));
    KXCodec_TrackSetChannels(m_hTrack, m_nChannels);
    KXCodec_TrackSetFormat(m_hTrack, KX_SAMPLE_FLT);
    KXCodec_TrackSetBitsPerSample(m_hTrack, 32);
    KXCodec_TrackSetSeekCallback(m_hTrack, trackSeek, this);
    KXCodec_FrameSetSampleFormat(m_hFrame, KX_SAMPLE_FLT);
    KXCodec_FrameSetSampleRate(m_hFrame, uint32_t(m_nSampleRate));
    KXCodec_FrameSetChannels(m_hFrame, m_nChannels);
    KXCodec_FrameSetAudioLayout(m_hFrame, KX_CHANNEL_LAYOUT_STEREO);

    m_bStreamLevelsOnly = m_bLevelsOnly;
    // A recording of the system sound starts with the device running: its sound
    // counts from the stream's first block.
    if (m_nType == TypeSystemSound && !m_bStreamLevelsOnly)
        zvaudio::resumeVirtualDevice();
    m_nLevelBlocks = 0;
    m_nLevelMax = 0;
    m_bReanchorDue = false;
    m_llLostStamp = 0;
    m_llLastBlockAtUs = ZvClock::monotonicUs(); // the stream's time 0
    zvaudio::PulseCaptureStream stream;
    if (!openStream(stream, source))
        return false;
    // Meters only, on the system sound: while nothing plays into the device
    // it is silent, so the server need not send it (it would wake this
    // process 50 times a second for zeros).
    const bool followPlayers = m_nType == TypeSystemSound && m_bStreamLevelsOnly;
    std::atomic<bool> playersChanged{followPlayers};
    zvaudio::PulseConnection& pulse = zvaudio::PulseConnection::instance();
    const int listener = followPlayers ? pulse.addChangeListener(
                                             [this, &playersChanged] {
                                                 playersChanged = true;
                                                 wake();
                                             },
                                             zvaudio::PulseConnection::Changes::Playback)
                                       : 0;
    m_bRunning = true;
    wake();
    bool corked = false;
    bool silent = false;
    bool lost = false; // the server went away; looked for again every kLookAgain
    const std::chrono::milliseconds kLookAgain(500);
    for (;;) {
        const auto due = [this, &playersChanged, &corked, &silent, &lost] {
            return m_bStop.load() || m_bBroken.load() || playersChanged.load() ||
                   (!lost && (silent || m_bPaused.load()) != corked);
        };
        if (lost)
            waitFor(due, kLookAgain);
        else
            waitFor(due);
        if (m_bStop)
            break;
        if (m_bBroken.exchange(false)) {
            // The picture goes on; the sound is silent until a server records again.
            {
                zvaudio::PulseConnection::Lock lock;
                m_llLostStamp = (long long)m_llNextTime + m_llShift;
            }
            stream.close();
            lost = true;
            corked = false;
            KXLog("[UI] Error: %d: the sound server went away during the recording", m_nType);
            emit emitSoundServerLost();
        }
        if (lost) {
            if (!reopenStream(stream))
                continue;
            lost = false;
            KXLog("[UI] %d: a sound server answers again: the recording has sound again", m_nType);
            emit emitSoundServerBack();
        }
        if (playersChanged.exchange(false))
            silent = zvaudio::virtualSinkPlayers() == 0;
        const bool cork = silent || m_bPaused;
        if (cork == corked)
            continue;
        // A stream that cannot be corked runs on; what it delivers while paused is left out.
        if (stream.setCorked(cork) && cork)
            emit emitVolume(-10000); // the meter drops to nothing at once
        corked = cork;
    }
    if (listener)
        pulse.removeChangeListener(listener);
    stream.close();
    // What is still kept goes to the recorder before it stops.
    if (m_hRecorder && m_bRecording)
        while (m_pFrames->getCount() > 0)
            pushOldest();
    return true;
}

void QRecordAudioObject::applyVolume(float* samples, size_t count, float volume)
{
    const float v = volume / 100.0f;
    if (v >= 0.995f)
        return;
    for (size_t i = 0; i < count; ++i)
        samples[i] *= v;
}

void QRecordAudioObject::pushOldest()
{
    AudioFrame* f = m_pFrames->getFirstFrame();
    if (!f)
        return;
    applyVolume(reinterpret_cast<float*>(f->data.data()), f->size / 4, m_fVolume);
    KXCodec_FrameSetAudioData(m_hFrame, f->data.data(), f->size / m_nBytesPerFrame);
    KXCodec_FrameSetTime(m_hFrame, int64_t(f->time));
    KXCodec_RecorderPushAudioFrame(m_hRecorder, m_hFrame);
    m_pFrames->popFrame();
}

void QRecordAudioObject::emitLevel(int level)
{
    if (!m_bStreamLevelsOnly) {
        emit emitVolume(level);
        return;
    }
    m_nLevelMax = m_nLevelBlocks == 0 ? level : std::max(m_nLevelMax, level);
    if (++m_nLevelBlocks < kBlocksPerLevel)
        return;
    m_nLevelBlocks = 0;
    emit emitVolume(m_nLevelMax);
}

void QRecordAudioObject::processBlock(const void* data, uint32_t bytes, uint64_t sampleTime)
{
    // Paused: sound the stream still delivers (on its way before the cork) is not recorded.
    if (!data || bytes == 0 || m_bPaused)
        return;
    KXCodec_FrameSetAudioData(m_hFrame, data, bytes / m_nBytesPerFrame);
    if (m_bListen) {
        KXCodecWaveData* w = KXCodec_FrameGetAudioWaveData(m_hFrame, 1);
        if (w) {
            uint32_t valueBytes = 0;
            std::memcpy(&valueBytes, w + 40, 4);
            const uint32_t n = valueBytes / 2;
            uint64_t sum = 0;
            for (uint32_t i = 0; i < n; ++i) {
                uint16_t v = 0;
                std::memcpy(&v, w + 44 + 2 * i, 2);
                sum += v;
            }
            KXCodec_FrameFreeAudioWaveData(m_hFrame, w);
            if (n > 0)
                emitLevel(int(sum / n));
        }
    }
    const unsigned long long t = sampleTime * 1000000ull / uint64_t(m_nSampleRate);
    m_llNextTime = (sampleTime + bytes / m_nBytesPerFrame) * 1000000ull / uint64_t(m_nSampleRate);
    const long long now = ZvClock::monotonicUs();
    if (m_bReanchorDue) {
        // The first block from a server that came back ends now (pauses meanwhile
        // included, as in every stamp).
        m_llShift = m_llLostStamp + (now - m_llLastBlockAtUs) - (long long)m_llNextTime;
        m_bReanchorDue = false;
        m_bResumeStampDue = false;
    } else if (m_bResumeStampDue) {
        m_llShift = m_llResumeStamp - (long long)t;
        m_bResumeStampDue = false;
    }
    m_llLastBlockAtUs = now;
    const long long stamp = (long long)t + m_llShift;
    if (!m_bRecording)
        return;
    if (!m_hRecorder) {
        KXCodec_FrameSetTime(m_hFrame, int64_t(stamp - (long long)m_llPauseDuration.load()));
        KXCodec_TrackPushFrame(m_hTrack, m_hFrame);
        return;
    }
    AudioFrame copy;
    copy.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + bytes);
    copy.size = bytes;
    copy.time = uint64_t(stamp);
    m_pFrames->pushFrame(std::move(copy));
    while (m_pFrames->getCount() >= 5)
        pushOldest();
}

#include "moc_QRecordAudioObject.cpp"
