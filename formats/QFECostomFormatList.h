#pragma once

#include "MediaFormatRecords.h"

#include <QString>

#include <vector>

class QXMLElement;

// The user's custom formats, under media-type copies of the template tree, and
// the changed defaults of built-in encoders.
class QFECostomFormatList
{
public:
    explicit QFECostomFormatList(QFEBaseChunk* templateRoot);
    // Writes the file back, unless the template never loaded: then the tree
    // is empty and writing would throw the user's formats away.
    ~QFECostomFormatList();
    QFECostomFormatList(const QFECostomFormatList&) = delete;
    QFECostomFormatList& operator=(const QFECostomFormatList&) = delete;

    bool readFile(QString path);
    bool saveFile(QString path);
    QFEBaseChunk* rootChunk() { return m_root; }
    QFEBaseChunk* templateRoot() const { return m_templateRoot; }

    // Takes ownership when it returns true; a format that finds no media type
    // stays the caller's.
    bool addChunk(MEDIA_FORMAT::QFECostomEncoder* format);
    void deleteChunk(MEDIA_FORMAT::QFECostomEncoder* format);
    void addCustomDefInfo(MEDIA_FORMAT::QFECustomDefInfo* record);
    const std::vector<MEDIA_FORMAT::QFECustomDefInfo*>& customDefInfos() const { return m_defInfos; }
    QFEBaseChunk* getSubFileChunk(QString name, MEDIA_FORMAT::QMediaTypeChunk* mediaType);

    void readCostom(QXMLElement* custom, std::vector<MEDIA_FORMAT::QFECostomEncoder*>& out);
    void readCustomDefInfo(QXMLElement* defInfos);
    void InitRootChunk(std::vector<MEDIA_FORMAT::QFECostomEncoder*>& formats);
    void InitCustomChunk();
    void saveCostom(QXMLElement* custom);
    void saveCostomEncoder(QXMLElement* custom, MEDIA_FORMAT::QFECostomEncoder* format);
    void saveCustomDefInfo(QXMLElement* custom);

private:
    QString m_path;
    QFEBaseChunk* m_root = nullptr;
    QFEBaseChunk* m_templateRoot = nullptr;
    std::vector<MEDIA_FORMAT::QFECustomDefInfo*> m_defInfos;
};
