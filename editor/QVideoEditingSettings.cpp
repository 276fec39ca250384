/*
 * Holds one editing configuration and mirrors it to a preview player. The setters that take a
 * record copy it into m_config first and then push a copy to the player manager if one is
 * attached; the functions that restore defaults leave the player as it is. Changes made in the
 * player come back through the slots, which store them without going through the setters.
 * Attaching a manager pushes nothing, so setEditConfig() or setPlayerManagerSettings() has to
 * follow to bring the player up to the stored configuration.
 */
#include "QVideoEditingSettings.h"

QVideoEditingSettings::QVideoEditingSettings(QObject* parent)
    : QObject(parent)
{
    m_config.reset();
}

void QVideoEditingSettings::setPlayerManager(ZVPlayerManager* manager)
{
    if (!manager)
        return;
    m_playerManager = manager;
    connect(manager, &ZVPlayerManager::emitPlayerChange, this, &QVideoEditingSettings::playerChange);
    connect(manager, &ZVPlayerManager::emitTrimTimeChange, this, &QVideoEditingSettings::trimTimeChange);
    connect(manager, &ZVPlayerManager::emitCropAreaChange, this, &QVideoEditingSettings::cropAreaChange);
    connect(manager, &ZVPlayerManager::emitWatermarkSettingChange, this, &QVideoEditingSettings::watermarkRectChange);
    // An owner may delete the manager first (the editing dialog's media-less mode).
    connect(manager, &QObject::destroyed, this, [this, manager]() {
        // The comparison keeps the pointer to a newer manager when one attached earlier is
        // destroyed. It uses the address only and does not touch the dying object.
        if (m_playerManager == manager)
            m_playerManager = nullptr;
    });
}

void QVideoEditingSettings::setEditConfig(VEEditConfig& config)
{
    // The caller may pass this object's own configuration, as the pointer from getEditConfig()
    // gives it; the copy is then skipped and the push still runs.
    if (&config != &m_config)
        m_config = config;
    setPlayerManagerSettings();
}

// Stores the configuration without telling the player, unlike setEditConfig().
void QVideoEditingSettings::setConfigSettings(VEEditConfig& config)
{
    if (&config != &m_config)
        m_config = config;
}

void QVideoEditingSettings::setPlayerManagerSettings()
{
    ZVPlayerManager* m = m_playerManager;
    if (!m)
        return;
    const uint64_t start = m_config.trimStartTime;
    const uint64_t end = m_config.trimEndTime;
    // Trimming counts as on when either end is set: 0 and 5000 is a trim, 0 and 0 is none.
    m->setIsTrim(start != 0 || end != 0);
    m->setTrimTime(start, end);
    m->setCropSettings(VECropSettings(m_config.cropSettings));
    m->setEqualizeSettings(VEEqualizeSettings(m_config.audioSettings.equalize));
    m->setAudioEffectSettings(m_config.audioSettings.effect());
    m->setVideoEffectSettings(VEVideoEffectSettings(m_config.videoEffectSettings));
    // The background audio and the three picture marks are made to begin at the trim start before
    // each is pushed. The new start times stay in m_config as well.
    m_config.audioBackgroundSettings.start_time = start;
    m->setAudioBackgroundSettingsSource(VEAudioBackgroundSettings(m_config.audioBackgroundSettings), 0);
    m_config.frameWkSettings.imageInfo.start_time = start;
    // The index tells the marks apart: 0 is the watermark, 1 the video effect's mark, 2 the frame.
    // trimTimeChange() uses the same numbers.
    m->setWatermarkSettingsSource(VEWatermarkSettings(m_config.frameWkSettings), 2);
    m_config.videoEffectWkSettings.imageInfo.start_time = start;
    m->setWatermarkSettingsSource(VEWatermarkSettings(m_config.videoEffectWkSettings), 1);
    m_config.watermarkSettings.imageInfo.start_time = start;
    m->setCurrentWatermarkSettings(VEWatermarkSettings(m_config.watermarkSettings), 0, true);
    m->setProgramValueInfo(VEProgramValueInfo(m_config.m_programValueInfo));
    m->setSubtitleSettings(VESubtitleSettings(m_config.subtitleSettings));
}

void QVideoEditingSettings::setTrimTime(uint64_t start, uint64_t end)
{
    m_config.trimStartTime = start;
    m_config.trimEndTime = end;
    if (m_playerManager)
        m_playerManager->setTrimTime(start, end);
}

// Records the range only; the player keeps the range it had.
void QVideoEditingSettings::setTrimTimeNoSeekPlayer(uint64_t start, uint64_t end)
{
    m_config.trimStartTime = start;
    m_config.trimEndTime = end;
}

