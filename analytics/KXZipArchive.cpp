/*
 * Unpacks a zip archive with minizip, entry by entry, into an existing folder. The public
 * functions wrap their cancel flag in a CancelCheck and end in extract(), which walks the
 * archive's entries in order. Each name is split into checked components, the folders are opened
 * one below the other from a descriptor of the destination, and file data is copied in chunks.
 * Because paths are resolved against descriptors, the process's current folder plays no part. The
 * first entry that fails ends the run.
 */
#include "KXZipArchive.h"

#include <unzip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kCopyBufferSize = 8192;

using CancelCheck = std::function<bool()>;

// Sole owner of a file descriptor, with -1 standing for none. Copying is deleted because two
// owners would close the same number twice, and the second close could hit a descriptor opened in
// between.
class Fd
{
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // The argument is evaluated before the old descriptor is closed, which lets openFolders() pass
    // the result of an openat() made relative to the descriptor being replaced.
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    int release()
    {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// Splits an entry name into its components, refusing anything that could
// leave the destination folder.
bool splitEntryName(const std::string& name, std::vector<std::string>& parts, bool& isFolder)
{
    parts.clear();
    if (name.empty() || name.find('\0') != std::string::npos)
        return false;
    if (name.find('\\') != std::string::npos || name[0] == '/')
        return false;
    if (name.size() >= 2 && name[1] == ':' && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return false;
    isFolder = name.back() == '/';
    size_t start = 0;
    // Empty and "." components are dropped, so "a//./b.txt" gives "a" and "b.txt". The bound is
    // inclusive: for "dir/" the last round starts at 4, the size of the name, where substr() is
    // still valid and yields an empty part.
    while (start <= name.size()) {
        size_t slash = name.find('/', start);
        if (slash == std::string::npos)
            slash = name.size();
        std::string part = name.substr(start, slash - start);
        if (part == "..")
            return false;
        if (!part.empty() && part != ".")
            parts.push_back(part);
        start = slash + 1;
    }
    // A file needs at least one component, since copyEntry() uses parts.back() and parts.size() -
    // 1. A folder entry such as "./" may have none and then means the destination itself.
    return isFolder || !parts.empty();
}

// Opens (creating as needed) the first `count` components below root, one
// level at a time and never following a symbolic link. Returns a descriptor or -1.
int openFolders(int root, const std::vector<std::string>& parts, size_t count)
{
    // Works on a duplicate, so stepping down the levels closes only the copy and the caller's root
    // stays open for the next entry.
    Fd current(::fcntl(root, F_DUPFD_CLOEXEC, 0));
    for (size_t i = 0; i < count && current.valid(); ++i) {
        const char* part = parts[i].c_str();
        // An existing name is accepted here whatever it is; the openat() below then fails if it is
        // a file or a symbolic link rather than a real folder.
        if (::mkdirat(current.get(), part, 0775) != 0 && errno != EEXIST)
            return -1;
        current.reset(::openat(current.get(), part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return current.release();
}

// write() may take fewer bytes than asked, so the loop goes on with the rest. An interrupted call
// is repeated, while a result of 0 counts as failure so that the loop cannot spin forever.
bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

void setEntryTimes(int fd, const unz_file_info64& info)
{
    struct tm t;
    std::memset(&t, 0, sizeof t);
    t.tm_sec = int(info.tmu_date.tm_sec);
    t.tm_min = int(info.tmu_date.tm_min);
    t.tm_hour = int(info.tmu_date.tm_hour);
    t.tm_mday = int(info.tmu_date.tm_mday);
    t.tm_mon = int(info.tmu_date.tm_mon);
    t.tm_year = int(info.tmu_date.tm_year);
    // struct tm counts years from 1900, so a full year such as 2024 becomes 124. Smaller values
    // are taken as already relative.
    if (t.tm_year > 1900)
        t.tm_year -= 1900;
    // Zip times are local without a daylight saving mark; -1 lets mktime() work that out for the
    // date.
    t.tm_isdst = -1;
    const time_t when = std::mktime(&t);
    if (when == time_t(-1))
        return;
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = when;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ::futimens(fd, times);
}

// Copies the archive's current entry into a file below root. It needs at least one component in
// parts, and closes the archive entry on each way out so that the walk can go on.
bool copyEntry(unzFile zip, const unz_file_info64& info, int root, const std::vector<std::string>& parts,
               const char* password, std::vector<char>& buffer, const CancelCheck& cancelled)
{
    if (unzOpenCurrentFilePassword(zip, password) != UNZ_OK) {
        unzCloseCurrentFile(zip);
        return false;
    }
    Fd folder(openFolders(root, parts, parts.size() - 1));
    Fd file;
    // O_NOFOLLOW refuses a symbolic link as the last component. O_NONBLOCK keeps the open from
    // hanging if the name is an existing FIFO; once the check below has proved a regular file, the
    // flag is cleared again.
    if (folder.valid())
        file.reset(::openat(folder.get(), parts.back().c_str(),
                            O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
    struct stat st;
    if (!file.valid() || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        unzCloseCurrentFile(zip);
        return false;
    }
    ::fcntl(file.get(), F_SETFL, 0);

    bool ok = true;
    for (;;) {
        const int n = unzReadCurrentFile(zip, buffer.data(), unsigned(buffer.size()));
        if (n < 0) {
            ok = false; // damaged data or a wrong password
            break;
        }
        if (n > 0 && !writeAll(file.get(), buffer.data(), size_t(n))) {
            ok = false;
            break;
        }
        // Asked after each chunk, including the final empty read, so a cancel raised during a long
        // entry takes effect within one buffer's worth of data.
        if (cancelled && cancelled()) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
    }
    // Set after the last write, because a later write would move the modification time again.
    if (ok)
        setEntryTimes(file.get(), info);
    // release() gives up ownership first, so the destructor does not close the number again. The
    // result counts because some file systems report a failed write only at close.
    if (::close(file.release()) != 0)
        ok = false;
    // minizip reports a checksum mismatch here, once the entry has been read to its end.
    if (unzCloseCurrentFile(zip) != UNZ_OK)
        ok = false;
    return ok;
}

// minizip refuses an archive without entries, yet it is a valid zip file:
// just the end record, optionally with a comment.
bool isEmptyArchive(const char* archive)
{
    FILE* f = std::fopen(archive, "rb");
    if (!f)
        return false;
    unsigned char record[22];
    const bool read = std::fread(record, 1, sizeof record, f) == sizeof record;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    if (!read || std::memcmp(record, "PK\x05\x06", 4) != 0)
        return false;
    // The counts are little-endian. The comment's length must account for the rest of the file:
    // with a 5-byte comment the size has to be 27.
    const unsigned entries = unsigned(record[10]) | (unsigned(record[11]) << 8);
    const long comment = long(record[20]) | (long(record[21]) << 8);
    return entries == 0 && size == 22 + comment;
}

bool extract(const char* archive, const char* destination, const char* password,
             KXZipArchiveErrorCode* error, KXZipProgressCallback progress, void* user,
             const CancelCheck& cancelled)
{
    if (!archive || !destination)
        return false;
    // The caller may pass no error pointer; the code is stored only if there is one.
    auto fail = [error](KXZipArchiveErrorCode code) {
        if (error)
            *error = code;
    };
    unzFile zip = unzOpen64(archive);
    if (!zip) {
        // An empty archive still succeeds only if the destination can be opened as a folder, the
        // same condition as for other archives.
        if (isEmptyArchive(archive) && Fd(::open(destination, O_RDONLY | O_DIRECTORY | O_CLOEXEC)).valid())
            return true;
        fail(KXZipArchiveErrorOpen);
        return false;
    }
    Fd root(::open(destination, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.valid()) {
        fail(KXZipArchiveErrorOpen);
        unzClose(zip);
        return false;
    }
    unz_global_info64 global;
    if (unzGetGlobalInfo64(zip, &global) != UNZ_OK) {
        fail(KXZipArchiveErrorGlobalInfo);
        unzClose(zip);
        return false;
    }
    const ZPOS64_T total = global.number_entry;
    ZPOS64_T done = 0;
    for (ZPOS64_T position = 0; total > 0; ++position) {
        // The first query has no name buffer and only fetches the name's length; the second fills
        // a string of exactly that size.
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
            fail(KXZipArchiveErrorEntry);
            break;
        }
        // The real name length, however long.
        std::string name(info.size_filename, '\0');
        if (unzGetCurrentFileInfo64(zip, &info, name.empty() ? nullptr : &name[0], uLong(name.size()),
                                    nullptr, 0, nullptr, 0) != UNZ_OK) {
            fail(KXZipArchiveErrorEntry);
            break;
        }
        std::vector<char> buffer;
        try {
            buffer.resize(kCopyBufferSize);
        } catch (...) {
            fail(KXZipArchiveErrorEntry);
            break;
        }
        std::vector<std::string> parts;
        bool isFolder = false;
        bool ok = splitEntryName(name, parts, isFolder);
        if (ok && isFolder) {
            Fd folder(openFolders(root.get(), parts, parts.size()));
            ok = folder.valid();
        } else if (ok) {
            ok = copyEntry(zip, info, root.get(), parts, password, buffer, cancelled);
        }
        if (!ok) {
            fail(KXZipArchiveErrorEntry);
            break;
        }
        done = position + 1;
        if (progress && !progress(archive, long(done), long(total), user)) {
            fail(KXZipArchiveErrorStopped);
            break;
        }
        if (done == total)
            break;
        if (unzGoToNextFile(zip) != UNZ_OK)
            break;
    }
    unzClose(zip);
    return done == total;
}

// Runs without a password and calls the completion callback once, on success and failure alike,
// before returning.
bool extractAndReport(const char* archive, const char* destination, KXZipProgressCallback progress,
                      KXZipCompletionCallback completion, void* user, const CancelCheck& cancelled)
{
    KXZipArchiveErrorCode code = KXZipArchiveErrorNone;
    const bool ok = extract(archive, destination, nullptr, &code, progress, user, cancelled);
    if (completion)
        completion(archive, ok, code, user);
    return ok;
}

// A null flag gives an empty function, which copyEntry() tests before calling. Otherwise the
// pointer is captured, so the flag must outlive the extraction.
CancelCheck plainFlag(bool* cancel)
{
    if (!cancel)
        return CancelCheck();
    return [cancel] { return __atomic_load_n(cancel, __ATOMIC_ACQUIRE); };
}

} // namespace

KXZipArchive::~KXZipArchive() = default;

bool KXZipArchive::UnzipFileAtPath(const char* archive, const char* destination, const char* password,
                                   KXZipArchiveErrorCode* error, KXZipProgressCallback progress,
                                   void* user, bool* cancel)
{
    return extract(archive, destination, password, error, progress, user, plainFlag(cancel));
}

bool KXZipArchive::UnzipFileAtPath(const char* archive, const char* destination,
                                   KXZipProgressCallback progress, KXZipCompletionCallback completion,
                                   void* user, bool* cancel)
{
    return extractAndReport(archive, destination, progress, completion, user, plainFlag(cancel));
}

bool KXZipArchive::UnzipFileAtPathCancellable(const char* archive, const char* destination,
                                              KXZipProgressCallback progress,
                                              KXZipCompletionCallback completion, void* user,
                                              const std::atomic<bool>* cancel)
{
    CancelCheck check;
    if (cancel)
        check = [cancel] { return cancel->load(); };
    return extractAndReport(archive, destination, progress, completion, user, check);
}
