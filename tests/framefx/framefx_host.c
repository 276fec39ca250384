/* A small effect host in plain C: loads libFramefx with dlopen, checks what it
 * reports, and runs its effects on frames held in raw files or made up here.
 *
 *   framefx_host check <lib>
 *   framefx_host run <lib> <effect> <strength> <format> <width> <height> <in.raw> <out.raw>
 *   framefx_host bands <lib>
 *
 * Raw files hold the planes one after the other with rows of exactly the
 * plane's width (no padding); the frames built here use padded line sizes. */
#include <dlfcn.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <libavutil/frame.h>

/* dlsym gives bare pointers, so nothing checks these types against the library: a wrong parameter
   here shows up only as a bad call. The last three numbers of an effect call are the size of the
   parameter record, the first row and the number of rows. */
typedef const char** (*KXGetInfoFn)(void);
typedef int32_t (*CheckFormatFn)(const char*, int32_t);
typedef int32_t (*EffectProcessFn)(AVFrame*, AVFrame*, const char*, void*, int32_t, int32_t, int32_t);
typedef void (*GetParamBufferFn)(const char*, int32_t, void**, int32_t*);
typedef int32_t (*ReleaseParamBufferFn)(void*);

/* Filled by load and called without a null check everywhere else, so no command may run unless
   load succeeded. */
static KXGetInfoFn kxGetInfo;
static CheckFormatFn checkFormat;
static EffectProcessFn effectProcess;
static GetParamBufferFn getParamBuffer;
static ReleaseParamBufferFn releaseParamBuffer;
static int failures;

/* Counts and carries on, so one run reports every mismatch. The first argument must be a string
   literal, as it is joined to the prefix, and the loop makes the macro a single statement after an
   if without braces. */
#define FAIL(...) do { fprintf(stderr, "FAIL: " __VA_ARGS__); fputc('\n', stderr); ++failures; } while (0)

static int load(const char* path)
{
    /* Binding everything now makes an unresolved function fail here with a message instead of in
       the middle of an effect. The library stays loaded until the process ends, since the pointers
       lead into it. */
    void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
        return 0;
    }
    kxGetInfo = (KXGetInfoFn)dlsym(lib, "KXGetInfo");
    checkFormat = (CheckFormatFn)dlsym(lib, "CheckFormat");
    effectProcess = (EffectProcessFn)dlsym(lib, "EffectProcess");
    getParamBuffer = (GetParamBufferFn)dlsym(lib, "GetParamBuffer");
    releaseParamBuffer = (ReleaseParamBufferFn)dlsym(lib, "ReleaseParamBuffer");
    /* The last four functions are only looked up, never called: their presence is all that is
       tested. */
    if (!kxGetInfo || !checkFormat || !effectProcess || !getParamBuffer || !releaseParamBuffer
        || !dlsym(lib, "ReferenceParamBuffer") || !dlsym(lib, "CloneParamBuffer")
        || !dlsym(lib, "GetFilterGroupParam") || !dlsym(lib, "ReleaseFilterGroupParam")) {
        fprintf(stderr, "missing exported function\n");
        return 0;
    }
    return 1;
}

/* The order counts, because the check command compares the library's table with this one index by
   index. The loops use a fixed 16, so a new name means changing them too. */
static const char* const kNames[] = {"Ground Glass", "Swirl", "Vignette", "Emboss", "Sketch", "Comicbook",
                                     "Pinch", "Bulge", "Stretch", "Zoom Blur", "Motion Blur", "Ripple",
                                     "Focus Color", "Mirror Move X", "Mirror Move Y", "Tile Scale"};
/* Formats 0 and 35 are stored in planes with the middle two at half size; the others are packed in
   one plane of three or four bytes per pixel. */
static const int kFormats[] = {0, 2, 3, 28, 30, 35, 296, 298};

/* ------------------------------------------------------------------ frames */

static int bytesPerPixel(int format)
{
    /* Zero stands for a planar format, and planeSize uses it as a yes or no. */
    switch (format) {
    case 2: case 3: return 3;
    case 28: case 30: case 296: case 298: return 4;
    default: return 0;
    }
}

static int planeCount(int format) { return format == 35 ? 4 : (format == 0 ? 3 : 1); }

static void planeSize(int format, int w, int h, int plane, int* pw, int* ph)
{
    /* The width comes out in bytes, not pixels. Halves round up so that odd sizes keep their last
       column and row: 37x23 gives 19x12 in planes 1 and 2, while a three-byte format gives 111x23.
       Plane 3 has full size. */
    if (bytesPerPixel(format)) {
        *pw = w * bytesPerPixel(format);
        *ph = h;
    } else if (plane == 1 || plane == 2) {
        *pw = (w + 1) / 2;
        *ph = (h + 1) / 2;
    } else {
        *pw = w;
        *ph = h;
    }
}

