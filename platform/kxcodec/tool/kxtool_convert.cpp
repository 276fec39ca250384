// kxtool convert / merge: conversion and merging jobs driven from the command line.
#include "kxcodec.h"

#include "KXSafeWrite.h"

#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Runs one conversion or one merge from start to finish, as cmd selects. For a conversion the
// options become settings on a configuration handle, which is given to the job when it is opened;
// the calling thread then polls until the job is completed or stopped. The files to be read are
// gathered during parsing, so that an output naming one of them is refused before a job is
// created. Figures go to standard output and reasons to standard error, and the result is 0 for
// success, 1 for a failed job and 2 for wrong arguments.
int kxtoolConvert(const std::string& cmd, int argc, char** argv);

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: kxtool convert SRC DST [--format NAME] [--copy] [--range START:LEN] [--vcodec ID] [--acodec ID]\n"
                 "              [--size WxH] [--fps N] [--crop L,T,W,H] [--rotate DEG] [--mirror] [--color Y,S,C,H]\n"
                 "              [--speed PCT] [--volume PCT] [--watermark IMG@X,Y,W,H] [--text TEXT@X,Y[,SIZE]]\n"
                 "              [--tag KEY=VALUE] [--cover IMG] [--chapter START:LEN:TITLE] [--subtitles FILE]\n"
                 "              [--stop-after S]   (S seconds after the start, once something was converted)\n"
                 "       kxtool merge SRC... DST [--format NAME] [--copy]\n");
    return 2;
}

// Refuses, before any work, an output that is one of the files the job reads (its
// sources, watermark pictures, cover, subtitles), by any name.
bool outputIsAnInput(const std::vector<std::string>& inputs, const std::string& out) {
    for (const std::string& in : inputs) {
        if (kxsafe::sameFile(in, out)) {
            // The colliding input is named too, because with several sources the output's name
            // alone would not tell which one it matches.
            std::fprintf(stderr, "Error: cannot write %s: %s (%s)\n", out.c_str(),
                         kxsafe::reasonText(kxsafe::IsSource).c_str(), in.c_str());
            return true;
        }
    }
    return false;
}

// Turns the text after the last dot into an FFmpeg muxer name where the two differ: clip.mkv gives
// matroska, clip.ts gives mpegts. Other extensions serve as the name themselves, and a path
// without an extension gives mp4.
std::string formatFor(const std::string& path) {
    const auto dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
    if (ext == "mkv") return "matroska";
    if (ext == "ts") return "mpegts";
    if (ext == "m4a") return "ipod";
    if (ext == "aac") return "adts";
    return ext.empty() ? "mp4" : ext;
}

// Polls every 20 ms and reaches the job only through the four functions passed in. With stopAfter
// at 0 it never asks for a stop. It returns 0 however the job ended, so the caller must ask the
// job for the outcome.
int waitJob(const std::function<int()>& completed, const std::function<int()>& stopped,
            const std::function<uint64_t()>& current, const std::function<int()>& stop, double stopAfter) {
    const auto t0 = std::chrono::steady_clock::now();
    bool stopIssued = false;
    uint64_t last = 0;
    while (!completed() && !stopped()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const uint64_t now = current();
        // A step back is only reported; the wait goes on and the exit code is not affected.
        if (now < last) std::fprintf(stderr, "Error: progress went back\n");
        last = now;
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // Not before the first converted picture: a stop that comes first tests no stop.
        if (stopAfter > 0 && !stopIssued && now > 0 && elapsed >= stopAfter) {
            // Measures how long the stop call itself takes to return. stopIssued keeps it to a
            // single call, as the loop may go round again before the job reports that it stopped.
            const auto s0 = std::chrono::steady_clock::now();
            stop();
            stopIssued = true;
            std::printf("stop_seconds=%.3f\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - s0).count());
        }
    }
    return 0;
}

}  // namespace

