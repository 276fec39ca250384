/*
 * Declares the panel that edits the inherited m_curInfo record, loaded by setDefaultInfo() and
 * read back by getDefaultInfo(). The encoder choices arrive separately through
 * setVideoCodecInfo(), and the current encoder's entry then determines which sizes, rates and bit
 * rates the boxes list. The slots react to the panel's own boxes, while the two signals tell the
 * outside about changed values and about the audio codecs that go with the encoder.
 */
#pragma once

#include "QBaseDrawWidget.h"
#include "QBaseFormatSet.h"

#include <vector>

class QLabel;
class QZVSDComboBox;

bool cmpFrameRate(MEDIA_FORMAT::FrameRate a, MEDIA_FORMAT::FrameRate b);
bool cmpResolution(MEDIA_FORMAT::QResolutionsParam* a, MEDIA_FORMAT::QResolutionsParam* b);

// Edits the video half of an encoder's parameters: encoder, resolution, frame
// rate, bit rate and quality. The chosen encoder decides which audio codecs
// the audio panel offers (emitAudioCodeChange).
class QVideoSetWidget : public QZVWidget, public QBaseFormatSet
{
    Q_OBJECT
public:
    explicit QVideoSetWidget(QWidget* parent = nullptr);
    ~QVideoSetWidget() override;

    void setDefaultInfo(MEDIA_FORMAT::MediaDefInfo defInfo, bool bUseAuto = true) override;
    void getDefaultInfo(MEDIA_FORMAT::MediaDefInfo& defInfo) override;
    void OnSetModelChange(MEDIA_FORMAT::FormatSetModel model) override;
    void resetControlLocation() override;

    void InitBtn();
    void retranslateUi();
    void setVideoCodecInfo(const std::vector<MEDIA_FORMAT::VideoCodecInfo>& list);
    void getCodecInfoByName(QString name, MEDIA_FORMAT::VideoCodecInfo& info);
    // Returns null without a current encoder or a fitting size, so callers must check the result.
    MEDIA_FORMAT::QMediaFormatsParam* getBitRate(QString strResolution, bool nearest);
    void setAutoShowBitRate(bool on) { m_autoShowBitRate = on; }
    void setAutoShowQuality(bool on) { m_autoShowQuality = on; }
    void showQuality(bool show);
    void showBitRate(bool show);

    // The boxes and labels are created by InitBtn() in the constructor and exist from then on.
    QZVSDComboBox* m_cmbResolution = nullptr;
    QZVSDComboBox* m_cmbFrame = nullptr;
    QZVSDComboBox* m_cmbVEncoder = nullptr;
    QZVSDComboBox* m_cmbVBitRate = nullptr;
    QZVSDComboBox* m_cmbQuality = nullptr;
    QLabel* m_labVEncoder = nullptr;
    QLabel* m_labFrame = nullptr;
    QLabel* m_labVBitRate = nullptr;
    QLabel* m_labVideo = nullptr;
    QLabel* m_labResolution = nullptr;
    QLabel* m_labQuality = nullptr;

signals:
    void emitFormatChange();
    void emitAudioCodeChange(std::vector<MEDIA_FORMAT::AudioCodecInfo> list);

protected slots:
    void OnCmdCodecChange(QString codeName);
    void OnCmdResolutionChange(QString strResolution);
    void OnCmbChange(QString text);
    void OnResolutionEditFinish();
    void OnBitRateEidtFinish();

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void takeBitRate(int bitRate);

    // The encoders on offer; m_curCodec receives the fields of the entry matched by title, and its
    // null codec means none is resolved.
    std::vector<MEDIA_FORMAT::VideoCodecInfo> m_codecs;
    MEDIA_FORMAT::VideoCodecInfo m_curCodec;
    // When one of these is off, an encoder change leaves the visibility of that label and box as
    // it was.
    bool m_autoShowBitRate = true;
    bool m_autoShowQuality = true;
};
