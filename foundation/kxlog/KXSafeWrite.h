#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// The one road by which the program, its engine, its tag library and its tools write a
// file: its own settings, History list, shortcuts and tasks as much as the user's
// screenshots, snapshots, exports and tag writes.
//
//  - The target is refused when it is one of the writer's sources, whatever the name
//    leads there: the same path, a symbolic link or a hard link (device and inode).
//  - Everything is written into a temporary file beside the target, ".<name>.XXXXXX" (a
//    link is followed to the file it names), whose name is recorded before the file exists
//    (kxmade::notePending, on disk before the file is), so the start-up sweep removes one
//    that a kill leaves.
//  - Only a file written whole (every write, its permissions, fsync and close checked)
//    takes the target's name, by one rename, whose folder is then synced; on any failure
//    the temporary file is removed and the old file stays as it was. The error (an errno
//    value, or one of the codes below) tells why, and reasonText() words it for the user.
namespace kxsafe {

// Errors of the road's own besides errno values.
enum : int {
    IsSource = 100000, // the target is one of the writer's own sources
    NotAFile,          // the target is a folder or a special file
    Unfinished,        // the writer gave up (its own data could not be made)
};

// The reason for `error` in words for the user, e.g. "There is no space left on the
// disk." (ENOSPC), "The disk or folder is read-only." (EROFS), "Writing there is not
// permitted." (EACCES, EPERM), "It would overwrite its own source." (IsSource).
std::string reasonText(int error);

// Whether `error` means the disk is full (ENOSPC, EDQUOT, EFBIG).
bool isNoSpace(int error);

// Whether `a` and `b` are the same file (device and inode, links followed). False when
// either does not exist.
bool sameFile(const std::string& a, const std::string& b);

// The file a write to `path` replaces: `path` with its symbolic links followed (also a
// link whose file does not exist yet). `path` itself when it is no link.
std::string resolveTarget(const std::string& path);

// This process's umask (read without changing it).
mode_t currentUmask();

// One write. Not copyable; whatever is not committed is removed by the destructor.
class Writer
{
public:
    Writer() = default;
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Opens a temporary file beside `target` (read and write) for a new version of it.
    // `sources` are the files the writer reads: the target may be none of them. A new
    // file gets `mode` less the umask at commit; one that replaces a file takes that
    // file's permissions. False with error() set when it cannot.
    bool open(const std::string& target, const std::vector<std::string>& sources = {}, mode_t mode = 0666);

    // The temporary file's descriptor, for a writer that writes, seeks or reads itself
    // (it then reports its own failures with fail()); -1 when not open.
    int fd() const { return m_fd; }
    const std::string& tempPath() const { return m_temp; }
    // The file the commit replaces (the target with its links followed).
    const std::string& finalPath() const { return m_final; }

    // Writes all `size` bytes at the file's position; false with error() set otherwise.
    bool write(const void* data, size_t size);

    // Marks the write failed with `error` (an errno value or a code above).
    void fail(int error);

    // Puts the whole file on disk and gives it the target's name, then the folder's entry.
    // False (the temporary file removed, the old file untouched) on any failure, now or
    // earlier; also false, with the new file under the name, when the folder's entry
    // could not be put on disk.
    bool commit();

    // Removes the temporary file; the old file stays.
    void cancel();

    bool isOpen() const { return m_fd >= 0; }
    bool failed() const { return m_error != 0; }
    int error() const { return m_error; }
    std::string reason() const { return reasonText(m_error); }

private:
    int m_fd = -1;
    int m_error = 0;
    mode_t m_mode = 0666;
    bool m_replaces = false;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    std::string m_target, m_final, m_temp, m_key;
};

// The whole of `data` as the file `target` (see Writer). False with *error set.
bool writeFile(const std::string& target, const void* data, size_t size,
               const std::vector<std::string>& sources = {}, int* error = nullptr);

// Makes an empty temporary file beside `target` for a writer that writes it by its
// name (an FFmpeg muxer), recorded before it exists. Returns its path ("" with errno
// set when it cannot) and its record's key, which commitTemp or removeTemp drop.
std::string makeTemp(const std::string& target, mode_t mode, std::string* key);

// The same, open (read and write) for a writer that keeps the descriptor: -1 with errno
// set when it cannot. The file is 0600 until its maker sets its permissions.
// Its name is "<prefix><name>.XXXXXX" beside the target.
int openTemp(const std::string& target, std::string* temp, std::string* key, const char* prefix = ".");

// Gives the temporary file `temp` (written whole by its maker) the name `target`: its
// contents on disk first, then one rename, then the folder's entry. On failure the
// temporary file is removed. False with *error set (also when only the folder's entry
// could not be put on disk: the file has the name then).
bool commitTemp(const std::string& temp, const std::string& key, const std::string& target, int* error = nullptr);

// Removes a temporary file of makeTemp and its record.
void removeTemp(const std::string& temp, const std::string& key);

// Renames `from` to `to` without ever replacing a file already called `to` (EEXIST), then
// puts both folders' entries on disk. False with *error set (also when only a folder's
// entries could not be put on disk: the file has its new name then).
bool renameNoReplace(const std::string& from, const std::string& to, int* error = nullptr);

} // namespace kxsafe