static AVFrame* newFrame(int format, int w, int h)
{
    /* Zeroed memory leaves unused plane pointers null, which freeFrame depends on. The frame does
       not come from libavutil's allocator, so only freeFrame may release it. */
    AVFrame* f = calloc(1, sizeof(AVFrame));
    f->format = format;
    f->width = w;
    f->height = h;
    for (int p = 0; p < planeCount(format); ++p) {
        int pw, ph;
        planeSize(format, w, h, p, &pw, &ph);
        f->linesize[p] = pw + 13; /* padded, so line sizes are honoured */
        f->data[p] = malloc((size_t)f->linesize[p] * ph);
        /* A known fill keeps the output repeatable even where an effect leaves bytes unwritten. */
        memset(f->data[p], 0x5A, (size_t)f->linesize[p] * ph);
    }
    return f;
}

static void freeFrame(AVFrame* f)
{
    /* Four covers the largest plane count, and freeing a null pointer does nothing. */
    for (int p = 0; p < 4; ++p)
        free(f->data[p]);
    free(f);
}

/* Visits every pixel byte of every plane (padding excluded). */
static size_t frameBytes(const AVFrame* f)
{
    /* For 37x23, format 0 needs 851 + 228 + 228 = 1307 bytes, and format 35 another 851, so 2158. */
    size_t n = 0;
    for (int p = 0; p < planeCount(f->format); ++p) {
        int pw, ph;
        planeSize(f->format, f->width, f->height, p, &pw, &ph);
        n += (size_t)pw * ph;
    }
    return n;
}

static void frameToRaw(const AVFrame* f, uint8_t* out)
{
    /* The output pointer advances by the plane's width and the source by its line size, which
       drops the padding. The buffer must hold frameBytes of this frame. */
    for (int p = 0; p < planeCount(f->format); ++p) {
        int pw, ph;
        planeSize(f->format, f->width, f->height, p, &pw, &ph);
        for (int y = 0; y < ph; ++y, out += pw)
            memcpy(out, f->data[p] + (size_t)y * f->linesize[p], pw);
    }
}

static void rawToFrame(AVFrame* f, const uint8_t* in)
{
    for (int p = 0; p < planeCount(f->format); ++p) {
        int pw, ph;
        planeSize(f->format, f->width, f->height, p, &pw, &ph);
        for (int y = 0; y < ph; ++y, in += pw)
            memcpy(f->data[p] + (size_t)y * f->linesize[p], in, pw);
    }
}

static void copyFrame(AVFrame* dst, const AVFrame* src)
{
    for (int p = 0; p < planeCount(src->format); ++p) {
        int pw, ph;
        planeSize(src->format, src->width, src->height, p, &pw, &ph);
        /* Whole lines go across, padding included, with the source's line size used for both. The
           two frames must therefore share format and size, as two frames from newFrame do. */
        memcpy(dst->data[p], src->data[p], (size_t)src->linesize[p] * ph);
    }
}

static int sameFrame(const AVFrame* a, const AVFrame* b)
{
    /* Only pixel bytes are compared; differences in the padding do not count. */
    for (int p = 0; p < planeCount(a->format); ++p) {
        int pw, ph;
        planeSize(a->format, a->width, a->height, p, &pw, &ph);
        for (int y = 0; y < ph; ++y)
            if (memcmp(a->data[p] + (size_t)y * a->linesize[p], b->data[p] + (size_t)y * b->linesize[p], pw))
                return 0;
    }
    return 1;
}

/* A picture with edges and gradients, so that moved pixels show. */
static void fillPattern(AVFrame* f, unsigned seed)
{
    uint32_t s = seed;
    for (int p = 0; p < planeCount(f->format); ++p) {
        int pw, ph;
        planeSize(f->format, f->width, f->height, p, &pw, &ph);
        for (int y = 0; y < ph; ++y)
            for (int x = 0; x < pw; ++x) {
                /* The low bits of such a generator repeat quickly, so bits 16 to 21 are taken.
                   They disturb only the low six bits of the gradient: with seed 7 the first byte
                   is 0 xor 44, so 44. The same seed, format and size give the same picture. */
                s = s * 1103515245u + 12345u;
                f->data[p][(size_t)y * f->linesize[p] + x] = (uint8_t)(((x * 7 + y * 13) & 0xFF) ^ ((s >> 16) & 0x3F));
            }
    }
}

/* ------------------------------------------------------------------ check */

