#pragma once

#include <cstdio>
#include <pthread.h>

// The program's single diagnostic log. Lines are composed in one static buffer
// under the mutex, so no memory is allocated per line.
class KXCLogFile
{
public:
    static constexpr int BufferSize = 4194304;
    static constexpr unsigned long PathLimit = 511;

    KXCLogFile();
    ~KXCLogFile();
    KXCLogFile(const KXCLogFile&) = delete;
    KXCLogFile& operator=(const KXCLogFile&) = delete;

    void Lock();
    void Unlock();
    bool LogInit(const char* path, bool append, bool flush);
    bool LogClose();
    int MakeHeader(char* buf);
    bool Log(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    bool Write(char* data, int len);

    // Composes "<prefix><text>" into the shared buffer; the caller holds the lock.
    int Compose(const char* fmt, va_list args);
    bool LogLiteral(const char* text);
    bool isOpen() const { return m_file != nullptr; }

    static char m_buffer[BufferSize];

private:
    FILE* m_file = nullptr;
    bool m_flush = true;
    bool m_append = true;
    char m_path[512] = {0};
    pthread_mutex_t m_mutex;
};

extern "C" {
bool KXLogInit(const char* folder, const char* name);
void KXLog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
bool KXLogClose();
void KXLogEnable(bool enable);
}
// Literal text: a percent sign is written unchanged and no line break is added.
void KXLog(char* text);
bool KXLogIsEnabled();
