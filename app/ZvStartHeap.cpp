#include "ZvStartHeap.h"

#include <QFile>
#include <QtGlobal>

#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr uintptr_t kHugePage = 2u << 20;
// Room the heap gets in one step while the first window is made: more than
// it takes (about 16 MB), so none of it comes in small pages.
constexpr int kStartPad = 64 << 20;
// malloc's own default step.
constexpr int kUsualPad = 128 << 10;

bool g_started = false;

bool tunedFromOutside()
{
    for (const char* name : {"MALLOC_TOP_PAD_", "MALLOC_MMAP_THRESHOLD_", "MALLOC_TRIM_THRESHOLD_", "GLIBC_TUNABLES"})
        if (qEnvironmentVariableIsSet(name))
            return true;
    return false;
}

bool hugePagesOnRequest()
{
    QFile f(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray modes = f.readAll();
    return modes.contains("[always]") || modes.contains("[madvise]");
}

} // namespace

void zvStartHeapBegin()
{
    if (g_started || tunedFromOutside() || !hugePagesOnRequest())
        return;
    g_started = true;
    // Any of these settings ends malloc's own adjustment of its thresholds,
    // which otherwise follow the largest block freed so far (a recording's
    // pictures): blocks up to 16 MB come from the heaps (a full-HD picture
    // is 8 MB), so the first window's pictures come in the large pages too,
    // and a heap keeps up to 16 MB free at its end, what the adjustment
    // keeps with full-HD pictures (more kept more memory with every cycle of
    // recording and playing).
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
    mallopt(M_TOP_PAD, kStartPad);
    char* before = static_cast<char*>(sbrk(0));
    // One allocation makes the heap take the whole pad now; freed, it stays.
    void* volatile probe = malloc(1 << 20);
    free(probe);
    char* after = static_cast<char*>(sbrk(0));
    if (before == reinterpret_cast<char*>(-1) || after <= before)
        return; // the heap could not grow where it lies; malloc maps its memory instead
    const uintptr_t from = (reinterpret_cast<uintptr_t>(before) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t to = reinterpret_cast<uintptr_t>(after) & ~(kHugePage - 1);
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

void zvStartHeapEnd()
{
    if (!g_started)
        return;
    mallopt(M_TOP_PAD, kUsualPad);
}
