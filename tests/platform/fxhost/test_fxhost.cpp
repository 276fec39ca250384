// The effect engine loading the built effect module and running its effects on FFmpeg frames.
#include <gtest/gtest.h>

#include "FxHostCore.h"
#include "FxPixelFormats.h"
#include "Fxhost.h"

#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

// Opens the effect module a second time, apart from the host, so tests can call its functions
// directly. The handle is declared first because members initialise in declaration order and each
// dlsym needs it. The loader counts references, so dlclose here gives back only this one.
struct Module {
    void* handle = dlopen(FRAMEFX_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    FramefxEffectProcessFn process = reinterpret_cast<FramefxEffectProcessFn>(dlsym(handle, "EffectProcess"));
    FramefxGetParamBufferFn getParams = reinterpret_cast<FramefxGetParamBufferFn>(dlsym(handle, "GetParamBuffer"));
    FramefxReleaseParamBufferFn release = reinterpret_cast<FramefxReleaseParamBufferFn>(dlsym(handle, "ReleaseParamBuffer"));
    FramefxGetFilterGroupParamFn getGroup = reinterpret_cast<FramefxGetFilterGroupParamFn>(dlsym(handle, "GetFilterGroupParam"));
    FramefxReleaseFilterGroupParamFn releaseGroup =
        reinterpret_cast<FramefxReleaseFilterGroupParamFn>(dlsym(handle, "ReleaseFilterGroupParam"));
    ~Module() { dlclose(handle); }
};

// Owns its AVFrame and frees it at scope end. It must not be copied, since both copies would free
// the same frame.
struct Frame {
    AVFrame* f;
    Frame(AVPixelFormat format, int w, int h) : f(fxhost::allocFrame(format, w, h)) {}
    ~Frame() { av_frame_free(&f); }
    // Fills each plane with noise that depends only on the seed, so equal seeds and layouts give
    // equal pictures. Row padding is written too, as the inner loop runs to linesize.
    void pattern(unsigned seed)
    {
        for (int p = 0; p < 4 && f->data[p]; ++p) {
            // Planes 1 and 2 of the planar frames used here have half the rows, rounded up: 23 for
            // a height of 46. Packed formats have no such planes.
            const int rows = (p == 1 || p == 2) && f->format != AV_PIX_FMT_BGRA && f->format != AV_PIX_FMT_RGB24
                                 ? (f->height + 1) / 2
                                 : f->height;
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < f->linesize[p]; ++x) {
                    seed = seed * 1103515245u + 12345u;
                    f->data[p][y * f->linesize[p] + x] = uint8_t((x * 3 + y * 7) ^ (seed >> 20));
                }
        }
    }
    // Gathers the picture bytes of the first plane without row padding, so frames with different
    // linesize compare equal. For YUV frames this covers luma only.
    std::vector<uint8_t> bytes(int bytesPerRow) const
    {
        std::vector<uint8_t> out;
        for (int y = 0; y < f->height; ++y)
            out.insert(out.end(), f->data[0] + y * f->linesize[0], f->data[0] + y * f->linesize[0] + bytesPerRow);
        return out;
    }
};

// The module member is built before SetUp and destroyed after TearDown, so its own reference keeps
// the library mapped while the host unloads.
class FxhostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Fxhost_Init();
        ASSERT_TRUE(Fxhost_LoadModule(FRAMEFX_MODULE_PATH));
    }
    void TearDown() override { Fxhost_UnInit(); }
    Module module;
};

// Holds the last call made to recordingSetter. The name is copied as text, while handle and data
// stay plain addresses to compare.
struct SetterCall {
    int calls = 0;
    void* handle = nullptr;
    std::string name;
    const void* data = nullptr;
    uint32_t size = 0;
} g_setter;

uint32_t recordingSetter(void* handle, const char* name, const void* data, uint32_t size)
{
    ++g_setter.calls;
    g_setter.handle = handle;
    g_setter.name = name ? name : "(null)";
    g_setter.data = data;
    g_setter.size = size;
    // A value other than 0 lets a test tell the setter's forwarded result from the host's refusal.
    return 7;
}

} // namespace

