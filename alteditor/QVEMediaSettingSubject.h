/*
 * Lets several edit controls work on one media setting without knowing each other. The subject
 * holds that setting and the size of the shown picture; an observer is built with the subject, or
 * with null when it is to be attached later. A control writes its aspect through a setter and
 * reads it through a getter, while news of a change travels through one hook per aspect. The hooks
 * carry no values, so an observer that reacts has to read the current record itself.
 */
#pragma once
// The shared subject of the preview's edit controls and the six per-aspect
// controls that write one aspect of the working record each.
#include "QDQFormatSetting.h"
#include "QVEMediaInfo.h"

#include <QSize>
#include <QString>

class QBaseVEMediaSetting;
class QVEMediaSettingSubject;

class QVEMediaSettingObserver : public QVEBaseObserver
{
public:
    // Only stores the subject: the caller attaches the observer at once.
    explicit QVEMediaSettingObserver(QVEMediaSettingSubject* subject);

    void updateToUi() override;

    // Empty rather than pure virtual, so a derived class overrides just the aspects it shows and
    // ignores news of the others.
    virtual void updatedCropInfoUi() {}
    virtual void updatedEffectInfoUi() {}
    virtual void updatedWatermarkInfoUi() {}
    virtual void updatedSubtitleInfoUi() {}
    virtual void updatedAudioInfoUi() {}
    virtual void updatedSpeedInfoUi() {}
    virtual void updatedPlayerSettingUi() {}
    virtual void resetDefault() {}

    virtual QVEMediaSettingSubject* settingSubject();
    virtual QBaseVEMediaSetting* getMediaSetting();
    virtual void refreshPlayerData();
};

class QVEMediaSettingSubject : public QVEBaseObserverSubject
{
public:
    QVEMediaSettingSubject() = default;

    virtual void setMediaSetting(QBaseVEMediaSetting* setting);
    // Null until setMediaSetting has been called with a setting, so callers have to test it.
    virtual QBaseVEMediaSetting* getMediaSetting() { return m_setting; }
    // Only stores the size and tells no observer; a caller that wants a redraw has to start it
    // itself, as the crop controller does.
    virtual void setFrameVideoFrame(QSize size) { m_frameSize = size; }
    virtual QSize getFrameVideoFrame() { return m_frameSize; }
    virtual void updateCropSubject(QVEBaseObserver* from);
    virtual void updateEffectSubject(QVEBaseObserver* from);
    virtual void updateWatermarkSubject(QVEBaseObserver* from);
    virtual void updateSubtitleSubject(QVEBaseObserver* from);
    virtual void updateAudioSubject(QVEBaseObserver* from);
    virtual void updateSpeedSubject(QVEBaseObserver* from);
    virtual void updateSettingPlayerDataSubject(QVEBaseObserver* from);

private:
    // The member pointer picks the hook, so one routine can serve every aspect. A call through it
    // is still virtual and reaches the override of the derived class.
    void tellOthers(QVEBaseObserver* from, void (QVEMediaSettingObserver::*update)());

    QBaseVEMediaSetting* m_setting = nullptr;  // not owned
    // Starts at 0 x 0, which is not what a default QSize holds: that would be -1 x -1.
    QSize m_frameSize {0, 0};
};

class QVECommonInfo
{
public:
    QVECommonInfo() {}
};

// The getter returns a copy, so changing it has no effect until it goes back through setCropInfo.
// That setter takes a non-const reference and therefore needs a named variable, not a temporary.
class QVECropControl : public QVEMediaSettingObserver
{
public:
    explicit QVECropControl(QVEMediaSettingSubject* subject) : QVEMediaSettingObserver(subject) {}
    void resetDefault() override;
    virtual void setCropInfo(QVECropInfo& info);
    virtual QVECropInfo getCropInfo();
    virtual QSize getAspectResolution();
    virtual QSize getVideoCropSize();
    virtual QSize getSrcVideoMinSize(int w, int h);
    virtual QSize getSrcVideoSize();
    virtual void setVideoCropSizeW(int width);
    virtual void setVideoCropSizeH(int height);
    virtual void setSubjectFrameVideoFrame(QSize size);
};

class QVEEffectControl : public QVEMediaSettingObserver
{
public:
    explicit QVEEffectControl(QVEMediaSettingSubject* subject) : QVEMediaSettingObserver(subject) {}
    // Does nothing, like the base hook; a derived class that displays the effect overrides it.
    void updatedEffectInfoUi() override {}
    void resetDefault() override;
    virtual void setEffectInfo(QVEEffectInfo& info);
    virtual QVEEffectInfo getEffectInfo();
};

class QVESubtitleControl : public QVEMediaSettingObserver
{
public:
    explicit QVESubtitleControl(QVEMediaSettingSubject* subject) : QVEMediaSettingObserver(subject) {}
    void updatedSubtitleInfoUi() override {}
    void resetDefault() override;
    virtual void setSubtitleInfo(QVESubtitleInfo& info);
    virtual QVESubtitleInfo getSubtitleInfo();
};

class QVESpeedControl : public QVEMediaSettingObserver
{
public:
    explicit QVESpeedControl(QVEMediaSettingSubject* subject) : QVEMediaSettingObserver(subject) {}
    void updatedSpeedInfoUi() override {}
    void resetDefault() override;
    virtual void setSpeedInfo(QVESpeedInfo& info);
    virtual QVESpeedInfo getSpeedInfo();
};

class QVEAudioControl : public QVEMediaSettingObserver
{
public:
    explicit QVEAudioControl(QVEMediaSettingSubject* subject) : QVEMediaSettingObserver(subject) {}
    void updatedAudioInfoUi() override {}
    void resetDefault() override;
    virtual void setAudioInfo(QVEAudioInfo& info);
    virtual QVEAudioInfo getAudioInfo();
};

class QVEWatermarkControl : public QVEMediaSettingObserver
{
public:
    // Starts without a subject whatever it is given; attaching sets it.
    explicit QVEWatermarkControl(QVEMediaSettingSubject*) : QVEMediaSettingObserver(nullptr) {}
    void updatedWatermarkInfoUi() override {}
    void resetDefault() override;
    virtual void setWKImageFile(QString path);
    virtual void setWKDataImageFile(QString path);
    virtual void setWatermarkInfo(QVEWatermarkInfo& info);
    virtual QVEWatermarkInfo getWatermarkInfo();
};
