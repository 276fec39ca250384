#pragma once

#include <cstdint>
#include <string>

class CAVEncodeParam;

// A new track of the track writer. Sizes, rates and aspect factors are read
// for video tracks, the sample rate and channels for audio tracks.
struct CTrackDesc
{
    uint32_t nWidth = 0;
    uint32_t nHeight = 0;
    uint32_t nFrameRate = 0;
    uint32_t nFrameRateScale = 0;
    uint32_t nAspectX = 1;  // display size = aspect factor x size
    uint32_t nAspectY = 1;
    uint32_t nSampleRate = 0;
    uint32_t nChannels = 0;
    uint32_t nESDataLength = 0;              // codec set-up bytes
    const unsigned char* pESData = nullptr;
};

// One compressed packet; its times count ticks of nTimeScale per second.
struct CTrackPacket
{
    uint64_t nPts = 0;
    uint64_t nDts = 0;
    uint32_t nDuration = 0;
    uint32_t nTimeScale = 0;
    uint32_t nFlags = 0;  // bit 0: key frame
    uint32_t nSize = 0;
    const unsigned char* pData = nullptr;
};

// The state passed with every converter callback.
enum convertState
{
    convertState_Cancelled = 1,  // value 0 while polling, 100 when stopped before the job ran
    convertState_Finished = 2,   // value 100 (0 from the merger)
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
    // After a finished job: its source ended before the length it states (cut off),
    // so only the part that could be read was converted.
    virtual bool WasPartial() const { return false; }
    // Why the last job failed, in the engine's words (a full disk, a stream the container
    // cannot hold); empty when it did not fail or the engine gave no reason.
    virtual std::string LastError() const { return std::string(); }

    // Merger: ranges of several sources one after another into one output.
    // The callback gets growing percentages (progress), then one finished or
    // cancelled; the output is finalised by StopMerger.
    virtual bool StartMerger(const char* destination, CAVEncodeParam* param) = 0;
    virtual bool AddMergerTask(const char* source, CAVEncodeParam* param, void* user, ConvertCallback callback) = 0;
    // Stops and releases the merger. With a merge still watched it waits until
    // the callback has sent (0, user, cancelled); nothing follows.
    virtual void StopMerger(bool wait) = 0;

    // Track writer: tracks filled with compressed packets into one output.
    // StartWithTrack runs on the calling thread until the output is written;
    // it needs the engine converter of an earlier StartConvert.
    virtual bool StartWithTrack(const char* destination, CAVEncodeParam* param, void* user,
                                void (*time)(unsigned int, void*), void (*queued)(unsigned int, void*)) = 0;
    // Types: 1 video, 2 audio, 8 timed text. False when no track was added.
    virtual bool AddTrack(unsigned int type, unsigned int codec, CTrackDesc* desc) = 0;
    virtual bool AddTrack(unsigned int id, unsigned int type, unsigned int codec, CTrackDesc* desc) = 0;
    // False for a null packet, an unknown track or a time scale of 0.
    virtual bool AddPacketToTrack(unsigned int id, CTrackPacket* packet) = 0;
    // Ends every track with an empty packet.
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
