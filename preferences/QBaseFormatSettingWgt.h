#pragma once

#include "MediaFormatRecords.h"
#include "QBaseSettingWgt.h"

// Base of the Video and Audio format pages: maps the pages' preset combo
// ("High Quality", "Small Size", "Customized") to the quality preset model.
class QBaseFormatSettingWgt : public QBaseSettingWgt
{
    Q_OBJECT
public:
    explicit QBaseFormatSettingWgt(QWidget* parent = nullptr);

    void SaveSetting() override {}
    QString GetTagName() override { return QString(); }
    // Row of the preset combo for a model: 0 -> 0, 2 -> 1, anything else -> 2.
    int GetPresetCmbIndex(MEDIA_FORMAT::FormatSetModel model);
};
