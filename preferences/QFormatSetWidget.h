#pragma once

#include "MediaFormatRecords.h"
#include "QBaseDrawWidget.h"
#include "QDQFormatInfo.h"

class QAudioSetWidget;
class QButtonGroup;
class QLabel;
class QVideoSetWidget;
class QZVRadioButton;

// The quality choice row: "High Quality" (0), "Custom" (1), "Small Size" (2).
class QSingleQualityWgt : public QZVWidget
{
    Q_OBJECT
public:
    explicit QSingleQualityWgt(QWidget* parent = nullptr);
    ~QSingleQualityWgt() override;

    void Init();
    void retranslateUi();
    // Stores the model; checks its radio when there is one and, unless
    // silent, announces it.
    void setCurModel(MEDIA_FORMAT::FormatSetModel model, bool silent);
    MEDIA_FORMAT::FormatSetModel getSelectModel() const { return m_model; }
    void resetControlLocation() override;

    QLabel* m_labQuality = nullptr;
    QZVRadioButton* m_radioCustom = nullptr;
    QZVRadioButton* m_radioHigh = nullptr;
    QZVRadioButton* m_radioSamll = nullptr;

signals:
    void emitSetModelChange(MEDIA_FORMAT::FormatSetModel model);

protected slots:
    void OnRadioChange(int index);

private:
    QButtonGroup* m_group = nullptr;
    MEDIA_FORMAT::FormatSetModel m_model = MEDIA_FORMAT::SetModel1;
};

// Edits the encoder parameters of one output format: the quality row above
// the video and audio panels. A preset chosen in the row goes to both panels;
// any value edited in a panel turns the row to "Custom".
class QFormatSetWidget : public QZVWidget
{
    Q_OBJECT
public:
    explicit QFormatSetWidget(QWidget* parent = nullptr);
    ~QFormatSetWidget() override;

    virtual void retranslateUi();
    virtual void setAutoShowAudioWgt(bool on) { m_autoShowAudio = on; }
    virtual void setAutoShowVideoWgt(bool on) { m_autoShowVideo = on; }
    virtual void setShowQualityWgt(bool show);
    virtual void setInitSetModel(MEDIA_FORMAT::FormatSetModel model) { m_initSetModel = model; }
    virtual QAudioSetWidget* getAudioWgt() const { return m_audio; }
    virtual QVideoSetWidget* getVideoWgt() const { return m_video; }
    virtual QSingleQualityWgt* getQualityWgt() const { return m_quality; }
    void resetControlLocation() override;

    void setQualityWgt(QSingleQualityWgt* w);
    void setVideoWgt(QVideoSetWidget* w);
    void setAudioWgt(QAudioSetWidget* w);
    MEDIA_FORMAT::MediaDefInfo rememberedDefaults() const { return m_defInfo; }

signals:
    void emitrefreshFormatView();

public slots:
    virtual void setEncoderInfo(const MEDIA_FORMAT::MediaEncoderChunk& chunk, bool bCustom);
    void setEncoderInfo(const MEDIA_FORMAT::MediaEncoderChunk& chunk) { setEncoderInfo(chunk, false); }
    virtual void getCostomEncoder(MEDIA_FORMAT::MediaEncoderChunk* chunk, MEDIA_FORMAT::QFECostomEncoder& costomChunk);
    virtual QDQFormatInfo getFormatInfo(MEDIA_FORMAT::QFECostomEncoder chunk);
    virtual void setCostomEncoder(const MEDIA_FORMAT::QFECostomEncoder& chunk);
    virtual void getCostomEncoder(MEDIA_FORMAT::QFECostomEncoder& chunk);
    virtual void getCostomDefInfo(MEDIA_FORMAT::MediaDefInfo& defInfo);
    virtual void onRestoreDefaultInfo();

protected slots:
    void onModelChange(MEDIA_FORMAT::FormatSetModel model);
    void OnFormatChange();

protected:
    void setRememberedDefaults(const MEDIA_FORMAT::MediaDefInfo& info) { m_defInfo = info; }
    bool autoShowAudio() const { return m_autoShowAudio; }
    bool autoShowVideo() const { return m_autoShowVideo; }
    MEDIA_FORMAT::FormatSetModel initSetModel() const { return m_initSetModel; }

private:
    void Init();
    void InitCtrl();
    void applyInitSetModel();

    QAudioSetWidget* m_audio = nullptr;
    QVideoSetWidget* m_video = nullptr;
    QSingleQualityWgt* m_quality = nullptr;
    bool m_autoShowAudio = true;
    bool m_autoShowVideo = true;
    MEDIA_FORMAT::MediaDefInfo m_defInfo;
    MEDIA_FORMAT::FormatSetModel m_initSetModel = MEDIA_FORMAT::SetModel1;
};

// Points a format node at a custom format under the "Custom" category.
void setCostomEncoderChunk(MEDIA_FORMAT::QFEFormatChunk& node, MEDIA_FORMAT::QFECostomEncoder* custom);
