#pragma once

#include "MediaFormatRecords.h"

#include <QString>

class QXMLElement;

// The formats a user chose recently, bound to encoders of the template tree or
// to custom formats. The entry with the highest sort id is the latest.
class QRecentFormatList
{
public:
    QRecentFormatList(QFEBaseChunk* treeRoot, QFEBaseChunk* customRoot);
    // Writes the file back, unless the template never loaded (every entry
    // would have been dropped).
    ~QRecentFormatList();
    QRecentFormatList(const QRecentFormatList&) = delete;
    QRecentFormatList& operator=(const QRecentFormatList&) = delete;

    bool readFile(QString path);
    bool saveFile(QString path);
    QFEBaseChunk* rootChunk() { return m_root; }

    void addFormat(MEDIA_FORMAT::QFEFormatChunk* format);
    MEDIA_FORMAT::QFEFormatChunk* getExistChild(MEDIA_FORMAT::QFEFormatChunk* format);
    void deleteFormat(QFEBaseChunk* entry);
    void deleteCostomFormat(QFEBaseChunk* customFormat);

    static bool bindSourceChunk(MEDIA_FORMAT::QFEFormatChunk* format, QFEBaseChunk* treeRoot,
                                QFEBaseChunk* customRoot);

private:
    void readRecent(QXMLElement* recent);

    QFEBaseChunk* m_root = nullptr;
    QString m_path;
    QFEBaseChunk* m_treeRoot = nullptr;
    QFEBaseChunk* m_customRoot = nullptr;
};
