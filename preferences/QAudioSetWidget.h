/*
 * Declares the audio settings panel as a widget that also carries the shared editing state of
 * QBaseFormatSet. A MediaDefInfo enters through setDefaultInfo and leaves through getDefaultInfo,
 * setAudioCodecInfo takes the codecs to offer, and OnSetModelChange takes a new quality preset
 * model. The protected slots receive combo box texts, and emitFormatChange is the signal to the
 * outside.
 */
#pragma once

#include "QBaseDrawWidget.h"
#include "QBaseFormatSet.h"

#include <vector>

class QLabel;
class QZVSDComboBox;

bool cmpChannel(MEDIA_FORMAT::ChannelsParam* a, MEDIA_FORMAT::ChannelsParam* b);

// Edits the audio half of an encoder's parameters: encoder, sample rate,
// channels, bit rate and bit depth. Its codec list comes from the encoder
// (audio-only formats) or from the video panel's chosen codec.
class QAudioSetWidget : public QZVWidget, public QBaseFormatSet
{
    Q_OBJECT
public:
    explicit QAudioSetWidget(QWidget* parent = nullptr);
    ~QAudioSetWidget() override;

    void resetControlLocation() override;
    void InitBtn();
    void retranslateUi();
    void getCodecInfoByName(QString name, MEDIA_FORMAT::AudioCodecInfo& info);
    void autoShowBitDepath(bool depth);

    QLabel* m_labAudio = nullptr;
    QLabel* m_labAEncoder = nullptr;
    QLabel* m_labSample = nullptr;
    QLabel* m_labChannel = nullptr;
    QLabel* m_labABitRate = nullptr;
    QLabel* m_labABitDepth = nullptr;
    QZVSDComboBox* m_cmbAEncoder = nullptr;
    QZVSDComboBox* m_cmbSample = nullptr;
    QZVSDComboBox* m_cmbChannel = nullptr;
    QZVSDComboBox* m_cmbABitRate = nullptr;
    QZVSDComboBox* m_cmbABitDepth = nullptr;

public slots:
    void setAudioCodecInfo(std::vector<MEDIA_FORMAT::AudioCodecInfo> list);
    void setDefaultInfo(MEDIA_FORMAT::MediaDefInfo defInfo, bool bUseAuto) override;
    // An override does not inherit the default argument of the base declaration, so without this
    // overload a one-argument call on a QAudioSetWidget would not compile. It passes true, the
    // same value the base declares as its default.
    void setDefaultInfo(MEDIA_FORMAT::MediaDefInfo defInfo) { setDefaultInfo(defInfo, true); }
    void getDefaultInfo(MEDIA_FORMAT::MediaDefInfo& defInfo) override;
    void OnSetModelChange(MEDIA_FORMAT::FormatSetModel model) override;
    void setAutoShowBitRate(bool bAuto) { m_autoShowBitRate = bAuto; }
    void setAutoShowBitDepth(bool bAuto) { m_autoShowBitDepth = bAuto; }
    void setShowBitRate(bool bShow);
    void setShowDitDepth(bool bShow);

signals:
    void emitFormatChange();

protected slots:
    void OnCmdCodecChange(QString codeName);
    void OnCmdChannelChange(QString strChannel);
    void OnCmbChange(QString text);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void takeBitRate(int bitRate);

    // Held by value, as setAudioCodecInfo takes its list by value, so the panel does not depend on
    // the lifetime of the caller's vector.
    std::vector<MEDIA_FORMAT::AudioCodecInfo> m_codecs;
    MEDIA_FORMAT::AudioCodecInfo m_curCodec;
    bool m_autoShowBitRate = true;
    bool m_autoShowBitDepth = true;
};
