#pragma once

// One edit of one media file as the engine applies it, and the settings
// records it is made of. Plain value types: a copy owns all its texts, lists
// and arrays. Byte strings are UTF-8; times are microseconds; colours ARGB;
// positions, sizes and crop rectangles fractions of the frame (0 to 1).

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <cstdint>

struct VECropSettings
{
    int32_t ratio_type = 0;  // 2: pad ignored, aspect follows the rotation
    int32_t fill_type = 0;   // 1 with pad: fill through the pan-and-scan rectangle
    uint32_t xratio = 0;
    uint32_t yratio = 0;
    int32_t reserved_a = 0;  // carried with the record, read by nobody
    int32_t reserved_b = 1;
    int32_t degree = 0;
    int32_t mirror = 0;
    int32_t pad = 1;
    uint32_t color = 0xFF000000;
    double crop_left = 0, crop_top = 0, crop_width = 1, crop_height = 1;
    double pan_left = 0, pan_top = 0, pan_width = 1, pan_height = 1;
};

struct VEVideoEffectSettings
{
    int32_t brightness = 0;
    int32_t saturation = 100;
    int32_t contrast = 100;
    int32_t hue = 0;
};

struct VEWatermarkTextInfo
{
    QByteArray text;  // empty: no text watermark
    uint32_t alpha = 255;
    int32_t angle = 0;
    uint32_t scale_x = 100, scale_y = 100;
    double pos_x = 0, pos_y = 0;
    int32_t border = 1;
    int32_t topmost = 1;
    QByteArray font_name;  // a leading '@' is dropped on the way to the engine
    uint32_t font_size = 28;
    int32_t bold = 0, italic = 0, underline = 0, strikeout = 0;
    uint32_t text_color = 0xFFFFFFFF;
    uint32_t shadow_color = 0x80000000;
    uint32_t outline_color = 0xFF000000;
    double shadow_offset = 0.5;
    double outline_size = 1.0;
    uint64_t start_time = 0, duration = 0;
    double rect_width = 0, rect_height = 0;  // measured on the preview
    double spacing_h = 0, spacing_v = 0;
};

struct VEWatermarkImageInfo
{
    QByteArray image;  // file path; empty: no image watermark
    uint32_t loop = 1;
    int32_t angle = 0;
    uint32_t alpha = 255;
    uint32_t scale_x = 100, scale_y = 100;
    double pos_x = 0, pos_y = 0;
    int32_t border = 1;
    QByteArray mask_image;
    int32_t mirror = 0;
    uint32_t mixmodel = 0;
    uint64_t start_time = 0, duration = 0;
    uint64_t split_time = 0, split_duration = 0;
    double crop_left = 0, crop_top = 0, crop_width = 1, crop_height = 1;
    double width = 0, height = 0;
    double rect_width = 0, rect_height = 0;
};

struct VEWatermarkSettings
{
    VEWatermarkTextInfo textInfo;
    VEWatermarkImageInfo imageInfo;
};

struct VESubtitleValue_Info
{
    int32_t audioStreamIndex = 0;
    // 0 none; 1..n an embedded stream; n + 1 closed captions; above: the external file.
    int32_t subtlChoice = 0;
    QByteArray subtlFile;
};

struct VESubltItemInfo
{
    QByteArray first;
    QByteArray second;
};

struct VEChapterInfo
{
    int index = 0;  // 0: the whole file (or the trim range)
    uint64_t startTime = 0;
    uint64_t duration = 0;
    uint64_t endTime = 0;
    QByteArray title;
    QByteArray text;
};

struct VESubtitleSettings
{
    uint32_t alpha = 255;
    uint32_t scale_x = 100, scale_y = 100;
    int64_t delay = 0;
    QByteArray font_name;
    uint32_t font_size = 18;
    int32_t bold = 0, italic = 0, underline = 0, strikeout = 0;
    uint32_t text_color = 0xFFFFFFFF;
    uint32_t shadow_color = 0x80000000;
    uint32_t outline_color = 0xFF000000;
    double shadow_offset = 0.5;
    double outline_size = 1.0;
    uint32_t align = 0;
    double spacing_h = 0, spacing_v = 0;
    double margin_h = 0.05, margin_v = 0.05;
};

struct VEAudioBackgroundSettings
{
    QByteArray music;  // empty: no background music
    uint32_t mode = 0;
    uint32_t loop = 1;
    uint32_t volume = 100;
    uint32_t weight = 50;
    uint64_t start_time = 0, duration = 0;
    uint64_t split_time = 0, split_duration = 0;
};

