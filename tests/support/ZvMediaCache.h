// Generated test inputs (ffmpeg clips, tagged files) made once per build tree
// and shared by every test process, instead of once per process. Plain C++ so
// the non-Qt test programs use it too.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zvtest {

// ZV_TEST_MEDIA_DIR (the sanitizer builds share the plain build's media: only
// ffmpeg and python make them), else <build>/testmedia, or a folder under /tmp
// outside a configured build.
inline std::filesystem::path mediaCacheRoot()
{
    const char* shared = std::getenv("ZV_TEST_MEDIA_DIR");
    if (shared && *shared)
        return std::filesystem::path(shared);
    const char* build = std::getenv("ZV_TEST_BINARY_DIR");
    if (build && *build)
        return std::filesystem::path(build) / "testmedia";
    return std::filesystem::temp_directory_path() / ("zvtestmedia-" + std::to_string(getuid()));
}

// A folder filled once by `make` for this `key` (the generating commands, so a
// changed command makes a new folder). Concurrent processes wait for the one
// that makes it; a folder appears only complete. Empty when `make` fails.
inline std::string cachedFolder(const std::string& key, const std::function<bool(const std::string& dir)>& make)
{
    namespace fs = std::filesystem;
    uint64_t h = 1469598103934665603ull; // FNV-1a
    for (unsigned char c : key) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    const fs::path root = mediaCacheRoot();
    const fs::path done = root / hex;
    std::error_code ec;
    if (fs::is_directory(done, ec))
        return done.string();
    fs::create_directories(root, ec);
    const int lock = ::open((root / (std::string(hex) + ".lock")).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock >= 0)
        ::flock(lock, LOCK_EX);
    std::string result;
    if (fs::is_directory(done, ec)) {
        result = done.string();
    } else {
        const fs::path work = root / (std::string(hex) + ".tmp" + std::to_string(getpid()));
        fs::remove_all(work, ec);
        fs::create_directories(work, ec);
        if (make(work.string())) {
            fs::rename(work, done, ec);
            if (!ec)
                result = done.string();
        }
        fs::remove_all(work, ec);
    }
    if (lock >= 0)
        ::close(lock); // releases the lock
    return result;
}

} // namespace zvtest
