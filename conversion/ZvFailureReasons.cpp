/*
 * Finds one sentence that explains a failed export or tag write. Both functions try the possible
 * causes in a fixed order and return the first that applies: the source file, the reason handed in
 * by the caller, then what the disk shows about the place to write to. A general sentence closes
 * the list, so the result is never empty. The disk is examined at the time of the call, not at the
 * moment of the failure.
 */
#include "ZvFailureReasons.h"

#include "ZvSafeFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("ZvFailureReasons", text); }

// Returns an empty string when the source is present, readable and not empty; callers take that as
// "look further". An empty path counts as missing.
QString sourceProblem(const QString& source)
{
    const QFileInfo in(source);
    if (source.isEmpty() || !in.exists())
        return tr("The source file is missing: %1").arg(source);
    if (!in.isReadable())
        return tr("The source file cannot be read: %1").arg(source);
    if (in.size() == 0)
        return tr("The source file is empty: %1").arg(source);
    return QString();
}

} // namespace

QString ZvFailureReasons::exportFailure(const QString& source, const QString& output, const QString& engineReason)
{
    // Comes before the engine's reason, so a source that has vanished is named as such whatever
    // the engine said.
    const QString missing = sourceProblem(source);
    if (!missing.isEmpty())
        return missing;
    if (!engineReason.isEmpty())
        return engineReason;
    const QString folder = QFileInfo(output).absolutePath();
    // A disk that filled during the job: what is left is below what one more second needs.
    const QString folderProblem = ZvSafeFiles::outputFolderProblem(folder, 1024 * 1024);
    if (!folderProblem.isEmpty())
        return tr("The output folder %1 cannot take the file: %2").arg(folder, folderProblem);
    return tr("The source could not be converted to its end; it may be damaged or cut short: %1").arg(source);
}

QString ZvFailureReasons::tagWriteFailure(const QString& path, const QString& writerReason)
{
    const QString missing = sourceProblem(path);
    if (!missing.isEmpty())
        return missing;
    // "cannot open" for /a/b.mp3 becomes "Cannot open: /a/b.mp3".
    if (!writerReason.isEmpty())
        return writerReason.left(1).toUpper() + writerReason.mid(1) + QStringLiteral(": ") + path;
    const QFileInfo fi(path);
    if (::access(QFile::encodeName(path).constData(), W_OK) != 0)
        return tr("The file is read-only: %1").arg(path);
    // The tags are written into a copy beside the file, which then replaces it.
    const QString folderProblem = ZvSafeFiles::outputFolderProblem(fi.absolutePath(), 0);
    if (!folderProblem.isEmpty())
        return tr("Its folder cannot take a new file: %1").arg(folderProblem);
    const qint64 room = ZvSafeFiles::freeBytes(fi.absolutePath());
    // A negative value from freeBytes() skips this test. A 5 MB file with 3 MB free is reported;
    // exactly 5 MB free passes.
    if (room >= 0 && room < fi.size())
        return tr("There is not enough free space beside the file for its copy with the new tags.");
    return tr("Its format or content does not take these tags: %1").arg(path);
}