static int cmdCheck(void)
{
    const char** names = kxGetInfo();
    for (int i = 0; i < 16; ++i)
        if (!names[i] || strcmp(names[i], kNames[i]))
            FAIL("name %d is %s, expected %s", i, names[i] ? names[i] : "(null)", kNames[i]);
    if (names[16])
        FAIL("name table is not null-terminated after sixteen names");

    /* Sketch answers 0 for every format. Three effects keep 0 and turn the rest into 30. The
       others keep 0, 2 and 30 as they are, so Swirl answers 2 for 2 but 30 for 3. */
    for (int i = 0; i < 16; ++i) {
        const char* n = kNames[i];
        for (int k = 0; k < 8; ++k) {
            const int f = kFormats[k];
            int expected;
            if (!strcmp(n, "Sketch"))
                expected = 0;
            else if (!strcmp(n, "Comicbook") || !strcmp(n, "Stretch") || !strcmp(n, "Focus Color"))
                expected = f == 0 ? 0 : 30;
            else
                expected = (f == 0 || f == 2 || f == 30) ? f : 30;
            const int got = checkFormat(n, f);
            if (got != expected)
                FAIL("CheckFormat(%s, %d) = %d, expected %d", n, f, got, expected);
        }
    }
    /* Names must match exactly: a small first letter or a trailing space makes a name unknown, and
       a null name gets the same answer. */
    if (checkFormat("Flip Roll Up", 0) != -1 || checkFormat("swirl", 30) != -1 || checkFormat("Swirl ", 30) != -1
        || checkFormat(NULL, 0) != -1)
        FAIL("unknown names must answer -1");
    /* Reduced to 0 or 1 because an exit status keeps only eight bits, and 256 failures would read
       as success. */
    return failures ? 1 : 0;
}

/* ------------------------------------------------------------------ run */

static int cmdRun(char** argv)
{
    const char* effect = argv[0];
    const int strength = atoi(argv[1]), format = atoi(argv[2]), w = atoi(argv[3]), h = atoi(argv[4]);
    AVFrame* src = newFrame(format, w, h);
    AVFrame* dst = newFrame(format, w, h);
    const size_t n = frameBytes(src);
    uint8_t* buf = malloc(n);
    FILE* in = fopen(argv[5], "rb");
    /* The file must hold at least as many bytes as the frame has without padding; a shorter one
       ends the run with status 2. */
    if (!in || fread(buf, 1, n, in) != n) {
        fprintf(stderr, "cannot read %s\n", argv[5]);
        return 2;
    }
    fclose(in);
    rawToFrame(src, buf);
    void* params = NULL;
    int32_t size = 0;
    getParamBuffer(effect, strength, &params, &size);
    const int rc = effectProcess(dst, src, effect, params, size, 0, h);
    releaseParamBuffer(params);
    /* The buffer can be used again, since the input was copied into the source frame before the
       effect ran. */
    frameToRaw(dst, buf);
    FILE* out = fopen(argv[6], "wb");
    if (!out || fwrite(buf, 1, n, out) != n) {
        fprintf(stderr, "cannot write %s\n", argv[6]);
        return 2;
    }
    fclose(out);
    /* The effect's answer goes to standard output and not into the exit status, so a refused
       effect still writes its file and ends with 0. */
    printf("%d\n", rc);
    free(buf);
    freeFrame(src);
    freeFrame(dst);
    return 0;
}

/* ------------------------------------------------------------------ bands */

struct Band {
    /* A thread takes a single pointer, so the call's arguments travel in here. All bands share the
       frames and the parameter record; only the row range differs. */
    AVFrame *dst, *src;
    const char* effect;
    void* params;
    int32_t size, first, count;
};

static void* runBand(void* arg)
{
    struct Band* b = arg;
    effectProcess(b->dst, b->src, b->effect, b->params, b->size, b->first, b->count);
    return NULL;
}

/* Four bands on four threads, started from the last band to the first. Band
 * edges fall on even rows so that 4:2:0 chroma rows belong to one band. */
static void runInBands(AVFrame* dst, AVFrame* src, const char* effect, void* params, int32_t size)
{
    /* These live on this stack frame while the threads read them, so every thread must be joined
       before returning. */
    struct Band bands[4];
    pthread_t threads[4];
    const int h = src->height;
    for (int k = 0; k < 4; ++k) {
        /* 23 rows split at 0, 4, 10 and 16 into bands of 4, 6, 6 and 7, the last taking the odd
           row. With 6 rows the first band is empty, so effects must accept a count of 0. */
        const int first = (k * h / 4) & ~1, end = k == 3 ? h : (((k + 1) * h / 4) & ~1);
        bands[k] = (struct Band){dst, src, effect, params, size, first, end - first};
    }
    for (int k = 3; k >= 0; --k)
        pthread_create(&threads[k], NULL, runBand, &bands[k]);
    for (int k = 0; k < 4; ++k)
        pthread_join(threads[k], NULL);
}

