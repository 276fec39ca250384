// Byte streams: files, memory blocks, growable buffers and ranges of another stream,
// each with an optional position-addressed cipher.
#include "kx_objects.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavutil/mem.h>
}

namespace kx {

namespace {

// Gives positioned reads and writes over four kinds of store: a file, a fixed memory block, a
// growing buffer and a window onto another stream. Handle calls pass through readAt and writeAt at
// the stream's own position, while FFmpeg comes to the same two through callbacks that keep a
// separate position. A range hands its calls to its parent, so the keys of both apply, each
// counted from its own stream's start. The cipher makes its keystream from key and position alone,
// which lets any piece be coded without the bytes before it. Handles, ranges and I/O contexts each
// hold a counted reference, and the last one released deletes the stream.
inline uint32_t mix32(uint32_t x) {
    x ^= x >> 16;
    x *= 0x85EBCA6Bu;
    x ^= x >> 13;
    x *= 0xC2B2AE35u;
    x ^= x >> 16;
    return x;
}

constexpr int kIoBuffer = 64 * 1024;

// One FFmpeg context's view of a stream. It has its own position, so it does not disturb the
// handle's or another context's, and it holds a reference from openStreamIO until closeStreamIO.
struct StreamIO {
    Stream* stream;
    int64_t pos = 0;
    std::shared_ptr<const TsClock> clock;  // a transport stream whose clock goes back: read on
};

int ioRead(void* opaque, uint8_t* buf, int n) {
    auto* io = static_cast<StreamIO*>(opaque);
    // Asked before every read, so an aborted open ends at FFmpeg's next request for data.
    if (openAborted()) return AVERROR_EXIT;
    int64_t got = io->clock ? readContinued(io->stream, *io->clock, uint64_t(io->pos), buf, uint64_t(n))
                            : io->stream->readAt(uint64_t(io->pos), buf, uint64_t(n));
    if (got < 0) return AVERROR(EIO);
    // FFmpeg wants the end of data as AVERROR_EOF, not as a count of 0.
    if (got == 0) return AVERROR_EOF;
    io->pos += got;
    return int(got);
}

int ioWrite(void* opaque, uint8_t* buf, int n) {
    auto* io = static_cast<StreamIO*>(opaque);
    // writeAt can fail without a system call, as on a stream that is not writable; a leftover
    // errno would then be reported as the cause.
    errno = 0;
    int64_t put = io->stream->writeAt(uint64_t(io->pos), buf, uint64_t(n));
    // The system's reason (a full disk says so), not a generic I/O error.
    if (put != n) return AVERROR(errno ? errno : EIO);
    io->pos += put;
    return n;
}

int64_t ioSeek(void* opaque, int64_t offset, int whence) {
    auto* io = static_cast<StreamIO*>(opaque);
    const int64_t size = io->stream->size();
    // A question about the size only; the position must not move.
    if (whence & AVSEEK_SIZE) return size >= 0 ? size : AVERROR(ENOSYS);
    // The force flag may be combined with whence and would defeat the comparisons below.
    whence &= ~AVSEEK_FORCE;
    int64_t target;
    if (whence == SEEK_SET) target = offset;
    else if (whence == SEEK_CUR) target = io->pos + offset;
    else if (whence == SEEK_END && size >= 0) target = size + offset;
    else return AVERROR(EINVAL);
    if (target < 0) return AVERROR(EINVAL);
    io->pos = target;
    return target;
}

}  // namespace

// XORs the data with the keystream in place, so the same call encodes and decodes. `position` must
// be that of the first byte within its stream; a key of 0 changes nothing.
void applyCipher(uint32_t key, uint64_t position, uint8_t* data, uint64_t n) {
    if (!key) return;
    uint64_t p = position;
    uint64_t i = 0;
    while (i < n) {
        // One word serves the four positions that share p >> 2. Five bytes from position 6 take
        // bytes 2 and 3 of word 1, then bytes 0 to 2 of word 2.
        const uint32_t k = mix32(key ^ uint32_t((p >> 2) * 0x9E3779B9u));
        // Apply up to the end of this 4-byte group with one keystream word.
        do {
            data[i] ^= uint8_t(k >> (8 * (p & 3)));
            ++i;
            ++p;
        } while (i < n && (p & 3));
    }
}

// Reached through streamUnref. Letting go of the parent may delete it in turn; borrowed memory
// stays the caller's.
Stream::~Stream() {
    if (fd >= 0) ::close(fd);
    if (parent) streamUnref(parent);
}

int64_t Stream::size() {
    switch (kind) {
    case File: {
        struct stat st;
        if (fstat(fd, &st) != 0) return -1;
        return st.st_size;
    }
    case Memory:
        return borrowed ? int64_t(borrowedSize) : int64_t(bytes.size());
    case Growable: {
        // Taken because a write on another thread may be resizing the buffer.
        std::lock_guard<std::mutex> lock(m);
        return int64_t(bytes.size());
    }
    case Range: {
        const int64_t ps = parent->size();
        // With the parent's size unknown, a stated length is all there is to go by; length 0 means
        // up to the parent's end.
        if (ps < 0) return length ? int64_t(length) : -1;
        const int64_t avail = std::max<int64_t>(0, ps - int64_t(offset));
        // For a parent of 100 bytes and offset 30, length 50 gives 50, length 90 gives 70 and
        // length 0 gives 70.
        return length ? std::min<int64_t>(avail, int64_t(length)) : avail;
    }
    }
    return -1;
}

// Returns the bytes read, 0 at the end, or -1 on failure; fewer than n is no error. The stream's
// own position is neither used nor moved.
int64_t Stream::readAt(uint64_t at, void* buf, uint64_t n) {
    if (n == 0) return 0;
    int64_t got = 0;
    switch (kind) {
    case File: {
        auto* out = static_cast<uint8_t*>(buf);
        while (uint64_t(got) < n) {
            // pread leaves the descriptor's file offset alone, so readers at different places do
            // not upset each other.
            ssize_t r = ::pread(fd, out + got, n - got, off_t(at + got));
            if (r < 0) {
                if (errno == EINTR) continue;
                // Bytes already read are handed over first; an error that lasts shows at the next
                // call.
                return got ? got : -1;
            }
            if (r == 0) break;
            got += r;
        }
        break;
    }
    case Memory:
    case Growable: {
        std::lock_guard<std::mutex> lock(m);
        const uint8_t* base = borrowed ? borrowed : bytes.data();
        const uint64_t total = borrowed ? borrowedSize : bytes.size();
        if (at >= total) return 0;
        got = int64_t(std::min(n, total - at));
        std::memcpy(buf, base + at, size_t(got));
        break;
    }
    case Range: {
        uint64_t want = n;
        if (length) {
            if (at >= length) return 0;
            // Keeps the read inside the window: at 90 of length 100, a wish for 20 becomes 10.
            want = std::min(n, length - at);
        }
        got = parent->readAt(offset + at, buf, want);
        if (got < 0) return -1;
        break;
    }
    }
    // Decodes with this stream's key and position. For a range the parent has already undone its
    // own cipher by now.
    applyCipher(key.load(), at, static_cast<uint8_t*>(buf), uint64_t(got));
    return got;
}

// Returns the bytes written, or -1 when none could be. A range may take fewer than n, which
// ioWrite reports as an error.
int64_t Stream::writeAt(uint64_t at, const void* data, uint64_t n) {
    if (!writable) return -1;
    if (n == 0) return 0;
    std::vector<uint8_t> scratch;
    const uint8_t* src = static_cast<const uint8_t*>(data);
    // The key is read once, so one write never mixes two keys, and the coding is done on a copy
    // because the caller's data is const.
    if (const uint32_t k = key.load()) {
        scratch.assign(src, src + n);
        applyCipher(k, at, scratch.data(), n);
        src = scratch.data();
    }
    switch (kind) {
    case File: {
        uint64_t put = 0;
        while (put < n) {
            ssize_t w = ::pwrite(fd, src + put, n - put, off_t(at + put));
            if (w < 0) {
                if (errno == EINTR) continue;
                return put ? int64_t(put) : -1;
            }
            put += uint64_t(w);
        }
        return int64_t(put);
    }
    case Growable: {
        std::lock_guard<std::mutex> lock(m);
        if (at > (uint64_t(1) << 40)) return -1;
        // Only ever grows. Writing past the end fills the gap with zero bytes, stored without the
        // cipher.
        if (bytes.size() < at + n) bytes.resize(at + n);
        std::memcpy(bytes.data() + at, src, n);
        return int64_t(n);
    }
    case Range: {
        uint64_t want = n;
        if (length) {
            if (at >= length) return -1;
            want = std::min(n, length - at);
        }
        return parent->writeAt(offset + at, src, want);
    }
    case Memory:
        return -1;
    }
    return -1;
}

Stream* streamRef(Stream* s) {
    if (s) s->refs.fetch_add(1);
    return s;
}

void streamUnref(Stream* s) {
    // fetch_sub gives the count before the subtraction, so 1 means this was the last reference.
    if (s && s->refs.fetch_sub(1) == 1) {
        // Must come before the delete, which closes the descriptor.
        if (s->kind == Stream::File && s->writable && s->syncOnClose) ::fsync(s->fd);
        delete s;
    }
}

bool removeStreamFile(Stream* s) {
    if (!s || s->kind != Stream::File || s->fd < 0 || s->path.empty()) return false;
    struct stat byFd, byPath;
    // Compares device and inode of the open file with what the path names now; lstat keeps a
    // symbolic link from standing in for it.
    if (fstat(s->fd, &byFd) != 0 || lstat(s->path.c_str(), &byPath) != 0 || !S_ISREG(byPath.st_mode) ||
        byFd.st_dev != byPath.st_dev || byFd.st_ino != byPath.st_ino)
        return false;  // renamed or replaced since it was opened: not ours to remove
    // Emptying it first frees the space even if the file is still open elsewhere. It needs a
    // descriptor open for writing, so a stream opened for reading fails here.
    if (ftruncate(s->fd, 0) != 0) return false;
    return unlink(s->path.c_str()) == 0;
}

// Returns a context holding its own reference to the stream, to be ended with closeStreamIO; the
// caller keeps its own reference. Only a reading context gets the transport stream clock.
AVIOContext* openStreamIO(Stream* s, bool write) {
    if (!s) return nullptr;
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBuffer));
    if (!buffer) return nullptr;
    auto* io = new StreamIO{streamRef(s), 0, write ? nullptr : tsClockOf(s)};
    AVIOContext* ctx = avio_alloc_context(buffer, kIoBuffer, write ? 1 : 0, io, ioRead, write ? ioWrite : nullptr, ioSeek);
    if (!ctx) {
        // No context took these over, so each is given back by hand.
        av_free(buffer);
        streamUnref(io->stream);
        delete io;
        return nullptr;
    }
    // Without a known size the context is marked as not seekable.
    ctx->seekable = s->size() >= 0 ? AVIO_SEEKABLE_NORMAL : 0;
    return ctx;
}