TEST_F(FxhostTest, RegistryFollowsModules)
{
    EXPECT_TRUE(Fxhost_HasEffect("Swirl"));
    EXPECT_TRUE(Fxhost_HasEffect("Tile Scale"));
    EXPECT_FALSE(Fxhost_HasEffect("Flip Roll Up"));
    EXPECT_FALSE(Fxhost_HasEffect(nullptr));
    EXPECT_TRUE(Fxhost_LoadModule(FRAMEFX_MODULE_PATH)) << "loading twice is fine";
    EXPECT_FALSE(Fxhost_LoadModule("/nonexistent/libMarkwipe.so"));
    EXPECT_FALSE(Fxhost_LoadModule(nullptr));
    EXPECT_FALSE(Fxhost_LoadModule("libm.so.6")) << "a library without the effect functions is refused";
    // The path was loaded in SetUp and again above, yet one free removes its effects: repeated
    // loads are not counted.
    Fxhost_FreeModule(FRAMEFX_MODULE_PATH);
    EXPECT_FALSE(Fxhost_HasEffect("Swirl"));
    Frame src(AV_PIX_FMT_BGRA, 8, 8), dst(AV_PIX_FMT_BGRA, 8, 8);
    EXPECT_EQ(Fxhost_ApplyEffect("Swirl", nullptr, 0, dst.f, src.f), -1);
    // Freeing an unknown path or null has to be harmless; there is no result to check.
    Fxhost_FreeModule("/not/loaded.so");
    Fxhost_FreeModule(nullptr);
}

TEST_F(FxhostTest, WatermarkSlotBinding)
{
    int handle = 0;
    const double record[4] = {};
    // The record is global, so it is cleared before calls are counted.
    g_setter = {};
    EXPECT_EQ(Fxhost_SetWatermarkImageNameParam("Framefx", recordingSetter, &handle, "Swirl", record, 56), 7u);
    EXPECT_EQ(g_setter.calls, 1);
    EXPECT_EQ(g_setter.handle, &handle);
    EXPECT_EQ(g_setter.name, "Swirl");
    EXPECT_EQ(g_setter.data, record);
    EXPECT_EQ(g_setter.size, 56u);
    // A null effect name skips the lookup and still reaches the setter, with null data and size 0.
    EXPECT_EQ(Fxhost_SetWatermarkImageNameParam("Framefx", recordingSetter, &handle, nullptr, nullptr, 0), 7u);
    EXPECT_EQ(g_setter.name, "(null)");
    EXPECT_EQ(g_setter.size, 0u);
    // Nothing is handed over for a module that is not loaded, an effect it lacks, or no setter.
    EXPECT_EQ(Fxhost_SetWatermarkImageNameParam("Markwipe", recordingSetter, &handle, "Swirl", record, 56), 0u);
    EXPECT_EQ(Fxhost_SetWatermarkImageNameParam("Framefx", recordingSetter, &handle, "Wipe", record, 56), 0u);
    EXPECT_EQ(Fxhost_SetWatermarkImageNameParam(nullptr, recordingSetter, &handle, "Swirl", record, 56), 0u);
    EXPECT_EQ(Fxhost_SetWatermarkImageNameParam("Framefx", nullptr, &handle, "Swirl", record, 56), 0u);
    // Still the two calls from above, so none of the four refusals reached the setter.
    EXPECT_EQ(g_setter.calls, 2);
}

