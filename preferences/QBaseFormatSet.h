#pragma once

#include "MediaFormatRecords.h"

#include <QFlags>
#include <QString>

class QComboBox;

// Shared state of the video and audio settings panels: the encoder being
// edited, the values being edited, which fields follow the source ("Auto"),
// the quality preset model and the bit rate the custom preset returns to.
class QBaseFormatSet
{
public:
    QBaseFormatSet();

    virtual void setDefaultInfo(MEDIA_FORMAT::MediaDefInfo defInfo, bool bUseAuto = true) = 0;
    virtual void getDefaultInfo(MEDIA_FORMAT::MediaDefInfo& defInfo) = 0;
    virtual void OnSetModelChange(MEDIA_FORMAT::FormatSetModel model) = 0;

    bool getSameSource() const { return m_sameSource; }
    void setSameSource(bool same) { m_sameSource = same; }
    MEDIA_FORMAT::EnCoderEditModel getCoderEditModel() const { return m_editModel; }
    void setCoderEditModel(const MEDIA_FORMAT::EnCoderEditModel& model) { m_editModel = model; }
    QFlags<formatAutoPolicy> getSupportAutoFlags() const { return m_supportAuto; }
    void setSupportAutoFlags(const QFlags<formatAutoPolicy>& flags) { m_supportAuto = flags; }
    QFlags<formatAutoPolicy> getUseAutoFlags() const { return m_useAuto; }
    void setUseAutoFlags(const QFlags<formatAutoPolicy>& flags) { m_useAuto = flags; }
    MEDIA_FORMAT::MediaDefInfo getCurFormatInfo() const { return m_curInfo; }
    void setCurFormatInfo(const MEDIA_FORMAT::MediaDefInfo& info);
    MEDIA_FORMAT::MediaDefInfo sourceDefaultInfo();
    MEDIA_FORMAT::MediaEncoderChunk getMediaEncoderInfo() const { return m_encoder; }
    void setMediaEncoderInfo(const MEDIA_FORMAT::MediaEncoderChunk& chunk);
    MEDIA_FORMAT::FormatSetModel getCurSetModel() const { return m_curSetModel; }
    void setCurSetModel(const MEDIA_FORMAT::FormatSetModel& model) { m_curSetModel = model; }

    // The translated automatic entry.
    static QString autoText();
    // A chosen text is "Auto" when it reads so once trimmed.
    static bool isAutoText(const QString& text);
    // The part before the first blank (the whole text without one).
    static QString valuePart(const QString& text);
    static int readInt(const QString& text);
    static float readFloat(const QString& text);
    // "29.97 fps", "25 fps": at most six significant digits.
    static QString frameRateText(float value);

protected:
    // The field may be set to "Auto": supported and the output may follow the source.
    bool offersAuto(formatAutoPolicy field) const;
    bool inAutoUse(formatAutoPolicy field) const;
    void addAutoEntry(QComboBox* box, formatAutoPolicy field) const;
    // Shows a value by the shared rule: "Auto" in use, the value when set, else index 0.
    void showValue(QComboBox* box, formatAutoPolicy field, bool valueSet, const QString& valueText) const;
    // The remembered bit rate after setDefaultInfo with bUseAuto.
    void takeSetModelFrom(const MEDIA_FORMAT::MediaDefInfo& info, bool video);
    // Sets or clears a use-auto bit, but only for a change the user made
    // (the box has the keyboard focus).
    bool userChange(QComboBox* box) const;
    void applyPreset(MEDIA_FORMAT::FormatSetModel model, MEDIA_FORMAT::QMediaFormatsParam* entry, int& bitRate,
                     QComboBox* box, formatAutoPolicy field);

    MEDIA_FORMAT::MediaDefInfo m_curInfo;
    MEDIA_FORMAT::EnCoderEditModel m_editModel = MEDIA_FORMAT::EditVideo;
    bool m_sameSource = false;
    QFlags<formatAutoPolicy> m_supportAuto;
    QFlags<formatAutoPolicy> m_useAuto;
    MEDIA_FORMAT::MediaEncoderChunk m_encoder;
    int m_rememberBitRate = 0;
    MEDIA_FORMAT::FormatSetModel m_curSetModel = MEDIA_FORMAT::SetModel1;
};
