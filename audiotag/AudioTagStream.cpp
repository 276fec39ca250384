/*
 * Provides the byte streams that tag blocks are read and written through: a file, a buffered view,
 * a window starting at a base offset, and a caller's memory buffer. A region resize enters at
 * ResizeStreamRegion, which checks its arguments and calls the stream's virtual ResizeRegion; that
 * either shifts bytes in place with MoveStreamRegion or, for a file in mode 1, builds a copy that
 * already has the new layout. Each stream has one position shared by reads and writes, and the
 * wrappers borrow the position of their inner stream. In mode 1 changes reach the real file only
 * through Commit, and destruction drops them.
 */
#include "AudioTagStream.h"

#include "KXMadeFiles.h"
#include "KXSafeWrite.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Picks the byte count from the size of the value and spreads its bits six at a time: 0xE9 gives
// C3 A9, 0x20AC gives E2 82 AC. A null pointer gives an empty string.
std::string WideToUtf8(const wchar_t* text)
{
    std::string out;
    if (!text)
        return out;
    for (; *text; ++text) {
        uint32_t c = static_cast<uint32_t>(*text);
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | ((c >> 18) & 0x07));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// ---------------------------------------------------------------- file stream

AudioTagFileStream::AudioTagFileStream(const wchar_t* path, int mode, int* result)
    : m_mode(mode)
{
    // Preset to failure so that the early return for a null path reports it too.
    if (result)
        *result = -1;
    if (!path)
        return;
    std::string p = WideToUtf8(path);
    int flags = O_CLOEXEC;
    if (mode == 2)
        flags |= O_RDWR | O_CREAT | O_EXCL;
    else
        flags |= O_RDONLY; // mode 1 writes through a copy, never into the file
    // O_EXCL in mode 2 makes the open fail when the name is already there. The 0666 matters only
    // for a created file and is narrowed by the umask.
    m_fd = ::open(p.c_str(), flags, 0666);
    if (m_fd < 0)
        noteErrno(errno);
    // Only mode 1 needs the path again: beginCopy has to find the file's folder and the name to
    // replace.
    if (mode == 1)
        m_path = p;
    if (m_fd >= 0) {
        struct stat st;
        // Only regular files: a device or FIFO cannot take region moves.
        if (fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(m_fd);
            // A folder opens without error for reading, so it is the S_ISREG test that turns it
            // away. With m_fd at -1 the read, write, length and seek methods all return -1.
            m_fd = -1;
            m_error = AudioTagError_NotAFile;
        }
    }
    if (result)
        *result = m_fd >= 0 ? 0 : -1;
}

// Discard must run first: it closes the copy and puts the original descriptor back in m_fd, which
// is then closed here.
AudioTagFileStream::~AudioTagFileStream()
{
    Discard();
    if (m_fd >= 0)
        ::close(m_fd);
}

// Sorts an errno into the few reasons a message can name. A later success does not reset m_error,
// so it means something only after a call has failed.
void AudioTagFileStream::noteErrno(int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR: m_error = AudioTagError_Missing; break;
    case EACCES:
    case EPERM:
    case EROFS: m_error = AudioTagError_NotPermitted; break;
    case EISDIR: m_error = AudioTagError_NotAFile; break;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: m_error = AudioTagError_NoSpace; break;
    default: m_error = AudioTagError_Io; break;
    }
}

// A non-empty m_tmpPath is the one sign that a copy is pending; without it there is nothing to
// undo, which makes repeated calls harmless.
void AudioTagFileStream::Discard()
{
    if (m_tmpPath.empty())
        return;
    ::close(m_fd);
    kxsafe::removeTemp(m_tmpPath, m_tmpKey); // never committed: the old file stays
    m_tmpKey.clear();
    // The original descriptor still stands at the position it had when the copy was made, since
    // the copying used pread and did not move it.
    m_fd = m_oldFd;
    m_oldFd = -1;
    m_tmpPath.clear();
}