void closeStreamIO(AVIOContext** ctx) {
    if (!ctx || !*ctx) return;
    // Flushing calls ioWrite, so the buffer, the StreamIO and the stream must still be there.
    if ((*ctx)->write_flag) avio_flush(*ctx);
    auto* io = static_cast<StreamIO*>((*ctx)->opaque);
    // Freed through the context, since FFmpeg may have replaced the buffer it was given.
    av_freep(&(*ctx)->buffer);
    avio_context_free(ctx);
    if (io) {
        streamUnref(io->stream);
        delete io;
    }
}

}  // namespace kx

using namespace kx;

Stream* kx::openFileStream(const char* utf8Path, bool write, bool existing) {
    if (!utf8Path || !*utf8Path) return nullptr;
    // Non-blocking open so that a pipe or device never hangs the caller; only regular
    // files are accepted. A write never truncates: it makes a new file, or writes into the
    // one its maker just made.
    int fd = !write ? ::open(utf8Path, O_RDONLY | O_CLOEXEC | O_NONBLOCK)
             : existing ? ::open(utf8Path, O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW)
                        : ::open(utf8Path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        // Saved before stat, which may overwrite errno.
        const int err = errno;
        struct stat there;
        if (write && !existing && err == EEXIST && ::stat(utf8Path, &there) == 0 && !S_ISREG(there.st_mode))
            logError("not a regular file: %s", utf8Path);
        else if (write && !existing && err == EEXIST)
            logError("cannot open %s: a file of that name exists already; it is not written over", utf8Path);
        else
            logError("cannot open %s: %s", utf8Path, std::strerror(err));
        return nullptr;
    }
    struct stat st;
    // Checks the opened descriptor rather than the path, so the answer is about the very file that
    // will be used.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        logError("not a regular file: %s", utf8Path);
        ::close(fd);
        return nullptr;
    }
    // The flag was only for the open and its check; later reads and writes go without it.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    auto* s = new Stream;
    s->kind = Stream::File;
    s->fd = fd;
    s->path = utf8Path;
    s->writable = write;
    return s;
}

