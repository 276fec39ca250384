#include "KXMadeFiles.h"

#include "KXLogFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <initializer_list>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace kxmade {

namespace {

const char kHeader[] = "zenvora-made 1\n";
const char kOwnFolder[] = "zenvora";
const char kRecordFolder[] = "made-files";
const char kFolderList[] = "made-in"; // the folders written into, one file each
const char kFolderHeader[] = "zenvora-folder 1\n";

struct Identity
{
    unsigned long long dev = 0, ino = 0;
    bool hasBirth = false;
    long long birthSec = 0;
    unsigned long birthNsec = 0;
    mode_t mode = 0;
    uid_t uid = 0;
    long long size = 0;
    timespec mtime{};
    timespec ctime{};
};

bool identify(int dirfd, const char* path, int flags, Identity& id)
{
    struct statx sx;
    if (::statx(dirfd, path, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) {
        id.dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
        id.ino = sx.stx_ino;
        id.hasBirth = (sx.stx_mask & STATX_BTIME) != 0;
        id.birthSec = id.hasBirth ? sx.stx_btime.tv_sec : 0;
        id.birthNsec = id.hasBirth ? sx.stx_btime.tv_nsec : 0;
        id.mode = sx.stx_mode;
        id.uid = sx.stx_uid;
        id.size = (long long)sx.stx_size;
        id.mtime.tv_sec = sx.stx_mtime.tv_sec;
        id.mtime.tv_nsec = sx.stx_mtime.tv_nsec;
        id.ctime.tv_sec = sx.stx_ctime.tv_sec;
        id.ctime.tv_nsec = sx.stx_ctime.tv_nsec;
        return true;
    }
    if (errno != ENOSYS && errno != EPERM)
        return false;
    // A kernel or sandbox without statx: no birth time.
    struct stat st;
    if (::fstatat(dirfd, path, &st, flags) != 0)
        return false;
    id = Identity();
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.mode = st.st_mode;
    id.uid = st.st_uid;
    id.size = (long long)st.st_size;
    id.mtime = st.st_mtim;
    id.ctime = st.st_ctim;
    return true;
}

std::string makeKey(unsigned long long dev, unsigned long long ino)
{
    return std::to_string(dev) + "-" + std::to_string(ino);
}

bool validKey(const std::string& key)
{
    // A file's "dev-ino", or a pending file's "p-pid-n-ns".
    const size_t from = key.compare(0, 2, "p-") == 0 ? 2 : 0;
    return key.size() > from && key.size() < 64 && key.find_first_not_of("0123456789-", from) == std::string::npos;
}

std::string firstLine(const char* path)
{
    std::string text;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buf[256];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    if (n > 0)
        text.assign(buf, size_t(n));
    const size_t end = text.find_first_of("\r\n");
    if (end != std::string::npos)
        text.resize(end);
    return text;
}

// Which machine made a record: a home shared over the network holds the records of
// several, whose processes cannot be seen from here.
const std::string& machineId()
{
    static const std::string id = [] {
        std::string m = firstLine("/etc/machine-id");
        if (m.empty())
            m = firstLine("/var/lib/dbus/machine-id");
        if (m.empty()) {
            char host[256] = {};
            if (::gethostname(host, sizeof host - 1) == 0)
                m = std::string("host:") + host;
        }
        return m.empty() ? std::string("unknown") : m;
    }();
    return id;
}

const std::string& bootId()
{
    static const std::string id = [] {
        const std::string b = firstLine("/proc/sys/kernel/random/boot_id");
        return b.empty() ? std::string("unknown") : b;
    }();
    return id;
}

// A process's start in clock ticks since boot: -1 when it has ended, -2 when that
// cannot be read.
long long processStart(const std::string& pid)
{
    const std::string path = "/proc/" + pid + "/stat";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ESRCH ? -1 : -2;
    char buf[1024];
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0)
        return n == 0 || errno == ESRCH ? -1 : -2;
    buf[n] = 0;
    const char* p = std::strrchr(buf, ')');
    if (!p)
        return -2;
    // The start time is the 20th field after the name.
    ++p;
    for (int field = 0; field < 19 && p; ++field)
        p = std::strchr(p + 1, ' ');
    if (!p)
        return -2;
    return std::strtoll(p + 1, nullptr, 10);
}

const std::string& selfStart()
{
    static const std::string s = std::to_string(processStart("self"));
    return s;
}

std::string stateHome()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && *state == '/')
        return state;
    std::string home;
    const char* h = std::getenv("HOME");
    if (h && *h == '/') {
        home = h;
    } else {
        struct passwd pw;
        struct passwd* found = nullptr;
        char buf[4096];
        if (::getpwuid_r(::geteuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir &&
            *found->pw_dir == '/')
            home = found->pw_dir;
    }
    return home.empty() ? std::string() : home + "/.local/state";
}

