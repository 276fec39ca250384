#pragma once

#include "QBaseAppConfigure.h"
#include "RecordMode.h"
#include "VRSettings.h"

#include <QMutex>
#include <QRect>
#include <QString>

// The recorder's central settings object: every settings record, bound to
// ProjectDatas.xml, migrated once from the older VideoDefaultSetting.xml.
class QProjectSetting : public QBaseCommonAppConfigure
{
public:
    QProjectSetting();
    ~QProjectSetting() override;

    bool loadValues() override;
    bool saveValues() override;
    void InitValues() override;
    void BindValues() override;

    QRect GetRecordRect() const;

    // The watermark records are also read (and the text scale written) by the
    // camera frame thread: take this lock around every access from now on.
    static QMutex& watermarkMutex();
    // The settings object the program installed in the holder, or null.
    static QProjectSetting* installed();
    WatermarkTextSetting textWatermark() const;
    void setTextWatermark(const WatermarkTextSetting& setting);
    WatermarkImageSetting imageWatermark() const;
    void setImageWatermark(const WatermarkImageSetting& setting);

    int n_watermark_background = 0;
    Record_Mode n_record_mode = RecordMode_Screen;
    RecorderProjectMode n_project_mode = ProjectMode_Full;
    GeneralSetting q_general;
    MouseSetting q_mouse;
    OutputPathSetting q_outputpath;
    AutoStopSetting q_autostop;
    HotKeySetting q_hotkey;
    // The recording front end stores its format managers' current chunks
    // here; the texts stay empty (never reset, bound or stored).
    VideoFormatSetting q_vformat;
    AudioFormatSetting q_aformat;
    WatermarkTextSetting q_textwatermark;
    WatermarkImageSetting q_imagewatermark;
    CameraSetting q_camera;
    RecordSetting q_record;
    GameFilterSetting q_gamefilter;
    OneOffAutoStopSetting q_oneoffautostop;
    QString s_app_title;

private:
    void BindGeneralSetting();
    void BindMouseSetting();
    void BindOutputPathSetting();
    void BindAutoStopSetting();
    void BindHotkeySetting();
    // Kept for the format records' keys; BindValues binds neither.
    void BindVideoFormatSetting();
    void BindAudioFormatSetting();
    void BindTextWatermarkSetting();
    void BindImageWatermarkSetting();
    void BindCameraSetting();
    void BindRecordSetting();
    void commonTail();
};