KXCodecStreamHandle kxreal::StreamOpenFile(const char* utf8Path, int mode) {
    return openFileStream(utf8Path, mode == 1);
}

// Without `copy` the stream only points at the caller's memory, which must outlive every reference
// to the stream, those of ranges and I/O contexts included.
KXCodecStreamHandle kxreal::StreamCreateMemory(const void* data, uint64_t size, int copy) {
    if (!data && size) return nullptr;
    auto* s = new Stream;
    s->kind = Stream::Memory;
    if (copy) {
        const auto* b = static_cast<const uint8_t*>(data);
        s->bytes.assign(b, b + size);
    } else {
        s->borrowed = static_cast<const uint8_t*>(data);
        s->borrowedSize = size;
        if (!s->borrowed) s->borrowed = s->bytes.data();
    }
    return s;
}

KXCodecStreamHandle kxreal::StreamCreate() {
    auto* s = new Stream;
    s->kind = Stream::Growable;
    s->writable = true;
    return s;
}

// The range keeps its parent alive and takes over its writability as it is now. The offset is not
// checked against the parent's size; past the end, reads find nothing.
KXCodecStreamHandle kxreal::StreamCreateRange(KXCodecStreamHandle parent, uint64_t offset, uint64_t length) {
    auto* p = as<Stream>(parent, FamStream);
    if (!p) return nullptr;
    auto* s = new Stream;
    s->kind = Stream::Range;
    s->parent = streamRef(p);
    s->offset = offset;
    s->length = length;
    s->writable = p->writable;
    return s;
}