TEST_F(FxhostTest, FormatsAreTranslatedAndConverted)
{
    // FFmpeg's own BGRA and RGB24 reach the module as its numbers: Comicbook reads blue, green, red.
    for (AVPixelFormat format : {AV_PIX_FMT_BGRA, AV_PIX_FMT_RGB24, AV_PIX_FMT_RGBA}) {
        Frame src(format, 6, 4), dst(format, 6, 4);
        // The channel values are the same in every format and only their byte positions move, so
        // one set of expected results serves all three.
        const int bpp = format == AV_PIX_FMT_RGB24 ? 3 : 4;
        const bool bgr = format == AV_PIX_FMT_BGRA;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                uint8_t* px = src.f->data[0] + y * src.f->linesize[0] + x * bpp;
                px[bgr ? 2 : 0] = 200; // red
                px[1] = 100;           // green
                px[bgr ? 0 : 2] = 50;  // blue
                // RGB24 has no alpha; a fourth byte would land on the next pixel's red.
                if (bpp == 4)
                    px[3] = 255;
            }
        ASSERT_EQ(Fxhost_ApplyEffect("Comicbook", nullptr, 0, dst.f, src.f), 0);
        const uint8_t* px = dst.f->data[0] + 2 * dst.f->linesize[0] + 3 * bpp;
        EXPECT_EQ(px[bgr ? 2 : 0], 255) << "red, format " << format;
        EXPECT_EQ(px[1], 156) << "green, format " << format;
        EXPECT_EQ(px[bgr ? 0 : 2], 78) << "blue, format " << format;
    }
    // The module numbers pixel formats its own way, and -1 means it has no counterpart for the
    // FFmpeg format.
    EXPECT_EQ(fxhost::moduleFormatOf(AV_PIX_FMT_BGRA), 30);
    EXPECT_EQ(fxhost::moduleFormatOf(AV_PIX_FMT_YUVA420P), 35);
    EXPECT_EQ(fxhost::ffmpegFormatOf(28), AV_PIX_FMT_RGBA);
    EXPECT_EQ(fxhost::ffmpegFormatOf(296), AV_PIX_FMT_RGB0);
    EXPECT_EQ(fxhost::moduleFormatOf(AV_PIX_FMT_NV12), -1);
}

// Runs each effect through the host and then by one direct module call over all 46 rows. Any seam
// or missing row in the host's luma or packed output shows as a byte difference.
TEST_F(FxhostTest, PoolBandsMatchOneCall)
{
    struct Case {
        const char* effect;
        AVPixelFormat format;
        int moduleFormat;
    };
    for (const Case& c : {Case{"Swirl", AV_PIX_FMT_BGRA, 30}, Case{"Ripple", AV_PIX_FMT_BGRA, 30},
                          Case{"Zoom Blur", AV_PIX_FMT_YUV420P, 0}, Case{"Emboss", AV_PIX_FMT_RGB24, 2},
                          Case{"Tile Scale", AV_PIX_FMT_BGRA, 30}, Case{"Vignette", AV_PIX_FMT_YUV420P, 0}}) {
        Frame src(c.format, 64, 46), viaHost(c.format, 64, 46), direct(c.format, 64, 46);
        src.pattern(11);
        void* params = nullptr;
        int32_t size = 0;
        module.getParams(c.effect, 6500, &params, &size);
        ASSERT_EQ(Fxhost_ApplyEffect(c.effect, params, uint32_t(size), viaHost.f, src.f), 0) << c.effect;
        module.release(params);
        params = nullptr;
        // Fetched afresh, so the direct run does not depend on what the first run did to its
        // parameters.
        module.getParams(c.effect, 6500, &params, &size);
        // These shallow copies share the pixel buffers, so output lands in direct while the real
        // frames keep their FFmpeg format. They must not be freed themselves.
        AVFrame s = *src.f, d = *direct.f;
        s.format = d.format = c.moduleFormat;
        EXPECT_EQ(module.process(&d, &s, c.effect, params, size, 0, 46), 0);
        module.release(params);
        // Bytes in a 64 pixel row: 64 x 4 = 256 for BGRA, 64 x 3 = 192 for RGB24, and 64 for luma.
        const int row = c.format == AV_PIX_FMT_BGRA ? 256 : (c.format == AV_PIX_FMT_RGB24 ? 192 : 64);
        EXPECT_EQ(viaHost.bytes(row), direct.bytes(row)) << c.effect;
    }
}

TEST_F(FxhostTest, PlainPictureWhereTheEffectWritesNothing)
{
    Frame src(AV_PIX_FMT_BGRA, 10, 6), dst(AV_PIX_FMT_BGRA, 10, 6);
    src.pattern(5);
    // A different seed makes sure the match below comes from the call, not from what dst already
    // held.
    dst.pattern(99);
    EXPECT_EQ(Fxhost_ApplyEffect("Stretch", nullptr, 0, dst.f, src.f), 0);
    EXPECT_EQ(dst.bytes(40), src.bytes(40));
    EXPECT_EQ(Fxhost_ApplyEffect("No Effect", nullptr, 0, dst.f, src.f), -1);

    // Another size: the result is scaled into the destination.
    Frame big(AV_PIX_FMT_YUV420P, 20, 12);
    // Both size and pixel format differ from the source here; only the return code is checked.
    EXPECT_EQ(Fxhost_ApplyEffect("Swirl", nullptr, 0, big.f, src.f), 0);
}

