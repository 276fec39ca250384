// Process settings, colour helpers, pictures, image buffers, level-block accessors
// and the crop calculator.
#include "kx_objects.h"

namespace kx {
// Keeps the process-wide settings in file-level variables, set through the kxreal Util calls and
// read back by openAborted, threadCount and workDir. Numbers polled on their own are atomics,
// while the work folder and the parameter list share one mutex. The colour, BMP and block helpers
// hold no state: they work on the caller's memory and answer null or 0 for a null pointer.
// Pictures and crop results are heap objects handed out as handles, to be given back through their
// own release call.
void setConverterLimit(int max);  // kx_converter_job.cpp
}

#include <QDir>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <malloc.h>
#include <sys/stat.h>

extern "C" {
#include <libavutil/log.h>
}

namespace kx {

namespace {

// A count, not a flag: two aborts set at once need two clears before openAborted is false again.
std::atomic<int> gAbortOpen{0};
// 0 means no count was set, and threadCount passes that 0 on.
std::atomic<int> gThreads{0};
// Guards gWorkDir and gGlobalParams, which cannot be replaced in one atomic step.
std::mutex gSettingsMutex;
std::string gWorkDir;
std::vector<int32_t> gGlobalParams;
int gOptions[8] = {};

// The crop rectangle in whole source pixels, worked out once by CropCalcCreate and just read
// afterwards.
struct CropCalcRec : Object {
    CropCalcRec() : Object(FamCropCalc) {}
    int32_t left = 0, top = 0, width = 0, height = 0;
};

// Put together byte by byte, so p + off needs no alignment and the host's byte order does not
// matter. The caller must have four readable bytes there.
uint32_t le32(const void* p, int off) {
    const auto* b = static_cast<const uint8_t*>(p) + off;
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}
void put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
void put32(uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i)); }

// The constructor of the global object runs while the program or library loads, so FFmpeg's log
// level is taken from logLevel() once, at that moment.
struct FfmpegLogSetup {
    FfmpegLogSetup() { av_log_set_level(logLevel() >= 2 ? AV_LOG_INFO : AV_LOG_ERROR); }
} gFfmpegLogSetup;


}  // namespace

bool openAborted() { return gAbortOpen.load() > 0; }

// Has the shape of FFmpeg's interrupt callback, where a nonzero answer makes a blocking call give
// up. The process-wide count is asked first; extraFlag adds a stop for one user and must be null
// or point to a std::atomic<bool>.
int interruptCallback(void* extraFlag) {
    if (openAborted()) return 1;
    auto* own = static_cast<std::atomic<bool>*>(extraFlag);
    return own && own->load() ? 1 : 0;
}

void releaseFreedMemory() {
    // The coders' picture-sized blocks are freed into the C library's arenas,
    // which keep them (its threshold for mapping blocks of their own rises to
    // 32 MB after the first one is freed): without this the process grows
    // with every recording and playback.
    malloc_trim(0);
}

// Never more coder threads than the CPUs this process may run on (taskset,
// cgroup pinning): more only cost each encoder its own picture buffers.
int threadCount() {
    // With 16 set and 4 usable CPUs the answer is 4; with nothing set it is 0, not the CPU count.
    const int set = gThreads.load();
    return set > 0 ? std::min(set, usableCpuCount()) : 0;
}

std::string workDir() {
    // The string is copied under the lock, so the caller's copy stays valid when UtilSetWorkDir
    // replaces the folder meanwhile.
    std::lock_guard<std::mutex> lock(gSettingsMutex);
    return gWorkDir.empty() ? QDir::tempPath().toStdString() : gWorkDir;
}

