#pragma once
// The registry of effect modules and the band runner behind the C interface.

#include "Framefx.h"
#include "FxThreadPool.h"

#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

struct AVFrame;

namespace fxhost {

class FxHostCore
{
public:
    static FxHostCore& instance();

    void init();
    bool loadModule(const std::string& path);
    void freeModule(const std::string& path);
    void unInit();

    bool hasEffect(const char* effect);
    // True when the module called `moduleName` (its file name without "lib" and
    // ".so") is loaded and, when `effect` is set, provides that effect.
    bool moduleProvides(const char* moduleName, const char* effect);

    int applyEffect(const char* effect, void* params, uint32_t size, AVFrame* dst, const AVFrame* src);
    int applyGroup(const FilterGroupParam* group, AVFrame* dst, const AVFrame* src);

    // Bands a frame of `height` rows is split into, on even rows.
    static std::vector<std::pair<int, int>> bandsOf(int height, int bands);

private:
    struct Module {
        std::string path;
        std::string name;
        void* handle = nullptr;
        FramefxKXGetInfoFn getInfo = nullptr;
        FramefxCheckFormatFn checkFormat = nullptr;
        FramefxEffectProcessFn effectProcess = nullptr;
    };

    int applyLocked(const Module& module, const char* effect, void* params, uint32_t size, AVFrame* dst,
                    const AVFrame* src);
    void runBands(const Module& module, AVFrame* dst, AVFrame* src, const char* effect, void* params, uint32_t size);

    std::shared_mutex m_lock; // registry; held shared while an effect runs
    std::vector<std::unique_ptr<Module>> m_modules;
    std::map<std::string, Module*> m_effects;
    std::mutex m_poolLock;
    std::unique_ptr<FxThreadPool> m_pool;
};

} // namespace fxhost
