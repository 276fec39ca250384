/*
 * Carries one VEEditConfig over to the engine by calling the KXCodec_ConfigSet functions on an
 * opaque config handle, and writes the values to the log as it goes. setEditConfig is the main
 * path: it sets picture effects and stream choice itself, then calls one method each for
 * subtitles, the three watermark slots, background music, crop and audio. Tags take one of two
 * separate routes, either as metadata on the handle or straight into an existing media file
 * through AudioTagFile. The methods that take a handle return without touching the engine when it
 * is null.
 */
#include "ZVConfigManager.h"

#include "AudioTagFile.h"
#include "KXLogFile.h"
#include "Utf32Text.h"
#include "kxcodec.h"

#include <memory>
#include <utility>
#include <vector>

namespace {

// subtitleCopyCodec returns these and setEditConfig passes them on unchanged, so they have to
// agree with the engine's own codec numbers.
constexpr int kSubtitleCodecText = 94210;
constexpr int kSubtitleCodecMovText = 94213;

// The text goes to the log as data: a '%' in a path or name stays literal.
void logLine(const QString& text)
{
    // The temporary byte array lives until the end of the full statement, so the pointer is valid
    // for the whole call.
    KXLog("%s", ("[UI] " + text).toUtf8().constData());
}

// Integer fields are logged as signed 32-bit values (0xFFFFFFFF reads -1).
QString s32(uint32_t v)
{
    // Colours therefore often read as negative numbers: the default outline 0xFF000000 is logged
    // as -16777216.
    return QString::number(int32_t(v));
}
QString s32(int32_t v)
{
    return QString::number(v);
}
QString u64(uint64_t v)
{
    // The cast settles on one overload of QString::number, whichever built-in type uint64_t is on
    // the platform.
    return QString::number(qulonglong(v));
}
QString num(double v)
{
    // The default format keeps six significant digits, so 0.1234567 is logged as 0.123457 while
    // the engine gets the full value.
    return QString("%1").arg(v);
}
QString text(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes);
}

// Font names may carry a leading '@' (vertical layout); the engine takes the family alone.
QByteArray fontFamily(const QByteArray& name)
{
    // "@Arial" becomes "Arial"; one '@' at most is removed, and an empty name stays empty.
    return name.startsWith('@') ? name.mid(1) : name;
}

void logPair(const char* a, const QString& va, const char* b, const QString& vb)
{
    // The four values go into a single arg() call, so a "%1" inside one of them is not taken for a
    // placeholder, as it would be in a chain of calls.
    logLine(QString("%1:%2--%3:%4").arg(QLatin1String(a), va, QLatin1String(b), vb));
}

} // namespace

ZVConfigManager::ZVConfigManager(QObject* parent)
    : QObject(parent)
{
}

ZVConfigManager::~ZVConfigManager() = default;

int ZVConfigManager::subtitleCopyCodec(const VEEditConfig& editConfig)
{
    // mov decides the codec by itself; the track list is not looked at.
    if (editConfig.m_fileFormat == QLatin1String("mov"))
        return kSubtitleCodecMovText;
    const QList<EVSubtitleTrack>& list = editConfig.subtitleTrackList;
    uint32_t tag = 0;
    if (!list.isEmpty()) {
        // With nothing selected the last entry decides: in a list of three without a selection,
        // the tag of entry 2 is used. An empty list leaves the tag at 0.
        const int first = editConfig.firstSelectedSubtitleStream();
        tag = list.at(first >= 0 ? first : list.size() - 1).streamInfo.codecTag;
    }
    // 0 tells the caller to set no codec at all.
    return tag == VEClosedCaptionTag ? kSubtitleCodecText : 0;
}