// Builds a complete 32-bit BMP file in one malloc block, which the caller must release with free.
// Null comes back for a missing or empty picture, one too large, or no memory.
unsigned char* makeBmp(const uint8_t* bgra, int stride, int width, int height) {
    if (!bgra || width <= 0 || height <= 0) return nullptr;
    // Widened before multiplying: even the largest int width and height give a product that fits
    // 64 bits, so the limit below sees the true size.
    const uint64_t pixelBytes = uint64_t(width) * height * 4;
    if (pixelBytes > 0x7FFFFFFFull - 54) return nullptr;
    auto* out = static_cast<uint8_t*>(std::malloc(54 + pixelBytes));
    if (!out) return nullptr;
    std::memset(out, 0, 54);
    out[0] = 'B';
    out[1] = 'M';
    put32(out + 2, uint32_t(54 + pixelBytes));
    // The pixels start after the 14-byte file header and the 40-byte info header. Fields not
    // written here, such as the compression, stay 0 from the memset.
    put32(out + 10, 54);
    put32(out + 14, 40);
    put32(out + 18, uint32_t(width));
    // A positive height tells readers that the bottom row comes first, which is why the loop below
    // turns the rows over.
    put32(out + 22, uint32_t(height));
    put16(out + 26, 1);
    put16(out + 28, 32);
    put32(out + 34, uint32_t(pixelBytes));
    put32(out + 38, 2835);
    put32(out + 42, 2835);
    for (int y = 0; y < height; ++y) {
        // With a height of 3, output row 0 is source row 2. Output rows need no padding, as four
        // bytes a pixel already end on the required multiple of four.
        const uint8_t* src = bgra + int64_t(height - 1 - y) * stride;
        uint8_t* dst = out + 54 + int64_t(y) * width * 4;
        std::memcpy(dst, src, size_t(width) * 4);
        // Alpha is made opaque whatever the source held there.
        for (int x = 0; x < width; ++x) dst[x * 4 + 3] = 255;
    }
    return out;
}

// Copies the bytes, so the caller may free its own at once. Size 0 is allowed even with null data.
// The data pointer leads into storage, which must therefore not be resized while the picture
// lives.
PictureRec* newPicture(const void* data, int32_t size) {
    if (size < 0 || (size > 0 && !data)) return nullptr;
    auto* p = new PictureRec;
    p->tag = FamPicture;
    p->storage.assign(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + size);
    p->data = p->storage.data();
    p->size = size;
    return p;
}

PictureRec* asPicture(void* h) {
    auto* p = static_cast<PictureRec*>(h);
    return p && p->tag == FamPicture ? p : nullptr;
}

void freePicture(PictureRec* p) {
    if (!p) return;
    p->tag = 0;
    delete p;
}

}  // namespace kx

using namespace kx;

// ---- Util ----
int kxreal::UtilSetThreadCount(int count) {
    gThreads.store(count > 0 ? count : 0);
    return 1;
}
int kxreal::UtilEnableOption(int option, int on) {
    if (option >= 0 && option < 8) gOptions[option] = on;
    return 1;
}
int kxreal::UtilSetOptionA(int a, int b) { return 1; }
int kxreal::UtilSetOptionB(int value) { return 1; }
int kxreal::UtilSetOptionC(int value) { return 1; }
int kxreal::UtilSetWorkDir(const char* utf8Dir) {
    std::lock_guard<std::mutex> lock(gSettingsMutex);
    // Null or an empty string goes back to the system's temporary folder; any other folder is
    // created at once, with its missing parents.
    gWorkDir = utf8Dir ? utf8Dir : "";
    if (!gWorkDir.empty()) QDir().mkpath(QString::fromUtf8(gWorkDir.c_str()));
    return 1;
}
int kxreal::UtilSetGlobalParams(const int32_t* params, int count) {
    std::lock_guard<std::mutex> lock(gSettingsMutex);
    gGlobalParams.clear();
    if (params && count > 0) gGlobalParams.assign(params, params + count);
    return 1;
}
int kxreal::UtilSetAbortOpen(int abort) {
    if (abort) {
        gAbortOpen.fetch_add(1);
    } else {
        int v = gAbortOpen.load();
        // Takes one off without going below 0, so a surplus clear cannot swallow a later abort. A
        // failed exchange reloads v, and the test for 0 is made again.
        while (v > 0 && !gAbortOpen.compare_exchange_weak(v, v - 1)) {
        }
    }
    return 1;
}
int kxreal::UtilSetMaxConverters(int max) {
    kx::setConverterLimit(max);
    return 1;
}

// Any matrix other than KX_MATRIX_BT709 gets the BT.601 weights, and alpha is ignored. Pure red in
// BT.709 limited range gives Y 63, U 102, V 240.
uint32_t kxreal::UtilColorToYuv(uint32_t argb, int matrix, int fullRange) {
    const double r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    const double kr = matrix == KX_MATRIX_BT709 ? 0.2126 : 0.299;
    const double kb = matrix == KX_MATRIX_BT709 ? 0.0722 : 0.114;
    const double yp = kr * r + (1 - kr - kb) * g + kb * b;
    double y, u, v;
    if (fullRange) {
        y = yp;
        // 255 * (1 - kb) is the largest b - yp can be, so pure blue comes to about 255.5; the
        // clamp in c keeps the rounded value within a byte.
        u = 128 + 127.5 * (b - yp) / (255 * (1 - kb));
        v = 128 + 127.5 * (r - yp) / (255 * (1 - kr));
    } else {
        y = 16 + 219 * yp / 255;
        u = 128 + 112 * (b - yp) / (255 * (1 - kb));
        v = 128 + 112 * (r - yp) / (255 * (1 - kr));
    }
    auto c = [](double x) { return uint32_t(std::clamp(std::lround(x), 0L, 255L)); };
    return c(y) << 16 | c(u) << 8 | c(v);
}

