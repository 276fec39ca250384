// Typed keys of the edit model. Every configuration and player row of the API list is a
// key, so a read of a setter that was renamed or removed fails to compile; the fields
// below are the one table of what the engine reads: which argument of which setter, its
// type, its default and its range.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

namespace kx {

// Values run from 0 in the order of the rows in kxcodec_api.def, with Config and Player rows mixed
// as they stand there. Adding, removing or moving a row renumbers the keys after it, so a Key
// value means something only within one build; the stable name is the one from keyName().
enum class Key : uint16_t {
// The family is pasted into a macro name, so each row picks its own handler: a Config row named
// ConfigSetVideoSize goes to KX_KEY_Config and becomes one enumerator, while a Stream row goes to
// KX_KEY_NONE and vanishes. A family with no KX_KEY_ macro here breaks the build, so a new one has
// to be listed as either a key or nothing.
#define KX_FN(family, ret, name, params, args, kind, meaning) KX_KEY_##family(name)
// Expands to nothing. The aliases below carry no parameter list: each is replaced by this name,
// which then takes the "(name)" that follows it in the row.
#define KX_KEY_NONE(name)
#define KX_KEY_Util KX_KEY_NONE
#define KX_KEY_Yuv KX_KEY_NONE
#define KX_KEY_DeviceList KX_KEY_NONE
#define KX_KEY_Stream KX_KEY_NONE
#define KX_KEY_Picture KX_KEY_NONE
#define KX_KEY_Image KX_KEY_NONE
#define KX_KEY_WaveData KX_KEY_NONE
#define KX_KEY_Frame KX_KEY_NONE
#define KX_KEY_Packet KX_KEY_NONE
#define KX_KEY_Track KX_KEY_NONE
#define KX_KEY_CropCalc KX_KEY_NONE
#define KX_KEY_Info KX_KEY_NONE
#define KX_KEY_Recorder KX_KEY_NONE
#define KX_KEY_Converter KX_KEY_NONE
#define KX_KEY_Merger KX_KEY_NONE
#define KX_KEY_Recognizer KX_KEY_NONE
// The comma belongs to the enumerator, so skipped rows leave no stray commas and Count can follow
// the last key directly.
#define KX_KEY_Config(name) name,
#define KX_KEY_Player(name) name,
#include "kxcodec_api.def"
#undef KX_FN
    // Equals the number of Config and Player rows, because numbering starts at 0 and no row sets a
    // value. It has to stay last.
    Count
};

// The name the model stores a key under: the setter's without its family, so that a
// configuration setter and its player twin ("ConfigSetVideoSize", "PlayerSetVideoSize")
// fill the same setting ("SetVideoSize").
const std::string& keyName(Key k);

// The full range of int64_t: clamping to these two changes no value, so a field without limits
// needs no special case.
constexpr int64_t kNoMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kNoMax = std::numeric_limits<int64_t>::max();

// Argument `arg` of a setter read as a whole number (doubles are truncated) or as a
// floating-point number, the default when the setter was not called, clamped to the range.
struct IntField {
    Key key;
    // Position among the setter's arguments, counted from 0. Fields that share a key differ here:
    // VideoWidth is argument 0 and VideoHeight argument 1 of the same call.
    uint8_t arg;
    // Keep it inside lo..hi, as all rows below do, so that the result is the same whether or not a
    // default is clamped.
    int64_t def;
    // The initializers let a row stop after its default; a row that limits only the lower end
    // gives lo and leaves out hi.
    int64_t lo = kNoMin, hi = kNoMax;
};
struct NumField {
    Key key;
    uint8_t arg;
    double def;
    // Infinities play the part of kNoMin and kNoMax: no finite number is changed by clamping to
    // them.
    double lo = -std::numeric_limits<double>::infinity(), hi = std::numeric_limits<double>::infinity();
};
// A text argument; "" when not set.
struct TextField {
    Key key;
    // With no default of its own, a text that was set to "" reads the same as one that was never
    // set.
    uint8_t arg;
};

namespace field {
// ---- output and encoders ----
inline constexpr IntField VideoCodec{Key::ConfigSetVideoCodec, 0, 0};
inline constexpr IntField AudioCodec{Key::ConfigSetAudioCodec, 0, 0};
inline constexpr TextField AudioEncoderName{Key::ConfigSetAudioEncoderName, 0};
// The two size fields are the only whole-number fields with a range: an argument of 20000 reads as
// 16384 and -5 reads as 0.
inline constexpr IntField VideoWidth{Key::ConfigSetVideoSize, 0, 0, 0, 16384};
inline constexpr IntField VideoHeight{Key::ConfigSetVideoSize, 1, 0, 0, 16384};
inline constexpr IntField FrameRateNum{Key::ConfigSetFrameRate, 0, 0};
// Defaults to 1 so that an unset rate reads as 0/1, a valid fraction of value zero. Two whole
// numbers also keep rates that one truncated number would lose: 30000 and 1001 give about 29.97.
inline constexpr IntField FrameRateDen{Key::ConfigSetFrameRate, 1, 1};
inline constexpr IntField VideoBitrate{Key::ConfigSetVideoBitrate, 0, 0};
inline constexpr IntField VideoQuality{Key::ConfigSetVideoQuality, 0, 0};
inline constexpr IntField VideoEncodeOption{Key::ConfigSetVideoEncodeOption, 0, 0};
// The default of -1 keeps "not set" apart from an explicit 0.
inline constexpr IntField VideoProfile{Key::ConfigSetVideoProfile, 0, -1};
inline constexpr IntField AspectX{Key::ConfigSetVideoAspectRatio, 0, 0};
inline constexpr IntField AspectY{Key::ConfigSetVideoAspectRatio, 1, 0};
inline constexpr IntField AudioBitrate{Key::ConfigSetAudioBitrate, 0, 0};
inline constexpr IntField AudioChannels{Key::ConfigSetAudioChannels, 0, 0};
inline constexpr IntField AudioSampleRate{Key::ConfigSetAudioSampleRate, 0, 0};
inline constexpr IntField AudioSampleFormat{Key::ConfigSetAudioSampleFormat, 0, 0};
inline constexpr IntField StreamSelectKind{Key::ConfigSetStreamSelect, 0, 0};
inline constexpr IntField StreamSelectIndex{Key::ConfigSetStreamSelect, 1, 0};

// ---- picture: geometry and colour ----
inline constexpr NumField CropLeft{Key::ConfigSetVideoCrop, 0, 0};
inline constexpr NumField CropTop{Key::ConfigSetVideoCrop, 1, 0};
// Width and height default to 1, so an unset crop reads as 0, 0, 1, 1 and not as an empty
// rectangle. These are NumFields because an IntField would cut 0.25 down to 0.
inline constexpr NumField CropWidth{Key::ConfigSetVideoCrop, 2, 1};
inline constexpr NumField CropHeight{Key::ConfigSetVideoCrop, 3, 1};
inline constexpr IntField Rotate{Key::ConfigSetVideoRotate, 0, 0};
inline constexpr IntField Mirror{Key::ConfigSetVideoMirror, 0, 0};
inline constexpr IntField PadMode{Key::ConfigSetVideoPadAndColor, 0, 1};
// Stored as the positive number 4278190080, since int64_t is wider than the 32-bit literal. The
// same bits read as a signed 32-bit value would be -16777216 and would not compare equal.
inline constexpr IntField PadColor{Key::ConfigSetVideoPadAndColor, 1, 0xFF000000};
inline constexpr IntField YOffset{Key::ConfigSetVideoYOffset, 0, 0};
inline constexpr IntField Contrast{Key::ConfigSetVideoContrast, 0, 100};
inline constexpr IntField Saturation{Key::ConfigSetVideoSaturation, 0, 100};
inline constexpr IntField Hue{Key::ConfigSetVideoHue, 0, 0};
// The key is the player's setter, but the model stores the setting without the family, as
// "SetVideoGamma".
inline constexpr NumField Gamma{Key::PlayerSetVideoGamma, 0, 0};
// Four arguments of one setter, so a single call fills mode, colour, similarity and blend
// together; without a call all four read 0.
inline constexpr IntField KeyMode{Key::PlayerSetKeyColor, 0, 0};
inline constexpr IntField KeyColor{Key::PlayerSetKeyColor, 1, 0};
inline constexpr IntField KeySimilarity{Key::PlayerSetKeyColor, 2, 0};
inline constexpr IntField KeyBlend{Key::PlayerSetKeyColor, 3, 0};

// ---- speed and sound ----
inline constexpr IntField VideoSpeed{Key::ConfigSetVideoSpeed, 0, 100};
// Sound and picture speed come from separate setters: changing one leaves the other at its own
// value or at 100.
inline constexpr IntField AudioSpeed{Key::ConfigSetAudioSpeed, 0, 100};
inline constexpr IntField AudioVolume{Key::ConfigSetAudioVolume, 0, 100};
inline constexpr IntField AudioRate{Key::ConfigSetAudioRate, 0, 100};
inline constexpr IntField Mute{Key::PlayerSetMute, 0, 0};
// Kept apart from AudioVolume, which has a different setter; setting one does not alter the other.
inline constexpr IntField RendererVolume{Key::PlayerSetAudioRendererVolume, 0, 100};

// ---- player behaviour ----
inline constexpr IntField AudioWaveData{Key::PlayerEnableAudioWaveData, 0, 0};
inline constexpr IntField ShowWhenSetting{Key::PlayerEnableShowWhenSetting, 0, 0};
inline constexpr IntField Loop{Key::PlayerEnableLoop, 0, 0};
inline constexpr IntField TimeInterval{Key::PlayerSetTimeInterval, 0, 50000};
inline constexpr IntField ProgrIndex{Key::PlayerSetProgrIndex, 0, 0};
inline constexpr IntField AudioIndex{Key::PlayerSetAudioIndex, 0, 0};
inline constexpr IntField PreviewRateNum{Key::PlayerSetPreviewParamC, 0, 0};
// Same pattern as FrameRateDen: the unset pair reads as 0/1.
inline constexpr IntField PreviewRateDen{Key::PlayerSetPreviewParamC, 1, 1};

// ---- subtitles ----
inline constexpr TextField SubtlFile{Key::ConfigSetSubtlFile, 0};
// -1 means no index was set, which leaves 0 free as a real index.
inline constexpr IntField SubtlIndex{Key::ConfigSetSubtlIndex, 0, -1};
inline constexpr IntField SubtlDelay{Key::ConfigSetSubtlDelay, 0, 0};
// Unlike ImageAlpha and TextAlpha, this defaults to 0 and has no range, so the value arrives as it
// was set.
inline constexpr IntField SubtlAlpha{Key::ConfigSetSubtlAlpha, 0, 0};
inline constexpr TextField SubtlFont{Key::ConfigSetSubtlTextFont, 0};
inline constexpr IntField SubtlSize{Key::ConfigSetSubtlTextSize, 0, 0};
inline constexpr IntField SubtlAlign{Key::ConfigSetSubtlTextAlign, 0, 0};
inline constexpr IntField SubtlBold{Key::ConfigSetSubtlTextBold, 0, 0};
inline constexpr IntField SubtlItalic{Key::ConfigSetSubtlTextItalic, 0, 0};
inline constexpr IntField SubtlUnderline{Key::ConfigSetSubtlTextUnderline, 0, 0};
inline constexpr IntField SubtlStrikeout{Key::ConfigSetSubtlTextStrikeout, 0, 0};
inline constexpr IntField SubtlColor{Key::ConfigSetSubtlTextColor, 0, 0};
inline constexpr IntField SubtlOutlineColor{Key::ConfigSetSubtlTextOutlineColor, 0, 0};
inline constexpr IntField SubtlShadowColor{Key::ConfigSetSubtlTextShadowColor, 0, 0};
inline constexpr NumField SubtlOutlineSize{Key::ConfigSetSubtlTextOutlineSize, 0, 0};
// Defaults to on, so the setter is needed only to switch the outline off; size and colour have
// setters of their own.
inline constexpr IntField SubtlOutlineOn{Key::ConfigEnableSubtlTextOutline, 0, 1};
inline constexpr NumField SubtlShadowOffset{Key::ConfigSetSubtlTextShadowOffset, 0, 0};
inline constexpr NumField SubtlMarginH{Key::ConfigSetSubtlTextMarginH, 0, 0};
inline constexpr NumField SubtlMarginV{Key::ConfigSetSubtlTextMarginV, 0, 0};

// ---- watermark slots ----
inline constexpr TextField ImageFile{Key::ConfigSetWatermarkImageFile, 0};
// The numeric watermark fields are all NumFields, even flags, layers and colours, so code that
// needs a whole number from one has to convert it.
inline constexpr NumField ImageCropLeft{Key::ConfigSetWatermarkImageCrop, 0, 0};
inline constexpr NumField ImageCropTop{Key::ConfigSetWatermarkImageCrop, 1, 0};
inline constexpr NumField ImageCropWidth{Key::ConfigSetWatermarkImageCrop, 2, 1};
inline constexpr NumField ImageCropHeight{Key::ConfigSetWatermarkImageCrop, 3, 1};
inline constexpr NumField ImageWidth{Key::ConfigSetWatermarkImageSize, 0, 0};
inline constexpr NumField ImageHeight{Key::ConfigSetWatermarkImageSize, 1, 0};
inline constexpr NumField ImageScaleX{Key::ConfigSetWatermarkImageScale, 0, 100};
inline constexpr NumField ImageScaleY{Key::ConfigSetWatermarkImageScale, 1, 100};
inline constexpr NumField ImageX{Key::ConfigSetWatermarkImagePosition, 0, 0};
inline constexpr NumField ImageY{Key::ConfigSetWatermarkImagePosition, 1, 0};
inline constexpr NumField ImageAngle{Key::ConfigSetWatermarkImageAngle, 0, 0};
inline constexpr NumField ImageMirror{Key::ConfigSetWatermarkImageMirror, 0, 0};
// Limited to 0..255 with fractions kept: 300 reads as 255, -1 as 0 and 127.5 stays 127.5.
inline constexpr NumField ImageAlpha{Key::ConfigSetWatermarkImageAlpha, 0, 255, 0, 255};
inline constexpr NumField ImageLayer{Key::ConfigSetWatermarkImageLayer, 0, 0};
inline constexpr NumField ImageShowStart{Key::PlayerSetWatermarkImageShowTime, 0, 0};
inline constexpr NumField ImageShowLength{Key::PlayerSetWatermarkImageShowTime, 1, 0};
inline constexpr TextField Text{Key::ConfigSetWatermarkText, 0};
inline constexpr NumField TextShowStart{Key::PlayerSetWatermarkTextShowTime, 0, 0};
inline constexpr NumField TextShowLength{Key::PlayerSetWatermarkTextShowTime, 1, 0};
inline constexpr TextField TextFont{Key::ConfigSetWatermarkTextFont, 0};
inline constexpr NumField TextSize{Key::ConfigSetWatermarkTextSize, 0, 28};
inline constexpr NumField TextBold{Key::ConfigSetWatermarkTextBold, 0, 0};
inline constexpr NumField TextItalic{Key::ConfigSetWatermarkTextItalic, 0, 0};
inline constexpr NumField TextUnderline{Key::ConfigSetWatermarkTextUnderline, 0, 0};
inline constexpr NumField TextStrikeout{Key::ConfigSetWatermarkTextStrikeout, 0, 0};
inline constexpr NumField TextX{Key::ConfigSetWatermarkTextPosition, 0, 0};
inline constexpr NumField TextY{Key::ConfigSetWatermarkTextPosition, 1, 0};
inline constexpr NumField TextScaleX{Key::ConfigSetWatermarkTextScale, 0, 100};
inline constexpr NumField TextScaleY{Key::ConfigSetWatermarkTextScale, 1, 100};
inline constexpr NumField TextAngle{Key::ConfigSetWatermarkTextAngle, 0, 0};
inline constexpr NumField TextAlpha{Key::ConfigSetWatermarkTextAlpha, 0, 255, 0, 255};
// The unsigned literal makes this 4294967295.0 and not -1. A double holds whole numbers exactly up
// to 2^53, so no bit of a 32-bit colour is lost.
inline constexpr NumField TextColor{Key::ConfigSetWatermarkTextColor, 0, double(0xFFFFFFFFu)};
inline constexpr NumField TextOutlineColor{Key::ConfigSetWatermarkTextOutlineColor, 0, double(0xFF000000u)};
inline constexpr NumField TextShadowColor{Key::ConfigSetWatermarkTextShadowColor, 0, double(0x80000000u)};
inline constexpr NumField TextShadowOffset{Key::ConfigSetWatermarkTextShadowOffset, 0, 0};
inline constexpr NumField TextOutlineSize{Key::ConfigSetWatermarkTextOutlineSize, 0, 0};
// Defaults to 1, so only an explicit 0 turns it off.
inline constexpr NumField TextTopmost{Key::ConfigSetWatermarkTextLayerTopmost, 0, 1};

// ---- background sound slots ----
inline constexpr TextField BackgroundFile{Key::ConfigSetAudioBackgroundFile, 0};
// Two independent start and length pairs follow, each from its own setter; setting the split time
// leaves the show time at 0, 0.
inline constexpr NumField BackgroundSplitStart{Key::ConfigSetAudioBackgroundSplitTime, 0, 0};
inline constexpr NumField BackgroundSplitLength{Key::ConfigSetAudioBackgroundSplitTime, 1, 0};
inline constexpr NumField BackgroundShowStart{Key::ConfigSetAudioBackgroundShowTime, 0, 0};
inline constexpr NumField BackgroundShowLength{Key::ConfigSetAudioBackgroundShowTime, 1, 0};
inline constexpr NumField BackgroundLoop{Key::ConfigSetAudioBackgroundLoop, 0, 0};
// Only the lower end is limited: -10 reads as 0, while 250 stays 250 because hi is left at
// infinity.
inline constexpr NumField BackgroundVolume{Key::ConfigSetAudioBackgroundVolume, 0, 100, 0};
}  // namespace field

}  // namespace kx