KXCodecStreamHandle kxreal::StreamAddRef(KXCodecStreamHandle s) { return streamRef(as<Stream>(s, FamStream)); }

void kxreal::StreamRelease(KXCodecStreamHandle s) { streamUnref(as<Stream>(s, FamStream)); }

// Takes effect from the next read or write; bytes already stored are not coded anew.
int kxreal::StreamSetCryptKey(KXCodecStreamHandle s, uint32_t key) {
    auto* st = as<Stream>(s, FamStream);
    if (!st) return 0;
    st->key.store(key);
    return 1;
}

int64_t kxreal::StreamRead(KXCodecStreamHandle s, void* buffer, uint64_t size) {
    auto* st = as<Stream>(s, FamStream);
    if (!st || (!buffer && size)) return -1;
    int64_t got = st->readAt(st->pos, buffer, size);
    // Moves on by what was really read, so a short read continues at the right place.
    if (got > 0) st->pos += uint64_t(got);
    return got;
}

int64_t kxreal::StreamWrite(KXCodecStreamHandle s, const void* data, uint64_t size) {
    auto* st = as<Stream>(s, FamStream);
    if (!st || (!data && size) || !st->writable) return -1;
    int64_t put = st->writeAt(st->pos, data, size);
    if (put > 0) st->pos += uint64_t(put);
    return put;
}

int kxreal::StreamSeek(KXCodecStreamHandle s, uint64_t position) {
    auto* st = as<Stream>(s, FamStream);
    if (!st) return 0;
    // A fixed block can be positioned up to its end but not beyond; the other kinds take any
    // position, and a growable one fills the gap when written.
    if (st->kind == Stream::Memory && int64_t(position) > st->size()) return 0;
    st->pos = position;
    return 1;
}

int64_t kxreal::StreamGetSize(KXCodecStreamHandle s) {
    auto* st = as<Stream>(s, FamStream);
    return st ? st->size() : -1;
}