// Equaliser bands: both arrays hold `count` values and are owned by the record.
struct VEEqualizeSettings
{
    double* frequencies = nullptr;
    double* gains = nullptr;
    int32_t count = 0;

    VEEqualizeSettings() = default;
    VEEqualizeSettings(const VEEqualizeSettings& other);
    VEEqualizeSettings& operator=(const VEEqualizeSettings& other);
    ~VEEqualizeSettings();

    // Replaces the bands with copies of the given arrays (count 0 or null arrays: none).
    void setBands(const double* newFrequencies, const double* newGains, int32_t newCount);
    void reset();
};

// Volume, speed and rate alone, as the preview takes them.
struct VEAudioEffectSetting
{
    uint32_t uVolume = 100;
    uint32_t uSpeed = 100;
    uint32_t uRated = 100;
};

struct VEAudioSettings
{
    uint32_t uVolume = 100;
    uint32_t uSpeed = 100;
    uint32_t uRated = 100;
    VEEqualizeSettings equalize;

    VEAudioEffectSetting effect() const { return {uVolume, uSpeed, uRated}; }
};

struct VEAudioTagInfo
{
    QByteArray title, artist, album_artist, composer, album, genre, track, year, date, grouping,
        comment, disc, copyright;
    QByteArray cover_image;  // encoded picture bytes
    int32_t cover_size = 0;

    void reset() { *this = VEAudioTagInfo(); }
};

struct VEProgramValueInfo
{
    int32_t ProgramIndex = 0;
    int32_t audioType = 0;  // -1: no audio
    int32_t audioStreamIndex = 0;
    int32_t subtlStreamIndex = 0;
    int32_t subtlType = -1;  // -1 none, -2 closed captions, -3 external file, else embedded
    QByteArray subtlFile;
};

// Closed captions carry this FourCC.
constexpr uint32_t VEClosedCaptionTag = 0x43432020;

struct VESubtitleStreamInfo
{
    int32_t kind = 0;  // 1 ends the streams that can be copied
    int32_t index = -1;
    uint32_t codecTag = 0;
    int32_t codecId = 0;
    QByteArray codecName;
    QByteArray language;
    QByteArray title;
    QByteArray extraData;  // codec set-up bytes, owned
};

struct VEAudioStreamInfo
{
    int32_t index = -1;
    int32_t codecId = 0;
    QByteArray codecName;
    QByteArray language;
    QByteArray title;
    uint32_t sampleRate = 0;
    uint32_t channels = 0;
    QByteArray extraData;
};

struct EVSubtitleTrack
{
    bool selected = false;
    VESubtitleStreamInfo streamInfo;
};

struct EVAudioTrack
{
    bool selected = false;
    VEAudioStreamInfo streamInfo;
};

struct VEEditConfig
{
    uint64_t trimStartTime = 0;
    uint64_t trimEndTime = 0;  // 0: to the end of the file
    bool isTrim = false;       // the preview's trim mode was on when the range was taken
    VECropSettings cropSettings;
    VEVideoEffectSettings videoEffectSettings;
    VEWatermarkSettings videoEffectWkSettings;  // engine watermark slot 1
    VEWatermarkSettings frameWkSettings;        // slot 2
    VEWatermarkSettings watermarkSettings;      // the user's watermark, slot 0
    VESubtitleValue_Info subtitleInfo;
    QList<VESubltItemInfo> subltItemInfoList;
    QList<VEChapterInfo> chapterList;
    VESubtitleSettings subtitleSettings;
    VEAudioBackgroundSettings audioBackgroundSettings;
    VEAudioSettings audioSettings;
    QStringList audiolist;
    VEAudioTagInfo audioTagInfo;
    int32_t resolutionWidth = 0;
    int32_t resolutionHeight = 0;
    bool m_bLossless = false;
    QString m_fileFormat;
    bool m_bDVD = false;
    VEProgramValueInfo m_programValueInfo;
    QList<EVSubtitleTrack> subtitleTrackList;
    QList<EVAudioTrack> audioTrackList;
    bool m_bKeepWatermarkCount = false;

    VEEditConfig();
    // Defaults for every setting; the subtitle items, chapters and audio list stay.
    void reset();

    // Stream choice from the track lists: positions in the lists, -1 when none is selected.
    int firstSelectedAudioStream() const;
    int firstSelectedSubtitleStream() const;
    // Bit i for every selected audio entry i.
    uint64_t audioCopyMask() const;
    // Selected subtitle entries before the first of kind 1; closed captions only into mov.
    uint64_t subtitleCopyMask() const;
};

Q_DECLARE_METATYPE(VECropSettings)
Q_DECLARE_METATYPE(VEWatermarkSettings)
