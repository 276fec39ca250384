// WAV and AIFF files finished from what they hold: the chunks before the sound say where it
// starts and how many bytes one sample of every channel takes.
#include "kx_wav.h"

#include "kx_internal.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx {

namespace {

// Repairs WAV and AIFF files in place from their own chunk headers. Both finishers take the same
// path: check the opening bytes, walk the chunks up to the sound while noting the bytes of one
// sample frame, and judge whether the stated sizes can be true. If not, they cut the file to whole
// frames, write the sizes and sync it. Reads and writes name their offset, so no file position has
// to be kept between steps.
uint32_t wavLE32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void wavPutLE32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// True only when all n bytes were read. A short read goes on where it stopped, and the end of the
// file counts as failure.
bool wavReadAt(int fd, int64_t at, uint8_t* buf, size_t n) {
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(fd, buf + done, n - done, off_t(at + int64_t(done)));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        done += size_t(r);
    }
    return true;
}

bool wavWriteAt(int fd, int64_t at, const uint8_t* buf, size_t n) {
    size_t done = 0;
    while (done < n) {
        const ssize_t w = ::pwrite(fd, buf + done, n - done, off_t(at + int64_t(done)));
        // A signal that interrupts the call is no failure; the same bytes are tried again.
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += size_t(w);
    }
    return true;
}

}  // namespace

// A path that cannot be opened, a symbolic link at its end included, gives 0; a file that opens
// but is no WAV gives 2 and is not touched.
int finishWav(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return 0;
    struct stat st;
    uint8_t head[12];
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !wavReadAt(fd, 0, head, sizeof head) ||
        std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) {
        ::close(fd);
        return 2;
    }
    const int64_t size = int64_t(st.st_size);
    // The chunks up to the sound; a writer puts the sound last until it ends.
    int64_t at = 12, dataAt = -1;
    // block is the size of one sample frame. It stays 0 if no format chunk comes before the sound,
    // and then the file is left alone.
    uint32_t block = 0, stated = 0;
    while (at + 8 <= size) {
        uint8_t c[8];
        if (!wavReadAt(fd, at, c, sizeof c)) break;
        const uint32_t length = wavLE32(c + 4);
        if (std::memcmp(c, "fmt ", 4) == 0 && length >= 16) {
            uint8_t fmt[16];
            if (!wavReadAt(fd, at + 8, fmt, sizeof fmt)) break;
            block = uint32_t(fmt[12]) | uint32_t(fmt[13]) << 8;
        }
        if (std::memcmp(c, "data", 4) == 0) {
            dataAt = at + 8;
            stated = length;
            break;
        }
        // Chunks are padded to an even length: one of 5 bytes at offset 12 puts the next at 26.
        // The 64-bit sum lets a huge length simply end the walk.
        at += 8 + int64_t(length) + (length & 1);
    }
    const uint32_t riffStated = wavLE32(head + 4);
    // Unfinished means a size still at all ones, sound said to reach past the end of the file, or
    // both sizes 0 with bytes after the header. A sound size of 0 beside a real RIFF size is a
    // finished, silent file.
    const bool unfinished = dataAt > 0 && block > 0 &&
                            (stated == 0xFFFFFFFFu || riffStated == 0xFFFFFFFFu || dataAt + int64_t(stated) > size ||
                             (stated == 0 && riffStated == 0 && size > dataAt));
    // With the sound at 44, 4-byte frames and 1051 bytes in the file, 1007 bytes round down to
    // 1004.
    const int64_t whole = dataAt > 0 && block > 0 ? (size - dataAt) / block * block : 0;
    // Past 4 GB the sizes do not fit: such a file is left as it is.
    if (!unfinished || dataAt + whole - 8 > int64_t(0xFFFFFFFEu)) {
        ::close(fd);
        return 2;
    }
    // The half-written sample goes first: a file cut off here still states no sizes.
    bool ok = dataAt + whole == size || ::ftruncate(fd, off_t(dataAt + whole)) == 0;
    uint8_t v[4];
    wavPutLE32(v, uint32_t(whole));
    // A chunk's length is the four bytes just before its contents.
    ok = ok && wavWriteAt(fd, dataAt - 4, v, 4);
    // RIFF counts everything after its own first 8 bytes: 1040 for a file cut to 1048.
    wavPutLE32(v, uint32_t(dataAt + whole - 8));
    ok = ok && wavWriteAt(fd, 4, v, 4);
    ok = ok && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (!ok) logError("Error: %s could not be given its sizes: %s", path.c_str(), std::strerror(errno));
    return ok ? 1 : 0;
}

