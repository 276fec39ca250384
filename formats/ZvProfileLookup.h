#pragma once

#include "QConverterSetting.h"

#include <QString>

struct FormatAllInfo;
struct QualitySet;

// The output profile lookup and the migration of the older file's format
// choice. The libraries below reach them through settable functions
// (QIAnyUtil::getConverterInfo, VideoFormatSetting::LoadOldSetting); these are
// the bodies, installed by the program at start-up.
void zvProfileConverterInfo(const QString& category, const QString& formatId, VideoQuality quality,
                            AttributeSetting* target);
void zvProfileAnalysisFormatInfo(FormatAllInfo* profile, VideoQuality quality, QualitySet* stored,
                                 AttributeSetting* target);
void zvMigrateOldFormat(bool video);
