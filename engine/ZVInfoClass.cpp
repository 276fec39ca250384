/*
 * Wraps one engine probe handle and turns the engine's integer results into bool, with nonzero as
 * success. Create_Info makes the handle, one of the open calls attaches a source to it, and the
 * getters and setters then work on that same handle. Each method tests the handle before calling
 * the engine, so the order of calls decides whether an answer is real or just the fallback.
 * Release_Info ends the cycle, and Create_Info can start a new one.
 */
#include "ZVInfoClass.h"

#include "kxcodec.h"

namespace {
// Static storage, so the fallback pointer given to callers stays valid after the probe is gone.
const char kEmpty[] = "";
}

ZVInfoClass::ZVInfoClass(QObject* parent)
    : QObject(parent)
{
}

ZVInfoClass::~ZVInfoClass()
{
    Release_Info();
}

void ZVInfoClass::Create_Info()
{
    if (!m_info)
        m_info = KXCodec_InfoCreate(-1);
}

void ZVInfoClass::Release_Info()
{
    if (!m_info)
        return;
    // Closing needs a live handle, so it comes before the release. Clearing the pointer afterwards
    // makes a second call, such as the destructor's, do nothing.
    KXCodec_InfoClose(m_info);
    KXCodec_InfoRelease(m_info);
    m_info = nullptr;
}

bool ZVInfoClass::Open_Info(const char* path)
{
    // The && stops before the engine call when there is no handle, so false means either no probe
    // or a failed open.
    return m_info && KXCodec_InfoOpen(m_info, path) != 0;
}

bool ZVInfoClass::OpenDVD_Info(const char* path)
{
    return m_info && KXCodec_InfoOpenDVD(m_info, path) != 0;
}

bool ZVInfoClass::OpenStream_Info(void* stream)
{
    return m_info && KXCodec_InfoOpenStream(m_info, stream) != 0;
}

bool ZVInfoClass::OpenWithPlayer_Info(void* player)
{
    return m_info && KXCodec_InfoOpenWithPlayer(m_info, player) != 0;
}

bool ZVInfoClass::HasVideo_Info()
{
    return m_info && KXCodec_InfoHasVideo(m_info) != 0;
}

bool ZVInfoClass::HasAudio_Info()
{
    return m_info && KXCodec_InfoHasAudio(m_info) != 0;
}

int ZVInfoClass::GetVideoWidth_Info()
{
    return m_info ? KXCodec_InfoGetVideoWidth(m_info) : 0;
}

int ZVInfoClass::GetVideoHeight_Info()
{
    return m_info ? KXCodec_InfoGetVideoHeight(m_info) : 0;
}

int ZVInfoClass::GetVideoAspectRatioX_Info()
{
    return m_info ? KXCodec_InfoGetVideoAspectRatioX(m_info) : 0;
}

int ZVInfoClass::GetVideoAspectRatioY_Info()
{
    return m_info ? KXCodec_InfoGetVideoAspectRatioY(m_info) : 0;
}

int ZVInfoClass::GetProgrCount_Info()
{
    return m_info ? KXCodec_InfoGetProgrCount(m_info) : 0;
}

int ZVInfoClass::GetVideoCount_Info()
{
    return m_info ? KXCodec_InfoGetVideoCount(m_info) : 0;
}

int ZVInfoClass::GetAudioCount_Info()
{
    return m_info ? KXCodec_InfoGetAudioCount(m_info) : 0;
}

int ZVInfoClass::GetSubtlCount_Info()
{
    return m_info ? KXCodec_InfoGetSubtlCount(m_info) : 0;
}

int ZVInfoClass::GetChapterCount_Info()
{
    return m_info ? KXCodec_InfoGetChapterCount(m_info) : 0;
}

// Indices are unsigned here; -1 (none) reaches the engine as its signed self.
bool ZVInfoClass::SetProgrIndex_Info(uint index)
{
    // A caller's uint(-1) arrives as 4294967295 and becomes -1 again through this cast.
    return m_info && KXCodec_InfoSetProgrIndex(m_info, int(index)) != 0;
}

bool ZVInfoClass::SetVideoIndex_Info(uint index)
{
    return m_info && KXCodec_InfoSetVideoIndex(m_info, int(index)) != 0;
}

bool ZVInfoClass::SetAudioIndex_Info(uint index)
{
    return m_info && KXCodec_InfoSetAudioIndex(m_info, int(index)) != 0;
}

bool ZVInfoClass::SetSubtlIndex_Info(uint index)
{
    return m_info && KXCodec_InfoSetSubtlIndex(m_info, int(index)) != 0;
}

bool ZVInfoClass::SetSubtlFile_Info(const char* path)
{
    return m_info && KXCodec_InfoSetSubtlFile(m_info, path) != 0;
}

bool ZVInfoClass::SetSubtlStream_Info(void* stream)
{
    return m_info && KXCodec_InfoSetSubtlStream(m_info, stream) != 0;
}

bool ZVInfoClass::SetSubtlFileEx_Info(const char* path, uint a, uint b)
{
    return m_info && KXCodec_InfoSetSubtlFileEx(m_info, path, a, b) != 0;
}

bool ZVInfoClass::SetSubtlStreamEx_Info(void* stream, uint a, uint b)
{
    return m_info && KXCodec_InfoSetSubtlStreamEx(m_info, stream, a, b) != 0;
}

bool ZVInfoClass::EnableClosedCaption_Info(uint on)
{
    return m_info && KXCodec_InfoEnableClosedCaption(m_info, int(on)) != 0;
}

uint64_t ZVInfoClass::GetDuration_Info()
{
    // In microseconds, as ZVInfoManager::timeToString expects; 0 is also the answer without a
    // probe.
    return m_info ? KXCodec_InfoGetDuration(m_info) : 0;
}

uint64_t ZVInfoClass::GetChapterStartTime_Info(uint chapter)
{
    // Chapters count from 0 here, while ZVInfoManager shows them from 1.
    return m_info ? KXCodec_InfoGetChapterStartTime(m_info, chapter) : 0;
}

uint64_t ZVInfoClass::GetChapterDuration_Info(uint chapter)
{
    return m_info ? KXCodec_InfoGetChapterDuration(m_info, chapter) : 0;
}

const char* ZVInfoClass::GetProgrName_Info()
{
    // No probe and a null from the engine both end in the fallback, so callers can build a string
    // without a check.
    const char* name = m_info ? KXCodec_InfoGetProgrName(m_info) : nullptr;
    return name ? name : kEmpty;
}

const char* ZVInfoClass::GetChapterTitle_Info(uint chapter)
{
    const char* title = m_info ? KXCodec_InfoGetChapterTitle(m_info, chapter) : nullptr;
    return title ? title : kEmpty;
}

const char* ZVInfoClass::GetMetaData_Info(const char* key)
{
    // Null is passed on here, unlike in the name getters, so callers must test it before building
    // a string.
    return m_info ? KXCodec_InfoGetMetaData(m_info, key) : nullptr;
}

uchar* ZVInfoClass::GetVideoImage_Info(uint64_t time, uint mode, uint width, uint height, uint form)
{
    // The buffer must go back before Release_Info, because without the handle FreeVideoImage_Info
    // only returns false.
    return m_info ? KXCodec_InfoGetVideoImage(m_info, time, mode, width, height, form) : nullptr;
}

bool ZVInfoClass::FreeVideoImage_Info(uchar* buffer)
{
    return m_info && KXCodec_InfoFreeVideoImage(m_info, buffer) != 0;
}
