// kxtool: runs engine calls from the command line so that results can be checked
// with outside tools (ffprobe, identify, cmp, pactl).
#include "kxcodec.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: kxtool probe FILE\n"
                 "       kxtool thumb FILE OUT.bmp [--at SECONDS] [--size WxH] [--exact]\n"
                 "       kxtool cipher --key N IN OUT\n"
                 "       kxtool decipher --key N IN OUT\n"
                 "       kxtool devices\n");
    return 2;
}

const char* orEmpty(const char* s) { return s ? s : ""; }

int probe(const char* path) {
    KXCodecInfoHandle h = KXCodec_InfoCreate(-1);
    if (KXCodec_InfoOpen(h, path) != 1) {
        std::fprintf(stderr, "Error: cannot open %s\n", path);
        KXCodec_InfoRelease(h);
        return 1;
    }
    std::printf("format=%s\n", KXCodec_InfoGetFormatName(h));
    std::printf("duration_us=%" PRIu64 "\n", KXCodec_InfoGetDuration(h));
    std::printf("programs=%d\n", KXCodec_InfoGetProgrCount(h));
    std::printf("video_streams=%d\naudio_streams=%d\nsubtitle_streams=%d\n", KXCodec_InfoGetVideoCount(h),
                KXCodec_InfoGetAudioCount(h), KXCodec_InfoGetSubtlCount(h));
    if (KXCodec_InfoHasVideo(h)) {
        std::printf("width=%d\nheight=%d\n", KXCodec_InfoGetVideoWidth(h), KXCodec_InfoGetVideoHeight(h));
        std::printf("aspect=%d:%d\n", KXCodec_InfoGetVideoAspectRatioX(h), KXCodec_InfoGetVideoAspectRatioY(h));
        std::printf("frame_rate=%u/%u\n", KXCodec_InfoGetVideoFrameRateNum(h), KXCodec_InfoGetVideoFrameRateDen(h));
        std::printf("video_codec=%d\nvideo_codec_name=%s\n", KXCodec_InfoGetVideoCodec(h), KXCodec_InfoGetVideoCodecName(h));
        std::printf("video_bit_rate=%u\nrotation=%d\n", KXCodec_InfoGetVideoBitrate(h), KXCodec_InfoGetVideoRotation(h));
    }
    if (KXCodec_InfoHasAudio(h)) {
        std::printf("audio_codec=%d\naudio_codec_name=%s\n", KXCodec_InfoGetAudioCodec(h), KXCodec_InfoGetAudioCodecName(h));
        std::printf("sample_rate=%u\nchannels=%u\naudio_bit_rate=%u\n", KXCodec_InfoGetAudioSampleRate(h),
                    KXCodec_InfoGetAudioChannels(h), KXCodec_InfoGetAudioBitrate(h));
    }
    static const char* const keys[] = {"title", "artist", "album_artist", "composer", "album", "genre", "disc",
                                       "track", "year", "date", "grouping", "comment", "copyright", "major_brand"};
    for (const char* k : keys)
        if (const char* v = KXCodec_InfoGetMetaData(h, k)) std::printf("tag:%s=%s\n", k, v);
    if (KXCodecPicture cover = (KXCodecPicture)KXCodec_InfoGetMetaData(h, "cover_image"))
        std::printf("cover_bytes=%d\n", KXCodec_PictureGetSize(cover));
    const int chapters = KXCodec_InfoGetChapterCount(h);
    std::printf("chapters=%d\n", chapters);
    for (int i = 0; i < chapters; ++i)
        std::printf("chapter:%d start_us=%" PRIu64 " duration_us=%" PRIu64 " title=%s\n", i,
                    KXCodec_InfoGetChapterStartTime(h, uint32_t(i)), KXCodec_InfoGetChapterDuration(h, uint32_t(i)),
                    orEmpty(KXCodec_InfoGetChapterTitle(h, uint32_t(i))));
    KXCodec_InfoClose(h);
    KXCodec_InfoRelease(h);
    return 0;
}

