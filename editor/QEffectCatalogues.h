#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

class QDomDocument;

// One picture file of a frame preset.
struct QFrameFileInfo
{
    QString fileName;
    int width = 0;
    int height = 0;
    int type = 0;
};

// One preset of the editor, read from the "config.xml" in its folder.
class QFrameChunk
{
public:
    int appMinVersion = 0;
    int version = 0;
    QString name;
    QString thumbnail;  // a file name in the preset's folder
    QString folder;     // without a trailing "/"
    QString frameName;
    QList<QFrameFileInfo> frameFiles;
    QMap<double, double> equalizer;  // Hz to dB, ordered by frequency
    int rate = 100;

    QString getThumbnailImage() const { return QString("%1/%2").arg(folder, thumbnail); }
};

// Reads one preset description. A file that does not parse is logged and
// read as an empty document; the file itself (a shipped resource) is never
// touched.
class QReadFrameXML
{
public:
    // A new chunk the caller owns; null when the file is missing or unreadable.
    static QFrameChunk* readFrameChunk(QString path);
    static bool isValidFile(QString path, QDomDocument& document);
    // The root's "Version" / "APPMinVersion"; -1 when the file cannot be opened.
    static int getVersionId(QString path);
    static int getAPPMinVersion(QString path);
};

// The presets found below one folder, one chunk per "config.xml", in the
// order the walk found them. The catalogue owns its chunks.
class QFrameChunkCatalogue : public QObject
{
    Q_OBJECT
public:
    ~QFrameChunkCatalogue() override;

    void readData();
    // Appends every file below folder, at any depth, whose path contains "config.xml".
    void addConfigFilePath(QString folder);
    // Null when index is negative or past the last preset.
    QFrameChunk* getFrameChunk(int index) const;
    QStringList configFilePaths() const { return m_paths; }
    QString folder() const { return m_folder; }

protected:
    QFrameChunkCatalogue(const QString& folder, QObject* parent);
    QList<QFrameChunk*> chunks() const { return m_chunks; }

private:
    void walk(const QString& folder, QStringList& visited);

    QString m_folder;
    QList<QFrameChunk*> m_chunks;
    QStringList m_paths;
};

class QVideoEffectManager : public QFrameChunkCatalogue
{
    Q_OBJECT
public:
    explicit QVideoEffectManager(QObject* parent = nullptr);
    QList<QFrameChunk*> getVideoEffectlist() const { return chunks(); }
};

class QFrameChunkManager : public QFrameChunkCatalogue
{
    Q_OBJECT
public:
    explicit QFrameChunkManager(QObject* parent = nullptr);
    QList<QFrameChunk*> getFrameChunklist() const { return chunks(); }
};

class QAudioEffectManager : public QFrameChunkCatalogue
{
    Q_OBJECT
public:
    explicit QAudioEffectManager(QObject* parent = nullptr);
    QList<QFrameChunk*> getFrameChunklist() const { return chunks(); }
};
