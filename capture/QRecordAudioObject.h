#pragma once

#include "QUtilThread.h"
#include "kxcodec.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

class QAudioFrameBuffer;
class QMutex;
namespace zvaudio {
class PulseCaptureStream;
}

// Captures one sound source on a thread of its own: type 1 the system sound
// through the virtual device "DOZozed Aruvud", type 2 the default input. With a
// recorder set, blocks go (four blocks late, scaled by the volume) into the
// recorder; without one, time-stamped into the object's own engine track.
class QRecordAudioObject : public QObject, public QUtilThread
{
    Q_OBJECT
public:
    enum { TypeSystemSound = 1, TypeMicrophone = 2 };

    explicit QRecordAudioObject(int type, QObject* parent = nullptr);
    ~QRecordAudioObject() override;

    // Starts the capture thread; returns once it captures or has failed.
    void setStart();
    // Stops the capture; returns once its thread has ended, the kept blocks
    // pushed into the recorder.
    void setStop();
    void setRecorder(void* recorder) { m_hRecorder = recorder; }
    KXCodecTrackHandle getTrack() const { return m_hTrack; }
    void setListend(bool listen) { m_bListen = listen; }
    void setStartRecorder(bool recording) { m_bRecording = recording; }
    // The stream only feeds level meters: the server hands it about 100 ms at a
    // time and one level (the loudest block's) goes out for each four blocks,
    // instead of every 23 ms. Takes effect at the next start.
    void setLevelsOnly(bool levelsOnly) { m_bLevelsOnly = levelsOnly; }
    void SetPauseDuration(unsigned long long duration);
    // A pause of the recording, before the recorder pauses: what the capture keeps
    // goes to the recorder, nothing captured from now on does, and the server's
    // stream is corked, so that neither the server nor this process works for sound
    // that would be thrown away.
    void pauseCapture();
    // The recording goes on after a pause the recorder counted `pausedUs` long: the
    // stream runs again and its sound follows on from the sound before the pause.
    void resumeCapture(unsigned long long pausedUs);
    int type() const { return m_nType; }

    // Multiplies the float samples by volume / 100 unless that factor is 0.995 or more.
    static void applyVolume(float* samples, size_t count, float volume);

public slots:
    void resetRecorder(bool restart);
    void setVolume(float volume) { m_fVolume = volume; }

signals:
    void emitVolume(int nValue);
    void emitAudioRecordFail();
    // A recording's capture lost its sound server (it went away), and later
    // records again from a server that came back. Emitted on the capture thread.
    void emitSoundServerLost();
    void emitSoundServerBack();
    void sigAudioRecordObjectStart();
    void sigAudioRecordObjectFinished();

protected:
    void OnExecute() override;

private:
    bool capture();
    // The server name of the source this object records ("" for the default input);
    // false when the system-sound device is not there.
    bool findSource(std::string* source);
    bool openStream(zvaudio::PulseCaptureStream& stream, const std::string& source);
    // After the server went away: records again when one answers (the system-sound
    // device made again on it), its sound placed where the clock went on meanwhile.
    bool reopenStream(zvaudio::PulseCaptureStream& stream);
    void processBlock(const void* data, uint32_t bytes, uint64_t sampleTime);
    void pushOldest();
    void emitLevel(int level);
    void reportEnd(bool ran);
    // The start, the stop and the capture thread block on m_wake until the
    // flag they wait for is set; whoever sets one calls wake().
    void wake();
    template <class Pred>
    void waitFor(Pred pred)
    {
        std::unique_lock<std::mutex> lock(m_waitLock);
        m_wake.wait(lock, pred);
    }
    template <class Pred>
    void waitFor(Pred pred, std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(m_waitLock);
        m_wake.wait_for(lock, timeout, pred);
    }

    uint32_t m_nBytesPerFrame = 8;
    uint32_t m_nChannels = 2;
    int32_t m_nSampleRate = 44100;
    int32_t m_nType = TypeSystemSound;
    std::atomic<void*> m_hRecorder{nullptr};
    std::atomic<bool> m_bStop{true};
    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bListen{false};
    std::atomic<bool> m_bFinished{true};
    std::atomic<bool> m_bRecording{false};
    std::atomic<bool> m_bLevelsOnly{false};
    std::atomic<bool> m_bPaused{false};
    // Block stamps (sound time in µs): the stream's own time plus the shift that makes
    // the sound after a pause follow on from the sound before it. Changed only with
    // the sound server's lock held, under which blocks are handled.
    long long m_llShift = 0;
    unsigned long long m_llNextTime = 0; // the stream's time at the end of the last block
    long long m_llResumeStamp = 0;       // the stamp the first block after the pause takes
    bool m_bResumeStampDue = false;
    // A stream opened again after its server went away: its first block ends as long
    // after the last block before as the clock went on since that one was handled.
    long long m_llLastBlockAtUs = 0;     // monotonic time the last block was handled
    long long m_llLostStamp = 0;         // the stamp at the end of the last block before
    bool m_bReanchorDue = false;
    std::atomic<bool> m_bBroken{false};  // the stream broke (its server went away)
    // Set before the stream opens, then used only by its block handler.
    bool m_bStreamLevelsOnly = false;
    int m_nLevelBlocks = 0;
    int m_nLevelMax = 0;
    std::mutex m_waitLock;
    std::condition_variable m_wake;
    KXCodecFrameHandle m_hFrame = nullptr;
    KXCodecTrackHandle m_hTrack = nullptr;
    QAudioFrameBuffer* m_pFrames = nullptr;
    std::atomic<float> m_fVolume{100.0f};
    std::atomic<unsigned long long> m_llPauseDuration{0};
    QMutex* m_pMutex = nullptr;
};
