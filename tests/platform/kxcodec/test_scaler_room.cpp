// swscale converts whole blocks of pixels and writes past the end of a row whose
// width is not a multiple of its block (600 pixels: 32 bytes). A picture buffer
// with no room after its last row had the heap's next block overwritten, and
// History aborted a while after it showed such a recording. The heap is not
// checked on free by default, nor by AddressSanitizer (the scaler's own code is
// not instrumented), so a child process runs the engine's picture paths under
// glibc's checking allocator, which aborts at the free of a block that was
// written past its end.
#include "KxTestMedia.h"
#include "ZvTestSupport.h"
#include "kx_picture.h"
#include "kxcodec.h"
#include "kxcodec_testing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kUnderSanitizer = true;
#else
constexpr bool kUnderSanitizer = false;
#endif

uint32_t countPicture(void* user, void*) {
    ++*static_cast<std::atomic<int>*>(user);
    return 1;
}

bool waitForCount(const std::atomic<int>& n, int atLeast) {
    QElapsedTimer t;
    t.start();
    while (n.load() < atLeast) {
        if (t.elapsed() > 20000) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The conversions themselves, on decoded-picture shapes of awkward widths.
int convertShapes() {
    int done = 0;
    const AVPixelFormat formats[] = {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_NV12, AV_PIX_FMT_YUV444P,
                                     AV_PIX_FMT_BGRA};
    const std::pair<int, int> sizes[] = {{600, 400}, {602, 338}, {616, 346}, {1366, 768}, {1918, 1080}};
    for (AVPixelFormat fmt : formats)
        for (auto [w, h] : sizes) {
            AVFrame* f = av_frame_alloc();
            f->format = fmt;
            f->width = w;
            f->height = h;
            EXPECT_GE(av_frame_get_buffer(f, 0), 0);
            for (int i = 0; i < 4 && f->buf[i]; ++i) std::memset(f->buf[i]->data, 0x80, f->buf[i]->size);
            const kx::Picture own = kx::toBgra(f, 0, 0);
            EXPECT_EQ(own.width, w);
            const kx::Picture half = kx::scaled(own, w / 2 + 1, h / 2 + 1);
            EXPECT_EQ(half.width, w / 2 + 1);
            av_frame_free(&f);
            ++done;
        }
    return done;
}

const std::pair<int, int> kClipSizes[] = {{600, 400}, {602, 338}};

QString clipOf(int w, int h) {
    return zvtest::media(QString("room-%1x%2.mp4").arg(w).arg(h),
                         {"-f", "lavfi", "-i", QString("testsrc2=size=%1x%2:rate=25").arg(w).arg(h), "-t", "0.4", "-c:v",
                          "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
}

// The player's pictures at the file's own size (one conversion straight into
// the open-size picture), the source pictures, and the view's picture at a
// width whose rows have no padding; the probe's thumbnails at the own size.
int playShapes() {
    int done = 0;
    for (auto [w, h] : kClipSizes) {
        const QString clip = clipOf(w, h);
        EXPECT_FALSE(clip.isEmpty());
        for (int view : {0, 640}) {
            KXCodecPlayerHandle p = KXCodec_PlayerCreate(-3);
            std::atomic<int> processed{0}, original{0};
            KXCodec_PlayerSetVideoFrameHandle(p, countPicture, &processed);
            if (!view) KXCodec_PlayerSetOriginalVideoFrameHandle(p, countPicture, &original);
            EXPECT_EQ(KXCodec_PlayerOpenFile(p, clip.toUtf8().constData(), uint32_t(w), uint32_t(h), 0, 0), 1);
            if (view) KXCodec_PlayerSetOutputSize(p, view, view * h / w);
            KXCodec_PlayerShowVideoFrame(p);
            EXPECT_TRUE(waitForCount(processed, 1));
            KXCodec_PlayerPlay(p);
            // One played picture at least: a starved player drops late ones.
            EXPECT_TRUE(waitForCount(processed, 2));
            unsigned char* shot = KXCodec_PlayerCaptureVideoImage(p, 0, 0, 0);
            EXPECT_NE(shot, nullptr);
            KXCodec_PlayerFreeVideoImage(p, shot);
            KXCodec_PlayerRelease(p);
            ++done;
        }
        KXCodecInfoHandle info = KXCodec_InfoCreate(-1);
        EXPECT_EQ(KXCodec_InfoOpen(info, clip.toUtf8().constData()), 1);
        unsigned char* thumb = KXCodec_InfoGetVideoImage(info, 0, 1, 0, 0, 32);
        EXPECT_NE(thumb, nullptr);
        KXCodec_InfoFreeVideoImage(info, thumb);
        KXCodec_InfoRelease(info);
        ++done;
    }
    return done;
}

}  // namespace

TEST(ScalerRoom, PicturesOfAwkwardWidthsStayInsideTheirBuffers) {
    KX_REQUIRE_FFMPEG();
    if (qEnvironmentVariableIsSet("ZV_SCALER_ROOM_CHILD")) {
        kxcodec_testing::setNoSoundOutput(true);
        const int converted = convertShapes();
        const int played = playShapes();
        kxcodec_testing::setNoSoundOutput(false);
        std::printf("pictures checked: %d conversions, %d players and probes\n", converted, played);
        return;
    }
    // Made here: the child must not start programs (the checking allocator's
    // lock is not reset in a child of fork).
    for (auto [w, h] : kClipSizes) ASSERT_FALSE(clipOf(w, h).isEmpty());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZV_SCALER_ROOM_CHILD", "1");
    // The checking allocator cannot stand beside a sanitizer's own.
    if (!kUnderSanitizer) {
        env.insert("LD_PRELOAD", "libc_malloc_debug.so.0");
        env.insert("GLIBC_TUNABLES", "glibc.malloc.check=3");
    }
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ScalerRoom.*"});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput() + child.readAllStandardError());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << qPrintable(out);
    EXPECT_EQ(child.exitCode(), 0) << qPrintable(out);
    EXPECT_TRUE(out.contains("pictures checked: 25 conversions, 6 players and probes")) << qPrintable(out);
}
