#pragma once

#include "QZVGAManager.h"

#include <QObject>
#include <QPointer>
#include <QString>

// Usage events of the second editing framework. It configures the shared
// analytics manager with its own strings and event table; until then every
// function does nothing.
class QDQGADelegate : public QObject
{
    Q_OBJECT
public:
    explicit QDQGADelegate(QObject* parent = nullptr);
    ~QDQGADelegate() override;

    static void initGAConfig(QString clientId, QString eventName, QString reserved, QString legacyId);
    static void releaseGAManager();
    static void sendDQInfo(int id, QString value);
    static QString tablePath();

    static void clickVideoConverter();
    static void clickVideoCompressor();
    static void clickVideoTrim();
    static void clickVideoMerge();
    static void clickVideoEdit();
    static void clickVideoEditResize();
    static void clickVideoEditEffect();
    static void clickVideoEditSubtitle();
    static void clickVideoEditAudio();
    static void clickVideoEditSpeed();
    static void clickVideoWatermaker();
    static void clickVideoWatermakerAdd();
    static void clickVideoWatermakerRemove();
    static void clickRecorderScreen();
    static void clickRecorderAudio();
    static void clickRecorderWebcam();
    static void clickRecorderGame();
    static void clickRecorderWindow();
    static void clickAudioConverter();
    static void clickAudioMerge();
    static void clickAudioTrim();
    static void clickImageConverter();
    static void clickImageStitcher();
    static void clickImageWatermark();
    static void clickImageWatermarkAdd();
    static void clickImageWatermarkRemove();
    static void clickSubtitleEditor();
    static void clickVideoRepair();
    static void clickMediaPlayer();
    static void clickVideoTrimMerge(bool merge);
    static void clickAudioTrimMerge(bool merge);

private:
    // Guarded: the recorder may release the shared manager behind our back.
    static QPointer<QZVGAManager> m_manager;
};