void ZVConfigManager::setEditConfig(void* config, const VEEditConfig& editConfig)
{
    logLine("----------EditConfig---------Info---------");
    // Checked after the heading is logged, so a heading with nothing below it in the log means the
    // handle was null.
    if (!config)
        return;

    const VEVideoEffectSettings& fx = editConfig.videoEffectSettings;
    KXCodec_ConfigSetVideoYOffset(config, fx.brightness);
    KXCodec_ConfigSetVideoSaturation(config, fx.saturation);
    KXCodec_ConfigSetVideoContrast(config, fx.contrast);
    KXCodec_ConfigSetVideoHue(config, fx.hue);
    logLine("--------Video--effectSettings---------Info---------");
    logLine("brightness:" + s32(fx.brightness));
    logLine("saturation:" + s32(fx.saturation));
    logLine("contrast:" + s32(fx.contrast));
    logLine("hue:" + s32(fx.hue));

    const VEProgramValueInfo& pv = editConfig.m_programValueInfo;
    // Both are positions in the track lists, or -1 when nothing is selected; they are not the
    // index field of streamInfo.
    const int audioIndex = editConfig.firstSelectedAudioStream();
    const int subtlIndex = editConfig.firstSelectedSubtitleStream();
    logLine("----------m_programValueInfo---------Info---------");
    logLine("ProgramIndex:" + s32(pv.ProgramIndex));
    logLine("audioType:" + s32(pv.audioType));
    logLine("m_bLossless:" + s32(int32_t(editConfig.m_bLossless)));
    logLine("subtlType:" + s32(pv.subtlType));
    logLine("m_fileFormat:" + editConfig.m_fileFormat);
    logLine("audioIndex:" + s32(int32_t(audioIndex)));
    logLine("subtlIndex:" + s32(int32_t(subtlIndex)));

    KXCodec_ConfigSetProgrIndex(config, pv.ProgramIndex);
    // An audioType of -1 switches audio off even when a track is selected. Any other value passes
    // the first selected position, which is itself -1 when there is none.
    KXCodec_ConfigSetAudioIndex(config, pv.audioType == -1 ? -1 : audioIndex);
    if (editConfig.m_bLossless) {
        // The index above names one track, while the mask can name several: with tracks 1 and 2
        // selected, the index is 1 and the mask is 2 + 4 = 6.
        KXCodec_ConfigSetAudioCopyIndex(config, editConfig.audioCopyMask());
        KXCodec_ConfigSetAudioCopyName(config, "");
    }

    // One subtitle source is set per call. The copy settings belong to embedded streams, so they
    // are reached in the default case alone; a lossless edit with an external file or closed
    // captions gets no subtitle copy mask.
    switch (pv.subtlType) {
    case -3:
        KXCodec_ConfigSetSubtlFile(config, pv.subtlFile.constData());
        break;
    case -2:
        KXCodec_ConfigEnableClosedCaption(config, 1);
        break;
    case -1:
        KXCodec_ConfigSetSubtlIndex(config, -1);
        break;
    default:
        // The stream comes from the selection in the track list, and is -1 if nothing is selected
        // there, even though subtlType announced an embedded stream.
        KXCodec_ConfigSetSubtlIndex(config, subtlIndex);
        if (editConfig.m_bLossless) {
            KXCodec_ConfigSetSubtlCopyName(config, "");
            KXCodec_ConfigSetSubtlCopyIndex(config, editConfig.subtitleCopyMask());
            // A result of 0 is skipped, which leaves the codec setting of the handle untouched.
            if (const int codec = subtitleCopyCodec(editConfig))
                KXCodec_ConfigSetSubtlCodec(config, codec);
        }
        break;
    }

    setConfigSubtitleSettings(config, editConfig.subtitleSettings);
    // The count is set before slots 0 to 2 are filled below. With m_bKeepWatermarkCount on, the
    // handle keeps the count it already has, and the three slots are still filled.
    if (!editConfig.m_bKeepWatermarkCount)
        KXCodec_ConfigSetWatermarkCount(config, 3);
    // The slot numbers do not follow the order of the fields in the record: the user's own
    // watermark takes 0, the effect watermark 1 and the frame 2.
    setConfigWatermarkSettings(config, editConfig.watermarkSettings, 0);
    setConfigWatermarkSettings(config, editConfig.videoEffectWkSettings, 1);
    setConfigWatermarkSettings(config, editConfig.frameWkSettings, 2);
    setConfigAudioBackgroundSettings(config, editConfig.audioBackgroundSettings, 0);
    // The resolution is needed for the fill case alone, where it replaces the aspect ratio of the
    // crop record.
    setConfigCropSettings(config, editConfig.cropSettings, editConfig.resolutionWidth, editConfig.resolutionHeight);
    setAudioSettings(config, editConfig.audioSettings);
}

void ZVConfigManager::setEditConfigContainAudioTag(void* config, const VEEditConfig& editConfig)
{
    // Edit settings first, then tags; a null handle makes both calls return early, so no check is
    // needed here.
    setEditConfig(config, editConfig);
    setAudioTagInfoSettings(config, editConfig.audioTagInfo);
}

