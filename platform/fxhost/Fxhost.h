#pragma once
// The effect engine: loads effect modules (libFramefx and its kin) with dlopen,
// keeps a registry of their effects by name, and runs an effect over a picture
// with its rows split across a small thread pool, converting the picture with
// libswscale to the pixel format the effect asks for.
//
// Frames handed to Fxhost_ApplyEffect / Fxhost_ApplyGroup are ordinary FFmpeg
// frames (AVFrame::format is an AVPixelFormat of the FFmpeg we link); the
// module's own format numbers never leave the host.

#include <stdbool.h>
#include <stdint.h>

#include "Framefx.h"
#include "kxcodec.h"

#ifdef __cplusplus
extern "C" {
#endif

struct AVFrame;

#if defined(FXHOST_BUILDING_MODULE)
#define FXHOST_API __attribute__((visibility("default")))
#else
#define FXHOST_API
#endif

// Starts the worker threads. Safe to call twice.
FXHOST_API void Fxhost_Init(void);
// Loads an effect module by path (UTF-8) and registers its effects. True when
// the module is loaded, also when it already was.
FXHOST_API bool Fxhost_LoadModule(const char* path);
// Unregisters the module's effects and unloads it.
FXHOST_API void Fxhost_FreeModule(const char* path);
// Unloads every module and stops the worker threads.
FXHOST_API void Fxhost_UnInit(void);
// Hands a named effect and its parameter record to the engine's watermark slot
// through `setter`, after checking that `module` ("Framefx") is loaded and
// provides the effect. A null effect name switches the slot's effect off.
// Answers the setter's result, or 0 when nothing was handed over.
FXHOST_API uint32_t Fxhost_SetWatermarkImageNameParam(const char* module, KXCodecNameParamSetter setter, void* handle,
                                                      const char* effect, const void* data, uint32_t size);

// Runs a registered effect: dst receives src with the effect applied (dst may
// differ from src in size and format; it is converted). 0 on success, -1 for
// an unknown effect or a picture that cannot be converted.
FXHOST_API int32_t Fxhost_ApplyEffect(const char* effect, void* params, uint32_t size, struct AVFrame* dst,
                                      const struct AVFrame* src);
// Runs the steps of a transition in order. A step without an effect whose
// scales exceed 100 % enlarges the centre of the picture by them; other steps
// without an effect are skipped.
FXHOST_API int32_t Fxhost_ApplyGroup(const FilterGroupParam* group, struct AVFrame* dst, const struct AVFrame* src);
// True when a loaded module provides the effect.
FXHOST_API bool Fxhost_HasEffect(const char* effect);

typedef void (*FxhostInitFn)(void);
typedef bool (*FxhostLoadModuleFn)(const char* path);
typedef void (*FxhostFreeModuleFn)(const char* path);
typedef void (*FxhostUnInitFn)(void);
typedef uint32_t (*FxhostSetWatermarkImageNameParamFn)(const char* module, KXCodecNameParamSetter setter, void* handle,
                                                        const char* effect, const void* data, uint32_t size);

#ifdef __cplusplus
}
#endif
