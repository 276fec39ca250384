#pragma once
// The exported interface of libFramefx: plain C functions under undecorated
// names, found by name after the library is loaded. Frames are FFmpeg AVFrame
// records whose `format` holds this library's own pixel-format numbers
// (FramefxFormat), never the numbers of the FFmpeg release it runs beside.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct AVFrame;

// Pixel formats the effects read, by the numbers the effect host writes into AVFrame::format.
enum FramefxFormat {
    FRAMEFX_FMT_YUV420P = 0,    // planar Y, U, V; chroma planes are half size rounded up
    FRAMEFX_FMT_RGB24 = 2,      // packed R, G, B
    FRAMEFX_FMT_BGR24 = 3,      // packed B, G, R
    FRAMEFX_FMT_RGBA = 28,      // packed R, G, B, A
    FRAMEFX_FMT_BGRA = 30,      // packed B, G, R, A
    FRAMEFX_FMT_YUVA420P = 35,  // planar 4:2:0 with a full-size alpha plane 3
    FRAMEFX_FMT_RGB0 = 296,     // packed R, G, B, pad
    FRAMEFX_FMT_BGR0 = 298      // packed B, G, R, pad
};

// One step of a transition. The values after `paramSize` are read by the
// effect host only.
typedef struct FilterGroupItem {
    char* effectName;   // owned copy; null in a step without an effect
    void* params;       // FilterParams record, one reference owned by the group
    int32_t paramSize;
    double value0;
    int32_t scaleX;     // percent
    int32_t scaleY;     // percent
    int32_t scale3;     // percent
    int32_t value1;
    double progress;    // 0..1
    int32_t value2;
    int32_t value3;
    int32_t percent4;
    int32_t percent5;
} FilterGroupItem;

typedef struct FilterGroupParam {
    char* name;               // owned copy of the transition name
    int32_t count;            // steps in use
    FilterGroupItem* items;   // owned array
} FilterGroupParam;

typedef const char** (*FramefxKXGetInfoFn)(void);
typedef int32_t (*FramefxCheckFormatFn)(const char* effect, int32_t format);
typedef int32_t (*FramefxEffectProcessFn)(struct AVFrame* dst, struct AVFrame* src, const char* effect,
                                          void* params, int32_t paramSize, int32_t firstRow, int32_t rowCount);
typedef void (*FramefxGetParamBufferFn)(const char* effect, int32_t strength, void** params, int32_t* size);
typedef int32_t (*FramefxReleaseParamBufferFn)(void* params);
typedef void* (*FramefxReferenceParamBufferFn)(void* params);
typedef void* (*FramefxCloneParamBufferFn)(void* params);
typedef void (*FramefxGetFilterGroupParamFn)(const char* transition, int32_t progress, FilterGroupParam** group);
typedef void (*FramefxReleaseFilterGroupParamFn)(FilterGroupParam* group);

#if defined(FRAMEFX_BUILDING)
#define FRAMEFX_API __attribute__((visibility("default")))
#else
#define FRAMEFX_API
#endif

// Null-terminated table of the sixteen effect names; static, never freed.
FRAMEFX_API const char** KXGetInfo(void);
// The pixel format to hand the named effect when frames come in `format`; -1 for an unknown name.
FRAMEFX_API int32_t CheckFormat(const char* effect, int32_t format);
// Runs the effect over rows [firstRow, firstRow + rowCount) of src into the same rows of dst.
// 0 when an effect ran (or was asked to do nothing), -1 for "Stretch" and unknown names.
FRAMEFX_API int32_t EffectProcess(struct AVFrame* dst, struct AVFrame* src, const char* effect, void* params,
                                  int32_t paramSize, int32_t firstRow, int32_t rowCount);
// Creates, or resets in place, the record of an effect from a strength 0..10000.
FRAMEFX_API void GetParamBuffer(const char* effect, int32_t strength, void** params, int32_t* size);
FRAMEFX_API int32_t ReleaseParamBuffer(void* params);
FRAMEFX_API void* ReferenceParamBuffer(void* params);
FRAMEFX_API void* CloneParamBuffer(void* params);
// Builds or updates a transition's group for a progress 0..10000.
FRAMEFX_API void GetFilterGroupParam(const char* transition, int32_t progress, FilterGroupParam** group);
FRAMEFX_API void ReleaseFilterGroupParam(FilterGroupParam* group);

#ifdef __cplusplus
}
#endif
