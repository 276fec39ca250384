// libKXCodec: the media engine's flat C interface over FFmpeg.
// Handles are opaque pointers with a family tag checked by every call; a null or
// foreign handle makes a call return its failure value (0, null, -1 or "").
// Times are microseconds, paths and texts UTF-8, colours 0xAARRGGBB.
#ifndef KXCODEC_H
#define KXCODEC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void* KXCodecPlayerHandle;
typedef void* KXCodecInfoHandle;
typedef void* KXCodecConfigHandle;
typedef void* KXCodecRecorderHandle;
typedef void* KXCodecConverterHandle;
typedef void* KXCodecMergerHandle;
typedef void* KXCodecRecognizerHandle;
typedef void* KXCodecStreamHandle;
typedef void* KXCodecTrackHandle;
typedef void* KXCodecFrameHandle;
typedef void* KXCodecPacketHandle;
typedef void* KXCodecPicture;
typedef void* KXCodecCropCalc;
typedef void* KXCodecDeviceList;
typedef unsigned char KXCodecWaveData;

// Recorder event (1 = a video frame was written); output is the recorder handle.
typedef int (*KXCodecRecorderCallback)(void* user, void* output, unsigned int event, void* frame);
// Player picture delivery; the frame is lent for the call. Returns 1 when the picture was used.
typedef uint32_t (*KXCodecFrameCallback)(void* user, void* frame);
// Called after the engine emptied a track because its consumer seeks to timeUs.
typedef uint32_t (*KXCodecTrackSeekCallback)(void* user, uint64_t timeUs);
// Stores a named effect parameter record on the selected watermark slot of a player or configuration.
typedef uint32_t (*KXCodecNameParamSetter)(void* handle, const char* name, const void* data, uint32_t size);

// Codec ids in the engine's own numbering (translated to FFmpeg by name, never cast).
enum KXCodecId {
    KX_CODEC_NONE = -1,
    KX_CODEC_DEFAULT = 0,
    KX_CODEC_MPEG1VIDEO = 1,
    KX_CODEC_MPEG2VIDEO = 2,
    KX_CODEC_H263 = 5,
    KX_CODEC_MJPEG = 8,
    KX_CODEC_MPEG4 = 13,
    KX_CODEC_MSMPEG4V3 = 17,
    KX_CODEC_WMV1 = 18,
    KX_CODEC_WMV2 = 19,
    KX_CODEC_FLV1 = 22,
    KX_CODEC_DVVIDEO = 25,
    KX_CODEC_H264 = 28,
    KX_CODEC_THEORA = 31,
    KX_CODEC_PNG = 62,
    KX_CODEC_VC1 = 71,
    KX_CODEC_WMV3 = 72,
    KX_CODEC_BMP = 79,
    KX_CODEC_TIFF = 97,
    KX_CODEC_GIF = 98,
    KX_CODEC_VP8 = 141,
    KX_CODEC_PRORES = 149,
    KX_CODEC_VP9 = 169,
    KX_CODEC_HEVC = 0x48323635,   // "H265", first letter in the highest byte
    KX_CODEC_APNG = 0x41504E47,   // "APNG"
    KX_CODEC_WEBP = 0x57454250,   // "WEBP"
    KX_CODEC_XVID = 0x44495658,   // "XVID" little-endian: MPEG-4 tagged XVID
    KX_CODEC_DX50 = 0x30355844,   // "DX50" little-endian: MPEG-4 tagged DX50

    KX_CODEC_PCM_S16LE = 65536,
    KX_CODEC_PCM_S16BE = 65537,
    KX_CODEC_PCM_U8 = 65541,
    KX_CODEC_PCM_MULAW = 65542,
    KX_CODEC_PCM_ALAW = 65543,
    KX_CODEC_PCM_S32LE = 65544,
    KX_CODEC_PCM_S24LE = 65548,
    KX_CODEC_PCM_S24BE = 65549,
    KX_CODEC_PCM_F32LE = 65557,
    KX_CODEC_ADPCM_IMA_QT = 69632,
    KX_CODEC_ADPCM_SWF = 69645,
    KX_CODEC_AMR_NB = 73728,
    KX_CODEC_AMR_WB = 73729,
    KX_CODEC_MP2 = 86016,
    KX_CODEC_MP3 = 86017,
    KX_CODEC_AAC = 86018,
    KX_CODEC_AC3 = 86019,
    KX_CODEC_DTS = 86020,
    KX_CODEC_VORBIS = 86021,
    KX_CODEC_WMAV1 = 86023,
    KX_CODEC_WMAV2 = 86024,
    KX_CODEC_FLAC = 86028,
    KX_CODEC_ALAC = 86032,
    KX_CODEC_WMAPRO = 86054,
    KX_CODEC_EAC3 = 86057,
    KX_CODEC_SIPR = 86058,

    KX_CODEC_TEXT = 94210,
    KX_CODEC_MOV_TEXT = 94213
};

// Raw frame FourCCs of tracks (first character in the lowest byte).
#define KX_FOURCC_KXRM 0x4D52584Bu
#define KX_FOURCC_VFRM 0x4D524656u
#define KX_FOURCC_AFRM 0x4D524641u

enum KXPixelFormat {
    KX_PIX_YUV420P = 0,
    KX_PIX_BGRA = 30,
    KX_PIX_YUVA420P = 35
};

enum KXSampleFormat {
    KX_SAMPLE_U8 = 0,
    KX_SAMPLE_S16 = 1,
    KX_SAMPLE_S32 = 2,
    KX_SAMPLE_FLT = 3,
    KX_SAMPLE_DBL = 4
};

enum KXColorMatrix {
    KX_MATRIX_BT709 = 1,
    KX_MATRIX_BT470BG = 5
};

enum KXTrackKind {
    KX_TRACK_VIDEO = 1,
    KX_TRACK_AUDIO = 2,
    KX_TRACK_THIRD = 8
};

enum KXPlayerKind {
    KX_PLAYER_FILE = -1,
    KX_PLAYER_SILENT = -3,
    KX_PLAYER_PIPELINE = 1,
    KX_PLAYER_PULL_AUDIO = 2,
    KX_PLAYER_TRACKS = -10241
};

#define KX_PACKET_FLAG_KEY 1u
#define KX_CHANNEL_LAYOUT_STEREO 3u
/* RecorderPushVideoFrameEx: the frame's time (FrameSetTime) is the recording time at
   which the picture was grabbed; the picture goes to that time's frame slot. */
#define KX_PUSH_GRAB_TIME 2

#define KX_FN(family, ret, name, params, args, kind, meaning) ret KXCodec_##name params;
#include "kxcodec_api.def"
#undef KX_FN

#ifdef __cplusplus
}
#endif

#endif