// An end of 0, or one not after the start, means the trim runs to the end of the media, so the
// player's duration is needed. With start 2000 and end 5000 the result is 3000; with start 2000,
// end 0 and a duration of 10000 it is 8000.
uint64_t QVideoEditingSettings::getTrimTimeLength()
{
    const uint64_t start = m_config.trimStartTime;
    const uint64_t end = m_config.trimEndTime;
    if (end != 0 && end > start)
        return end - start;
    if (!m_playerManager)
        return 0;
    // A start beyond the duration leaves nothing to play.
    const uint64_t duration = m_playerManager->getDuration();
    // The test comes before the subtraction because the values are unsigned: a duration of 1000
    // minus a start of 2000 would wrap to a huge number.
    return duration > start ? duration - start : 0;
}

// Takes the crop record from a newly built VEEditConfig. The player still shows the old crop until
// the configuration is pushed.
void QVideoEditingSettings::setDefaultCropSettings()
{
    m_config.cropSettings = VEEditConfig().cropSettings;
}

void QVideoEditingSettings::setCropSettings(VECropSettings& settings)
{
    // Passing the stored record itself skips the copy but still pushes, so a crop changed in place
    // reaches the player this way.
    if (&settings != &m_config.cropSettings)
        m_config.cropSettings = settings;
    if (m_playerManager)
        m_playerManager->setCropSettings(VECropSettings(m_config.cropSettings));
}

// The mode is not stored here: without a manager the call has no effect, and
// setPlayerManagerSettings() does not send it later.
void QVideoEditingSettings::setPanScanMode(PanScanMode mode)
{
    if (m_playerManager)
        m_playerManager->setPanScanMode(mode);
}

void QVideoEditingSettings::setDefaultEffectSettings()
{
    m_config.videoEffectSettings = VEEditConfig().videoEffectSettings;
}

void QVideoEditingSettings::setEffectSettings(VEVideoEffectSettings& settings)
{
    // Here the stored record counts as unchanged and nothing is pushed, unlike in
    // setCropSettings().
    if (&settings == &m_config.videoEffectSettings)
        return;
    m_config.videoEffectSettings = settings;
    if (m_playerManager)
        m_playerManager->setVideoEffectSettings(VEVideoEffectSettings(m_config.videoEffectSettings));
}

void QVideoEditingSettings::setVideoEffectWkSettings()
{
    m_config.videoEffectWkSettings = VEEditConfig().videoEffectWkSettings;
}

void QVideoEditingSettings::setVideoEffectWkSettings(VEWatermarkSettings& settings)
{
    if (&settings == &m_config.videoEffectWkSettings)
        return;
    m_config.videoEffectWkSettings = settings;
    if (m_playerManager)
        m_playerManager->setWatermarkSettingsSource(VEWatermarkSettings(m_config.videoEffectWkSettings), 1);
}

void QVideoEditingSettings::setFrameWkSettings()
{
    m_config.frameWkSettings = VEEditConfig().frameWkSettings;
}

void QVideoEditingSettings::setFrameWkSettings(VEWatermarkSettings& settings)
{
    if (&settings == &m_config.frameWkSettings)
        return;
    m_config.frameWkSettings = settings;
    if (m_playerManager)
        m_playerManager->setWatermarkSettingsSource(VEWatermarkSettings(m_config.frameWkSettings), 2);
}

void QVideoEditingSettings::setDefaultWatermarkSettings()
{
    m_config.watermarkSettings = VEEditConfig().watermarkSettings;
    // Listeners hear of the reset at once, although the player is not told.
    emit emitWatermarkSettingsChange(VEWatermarkSettings(m_config.watermarkSettings));
}

void QVideoEditingSettings::setWatermarkSettings(VEWatermarkSettings& settings, bool refresh, bool withSource)
{
    if (&settings != &m_config.watermarkSettings)
        m_config.watermarkSettings = settings;
    // Emitted before the manager is checked, so listeners are told even when no player is
    // attached.
    emit emitWatermarkSettingsChange(VEWatermarkSettings(m_config.watermarkSettings));
    if (!m_playerManager)
        return;
    const VEWatermarkSettings copy = m_config.watermarkSettings;
    if (withSource)
        m_playerManager->setCurrentWatermarkSettings(copy, 0, refresh);
    else
        m_playerManager->setCurrentWatermarkSettingsNotSource(copy, 0, refresh);
}

void QVideoEditingSettings::setDefaultSubtitleInfo()
{
    m_config.subtitleInfo = VEEditConfig().subtitleInfo;
}

void QVideoEditingSettings::setSubtitleInfo(VESubtitleValue_Info& info)
{
    if (&info == &m_config.subtitleInfo)
        return;
    m_config.subtitleInfo = info;
    if (!m_playerManager)
        return;
    m_playerManager->setSubtitleValueInfo(VESubtitleValue_Info(m_config.subtitleInfo));
    m_playerManager->setSubtitleSettings(VESubtitleSettings(m_config.subtitleSettings));
}

void QVideoEditingSettings::setDefaultSubtitleSettings()
{
    m_config.subtitleSettings = VEEditConfig().subtitleSettings;
}