int kxtoolConvert(const std::string& cmd, int argc, char** argv) {
    if (cmd == "merge") {
        // Whatever is not an option counts as a file and the last file is the destination, so
        // options may stand anywhere between them.
        std::vector<std::string> files;
        std::string format;
        bool copy = false;
        for (int i = 0; i < argc; ++i) {
            if (!std::strcmp(argv[i], "--format") && i + 1 < argc) format = argv[++i];
            else if (!std::strcmp(argv[i], "--copy")) copy = true;
            else files.push_back(argv[i]);
        }
        if (files.size() < 2) return usage();
        const std::string dst = files.back();
        files.pop_back();
        if (outputIsAnInput(files, dst)) return 1;
        // Derived only now because the destination is not known until all arguments are read; an
        // explicit --format wins.
        if (format.empty()) format = formatFor(dst);
        // --copy is decided by which create call is used, not by a setting in the configuration.
        KXCodecMergerHandle m = copy ? KXCodec_MergerCreateS(-1) : KXCodec_MergerCreate(-1);
        KXCodecConfigHandle cfg = KXCodec_ConfigCreate();
        int rc = 1;
        if (KXCodec_MergerOpen(m, dst.c_str(), format.c_str(), cfg) == 1) {
            // Every source is queued before the start, so the output is set up
            // knowing all of them (sound from a later source, for one).
            bool ok = true;
            for (auto& f : files) {
                // One source that cannot be added gives up the whole merge, as starting anyway
                // would produce an output with a part missing.
                if (KXCodec_MergerAddFile(m, f.c_str(), 0, 0, cfg) != 1) {
                    std::fprintf(stderr, "Error: cannot add %s\n", f.c_str());
                    ok = false;
                    break;
                }
            }
            if (ok && KXCodec_MergerStart(m) != 1) {
                std::fprintf(stderr, "Error: cannot start the merger for %s\n", dst.c_str());
                ok = false;
            }
            while (ok && !KXCodec_MergerIsCompleted(m) && !KXCodec_MergerIsStopped(m))
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // Reached on every path after a successful open, even when nothing was started.
            // Success depends on completion alone, so a job that merely stopped leaves rc at 1.
            KXCodec_MergerStop(m);
            if (ok && KXCodec_MergerIsCompleted(m)) rc = 0;
        } else {
            std::fprintf(stderr, "Error: cannot open the merger for %s\n", dst.c_str());
        }
        std::printf("completed=%d total_us=%llu\n", KXCodec_MergerIsCompleted(m),
                    static_cast<unsigned long long>(KXCodec_MergerGetTotalTime(m)));
        // The job is closed and released before the configuration it was given.
        KXCodec_MergerClose(m);
        KXCodec_MergerRelease(m);
        KXCodec_ConfigRelease(cfg);
        return rc;
    }

    if (argc < 2) return usage();
    const std::string src = argv[0], dst = argv[1];
    std::string format = formatFor(dst);
    bool copy = false, needText = false;
    double rangeStart = 0, rangeLen = 0, stopAfter = 0;
    KXCodecConfigHandle cfg = KXCodec_ConfigCreate();
    std::vector<KXCodecPicture> pictures;
    // Every further file named by an option (watermark, cover, subtitles) is added here for the
    // check against the destination.
    std::vector<std::string> inputs{src};
    // The next free watermark slot. Pictures and texts share the numbering, in the order of their
    // options.
    int slot = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        // Null when the option is the last argument. Only --copy and --mirror do without a value;
        // the others end in usage() when it is missing, and otherwise one ++i steps over it for
        // all of them.
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--copy") copy = true;
        else if (a == "--mirror") KXCodec_ConfigSetVideoMirror(cfg, 1);
        else if (!v) return usage();
        else {
            ++i;
            if (a == "--format") format = v;
            else if (a == "--range") std::sscanf(v, "%lf:%lf", &rangeStart, &rangeLen);
            else if (a == "--vcodec") KXCodec_ConfigSetVideoCodec(cfg, int32_t(std::strtol(v, nullptr, 0)));
            else if (a == "--acodec") {
                // Base 0 accepts an id in decimal or in 0x form, the two ways kxcodec.h writes
                // them.
                const int32_t id = int32_t(std::strtol(v, nullptr, 0));
                KXCodec_ConfigSetAudioCodec(cfg, id);
                // 86018 is KX_CODEC_AAC; for it the encoder is chosen by name as well.
                if (id == 86018) KXCodec_ConfigSetAudioEncoderName(cfg, "aac");
            } else if (a == "--size") {
                unsigned w = 0, h = 0;
                if (std::sscanf(v, "%ux%u", &w, &h) == 2) KXCodec_ConfigSetVideoSize(cfg, w, h);
            } else if (a == "--fps") KXCodec_ConfigSetFrameRate(cfg, uint32_t(std::atof(v) * 100), 100);
            else if (a == "--crop") {
                double l, t, w, h;
                if (std::sscanf(v, "%lf,%lf,%lf,%lf", &l, &t, &w, &h) != 4) return usage();
                KXCodec_ConfigSetVideoCrop(cfg, l, t, w, h);
            } else if (a == "--rotate") KXCodec_ConfigSetVideoRotate(cfg, std::atoi(v));
            else if (a == "--color") {
                // The order is Y offset, saturation, contrast, hue: 0,120,100,0 sets saturation to
                // 120 and contrast to 100.
                int y, s, c, h;
                if (std::sscanf(v, "%d,%d,%d,%d", &y, &s, &c, &h) != 4) return usage();
                KXCodec_ConfigSetVideoYOffset(cfg, y);
                KXCodec_ConfigSetVideoSaturation(cfg, s);
                KXCodec_ConfigSetVideoContrast(cfg, c);
                KXCodec_ConfigSetVideoHue(cfg, h);
            } else if (a == "--speed") {
                // Picture and sound get the same percentage, or they would drift apart.
                KXCodec_ConfigSetVideoSpeed(cfg, uint32_t(std::atoi(v)));
                KXCodec_ConfigSetAudioSpeed(cfg, uint32_t(std::atoi(v)));
            } else if (a == "--volume") KXCodec_ConfigSetAudioVolume(cfg, uint32_t(std::atoi(v)));
            else if (a == "--watermark" || a == "--text") {
                std::string spec = v;
                // Searching from the end lets the text itself contain an @: a@b@10,20 gives the
                // text a@b at position 10,20.
                const auto at = spec.rfind('@');
                if (at == std::string::npos) return usage();
                double x = 0, y = 0, w = 0, h = 0;
                // Read before the string is cut at the @, because the numbers are part of the same
                // string. The third number is a width for a picture but the text size for a text.
                const int n = std::sscanf(spec.c_str() + at + 1, "%lf,%lf,%lf,%lf", &x, &y, &w, &h);
                spec.resize(at);
                // The count must grow before the new index is selected, and the setters below then
                // write to the selected slot. The first overlay sets count 1 and index 0, the
                // second count 2 and index 1.
                KXCodec_ConfigSetWatermarkCount(cfg, uint32_t(slot + 1));
                KXCodec_ConfigSetWatermarkIndex(cfg, slot++);
                if (a == "--watermark") {
                    if (n != 4) return usage();
                    KXCodec_ConfigSetWatermarkImageFile(cfg, spec.c_str());
                    inputs.push_back(spec);
                    KXCodec_ConfigSetWatermarkImagePosition(cfg, x, y);
                    KXCodec_ConfigSetWatermarkImageSize(cfg, w, h);
                } else {
                    if (n < 2) return usage();
                    // Remembered so that a Qt application is created only for jobs that draw text.
                    needText = true;
                    KXCodec_ConfigSetWatermarkText(cfg, spec.c_str());
                    KXCodec_ConfigSetWatermarkTextPosition(cfg, x, y);
                    if (n >= 3 && w > 0) KXCodec_ConfigSetWatermarkTextSize(cfg, uint32_t(w));
                }
            } else if (a == "--tag") {
                std::string kv = v;
                // Splitting at the first = lets the value contain more of them: comment=a=b gives
                // the key comment and the value a=b.
                const auto eq = kv.find('=');
                if (eq == std::string::npos) return usage();
                KXCodec_ConfigSetMetaData(cfg, kv.substr(0, eq).c_str(), kv.c_str() + eq + 1);
            } else if (a == "--cover") {
                inputs.push_back(v);
                std::ifstream in(v, std::ios::binary);
                // The extra parentheses around the first argument keep this from being parsed as a
                // function declaration.
                std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                KXCodecPicture p = KXCodec_PictureCreate(bytes.data(), int32_t(bytes.size()));
                // For this key the value is the picture handle and not text.
                KXCodec_ConfigSetMetaData(cfg, "cover_image", p);
                pictures.push_back(p);
            } else if (a == "--chapter") {
                double s = 0, l = 0;
                char title[256] = "";
                // The limit of 255 leaves room for the closing null in the 256 bytes. The title is
                // all that follows the second colon, further colons included, and may be left out:
                // 0:12.5 is accepted with an empty title, starting at 0 and lasting 12500000
                // microseconds.
                if (std::sscanf(v, "%lf:%lf:%255[^\n]", &s, &l, title) < 2) return usage();
                KXCodec_ConfigAddChapter(cfg, uint64_t(s * 1e6), uint64_t(l * 1e6), title);
            } else if (a == "--subtitles") {
                KXCodec_ConfigSetSubtlFile(cfg, v);
                inputs.push_back(v);
            }
            else if (a == "--stop-after") stopAfter = std::atof(v);
            else return usage();
        }
    }
    // Released only after the last option, once each has been passed to the configuration.
    for (KXCodecPicture p : pictures) KXCodec_PictureRelease(p);
    if (outputIsAnInput(inputs, dst)) {
        KXCodec_ConfigRelease(cfg);
        return 1;
    }
    // Text is drawn with Qt's fonts, which need a GUI application (any platform).
    std::unique_ptr<QGuiApplication> app;
    // QGuiApplication takes argc by reference and requires both it and argv to stay valid as long
    // as it exists, hence static storage.
    static int qargc = 1;
    static char qname[] = "kxtool";
    static char* qargv[] = {qname, nullptr};
    // A process may have only one application object, so an existing one is used.
    if (needText && !QGuiApplication::instance()) {
        // The offscreen platform needs no display; a platform already chosen in the environment is
        // kept.
        if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        app = std::make_unique<QGuiApplication>(qargc, qargv);
    }

    KXCodecConverterHandle c = copy ? KXCodec_ConverterCreateS(-1) : KXCodec_ConverterCreate(-1);
    int rc = 1;
    if (KXCodec_ConverterOpenFile(c, src.c_str(), dst.c_str(), format.c_str(), cfg) != 1) {
        std::fprintf(stderr, "Error: cannot open the conversion of %s into %s\n", src.c_str(), dst.c_str());
    } else {
        // Set between open and start. Without --range both values are 0; 5:10 becomes a start of
        // 5000000 and a length of 10000000 microseconds.
        KXCodec_ConverterSetTimeRange(c, uint64_t(rangeStart * 1e6), uint64_t(rangeLen * 1e6));
        if (KXCodec_ConverterStart(c) != 1) {
            std::fprintf(stderr, "Error: cannot start the conversion into %s\n", dst.c_str());
        } else {
            waitJob([&] { return KXCodec_ConverterIsCompleted(c); }, [&] { return KXCodec_ConverterIsStopped(c); },
                    [&] { return KXCodec_ConverterGetCurrentTime(c); }, [&] { return KXCodec_ConverterStop(c); }, stopAfter);
            std::printf("completed=%d stopped=%d partial=%d total_us=%llu current_us=%llu\n", KXCodec_ConverterIsCompleted(c),
                        KXCodec_ConverterIsStopped(c), KXCodec_ConverterIsPartial(c),
                        static_cast<unsigned long long>(KXCodec_ConverterGetTotalTime(c)),
                        static_cast<unsigned long long>(KXCodec_ConverterGetCurrentTime(c)));
            // A stopped job counts as success only if --stop-after asked for the stop. The
            // conditional binds more loosely than ||, so the whole expression before the question
            // mark chooses between 0 and 1.
            rc = KXCodec_ConverterIsCompleted(c) || (stopAfter > 0 && KXCodec_ConverterIsStopped(c)) ? 0 : 1;
            if (rc)
                std::fprintf(stderr, "Error: the conversion of %s into %s failed (see the kxcodec lines above)\n",
                             src.c_str(), dst.c_str());
        }
    }
    // Failed opens and starts come through here as well, so the handles are released on each path
    // once the converter exists.
    KXCodec_ConverterClose(c);
    KXCodec_ConverterRelease(c);
    KXCodec_ConfigRelease(cfg);
    return rc;
}
