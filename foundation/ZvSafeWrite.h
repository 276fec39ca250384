#pragma once

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QImage;

namespace kxsafe {
class Writer;
}

// The application's face of the one write road (kxlog/KXSafeWrite.h): every file the
// program writes, its own settings and lists as much as the user's pictures, goes
// through ZvSafeFile or the helpers below. A write either replaces the file whole or
// leaves it as it was; nothing is left under the final name or beside it; the target is
// refused when it is one of the writer's sources; and the reason of a failure is there
// in words for the user (reason()).
class ZvSafeFile : public QIODevice
{
public:
    explicit ZvSafeFile(const QString& target, const QStringList& sources = QStringList());
    ~ZvSafeFile() override;

    // Opens the temporary file beside the target (WriteOnly or ReadWrite).
    bool open(OpenMode mode) override;
    bool open() { return open(QIODevice::WriteOnly); }
    // Puts the whole file on disk under the target's name; false (the old file kept,
    // the temporary file gone) on any failure, now or in an earlier write.
    bool commit();
    void cancelWriting();
    // A failure of the writer's own (e.g. the picture could not be encoded).
    void setFailed(int error);

    QString fileName() const { return m_target; }
    int errorCode() const;
    QString reason() const;

    bool isSequential() const override { return false; }
    bool seek(qint64 pos) override;
    qint64 size() const override;
    void close() override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    QString m_target;
    QStringList m_sources;
    std::unique_ptr<kxsafe::Writer> m_writer;
};

namespace ZvSafeWrite {

// The reason for an error of the road (an errno value or a kxsafe code) in words.
QString reasonText(int error);

// `bytes` as the file `target`; false with *reason set.
bool writeBytes(const QString& target, const QByteArray& bytes, QString* reason = nullptr,
                const QStringList& sources = QStringList());

// `image` as the picture file `target` in `format` (from the name's suffix when null);
// false with *reason set. Nothing is left under the name when it fails.
bool saveImage(const QImage& image, const QString& target, const char* format = nullptr, int quality = -1,
               QString* reason = nullptr, const QStringList& sources = QStringList());

// A copy of the file `from` as `to` (never `from` itself); false with *reason set.
bool copyFile(const QString& from, const QString& to, QString* reason = nullptr);

// Renames `from` to `to`, never over an existing file; false with *reason set.
bool renameNoReplace(const QString& from, const QString& to, QString* reason = nullptr);

// Whether the two paths name the same file (device and inode, links followed).
bool sameFile(const QString& a, const QString& b);

// The application's own files (settings, the History list, shortcuts, tasks): a save
// that fails is told to the user through the handler the program installs (a message
// above its windows); without one it is only logged. Each file's failure is told once
// until a save of it succeeds again.
using FailureHandler = std::function<void(const QString& path, const QString& reason)>;
void setOwnFileFailureHandler(FailureHandler handler);
void reportOwnFileFailure(const QString& path, const QString& reason);
void reportOwnFileSaved(const QString& path);
// Why the last save of the application's own file `path` failed; "" once a save succeeded
// (for a writer that must tell the user every time, not once).
QString ownFileFailure(const QString& path);
// `bytes` as the application's own file `target` (writeBytes), its failure reported.
bool saveOwnFile(const QString& target, const QByteArray& bytes);

} // namespace ZvSafeWrite
