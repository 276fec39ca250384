/*
 * Loads effect modules as shared libraries and runs their effects over FFmpeg frames. applyEffect
 * and applyGroup find the module by effect name, then applyLocked converts the source to the
 * format the module wants, has runBands split the rows over the thread pool, and converts the
 * result into the destination. They hold m_lock shared throughout, while loading and freeing take
 * it exclusively, so a module cannot be unloaded during an effect. m_poolLock guards the pool that
 * init creates; without a pool, effects run on the calling thread.
 */
#include "FxHostCore.h"

#include "FxPixelFormats.h"
#include "kx_cpus.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>

namespace fxhost {

namespace {

// Takes "/opt/fx/libblur.so.2" to "blur". A path without a slash is used whole, because npos + 1
// wraps to 0.
std::string moduleNameOf(const std::string& path)
{
    std::string name = path.substr(path.find_last_of('/') + 1);
    if (name.compare(0, 3, "lib") == 0)
        name.erase(0, 3);
    const size_t so = name.find(".so");
    if (so != std::string::npos)
        name.erase(so);
    return name;
}

struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// A step without an effect that scales the picture: the centre part of `in`
// (100 / scale of each side) is enlarged to fill dst. Scales at or below 100 keep the picture.
bool zoomInto(AVFrame* dst, const AVFrame* in, int scaleX, int scaleY)
{
    // In BGRA each pixel is 4 bytes in one plane, so the crop can begin at any pixel without
    // regard to subsampled chroma.
    FramePtr bgra(allocFrame(AV_PIX_FMT_BGRA, in->width, in->height));
    if (!bgra || !convertFrame(bgra.get(), in))
        return false;
    const int w = in->width, h = in->height;
    const int cw = scaleX > 100 ? std::max(1, int(int64_t(w) * 100 / scaleX)) : w;
    const int ch = scaleY > 100 ? std::max(1, int(int64_t(h) * 100 / scaleY)) : h;
    // A plain struct copy that shares bgra's pixels and owns nothing; only its start and size
    // change. For 1920x1080 at scale 150 the crop is 1280x720 and begins 180 rows down and 320
    // pixels in.
    AVFrame crop = *bgra;
    crop.data[0] += ptrdiff_t((h - ch) / 2) * crop.linesize[0] + ((w - cw) / 2) * 4;
    crop.width = cw;
    crop.height = ch;
    return convertFrame(dst, &crop);
}

} // namespace

FxHostCore& FxHostCore::instance()
{
    static FxHostCore core;
    return core;
}

void FxHostCore::init()
{
    std::lock_guard<std::mutex> lock(m_poolLock);
    // Two to four workers, whatever the processor count. A repeated call keeps the existing pool.
    if (!m_pool)
        m_pool = std::make_unique<FxThreadPool>(int(std::clamp(kx::usableCpuCount(), 2, 4)));
}

// The path identifies a module, so loading the same one again succeeds without opening it twice.
bool FxHostCore::loadModule(const std::string& path)
{
    std::unique_lock<std::shared_mutex> lock(m_lock);
    for (const auto& m : m_modules)
        if (m->path == path)
            return true;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return false;
    auto module = std::make_unique<Module>();
    module->path = path;
    module->name = moduleNameOf(path);
    module->handle = handle;
    module->getInfo = reinterpret_cast<FramefxKXGetInfoFn>(dlsym(handle, "KXGetInfo"));
    module->checkFormat = reinterpret_cast<FramefxCheckFormatFn>(dlsym(handle, "CheckFormat"));
    module->effectProcess = reinterpret_cast<FramefxEffectProcessFn>(dlsym(handle, "EffectProcess"));
    const char** names = module->getInfo ? module->getInfo() : nullptr;
    // All three entry points and a name list are required. The check comes before anything is
    // registered, so a failure only has to close the handle.
    if (!names || !module->checkFormat || !module->effectProcess) {
        dlclose(handle);
        return false;
    }
    for (; *names; ++names)
        m_effects.emplace(*names, module.get()); // an effect already provided by another module stays with it
    m_modules.push_back(std::move(module));
    return true;
}

void FxHostCore::freeModule(const std::string& path)
{
    std::unique_lock<std::shared_mutex> lock(m_lock);
    auto it = std::find_if(m_modules.begin(), m_modules.end(), [&](const auto& m) { return m->path == path; });
    if (it == m_modules.end())
        return;
    Module* module = it->get();
    // The names go first, so that no entry still points at the module once it is closed. The
    // exclusive lock has already waited for running effects to finish.
    for (auto e = m_effects.begin(); e != m_effects.end();)
        e = e->second == module ? m_effects.erase(e) : std::next(e);
    dlclose(module->handle);
    m_modules.erase(it);
}

void FxHostCore::unInit()
{
    std::vector<std::string> paths;
    {
        // The paths are copied because freeModule takes m_lock exclusively and erases from
        // m_modules; calling it inside this loop would deadlock.
        std::shared_lock<std::shared_mutex> lock(m_lock);
        for (const auto& m : m_modules)
            paths.push_back(m->path);
    }
    for (const auto& p : paths)
        freeModule(p);
    std::lock_guard<std::mutex> lock(m_poolLock);
    m_pool.reset();
}

bool FxHostCore::hasEffect(const char* effect)
{
    if (!effect)
        return false;
    std::shared_lock<std::shared_mutex> lock(m_lock);
    return m_effects.count(effect) > 0;
}

// A null effect asks only whether the module is loaded. An effect that another module registered
// first gives false, even if this module lists it too.
bool FxHostCore::moduleProvides(const char* moduleName, const char* effect)
{
    if (!moduleName)
        return false;
    std::shared_lock<std::shared_mutex> lock(m_lock);
    for (const auto& m : m_modules) {
        if (m->name != moduleName)
            continue;
        if (!effect)
            return true;
        auto e = m_effects.find(effect);
        return e != m_effects.end() && e->second == m.get();
    }
    return false;
}

// Band starts are even, so two rows that share a chroma row in 4:2:0 never go to different bands.
// Height 10 in 4 bands gives starts 0, 2, 4 and 6, the last band taking the remaining 4 rows. Very
// small heights get fewer bands, but at least one.
std::vector<std::pair<int, int>> FxHostCore::bandsOf(int height, int bands)
{
    std::vector<std::pair<int, int>> out;
    bands = std::max(1, std::min(bands, height / 2));
    int first = 0;
    for (int k = 1; k <= bands; ++k) {
        const int end = k == bands ? height : ((k * height / bands) & ~1);
        if (end > first)
            out.emplace_back(first, end - first);
        first = std::max(first, end);
    }
    return out;
}

void FxHostCore::runBands(const Module& module, AVFrame* dst, AVFrame* src, const char* effect, void* params,
                          uint32_t size)
{
    // Held until a pooled batch is done, so batches from different callers run one after another.
    std::unique_lock<std::mutex> poolLock(m_poolLock);
    FxThreadPool* pool = m_pool.get();
    const auto bands = bandsOf(src->height, pool ? pool->size() : 1);
    if (!pool || bands.size() < 2) {
        // The pool is not used on this path, so other callers need not wait for it.
        poolLock.unlock();
        for (const auto& b : bands)
            module.effectProcess(dst, src, effect, params, int32_t(size), b.first, b.second);
        return;
    }
    std::vector<std::function<void()>> jobs;
    for (const auto& b : bands)
        jobs.push_back([&module, dst, src, effect, params, size, b] {
            module.effectProcess(dst, src, effect, params, int32_t(size), b.first, b.second);
        });
    // The pool outlives the batch: UnInit waits for this lock before it stops the workers.
    pool->run(jobs);
}

// The caller must hold m_lock, at least shared, to keep the module loaded. Returns 0 on success
// and -1 for empty frames, an unsupported format, or a failed allocation or conversion.
int FxHostCore::applyLocked(const Module& module, const char* effect, void* params, uint32_t size, AVFrame* dst,
                            const AVFrame* src)
{
    if (!src || !dst || !src->data[0] || !dst->data[0] || src->width <= 0 || src->height <= 0)
        return -1;
    const int want = module.checkFormat(effect, moduleFormatOf(AVPixelFormat(src->format)));
    const AVPixelFormat wantFormat = ffmpegFormatOf(want);
    if (want < 0 || wantFormat == AV_PIX_FMT_NONE)
        return -1;

    // The source in the format the effect asks for (a copy when it shares the destination's pixels).
    FramePtr srcCopy;
    const AVFrame* in = src;
    if (src->format != wantFormat || src->data[0] == dst->data[0]) {
        srcCopy.reset(allocFrame(wantFormat, src->width, src->height));
        if (!srcCopy || !convertFrame(srcCopy.get(), src))
            return -1;
        in = srcCopy.get();
    }
    // The effect writes straight into dst when it already has the right shape.
    const bool direct = dst->format == wantFormat && dst->width == src->width && dst->height == src->height;
    FramePtr work;
    AVFrame* out = dst;
    if (!direct) {
        work.reset(allocFrame(wantFormat, src->width, src->height));
        if (!work)
            return -1;
        out = work.get();
    }
    // An effect that writes nothing for some rows or bytes leaves the plain picture there.
    copyPicture(out, in);

    // Shallow views over the same pixels. The module reads its own format number from them, while
    // in and out keep the FFmpeg number that convertFrame needs afterwards.
    AVFrame srcView = *in, dstView = *out;
    srcView.format = want;
    dstView.format = want;
    runBands(module, &dstView, &srcView, effect, params, size);

    if (!direct && !convertFrame(dst, out))
        return -1;
    return 0;
}

int FxHostCore::applyEffect(const char* effect, void* params, uint32_t size, AVFrame* dst, const AVFrame* src)
{
    if (!effect)
        return -1;
    std::shared_lock<std::shared_mutex> lock(m_lock);
    auto it = m_effects.find(effect);
    if (it == m_effects.end())
        return -1;
    return applyLocked(*it->second, effect, params, size, dst, src);
}

// Chains the steps: the first reads src, later ones read a copy of what dst holds so far, and dst
// ends up with the last result. A failing step ends the group with -1, and dst may then hold the
// output of earlier steps.
int FxHostCore::applyGroup(const FilterGroupParam* group, AVFrame* dst, const AVFrame* src)
{
    if (!dst || !src)
        return -1;
    std::shared_lock<std::shared_mutex> lock(m_lock);
    FramePtr previous;
    bool ran = false;
    if (group && group->items) {
        for (int i = 0; i < group->count; ++i) {
            const FilterGroupItem& step = group->items[i];
            // Only a step without an effect name can zoom. A named step that has no parameters or
            // is not registered is skipped, and the chain goes on.
            const bool zoom = !step.effectName && (step.scaleX > 100 || step.scaleY > 100);
            auto it = step.effectName && step.params ? m_effects.find(step.effectName) : m_effects.end();
            if (!zoom && it == m_effects.end())
                continue;
            const AVFrame* in = src;
            if (ran) { // the next step reads what the previous one wrote
                // Allocated when a second step first needs it and reused by later ones; a group
                // with one active step does without it.
                if (!previous)
                    previous.reset(allocFrame(AVPixelFormat(dst->format), dst->width, dst->height));
                if (!previous)
                    return -1;
                copyPicture(previous.get(), dst);
                in = previous.get();
            }
            if (zoom ? !zoomInto(dst, in, step.scaleX, step.scaleY)
                     : applyLocked(*it->second, step.effectName, step.params, uint32_t(step.paramSize), dst, in) != 0)
                return -1;
            ran = true;
        }
    }
    // With no step run, dst still receives the plain picture, so an empty or null group acts as a
    // conversion.
    if (!ran)
        return convertFrame(dst, src) ? 0 : -1;
    return 0;
}

} // namespace fxhost
