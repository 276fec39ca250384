// A stand-in effect engine that writes every call it receives to the file named
// by FAKE_FXHOST_LOG, one line each, and refuses modules whose path contains
// FAKE_FXHOST_REFUSE.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// Opens for appending and closes again on each call, so earlier lines stay and a line is handed
// over to the file before the call returns. Without FAKE_FXHOST_LOG nothing is recorded.
void logLine(const char* what, const char* arg)
{
    const char* path = std::getenv("FAKE_FXHOST_LOG");
    if (!path)
        return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s %s\n", what, arg ? arg : "(null)");
        std::fclose(f);
    }
}
} // namespace

extern "C" {
typedef uint32_t (*Setter)(void* handle, const char* name, const void* data, uint32_t size);

__attribute__((visibility("default"))) void Fxhost_Init(void) { logLine("init", ""); }

__attribute__((visibility("default"))) bool Fxhost_LoadModule(const char* path)
{
    // Logged before the decision, so refused modules appear in the log too.
    logLine("load", path);
    const char* refuse = std::getenv("FAKE_FXHOST_REFUSE");
    // An unset or empty variable refuses nothing; the empty case needs its own test because strstr
    // finds an empty text in every path.
    return !(refuse && *refuse && path && std::strstr(path, refuse));
}

__attribute__((visibility("default"))) void Fxhost_FreeModule(const char* path) { logLine("free", path); }

__attribute__((visibility("default"))) void Fxhost_UnInit(void) { logLine("uninit", ""); }

__attribute__((visibility("default"))) uint32_t Fxhost_SetWatermarkImageNameParam(const char* module, Setter setter,
                                                                                  void* handle, const char* name,
                                                                                  const void* data, uint32_t size)
{
    logLine("set", name);
    // The added 100 shows that the result passed through this engine: a setter returning 1 gives
    // 101, while a missing setter gives 0.
    return setter ? setter(handle, name, data, size) + 100 : 0;
}
}
