#include "ZVXmlFiles.h"

#include "KXLogFile.h"
#include "QProjectConfig.h"
#include "QXMLElement.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZVXmlFiles {

bool isResourceFile(const QString& path)
{
    const QString root = QFileInfo(QZVProjectPath::getResourcePath()).absoluteFilePath();
    const QString file = QFileInfo(path).absoluteFilePath();
    return !root.isEmpty() && file.startsWith(root + "/");
}

bool keepBadCopy(const QString& path, bool move)
{
    const QString bad = path + ".bad";
    QFile::remove(bad);
    const bool kept = move ? QFile::rename(path, bad) : QFile::copy(path, bad);
    if (kept)
        KXLog("[UI] Error: kept the unreadable file as %s", bad.toUtf8().constData());
    else
        KXLog("[UI] Error: could not keep a copy of the unreadable file %s", path.toUtf8().constData());
    return kept;
}

static void emptyRoot(QDomDocument& doc)
{
    doc.clear();
    doc = QDomDocument();
    doc.appendChild(doc.createElement("ROOTITEM"));
}

bool loadDom(const QString& path, QDomDocument& doc, bool readOnly)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QByteArray bytes = file.readAll();
    file.close();
    if (bytes.isEmpty()) {
        emptyRoot(doc);
        return true;
    }
    QString message;
    int line = 0;
    int column = 0;
    if (doc.setContent(bytes, false, &message, &line, &column))
        return true;

    const QByteArray path8 = path.toUtf8();
    const QByteArray message8 = message.toUtf8();
    KXLog("[UI] %s", QString("Xml Path:%1").arg(path).toUtf8().constData());
    KXLog("[UI] %s", message8.constData());
    KXLog("[UI] Error: %s does not parse (line %d, column %d); using defaults", path8.constData(), line, column);
    if (!readOnly && !isResourceFile(path)) {
        if (keepBadCopy(path, true))
            touch(path);
    }
    emptyRoot(doc);
    return true;
}

bool mayWrite(const QString& path)
{
    const uid_t me = ::geteuid();
    const QByteArray file = QFile::encodeName(path);
    struct stat st;
    bool ok = true;
    if (::lstat(file.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // The link, the folder holding it (whose owner may replace it) and the file it
        // names (or, for a new file, its folder) are the user's.
        struct stat target, holder;
        const QFileInfo info(path);
        const QString dir = QFileInfo(info.symLinkTarget()).absolutePath();
        ok = st.st_uid == me && ::stat(QFile::encodeName(info.absolutePath()).constData(), &holder) == 0 &&
             holder.st_uid == me && (::stat(file.constData(), &target) == 0
                                     ? target.st_uid == me
                                     : ::stat(QFile::encodeName(dir).constData(), &target) == 0 && target.st_uid == me);
    }
    // A folder on the way that is a link: the folder it leads to is the user's.
    const QString folder = QFileInfo(path).absolutePath();
    const QString real = QFileInfo(folder).canonicalFilePath();
    if (ok && !real.isEmpty() && real != QDir::cleanPath(folder))
        ok = ::stat(QFile::encodeName(real).constData(), &st) == 0 && st.st_uid == me;
    if (!ok)
        KXLog("[UI] Error: %s leads through a link to a file of another user; not written", file.constData());
    return ok;
}

bool saveDom(const QString& path, const QDomDocument& doc)
{
    if (!mayWrite(path))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qWarning("error::ParserXML->writeOperateXml->file.open\n");
        KXLog("[UI] Error: cannot write %s", path.toUtf8().constData());
        return false;
    }
    QTextStream out(&file);
    out.setCodec("utf-8");
    doc.save(out, 4); // no declaration is added to a document without one
    out.flush();
    if (!file.commit()) {
        KXLog("[UI] Error: cannot write %s", path.toUtf8().constData());
        return false;
    }
    syncFolderOf(path);
    return true;
}

bool syncFolderOf(const QString& path)
{
    // The rename is only durable once the folder's entry is on disk.
    const QString folder = QFileInfo(path).absolutePath();
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool touch(const QString& path)
{
    if (QFileInfo::exists(path))
        return true;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.close();
    return true;
}

bool checkName(const QString& name, const char* what)
{
    // The name rule, except that the older files' own sections begin with
    // "XML" (XML_RECORD_AREA...); such names are well-formed, so they pass.
    QString probe = name;
    if (probe.startsWith("xml", Qt::CaseInsensitive))
        probe.replace(0, 3, "n");
    if (QXMLElement::isValidXmlName(probe) && name == name.trimmed())
        return true;
    KXLog("[UI] Error: refused the %s name \"%s\"", what, name.toUtf8().constData());
    return false;
}

} // namespace ZVXmlFiles