static int cmdBands(void)
{
    static const int sizes[][2] = {{37, 23}, {40, 30}, {9, 6}};
    /* Zero comes first on purpose for Ground Glass: the frames are not refilled between strengths,
       and from 2500 on its two results may differ. */
    static const int strengths[] = {0, 2500, 5000, 7500, 10000};
    int runs = 0;
    alarm(60); /* a band that waits forever fails the test */
    for (int e = 0; e < 16; ++e) {
        const char* effect = kNames[e];
        const int isStretch = !strcmp(effect, "Stretch");
        for (int k = 0; k < 8; ++k) {
            const int format = kFormats[k];
            for (int z = 0; z < 3; ++z) {
                AVFrame* src = newFrame(format, sizes[z][0], sizes[z][1]);
                AVFrame* one = newFrame(format, sizes[z][0], sizes[z][1]);
                AVFrame* four = newFrame(format, sizes[z][0], sizes[z][1]);
                AVFrame* before = newFrame(format, sizes[z][0], sizes[z][1]);
                fillPattern(src, 7u + (unsigned)z);
                fillPattern(one, 99u);
                /* Both copies start equal to the single-call frame, so pixels an effect leaves
                   alone still compare equal. */
                copyFrame(four, one);
                copyFrame(before, one);
                for (int s = 0; s < 5; ++s) {
                    void* params = NULL;
                    int32_t size = 0;
                    getParamBuffer(effect, strengths[s], &params, &size);
                    const int rc = effectProcess(one, src, effect, params, size, 0, src->height);
                    /* Stretch is expected to refuse with -1 and to leave its destination as it
                       was, which is compared further down. */
                    if (rc != (isStretch ? -1 : 0))
                        FAIL("%s on format %d answered %d", effect, format, rc);
                    releaseParamBuffer(params);
                    params = NULL;
                    /* a fresh record, so Ripple's bands find its tables stale */
                    getParamBuffer(effect, strengths[s], &params, &size);
                    runInBands(four, src, effect, params, size);
                    releaseParamBuffer(params);
                    ++runs;
                    /* Two cases are excused from the comparison: Ground Glass from strength 2500
                       up, and Sketch on the packed formats. Sketch is still compared on formats 0
                       and 35. */
                    const int random = !strcmp(effect, "Ground Glass") && strengths[s] >= 2500;
                    const int bandEdges = !strcmp(effect, "Sketch") && format != 0 && format != 35;
                    if (!random && !bandEdges && !sameFrame(one, four))
                        FAIL("%s, format %d, %dx%d, strength %d: four bands differ from one call", effect, format,
                             src->width, src->height, strengths[s]);
                    if (isStretch && !sameFrame(one, before))
                        FAIL("Stretch wrote into the destination");
                }
                freeFrame(src);
                freeFrame(one);
                freeFrame(four);
                freeFrame(before);
            }
        }
    }

    /* Ripple's bands on one thread, the bottom band first: it must not wait for the top one. */
    {
        AVFrame* src = newFrame(30, 64, 48);
        AVFrame* a = newFrame(30, 64, 48);
        AVFrame* b = newFrame(30, 64, 48);
        fillPattern(src, 3);
        void* params = NULL;
        int32_t size = 0;
        getParamBuffer("Ripple", 6000, &params, &size);
        /* Starts at rows 36, 24, 12 and 0, twelve rows each, covering all 48. These calls come
           before the single one so that the bottom band is the first to meet the fresh record. */
        for (int first = 36; first >= 0; first -= 12)
            effectProcess(a, src, "Ripple", params, size, first, 12);
        effectProcess(b, src, "Ripple", params, size, 0, 48);
        if (!sameFrame(a, b))
            FAIL("Ripple bands in reverse order differ from one call");
        releaseParamBuffer(params);
        freeFrame(src);
        freeFrame(a);
        freeFrame(b);
    }
    /* 16 effects, 8 formats, 3 sizes and 5 strengths make 1920, including the runs excused from
       comparison. */
    printf("%d band comparisons\n", runs);
    return failures ? 1 : 0;
}

int main(int argc, char** argv)
{
    /* The count is tested first, so the library path exists when load reads it. Status 2 means the
       host could not do its work, 1 that a check failed. */
    if (argc < 3 || !load(argv[2])) {
        fprintf(stderr, "usage: framefx_host check|run|bands <lib> ...\n");
        return 2;
    }
    if (!strcmp(argv[1], "check"))
        return cmdCheck();
    /* Ten are the program, the command, the library and seven values; skipping three puts the
       effect's name at index 0. */
    if (!strcmp(argv[1], "run") && argc == 10)
        return cmdRun(argv + 3);
    if (!strcmp(argv[1], "bands"))
        return cmdBands();
    fprintf(stderr, "bad arguments\n");
    return 2;
}
