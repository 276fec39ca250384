// The filter library (libavfilter) is opened when a filter is first wanted,
// not when the program starts: it brings some forty libraries of its own
// (speech synthesis, LAPACK, Vulkan, ...), whose loading and relocation cost
// every start more than building the main window. The engine calls these
// functions as declared by FFmpeg; each one looks up the library's own on its
// first call. Without the library they fail as an unavailable filter would.
#include "kx_internal.h"
#include "kxcodec_testing.h"

#include <atomic>
#include <chrono>
#include <cerrno>
#include <dlfcn.h>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavfilter/version_major.h>
#include <libavutil/error.h>
#include <libavutil/macros.h>
}

namespace {

std::atomic<bool> g_opened{false};
std::atomic<bool> g_asideStarted{false};
std::atomic<int> g_asideDelayMs{0};  // a test's slow machine
std::string g_openedOn; // the name of the thread that opened it, written before g_opened

void* filterLibrary()
{
    static void* handle = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        const char* name = "libavfilter.so." AV_STRINGIFY(LIBAVFILTER_VERSION_MAJOR);
        handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            kx::logError("Error: the filter library %s could not be opened: %s", name, dlerror());
        char thread[16] = {};
        pthread_getname_np(pthread_self(), thread, sizeof thread);
        g_openedOn = thread;
        g_opened.store(true, std::memory_order_release);
    });
    return handle;
}

void* filterSymbol(const char* name)
{
    void* lib = filterLibrary();
    void* sym = lib ? dlsym(lib, name) : nullptr;
    if (lib && !sym)
        kx::logError("Error: the filter library has no %s", name);
    return sym;
}

} // namespace

bool kx::filtersOpen()
{
    return g_opened.load(std::memory_order_acquire);
}

void kx::openFiltersAside()
{
    if (filtersOpen() || g_asideStarted.exchange(true))
        return;
    std::thread([] {
        pthread_setname_np(pthread_self(), "kx-filters");
        if (const int delay = g_asideDelayMs.load()) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        filterLibrary();
    }).detach();
}

void kxcodec_testing::delayFilterLibrary(int ms)
{
    g_asideDelayMs.store(ms);
}

std::string kxcodec_testing::filterLibraryOpenedOn()
{
    return kx::filtersOpen() ? g_openedOn : std::string();
}

// The library's own function of this one's name and type, looked up once.
#define KX_FILTER_FN(name) \
    static const auto real = reinterpret_cast<decltype(&name)>(filterSymbol(#name))

extern "C" {

const AVFilter* avfilter_get_by_name(const char* name)
{
    KX_FILTER_FN(avfilter_get_by_name);
    return real ? real(name) : nullptr;
}

AVFilterGraph* avfilter_graph_alloc(void)
{
    KX_FILTER_FN(avfilter_graph_alloc);
    return real ? real() : nullptr;
}

AVFilterContext* avfilter_graph_alloc_filter(AVFilterGraph* graph, const AVFilter* filter, const char* name)
{
    KX_FILTER_FN(avfilter_graph_alloc_filter);
    return real ? real(graph, filter, name) : nullptr;
}

int avfilter_graph_config(AVFilterGraph* graph, void* logContext)
{
    KX_FILTER_FN(avfilter_graph_config);
    return real ? real(graph, logContext) : AVERROR(ENOSYS);
}

int avfilter_graph_create_filter(AVFilterContext** context, const AVFilter* filter, const char* name,
                                 const char* args, void* opaque, AVFilterGraph* graph)
{
    KX_FILTER_FN(avfilter_graph_create_filter);
    return real ? real(context, filter, name, args, opaque, graph) : AVERROR(ENOSYS);
}

void avfilter_graph_free(AVFilterGraph** graph)
{
    // Nothing to free opens nothing (stages reset their graph on every block).
    if (!graph || !*graph)
        return;
    KX_FILTER_FN(avfilter_graph_free);
    if (real)
        real(graph);
}

int avfilter_graph_parse_ptr(AVFilterGraph* graph, const char* filters, AVFilterInOut** inputs,
                             AVFilterInOut** outputs, void* logContext)
{
    KX_FILTER_FN(avfilter_graph_parse_ptr);
    return real ? real(graph, filters, inputs, outputs, logContext) : AVERROR(ENOSYS);
}

int avfilter_init_str(AVFilterContext* context, const char* args)
{
    KX_FILTER_FN(avfilter_init_str);
    return real ? real(context, args) : AVERROR(ENOSYS);
}

AVFilterInOut* avfilter_inout_alloc(void)
{
    KX_FILTER_FN(avfilter_inout_alloc);
    return real ? real() : nullptr;
}

void avfilter_inout_free(AVFilterInOut** inout)
{
    if (!inout || !*inout)
        return;
    KX_FILTER_FN(avfilter_inout_free);
    if (real)
        real(inout);
}

int avfilter_link(AVFilterContext* src, unsigned srcPad, AVFilterContext* dst, unsigned dstPad)
{
    KX_FILTER_FN(avfilter_link);
    return real ? real(src, srcPad, dst, dstPad) : AVERROR(ENOSYS);
}

int av_buffersink_get_frame(AVFilterContext* context, AVFrame* frame)
{
    KX_FILTER_FN(av_buffersink_get_frame);
    return real ? real(context, frame) : AVERROR(ENOSYS);
}

void av_buffersink_set_frame_size(AVFilterContext* context, unsigned frameSize)
{
    KX_FILTER_FN(av_buffersink_set_frame_size);
    if (real)
        real(context, frameSize);
}

int av_buffersrc_add_frame(AVFilterContext* context, AVFrame* frame)
{
    KX_FILTER_FN(av_buffersrc_add_frame);
    return real ? real(context, frame) : AVERROR(ENOSYS);
}

int av_buffersrc_add_frame_flags(AVFilterContext* context, AVFrame* frame, int flags)
{
    KX_FILTER_FN(av_buffersrc_add_frame_flags);
    return real ? real(context, frame, flags) : AVERROR(ENOSYS);
}

} // extern "C"

#undef KX_FILTER_FN
