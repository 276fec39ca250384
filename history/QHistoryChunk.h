#pragma once

#include "HistoryDisplay.h"
#include "IBaseChunk.h"
#include "QNodeValue.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>

class QXMLElement;

// The row part of a history record: the play flag and filter data.
class IHistoryChunk : public IBaseChunk
{
public:
    explicit IHistoryChunk(bool lock = false);

    bool IsPlay() const { return m_bIsPlay; }
    void SetIsPlay(bool play) { m_bIsPlay = play; }
    bool FiterKeyExists(const QString& key) const { return m_filterKeys.contains(key); }
    bool GetFilterValue(const QString& key) const { return m_filterValues.value(key, false); }
    bool SetFileterValue(const QString& key, bool value);

protected:
    bool m_bIsPlay = false;
    QStringList m_filterKeys;
    QMap<QString, bool> m_filterValues;
};

// One file the system produced, one HISTORY_ITEM of RecordHistory.xml. Every
// field is reached by its key; keys are trimmed and compared with case.
class QHistoryChunk : public IHistoryChunk
{
public:
    explicit QHistoryChunk(bool lock = false);
    QHistoryChunk(QXMLElement* node, bool lock);
    QHistoryChunk(QHistoryChunk* other, bool lock);
    // Copies the typed fields only; the row's own fields stay.
    QHistoryChunk& operator=(const QHistoryChunk& other);

    void InitItem();
    void InitItem(QXMLElement* node);
    void SetValue(QString key, const QNodeValue& value);
    QNodeValue Value(QString key) const;
    virtual QString Value(QString key, HistoryDisplay display) const;
    // A new HISTORY_ITEM element owned by the caller; normalises this record's paths.
    QXMLElement* ToHistoryNode();
    static void AddHistoryNode(QXMLElement* parent, const QString& key, const QNodeValue& value);

    // The keys written to the file, in file order.
    static const QStringList& fileKeys();

private:
    void copyTypedFields(const QHistoryChunk& other);

    QString m_filePath;
    uint64_t m_fileSize = 0;
    uint64_t m_duration = 0;
    uint64_t m_createTime = 0;
    // The file's modification time (seconds) when its size and duration were read.
    uint64_t m_modifyTime = 0;
    uint64_t m_playPosition = 0;
    int m_width = 0;
    int m_height = 0;
    uint64_t m_bitRate = 0;
    uint64_t m_sampleRate = 0;
    int m_channels = 0;
    QString m_artist;
    QString m_title;
    QString m_album;
    QString m_coverPath;
    bool m_isNewFile = false;
    QString m_category;
    QString m_mediaType;
    QString m_formatType;
};

// The record of the live history list: it owns its row data (the record's
// edit settings, a QObject) and deletes it with itself.
class QHistoryChunkEx : public QHistoryChunk
{
public:
    QHistoryChunkEx();
    explicit QHistoryChunkEx(QHistoryChunkEx* other);
    ~QHistoryChunkEx() override;
};
