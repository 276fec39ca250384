#pragma once
// The edit of one media item: the source description, the output format and
// the working, reference, applied and backup copies of the edit record. It
// answers the converter's questions, works out the crop geometry shared by the
// preview and the export, and pushes the changed aspects of the working record
// into an engine preview player (the void* argument of every push; never owned).
//
// The first push runs on the player open thread, every later one on the GUI
// thread; a media setting and its player are never pushed from two threads.

#include "QDQFormatInfo.h"
#include "QVEBaseTextPainter.h"
#include "QVEMediaInfo.h"

#include <QSize>

class QImage;

class QBaseVEMediaSetting
{
public:
    QBaseVEMediaSetting();
    QBaseVEMediaSetting(const QBaseVEMediaSetting&) = delete;
    QBaseVEMediaSetting& operator=(const QBaseVEMediaSetting&) = delete;
    virtual ~QBaseVEMediaSetting();

    // Records: reference true is the record a reset returns to, false the working one.
    virtual bool getVideoMediaInfo(QBaseVEMediaInfo& info, bool reference);
    virtual bool setVideoMediaInfo(QBaseVEMediaInfo& info, bool reference);

    virtual bool setSourceVideoFormat(QDQSrcVideoInfo& info);
    virtual bool getSourceVideoFormat(QDQSrcVideoInfo& info);
    virtual bool setOutputVideoFormat(QDQFormatInfo& info);
    virtual bool getOutputVideoFormat(QDQFormatInfo& info);
    virtual bool getConverterVideoFormat(QDQFormatInfo& info);

    virtual unsigned long long getOutputFileSize();
    virtual bool openEditMediaInfo();
    virtual bool cancelEditMediaInfo();
    virtual bool mergeLosslessCompare(QBaseVEMediaSetting& other);

    virtual QSize getPlayPreviewVideSize();
    virtual QSize getPlayerOpenSize();
    virtual QSize getVideoCropSize();
    virtual QSize getAspectResolution();
    virtual QSize getSrcVideoSize(QSize& size);

    virtual QString getOutputFileFormat();
    virtual int getConvertVideoEncID();
    virtual int getConvertQuality();
    virtual void getVideoFramRate(unsigned int& num, unsigned int& den);
    virtual int getConvertVBitRate();
    virtual QString outFileSuffix();
    virtual int getConvertAudioEncID();
    virtual int getConvertChannel();
    virtual int getConvertSampleRate();
    virtual int getConvertAQuality();
    virtual int getConvertABitRate();
    virtual int getConvertABitDepth();

    virtual void setTextPainter(QVETextImgDataWatermarkInfo* part, QVEBaseTextPainter& painter, int width, int height);
    virtual void setImagePainter(QVEImageDataWatermarkInfo* part, QVEBaseTextPainter& painter, int width, int height);

    virtual void setPreviewVideoSize(QSize size);
    virtual QSize getPreviewVideoSize();
    virtual void setSrcVideoSize(QSize size);
    virtual void setSrcAspectSize(QSize size);
    virtual QBaseVEMediaInfo* videoMediaInfo(bool reference);

    virtual void resetCompSetting();
    virtual void resetAudioBgPlayObject();
    virtual void resetTempValue();
    virtual bool openMediaInit(void* player);
    virtual bool refreshMediaSetting(void* player);

    virtual bool refreshCorpSetting(void* player, QBaseVEMediaInfo* info);
    virtual bool refreshEffectSetting(void* player, QBaseVEMediaInfo* info);
    virtual bool refreshSubtitleSetting(void* player, QBaseVEMediaInfo* info);
    virtual bool refreshWatermarkSetting(void* player, QBaseVEMediaInfo* info);
    virtual bool refreshSpeedSetting(void* player, QBaseVEMediaInfo* info);

    virtual bool refreshImageSetting(void* player, QVEImageWatermarkInfo* image, bool fileChanged);
    virtual bool refreshTextImgDataSetting(void* player, QVETextImgDataWatermarkInfo* part);
    virtual bool refreshImageImgDataSetting(void* player, QVEImageDataWatermarkInfo* part);
    virtual bool setQImageToPlayer(void* player, QImage* image);
    virtual bool refreshTextSetting(void* player, QVETextWatermarkInfo* text);
    virtual bool refreshTextWatermarkSet(void* player, QVETextWatermarkInfo* text);

    virtual bool refreshAudioSetting(void* player, QBaseVEMediaInfo* info);
    virtual bool refreshAudioBgSetting(void* player, QBaseVEMediaInfo* info);
    virtual bool refreshAudioBgItemSetting(void* player, audioBgItemInfo* item, int factor);

    bool refreshImageEffectSetting(void* player, QBaseVEMediaInfo* info);
    // x, y, w, h start as the caller's values; aw, ah the aspect pair sent beside the crop.
    bool calcCropValue(QBaseVEMediaInfo* info, double& x, double& y, double& w, double& h, unsigned int& aw,
                       unsigned int& ah);
    bool getTextWatermarkRect(void* player, QVETextWatermarkInfo* text, double& w, double& h);
    int watermarkAllCount() const;
    int presetWatarmarkIndex() const { return m_nWatermarkSlot; }
    int presetImageImgWatarmarkIndex() const { return m_nImageDataSlot; }
    int presetTextImgWatarmarkIndex() const { return m_nTextImageSlot; }
    int presetEffectWKIndex() const { return m_nEffectSlot; }

    static QBaseVEMediaInfo* createCompSetting();
    static bool equalDouble(double a, double b);
    // The centred crop of a pw x ph picture that fills an fw x fh frame.
    static bool corpCorrectVideo(double& x, double& y, double& w, double& h, int pw, int ph, int fw, int fh);
    // The rotation the player and the converter are sent: a vertical flip is a mirror plus a half turn.
    static int effectiveRotation(const QVECropInfo& crop);
    // The painter value of an alignment code of a watermark part.
    static int painterAnchor(int alignment);

protected:
    // The output format gives a value unless the source's own is asked for (keepBit).
    bool valueFromOutput(int keepBit) const;
    bool measureText(void* player, double& w, double& h);

    QDQSrcVideoInfo* m_pSrcInfo = nullptr;
    QDQFormatInfo* m_pOutInfo = nullptr;
    QBaseVEMediaInfo* m_pWorking = nullptr;
    QBaseVEMediaInfo* m_pReference = nullptr;
    QBaseVEMediaInfo* m_pApplied = nullptr;
    QBaseVEMediaInfo* m_pBackup = nullptr;
    QSize m_srcSize {-1, -1};
    QSize m_srcAspect {-1, -1};
    QSize m_previewSize {0, 0};
    int m_nWatermarkSlot = 0;
    int m_nImageDataSlot = 1;
    int m_nTextImageSlot = 2;
    int m_nEffectSlot = 3;
    void* m_pFilterParams = nullptr;
    QVEBaseTextPainter m_painter;
};
