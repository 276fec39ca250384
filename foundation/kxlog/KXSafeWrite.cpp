/*
 * Two paths replace a file here, and both begin in createTemp, which records a temporary name
 * before making the file. A Writer keeps the descriptor, the record key and the first error for
 * one write: open, then write or the bare descriptor, then commit, with cancel as the way out at
 * any point. Callers of makeTemp or openTemp hold the path and key themselves and must end with
 * commitTemp or removeTemp. In both, the data reaches the disk before the rename and the folder is
 * synced after it. renameNoReplace stands apart and only moves a finished file to a free name.
 */
#include "KXSafeWrite.h"

#include "KXLogFile.h"
#include "KXMadeFiles.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
// The kernel's flag value, for system headers that do not define it; renameNoReplace passes it to
// the raw system call.
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace kxsafe {

namespace {

// "a.txt" gives ".", "/a.txt" gives "/" and "/d/a.txt" gives "/d", so the result can be opened as
// a folder in each case.
std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Puts the entries of the folder that holds `path` on disk: a rename is only durable once
// they are. 0, or the errno value of the failure.
int syncFolder(const std::string& path)
{
    const int dir = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return errno;
    int why = ::fsync(dir) == 0 ? 0 : errno;
    // A file system whose folders take no sync (EINVAL) keeps its entries by itself.
    if (why == EINVAL)
        why = 0;
    ::close(dir);
    return why;
}

// A name for a temporary file beside `target`: "<prefix><name>.XXXXXX" (prefix "." by
// default), the name cut (at a character's start) so that the whole stays within the
// folder's limit.
std::string tempName(const std::string& target, const char* prefix)
{
    const std::string dir = folderOf(target);
    std::string base = nameOf(target);
    const long limit = ::pathconf(dir.c_str(), _PC_NAME_MAX);
    // The 8 covers the dot, the six random characters and one byte to spare. With a limit of 255
    // and the prefix ".", room is 246 and the longest name is 1 + 246 + 7 = 254 bytes. A failed
    // pathconf (-1) or a tiny limit counts as 255, which also keeps the subtraction from wrapping
    // around.
    const size_t room = size_t(limit > 32 ? limit : 255) - 8 - std::strlen(prefix);
    if (base.size() > room) {
        size_t cut = room;
        // base[cut] is the first byte dropped. While it is a UTF-8 continuation byte (10xxxxxx)
        // the cut lies inside a character, so it moves back: with room 246 and a three-byte
        // character at bytes 245 to 247, the cut ends at 245 and the whole character goes.
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80)
            --cut;
        base.resize(cut);
    }
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // One generator per thread, so no lock is needed. Uniqueness does not rest on it: O_EXCL in
    // createTemp detects a name already taken.
    static thread_local std::mt19937_64 random{std::random_device{}() ^ (uint64_t(::getpid()) << 32)};
    std::string tmp;
    // A bare name stays bare, without "./" in front, and a target in the root folder gets one
    // slash, not two.
    if (target.find('/') != std::string::npos)
        tmp = dir == "/" ? std::string("/") : dir + "/";
    tmp += prefix + base + ".";
    for (int i = 0; i < 6; ++i)
        tmp += letters[random() % (sizeof letters - 1)];
    return tmp;
}

// Makes the temporary file, recorded before it exists. Returns its descriptor (-1 with
// errno set) and fills `temp` and `key`.
int createTemp(const std::string& target, std::string& temp, std::string& key, const char* prefix = ".")
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = tempName(target, prefix && *prefix ? prefix : ".");
        // Recording first means a kill between the two steps leaves a record without a file, which
        // a sweep can drop, and not a file no record knows of. An empty key does not stop the
        // write.
        key = kxmade::notePending(temp, target);
        const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
            return fd;
        // Saved because forget may change errno, which the callers read after a -1.
        const int why = errno;
        kxmade::forget(key);
        key.clear();
        errno = why;
        // Only a name collision is worth another try with new letters; any other error would come
        // back the same.
        if (why != EEXIST)
            break;
    }
    temp.clear();
    return -1;
}

// One write call may take only part of the data, so the loop goes on from where it stopped and
// repeats a call interrupted by a signal. A call that takes nothing counts as a full disk, since
// trying again could loop forever.
bool writeAll(int fd, const void* data, size_t size, int& error)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errno;
            return false;
        }
        if (n == 0) {
            error = ENOSPC;
            return false;
        }
        p += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace

std::string reasonText(int error)
{
    switch (error) {
    case 0: return std::string();
    case ENOSPC: return "There is no space left on the disk.";
    case EDQUOT: return "The disk quota is used up: there is no space left for this user.";
    case EFBIG: return "There is no space for a file this large: it exceeds the disk's or the system's limit.";
    case EROFS: return "The disk or folder is read-only.";
    case EACCES:
    case EPERM: return "Writing there is not permitted.";
    case ENOENT:
    case ENOTDIR: return "The folder does not exist.";
    case ENAMETOOLONG: return "The name is too long.";
    case EEXIST: return "A file of that name exists already.";
    case EISDIR:
    case NotAFile: return "A folder or a special file has that name.";
    case EXDEV: return "The file cannot be moved to another disk by a rename.";
    case EIO: return "The disk reported an input/output error.";
    case IsSource: return "It would overwrite its own source.";
    case Unfinished: return "The file could not be made.";
    default: break;
    }
    std::string text = std::strerror(error);
    if (!text.empty())
        text += '.';
    return text;
}

bool isNoSpace(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

bool sameFile(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    return !a.empty() && !b.empty() && ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string resolveTarget(const std::string& path)
{
    std::string now = path;
    // The limit ends a circle of links. The path returned is then still a link, and the stat in
    // Writer::open fails on it with ELOOP.
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st;
        if (::lstat(now.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return now;
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(now.c_str(), buf, sizeof buf - 1);
        if (n <= 0)
            return now;
        const std::string link(buf, size_t(n));
        // A relative link counts from the folder of the link itself, not from the working
        // directory: "/a/l" pointing to "b/c" gives "/a/b/c".
        now = link[0] == '/' ? link : folderOf(now) + "/" + link;
    }
    return now;
}

mode_t currentUmask()
{
    // Read from /proc (umask(2) cannot be read without changing it, which races with threads).
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char buf[4096];
        const ssize_t n = ::read(fd, buf, sizeof buf - 1);
        ::close(fd);
        if (n > 0) {
            buf[n] = 0;
            // The value is octal text after the six characters of the label; strtoul skips the
            // blank between them. Where the line cannot be read, the usual 022 is assumed.
            if (const char* at = std::strstr(buf, "Umask:"))
                return mode_t(std::strtoul(at + 6, nullptr, 8)) & 0777;
        }
    }
    return 022;
}

Writer::~Writer() { cancel(); }

bool Writer::open(const std::string& target, const std::vector<std::string>& sources, mode_t mode)
{
    cancel();
    m_error = 0;
    m_target = target;
    // Resolved before anything else uses it, so that the temporary file lies in the real file's
    // folder and the rename replaces that file, leaving the link in place.
    m_final = resolveTarget(target);
    m_mode = mode;
    m_replaces = false;
    if (target.empty()) {
        fail(ENOENT);
        return false;
    }
    if (std::any_of(sources.begin(), sources.end(), [this](const std::string& s) { return sameFile(m_final, s); })) {
        KXLog("Error: %s is not written: it is its own source", target.c_str());
        fail(IsSource);
        return false;
    }
    struct stat st;
    if (::stat(m_final.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            fail(S_ISDIR(st.st_mode) ? EISDIR : NotAFile);
            return false;
        }
        // The rename alone would replace a file the user may not change.
        if (::access(m_final.c_str(), W_OK) != 0) {
            fail(errno);
            return false;
        }
        m_replaces = true;
        m_mode = st.st_mode & 07777;
        m_uid = st.st_uid;
        // Mode and owner are taken now because the rename puts a new inode under the name; commit
        // sets them on that one.
        m_gid = st.st_gid;
    } else if (errno != ENOENT) {
        fail(errno);
        return false;
    }
    m_fd = createTemp(m_final, m_temp, m_key);
    if (m_fd < 0) {
        fail(errno);
        KXLog("Error: cannot write %s: %s", target.c_str(), std::strerror(m_error));
        return false;
    }
    return true;
}

bool Writer::write(const void* data, size_t size)
{
    // After a first failure nothing more is written, so a caller may check only commit at the end.
    if (m_fd < 0 || m_error)
        return false;
    int why = 0;
    if (!writeAll(m_fd, data, size, why)) {
        fail(why);
        return false;
    }
    return true;
}

// The first error wins, as later ones are often its consequences. An error of 0 becomes
// Unfinished, so a call always leaves the write failed.
void Writer::fail(int error)
{
    if (!m_error)
        m_error = error ? error : Unfinished;
}

bool Writer::commit()
{
    if (m_fd < 0) {
        fail(EBADF);
        return false;
    }
    // A new file's permissions as its creator's umask gives them; an old file's as they were.
    const mode_t mode = m_replaces ? m_mode : (m_mode & ~currentUmask() & 07777);
    // Must come before the rename: otherwise a crash could leave the target's name on a file whose
    // data never reached the disk.
    if (!m_error && ::fsync(m_fd) != 0)
        fail(errno);
    if (!m_error && ::fchmod(m_fd, mode) != 0)
        fail(errno);
    if (!m_error && m_replaces && (m_uid != ::geteuid() || m_gid != ::getegid()) && ::fchown(m_fd, m_uid, m_gid) != 0) {
        // Another owner cannot be given away; the file becomes the writer's, as any new one.
    }
    const int fd = m_fd;
    // Cleared before the close, so that cancel does not close the same number again when another
    // thread may already have it for another file.
    m_fd = -1;
    if (::close(fd) != 0)
        fail(errno);
    if (!m_error) {
        struct stat st;
        // A folder that took the name meanwhile is not replaced.
        if (::stat(m_final.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            fail(S_ISDIR(st.st_mode) ? EISDIR : NotAFile);
    }
    if (!m_error && ::rename(m_temp.c_str(), m_final.c_str()) != 0)
        fail(errno);
    if (m_error) {
        KXLog("Error: %s is not written (%s); the old file stays as it was", m_target.c_str(),
              reasonText(m_error).c_str());
        cancel();
        return false;
    }
    // Forgotten only after the rename, so a kill before it still leaves a record. Emptying m_temp
    // then keeps cancel and the destructor from unlinking anything.
    kxmade::forget(m_key);
    m_temp.clear();
    m_key.clear();
    // The new file has the name; until the folder is on disk a crash may give the old one back.
    if (const int why = syncFolder(m_final)) {
        fail(why);
        KXLog("Error: %s is written but may not be on disk (%s)", m_target.c_str(), reasonText(why).c_str());
        return false;
    }
    return true;
}

// Can be called repeatedly and in any state. It leaves m_error alone, so the reason can still be
// read after a failed commit.
void Writer::cancel()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.empty()) {
        ::unlink(m_temp.c_str());
        kxmade::forget(m_key);
        m_temp.clear();
        m_key.clear();
    }
}

bool writeFile(const std::string& target, const void* data, size_t size, const std::vector<std::string>& sources,
               int* error)
{
    Writer w;
    const bool ok = w.open(target, sources) && w.write(data, size) && w.commit();
    if (error)
        *error = ok ? 0 : w.error();
    return ok;
}

std::string makeTemp(const std::string& target, mode_t mode, std::string* key)
{
    std::string temp, k;
    const int fd = createTemp(resolveTarget(target), temp, k);
    if (fd < 0)
        return std::string();
    // A mode of -1 keeps the 0600 from createTemp. Any other is set exactly as given, because
    // fchmod does not apply the umask.
    if (mode != mode_t(-1) && ::fchmod(fd, mode & 07777) != 0) {
        const int why = errno;
        ::close(fd);
        removeTemp(temp, k);
        errno = why;
        return std::string();
    }
    ::close(fd);
    if (key)
        *key = k;
    return temp;
}

int openTemp(const std::string& target, std::string* temp, std::string* key, const char* prefix)
{
    std::string t, k;
    const int fd = createTemp(resolveTarget(target), t, k, prefix);
    if (temp)
        *temp = t;
    if (key)
        *key = k;
    return fd;
}

bool commitTemp(const std::string& temp, const std::string& key, const std::string& target, int* error)
{
    int why = 0;
    // The file was written through another descriptor, perhaps by a library; fsync on this one
    // still flushes the file's data. Permissions stay as the maker left them.
    const int fd = ::open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0)
        why = errno;
    if (fd >= 0)
        ::close(fd);
    const std::string final = resolveTarget(target);
    if (!why && ::rename(temp.c_str(), final.c_str()) != 0)
        why = errno;
    if (why) {
        removeTemp(temp, key);
        if (error)
            *error = why;
        return false;
    }
    kxmade::forget(key);
    why = syncFolder(final);
    if (error)
        *error = why;
    return why == 0;
}

// The file goes before its record: the other way round, a kill in between would leave a file that
// no sweep knows.
void removeTemp(const std::string& temp, const std::string& key)
{
    if (!temp.empty())
        ::unlink(temp.c_str());
    kxmade::forget(key);
}

bool renameNoReplace(const std::string& from, const std::string& to, int* error)
{
    int why = 0;
    if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        why = errno;
        if (why == EINVAL || why == ENOSYS) {
            // A file system without it: a hard link never replaces a name, then the old name goes.
            why = 0;
            if (::link(from.c_str(), to.c_str()) != 0)
                why = errno;
            else if (::unlink(from.c_str()) != 0) {
                // The reason is saved before the new link is undone, as that unlink may change
                // errno. Without undoing it the file would keep both names.
                why = errno;
                ::unlink(to.c_str());
            }
        }
    }
    // Both folders' entries on disk: the new name, and the old one gone.
    if (!why)
        why = syncFolder(to);
    // The folders are compared as text, so two spellings of one folder only cost a second sync.
    if (!why && folderOf(from) != folderOf(to))
        why = syncFolder(from);
    if (error)
        *error = why;
    return why == 0;
}

} // namespace kxsafe
