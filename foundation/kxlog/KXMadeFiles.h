#pragma once

#include <ctime>
#include <string>
#include <sys/types.h>
#include <vector>

// What the program, its engine, its tools and its tag library create and may leave
// behind when they are killed (files written under a temporary name, empty files
// holding an output's name, recordings in progress, temporary folders) is recorded
// before it is used, in a folder only this user can write, and the record goes
// once the file took its final name or was removed. A later start removes only
// what such a record proves was made by us: never a file because of its name.
//
// What a record proves: the file as it was made (device, inode and, where the file
// system keeps one, birth time), under a name only its maker gives (the write road's
// ".<name>.XXXXXX" or ".zvtag-<name>.XXXXXX", a tool's folder "kxtool-XXXXXX"; an
// output's reservation and a recording, named as the user asks, carry a mark of ours
// where the file system keeps marks), in a folder the program, its engine or its tools
// write into:
// every record adds its folder (by device, inode and birth time) to a list beside the
// records, and a file in a folder not on that list is never touched.
namespace kxmade {

// The marks note() gives an empty file that holds an output's name until the output
// replaces it, and a recording while it is recorded (where the file system keeps marks).
inline constexpr char kReservationMark[] = "user.zenvora.reservation";
inline constexpr char kRecordingMark[] = "user.zenvora.recording";

enum class Kind : char {
    Temporary = 't',   // written under a temporary name: removed when left behind
    Reservation = 'r', // an empty file holding an output's name: removed while still empty
    Recording = 'c',   // a recording in progress: removed only while it holds no more than its header
    Folder = 'd',      // a temporary folder: removed when empty
    Pending = 'p',     // a temporary file recorded before it exists (see notePending)
};

// This user's folder of records, "$XDG_STATE_HOME/zenvora/made-files" (by default
// under ~/.local/state). It is named per user, not per program, so the program finds
// what its tools left and the other way round. `make` creates it (0700). "" when it
// is not a real folder of this user's that no one else may enter.
std::string folder(bool make);

// Records the file or folder just made at `path` (`fd` open on it, or -1); a reservation
// or a recording gets its mark first. Returns the record's key; "" when no record could
// be written, which only means that no cleanup will ever remove it.
std::string note(const std::string& path, Kind kind, int fd = -1);

// Records, before it exists, the temporary file a writer is about to make at `path`
// (with O_EXCL, under a name of its own choosing) for a new version of `target`. A later
// start removes a file found there only when its name is the write road's for `target`
// (".<name>.XXXXXX" or ".zvtag-<name>.XXXXXX" beside it) and it is a regular file of this
// user's made after the record was written (its birth time or, where the file system
// keeps none, its status change), by the same rules as a Temporary one. Returns the
// record's key; "" when no record could be written.
std::string notePending(const std::string& path, const std::string& target);

// Whether `name` is one the write road gives its temporary files: ".<base>.XXXXXX" or
// ".zvtag-<base>.XXXXXX" (six letters or digits); with `target`, only the one it gives a
// new version of the file named `target` (a name cut for the folder's length limit too).
bool isRoadTempName(const std::string& name, const std::string& target = std::string());

// The key of the file or folder at `path` (or open as `fd`) as it is now; "" when none.
std::string keyOf(const std::string& path);
std::string keyOf(int fd);

// Drops a record: its file took its final name or was removed.
void forget(const std::string& key);

// Adds to the record `key` of a recording that its first `bytes` are the header its
// writer made: a file no longer than that holds nothing recorded. Without it only an
// empty file does.
bool noteHeader(const std::string& key, long long bytes);

// Removes the file or empty folder at `path` that this process made, and its record.
bool remove(const std::string& path);

// Removes what earlier processes recorded and left behind. A file or folder is taken
// only while it is the one recorded (path, device, inode and, where the file system
// keeps one, birth time) under a name its maker gives, in a folder on the list of
// folders written into, belongs to this user, was last changed before `before`, the
// process that made it has ended, and no process holds it open (kept when that cannot
// be told). Recordings go only while they hold no more than their header (see
// noteHeader); one that holds more keeps its record for leftRecordings. Name
// reservations go only while empty, folders only when empty. A record whose file is
// gone, is another file now, or that proves nothing is dropped, its file kept.
// Returns the paths removed.
std::vector<std::string> sweep(const timespec& before);

// A recording that a killed run left holding more than its header, as its record names it.
struct LeftRecording
{
    std::string path, key;
    unsigned long long dev = 0, ino = 0;
    bool hasBirth = false;
    long long birthSec = 0;
    unsigned long birthNsec = 0;
};

// The recordings earlier processes recorded and left with more than their header in them,
// taken by the same rules as sweep takes files (the recorded file as it is now, in a
// folder written into, this user's, its maker ended, last changed before `before`).
// Their records stay until forgotten (see forget): whoever finishes one drops its record.
std::vector<LeftRecording> leftRecordings(const timespec& before);

// Whether the file at `left.path` is still the one its record names, and the record is
// still there.
bool stillLeft(const LeftRecording& left);

enum class Held { No, Yes, Unknown };

// Whether a process holds the file (device, inode) open, from every process's
// descriptors in /proc; Unknown when any of them cannot be read (another user's, or
// /proc hides other users' processes).
Held heldOpenByAnyProcess(dev_t dev, ino_t ino);

} // namespace kxmade
