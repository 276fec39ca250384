#pragma once

#include "QAudioSetWidget.h"
#include "QFormatSetWidget.h"
#include "QVideoSetWidget.h"

class QTips;
class QZVBaseButton;

// The dark rounded sheet of the format panels: corners nearly transparent,
// the rest (36,36,36).
void zvPaintFormatSheet(QWidget* w);

// The compact video pane of the format panel: one row of five labelled boxes.
class QVideoSetWgtEx : public QVideoSetWidget
{
    Q_OBJECT
public:
    explicit QVideoSetWgtEx(QWidget* parent = nullptr);
    ~QVideoSetWgtEx() override;

    void OnSetModelChange(MEDIA_FORMAT::FormatSetModel model) override;
    void SetInitQuality(int percent);
    void resetControlLocation() override;
    void InitCtrls();

    // Takes ownership of the tips panel placed beside the quality label.
    void setTips(QTips* tips);
    QTips* tips() const { return m_tips; }

protected:
    void paintEvent(QPaintEvent*) override {}

private:
    QTips* m_tips = nullptr;
};

// The compact audio pane of the format panel: one row of four labelled boxes.
class QAudioSetWgtEx : public QAudioSetWidget
{
    Q_OBJECT
public:
    explicit QAudioSetWgtEx(QWidget* parent = nullptr);

    void resetControlLocation() override;
    void InitCtrls();

protected:
    void paintEvent(QPaintEvent*) override {}
};

// The floating panel of a format page: a rounded dark sheet with a close
// button, "Video" and "Audio" tabs and the compact panes of the chosen
// encoder. The tab being shown has its button disabled.
class QFormatSetWgt : public QFormatSetWidget
{
    Q_OBJECT
public:
    explicit QFormatSetWgt(QWidget* parent = nullptr);
    ~QFormatSetWgt() override;

    void retranslateUi() override;
    void resetControlLocation() override;

    void SetIsOnlyAudio(bool onlyAudio);
    void SelectWidget(bool video);
    void Reset();
    MEDIA_FORMAT::FormatSetModel GetCurrentPresetModel();
    void SetInitQuality();

    int editModel() const { return m_editModel; }
    QZVBaseButton* closeButton() const { return m_btnClose; }
    QZVBaseButton* videoButton() const { return m_btnVideo; }
    QZVBaseButton* audioButton() const { return m_btnAudio; }
    QVideoSetWgtEx* videoPane() const;
    QAudioSetWgtEx* audioPane() const;

signals:
    void sigFormatSetChanged();

public slots:
    void setEncoderInfo(const MEDIA_FORMAT::MediaEncoderChunk& chunk, bool bCustom) override;
    void setEncoderInfo(const MEDIA_FORMAT::MediaEncoderChunk& chunk) { setEncoderInfo(chunk, false); }
    void setCostomEncoder(const MEDIA_FORMAT::QFECostomEncoder& chunk) override;
    void OnSetFormatSetMode(MEDIA_FORMAT::FormatSetModel mode);

protected slots:
    virtual void OnFormatChange();

private slots:
    void OnBtnVideo();
    void OnBtnAudio();

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    // Panes that show the video half: video with audio, and video only.
    bool hasVideoPane() const;

    QZVBaseButton* m_btnClose = nullptr;
    QZVBaseButton* m_btnVideo = nullptr;
    QZVBaseButton* m_btnAudio = nullptr;
    int m_editModel = 0;
};
