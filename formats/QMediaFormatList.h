#pragma once

#include "QFEBaseChunk.h"

#include <QString>

#include <vector>

class QXMLElement;

namespace MEDIA_FORMAT {

// Selects one of the value lists.
enum FormatList {
    VideoBitRates = 1,
    AudioBitRates = 2,
    Resolutions = 3,
    SampleRates = 4,
    FrameRates = 5,
    VideoCodecs = 6,
    AudioCodecs = 7,
    Channels = 8,
};

// An entry of a set of plain integer values (bit rates in kbit/s, sample rates
// in Hz) and the base of the other entry classes. Never linked into the tree.
class QMediaFormatsParam : public QFEBaseChunk
{
public:
    QMediaFormatsParam() : QFEBaseChunk(false) {}
    ~QMediaFormatsParam() override = default;

    // Both sort the values in place before building the text.
    virtual QString displayText();
    virtual QString valueText();
    virtual void setValueText(const QString& text, bool perLine);

    int lowData = 0;
    int highData = 0;
    int midData = 0;
    std::vector<int> values;
};

// A codec: its name is the encoder key ("H264", "VP8 " with its blank).
class CodecParam : public QMediaFormatsParam
{
public:
    CodecParam() = default;
    CodecParam(const QString& name, const QString& codecTitle);
    ~CodecParam() override = default;

    QString displayText() override;
    QString valueText() override;
    virtual void setTitle(const QString& text);

    QString title = QStringLiteral("");
};

class QResolutionsParam : public QMediaFormatsParam
{
public:
    QString displayText() override;
    QString valueText() override;
    virtual void setSizeText(const QString& text);

    unsigned int width = 0;
    unsigned int height = 0;
    QMediaFormatsParam* bitRate = nullptr; // into the video bit-rate list, not owned
};

struct FrameRate
{
    float value = 0;
    int fps = 0;
    int scale = 0;
};

class FrameRateParam : public QMediaFormatsParam
{
public:
    QString displayText() override;
    QString valueText() override;

    std::vector<FrameRate> frameRates;
};

class ChannelsParam : public QMediaFormatsParam
{
public:
    QString displayText() override;
    QString valueText() override;

    int value = 0;
    QMediaFormatsParam* bitRate = nullptr; // into the audio bit-rate list, not owned
};

} // namespace MEDIA_FORMAT

// A width-and-height pair as text ("1280*720" with the separator "*").
QString resolutionToText(const int* size, const QString& separator);
QString resolutionToText(const unsigned int* size, const QString& separator);
QString resolutionToText(unsigned int width, unsigned int height, const QString& separator);
// Sets the pair from "1920*1080", "1920x1080" or "1920X1080"; anything else
// leaves it unchanged.
void resolutionFromText(int* size, const QString& text);
void resolutionFromText(unsigned int* size, const QString& text);
void resolutionFromText(unsigned int& width, unsigned int& height, const QString& text);

// The dictionaries of selectable values that the format tree points into.
class QMediaFormatList
{
public:
    using ParamList = std::vector<MEDIA_FORMAT::QMediaFormatsParam*>;

    QMediaFormatList();
    ~QMediaFormatList();
    QMediaFormatList(const QMediaFormatList&) = delete;
    QMediaFormatList& operator=(const QMediaFormatList&) = delete;

    void loadDatas(QXMLElement* root);
    void loadDatas(QString path);
    void readPreDefine();
    void readCodecList(bool video);
    void readVideoBitRateList(QXMLElement* root);
    void readAudioBitRateList(QXMLElement* root);
    void readResolutionList(QXMLElement* root);
    void readSampleList(QXMLElement* root);
    void readFrameRateList(QXMLElement* root);
    void readChannelList(QXMLElement* root);

    void saveDatas(QXMLElement* root);
    void saveVideoBitRateList(QXMLElement* root);
    void saveAudioBitRateList(QXMLElement* root);
    void saveResolutionList(QXMLElement* root);
    void saveSampleList(QXMLElement* root);
    void saveFrameRateList(QXMLElement* root);
    void saveChannelList(QXMLElement* root);

    MEDIA_FORMAT::QMediaFormatsParam* getFormatParam(QString name, MEDIA_FORMAT::FormatList list);
    ParamList* getFormatList(MEDIA_FORMAT::FormatList list);
    QString getUniqueName(QString name, MEDIA_FORMAT::FormatList list);
    void clearList(MEDIA_FORMAT::FormatList list);
    void clearAllList();
    static void releaseList(ParamList* list);

private:
    void readBitRates(QXMLElement* root, const char* listName, MEDIA_FORMAT::FormatList list);
    void saveBitRates(QXMLElement* root, const char* listName, MEDIA_FORMAT::FormatList list);

    ParamList* m_lists[9] = {};
};
