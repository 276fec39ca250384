#include "Fxhost.h"

#include "FxHostCore.h"

using fxhost::FxHostCore;

extern "C" {

void Fxhost_Init(void) { FxHostCore::instance().init(); }

bool Fxhost_LoadModule(const char* path) { return path && *path && FxHostCore::instance().loadModule(path); }

void Fxhost_FreeModule(const char* path)
{
    if (path)
        FxHostCore::instance().freeModule(path);
}

void Fxhost_UnInit(void) { FxHostCore::instance().unInit(); }

uint32_t Fxhost_SetWatermarkImageNameParam(const char* module, KXCodecNameParamSetter setter, void* handle,
                                           const char* effect, const void* data, uint32_t size)
{
    if (!setter || !FxHostCore::instance().moduleProvides(module, effect))
        return 0;
    if (!effect)
        return setter(handle, nullptr, nullptr, 0);
    return setter(handle, effect, data, size);
}

int32_t Fxhost_ApplyEffect(const char* effect, void* params, uint32_t size, AVFrame* dst, const AVFrame* src)
{
    return FxHostCore::instance().applyEffect(effect, params, size, dst, src);
}

int32_t Fxhost_ApplyGroup(const FilterGroupParam* group, AVFrame* dst, const AVFrame* src)
{
    return FxHostCore::instance().applyGroup(group, dst, src);
}

bool Fxhost_HasEffect(const char* effect) { return FxHostCore::instance().hasEffect(effect); }

} // extern "C"
