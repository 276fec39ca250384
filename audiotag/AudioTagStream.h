#pragma once

#include <cstdint>
#include <string>
#include <wchar.h>

// A random-access byte stream with 64-bit positions. Every tag block reads and
// writes its file through one.
class AudioTagStream
{
public:
    virtual int Read(void* buf, int count) = 0;
    virtual int Write(const void* buf, int count) = 0;
    virtual int64_t Length() = 0;
    virtual int64_t SetLength(int64_t length) = 0;
    virtual int64_t Tell() = 0;
    virtual int64_t Seek(int64_t pos) = 0;
    // Grows or shrinks [offset, offset + oldLength) to newLength bytes, moving what
    // follows (see ResizeStreamRegion). By default in place.
    virtual int ResizeRegion(int64_t offset, int64_t oldLength, int64_t newLength);
    virtual ~AudioTagStream() = default;
};

// Why a file stream could not be opened or written, for messages.
enum AudioTagFileError {
    AudioTagError_None = 0,
    AudioTagError_Missing = 1,      // no such file
    AudioTagError_NotPermitted = 2, // no read (or, for a write, no write) permission
    AudioTagError_NotAFile = 3,     // a folder, device or FIFO
    AudioTagError_NotRecognised = 4,
    AudioTagError_NoSpace = 5,      // the disk or quota is full
    AudioTagError_Io = 6,           // any other failure of a read or write
};

// An AudioTagFileError in words ("no space left on the disk"); null for none or an unknown one.
const char* AudioTagErrorText(int error);

// A file opened by a wide (UTF-32) path. Mode 0 read-only, 1 read with writes
// through a copy, 2 read-write created new (a name that exists is refused, never
// truncated).
//
// In mode 1 the file itself is only ever read: the first write or region
// resize copies the file, in its new layout, to a temporary file beside it
// (".zvtag-" and the file's name, created exclusively in the file's folder,
// through links), and every later read and write goes there. Commit() renames
// it over the file; Discard(), the destructor or any failure of the copy
// remove it and the file stays as it was. A kill half way therefore leaves the
// old file or the new one, and the copy is recorded as made (KXMadeFiles.h)
// before it is written, so that the program's next start removes one left.
class AudioTagFileStream : public AudioTagStream
{
public:
    AudioTagFileStream(const wchar_t* path, int mode, int* result);
    ~AudioTagFileStream() override;
    int Read(void* buf, int count) override;
    int Write(const void* buf, int count) override;
    int64_t Length() override;
    int64_t SetLength(int64_t length) override;
    int64_t Tell() override;
    int64_t Seek(int64_t pos) override;
    int ResizeRegion(int64_t offset, int64_t oldLength, int64_t newLength) override;
    // Puts a moved file in place of the old one: 0, or -1 (the old file is kept).
    int Commit();
    // Drops the pending copy: reads see the file itself again.
    void Discard();
    // The reason of the last failure (AudioTagFileError).
    int Error() const { return m_error; }
    // The temporary copy while one is pending (for tests), else empty.
    const std::string& PendingCopy() const { return m_tmpPath; }

private:
    bool beginCopy(int64_t offset, int64_t oldLength, int64_t newLength);
    void noteErrno(int err);

    int m_fd = -1;
    int m_mode = 0;
    int m_error = AudioTagError_None;
    std::string m_path;    // as opened (mode 1)
    int m_oldFd = -1;      // the file itself while the writes go to m_tmpPath
    std::string m_tmpPath; // the moved file beside it, until Commit()
    std::string m_tmpKey;  // its record (KXMadeFiles), made before the file
    std::string m_target;  // the file m_tmpPath replaces
};

// A buffered, read-only view for parsers: many small reads cost one read of
// the inner stream per 4096 bytes. Must not be used after someone else moves
// the inner stream.
class AudioTagStreamView : public AudioTagStream
{
public:
    static constexpr int BufferSize = 4096;
    explicit AudioTagStreamView(AudioTagStream* inner);
    ~AudioTagStreamView() override;
    int Read(void* buf, int count) override;
    int Write(const void* buf, int count) override;
    int64_t Length() override;
    int64_t SetLength(int64_t length) override;
    int64_t Tell() override;
    int64_t Seek(int64_t pos) override;

private:
    AudioTagStream* m_inner;
    unsigned char* m_buf;
    int m_avail = 0;  // buffered bytes not yet consumed
    int m_offset = 0; // next unconsumed byte in the buffer
};

// The inner stream from a base offset on, presented as a stream of its own.
class AudioTagSubStream : public AudioTagStream
{
public:
    AudioTagSubStream(AudioTagStream* inner, int64_t base);
    int Read(void* buf, int count) override;
    int Write(const void* buf, int count) override;
    int64_t Length() override;
    int64_t SetLength(int64_t length) override;
    int64_t Tell() override;
    int64_t Seek(int64_t pos) override;
    int ResizeRegion(int64_t offset, int64_t oldLength, int64_t newLength) override;

private:
    AudioTagStream* m_inner;
    int64_t m_base;
};

// A fixed caller buffer.
class AudioTagMemoryStream : public AudioTagStream
{
public:
    AudioTagMemoryStream(void* buf, int capacity);
    int Read(void* buf, int count) override;
    int Write(const void* buf, int count) override;
    int64_t Length() override;
    int64_t SetLength(int64_t length) override;
    int64_t Tell() override;
    int64_t Seek(int64_t pos) override;

private:
    unsigned char* m_buf;
    int m_capacity;
    int m_length;
    int m_pos = 0;
};

// Grows or shrinks the region [offset, offset + oldLength) to newLength bytes
// by moving everything behind it. The region's own bytes are left for the
// caller to write. Returns 0, or -1 when the stream is too short or any read,
// write or seek of the move falls short (the file is then not truncated).
int ResizeStreamRegion(AudioTagStream* stream, int64_t offset, int64_t oldLength, int64_t newLength);
// The same, always by moving the bytes within the stream.
int MoveStreamRegion(AudioTagStream* stream, int64_t offset, int64_t oldLength, int64_t newLength);

// Small helpers the blocks share: exact reads and writes at a position.
bool StreamReadAt(AudioTagStream* s, int64_t pos, void* buf, int count);
bool StreamWriteAt(AudioTagStream* s, int64_t pos, const void* buf, int count);
bool StreamReadFull(AudioTagStream* s, void* buf, int count);
bool StreamWriteFull(AudioTagStream* s, const void* buf, int count);

// UTF-32 to UTF-8, every code point one to four bytes.
std::string WideToUtf8(const wchar_t* text);
