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
class QFormatType;
class QFormatWidget;
class QLabel;
class QZVBaseButton;
class QZVFormatManager;
class QZVListView;
class QZVSDComboBox;
class QZVScrollBar;

namespace Ui {
// The form of the Video page: the preset row under the format list.
class QVideoFormatSettingWgt : public QFormatPresetRow
{
public:
    void setupUi(QWidget* form) { setupPresetRow(form, "QVideoFormatSettingWgt", 369, 20, 330); }
};
} // namespace Ui

// The "Video" page: the output format of video recordings as a category, a
// format, an encoder and a quality preset, edited on a private copy of the
// manager's current format that only SaveSetting() writes back.
class QVideoFormatSettingWgt : public QBaseFormatSettingWgt, public Ui::QVideoFormatSettingWgt
{
    Q_OBJECT
public:
    QVideoFormatSettingWgt(QZVFormatManager* manager, QWidget* parent = nullptr);
    ~QVideoFormatSettingWgt() override;

    void RetranslateUi() override;
    void retranslateUi() {}
    void SaveSetting() override;
    QString GetTagName() override;
    void resetControlLocation() override;

    void InitCtrls();
    void InitCategories();
    void InitFormat();
    QString GetCategoryOfCustomFormat(MEDIA_FORMAT::QFEFormatChunk* format);
    void SetFormatManager(QZVFormatManager* manager) { m_pFormatManager = manager; }
    void PresetChanged(int index);
    void SetQualityPreset(MEDIA_FORMAT::MediaEncoderChunk* encoder);
    MEDIA_FORMAT::MediaDefInfo* GetQualityPresetDefInfo() { return m_pPresetInfo; }

    // The alternative profile list; the page itself builds none of it.
    void InitView();
    void InitData();
    void ReleaseDatas();
    void setFormatId(QString category, QString id);
    static void resetQuality(QString formatId);

    QFormatType* categoryBar() const { return m_pFormatType; }
    QFormatWidget* formatList() const { return m_pFormatWidget; }
    QFormatSetWgt* formatPanel() const { return m_pFormatSetWgt; }
    const MEDIA_FORMAT::QFEFormatChunk& workingFormat() const { return m_curFormat; }
    const std::vector<std::string>& categoryNames() const { return m_vecCategories; }

    // Shared with the Audio page.
    // Combo row to preset model: 0 -> 0, 1 -> 2, anything else -> 1.
    static MEDIA_FORMAT::FormatSetModel presetModelOfIndex(int index);
    // The encoder a chosen list node stands for, or null.
    static QFEBaseChunk* encoderOfNode(QFEBaseChunk* node, bool deviceRule);
    // The shown, supported top-level categories of the manager's tree.
    static std::vector<std::string> shownCategories(QZVFormatManager* manager);
    // Loads the working format's encoder into the panel; false without a link.
    static bool loadWorkingEncoder(MEDIA_FORMAT::QFEFormatChunk& format, QFormatSetWgt* panel);
    // Writes the panel into the encoder's custom default record and makes the
    // working format current. Without an encoder link nothing is written.
    static bool saveWorkingFormat(QZVFormatManager* manager, MEDIA_FORMAT::QFEFormatChunk& format,
                                  QFormatSetWgt* panel, const char* page);
    // The profile list's view, rows, current rows and choice.
    static QZVListView* buildProfileList(QWidget* host, QIconListModel& model, std::vector<IBaseChunk*>* rows,
                                         QFormatSortModel*& sort, QFormatListDelegate*& delegate, QZVScrollBar*& bar);
    static void fillProfileRows(std::vector<IBaseChunk*>* rows, const std::vector<std::string>& categories);
    static void selectProfileRows(QZVListView* view, QFormatSortModel* sort, const QString& id);
    static void profileRowChosen(QFormatSettingDlg* dlg, QFormatSortModel* sort, QModelIndex index,
                                 QZVSDComboBox* preset);

signals:
    void sigCurrentPresetMode(int model);

public slots:
    void ResetDefault() override;
    void OnPresetChange(int index);
    void OnPresetActived(int index);
    void OnItemChanged(QModelIndex index);
    void OnItemChangedEx(QModelIndex index);
    void changeCategories(QString category);
    void settingValueChanged();
    void OnBtnSetting();
    void OnNodeChange(QFEBaseChunk* node);
    void OnFormatSetChanged();

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void showPresetOfPanel();

    QZVFormatManager* m_pFormatManager = nullptr;
    std::vector<std::string> m_vecCategories;
    QFormatType* m_pFormatType = nullptr;
    QFormatWidget* m_pFormatWidget = nullptr;
    QFormatSetWgt* m_pFormatSetWgt = nullptr;
    MEDIA_FORMAT::QFEFormatChunk m_curFormat;
    MEDIA_FORMAT::MediaDefInfo* m_pPresetInfo = nullptr;
    QIconListModel m_profileModel;
    QFormatSortModel* m_pSortModel = nullptr;
    QFormatListDelegate* m_pDelegate = nullptr;
    QZVListView* m_pListView = nullptr;
    QZVScrollBar* m_pScrollBar = nullptr;
    std::vector<IBaseChunk*>* m_pRows = nullptr;
    QFormatSettingDlg* m_pFormatDlg = nullptr;
};