void ZVConfigManager::setConfigSubtitleSettings(void* config, const VESubtitleSettings& s)
{
    if (!config)
        return;
    logLine("............SubtitleSettings..............");
    KXCodec_ConfigSetSubtlAlpha(config, s.alpha);
    KXCodec_ConfigSetSubtlScale(config, s.scale_x, s.scale_y);
    KXCodec_ConfigSetSubtlDelay(config, s.delay);
    // The stripped name is a temporary that lasts until this call returns. The log further down
    // shows the name as stored, so a leading '@' is still visible there.
    KXCodec_ConfigSetSubtlTextFont(config, fontFamily(s.font_name).constData());
    KXCodec_ConfigSetSubtlTextBold(config, uint32_t(s.bold));
    KXCodec_ConfigSetSubtlTextItalic(config, uint32_t(s.italic));
    KXCodec_ConfigSetSubtlTextUnderline(config, uint32_t(s.underline));
    KXCodec_ConfigSetSubtlTextStrikeout(config, uint32_t(s.strikeout));
    KXCodec_ConfigSetSubtlTextSize(config, s.font_size);
    KXCodec_ConfigSetSubtlTextColor(config, s.text_color);
    KXCodec_ConfigSetSubtlTextShadowColor(config, s.shadow_color);
    KXCodec_ConfigSetSubtlTextOutlineColor(config, s.outline_color);
    KXCodec_ConfigSetSubtlTextShadowOffset(config, s.shadow_offset);
    KXCodec_ConfigSetSubtlTextOutlineSize(config, s.outline_size);
    KXCodec_ConfigSetSubtlTextMarginH(config, s.margin_h);
    KXCodec_ConfigSetSubtlTextMarginV(config, s.margin_v);
    KXCodec_ConfigSetSubtlTextAlign(config, s.align);
    KXCodec_ConfigSetSubtlTextSpacingH(config, s.spacing_h);
    KXCodec_ConfigSetSubtlTextSpacingV(config, s.spacing_v);

    logLine("alpha:" + s32(s.alpha));
    logPair("scale_x", s32(s.scale_x), "scale_y", s32(s.scale_y));
    // The delay is signed and 64 bits wide, so it is logged directly instead of through u64 or
    // s32.
    logLine("delay:" + QString::number(qlonglong(s.delay)));
    logLine("font_name:" + text(s.font_name));
    logLine("bold:" + s32(s.bold));
    logLine("italic:" + s32(s.italic));
    logLine("underline:" + s32(s.underline));
    logLine("strikeout:" + s32(s.strikeout));
    logLine("font_size:" + s32(s.font_size));
    logLine("text_color:" + s32(s.text_color));
    logLine("shadow_color:" + s32(s.shadow_color));
    logLine("outline_color:" + s32(s.outline_color));
    logLine("shadow_offset:" + num(s.shadow_offset));
    logLine("outline_size:" + num(s.outline_size));
    logPair("margin_h", num(s.margin_h), "margin_v", num(s.margin_v));
    logLine("align:" + s32(s.align));
    logPair("spacing_h", num(s.spacing_h), "spacing_v", num(s.spacing_v));
}

