#pragma once

#include "MediaFormatRecords.h"
#include "QBaseSettingWgt.h"

class QLabel;
class QZVBaseButton;
class QZVSDComboBox;

namespace Ui {
// The preset row under the format list of the Video and Audio pages.
class QFormatPresetRow
{
public:
    QLabel* m_labPreset = nullptr;
    QZVSDComboBox* m_cmbPreset = nullptr;
    QZVBaseButton* m_btnSetting = nullptr;

    void retranslateUi(QWidget* form) {}

protected:
    void setupPresetRow(QWidget* form, const char* name, int height, int left, int y);
};
} // namespace Ui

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

protected:
    // The format list at (62, listY), the preset row under it and the
    // format's settings over the list's lower part.
    static void placeFormatList(QWidget* list, int listY, Ui::QFormatPresetRow* row, QWidget* settings);
};
