#pragma once

#include "QConverterSetting.h"

#include <QString>

struct FormatAllInfo;
struct QualitySet;

// The output profile lookup and the migration of the older file's format
// choice. The libraries below reach them through settable functions
// (QIAnyUtil::getConverterInfo, VideoFormatSetting::LoadOldSetting); these are
// the bodies.
void zvProfileConverterInfo(const QString& category, const QString& formatId, VideoQuality quality,
                            AttributeSetting* target);
void zvProfileAnalysisFormatInfo(FormatAllInfo* profile, VideoQuality quality, QualitySet* stored,
                                 AttributeSetting* target);
void zvMigrateOldFormat(bool video);

// Installs the profile lookup, the format migration and the media file
// duration into the libraries below. The program calls it once at start-up,
// before the settings object is loaded.
void zvInstallAppUtilFunctions();