void ZVConfigManager::setConfigWatermarkSettings(void* config, const VEWatermarkSettings& settings, int index)
{
    if (!config)
        return;
    logLine(QString("............WatermarkSettings..........index:%1....").arg(index));
    // Has to come before the other watermark calls: they carry no index of their own, so this is
    // what ties them to the slot.
    KXCodec_ConfigSetWatermarkIndex(config, index);

    const VEWatermarkImageInfo& im = settings.imageInfo;
    // An empty path skips the whole group, so whatever the handle already holds for this slot's
    // image stays. The values are logged either way, so an entry in the log does not prove that
    // the engine received it.
    if (!im.image.isEmpty()) {
        KXCodec_ConfigSetWatermarkImageFile(config, im.image.constData());
        // An empty mask path arrives as an empty string, not as a null pointer, because
        // QByteArray::constData() does not return null.
        KXCodec_ConfigSetWatermarkImageMaskFile(config, im.mask_image.constData());
        KXCodec_ConfigSetWatermarkImageMirror(config, im.mirror);
        KXCodec_ConfigSetWatermarkImagePosition(config, im.pos_x, im.pos_y);
        KXCodec_ConfigSetWatermarkImageScale(config, im.scale_x, im.scale_y);
        KXCodec_ConfigSetWatermarkImageAngle(config, im.angle);
        KXCodec_ConfigSetWatermarkImageAlpha(config, im.alpha);
        KXCodec_ConfigSetWatermarkImageMixMode(config, im.mixmodel);
        KXCodec_ConfigSetWatermarkImageSize(config, im.width, im.height);
        KXCodec_ConfigSetWatermarkImageLoop(config, im.loop);
        KXCodec_ConfigSetWatermarkImageCrop(config, im.crop_left, im.crop_top, im.crop_width, im.crop_height);
    }
    logLine("---------------imageSettings--------------");
    logLine("image:" + text(im.image));
    logLine("mask_image:" + text(im.mask_image));
    logLine("mirror:" + s32(im.mirror));
    logPair("pos_x", num(im.pos_x), "pos_y", num(im.pos_y));
    logPair("scale_x", s32(im.scale_x), "scale_y", s32(im.scale_y));
    logLine("angle:" + s32(im.angle));
    logLine("alpha:" + s32(im.alpha));
    logPair("width", num(im.width), "height", num(im.height));
    logLine("mixmodel:" + s32(im.mixmodel));
    logLine(QString("crop_left:%1--crop_top:%2--crop_width:%3--crop_height:%4")
                .arg(num(im.crop_left), num(im.crop_top), num(im.crop_width), num(im.crop_height)));

    const VEWatermarkTextInfo& t = settings.textInfo;
    // Independent of the image: one slot can receive both, either or neither. As above, empty text
    // leaves the slot's text settings as they were, and the log lines below still appear.
    if (!t.text.isEmpty()) {
        KXCodec_ConfigSetWatermarkText(config, t.text.constData());
        KXCodec_ConfigSetWatermarkTextAlpha(config, t.alpha);
        KXCodec_ConfigSetWatermarkTextPosition(config, t.pos_x, t.pos_y);
        KXCodec_ConfigSetWatermarkTextAngle(config, t.angle);
        KXCodec_ConfigSetWatermarkTextBold(config, uint32_t(t.bold));
        KXCodec_ConfigSetWatermarkTextSize(config, t.font_size);
        KXCodec_ConfigSetWatermarkTextFont(config, fontFamily(t.font_name).constData());
        KXCodec_ConfigSetWatermarkTextColor(config, t.text_color);
        KXCodec_ConfigSetWatermarkTextOutlineColor(config, t.outline_color);
        KXCodec_ConfigSetWatermarkTextOutlineSize(config, t.outline_size);
        KXCodec_ConfigSetWatermarkTextShadowColor(config, t.shadow_color);
        KXCodec_ConfigSetWatermarkTextShadowOffset(config, t.shadow_offset);
        KXCodec_ConfigSetWatermarkTextItalic(config, uint32_t(t.italic));
        KXCodec_ConfigSetWatermarkTextUnderline(config, uint32_t(t.underline));
        KXCodec_ConfigSetWatermarkTextStrikeout(config, uint32_t(t.strikeout));
        KXCodec_ConfigSetWatermarkTextScale(config, t.scale_x, t.scale_y);
        KXCodec_ConfigSetWatermarkTextLayerTopmost(config, uint32_t(t.topmost));
        KXCodec_ConfigSetWatermarkTextSpacingH(config, t.spacing_h);
        KXCodec_ConfigSetWatermarkTextSpacingV(config, t.spacing_v);
    }
    logLine("---------------textSettings--------------");
    logLine("text:" + text(t.text));
    logLine("alpha:" + s32(t.alpha));
    logPair("pos_x", num(t.pos_x), "pos_y", num(t.pos_y));
    logLine("angle:" + s32(t.angle));
    logLine("bold:" + s32(t.bold));
    logLine("font_size:" + s32(t.font_size));
    logLine("font_name:" + text(t.font_name));
    logLine("text_color:" + s32(t.text_color));
    logLine("outline_color:" + s32(t.outline_color));
    logLine("outline_size:" + num(t.outline_size));
    logLine("shadow_color:" + s32(t.shadow_color));
    logLine("shadow_offset:" + num(t.shadow_offset));
    logLine("italic:" + s32(t.italic));
    logLine("underline:" + s32(t.underline));
    logLine("strikeout:" + s32(t.strikeout));
    logPair("scale_x", s32(t.scale_x), "scale_y", s32(t.scale_y));
    logLine("topmost:" + s32(t.topmost));
    logPair("spacing_h", num(t.spacing_h), "spacing_v", num(t.spacing_v));
}

