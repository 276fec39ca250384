#include "QBaseFormatSettingWgt.h"

QBaseFormatSettingWgt::QBaseFormatSettingWgt(QWidget* parent)
    : QBaseSettingWgt(parent)
{
}

int QBaseFormatSettingWgt::GetPresetCmbIndex(MEDIA_FORMAT::FormatSetModel model)
{
    switch (model) {
    case MEDIA_FORMAT::SetModel0:
        return 0;
    case MEDIA_FORMAT::SetModel2:
        return 1;
    default:
        return 2;
    }
}
