#pragma once

#include <cstdint>

class CAVEncodeParam;
struct CTrackDesc;
struct CTrackPacket;

// The state passed with every converter callback.
enum convertState
{
    convertState_Cancelled = 1,  // value 0 while polling, 100 when stopped before the job ran
    convertState_Finished = 2,   // value 100
    convertState_Started = 3,    // value 1, first step of an asynchronous open
    convertState_Failed = 5,     // value 0
    convertState_Progress = 6,   // percent 0..100, only when it grows
};

// Runs on the converter's worker thread.
typedef void (*ConvertCallback)(unsigned int value, void* user, convertState state);

// One media file into another through the engine converter, watched by a
// worker thread of its own. Instances come from CreateAVConverter.
class IAVConverter
{
public:
    // Asynchronous open: the worker probes chapters and opens; otherwise the
    // open and start run on the calling thread. True when started.
    virtual bool StartConvert(const char* source, const char* destination, CAVEncodeParam* param, void* user,
                              ConvertCallback callback, bool asyncOpen) = 0;
    // Stops a running job. When it returns after a polled job, the callback has
    // sent (0, user, cancelled) and sends nothing more.
    virtual void StopConvert() = 0;

    // Merger and track writer: not available yet, they answer false.
    virtual bool StartMerger(const char* destination, CAVEncodeParam* param) = 0;
    virtual bool AddMergerTask(const char* source, CAVEncodeParam* param, void* user, ConvertCallback callback) = 0;
    virtual void StopMerger(bool wait) = 0;
    virtual bool StartWithTrack(const char* destination, CAVEncodeParam* param, void* user,
                                void (*time)(unsigned int, void*), void (*queued)(unsigned int, void*)) = 0;
    virtual bool AddTrack(unsigned int type, unsigned int codec, CTrackDesc* desc) = 0;
    virtual bool AddTrack(unsigned int id, unsigned int type, unsigned int codec, CTrackDesc* desc) = 0;
    virtual bool AddPacketToTrack(unsigned int id, CTrackPacket* packet) = 0;
    virtual void StopWithTrack() = 0;

    // Rewrites the destination's tags after a finished job.
    void setAudioTag();

protected:
    IAVConverter() = default;
    ~IAVConverter() = default;
    IAVConverter(const IAVConverter&) = delete;
    IAVConverter& operator=(const IAVConverter&) = delete;

    CAVEncodeParam* m_pParam = nullptr;  // owned copy
    char* m_pSrcPath = nullptr;          // malloc'ed UTF-8 copies
    char* m_pDstPath = nullptr;
};

IAVConverter* CreateAVConverter();
// Expects no running job (stop it first); a job still polling is stopped.
void DestroyAVConverter(IAVConverter* converter);