void ZVConfigManager::setConfigAudioBackgroundSettings(void* config, const VEAudioBackgroundSettings& s, int index)
{
    if (!config)
        return;
    // Selects the entry for the calls below, which carry no index; setEditConfig uses entry 0
    // alone.
    KXCodec_ConfigSetAudioBackgroundIndex(config, index);
    // Without a music path nothing but the index is set, and a volume or time in the record has no
    // effect.
    if (!s.music.isEmpty()) {
        KXCodec_ConfigSetAudioBackgroundFile(config, s.music.constData());
        KXCodec_ConfigSetAudioBackgroundLoop(config, s.loop);
        KXCodec_ConfigSetAudioBackgroundMixMode(config, s.mode);
        KXCodec_ConfigSetAudioBackgroundVolume(config, s.volume);
        KXCodec_ConfigSetAudioBackgroundWeight(config, s.weight);
        KXCodec_ConfigSetAudioBackgroundShowTime(config, s.start_time, s.duration);
        KXCodec_ConfigSetAudioBackgroundSplitTime(config, s.split_time, s.split_duration);
    }
    logLine(QString("............AudioBackgroundSettings..........index:%1....").arg(index));
    logLine("music:" + text(s.music));
    logLine("loop:" + s32(s.loop));
    logLine("mode:" + s32(s.mode));
    logLine("volume:" + s32(s.volume));
    logLine("weight:" + s32(s.weight));
    logPair("start_time", u64(s.start_time), "duration", u64(s.duration));
    logPair("split_time", u64(s.split_time), "split_duration", u64(s.split_duration));
}

void ZVConfigManager::setConfigCropSettings(void* config, const VECropSettings& s, int width, int height)
{
    if (!config)
        return;
    // True for 0, 180, 360 and their negatives. For 90 or 270 the picture lies on its side, so
    // width and height trade places.
    const bool straight = s.degree % 180 == 0;
    // A ratio of 16:9 at 90 degrees is passed as 9:16 for ratio_type 2; other ratio types pass
    // 16:9 at any angle.
    if (s.ratio_type == 2 && !straight)
        KXCodec_ConfigSetVideoAspectRatio(config, s.yratio, s.xratio);
    else
        KXCodec_ConfigSetVideoAspectRatio(config, s.xratio, s.yratio);
    KXCodec_ConfigSetVideoRotate(config, s.degree);
    KXCodec_ConfigSetVideoMirror(config, s.mirror);
    // Three conditions must hold together. With ratio_type 2 the fill is ruled out whatever pad
    // and fill_type say, so the crop rectangle is used and the aspect set above stands.
    if (s.pad != 0 && s.fill_type == 1 && s.ratio_type != 2) {
        // Fill: the output frame's own shape, filled through the pan-and-scan rectangle.
        if (straight)
            KXCodec_ConfigSetVideoAspectRatio(config, uint32_t(width), uint32_t(height));
        else
            KXCodec_ConfigSetVideoAspectRatio(config, uint32_t(height), uint32_t(width));
        // Padding is passed as 0 although the record asks for it, since the pan-and-scan rectangle
        // set next is what fills the frame.
        KXCodec_ConfigSetVideoPadAndColor(config, 0, s.color);
        KXCodec_ConfigSetVideoCrop(config, s.pan_left, s.pan_top, s.pan_width, s.pan_height);
    } else {
        // For ratio_type 2 the pad value of the record is ignored and 0 is sent. A default record
        // (pad 1, ratio_type 0) comes through here with padding on and the whole frame as its
        // crop.
        KXCodec_ConfigSetVideoPadAndColor(config, s.ratio_type == 2 ? 0 : uint32_t(s.pad), s.color);
        KXCodec_ConfigSetVideoCrop(config, s.crop_left, s.crop_top, s.crop_width, s.crop_height);
    }
    logLine("......CropSettings.......");
    logLine("ratio_type:" + s32(s.ratio_type));
    logLine("degree:" + s32(s.degree));
    logLine("fill_type:" + s32(s.fill_type));
    logLine("pad:" + s32(s.pad));
    logLine("mirror:" + s32(s.mirror));
    logLine("color:" + s32(s.color));
    logPair("yratio", s32(s.yratio), "xratio", s32(s.xratio));
    logLine(QString("crop_left:%1--crop_top:%2--crop_width:%3--crop_height:%4")
                .arg(num(s.crop_left), num(s.crop_top), num(s.crop_width), num(s.crop_height)));
}

