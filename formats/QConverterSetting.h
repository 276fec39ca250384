#pragma once

#include <QString>

#include <cstdint>

// The output attributes of one kind of recording (with or without a picture).
// Bit rates in bit/s.
struct AttributeSetting
{
    bool bOnlyAudio = false;
    bool bLossless = false;
    int32_t nQuality = 0;
    QString strFormat;
    QString strSuffix;
    QString strVideoEncoder;
    int32_t nVideoCodecID = 0;
    uint32_t nWidth = 0;
    uint32_t nHeight = 0;
    uint32_t nFrameRateNum = 0;
    uint32_t nFrameRateDen = 0;
    uint32_t nVideoBitrate = 0;
    QString strAudioEncoder;
    int32_t nAudioCodecID = 0;
    uint32_t nChannels = 0;
    uint32_t nSampleRate = 0;
    uint32_t nAudioBitrate = 0;
    uint32_t nBitsPerSample = 0;
};

// Category, id and title of a format of the profile list.
struct ConverterFormatName
{
    QString category;
    QString id;
    QString title;
};

// Quality level of a format preset. The fixed type lets lower libraries
// declare it without including this header.
enum VideoQuality : int {
    SmallSize = 0,
    HighQuality = 1,
    Customized = 2,
};

// Process-wide holder of the output attributes, and the parsers of the short
// preset texts of the profile list. Static members only.
class QConverterSetting
{
public:
    QConverterSetting() {}

    static void InitSetting();
    static void InitSetting(bool video);
    static void releaseSetting();
    static void releaseSetting(bool video);

    static void analysisResolution(QString& text, unsigned& width, unsigned& height);
    static void analysisFrameRate(QString& text, double& fps);
    static void analysisQuality(QString& text, unsigned& quality);
    static void analysisBitRate(QString& text, unsigned& kbps);
    static void analysisSample(QString& text, unsigned& hz);

    static VideoQuality getFormatDefaultQuality(QString formatId);

    static AttributeSetting* m_videoSetting;
    static AttributeSetting* m_audioSetting;
    static AttributeSetting* m_attributeSetting;
    static ConverterFormatName* m_videoFormat;
    static ConverterFormatName* m_audioFormat;
};
