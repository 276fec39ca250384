/*
 * Declares the controller that carries one conversion job and the managers that own its overlay
 * items. The base manager keeps the list and the reference count, and the derived ones create
 * items of their kind and write them out. The controller's virtual getters feed its own setters,
 * so overriding one, such as the output format, also changes what is written to the configuration.
 */
#pragma once

#include "ZVMediaComSettings.h"

#include <QList>

#include <atomic>

// An ordered, reference-counted list of overlay items of one kind; it writes
// one item into the slot selected in a configuration.
class QBaseSubMediaManager
{
public:
    QBaseSubMediaManager() = default;
    // A copy would own the same item pointers and delete them a second time.
    QBaseSubMediaManager(const QBaseSubMediaManager&) = delete;
    QBaseSubMediaManager& operator=(const QBaseSubMediaManager&) = delete;
    virtual ~QBaseSubMediaManager();

    virtual void clearMedia();
    virtual ZV_MEDIA_COM::QSubMediaSetting* addMedia();
    virtual ZV_MEDIA_COM::QSubMediaSetting* findMedia(int index);
    virtual int mediaCount();
    // Expects the target slot to be selected already; the base version writes nothing.
    virtual void refreshMediaConfig(void* config, ZV_MEDIA_COM::QSubMediaSetting* item);
    // Takes ownership of the item.
    virtual void addSubMedia(ZV_MEDIA_COM::QSubMediaSetting* item);

    void addRef();
    void release();
    // Deletes the items but leaves the manager itself alive and usable.
    void releaseSetting();

protected:
    QList<ZV_MEDIA_COM::QSubMediaSetting*> m_items;  // owned

private:
    std::atomic<int> m_refs {1};
};

class QImageSubMediaManager : public QBaseSubMediaManager
{
public:
    ZV_MEDIA_COM::QSubMediaSetting* addMedia() override;
    void refreshMediaConfig(void* config, ZV_MEDIA_COM::QSubMediaSetting* item) override;
    ZV_MEDIA_COM::QImageWatermarkSettings* imageWatermark(int index);
};

class QTextSubMediaManager : public QBaseSubMediaManager
{
public:
    ZV_MEDIA_COM::QSubMediaSetting* addMedia() override;
    void refreshMediaConfig(void* config, ZV_MEDIA_COM::QSubMediaSetting* item) override;
    ZV_MEDIA_COM::QTextWatermarkSettings* textWatermark(int index);
};

class QAudioSubMediaManager : public QBaseSubMediaManager
{
public:
    ZV_MEDIA_COM::QSubMediaSetting* addMedia() override;
    void refreshMediaConfig(void* config, ZV_MEDIA_COM::QSubMediaSetting* item) override;
    ZV_MEDIA_COM::QAudioBackgroundSettings* audioBackgroundWatermark(int index);
};

// One job handed to a converter: the record and how it becomes an engine
// configuration. Reference-counted; made with one reference.
class QBaseConvertController
{
public:
    QBaseConvertController();
    QBaseConvertController(const QBaseConvertController&) = delete;
    QBaseConvertController& operator=(const QBaseConvertController&) = delete;
    virtual ~QBaseConvertController();

    // The caller keeps ownership of the record passed in.
    virtual void setConverterInfo(QBaseConverterInfo* info);
    virtual QBaseConverterInfo* converterInfo();
    virtual bool setOutputParamConfig(void* config);
    virtual bool setWatarmarkerConfig(void* config);
    virtual bool setChapter(void* config);
    virtual bool setVideoEffect(void* value);
    virtual bool setAudioEffect(void* value);
    virtual bool setAdvancedEffectConfig(void* config);
    virtual bool setAudioTag();
    virtual bool isCreateSConverter();
    virtual QString outFileFormat();
    virtual int videoEncFormatID();
    virtual int audioEncFormatID();
    virtual QString converterFileFormat();
    virtual int converterVideoEncFormatID();
    virtual int converterAudioEncFormatID();
    virtual int WatermakerCount();
    virtual int AudioBgCount();
    // Slots a derived controller reserves ahead of the record's own overlays; the setters shift
    // their indexes by this number.
    virtual int frontPresetWatermakerCount();
    virtual int frontPresetAudioBgCount();
    virtual void splitConvertTime(long long& start, long long& duration);
    virtual bool isLesslossConverter();

    void addRef();
    void release();

    static bool IsUTF8(const char* text);

private:
    // True while the record is the one made in the constructor.
    bool m_bOwnsInfo = false;
    QBaseConverterInfo* m_pInfo = nullptr;
    // Starts at 1 for the creator.
    std::atomic<int> m_refs {1};
};
