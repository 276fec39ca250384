/*
 * Reads XML files into a QDomDocument and writes them back, checking kind, size, nesting and
 * ownership before a parser or a writer gets to work. loadDom goes through readXmlFile and, when
 * the content is refused or does not parse, through keepBadCopy and touch. saveDom turns the
 * document into bytes for saveBytes, which asks mayWrite before it hands them to ZvSafeWrite. No
 * state is kept between calls.
 */
#include "ZVXmlFiles.h"

#include "KXLogFile.h"
#include "QProjectConfig.h"
#include "QXMLElement.h"
#include "ZvSafeWrite.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZVXmlFiles {

bool isResourceFile(const QString& path)
{
    const QString root = QFileInfo(QZVProjectPath::getResourcePath()).absoluteFilePath();
    const QString file = QFileInfo(path).absoluteFilePath();
    // The added "/" keeps a sibling folder out: with the root "/opt/res", "/opt/res2/a.xml" does
    // not match.
    return !root.isEmpty() && file.startsWith(root + "/");
}

namespace {

// Opens a regular file for reading and nothing else: a FIFO swapped in since it was
// looked at is not waited on (O_NONBLOCK), and is refused with any other special file.
int openRegular(const QByteArray& name, struct stat& st)
{
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        // Set after close(), which may change errno; readXmlFile tells a wrong kind of file from a
        // failed open by this value.
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// Reads up to `limit` + 1 bytes of `fd`.
bool readBounded(int fd, QByteArray& bytes, qint64 limit)
{
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        bytes.append(buf, int(n));
        // Too much data is still a success here: the caller finds out by comparing the size with
        // the limit.
        if (bytes.size() > limit)
            return true;
    }
}

// The copy is committed only when the loop met the end of the file (n == 0) and every write took
// its whole block; a read error or a short write leaves ok false.
bool copyRegularFile(const QString& from, const QString& to)
{
    struct stat st;
    const int fd = openRegular(QFile::encodeName(from), st);
    if (fd < 0)
        return false;
    ZvSafeFile out(to, {from});
    bool ok = out.open(QIODevice::WriteOnly);
    char buf[1 << 16];
    while (ok) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = out.write(buf, n) == n;
    }
    ::close(fd);
    return ok && out.commit();
}

const char* fileKindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

bool xmlStartsWith(const char* p, const char* end, const char* what)
{
    const size_t n = std::strlen(what);
    return size_t(end - p) >= n && std::memcmp(p, what, n) == 0;
}

// Past the first `close` at or after p; `end` when there is none.
const char* xmlPast(const char* p, const char* end, const char* close)
{
    const size_t n = std::strlen(close);
    for (; size_t(end - p) >= n; ++p) {
        if (std::memcmp(p, close, n) == 0)
            return p + n;
    }
    return end;
}

// The '>' that ends the markup p is in, outside quoted values and, with
// `brackets`, outside a document type's internal subset; `end` when none.
const char* xmlMarkupEnd(const char* p, const char* end, bool brackets)
{
    // For a document type with one entity declaration in brackets, '[' raises depth to 1, so the
    // declaration's own '>' is passed; ']' brings it back to 0 and the next '>' ends the markup.
    // Inside a quote only the same quote character counts.
    int depth = 0;
    char quote = 0;
    for (; p < end; ++p) {
        if (quote) {
            if (*p == quote)
                quote = 0;
        } else if (*p == '"' || *p == '\'') {
            quote = *p;
        } else if (brackets && *p == '[') {
            ++depth;
        } else if (brackets && *p == ']') {
            --depth;
        } else if (*p == '>' && depth <= 0) {
            break;
        }
    }
    return p;
}

} // namespace

int openRegularFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    // The kind is checked before open() because opening a device or a FIFO can already have an
    // effect; openRegular checks again on the descriptor it got.
    if (path.isEmpty() || ::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return openRegular(name, st);
}

