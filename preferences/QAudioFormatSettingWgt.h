#pragma once

#include "MediaFormatRecords.h"
#include "QBaseFormatSettingWgt.h"
#include "QIconListModel.h"

#include <QModelIndex>

#include <string>
#include <vector>

class IBaseChunk;
class QFEBaseChunk;
class QFormatListDelegate;
class QFormatSetWgt;
class QFormatSettingDlg;
class QFormatSortModel;
class QFormatWidget;
class QLabel;
class QZVBaseButton;
class QZVFormatManager;
class QZVListView;
class QZVSDComboBox;
class QZVScrollBar;

namespace Ui {
// The form of the Audio page: the preset row under the format list.
class QAudioFormatSettingWgt : public QFormatPresetRow
{
public:
    void setupUi(QWidget* form) { setupPresetRow(form, "QAudioFormatSettingWgt", 362, 40, 320); }
};
} // namespace Ui

// The "Audio" page: the output format of audio recordings, chosen like the
// Video page's but from the formats of the "Audio" category only, without
// usage events and without announcing the preset.
class QAudioFormatSettingWgt : public QBaseFormatSettingWgt, public Ui::QAudioFormatSettingWgt
{
    Q_OBJECT
public:
    QAudioFormatSettingWgt(QZVFormatManager* manager, QWidget* parent = nullptr);
    ~QAudioFormatSettingWgt() override;

    void RetranslateUi() override;
    void retranslateUi() {}
    void SaveSetting() override;
    QString GetTagName() override;
    void resetControlLocation() override;

    void InitCtrl();
    void InitCategories();
    void InitFormat();
    void SetFormatManager(QZVFormatManager* manager) { m_pFormatManager = manager; }
    void PresetChanged(int index);

    // The alternative profile list; the page itself builds none of it.
    void InitView();
    void InitData();
    void ReleaseDatas();
    void setFormatId(QString id);

    QFormatWidget* formatList() const { return m_pFormatWidget; }
    QFormatSetWgt* formatPanel() const { return m_pFormatSetWgt; }
    const MEDIA_FORMAT::QFEFormatChunk& workingFormat() const { return m_curFormat; }

public slots:
    void ResetDefault() override;
    void OnPresetChange(int index);
    void OnItemChanged(QModelIndex index);
    void settingValueChanged();
    void OnBtnSetting();
    void OnNodeChange(QFEBaseChunk* node);
    void OnFormatSetChanged();

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QZVFormatManager* m_pFormatManager = nullptr;
    std::vector<std::string> m_vecCategories;
    QFormatWidget* m_pFormatWidget = nullptr;
    QFormatSetWgt* m_pFormatSetWgt = nullptr;
    MEDIA_FORMAT::QFEFormatChunk m_curFormat;
    QIconListModel m_profileModel;
    QFormatSortModel* m_pSortModel = nullptr;
    QFormatListDelegate* m_pDelegate = nullptr;
    QZVListView* m_pListView = nullptr;
    QZVScrollBar* m_pScrollBar = nullptr;
    std::vector<IBaseChunk*>* m_pRows = nullptr;
    QFormatSettingDlg* m_pFormatDlg = nullptr;
};
