/*
 * Writes timestamped lines to one log file. Compose() builds a line in the static buffer and
 * Write() passes it on, both under the mutex of the one LogFile object. While logging is off,
 * KXLogInit() opens nothing yet returns true, so KXLogEnable(true) must come first. With no file
 * open, the formatted KXLog() drops its line, while Log() sends it to stderr.
 */
#include "KXLogFile.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

char KXCLogFile::m_buffer[KXCLogFile::BufferSize];

namespace {
KXCLogFile LogFile;
std::atomic<bool> s_bLogEnable{false};
}

KXCLogFile::KXCLogFile()
{
    pthread_mutex_init(&m_mutex, nullptr);
}

KXCLogFile::~KXCLogFile()
{
    Lock();
    LogClose();
    Unlock();
    pthread_mutex_destroy(&m_mutex);
}

void KXCLogFile::Lock() { pthread_mutex_lock(&m_mutex); }
void KXCLogFile::Unlock() { pthread_mutex_unlock(&m_mutex); }

bool KXCLogFile::LogInit(const char* path, bool append, bool flush)
{
    if (m_file)
        return false;
    if (!path || !*path) {
        fprintf(stderr, "the file path is empty!\n");
        return false;
    }
    m_append = append;
    m_flush = flush;
    const size_t len = strlen(path);
    if (len >= PathLimit) {
        fprintf(stderr, "the path of log file is too long:%lu limit:%lu\n", (unsigned long)len, PathLimit);
        return false;
    }
    memcpy(m_path, path, len + 1);
    m_file = fopen(m_path, m_append ? "a" : "w");
    if (!m_file) {
        fprintf(stderr, "cannot open log file, file location is %s\n", m_path);
        return false;
    }
    return true;
}

bool KXCLogFile::LogClose()
{
    if (m_file) {
        fflush(m_file);
        fclose(m_file);
        m_file = nullptr;
    }
    return true;
}

int KXCLogFile::MakeHeader(char* buf)
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    struct tm lt;
    time_t secs = tv.tv_sec;
    localtime_r(&secs, &lt);
    int n = snprintf(buf, BufferSize, "[%d-%02d-%02d %02d:%02d:%02d:%03d] ", lt.tm_year + 1900, lt.tm_mon + 1,
                     lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec, int(tv.tv_usec / 1000));
    // snprintf returns the length it wanted, not the length stored, hence the cap; with a
    // four-digit year the header takes 26 characters.
    return n < 0 ? 0 : (n >= BufferSize ? BufferSize - 1 : n);
}

int KXCLogFile::Compose(const char* fmt, va_list args)
{
    int p = MakeHeader(m_buffer);
    int room = BufferSize - p;
    int f = vsnprintf(m_buffer + p, room, fmt, args);
    if (f < 0)
        f = 0;
    // vsnprintf also returns the uncut length. After a 26-character header room is 4194278, so a
    // longer text counts as 4194277 and the total is BufferSize - 1, with the last byte left for
    // the terminator.
    if (f >= room)
        f = room - 1; // cut at the buffer's end
    return p + f;
}

bool KXCLogFile::Log(const char* fmt, ...)
{
    Lock();
    va_list args;
    va_start(args, fmt);
    int n = Compose(fmt, args);
    va_end(args);
    if (m_file)
        Write(m_buffer, n);
    else
        fwrite(m_buffer, 1, n, stderr);
    Unlock();
    return true;
}

bool KXCLogFile::LogLiteral(const char* text)
{
    return Log("%s", text);
}

bool KXCLogFile::Write(char* data, int len)
{
    if (len <= 0 || !data || !m_file)
        return false;
    // A deleted, moved or read-only file is opened again from the stored path.
    if (access(m_path, W_OK) != 0) {
        // Closed first because LogInit() refuses while a file is open.
        LogClose();
        if (!LogInit(m_path, m_append, m_flush))
            return false;
    }
    if (fwrite(data, 1, len, m_file) != size_t(len)) {
        fprintf(stderr, "Failed to write to log file. errno:%s message:%s", strerror(errno), data);
        return false;
    }
    if (m_flush)
        fflush(m_file);
    data[0] = '\0';
    return true;
}

void KXLogEnable(bool enable)
{
    s_bLogEnable = enable;
}

bool KXLogIsEnabled()
{
    return s_bLogEnable;
}

bool KXLogInit(const char* folder, const char* name)
{
    if (!s_bLogEnable)
        return true;
    if (!folder)
        return false;
    if (!name || !*name)
        name = "app.log";
    struct stat st;
    if (stat(folder, &st) != 0 && mkdir(folder, 0700) != 0) {
        fprintf(stderr, "create folder failed\n");
        return false;
    }
    char joined[512];
    // A longer path is cut to 511 characters, a length LogInit() refuses, so a shortened path is
    // never opened.
    snprintf(joined, sizeof joined, "%s/%s", folder, name);
    LogFile.Lock();
    bool ok = LogFile.LogInit(joined, true, true);
    LogFile.Unlock();
    // Must follow Unlock(): KXLog() takes the same mutex, which is not recursive.
    KXLog("[CC]Build: %s - %s", __DATE__, __TIME__);
    return ok;
}

void KXLog(const char* fmt, ...)
{
    if (!fmt || !s_bLogEnable)
        return;
    LogFile.Lock();
    va_list args;
    va_start(args, fmt);
    int n = LogFile.Compose(fmt, args);
    va_end(args);
    char* buf = KXCLogFile::m_buffer;
    // The line break and terminator need two bytes: at n = 4194302 they fill the last two, and at
    // 4194303 the line goes out without a break. Testing n == 0 first avoids reading before the
    // buffer.
    if (n + 2 <= KXCLogFile::BufferSize && (n == 0 || buf[n - 1] != '\n')) {
        buf[n++] = '\n';
        buf[n] = '\0';
    }
    LogFile.Write(buf, n);
    LogFile.Unlock();
}

void KXLog(char* text)
{
    if (!text || !s_bLogEnable)
        return;
    LogFile.LogLiteral(text);
}

bool KXLogClose()
{
    if (!s_bLogEnable)
        return true;
    LogFile.Lock();
    bool ok = LogFile.LogClose();
    LogFile.Unlock();
    return ok;
}
