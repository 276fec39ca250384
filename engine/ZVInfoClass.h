#pragma once

#include <QObject>

#include <cstdint>

// Owns one engine probe. Every method is safe before Create_Info: it then
// answers false, 0, an empty string or null and calls nothing.
class ZVInfoClass : public QObject
{
public:
    explicit ZVInfoClass(QObject* parent = nullptr);
    ~ZVInfoClass() override;
    ZVInfoClass(const ZVInfoClass&) = delete;
    ZVInfoClass& operator=(const ZVInfoClass&) = delete;

    // Keeps an existing probe.
    void Create_Info();
    void Release_Info();
    bool IsCreateInfo() const { return m_info != nullptr; }
    void* getInfo() const { return m_info; }

    bool Open_Info(const char* path);
    bool OpenDVD_Info(const char* path);
    bool OpenStream_Info(void* stream);
    bool OpenWithPlayer_Info(void* player);

    bool HasVideo_Info();
    bool HasAudio_Info();

    int GetVideoWidth_Info();
    int GetVideoHeight_Info();
    int GetVideoAspectRatioX_Info();
    int GetVideoAspectRatioY_Info();

    int GetProgrCount_Info();
    int GetVideoCount_Info();
    int GetAudioCount_Info();
    int GetSubtlCount_Info();
    int GetChapterCount_Info();

    bool SetProgrIndex_Info(uint index);
    bool SetVideoIndex_Info(uint index);
    bool SetAudioIndex_Info(uint index);
    bool SetSubtlIndex_Info(uint index);

    bool SetSubtlFile_Info(const char* path);
    bool SetSubtlStream_Info(void* stream);
    bool SetSubtlFileEx_Info(const char* path, uint a, uint b);
    bool SetSubtlStreamEx_Info(void* stream, uint a, uint b);
    bool EnableClosedCaption_Info(uint on);

    uint64_t GetDuration_Info();
    uint64_t GetChapterStartTime_Info(uint chapter);
    uint64_t GetChapterDuration_Info(uint chapter);

    // Engine-owned UTF-8, valid until the probe is closed or reopened; never null.
    const char* GetProgrName_Info();
    const char* GetChapterTitle_Info(uint chapter);

    // Engine-owned; for "cover_image" a picture record (bytes pointer, then a
    // 32-bit count). Null when absent.
    const char* GetMetaData_Info(const char* key);

    // A complete BMP file whose byte length is the LE32 at offset 2; freed
    // with FreeVideoImage_Info on this probe.
    uchar* GetVideoImage_Info(uint64_t time, uint mode, uint width, uint height, uint form);
    bool FreeVideoImage_Info(uchar* buffer);

private:
    void* m_info = nullptr;
};
