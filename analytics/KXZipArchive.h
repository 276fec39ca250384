#pragma once

#include <atomic>
#include <cstdint>

enum KXZipArchiveErrorCode : int32_t
{
    KXZipArchiveErrorNone = 0,
    KXZipArchiveErrorOpen = -1,       // the archive or the destination folder cannot be opened
    KXZipArchiveErrorEntry = -2,      // an entry failed (also: unsafe name, cancelled)
    KXZipArchiveErrorGlobalInfo = -3, // the archive's global information cannot be read
    KXZipArchiveErrorStopped = -7,    // the progress callback asked to stop
};

using KXZipProgressCallback = bool (*)(const char* archive, long done, long total, void* user);
using KXZipCompletionCallback = void (*)(const char* archive, bool ok, KXZipArchiveErrorCode code, void* user);

// Unpacks a zip archive into a folder entry by entry. Entry names can never
// reach outside the folder: absolute names, drive letters, ".." components and
// backslashes are refused, and nothing is written through a symbolic link.
// The process's current folder is never changed.
class KXZipArchive
{
public:
    virtual ~KXZipArchive();

    // True when every entry was processed. The error code is written only on failure.
    static bool UnzipFileAtPath(const char* archive, const char* destination, const char* password,
                                KXZipArchiveErrorCode* error, KXZipProgressCallback progress,
                                void* user, bool* cancel);
    static bool UnzipFileAtPath(const char* archive, const char* destination,
                                KXZipProgressCallback progress, KXZipCompletionCallback completion,
                                void* user, bool* cancel);
    // The same with a flag another thread may raise while the extraction runs.
    static bool UnzipFileAtPathCancellable(const char* archive, const char* destination,
                                           KXZipProgressCallback progress,
                                           KXZipCompletionCallback completion, void* user,
                                           const std::atomic<bool>* cancel);
};
