#pragma once

#include "QBaseConvertController.h"
#include "QZVConverter.h"

class QBaseVEMediaSetting;
class QDQAudioTagInfo;
class QImage;
class QVEAudioInfo;
class QVESubtitleInfo;
class subltItemInfo;

// The convert controller of jobs made in the edit framework: everything comes
// from a media setting (source description, output format, working record).
// Called on the converter's thread; the media setting must not change meanwhile.
class QDQConvertController : public QBaseConvertController
{
public:
    QDQConvertController() = default;
    ~QDQConvertController() override;

    bool setOutputParamConfig(void* config) override;
    bool setChapter(void* config) override;
    QString outFileFormat() override;
    int videoEncFormatID() override;
    int audioEncFormatID() override;
    int frontPresetWatermakerCount() override;
    int frontPresetAudioBgCount() override;
    void splitConvertTime(long long& start, long long& duration) override;
    bool isLesslossConverter() override;

    virtual void setVEAudioTagInfo(QDQAudioTagInfo& tags);
    virtual bool setVideoBaseConfig(void* config);
    virtual bool setQImageToConfig(void* config, QImage* image);

    // Keeps the setting (not owned) and fills the job record from it; false when it cannot be read.
    bool setVEMediaSetting(QBaseVEMediaSetting* setting);
    bool getAudioLossless(QVEAudioInfo* audio, int& first, unsigned long long& mask);
    bool getSubltLossless(QVESubtitleInfo* subtitle, subltItemInfo& item, unsigned long long& mask);
    bool isAPEFileToAPEConvert();

    // The PCM codec of a bit depth (8, 16, 24, 32), or 0 for any other depth.
    static int pcmCodecForDepth(int depth);

private:
    QBaseVEMediaSetting* m_pSetting = nullptr;
    void* m_pFilterParams = nullptr;
};

// Runs the jobs of an edit convert controller.
class QZVVEConverter : public QZVConverter
{
    Q_OBJECT
public:
    using QZVConverter::QZVConverter;
};
