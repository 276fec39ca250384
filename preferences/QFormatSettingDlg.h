#pragma once

#include "FormatAllInfo.h"
#include "QBaseDrawWidget.h"
#include "QConverterSetting.h"

#include <QString>

#include <map>
#include <string>

class QLabel;
class QZVBaseButton;
class QZVComboBox;
struct QualitySet;

// The form of the format settings panel: a Video/Audio switch, five video and
// four audio value lists with their labels, a hidden format list and reset
// button, and the close button.
class Ui_QFormatSettingDlg
{
public:
    QZVBaseButton* m_btnVideo = nullptr;
    QZVBaseButton* m_btnAudio = nullptr;
    QLabel* m_labCodec = nullptr;
    QZVComboBox* m_cmbVEncoder = nullptr;
    QLabel* m_labReslution = nullptr;
    QZVComboBox* m_cmbVResolution = nullptr;
    QLabel* m_labFrame = nullptr;
    QZVComboBox* m_cmbVFrame = nullptr;
    QLabel* m_labBitRate = nullptr;
    QZVComboBox* m_cmbVBitRate = nullptr;
    QLabel* m_labQuality = nullptr;
    QZVComboBox* m_cmbVQuality = nullptr;
    QLabel* m_labACodec = nullptr;
    QZVComboBox* m_cmbAEncoder = nullptr;
    QLabel* m_labChannel = nullptr;
    QZVComboBox* m_cmbAChannel = nullptr;
    QLabel* m_labSampleRate = nullptr;
    QZVComboBox* m_cmbASample = nullptr;
    QLabel* m_labABitRate = nullptr;
    QZVComboBox* m_cmbABitRate = nullptr;
    QLabel* m_lblAFormat = nullptr;
    QZVComboBox* m_cmbAFormat = nullptr;
    QZVBaseButton* m_btnReset = nullptr;
    QZVBaseButton* m_btnClose = nullptr;

    void setupUi(QWidget* QFormatSettingDlg);
    void retranslateUi(QWidget* QFormatSettingDlg);
};

namespace Ui {
class QFormatSettingDlg : public Ui_QFormatSettingDlg
{
};
} // namespace Ui

// A small dark panel over one format of the profile list: video and audio
// value lists that reload the profile when a codec, size or channel changes,
// and the format's saved default choice.
class QFormatSettingDlg : public QZVWidget, public Ui::QFormatSettingDlg
{
    Q_OBJECT
public:
    explicit QFormatSettingDlg(QWidget* parent = nullptr);
    ~QFormatSettingDlg() override;

    void setFormatInfoToCtrl(FormatAllInfo* info, bool reset);
    void setVideoQuality(VideoQuality quality);
    QString getCategories() const { return m_category; }
    QString getFormatId() const { return m_formatId; }
    static QString getChannelName(QString key);
    void resetSetting();
    bool SetDefaultValue(QString formatId);
    void ResetValue();
    // ORs the list positions into word (unsigned shifts; old bits stay).
    void SaveCurrValue(int& word);
    void setCheckValue(QualitySet* set);
    void getDefaultChagen();
    void OnOkSet();
    void SetIsOnlyAudio(bool onlyAudio);
    void SetInitialFormat(QString formatId);
    void InitFormatMap();

    VideoQuality videoQuality() const { return m_quality; }
    int selectionWord() const { return m_selectWord; }
    int formatIndex() const { return m_formatIndex; }
    const FormatAllInfo& profile() const { return m_info; }
    const QualitySet* heldQuality() const { return m_heldQuality; }
    const std::map<std::string, std::string>& formatMap() const { return m_formatMap; }

    void resetControlLocation() override;

signals:
    void emitCustomized();
    void emitChangeFormat(std::string formatId);
    void emitReset();

protected slots:
    void CmbItemChange(int index);
    void setAudioDlgCtrl(bool bOnlyAudio);
    void ShowVideoSet(bool bVideo);
    void OnClickVideo();
    void OnClickAudio();

private slots:
    void OnChangeFormat(QString indexText);
    void OnBtnReset();
    void on_m_btnClose_clicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent*) override {}
    void paintEvent(QPaintEvent* e) override;

private:
    void Init();
    void retranslateUi();
    void InitLabel(QLabel* label);
    void resetVideoQuality();
    void captureChoice(QualitySet& set) const;

    FormatAllInfo m_info;
    QString m_category;
    QString m_formatId;
    VideoQuality m_quality = HighQuality;
    QualitySet* m_heldQuality = nullptr;
    int m_selectWord = 0;
    int m_formatIndex = -1;
    std::map<std::string, std::string> m_formatMap;
};
