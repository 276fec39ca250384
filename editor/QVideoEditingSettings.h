/*
 * Gives typed access to the records of an edit configuration, in set, get and reset form. Getters
 * with an out parameter copy the record, so changing that copy has no effect until it is handed to
 * the setter. getEditConfig() without arguments and chapterList() give direct access to the stored
 * data instead. Setters defined in the class body only store; those defined in the .cpp file may
 * also push to the player. The public slots are the way back from the player, and
 * setPlayerManager() connects them.
 */
#pragma once

#include "VEEditConfig.h"
#include "ZVPlayerManager.h"

#include <QObject>
#include <QSize>

// One edit configuration of one media file, kept in step with the editor's
// preview player when one is attached. Without a player manager it is a
// plain container: setters store, nothing is pushed, questions answer 0.
// Records are copied by value; every push passes a fresh copy.
class QVideoEditingSettings : public QObject
{
    Q_OBJECT
public:
    explicit QVideoEditingSettings(QObject* parent = nullptr);

    // A null manager is ignored; nothing is pushed and nothing disconnected.
    void setPlayerManager(ZVPlayerManager* manager);
    // Null before a manager is attached and again after the attached one is destroyed.
    ZVPlayerManager* getPlayerManager() const { return m_playerManager; }

    void setEditConfig(VEEditConfig& config);
    void setConfigSettings(VEEditConfig& config);
    void getEditConfig(VEEditConfig& config) const { config = m_config; }
    void getConfigSettings(VEEditConfig& config) const { config = m_config; }
    // The configuration stays owned by this object and the pointer is valid only while it lives. A
    // write through it goes unnoticed; call setPlayerManagerSettings() afterwards to push the
    // result.
    VEEditConfig* getEditConfig() { return &m_config; }
    // The configuration's own chapter list: entries written here outlast the call.
    QList<VEChapterInfo>& chapterList() { return m_config.chapterList; }
    // Does nothing without a manager, so call it after setPlayerManager().
    void setPlayerManagerSettings();

    void setTrimTime(uint64_t start, uint64_t end);
    void setTrimTimeNoSeekPlayer(uint64_t start, uint64_t end);
    uint64_t getTrimStartTime() const { return m_config.trimStartTime; }
    uint64_t getTrimEndTime() const { return m_config.trimEndTime; }
    // Returns 0 when the trim has no usable end and there is no player to give a duration.
    uint64_t getTrimTimeLength();

    void setDefaultCropSettings();
    void setCropSettings(VECropSettings& settings);
    void getCropSettings(VECropSettings& settings) const { settings = m_config.cropSettings; }
    void setPanScanMode(PanScanMode mode);

    void setDefaultEffectSettings();
    void setEffectSettings(VEVideoEffectSettings& settings);
    void getEffectSettings(VEVideoEffectSettings& settings) const { settings = m_config.videoEffectSettings; }

    // Without an argument this resets the record to its default; the overload below stores and
    // pushes a given one. The frame pair works the same way.
    void setVideoEffectWkSettings();
    void setVideoEffectWkSettings(VEWatermarkSettings& settings);
    void getVideoEffectWkSettings(VEWatermarkSettings& settings) const { settings = m_config.videoEffectWkSettings; }
    void setFrameWkSettings();
    void setFrameWkSettings(VEWatermarkSettings& settings);
    void getFrameWkSettings(VEWatermarkSettings& settings) const { settings = m_config.frameWkSettings; }
    void setDefaultWatermarkSettings();
    void setWatermarkSettings(VEWatermarkSettings& settings, bool refresh, bool withSource);
    void getWatermarkSettings(VEWatermarkSettings& settings) const { settings = m_config.watermarkSettings; }

    void setDefaultSubtitleInfo();
    void setSubtitleInfo(VESubtitleValue_Info& info);
    void getSubtitleInfo(VESubtitleValue_Info& info) const { info = m_config.subtitleInfo; }
    void setSubltItemInfoList(const QList<VESubltItemInfo>& list) { m_config.subltItemInfoList = list; }
    QList<VESubltItemInfo> getSubltItemInfoList() const { return m_config.subltItemInfoList; }
    void setDefaultSubtitleSettings();
    void setSubtitleSettings(VESubtitleSettings& settings);
    void getSubtitleSettings(VESubtitleSettings& settings) const { settings = m_config.subtitleSettings; }

    void setDefaultAudioBackgroundSettings();
    void setAudioBackgroundSettings(VEAudioBackgroundSettings& settings, bool withSource);
    void getAudioBackgroundSettings(VEAudioBackgroundSettings& settings) const { settings = m_config.audioBackgroundSettings; }
    void setDefaultAudioSettings();
    void setAudioSettings(VEAudioSettings& settings);
    void getAudioSettings(VEAudioSettings& settings) const { settings = m_config.audioSettings; }

    // Stored and handed back only: nothing in this class pushes the audio list or the tags to the
    // player.
    void setAudiolist(const QStringList& list) { m_config.audiolist = list; }
    QStringList getAudiolist() const { return m_config.audiolist; }
    void setAudioTagInfo(const VEAudioTagInfo& info) { m_config.audioTagInfo = info; }
    void getAudioTagInfo(VEAudioTagInfo& info) const { info = m_config.audioTagInfo; }
    void setResolutionSize(int width, int height);
    QSize getResolutionSize() const { return QSize(m_config.resolutionWidth, m_config.resolutionHeight); }
    void setProgramValueInfo(VEProgramValueInfo& info);
    void getProgramValueInfo(VEProgramValueInfo& info) const { info = m_config.m_programValueInfo; }
    void setSubtitleTrackList(const QList<EVSubtitleTrack>& list) { m_config.subtitleTrackList = list; }
    QList<EVSubtitleTrack> getSubtitleTrackList() const { return m_config.subtitleTrackList; }

    // When on, a trim reported by the player also moves the start of the marks and the background
    // audio. Switching it moves nothing by itself; it takes effect at the next trimTimeChange().
    void setIsWatermarkAudioStartTime(bool on) { m_watermarkAudioStart = on; }
    bool getIsWatermarkAudioStartTime() const { return m_watermarkAudioStart; }

    uint64_t getDuration();
    uint64_t getPlaylength();
    QSize getVideoSize();
    QSize getCropMinSize();

signals:
    void emitWatermarkSettingsChange(VEWatermarkSettings settings);

public slots:
    void trimTimeChange(uint64_t startTime, uint64_t endTime);
    // Empty on purpose of the connection only: a player change leaves the stored configuration as
    // it is.
    void playerChange() {}
    void cropAreaChange(VECropSettings settings);
    void watermarkRectChange(VEWatermarkSettings settings, int index);

private:
    // Not owned: this class does not delete the manager, it only clears the pointer when the
    // manager is destroyed.
    ZVPlayerManager* m_playerManager = nullptr;
    VEEditConfig m_config;
    bool m_watermarkAudioStart = false;
};
