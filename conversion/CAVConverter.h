#pragma once

#include "IAVConverter.h"
#include "QUtilThread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>

// One track of the track writer.
struct CTrackInfo
{
    uint32_t nID = 0;
    uint32_t nType = 0;  // 1 video, 2 audio, 8 timed text
    void* hTrack = nullptr;
};

// The only IAVConverter. Open and start run on the caller's thread (or, with
// the asynchronous open, on the worker after a chapter probe); the worker then
// polls the engine every 100 ms and reports through the callback.
//
// Who may touch the engine handle is decided under one lock by the worker's
// state: while the worker polls, a stop raises the cancel flag and waits for
// the worker to leave the loop, then releases the handle itself; a worker that
// leaves the loop without a stop (finished or failed) releases it. Every
// other time no worker uses the handle and a stop cleans up at once.
// The merger is watched the same way by one worker at a time, and the track
// writer's loop on the caller's thread counts as polling, so that a stop from
// another thread ends it before the handle goes.
class CAVConverter : public IAVConverter, public QUtilThread
{
public:
    CAVConverter();
    ~CAVConverter() override;

    bool StartConvert(const char* source, const char* destination, CAVEncodeParam* param, void* user,
                      ConvertCallback callback, bool asyncOpen) override;
    void StopConvert() override;
    bool WasPartial() const override { return m_bPartial.load(); }
    std::string LastError() const override;

    bool StartMerger(const char* destination, CAVEncodeParam* param) override;
    bool AddMergerTask(const char* source, CAVEncodeParam* param, void* user, ConvertCallback callback) override;
    void StopMerger(bool wait) override;
    bool StartWithTrack(const char* destination, CAVEncodeParam* param, void* user,
                        void (*time)(unsigned int, void*), void (*queued)(unsigned int, void*)) override;
    bool AddTrack(unsigned int type, unsigned int codec, CTrackDesc* desc) override;
    bool AddTrack(unsigned int id, unsigned int type, unsigned int codec, CTrackDesc* desc) override;
    bool AddPacketToTrack(unsigned int id, CTrackPacket* packet) override;
    void StopWithTrack() override;

    // Releases (without stopping) the engine handles and drops the parameter copy.
    void ReleaseCovertert();

    // The first track of that type, or null; valid until the tracks are released.
    CTrackInfo* GetTracksInfoOfType(unsigned int type);
    void ReleaseAllTracks();

    // Writes the encode parameters into an engine configuration.
    static void SetConvertConfig(void* config, CAVEncodeParam* param);
    // Adds the source's chapters inside the range to the configuration.
    void SetChapter(void* config, CAVEncodeParam* param);

    void OnExecute() override;

private:
    enum class WorkerState { Idle, Probing, Opening, Polling, Ending };

    void send(unsigned int value, convertState state);
    void dropJob();         // clears the callback and the parameter copy, frees the paths
    void releaseEngineHandle();
    void pollConverter(float initialShare);
    void pollMerger();
    // Keeps the engine's reason of a failure (null or empty: none known).
    void keepEngineError(const char* text);

    void* m_hConverter = nullptr;
    void* m_hMerger = nullptr;
    std::atomic<bool> m_bCancel {false};
    std::atomic<bool> m_bPartial {false};  // the last finished job converted a cut-off source
    void* m_pUser = nullptr;
    bool m_bMergerMode = false;
    bool m_bAsyncOpen = false;
    void* m_hConfig = nullptr;
    void* m_hChapterInfo = nullptr;

    // The stop acknowledgement: the state leaves Polling.
    std::mutex m_stateLock;
    std::condition_variable m_stateChanged;
    WorkerState m_state = WorkerState::Idle;

    ConvertCallback m_mergerCallback = nullptr;  // with m_pUser, under m_stateLock while a merge is watched
    ConvertCallback m_callback = nullptr;

    mutable std::mutex m_errorLock;  // the worker writes the reason, the caller reads it
    std::string m_lastError;

    // Tracks may be filled from another thread while StartWithTrack waits.
    std::mutex m_trackLock;
    std::list<CTrackInfo> m_tracks;
};
