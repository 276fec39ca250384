#pragma once

#include "CameraInfo.h"
#include "QCameraFrameThreads.h"
#include "kxcodec.h"

#include <QColor>
#include <QMetaType>

struct QKeyColorSetting
{
    bool bUseChroma = false;
    bool bAutoChroma = true;
    QColor colorChroma = QColor(0, 255, 0);
    int nThickness = 10;
    int nTolerance = 5;
};
Q_DECLARE_METATYPE(QKeyColorSetting)

// Keys the background colour out of camera images through the engine's
// key-colour filter on a frame pipeline.
class QImageExtraProcess : public QueueProcessThread
{
    Q_OBJECT
public:
    QImageExtraProcess(int width, int height, QObject* parent = nullptr);
    ~QImageExtraProcess() override;

    int ResolutionChanged(int width, int height);
    // Opens (or reopens) the live-track picture pipeline at a new size; the
    // camera's own picture properties use the same one.
    static int reopenLivePipeline(KXCodecPlayerHandle& player, KXCodecTrackHandle track, int width, int height);
    void setProEnable(bool enable);
    virtual bool Process(QImage* image);
    bool WriteImageToTrack(QImage* image);

    static quint32 getImageBorderColor(const QImage& image, int margin, int thickness);
    static quint32 PackThickness(int thickness);
    static quint32 PackTolerance(int tolerance);

public slots:
    void OnSetSettings(CameraSettings settings);
    void OnSetKeyColorSettings(QKeyColorSetting setting);

protected:
    void run() override;

private:
    KXCodecPlayerHandle m_hPlayer = nullptr;
    KXCodecTrackHandle m_hTrack = nullptr;
    bool m_bEnabled = true;
    int m_nMode = 1;
    quint32 m_nColor = 0xFF000000u;
    quint32 m_nThicknessWord = 5;
    quint32 m_nToleranceWord = 100;
    QMutex m_settingsMutex;
};