namespace {

// Copies [from, from + n) of one descriptor to `to` of another; false (errno
// set) on any short transfer.
bool copyFileRange(int in, int64_t from, int out, int64_t to, int64_t n)
{
    // The buffer is between 1 byte and 1 MiB, so a range of zero bytes still gets a valid vector
    // and then skips the loop.
    std::vector<char> buf(size_t(std::max<int64_t>(1, std::min<int64_t>(n, 1 << 20))));
    while (n > 0) {
        const size_t want = size_t(std::min<int64_t>(n, int64_t(buf.size())));
        ssize_t got = ::pread(in, buf.data(), want, off_t(from));
        if (got < 0 && errno == EINTR)
            continue;
        // A source that ends early sets no errno of its own; EIO is filled in so that noteErrno
        // has a cause to sort.
        if (got <= 0) {
            if (got == 0)
                errno = EIO;
            return false;
        }
        // pwrite may take only part of the block, so the rest is offered again at the matching
        // offset before the next read.
        for (ssize_t put = 0; put < got;) {
            ssize_t w = ::pwrite(out, buf.data() + put, size_t(got - put), off_t(to + put));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                if (w == 0)
                    errno = ENOSPC;
                return false;
            }
            put += w;
        }
        from += got;
        to += got;
        n -= got;
    }
    return true;
}

} // namespace

// Builds the temporary copy in its final layout and switches m_fd over to it. The members change
// only after every byte is in place, so a failure leaves the stream reading the original. With
// offset 10, oldLength 20, newLength 50 and a file of 100 bytes, bytes 0 to 29 are copied as they
// are, the 70 bytes from 30 on land at 60, and the copy is 130 bytes long. Called with (0, 0, 0)
// it makes a plain copy.
bool AudioTagFileStream::beginCopy(int64_t offset, int64_t oldLength, int64_t newLength)
{
    const int64_t L = Length();
    const int64_t end = offset + oldLength;
    if (offset < 0 || oldLength < 0 || newLength < 0 || L < 0 || L < end)
        return false;
    const int64_t delta = newLength - oldLength;
    std::string target = m_path;
    // Resolves symbolic links, so that the later rename replaces the file a link points to and not
    // the link. When it fails, the path is used as given.
    if (char* real = ::realpath(m_path.c_str(), nullptr)) {
        target = real;
        std::free(real);
    }
    // The file must be writable by us: the rename alone would replace a file we may not change.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        noteErrno(errno);
        return false;
    }
    struct stat st;
    if (fstat(m_fd, &st) != 0) {
        noteErrno(errno);
        return false;
    }
    // The one write road's temporary file beside the target: recorded before it exists, so
    // that one a kill leaves at any point is known for ours.
    std::string tmp, key;
    const int fd = kxsafe::openTemp(target, &tmp, &key, ".zvtag-");
    if (fd < 0) {
        noteErrno(errno);
        return false;
    }
    ::fchmod(fd, st.st_mode & 07777);
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
        // Another owner cannot be given away; the file becomes the writer's, as any new one.
    }
    // The new layout: the bytes before the region, the region (its first bytes kept, the
    // caller writes it), and what followed, moved by delta.
    const bool ok = copyFileRange(m_fd, 0, fd, 0, offset + std::min(oldLength, newLength)) &&
        copyFileRange(m_fd, end, fd, end + delta, L - end) && ::ftruncate(fd, off_t(L + delta)) == 0;
    if (!ok) {
        noteErrno(errno);
        ::close(fd);
        kxsafe::removeTemp(tmp, key);
        return false;
    }
    // The caller may have seeked before its first write, and that write goes to the current
    // position, so the copy has to take over the same one.
    const off_t pos = ::lseek(m_fd, 0, SEEK_CUR);
    ::lseek(fd, pos < 0 ? 0 : pos, SEEK_SET);
    // The original stays open: fstat and the reads go to the copy from now on, and Discard needs
    // this descriptor to go back.
    m_oldFd = m_fd;
    m_fd = fd;
    m_tmpPath = tmp;
    m_tmpKey = key;
    m_target = target;
    return true;
}