TEST_F(FxhostTest, GroupsRunTheirStepsInOrder)
{
    FilterGroupParam* group = nullptr;
    module.getGroup("Flip Roll Down", 1500, &group);
    ASSERT_TRUE(group);
    Frame src(AV_PIX_FMT_BGRA, 32, 24), viaGroup(AV_PIX_FMT_BGRA, 32, 24), step1(AV_PIX_FMT_BGRA, 32, 24),
        step2(AV_PIX_FMT_BGRA, 32, 24);
    src.pattern(3);
    ASSERT_EQ(Fxhost_ApplyGroup(group, viaGroup.f, src.f), 0);
    // Repeats the group by hand: the second effect reads the first one's output, and 32 and 40 are
    // the byte sizes of their parameters.
    ASSERT_EQ(Fxhost_ApplyEffect(group->items[0].effectName, group->items[0].params, 32, step1.f, src.f), 0);
    ASSERT_EQ(Fxhost_ApplyEffect(group->items[1].effectName, group->items[1].params, 40, step2.f, step1.f), 0);
    EXPECT_EQ(viaGroup.bytes(128), step2.bytes(128));
    // Rules out a group that merely copies the source.
    EXPECT_NE(viaGroup.bytes(128), src.bytes(128));
    module.releaseGroup(group);

    // An empty group passes the picture through.
    Frame plain(AV_PIX_FMT_BGRA, 32, 24);
    EXPECT_EQ(Fxhost_ApplyGroup(nullptr, plain.f, src.f), 0);
    EXPECT_EQ(plain.bytes(128), src.bytes(128));
}

// Each band is a start row and a row count. Starts must be even because in 4:2:0 pictures two luma
// rows share one chroma row. With height 3 that allows at most starts 0 and 2, so small frames get
// fewer than four bands.
TEST(FxhostBands, EvenEdgesCoverTheFrame)
{
    using fxhost::FxHostCore;
    for (int h : {1, 2, 3, 7, 46, 1080, 1081}) {
        const auto bands = FxHostCore::bandsOf(h, 4);
        int next = 0;
        for (const auto& b : bands) {
            EXPECT_EQ(b.first, next) << h;
            EXPECT_EQ(b.first % 2, 0) << h;
            EXPECT_GT(b.second, 0) << h;
            next = b.first + b.second;
        }
        EXPECT_EQ(next, h);
    }
    // The loop would also accept one band for the whole frame, so the split itself is checked
    // here.
    EXPECT_EQ(FxHostCore::bandsOf(1080, 4).size(), 4u);
}

TEST_F(FxhostTest, ScaleStepEnlargesTheCentre)
{
    // 16 x 16: a black border of 4 pixels around a white centre; 200 % leaves only white.
    Frame src(AV_PIX_FMT_BGRA, 16, 16), dst(AV_PIX_FMT_BGRA, 16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const uint8_t v = (x >= 4 && x < 12 && y >= 4 && y < 12) ? 255 : 0;
            std::memset(src.f->data[0] + y * src.f->linesize[0] + x * 4, v, 4);
        }
    FilterGroupItem step{};
    // At 200 % the 16 pixel output shows 16 / 2 = 8 source pixels per axis, columns and rows 4 to
    // 11, which is exactly the white square.
    step.scaleX = step.scaleY = 200;
    // The group only points at step, so changing step later changes what the next call does. Both
    // live on the stack and are not released through the module.
    FilterGroupParam group{nullptr, 1, &step};
    ASSERT_EQ(Fxhost_ApplyGroup(&group, dst.f, src.f), 0);
    EXPECT_EQ(dst.bytes(64), std::vector<uint8_t>(16 * 64, 255));

    // 100 % is the plain picture.
    step.scaleX = step.scaleY = 100;
    ASSERT_EQ(Fxhost_ApplyGroup(&group, dst.f, src.f), 0);
    EXPECT_EQ(dst.bytes(64), src.bytes(64));
}
