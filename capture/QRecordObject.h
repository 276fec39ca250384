#pragma once

#include "QUtilThread.h"
#include "RecordMode.h"
#include "kxcodec.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>

class CAVEncodeParam;
class QRecordCameraObject;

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

    // PNG bytes of a w x h picture: transparent inside the centred circle of
    // diameter min(w, h), opaque black outside. Empty for a size that is not valid.
    static QByteArray circleMaskPng(int width, int height);

protected:
    void OnExecute() override {}

private:
    KXCodecRecorderHandle m_hRecorder = nullptr;
    bool m_bRecordVideo = true;
    Record_Mode m_eRecordMode = RecordMode_Screen;
    QRecordCameraObject* m_pCameraRecord = nullptr;
};