void ZVConfigManager::setAudioSettings(void* config, const VEAudioSettings& s)
{
    if (!config)
        return;
    KXCodec_ConfigSetAudioVolume(config, s.uVolume);
    KXCodec_ConfigSetAudioRate(config, s.uRated);
    KXCodec_ConfigSetAudioSpeed(config, s.uSpeed);
    // The engine gets its own copies of the bands; ours go when the call returns.
    const VEEqualizeSettings bands(s.equalize);
    // If the record has no bands, or lacks one of the arrays, the copy holds null, null and 0, and
    // that is what is passed.
    KXCodec_ConfigSetAudioEqualize(config, bands.frequencies, bands.gains, bands.count);
    logLine("......AudioSettings.......");
    logLine("uVolume:" + QString::number(s.uVolume));
    logLine("uRated:" + QString::number(s.uRated));
    logLine("uSpeed:" + QString::number(s.uSpeed));
}

void ZVConfigManager::setConfigEqualizeSettings(void* config, const VEEqualizeSettings& settings)
{
    if (!config)
        return;
    // All or nothing: a missing array or a count of 0 or less sends null, null and 0, so the
    // engine is not given a count without data. Unlike setAudioSettings, this passes the record's
    // own arrays, which must stay alive during the call.
    const bool any = settings.frequencies && settings.gains && settings.count > 0;
    KXCodec_ConfigSetAudioEqualize(config, any ? settings.frequencies : nullptr, any ? settings.gains : nullptr,
                                   any ? settings.count : 0);
}

void ZVConfigManager::setAudioTagInfoSettings(void* config, const VEAudioTagInfo& tags)
{
    if (!config)
        return;
    // Holds pointers into the caller's record, so no text is copied; the table is valid as long as
    // tags is.
    const std::pair<const char*, const QByteArray*> fields[] = {
        {"title", &tags.title},       {"artist", &tags.artist},     {"album_artist", &tags.album_artist},
        {"composer", &tags.composer}, {"album", &tags.album},       {"genre", &tags.genre},
        {"track", &tags.track},       {"year", &tags.year},         {"date", &tags.date},
        {"grouping", &tags.grouping}, {"comment", &tags.comment},   {"disc", &tags.disc},
        {"copyright", &tags.copyright},
    };
    // Empty fields are sent too, as empty strings; the overload that writes into a file leaves
    // them out instead.
    for (const auto& f : fields)
        KXCodec_ConfigSetMetaData(config, f.first, f.second->constData());

    // Never more bytes than the record holds, whatever the count says.
    const int coverBytes = qMin(tags.cover_size, int32_t(tags.cover_image.size()));
    // With cover_size 5000 and 4000 bytes of data, 4000 are used. A cover_size left at 0 means no
    // cover, even when image bytes are present.
    if (!tags.cover_image.isEmpty() && coverBytes > 0) {
        KXCodecPicture picture = KXCodec_PictureCreate(tags.cover_image.constData(), coverBytes);
        KXCodec_ConfigSetMetaData(config, "cover_image", picture);
        // Released after the metadata call has used it; the handle must not be used below this
        // point.
        KXCodec_PictureRelease(picture);
    }
}