namespace {

// AIFF stores its numbers high byte first, unlike WAV.
uint32_t aiffBE32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]); }

void aiffPutBE32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}

}  // namespace

int finishAiff(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return 0;
    struct stat st;
    uint8_t head[12];
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !wavReadAt(fd, 0, head, sizeof head) ||
        std::memcmp(head, "FORM", 4) != 0 || std::memcmp(head + 8, "AIFF", 4) != 0) {
        ::close(fd);
        return 2;
    }
    const int64_t size = int64_t(st.st_size);
    // The chunks up to the sound; a writer puts the sound last until it ends.
    int64_t at = 12, commAt = -1, ssndAt = -1;
    uint32_t block = 0, frames = 0, stated = 0, skip = 0;
    while (at + 8 <= size) {
        uint8_t c[8];
        if (!wavReadAt(fd, at, c, sizeof c)) break;
        const uint32_t length = aiffBE32(c + 4);
        if (std::memcmp(c, "COMM", 4) == 0 && length >= 18) {
            // The first 8 bytes hold the channels (2), the sample frames (4) and the bits per
            // sample (2).
            uint8_t comm[8];
            if (!wavReadAt(fd, at + 8, comm, sizeof comm)) break;
            commAt = at + 8;
            frames = aiffBE32(comm + 2);
            const uint32_t channels = uint32_t(comm[0]) << 8 | comm[1], bits = uint32_t(comm[6]) << 8 | comm[7];
            // Samples take whole bytes: two channels of 20 bits make 2 * 3 = 6 bytes a frame.
            block = channels * ((bits + 7) / 8);
        }
        if (std::memcmp(c, "SSND", 4) == 0) {
            uint8_t offset[4];
            if (!wavReadAt(fd, at + 8, offset, sizeof offset)) break;
            ssndAt = at + 8;
            skip = aiffBE32(offset);
            stated = length;
            break;
        }
        at += 8 + int64_t(length) + (length & 1);
    }
    // The sound follows the sound chunk's offset and block size fields, and the offset.
    const int64_t dataAt = ssndAt + 8 + int64_t(skip);
    // dataAt means something only once ssndAt was found, so whole is worked out behind this test.
    const bool found = commAt > 0 && ssndAt > 0 && block > 0 && dataAt <= size;
    const int64_t whole = found ? (size - dataAt) / block * block : 0;
    // The sound chunk's own two fields take 8 bytes, so a smaller length cannot be a finished one.
    // A form size of 0, or no frames counted where whole ones are present, also marks the file.
    const bool unfinished = found && (stated < 8 || ssndAt + int64_t(stated) > size || aiffBE32(head + 4) == 0 ||
                                      (frames == 0 && whole > 0));
    if (!unfinished || dataAt + whole - 8 > int64_t(0x7FFFFFFE)) {
        ::close(fd);
        return 2;
    }
    // Cut before the sizes are written, so that they do not describe bytes still to be removed.
    bool ok = dataAt + whole == size || ::ftruncate(fd, off_t(dataAt + whole)) == 0;
    uint8_t v[4];
    // unfinished implies found, so block is not 0 here. With ssndAt 46, no offset, 4-byte frames
    // and 1057 bytes, dataAt is 54 and 1000 bytes are kept: 250 frames, a sound size of 1008 and a
    // form size of 1046.
    aiffPutBE32(v, uint32_t(whole / block));
    ok = ok && wavWriteAt(fd, commAt + 2, v, 4);
    aiffPutBE32(v, uint32_t(dataAt + whole - ssndAt));
    ok = ok && wavWriteAt(fd, ssndAt - 4, v, 4);
    // The form size goes last: if it was 0, a run stopped before this still leaves the file marked
    // as unfinished.
    aiffPutBE32(v, uint32_t(dataAt + whole - 8));
    ok = ok && wavWriteAt(fd, 4, v, 4);
    ok = ok && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (!ok) logError("Error: %s could not be given its sizes: %s", path.c_str(), std::strerror(errno));
    return ok ? 1 : 0;
}

}  // namespace kx