void QVideoEditingSettings::setSubtitleSettings(VESubtitleSettings& settings)
{
    if (&settings == &m_config.subtitleSettings)
        return;
    m_config.subtitleSettings = settings;
    if (m_playerManager)
        m_playerManager->setSubtitleSettings(VESubtitleSettings(m_config.subtitleSettings));
}

void QVideoEditingSettings::setDefaultAudioBackgroundSettings()
{
    m_config.audioBackgroundSettings = VEEditConfig().audioBackgroundSettings;
}

void QVideoEditingSettings::setAudioBackgroundSettings(VEAudioBackgroundSettings& settings, bool withSource)
{
    if (&settings == &m_config.audioBackgroundSettings)
        return;
    m_config.audioBackgroundSettings = settings;
    if (!m_playerManager)
        return;
    const VEAudioBackgroundSettings copy = m_config.audioBackgroundSettings;
    if (withSource)
        m_playerManager->setAudioBackgroundSettingsSource(copy, 0);
    else
        m_playerManager->setAudioBackgroundSettingsNotSource(copy, 0);
}

void QVideoEditingSettings::setDefaultAudioSettings()
{
    m_config.audioSettings = VEEditConfig().audioSettings;
    m_config.audioSettings.equalize.reset();
}

void QVideoEditingSettings::setAudioSettings(VEAudioSettings& settings)
{
    if (&settings == &m_config.audioSettings)
        return;
    m_config.audioSettings = settings;
    if (!m_playerManager)
        return;
    m_playerManager->setAudioEffectSettings(m_config.audioSettings.effect());
    m_playerManager->setEqualizeSettings(VEEqualizeSettings(m_config.audioSettings.equalize));
}

void QVideoEditingSettings::setResolutionSize(int width, int height)
{
    m_config.resolutionWidth = width;
    m_config.resolutionHeight = height;
}

void QVideoEditingSettings::setProgramValueInfo(VEProgramValueInfo& info)
{
    if (&info == &m_config.m_programValueInfo)
        return;
    m_config.m_programValueInfo = info;
    if (m_playerManager)
        m_playerManager->setProgramValueInfo(VEProgramValueInfo(m_config.m_programValueInfo));
}

uint64_t QVideoEditingSettings::getDuration()
{
    return m_playerManager ? m_playerManager->getDuration() : 0;
}

uint64_t QVideoEditingSettings::getPlaylength()
{
    return m_playerManager ? m_playerManager->getPlaylength() : 0;
}

QSize QVideoEditingSettings::getVideoSize()
{
    if (!m_playerManager)
        return QSize(0, 0);
    const uint64_t packed = m_playerManager->getVideoSize();
    // The width sits in the low 32 bits and the height in the high 32: for 1920 x 1080 the packed
    // value is 1080 * 2^32 + 1920.
    return QSize(int(uint32_t(packed)), int(uint32_t(packed >> 32)));
}

QSize QVideoEditingSettings::getCropMinSize()
{
    if (!m_playerManager)
        return QSize(0, 0);
    const uint32_t packed = m_playerManager->getCropMinSize();
    // The same layout with 16 bits for each side: 0x00200040 gives width 64 and height 32.
    return QSize(int(packed & 0xffff), int(packed >> 16));
}

void QVideoEditingSettings::trimTimeChange(uint64_t startTime, uint64_t endTime)
{
    m_config.trimStartTime = startTime;
    m_config.trimEndTime = endTime;
    // The range reported by the player is stored in either case; the marks and the background
    // audio move along to the new start only after setIsWatermarkAudioStartTime(true).
    if (!m_watermarkAudioStart)
        return;
    for (VEWatermarkSettings* w :
         {&m_config.watermarkSettings, &m_config.videoEffectWkSettings, &m_config.frameWkSettings}) {
        w->textInfo.start_time = startTime;
        w->imageInfo.start_time = startTime;
    }
    m_config.audioBackgroundSettings.start_time = startTime;
    if (!m_playerManager)
        return;
    // The marks and the audio are pushed with their new start times, but the range itself is not,
    // as it came from the manager in the first place.
    m_playerManager->setCurrentWatermarkSettingsNotSource(VEWatermarkSettings(m_config.watermarkSettings), 0, true);
    m_playerManager->setWatermarkSettingsNotSource(VEWatermarkSettings(m_config.videoEffectWkSettings), 1);
    m_playerManager->setWatermarkSettingsNotSource(VEWatermarkSettings(m_config.frameWkSettings), 2);
    m_playerManager->setAudioBackgroundSettingsNotSource(VEAudioBackgroundSettings(m_config.audioBackgroundSettings), 0);
}

void QVideoEditingSettings::cropAreaChange(VECropSettings settings)
{
    m_config.cropSettings = settings;
}

// The settings come from the player manager, so they are stored and announced to listeners but not
// pushed back.
void QVideoEditingSettings::watermarkRectChange(VEWatermarkSettings settings, int)
{
    m_config.watermarkSettings = settings;
    emit emitWatermarkSettingsChange(VEWatermarkSettings(m_config.watermarkSettings));
}

#include "moc_QVideoEditingSettings.cpp"