bool writeFile(const char* path, const unsigned char* data, size_t size) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

int thumb(int argc, char** argv) {
    if (argc < 2) return usage();
    double at = 0;
    unsigned w = 0, hgt = 0;
    unsigned mode = 1;
    for (int i = 2; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--at") && i + 1 < argc) at = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--size") && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%ux%u", &w, &hgt) != 2) return usage();
        } else if (!std::strcmp(argv[i], "--exact")) mode = 0;
        else return usage();
    }
    KXCodecInfoHandle h = KXCodec_InfoCreate(-1);
    if (KXCodec_InfoOpen(h, argv[0]) != 1) {
        std::fprintf(stderr, "Error: cannot open %s\n", argv[0]);
        KXCodec_InfoRelease(h);
        return 1;
    }
    unsigned char* bmp = KXCodec_InfoGetVideoImage(h, uint64_t(at * 1e6), mode, w, hgt, 0);
    int rc = 1;
    if (!bmp) {
        std::fprintf(stderr, "Error: no picture\n");
    } else {
        const uint32_t size = uint32_t(bmp[2]) | uint32_t(bmp[3]) << 8 | uint32_t(bmp[4]) << 16 | uint32_t(bmp[5]) << 24;
        if (writeFile(argv[1], bmp, size)) {
            std::printf("%dx%d %u bytes\n", KXCodec_ImageGetWidth(bmp), KXCodec_ImageGetHeight(bmp), size);
            rc = 0;
        } else {
            std::fprintf(stderr, "Error: cannot write %s\n", argv[1]);
        }
        KXCodec_InfoFreeVideoImage(h, bmp);
    }
    KXCodec_InfoClose(h);
    KXCodec_InfoRelease(h);
    return rc;
}

// Copies IN to OUT through engine streams; the key sits on the writing or the reading side.
int cipher(int argc, char** argv, bool encipher) {
    if (argc != 4 || std::strcmp(argv[0], "--key") != 0) return usage();
    const uint32_t key = uint32_t(std::strtoul(argv[1], nullptr, 0));
    KXCodecStreamHandle in = KXCodec_StreamOpenFile(argv[2], 0);
    if (!in) {
        std::fprintf(stderr, "Error: cannot read %s\n", argv[2]);
        return 1;
    }
    KXCodecStreamHandle out = KXCodec_StreamOpenFile(argv[3], 1);
    if (!out) {
        std::fprintf(stderr, "Error: cannot write %s\n", argv[3]);
        KXCodec_StreamRelease(in);
        return 1;
    }
    KXCodec_StreamSetCryptKey(encipher ? out : in, key);
    std::vector<unsigned char> buf(1 << 16);
    int rc = 0;
    for (;;) {
        int64_t got = KXCodec_StreamRead(in, buf.data(), buf.size());
        if (got < 0) rc = 1;
        if (got <= 0) break;
        if (KXCodec_StreamWrite(out, buf.data(), uint64_t(got)) != got) {
            rc = 1;
            break;
        }
    }
    KXCodec_StreamRelease(in);
    KXCodec_StreamRelease(out);
    if (rc) std::fprintf(stderr, "Error: copy failed\n");
    return rc;
}

int devices() {
    KXCodecDeviceList list = KXCodec_DeviceListCreate(2);
    const int n = KXCodec_DeviceListGetCount(list);
    for (int i = 0; i < n; ++i) std::printf("%s\n", KXCodec_DeviceListGetName(list, i));
    KXCodec_DeviceListRelease(list);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string cmd = argv[1];
    if (cmd == "probe" && argc == 3) return probe(argv[2]);
    if (cmd == "thumb") return thumb(argc - 2, argv + 2);
    if (cmd == "cipher") return cipher(argc - 2, argv + 2, true);
    if (cmd == "decipher") return cipher(argc - 2, argv + 2, false);
    if (cmd == "devices") return devices();
    return usage();
}