// Only the first resize of a mode 1 file is folded into making the copy, which saves moving the
// tail a second time. Later ones shift bytes inside the copy. Mode 0 also takes the first branch,
// where a real change fails because Write and SetLength refuse.
int AudioTagFileStream::ResizeRegion(int64_t offset, int64_t oldLength, int64_t newLength)
{
    if (m_fd < 0 || m_mode != 1 || !m_tmpPath.empty())
        return MoveStreamRegion(this, offset, oldLength, newLength); // already a private copy
    // Nothing would move, so no copy is made; the range is still checked against the file's
    // length.
    if (newLength == oldLength)
        return offset >= 0 && oldLength >= 0 && offset + oldLength <= Length() ? 0 : -1;
    return beginCopy(offset, oldLength, newLength) ? 0 : -1;
}

// Puts the copy in place of the target in a fixed order: data to disk, rename, then the record and
// the old descriptor are let go. On -1 the copy is still pending, so the caller can try again or
// call Discard. With nothing pending it returns 0.
int AudioTagFileStream::Commit()
{
    if (m_tmpPath.empty())
        return 0;
    // On disk before it takes the file's name.
    if (::fsync(m_fd) != 0 || ::rename(m_tmpPath.c_str(), m_target.c_str()) != 0) {
        noteErrno(errno);
        return -1;
    }
    // Cleared straight after the rename, so that Discard or the destructor cannot treat the file
    // as a leftover copy. m_fd stays open on it for reading, and the next write in mode 1 starts a
    // new copy.
    m_tmpPath.clear();
    kxmade::forget(m_tmpKey); // the file itself now
    m_tmpKey.clear();
    ::close(m_oldFd);
    m_oldFd = -1;
    // The rename itself on disk too.
    const size_t slash = m_target.rfind('/');
    const int dir = ::open(slash == std::string::npos ? "." : m_target.substr(0, slash + 1).c_str(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The rename has already happened, so a folder that cannot be opened or synced does not turn
    // the result into a failure.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return 0;
}

// Repeats short reads until count bytes are there or the file ends. An error after some bytes
// returns those bytes; -1 means that none were read.
int AudioTagFileStream::Read(void* buf, int count)
{
    if (m_fd < 0 || count < 0)
        return -1;
    int done = 0;
    while (done < count) {
        ssize_t n = ::read(m_fd, static_cast<char*>(buf) + done, size_t(count - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return done ? done : -1;
        }
        if (n == 0)
            break;
        done += int(n);
    }
    return done;
}

int AudioTagFileStream::Write(const void* buf, int count)
{
    if (m_fd < 0 || count < 0)
        return -1;
    // Mode 0 refuses. In mode 1 the first write makes an unchanged copy and goes into that; in
    // mode 2 writes go directly to the new file.
    if (m_mode == 0 || (m_mode == 1 && m_tmpPath.empty() && !beginCopy(0, 0, 0)))
        return -1;
    int done = 0;
    while (done < count) {
        ssize_t n = ::write(m_fd, static_cast<const char*>(buf) + done, size_t(count - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            noteErrno(errno);
            return done ? done : -1;
        }
        if (n == 0)
            break;
        done += int(n);
    }
    return done;
}

// Asks fstat instead of seeking to the end, so the position stays where it was.
int64_t AudioTagFileStream::Length()
{
    if (m_fd < 0)
        return -1;
    struct stat st;
    if (fstat(m_fd, &st) != 0)
        return -1;
    return int64_t(st.st_size);
}

// Needs the same pending copy as Write in mode 1. The position is left at the new end, so callers
// must seek before they read or write on.
int64_t AudioTagFileStream::SetLength(int64_t length)
{
    if (m_fd < 0 || length < 0)
        return -1;
    if (m_mode == 0 || (m_mode == 1 && m_tmpPath.empty() && !beginCopy(0, 0, 0)))
        return -1;
    if (::ftruncate(m_fd, off_t(length)) != 0) {
        noteErrno(errno);
        return -1;
    }
    return int64_t(::lseek(m_fd, 0, SEEK_END));
}

int64_t AudioTagFileStream::Tell()
{
    if (m_fd < 0)
        return -1;
    return int64_t(::lseek(m_fd, 0, SEEK_CUR));
}

int64_t AudioTagFileStream::Seek(int64_t pos)
{
    if (m_fd < 0 || pos < 0)
        return -1;
    return int64_t(::lseek(m_fd, off_t(pos), SEEK_SET));
}

// ---------------------------------------------------------------- view

AudioTagStreamView::AudioTagStreamView(AudioTagStream* inner)
    : m_inner(inner)
    , m_buf(static_cast<unsigned char*>(std::malloc(BufferSize)))
{
}

AudioTagStreamView::~AudioTagStreamView()
{
    std::free(m_buf);
}

// Serves from the buffer first, then makes at most one read of the inner stream, so a short inner
// read gives a short result here.
int AudioTagStreamView::Read(void* buf, int count)
{
    if (!m_inner || !m_buf || count < 0)
        return -1;
    if (count == 0)
        return 0;
    unsigned char* out = static_cast<unsigned char*>(buf);
    if (m_avail >= count) {
        std::memcpy(out, m_buf + m_offset, size_t(count));
        m_offset += count;
        m_avail -= count;
        return count;
    }
    int k = m_avail;
    if (k > 0)
        std::memcpy(out, m_buf + m_offset, size_t(k));
    m_avail = 0;
    m_offset = 0;
    int rest = count - k;
    // What remains fills at least a whole buffer, so it goes directly to the caller. With 100
    // bytes buffered and 5000 asked for, the remaining 4900 bypass the buffer; with 3000 asked
    // for, the buffer is refilled and 2900 are taken from it.
    if (count >= k + BufferSize) {
        int n = m_inner->Read(out + k, rest);
        return k + std::max(n, 0);
    }
    int n = m_inner->Read(m_buf, BufferSize);
    if (n <= 0)
        return k;
    int take = std::min(n, rest);
    std::memcpy(out + k, m_buf, size_t(take));
    m_offset = take;
    m_avail = n - take;
    // Remember how much of the buffer came from this read, for back seeks.
    return k + take;
}

int AudioTagStreamView::Write(const void*, int)
{
    return -1;
}

int64_t AudioTagStreamView::Length()
{
    return m_inner ? m_inner->Length() : -1;
}

int64_t AudioTagStreamView::SetLength(int64_t length)
{
    return m_inner ? m_inner->SetLength(length) : -1;
}

// The inner stream is ahead by the bytes not yet consumed: after 10 bytes of a first full buffer
// it stands at 4096 with 4086 left, which gives 10.
int64_t AudioTagStreamView::Tell()
{
    if (!m_inner || !m_buf)
        return -1;
    int64_t p = m_inner->Tell();
    return p < 0 ? -1 : p - m_avail;
}

int64_t AudioTagStreamView::Seek(int64_t pos)
{
    if (!m_inner || !m_buf || pos < 0)
        return -1;
    int64_t inner = m_inner->Tell();
    if (inner >= 0) {
        // The buffer holds bytes [inner - (m_offset + m_avail), inner).
        int64_t lo = inner - (m_offset + m_avail);
        // A target inside the buffer only shifts the split between consumed and unconsumed bytes.
        // With the inner stream at 4096 and a full buffer, seeking to 4 sets the offset to 4 and
        // leaves 4092 bytes, without touching the inner stream.
        if (m_offset + m_avail > 0 && pos >= lo && pos <= inner) {
            int newOffset = int(pos - lo);
            int total = m_offset + m_avail;
            m_offset = newOffset;
            m_avail = total - newOffset;
            return pos;
        }
    }
    m_avail = 0;
    m_offset = 0;
    return m_inner->Seek(pos);
}

// ---------------------------------------------------------------- sub-stream

AudioTagSubStream::AudioTagSubStream(AudioTagStream* inner, int64_t base)
    : m_inner(inner)
    , m_base(base)
{
}

// Reads at the inner stream's own position, and the constructor does not move it, so a Seek
// through this stream has to come first.
int AudioTagSubStream::Read(void* buf, int count)
{
    return m_inner ? m_inner->Read(buf, count) : -1;
}

int AudioTagSubStream::Write(const void* buf, int count)
{
    return m_inner ? m_inner->Write(buf, count) : -1;
}

int64_t AudioTagSubStream::Length()
{
    if (!m_inner)
        return -1;
    int64_t v = m_inner->Length();
    return v < 0 || v < m_base ? -1 : v - m_base;
}

// Lengths here exclude the base: with a base of 100, a length of 50 sets the inner stream to 150
// and returns 50.
int64_t AudioTagSubStream::SetLength(int64_t length)
{
    if (!m_inner || length < 0)
        return -1;
    int64_t v = m_inner->SetLength(length + m_base);
    return v < 0 || v < m_base ? -1 : v - m_base;
}

// An inner position before the base has no meaning in this stream and is reported as -1.
int64_t AudioTagSubStream::Tell()
{
    if (!m_inner)
        return -1;
    int64_t v = m_inner->Tell();
    return v < 0 || v < m_base ? -1 : v - m_base;
}

int64_t AudioTagSubStream::Seek(int64_t pos)
{
    if (!m_inner || pos < 0)
        return -1;
    int64_t v = m_inner->Seek(pos + m_base);
    return v < 0 || v < m_base ? -1 : v - m_base;
}

// Hands the request to the inner stream's own ResizeRegion, so that a file underneath can still
// answer with its copy.
int AudioTagSubStream::ResizeRegion(int64_t offset, int64_t oldLength, int64_t newLength)
{
    if (!m_inner || offset < 0)
        return -1;
    return m_inner->ResizeRegion(offset + m_base, oldLength, newLength);
}

// ---------------------------------------------------------------- memory

AudioTagMemoryStream::AudioTagMemoryStream(void* buf, int capacity)
    : m_buf(static_cast<unsigned char*>(buf))
    , m_capacity(std::max(capacity, 0))
    , m_length(std::max(capacity, 0))
{
}

int AudioTagMemoryStream::Read(void* buf, int count)
{
    if (!m_buf || count < 0)
        return -1;
    // m_pos never exceeds m_length, so n is 0 at the end and the read comes back short.
    int n = std::min(count, m_length - m_pos);
    if (n > 0)
        std::memcpy(buf, m_buf + m_pos, size_t(n));
    m_pos += std::max(n, 0);
    return std::max(n, 0);
}

int AudioTagMemoryStream::Write(const void* buf, int count)
{
    if (!m_buf || count < 0)
        return -1;
    int n = std::min(count, m_length - m_pos);
    if (n > 0)
        std::memcpy(m_buf + m_pos, buf, size_t(n));
    m_pos += std::max(n, 0);
    return std::max(n, 0);
}

int64_t AudioTagMemoryStream::Length()
{
    return m_buf ? m_length : -1;
}

// The length cannot pass the buffer's capacity. A larger request returns the capacity, which
// MoveStreamRegion notices because it compares the result with the length it asked for.
int64_t AudioTagMemoryStream::SetLength(int64_t length)
{
    if (!m_buf || length < 0)
        return -1;
    m_length = int(std::min<int64_t>(length, m_capacity));
    if (m_pos > m_length)
        m_pos = m_length;
    return m_length;
}

int64_t AudioTagMemoryStream::Tell()
{
    return m_buf ? m_pos : -1;
}

// Stops at the end, so StreamReadAt and StreamWriteAt see a position other than the requested one
// and fail.
int64_t AudioTagMemoryStream::Seek(int64_t pos)
{
    if (!m_buf || pos < 0)
        return -1;
    m_pos = int(std::min<int64_t>(pos, m_length));
    return m_pos;
}

// ---------------------------------------------------------------- helpers

bool StreamReadFull(AudioTagStream* s, void* buf, int count)
{
    return s && count >= 0 && s->Read(buf, count) == count;
}

bool StreamWriteFull(AudioTagStream* s, const void* buf, int count)
{
    return s && count >= 0 && s->Write(buf, count) == count;
}

bool StreamReadAt(AudioTagStream* s, int64_t pos, void* buf, int count)
{
    return s && s->Seek(pos) == pos && StreamReadFull(s, buf, count);
}

bool StreamWriteAt(AudioTagStream* s, int64_t pos, const void* buf, int count)
{
    return s && s->Seek(pos) == pos && StreamWriteFull(s, buf, count);
}

int AudioTagStream::ResizeRegion(int64_t offset, int64_t oldLength, int64_t newLength)
{
    return MoveStreamRegion(this, offset, oldLength, newLength);
}

// Goes through the virtual method, where each stream type picks its way to resize. Calling
// MoveStreamRegion instead would skip that choice.
int ResizeStreamRegion(AudioTagStream* stream, int64_t offset, int64_t oldLength, int64_t newLength)
{
    if (!stream || offset < 0 || oldLength < 0 || newLength < 0)
        return -1;
    return stream->ResizeRegion(offset, oldLength, newLength);
}

// Shifts the tail through a small stack buffer and leaves the position undefined for the caller.
// The arguments are checked again because ResizeRegion may be called directly. The region must lie
// inside the stream.
int MoveStreamRegion(AudioTagStream* stream, int64_t offset, int64_t oldLength, int64_t newLength)
{
    if (!stream || offset < 0 || oldLength < 0 || newLength < 0)
        return -1;
    const int64_t L = stream->Length();
    const int64_t end = offset + oldLength;
    if (L < 0 || L < end)
        return -1;
    const int64_t delta = newLength - oldLength;
    if (delta == 0)
        return 0;
    const int Chunk = 8192;
    unsigned char buf[Chunk];
    // Shrinking copies from front to back, so each block lands on bytes that were already moved or
    // given up. The cut comes last, since before it the end of the tail is still needed.
    if (delta < 0) {
        int64_t pos = end;
        while (pos < L) {
            int n = int(std::min<int64_t>(Chunk, L - pos));
            if (!StreamReadAt(stream, pos, buf, n) || !StreamWriteAt(stream, pos + delta, buf, n))
                return -1; // nothing truncated: the tail is still whole
            pos += n;
        }
        return stream->SetLength(L + delta) == L + delta ? 0 : -1;
    }
    if (stream->SetLength(L + delta) != L + delta)
        return -1;
    int64_t bound = L;
    // Growing copies from back to front, or a block would overwrite tail bytes not yet read. With
    // end 10000, L 20000 and delta 100, the first block goes from 11808 to 11908 and the last 1808
    // bytes from 10000 to 10100.
    while (bound > end) {
        int n = int(std::min<int64_t>(Chunk, bound - end));
        int64_t from = bound - n;
        if (!StreamReadAt(stream, from, buf, n) || !StreamWriteAt(stream, from + delta, buf, n))
            return -1;
        bound = from;
    }
    return 0;
}

// The texts are string literals, so the caller must not free them.
const char* AudioTagErrorText(int error)
{
    switch (error) {
    case AudioTagError_Missing: return "no such file";
    case AudioTagError_NotPermitted: return "not permitted";
    case AudioTagError_NotAFile: return "not a file";
    case AudioTagError_NotRecognised: return "not a recognised audio file";
    case AudioTagError_NoSpace: return "no space left on the disk";
    case AudioTagError_Io: return "a read or write failed";
    }
    return nullptr;
}
