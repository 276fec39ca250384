#pragma once

#include "VEEditConfig.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>

class ZVInfoClass;

// What the editor shows about one media file: thumbnail, chapters and tags;
// writes edited tags back. GUI thread only.
class ZVInfoManager : public QObject
{
public:
    explicit ZVInfoManager(QObject* parent = nullptr);
    ~ZVInfoManager() override;

    // Creates the probe unless there is one already.
    void createrPlayer();
    ZVInfoClass* getInfoClass() const { return m_info; }

    // Remembers the path even when it cannot be opened.
    bool setMediaFile(const QString& path, uint program, bool dvd);
    bool setPlayer(void* player);
    QString mediaPath() const { return m_path; }

    QImage getThumbnail(int size);
    QList<VEChapterInfo> getChapterInfo();
    static QString timeToString(uint64_t microseconds);
    VEAudioTagInfo getAudioTagInfo();

    // True when the file opened and the tags were saved.
    bool setAudioTag(const VEAudioTagInfo& tag);
    bool setAudioTag(const VEAudioTagInfo& tag, const QString& path);
    // Why the last tag write failed, in the tag writer's words; empty when it gave none.
    QString lastTagError() const { return m_tagError; }

    // A picture record of the engine (bytes pointer, then a 32-bit count).
    static QImage scaleImageFromChar(const char* picture, int size);
    // An image buffer whose byte length is the LE32 at offset 2.
    static QImage scaleImageFromUChar(const uchar* buffer, int size);
    // The shorter side becomes `size`, keeping the shape; smaller pictures stay.
    static QImage scaleImage(const QImage& image, int size);

private:
    ZVInfoClass* m_info = nullptr;
    QString m_path;
    QString m_tagError;
};
