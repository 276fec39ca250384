#pragma once

#include "MediaFormatRecords.h"

#include <QThread>

#include <vector>

class QXMLElement;
class QZVFormatManager;

// Reads the format template into a tree: categories, media types and encoders
// with their defaults and codec lists. A QThread that is never started; one
// reader serves one read.
class QReadFormatConfigFile : public QThread
{
    Q_OBJECT
public:
    explicit QReadFormatConfigFile(QZVFormatManager* manager);
    ~QReadFormatConfigFile() override;

    // The read removes the Encoder elements it claims from the document.
    bool readConfigFile(QXMLElement* root, QFEBaseChunk* treeRoot, unsigned int filter);
    bool readConfigFile(QString path, QFEBaseChunk* treeRoot, unsigned int filter);
    void readCategorie(QXMLElement* root, QFEBaseChunk* treeRoot);
    void readMediaType(QXMLElement* root, QFEBaseChunk* category);
    void readEncoders(QXMLElement* root, QFEBaseChunk* mediaType);

    static void readDefEncoderInfo(QXMLElement* element, MEDIA_FORMAT::MediaDefInfo& info);
    void readVCode(QXMLElement* element, std::vector<MEDIA_FORMAT::VideoCodecInfo>& list);
    void readACode(QXMLElement* element, std::vector<MEDIA_FORMAT::AudioCodecInfo>& list,
                   MEDIA_FORMAT::CodecParam* videoCodec);

    static MEDIA_FORMAT::QFEFormatChunk* readCurrentFormatInfo(QXMLElement* root);

private:
    bool kindFiltered(int editModel) const;

    QZVFormatManager* m_manager = nullptr;
    unsigned int m_filter = 2;
};

// Writes a tree in the template's layout, and the current-format element.
class QSaveFormatConfigFile
{
public:
    QSaveFormatConfigFile() {}
    ~QSaveFormatConfigFile() {}

    bool saveConfigFile(QString path, QFEBaseChunk* treeRoot);
    void saveConfigFile(QXMLElement* root, QFEBaseChunk* treeRoot);
    void getCategorieXml(QXMLElement* root, QFEBaseChunk* treeRoot);
    void getMediaTypeXml(QXMLElement* root, QFEBaseChunk* category);
    void getEncodersXml(QXMLElement* root, QFEBaseChunk* mediaType, QString categoryName);

    static void getDefEncoderInfo(QXMLElement* parent, MEDIA_FORMAT::MediaDefInfo info);
    void getVCodeXml(QXMLElement* parent, const std::vector<MEDIA_FORMAT::VideoCodecInfo>& list);
    void getACodeXml(QXMLElement* parent, const std::vector<MEDIA_FORMAT::AudioCodecInfo>& list);

    static void saveCurrentFormatInfo(QXMLElement* root, MEDIA_FORMAT::QFEFormatChunk* format);
};