// One pass that jumps from '<' to '<' without building a tree or recursing, so deep nesting costs
// no stack here. For an element a that holds an empty element b, a raises depth to 1, b ends in
// "/>" and leaves it, and the end tag returns it to 0: the result is 1.
int xmlNestingDepth(const QByteArray& text, int limit)
{
    const char* p = text.constData();
    const char* const end = p + text.size();
    int depth = 0, deepest = 0;
    while (p < end) {
        p = static_cast<const char*>(std::memchr(p, '<', size_t(end - p)));
        if (!p)
            break;
        if (xmlStartsWith(p, end, "<!--")) {
            p = xmlPast(p + 4, end, "-->");
        } else if (xmlStartsWith(p, end, "<![CDATA[")) {
            p = xmlPast(p + 9, end, "]]>");
        } else if (xmlStartsWith(p, end, "<?")) {
            p = xmlPast(p + 2, end, "?>");
        } else if (xmlStartsWith(p, end, "<!")) {
            // The document type: its internal subset in brackets may hold '>'.
            p = xmlMarkupEnd(p + 2, end, true);
            if (p < end)
                ++p;
        } else if (xmlStartsWith(p, end, "</")) {
            // Floored at 0, so that stray end tags cannot hide later nesting behind a negative
            // depth.
            depth = qMax(0, depth - 1);
            p = xmlPast(p + 2, end, ">");
        } else {
            const char* tag = p;
            p = xmlMarkupEnd(p + 1, end, false);
            if (p >= end || p[-1] != '/' || p - 1 == tag) {
                deepest = qMax(deepest, ++depth);
                // Stops at the first level past the limit: with a limit of 256 the result is 257
                // however deep the rest goes.
                if (deepest > limit)
                    return deepest;
            }
            if (p < end)
                ++p;
        }
    }
    return deepest;
}

// The cheap checks come first: kind and size from stat(), then a bounded read, then the nesting.
// `bytes` is empty on every result but Ok, and may be empty with Ok too, for a zero-byte file.
XmlRead readXmlFile(const QString& path, QByteArray& bytes)
{
    bytes.clear();
    const QByteArray name = QFile::encodeName(path);
    const QByteArray path8 = path.toUtf8();
    struct stat st;
    if (path.isEmpty() || ::stat(name.constData(), &st) != 0) {
        if (path.isEmpty() || errno == ENOENT || errno == ENOTDIR)
            return XmlRead::Missing;
        KXLog("[UI] Error: cannot read %s: %s", path8.constData(), std::strerror(errno));
        return XmlRead::Unreadable;
    }
    if (!S_ISREG(st.st_mode)) {
        KXLog("[UI] Error: %s is %s, not a file; it is not read and defaults are used", path8.constData(),
              fileKindOf(st.st_mode));
        return XmlRead::NotAFile;
    }
    const auto tooLarge = [&] {
        KXLog("[UI] Error: %s is larger than %lld MB; it is not read and defaults are used", path8.constData(),
              (long long)(kMaxXmlBytes >> 20));
        return XmlRead::TooLarge;
    };
    if (st.st_size > kMaxXmlBytes)
        return tooLarge();
    const int fd = openRegular(name, st);
    if (fd < 0) {
        KXLog("[UI] Error: cannot read %s: %s", path8.constData(),
              errno == EINVAL ? "it is not a file" : std::strerror(errno));
        return errno == EINVAL ? XmlRead::NotAFile : XmlRead::Unreadable;
    }
    const bool read = readBounded(fd, bytes, kMaxXmlBytes);
    // Saved because close() may overwrite errno before the message is made.
    const int why = errno;
    ::close(fd);
    if (!read) {
        KXLog("[UI] Error: cannot read %s: %s", path8.constData(), std::strerror(why));
        bytes.clear();
        return XmlRead::Unreadable;
    }
    // Checked again on what was really read: the file may have grown since stat().
    if (bytes.size() > kMaxXmlBytes) {
        bytes.clear();
        return tooLarge();
    }
    if (xmlNestingDepth(bytes) > kMaxXmlDepth) {
        KXLog("[UI] Error: the elements of %s nest deeper than %d levels; it is not read and defaults are used",
              path8.constData(), kMaxXmlDepth);
        bytes.clear();
        return XmlRead::TooDeep;
    }
    return XmlRead::Ok;
}

