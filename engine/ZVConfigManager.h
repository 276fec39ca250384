#pragma once

#include "VEEditConfig.h"

#include <QObject>

// Writes edit records into an engine configuration, in a fixed order, and
// logs what it set. Stateless; a null configuration makes every writer do
// nothing (setEditConfig still logs its header line).
class ZVConfigManager : public QObject
{
public:
    explicit ZVConfigManager(QObject* parent = nullptr);
    ~ZVConfigManager() override;

    static void setEditConfig(void* config, const VEEditConfig& editConfig);
    static void setEditConfigContainAudioTag(void* config, const VEEditConfig& editConfig);
    static void setConfigSubtitleSettings(void* config, const VESubtitleSettings& settings);
    static void setConfigWatermarkSettings(void* config, const VEWatermarkSettings& settings, int index);
    static void setConfigAudioBackgroundSettings(void* config, const VEAudioBackgroundSettings& settings, int index);
    static void setConfigCropSettings(void* config, const VECropSettings& settings, int width, int height);
    static void setAudioSettings(void* config, const VEAudioSettings& settings);
    static void setConfigEqualizeSettings(void* config, const VEEqualizeSettings& settings);
    static void setAudioTagInfoSettings(void* config, const VEAudioTagInfo& tags);
    // Writes the tags straight into the file at the UTF-8 path. True only when
    // the file opened and the tags were saved; otherwise `why` (when given) gets the
    // tag writer's reason ("no space left on the disk"), or stays empty when it gave none.
    static bool setAudioTagInfoSettings(const char* path, const VEAudioTagInfo& tags, QString* why = nullptr);

    // The output subtitle codec of a lossless copy (engine numbering), 0 for none.
    static int subtitleCopyCodec(const VEEditConfig& editConfig);
};