// ---- Yuv ----
uint8_t kxreal::YuvGetY(uint32_t yuv) { return (yuv >> 16) & 0xFF; }
uint8_t kxreal::YuvGetU(uint32_t yuv) { return (yuv >> 8) & 0xFF; }
uint8_t kxreal::YuvGetV(uint32_t yuv) { return yuv & 0xFF; }

// ---- Picture ----
KXCodecPicture kxreal::PictureCreate(const void* data, int32_t size) { return newPicture(data, size); }
const unsigned char* kxreal::PictureGetData(KXCodecPicture picture) {
    auto* p = asPicture(picture);
    return p ? p->data : nullptr;
}
int32_t kxreal::PictureGetSize(KXCodecPicture picture) {
    auto* p = asPicture(picture);
    return p ? p->size : 0;
}
void kxreal::PictureRelease(KXCodecPicture picture) { freePicture(asPicture(picture)); }

// ---- Image buffers ----
uint32_t kxreal::ImageGetDataOffset(const void* image) { return image ? le32(image, 10) : 0; }
int32_t kxreal::ImageGetWidth(const void* image) { return image ? int32_t(le32(image, 18)) : 0; }
// BMP marks rows stored top first by a negative height, so the sign is dropped.
int32_t kxreal::ImageGetHeight(const void* image) { return image ? std::abs(int32_t(le32(image, 22))) : 0; }

// ---- Level blocks ----
uint32_t kxreal::WaveDataGetOffset(const KXCodecWaveData* block) { return block ? le32(block, 0) : 0; }
uint32_t kxreal::WaveDataGetChannels(const KXCodecWaveData* block) { return block ? le32(block, 8) : 0; }
uint32_t kxreal::WaveDataGetCount(const KXCodecWaveData* block) { return block ? le32(block, 12) : 0; }

// ---- Crop calculator ----
KXCodecCropCalc kxreal::CropCalcCreate(int32_t width, int32_t height, double left, double top, double cropWidth,
                                       double cropHeight) {
    if (width <= 0 || height <= 0) return nullptr;
    // Rounds to the nearest even number: 6.9 gives 6, 7 gives 8. Infinities and NaN become 0, and
    // the clamp keeps the cast within int32_t.
    auto even = [](double v) {
        if (!std::isfinite(v)) v = 0;
        v = std::clamp(v, -1e9, 1e9);
        return int32_t(2 * std::floor(v / 2 + 0.5));
    };
    auto* c = new CropCalcRec;
    // Leaves at least two pixels right of and below the corner where the picture has them.
    const int32_t maxL = std::max(0, width - 2), maxT = std::max(0, height - 2);
    c->left = std::clamp(even(left * width), 0, maxL);
    c->top = std::clamp(even(top * height), 0, maxT);
    // Cut to what remains beside left: in a width of 1920, left 0.5 and cropWidth 0.75 give 960
    // and 1440, and the latter becomes 960. The lower bound falls below 2 where less remains, so
    // the clamp's bounds stay in order.
    c->width = std::clamp(even(cropWidth * width), std::min(2, width - c->left), width - c->left);
    c->height = std::clamp(even(cropHeight * height), std::min(2, height - c->top), height - c->top);
    return c;
}
int32_t kxreal::CropCalcGetWidth(KXCodecCropCalc c) {
    auto* r = as<CropCalcRec>(c, FamCropCalc);
    return r ? r->width : 0;
}
int32_t kxreal::CropCalcGetHeight(KXCodecCropCalc c) {
    auto* r = as<CropCalcRec>(c, FamCropCalc);
    return r ? r->height : 0;
}
int32_t kxreal::CropCalcGetValue(KXCodecCropCalc c) {
    auto* r = as<CropCalcRec>(c, FamCropCalc);
    return r ? r->left : 0;
}
int32_t kxreal::CropCalcMapPoint(KXCodecCropCalc c) {
    auto* r = as<CropCalcRec>(c, FamCropCalc);
    return r ? r->top : 0;
}
void kxreal::CropCalcRelease(KXCodecCropCalc c) { delete as<CropCalcRec>(c, FamCropCalc); }
