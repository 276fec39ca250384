#pragma once

#include "QUtilThread.h"
#include "RecordMode.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

class CAVEncodeParam;
class QRecordCameraObject;

// The output attributes a recording is encoded with, as the output formats hold
// them (bit rates in bit/s).
struct RecordOutputAttributes
{
    bool bOnlyAudio = false;
    int32_t nQuality = 0;
    QString strFormat;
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

// The recorder of the system: owns the engine recorder and the sources that feed it.
// So far it turns the output attributes and the settings into encoder parameters
// and an engine configuration.
class QRecordObject : public QObject, public QUtilThread
{
    Q_OBJECT
public:
    explicit QRecordObject(QObject* parent = nullptr);
    ~QRecordObject() override;

    void SetRecordMode(Record_Mode mode);
    QRecordCameraObject* GetCameraRecordObj() const { return m_pCameraRecord; }

    // Fills the record for the next recording from the current output attributes,
    // the record mode and the settings.
    void getEncodeParam(CAVEncodeParam* param);
    // Writes the record into an engine configuration (KXCodec_ConfigCreate).
    void SetConvertConfig(void* config, CAVEncodeParam* param);

    // The output formats install where the current attributes come from; until then
    // a recording gets H.264/AAC in MP4 at the record size.
    static void setAttributeSource(std::function<RecordOutputAttributes()> source);
    static RecordOutputAttributes currentAttributes();

    // PNG bytes of a w x h picture: transparent inside the centred circle of
    // diameter min(w, h), opaque black outside. Empty for a size that is not valid.
    static QByteArray circleMaskPng(int width, int height);

protected:
    void OnExecute() override {}

private:
    void* m_hRecorder = nullptr;
    bool m_bRecordVideo = true;
    Record_Mode m_eRecordMode = RecordMode_Screen;
    QRecordCameraObject* m_pCameraRecord = nullptr;
};