// Rewrites the tags of an existing file and returns true when the save succeeded. The file's items
// are cleared and built again from the record, so a field left empty is not written back; lyrics
// are the exception and are carried over. The reason for a failure goes to why, which may be null.
bool ZVConfigManager::setAudioTagInfoSettings(const char* path, const VEAudioTagInfo& tags, QString* why)
{
    // Cleared up front, so a text from an earlier call cannot pass for the result of this one.
    if (why)
        why->clear();
    AudioTagFile* file = CreateAudioTagFile();
    // Nothing exists yet to ask for a reason, so why stays empty here.
    if (!file)
        return false;
    // Reads the file object's last error, so it must run before Close() and DestroyAudioTagFile().
    // The text is copied into a QString and can outlive the object.
    const auto reason = [file]() {
        const char* text = AudioTagErrorText(file->LastError());
        return text ? QString::fromUtf8(text) : QString();
    };
    const zvtext::Utf32Buffer widePath = zvtext::utf8ToUtf32(path);
    bool written = false;
    // Open() is tried only when the path could be converted; the else branch tells the two
    // failures apart by widePath.
    if (widePath && file->Open(widePath.get()) == 0) {
        // The record has no lyrics: the file's stay as they are.
        std::vector<std::pair<int32_t, std::vector<char>>> lyrics;
        // Collected before ClearItems(), because the data pointers belong to the file's current
        // items. Lyrics that are empty or not stored as text are not kept.
        for (int i = 0; i < file->ItemCount(); ++i) {
            const AudioTagItem it = file->GetItem(i);
            if (it.id == AudioTagItem_Lyrics && it.type == AudioTagItemType_Text && it.data && it.size > 0) {
                const char* bytes = static_cast<const char*>(it.data);
                // Copies one wchar_t more than size reports, to take the terminator along; the
                // size handed back later subtracts it again. With a 4-byte wchar_t, five
                // characters have size 20, are stored as 24 bytes and are added again with 20. The
                // block number is kept so that the lyrics return to the block they came from.
                lyrics.emplace_back(it.block, std::vector<char>(bytes, bytes + it.size + sizeof(wchar_t)));
            }
        }
        file->ClearItems();
        for (const auto& [block, text] : lyrics)
            file->AddItem(AudioTagItem{block, AudioTagItem_Lyrics, AudioTagItemType_Text,
                                       int32_t(text.size() - sizeof(wchar_t)), text.data()});
        // The item data must outlive the save.
        std::vector<zvtext::Utf32Buffer> texts;
        // Indexed by item id, so the order must match the AudioTagItem_ constants. Entries without
        // a text field are null and the loop below dereferences the rest, so a new id needs either
        // an entry here or its own skip.
        const QByteArray* byId[AudioTagItem_IdCount] = {
            &tags.title, &tags.artist,    &tags.album,    &tags.genre,        &tags.year,     &tags.track,
            &tags.comment, &tags.copyright, nullptr,        nullptr,            &tags.album_artist, &tags.composer,
            &tags.grouping, &tags.disc,
        };
        for (int id = 0; id < AudioTagItem_IdCount; ++id) {
            if (id == AudioTagItem_Lyrics)
                continue;
            if (id == AudioTagItem_CoverArt) {
                // Same limit as for the metadata route: the smaller of the stated size and the
                // bytes present.
                const int coverBytes = qMin(tags.cover_size, int32_t(tags.cover_image.size()));
                if (!tags.cover_image.isEmpty() && coverBytes > 0)
                    file->AddItem(AudioTagItem{-1, id, AudioTagItemType_Binary, coverBytes, tags.cover_image.constData()});
                continue;
            }
            const QByteArray& value = *byId[id];
            if (value.isEmpty())
                continue;
            // A value that cannot be converted is left out without an error, and the other tags
            // are still saved.
            zvtext::Utf32Buffer wide = zvtext::utf8ToUtf32(value.constData());
            if (!wide)
                continue;
            // Size in bytes without the terminator: "Title" is 5 characters, which makes 20 bytes
            // with a 4-byte wchar_t.
            const int32_t bytes = int32_t(zvtext::utf32Length(wide.get()) * sizeof(wchar_t));
            file->AddItem(AudioTagItem{-1, id, AudioTagItemType_Text, bytes, wide.get()});
            texts.push_back(std::move(wide));
        }
        written = file->Save() == 0;
        // Fetched before Close(), while the error of the save is still the last one.
        const QString failure = written ? QString() : reason();
        file->Close();
        if (!written) {
            logLine("Error: could not save the tags of " + QString::fromUtf8(path) + ": " + failure);
            if (why)
                *why = failure;
        }
    } else {
        // When the path could not be converted, Open() was never called and the file object has no
        // error about it, so the reason stays empty.
        const QString failure = widePath ? reason() : QString();
        logLine("Error: could not open for tags " + QString::fromUtf8(path ? path : "") + ": " + failure);
        if (why)
            *why = failure;
    }
    // Both outcomes meet here, so the object is destroyed once. The lyrics and text buffers went
    // out of scope with the block above, after Save() and Close().
    DestroyAudioTagFile(file);
    return written;
}