bool privateFolder(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// A folder of ours under this user's zenvora state folder (`sub`: the records, or the
// list of folders written into), opened without following links and checked to be this
// user's alone; -1 when it is not.
int openFolder(bool make, const char* sub = kRecordFolder)
{
    const std::string base = stateHome();
    if (base.empty())
        return -1;
    const std::string own = base + "/" + kOwnFolder;
    if (make) {
        for (size_t at = base.find('/', 1); at != std::string::npos; at = base.find('/', at + 1))
            ::mkdir(base.substr(0, at).c_str(), 0700);
        ::mkdir(base.c_str(), 0700);
        ::mkdir(own.c_str(), 0700);
    }
    const int ownFd = ::open(own.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (ownFd < 0)
        return -1;
    if (!privateFolder(ownFd)) {
        ::close(ownFd);
        errno = EPERM;
        return -1;
    }
    if (make)
        ::mkdirat(ownFd, sub, 0700);
    const int fd = ::openat(ownFd, sub, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int why = errno;
    ::close(ownFd);
    if (fd >= 0 && !privateFolder(fd)) {
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    errno = why;
    return fd;
}

void cannotRecord(const char* why)
{
    static std::atomic<bool> said{false};
    if (said.exchange(true))
        return;
    const std::string base = stateHome();
    KXLog("Error: files made are not recorded, so no later start removes them if they are left behind: %s (%s/%s/%s)",
          why, base.c_str(), kOwnFolder, kRecordFolder);
}

bool writeAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// `text` as the file `name` in the folder `dir`: written whole and on disk under a name of
// its own, then renamed, then the folder's entry on disk. A record that names a file must
// be there before the file is, also after a crash. False with errno set.
bool putWhole(int dir, const std::string& name, const std::string& text)
{
    static std::atomic<unsigned> counter{0};
    std::string tmp;
    int out = -1;
    for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
        tmp = ".new-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        out = ::openat(dir, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (out < 0 && errno != EEXIST)
            break;
    }
    if (out < 0)
        return false;
    bool ok = writeAll(out, text) && ::fsync(out) == 0;
    int why = errno;
    if (::close(out) != 0 && ok) {
        ok = false;
        why = errno;
    }
    if (ok && ::renameat(dir, tmp.c_str(), dir, name.c_str()) != 0) {
        ok = false;
        why = errno;
    }
    if (!ok) {
        ::unlinkat(dir, tmp.c_str(), 0);
        errno = why;
        return false;
    }
    // Where a folder cannot be synced (EINVAL) its entries need not be.
    if (::fsync(dir) != 0 && errno != EINVAL)
        return false;
    return true;
}

struct Record
{
    Kind kind = Kind::Temporary;
    unsigned long long dev = 0, ino = 0;
    bool hasBirth = false;
    long long birthSec = 0;
    unsigned long birthNsec = 0;
    long long header = -1; // a recording's header bytes; -1 while not written
    timespec since{};      // a pending file's: when its record was written
    std::string machine, boot, pid, started, path;
    std::string target;    // the file a temporary one is a new version of, where known
};

// No recorder writes a header this long: a record that says so is not one of ours.
constexpr long long kLongestHeader = 1 << 20;

bool knownKind(char c)
{
    return c == char(Kind::Temporary) || c == char(Kind::Reservation) || c == char(Kind::Recording) ||
           c == char(Kind::Folder) || c == char(Kind::Pending);
}

bool digits(const std::string& s)
{
    return !s.empty() && s.size() < 21 && s.find_first_not_of("0123456789") == std::string::npos;
}

// 1 read, 0 not a record of ours (bad or cut), -1 cannot be read now or written by a
// later version.
int readRecord(int dirfd, const char* name, Record& r)
{
    const int fd = ::openat(dirfd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ELOOP ? 0 : -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 16384) {
        ::close(fd);
        return 0;
    }
    std::string text(size_t(st.st_size), '\0');
    const ssize_t n = ::read(fd, &text[0], text.size());
    ::close(fd);
    if (n != ssize_t(text.size()))
        return 0;
    if (text.compare(0, 13, kHeader, 13) == 0 && text.compare(0, sizeof kHeader - 1, kHeader) != 0)
        return -1; // another version's
    if (text.compare(0, sizeof kHeader - 1, kHeader) != 0)
        return 0;
    size_t at = sizeof kHeader - 1;
    bool haveKind = false, haveDev = false, haveIno = false;
    while (at < text.size()) {
        const size_t space = text.find(' ', at);
        const size_t end = text.find('\n', at);
        if (space == std::string::npos || end == std::string::npos)
            return 0;
        const std::string key = text.substr(at, space - at);
        if (key == "target") {
            // Its length first: a path may hold any byte but NUL.
            const size_t sp = text.find(' ', space + 1);
            if (sp == std::string::npos || !digits(text.substr(space + 1, sp - space - 1)))
                return 0;
            const size_t length = size_t(std::strtoull(text.c_str() + space + 1, nullptr, 10));
            if (length == 0 || length > 8192 || sp + 1 + length >= text.size() || text[sp + 1 + length] != '\n')
                return 0;
            r.target = text.substr(sp + 1, length);
            if (r.target[0] != '/' || r.target.find('\0') != std::string::npos)
                return 0;
            at = sp + 2 + length;
            continue;
        }
        if (key == "path") {
            // The rest: a path may hold any byte but NUL.
            if (text.back() != '\n')
                return 0;
            r.path = text.substr(space + 1, text.size() - space - 2);
            break;
        }
        if (end < space)
            return 0;
        const std::string value = text.substr(space + 1, end - space - 1);
        if (key == "kind") {
            if (value.size() != 1 || !knownKind(value[0]))
                return 0;
            r.kind = Kind(value[0]);
            haveKind = true;
        } else if (key == "dev" || key == "ino") {
            if (!digits(value))
                return 0;
            (key == "dev" ? r.dev : r.ino) = std::strtoull(value.c_str(), nullptr, 10);
            (key == "dev" ? haveDev : haveIno) = true;
        } else if (key == "birth") {
            const size_t sp = value.find(' ');
            if (value != "-") {
                if (sp == std::string::npos || !digits(value.substr(0, sp)) || !digits(value.substr(sp + 1)))
                    return 0;
                r.hasBirth = true;
                r.birthSec = std::strtoll(value.c_str(), nullptr, 10);
                r.birthNsec = std::strtoul(value.c_str() + sp + 1, nullptr, 10);
            }
        } else if (key == "machine") {
            r.machine = value;
        } else if (key == "boot") {
            r.boot = value;
        } else if (key == "pid") {
            if (!digits(value))
                return 0;
            r.pid = value;
        } else if (key == "started") {
            if (!digits(value))
                return 0;
            r.started = value;
        } else if (key == "since") {
            const size_t sp = value.find(' ');
            if (sp == std::string::npos || !digits(value.substr(0, sp)) || !digits(value.substr(sp + 1)))
                return 0;
            r.since.tv_sec = std::strtoll(value.c_str(), nullptr, 10);
            r.since.tv_nsec = long(std::strtoul(value.c_str() + sp + 1, nullptr, 10));
        } else if (key == "header") {
            if (!digits(value))
                return 0;
            r.header = std::strtoll(value.c_str(), nullptr, 10);
            if (r.header > kLongestHeader)
                return 0;
        }
        at = end + 1;
    }
    const size_t slash = r.path.rfind('/');
    if (haveKind && r.kind == Kind::Pending)
        haveDev = haveIno = r.since.tv_sec > 0; // known by its path and time, not yet by an inode
    if (!haveKind || !haveDev || !haveIno || r.pid.empty() || r.path.empty() || r.path[0] != '/' ||
        r.path.find('\0') != std::string::npos || slash == std::string::npos || slash + 1 == r.path.size())
        return 0;
    return 1;
}

bool earlier(const timespec& a, const timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Whether the process that made the record may still run (and use its file).
bool makerMayRun(const Record& r)
{
    if (r.boot != bootId())
        return false;
    const long long start = processStart(r.pid);
    if (start == -1)
        return false;
    return start == -2 || std::to_string(start) == r.started;
}

bool sameFile(const Record& r, const Identity& now)
{
    if (r.kind == Kind::Pending) {
        // Made after its record: the record names a file to come, not one that was there.
        if (!S_ISREG(now.mode))
            return false;
        if (now.hasBirth)
            return !earlier(timespec{time_t(now.birthSec), long(now.birthNsec)}, r.since);
        return !earlier(now.ctime, r.since);
    }
    if (r.dev != now.dev || r.ino != now.ino)
        return false;
    if (r.kind == Kind::Folder ? !S_ISDIR(now.mode) : !S_ISREG(now.mode))
        return false;
    // An inode number comes again once its file is gone; the birth time does not.
    if (r.hasBirth && (!now.hasBirth || r.birthSec != now.birthSec || r.birthNsec != now.birthNsec))
        return false;
    return true;
}

bool procHidesOthers()
{
    if (::geteuid() == 0)
        return false;
    const int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        text.append(buf, size_t(n));
    ::close(fd);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.find(" /proc ") == std::string::npos || line.find(" - proc ") == std::string::npos)
            continue;
        const size_t h = line.find("hidepid=");
        if (h == std::string::npos)
            continue;
        const std::string value = line.substr(h + 8, line.find_first_of(", ", h) - h - 8);
        if (value != "0" && value != "off")
            return true;
    }
    return false;
}

bool holdsNothingRecorded(const Record& r, const Identity& now)
{
    return now.size == 0 || (r.header >= 0 && now.size <= r.header);
}

enum class Take { Removed, Held, Gone, Failed };

// Removes a regular file as long as no process holds it open. A write lease is only
// granted on a file no one else has open, whoever they are, so it sees what /proc may
// not show; where the file system grants none, every process's descriptors are read.
Take removeUnheld(int dirfd, const char* name, const Record& r, const Identity& seen)
{
    const int fd = ::openat(dirfd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
        return Take::Gone;
    if (fd < 0 && (errno == EWOULDBLOCK || errno == ELOOP))
        return errno == ELOOP ? Take::Gone : Take::Held;
    bool leased = false;
    Identity now = seen; // a pending record knows no inode: the file's own
    if (fd >= 0) {
        if (!identify(fd, "", AT_EMPTY_PATH, now) || !sameFile(r, now)) {
            ::close(fd);
            return Take::Gone;
        }
        // Someone opening it meanwhile breaks the lease with a signal: one whose default
        // is to be ignored, not SIGIO's.
        ::fcntl(fd, F_SETSIG, SIGURG);
        if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
            leased = true;
        } else if (errno == EAGAIN || errno == EBUSY) {
            ::close(fd);
            return Take::Held;
        }
    }
    if (!leased && heldOpenByAnyProcess(dev_t(now.dev), ino_t(now.ino)) != Held::No) {
        if (fd >= 0)
            ::close(fd);
        return Take::Held;
    }
    const bool ok = ::unlinkat(dirfd, name, 0) == 0;
    const int why = errno;
    if (leased)
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
    if (fd >= 0)
        ::close(fd);
    return ok ? Take::Removed : why == ENOENT ? Take::Gone : Take::Failed;
}

void logRemoved(Kind kind, const std::string& path)
{
    switch (kind) {
    case Kind::Reservation:
        KXLog("Removed an empty output file an earlier run reserved and left: %s", path.c_str());
        break;
    case Kind::Recording:
        KXLog("Removed a recording a killed run left that holds nothing playable: %s", path.c_str());
        break;
    case Kind::Folder: KXLog("Removed a temporary folder left by an earlier run: %s", path.c_str()); break;
    case Kind::Temporary:
    case Kind::Pending: KXLog("Removed a temporary file left by an earlier run: %s", path.c_str()); break;
    }
}

int openParent(const std::string& path, std::string& name)
{
    const size_t slash = path.rfind('/');
    name = path.substr(slash + 1);
    if (name == "." || name == "..")
        return -1;
    const std::string parent = slash == 0 ? std::string("/") : path.substr(0, slash);
    return ::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

std::string absolutePath(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return path;
    char* cwd = ::getcwd(nullptr, 0);
    if (!cwd)
        return std::string();
    const std::string absolute = std::string(cwd) + "/" + path;
    std::free(cwd);
    return absolute;
}

std::string folderPart(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string namePart(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The letters of a name mkstemp and the write road make unique: ASCII letters and digits.
bool lettersOrDigits(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string birthLine(const Identity& id)
{
    return id.hasBirth ? "birth " + std::to_string(id.birthSec) + " " + std::to_string(id.birthNsec) + "\n"
                       : std::string("birth -\n");
}

// What a look at a file or folder tells: Unknown when it cannot be looked at now (no
// descriptor left, no access), and the file is looked at again at a later start.
enum class Proof { No, Yes, Unknown };

Proof unknownUnless(int error, std::initializer_list<int> no)
{
    return std::find(no.begin(), no.end(), error) != no.end() ? Proof::No : Proof::Unknown;
}

// Whether the list of folders written into holds the folder `folder` is now (its device,
// inode and birth time).
Proof listedFolder(int list, const Identity& folder)
{
    const std::string name = makeKey(folder.dev, folder.ino);
    const int fd = ::openat(list, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return unknownUnless(errno, {ENOENT, ELOOP});
    char buf[512];
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n < 0)
        return Proof::Unknown;
    const std::string text(buf, size_t(n));
    if (text.compare(0, sizeof kFolderHeader - 1, kFolderHeader) != 0)
        return Proof::No;
    const size_t at = text.find("\nbirth ");
    if (at == std::string::npos)
        return Proof::No;
    const std::string birth = text.substr(at + 1, text.find('\n', at + 1) - at);
    return birth == birthLine(folder) || (!folder.hasBirth && birth == "birth -\n") ? Proof::Yes : Proof::No;
}

// Adds the folder that holds `absolute` (links followed, as a write there follows them) to
// the list of folders written into, unless it is there already.
bool noteFolderOf(const std::string& absolute)
{
    const std::string folder = folderPart(absolute);
    Identity id;
    if (!identify(AT_FDCWD, folder.c_str(), 0, id) || !S_ISDIR(id.mode))
        return false;
    const int list = openFolder(true, kFolderList);
    if (list < 0)
        return false;
    bool ok = listedFolder(list, id) == Proof::Yes;
    if (!ok) {
        std::string text = kFolderHeader;
        text += birthLine(id) + "path " + folder + "\n";
        ok = putWhole(list, makeKey(id.dev, id.ino), text);
    }
    ::close(list);
    return ok;
}

// Whether the folder open as `parent` is one the program, its engine or its tools wrote into.
Proof writtenInto(int parent)
{
    Identity id;
    if (!identify(parent, "", AT_EMPTY_PATH, id))
        return Proof::Unknown;
    if (!S_ISDIR(id.mode))
        return Proof::No;
    const int list = openFolder(false, kFolderList);
    if (list < 0)
        return unknownUnless(errno, {ENOENT, EPERM});
    const Proof listed = listedFolder(list, id);
    ::close(list);
    return listed;
}

// Writes a record (`text` so far, the rest added here) under `key`, once the folder of
// `absolute` is on the list of folders written into.
std::string writeRecord(std::string text, const std::string& absolute, const std::string& key)
{
    const int dir = openFolder(true);
    if (dir < 0) {
        cannotRecord("the folder cannot be made, or is not this user's alone");
        return std::string();
    }
    if (!noteFolderOf(absolute)) {
        const int why = errno;
        ::close(dir);
        cannotRecord(std::strerror(why));
        return std::string();
    }
    text += "machine " + machineId() + "\nboot " + bootId() + "\n";
    text += "pid " + std::to_string(::getpid()) + "\nstarted " + selfStart() + "\n";
    text += "path " + absolute + "\n";
    // Written whole and on disk under a name of its own, then given the key: a record is
    // never cut, and is there before its file is.
    const bool ok = putWhole(dir, key, text);
    const int why = errno;
    ::close(dir);
    if (!ok) {
        cannotRecord(std::strerror(why));
        return std::string();
    }
    return key;
}

} // namespace

std::string folder(bool make)
{
    const int fd = openFolder(make);
    if (fd < 0)
        return std::string();
    ::close(fd);
    return stateHome() + "/" + kOwnFolder + "/" + kRecordFolder;
}

std::string note(const std::string& path, Kind kind, int fd)
{
    // The mark of a file named as the user asks; not every file system keeps marks.
    if (kind == Kind::Reservation || kind == Kind::Recording) {
        const char* mark = kind == Kind::Reservation ? kReservationMark : kRecordingMark;
        if (fd >= 0)
            ::fsetxattr(fd, mark, "1", 1, 0);
        else
            ::lsetxattr(path.c_str(), mark, "1", 1, 0);
    }
    Identity id;
    if (path.empty() || !(fd >= 0 ? identify(fd, "", AT_EMPTY_PATH, id)
                                  : identify(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, id)))
        return std::string();
    const std::string absolute = absolutePath(path);
    if (absolute.empty())
        return std::string();
    std::string text = kHeader;
    text += std::string("kind ") + char(kind) + "\n";
    text += "dev " + std::to_string(id.dev) + "\nino " + std::to_string(id.ino) + "\n" + birthLine(id);
    return writeRecord(text, absolute, makeKey(id.dev, id.ino));
}

std::string notePending(const std::string& path, const std::string& target)
{
    const std::string absolute = absolutePath(path);
    const std::string absoluteTarget = absolutePath(target);
    if (absolute.empty() || absoluteTarget.empty())
        return std::string();
    timespec now{};
    // The clock the kernel stamps files with: a file made after this is never stamped earlier.
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    static std::atomic<unsigned> counter{0};
    const std::string key = "p-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
                            std::to_string((long long)now.tv_sec * 1000000000LL + now.tv_nsec);
    std::string text = kHeader;
    text += std::string("kind ") + char(Kind::Pending) + "\n";
    text += "since " + std::to_string((long long)now.tv_sec) + " " + std::to_string(now.tv_nsec) + "\n";
    text += "target " + std::to_string(absoluteTarget.size()) + " " + absoluteTarget + "\n";
    return writeRecord(text, absolute, key);
}

bool isRoadTempName(const std::string& name, const std::string& target)
{
    // "<stem>.XXXXXX": six letters or digits after the last dot.
    if (name.size() < 9 || name[0] != '.' || name[name.size() - 7] != '.' || name.find('/') != std::string::npos)
        return false;
    if (!std::all_of(name.end() - 6, name.end(), lettersOrDigits))
        return false;
    const std::string stem = name.substr(0, name.size() - 7);
    if (target.empty())
        return stem.size() > 1;
    const std::string base = namePart(target);
    const long limit = target.find('/') == std::string::npos ? -1 : ::pathconf(folderPart(target).c_str(), _PC_NAME_MAX);
    for (const std::string prefix : {".", ".zvtag-"}) {
        if (stem.size() <= prefix.size() || stem.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string cut = stem.substr(prefix.size());
        if (cut == base)
            return true;
        // The name cut at a character's start to stay within the folder's limit.
        if (cut.size() < base.size() && base.compare(0, cut.size(), cut) == 0 &&
            name.size() + 8 >= size_t(limit > 32 ? limit : 255))
            return true;
    }
    return false;
}

std::string keyOf(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::lstat(path.c_str(), &st) == 0 ? makeKey(st.st_dev, st.st_ino) : std::string();
}

std::string keyOf(int fd)
{
    struct stat st;
    return fd >= 0 && ::fstat(fd, &st) == 0 ? makeKey(st.st_dev, st.st_ino) : std::string();
}

void forget(const std::string& key)
{
    if (!validKey(key))
        return;
    const int dir = openFolder(false);
    if (dir < 0)
        return;
    ::unlinkat(dir, key.c_str(), 0);
    ::close(dir);
}

bool noteHeader(const std::string& key, long long bytes)
{
    if (!validKey(key) || bytes < 0 || bytes > kLongestHeader)
        return false;
    const int dir = openFolder(false);
    if (dir < 0)
        return false;
    Record r;
    bool ok = readRecord(dir, key.c_str(), r) > 0 && r.kind == Kind::Recording;
    std::string text;
    if (ok) {
        // The record as it is with the line added before its path, which ends it; written
        // whole and renamed over it.
        const int in = ::openat(dir, key.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        char buf[4096];
        for (ssize_t n; in >= 0 && (n = ::read(in, buf, sizeof buf)) > 0;)
            text.append(buf, size_t(n));
        if (in >= 0)
            ::close(in);
        const size_t at = text.find("\npath ");
        ok = at != std::string::npos && text.find("\nheader ") == std::string::npos;
        if (ok)
            text.insert(at + 1, "header " + std::to_string(bytes) + "\n");
    }
    ok = ok && putWhole(dir, key, text);
    ::close(dir);
    return ok;
}

bool remove(const std::string& path)
{
    struct stat st;
    if (path.empty() || ::lstat(path.c_str(), &st) != 0)
        return false;
    const bool ok = S_ISDIR(st.st_mode) ? ::rmdir(path.c_str()) == 0 : ::unlink(path.c_str()) == 0;
    // Only once it is gone: a record without its file is dropped later, a file without
    // its record would stay for ever.
    if (ok)
        forget(makeKey(st.st_dev, st.st_ino));
    return ok;
}

Held heldOpenByAnyProcess(dev_t dev, ino_t ino)
{
    if (procHidesOthers())
        return Held::Unknown;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return Held::Unknown;
    Held result = Held::No;
    while (dirent* d = ::readdir(proc)) {
        if (!digits(d->d_name))
            continue;
        const std::string fdDir = std::string("/proc/") + d->d_name + "/fd";
        const int dfd = ::open(fdDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd < 0) {
            if (errno != ENOENT && errno != ESRCH)
                result = Held::Unknown; // someone's descriptors are out of sight
            continue;
        }
        DIR* fds = ::fdopendir(dfd);
        if (!fds) {
            ::close(dfd);
            result = Held::Unknown;
            continue;
        }
        bool found = false;
        while (dirent* f = ::readdir(fds)) {
            struct stat st;
            if (f->d_name[0] != '.' && ::fstatat(dfd, f->d_name, &st, 0) == 0 && st.st_dev == dev && st.st_ino == ino) {
                found = true;
                break;
            }
        }
        ::closedir(fds);
        if (found) {
            result = Held::Yes;
            break;
        }
    }
    ::closedir(proc);
    return result;
}

namespace {

// The names in the records' folder, with those of records not yet whole
// (hidden names) when `unfinished`.
std::vector<std::string> recordNames(int dir, bool unfinished)
{
    std::vector<std::string> names;
    if (DIR* list = ::fdopendir(::dup(dir))) {
        while (dirent* d = ::readdir(list)) {
            if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0 &&
                (unfinished || d->d_name[0] != '.'))
                names.push_back(d->d_name);
        }
        ::closedir(list);
    }
    return names;
}

Proof marked(const std::string& path, const char* mark)
{
    char value[8];
    if (::lgetxattr(path.c_str(), mark, value, sizeof value) >= 0)
        return Proof::Yes;
    // A file system that keeps no marks: the record alone tells.
    if (errno == ENOTSUP || errno == EOPNOTSUPP)
        return Proof::Yes;
    return unknownUnless(errno, {ENODATA, ENOENT, ENOTDIR});
}

// Whether `name` is one the maker of a file of the record's kind gives it, beside the file
// it is a new version of where the record names one; a file named as the user asks
// carries the maker's mark.
Proof namedByItsMaker(const Record& r, const std::string& name)
{
    const bool beside = !r.target.empty() && folderPart(r.target) == folderPart(r.path);
    const auto yes = [](bool b) { return b ? Proof::Yes : Proof::No; };
    switch (r.kind) {
    case Kind::Pending: return yes(beside && isRoadTempName(name, r.target));
    case Kind::Temporary: return yes(r.target.empty() ? isRoadTempName(name) : beside && isRoadTempName(name, r.target));
    case Kind::Reservation: return marked(r.path, kReservationMark);
    case Kind::Recording: return marked(r.path, kRecordingMark);
    case Kind::Folder: {
        static const char prefix[] = "kxtool-";
        if (name.size() != sizeof prefix - 1 + 6 || name.compare(0, sizeof prefix - 1, prefix) != 0)
            return Proof::No;
        return yes(std::all_of(name.begin() + (sizeof prefix - 1), name.end(), lettersOrDigits));
    }
    }
    return Proof::No;
}

// Whether the record proves more than its file's identity: a name its maker gives, in a
// folder written into.
Proof provenOurs(const Record& r, const std::string& name, int parent)
{
    const Proof named = namedByItsMaker(r, name);
    if (named != Proof::Yes)
        return named;
    return writtenInto(parent);
}

// Drops the folders that are gone, or are other folders now, from the list of folders
// written into.
void pruneFolderList(const timespec& before)
{
    const int list = openFolder(false, kFolderList);
    if (list < 0)
        return;
    for (const std::string& name : recordNames(list, true)) {
        if (name[0] == '.') {
            struct stat st;
            if (::fstatat(list, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && earlier(st.st_mtim, before))
                ::unlinkat(list, name.c_str(), 0);
            continue;
        }
        const int fd = ::openat(list, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        char buf[8192];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        ::close(fd);
        const std::string text = n > 0 ? std::string(buf, size_t(n)) : std::string();
        const size_t at = text.find("\npath ");
        bool keep = false;
        if (at != std::string::npos && text.size() > at + 7 && text.back() == '\n') {
            Identity id;
            const std::string folder = text.substr(at + 6, text.size() - at - 7);
            if (identify(AT_FDCWD, folder.c_str(), 0, id))
                keep = S_ISDIR(id.mode) && makeKey(id.dev, id.ino) == name && listedFolder(list, id) != Proof::No;
            else
                keep = errno != ENOENT && errno != ENOTDIR; // one that cannot be looked at now stays
        }
        if (!keep)
            ::unlinkat(list, name.c_str(), 0);
    }
    ::close(list);
}

} // namespace

std::vector<std::string> sweep(const timespec& before)
{
    std::vector<std::string> removed;
    const int dir = openFolder(false);
    if (dir < 0)
        return removed;
    const std::vector<std::string> names = recordNames(dir, true);
    const uid_t me = ::geteuid();
    std::vector<std::pair<Record, std::string>> folders; // with their record's name
    // Folders are judged first: removing a file in one changes its time, which
    // would make it look as if a run used it after this start.
    for (int phase = 0; phase < 2; ++phase)
    for (const std::string& key : names) {
        if (phase == 1 && key[0] == '.')
            continue;
        if (key[0] == '.') {
            // A record whose writer was killed before it was whole.
            struct stat st;
            if (::fstatat(dir, key.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && earlier(st.st_mtim, before))
                ::unlinkat(dir, key.c_str(), 0);
            continue;
        }
        Record r;
        const int read = readRecord(dir, key.c_str(), r);
        if (phase == 1 && read <= 0)
            continue; // dealt with in the first pass
        if (read > 0 && (r.kind == Kind::Folder) != (phase == 0))
            continue;
        if (read == 0) {
            KXLog("Error: a record of a file the program made cannot be read; it is dropped and its file kept: %s",
                  key.c_str());
            ::unlinkat(dir, key.c_str(), 0);
            continue;
        }
        if (read < 0 || r.machine != machineId() || makerMayRun(r))
            continue;
        const auto drop = [&] { ::unlinkat(dir, key.c_str(), 0); };
        std::string name;
        const int parent = openParent(r.path, name);
        if (parent < 0) {
            if (errno == ENOENT || errno == ENOTDIR || name == "." || name == "..")
                drop();
            continue;
        }
        Identity now;
        if (!identify(parent, name.c_str(), AT_SYMLINK_NOFOLLOW, now)) {
            if (errno == ENOENT || errno == ENOTDIR)
                drop();
            ::close(parent);
            continue;
        }
        // Another file under that name now, or one given away: not ours to remove.
        if (!sameFile(r, now) || now.uid != me) {
            drop();
            ::close(parent);
            continue;
        }
        // More than its identity: a name its maker gives, in a folder written into.
        const Proof proof = provenOurs(r, name, parent);
        if (proof == Proof::Unknown) {
            ::close(parent);
            continue; // looked at again at a later start
        }
        if (proof == Proof::No) {
            KXLog("Error: a record names a file the program cannot prove it made; the record is dropped and the "
                  "file kept: %s", r.path.c_str());
            drop();
            ::close(parent);
            continue;
        }
        bool take = earlier(now.mtime, before);
        if (take && r.kind == Kind::Reservation && now.size != 0) {
            drop(); // written into: a file, not a reservation
            take = false;
        } else if (take && r.kind == Kind::Recording) {
            // Only one that holds nothing recorded: no byte past the header its writer made.
            // Whether anything can open it says nothing: one that holds more is kept with
            // its record, for whoever finishes it (see leftRecordings).
            take = holdsNothingRecorded(r, now);
        } else if (take && r.kind == Kind::Folder) {
            folders.emplace_back(r, key);
            take = false;
        }
        if (take) {
            switch (removeUnheld(parent, name.c_str(), r, now)) {
            case Take::Removed:
                logRemoved(r.kind, r.path);
                removed.push_back(r.path);
                drop();
                break;
            case Take::Gone: drop(); break;
            case Take::Held:
                KXLog("Kept a file left by an earlier run: a running process may hold it open: %s", r.path.c_str());
                break;
            case Take::Failed: break;
            }
        }
        ::close(parent);
    }
    // Folders last, once what they held is gone; one that holds anything else stays.
    for (const auto& [r, key] : folders) {
        std::string name;
        const int parent = openParent(r.path, name);
        if (parent < 0)
            continue;
        Identity now;
        if (!identify(parent, name.c_str(), AT_SYMLINK_NOFOLLOW, now) || !sameFile(r, now)) {
            ::unlinkat(dir, key.c_str(), 0);
        } else if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0) {
            logRemoved(r.kind, r.path);
            removed.push_back(r.path);
            ::unlinkat(dir, key.c_str(), 0);
        }
        ::close(parent);
    }
    ::close(dir);
    pruneFolderList(before);
    return removed;
}

std::vector<LeftRecording> leftRecordings(const timespec& before)
{
    std::vector<LeftRecording> left;
    const int dir = openFolder(false);
    if (dir < 0)
        return left;
    const std::vector<std::string> names = recordNames(dir, false);
    const uid_t me = ::geteuid();
    for (const std::string& key : names) {
        Record r;
        if (readRecord(dir, key.c_str(), r) <= 0 || r.kind != Kind::Recording || r.machine != machineId() ||
            makerMayRun(r))
            continue;
        std::string name;
        const int parent = openParent(r.path, name);
        if (parent < 0)
            continue;
        Identity now;
        const bool found =
            identify(parent, name.c_str(), AT_SYMLINK_NOFOLLOW, now) && provenOurs(r, name, parent) == Proof::Yes;
        ::close(parent);
        if (!found || !sameFile(r, now) || now.uid != me || !earlier(now.mtime, before) || holdsNothingRecorded(r, now))
            continue;
        LeftRecording one;
        one.path = r.path;
        one.key = key;
        one.dev = r.dev;
        one.ino = r.ino;
        one.hasBirth = r.hasBirth;
        one.birthSec = r.birthSec;
        one.birthNsec = r.birthNsec;
        left.push_back(one);
    }
    ::close(dir);
    std::sort(left.begin(), left.end(), [](const LeftRecording& a, const LeftRecording& b) { return a.path < b.path; });
    return left;
}

bool stillLeft(const LeftRecording& left)
{
    const int dir = openFolder(false);
    if (dir < 0)
        return false;
    Record r;
    const bool recorded = validKey(left.key) && readRecord(dir, left.key.c_str(), r) > 0 && r.kind == Kind::Recording &&
                          r.path == left.path && r.dev == left.dev && r.ino == left.ino;
    ::close(dir);
    if (!recorded)
        return false;
    std::string name;
    const int parent = openParent(left.path, name);
    if (parent < 0)
        return false;
    Identity now;
    const bool same = identify(parent, name.c_str(), AT_SYMLINK_NOFOLLOW, now) && sameFile(r, now) &&
                      now.uid == ::geteuid() && provenOurs(r, name, parent) == Proof::Yes;
    ::close(parent);
    return same;
}

} // namespace kxmade