bool keepBadCopy(const QString& path, bool move)
{
    const QString bad = path + ".bad";
    // QFile::rename does not replace an existing file, so an older ".bad" has to go first; at most
    // the latest bad file is kept.
    QFile::remove(bad);
    const bool kept = move ? QFile::rename(path, bad) : copyRegularFile(path, bad);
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
    QByteArray bytes;
    const XmlRead read = readXmlFile(path, bytes);
    // `doc` stays as the caller passed it here, unlike the refusals below, which give it an empty
    // root.
    if (read == XmlRead::Missing || read == XmlRead::NotAFile || read == XmlRead::Unreadable)
        return false;
    // touch() makes such files, and an empty text would not parse; caught here, it is not treated
    // as broken.
    if (read == XmlRead::Ok && bytes.isEmpty()) {
        emptyRoot(doc);
        return true;
    }
    QString message;
    int line = 0;
    int column = 0;
    // TooLarge and TooDeep skip the parser and share the handling of a parse error below;
    // readXmlFile has already logged them.
    if (read == XmlRead::Ok && doc.setContent(bytes, false, &message, &line, &column))
        return true;

    const QByteArray path8 = path.toUtf8();
    const QByteArray message8 = message.toUtf8();
    KXLog("[UI] %s", QString("Xml Path:%1").arg(path).toUtf8().constData());
    if (read == XmlRead::Ok) {
        KXLog("[UI] %s", message8.constData());
        KXLog("[UI] Error: %s does not parse (line %d, column %d); using defaults", path8.constData(), line, column);
    }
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
    // Equal paths mean that no folder on the way is a link, so no owner is asked for. If the
    // folder is a link to "/etc", the two differ and "/etc" must belong to the running user. An
    // empty `real` is a folder that does not exist.
    if (ok && !real.isEmpty() && real != QDir::cleanPath(folder))
        ok = ::stat(QFile::encodeName(real).constData(), &st) == 0 && st.st_uid == me;
    if (!ok)
        KXLog("[UI] Error: %s leads through a link to a file of another user; not written", file.constData());
    return ok;
}

bool saveDom(const QString& path, const QDomDocument& doc)
{
    QByteArray bytes;
    {
        QTextStream out(&bytes, QIODevice::WriteOnly);
        out.setCodec("utf-8");
        doc.save(out, 4); // no declaration is added to a document without one
        out.flush();
    }
    return saveBytes(path, bytes);
}

bool saveBytes(const QString& path, const QByteArray& bytes)
{
    if (!mayWrite(path)) {
        ZvSafeWrite::reportOwnFileFailure(path, ZvSafeWrite::reasonText(EPERM));
        return false;
    }
    return ZvSafeWrite::saveOwnFile(path, bytes);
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
    // Never one that came meanwhile: it would be cut.
    QFile file(path);
    // An open refused because the file has appeared since the check counts as success: all that is
    // asked is that one exists.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return QFileInfo::exists(path);
    file.close();
    return true;
}

bool checkName(const QString& name, const char* what)
{
    // The name rule, except that the older files' own sections begin with
    // "XML" (XML_RECORD_AREA...); such names are well-formed, so they pass.
    QString probe = name;
    // "XML_RECORD_AREA" is tested as "n_RECORD_AREA", so the rest of the name still has to meet
    // the full rule.
    if (probe.startsWith("xml", Qt::CaseInsensitive))
        probe.replace(0, 3, "n");
    if (QXMLElement::isValidXmlName(probe) && name == name.trimmed())
        return true;
    KXLog("[UI] Error: refused the %s name \"%s\"", what, name.toUtf8().constData());
    return false;
}

} // namespace ZVXmlFiles
