/*
 * Turns the edit settings of one media file into calls on an engine configuration.
 * setVEMediaSetting has to come first, since the other methods read from the setting it stores;
 * without one they fall back to the base class or to empty results. setOutputParamConfig is the
 * main path and takes one of three ways: copying streams for a lossless output, PCM for ape to
 * ape, or a full encode with crop, colours, effects, subtitles, watermarks and music. In the full
 * encode an index is set before the fields of a watermark or music entry, so those calls must keep
 * their order.
 */
#include "QDQConvertController.h"

#include "QBaseVEMediaSetting.h"
#include "QFormatAnalysisManager.h"
#include "ZVKXPluginManager.h"
#include "ZvEngineFeed.h"
#include "kxcodec.h"

#include <QImage>

namespace {

constexpr int kEditClosedCaptionTag = 0x43432020;
constexpr int kEditH264 = 28;
constexpr int kEditH265 = 0x48323635;
constexpr int kEditProRes = 149;
constexpr int kEditAac = 86018;
// Equals what pcmCodecForDepth returns for 16 bits; setVideoBaseConfig swaps it for another PCM
// codec when the output asks for a different depth.
constexpr int kEditPcm16 = 65536;
constexpr uint32_t kConfigRawVideoCodec = 0x4D524656;  // "VFRM"

} // namespace

QDQConvertController::~QDQConvertController()
{
    // The filter parameters came from the plugin manager, so they go back to it instead of being
    // deleted here.
    if (m_pFilterParams)
        ZVKXPluginManager::GetInstance()->ReleaseParamBuffer(m_pFilterParams);
}

// Returns 0 for a depth without a PCM codec, such as 20; the callers test for that and leave the
// codec as it was.
int QDQConvertController::pcmCodecForDepth(int depth)
{
    switch (depth) {
    case 8: return 65541;
    case 16: return 65536;
    case 24: return 65548;
    case 32: return 65544;
    default: return 0;
    }
}

bool QDQConvertController::setVEMediaSetting(QBaseVEMediaSetting* setting)
{
    if (!setting)
        return false;
    // Stored before the reads below because outFileFormat works through it. It stays set even when
    // this method returns false, and the destructor does not delete it, so the setting must
    // outlive its use here.
    m_pSetting = setting;
    QBaseVEMediaInfo record;
    QDQSrcVideoInfo source;
    if (!setting->getVideoMediaInfo(record, false) || !setting->getSourceVideoFormat(source))
        return false;
    // Without a converter record there is nothing to fill in, and the call still succeeds.
    if (QBaseConverterInfo* info = converterInfo()) {
        info->sourcePath = record.strFilePath;
        // Through UTF-8 and back: a name is cut at its first NUL.
        info->outputFormat = QString::fromUtf8(outFileFormat().toUtf8().constData());
        info->dvdSource = source.bDisc;
    }
    return true;
}

void QDQConvertController::setVEAudioTagInfo(QDQAudioTagInfo& tags)
{
    QBaseConverterInfo* info = converterInfo();
    if (!info)
        return;
    ZV_MEDIA_COM::QAudioTagSetting& t = info->audioTags;
    t.title = tags.title.toUtf8();
    t.artist = tags.artist.toUtf8();
    t.album_artist = tags.albumArtist.toUtf8();
    t.composer = tags.composer.toUtf8();
    t.album = tags.album.toUtf8();
    t.genre = tags.genre.toUtf8();
    t.track = tags.track.toUtf8();
    t.year = tags.year.toUtf8();
    t.date = tags.date.toUtf8();
    t.grouping = tags.grouping.toUtf8();
    t.comment = tags.comment.toUtf8();
    t.disc = tags.disc.toUtf8();
    t.copyright = tags.copyright.toUtf8();
    t.cover_image = tags.cover;
    // A negative length counts as 0, where a plain cast to unsigned would make it huge.
    t.cover_size = uint32_t(qMax(0, tags.nCoverLen));
    t.pCoverImage = nullptr;
}

QString QDQConvertController::outFileFormat()
{
    QDQFormatInfo out;
    if (!m_pSetting || !m_pSetting->getOutputVideoFormat(out))
        return QStringLiteral("");
    // An output that keeps the source's type takes the source's format as it is; otherwise the
    // output's name is looked up. With no setting, or when a read fails, the result is empty.
    if (out.bSourceFileType) {
        QDQSrcVideoInfo source;
        return m_pSetting->getSourceVideoFormat(source) ? source.strFormat : QStringLiteral("");
    }
    return QFormatAnalysisManager().getFileFormatForName(out.strFormat);
}

int QDQConvertController::videoEncFormatID()
{
    return m_pSetting ? m_pSetting->getConvertVideoEncID() : QBaseConvertController::videoEncFormatID();
}

int QDQConvertController::audioEncFormatID()
{
    return m_pSetting ? m_pSetting->getConvertAudioEncID() : QBaseConvertController::audioEncFormatID();
}

int QDQConvertController::frontPresetWatermakerCount()
{
    return m_pSetting ? m_pSetting->watermarkAllCount() : 0;
}

int QDQConvertController::frontPresetAudioBgCount()
{
    QBaseVEMediaInfo record;
    if (!m_pSetting || !m_pSetting->getVideoMediaInfo(record, false))
        return 0;
    return record.audio.musics.size();
}

// Gives the part of the source to convert. Without a section to play, start and duration keep the
// values the caller passed in.
void QDQConvertController::splitConvertTime(long long& start, long long& duration)
{
    QDQSrcVideoInfo source;
    if (!m_pSetting || !m_pSetting->getSourceVideoFormat(source)) {
        QBaseConvertController::splitConvertTime(start, duration);
        return;
    }
    if (!source.bPlaySection)
        return;
    start = source.nStartTime;
    duration = source.nDuration;
    if (QBaseConverterInfo* info = converterInfo()) {
        // The trim is relative to the section. With a section at 10000 lasting 60000 and a trim at
        // 5000 lasting 20000, the result starts at 15000 and lasts 20000; a trim duration of 0
        // keeps the 60000.
        start += info->trim.start;
        if (info->trim.duration != 0)
            duration = info->trim.duration;
    }
}

bool QDQConvertController::isLesslossConverter()
{
    QDQFormatInfo out;
    if (!m_pSetting || !m_pSetting->getOutputVideoFormat(out))
        return QBaseConvertController::isLesslossConverter();
    // Ape to ape carries the lossless flag too, but setOutputParamConfig handles it in a PCM
    // branch of its own, so it must not count as stream copy here.
    if (isAPEFileToAPEConvert())
        return false;
    return out.bLossless;
}

bool QDQConvertController::isAPEFileToAPEConvert()
{
    QDQFormatInfo out;
    QDQSrcVideoInfo source;
    if (!m_pSetting || !m_pSetting->getOutputVideoFormat(out) || !m_pSetting->getSourceVideoFormat(source))
        return false;
    return out.bLossless && QFormatAnalysisManager().getFileFormatForName(out.strFormat) == QLatin1String("ape")
           && source.strFormat == QLatin1String("ape");
}

bool QDQConvertController::setChapter(void*)
{
    return false;
}

// Collects the enabled tracks: the first one's index, and a mask with one bit per stream index.
// With tracks 1 and 3 enabled and 2 disabled, first is 1 and the mask is 2 + 8 = 10. When none is
// enabled, first is left untouched, so the caller presets it.
bool QDQConvertController::getAudioLossless(QVEAudioInfo* audio, int& first, unsigned long long& mask)
{
    if (!audio)
        return false;
    mask = 0;
    bool found = false;
    for (const AudioItemInfo& item : qAsConst(audio->tracks)) {
        if (!item.bEnabled)
            continue;
        if (!found) {
            first = item.nIndex;
            found = true;
        }
        // An index of -1 gets no bit. The remainder keeps the shift below 64, the width of the
        // mask; a larger shift would be undefined.
        if (item.nIndex != -1)
            mask |= 1ull << (unsigned(item.nIndex) % 64);
    }
    return true;
}

// The subtitle counterpart of getAudioLossless: just items that come from the source and have a
// stream index count. The first one is copied to item whole; when there is none, item has the
// index -1 and keeps its other fields.
bool QDQConvertController::getSubltLossless(QVESubtitleInfo* subtitle, subltItemInfo& item, unsigned long long& mask)
{
    if (!subtitle)
        return false;
    item.nStreamIndex = -1;
    mask = 0;
    bool found = false;
    const bool intoMov = converterFileFormat() == QLatin1String("mov");
    for (const subltItemInfo& s : qAsConst(subtitle->items)) {
        if (!s.bFromSource || s.nStreamIndex == -1)
            continue;
        if (!found) {
            item = s;
            found = true;
        }
        // Closed captions can be the chosen item but are left out of the copy mask. For mov the
        // mask stays 0 altogether.
        if (s.nCodec != kEditClosedCaptionTag && !intoMov)
            mask |= 1ull << (unsigned(s.nStreamIndex) % 64);
    }
    return true;
}

// Hands a painted picture to the watermark entry in config. The caller has to select that entry's
// index beforehand, as no index is set here.
bool QDQConvertController::setQImageToConfig(void* config, QImage* image)
{
    if (!config || !image)
        return false;
    KXCodecTrackHandle track = zvEngineImageTrack(*image, kConfigRawVideoCodec);
    KXCodec_ConfigSetWatermarkImageTrackEx(config, track);
    // This method's hold on the track ends as soon as the configuration has been given it.
    KXCodec_TrackRelease(track);
    // Position 0, 0 with size 1.0 by 1.0 lays the picture over the whole frame; the painters drew
    // it at the size of the preview.
    KXCodec_ConfigSetWatermarkImagePosition(config, 0, 0);
    KXCodec_ConfigSetWatermarkImageSize(config, 1.0, 1.0);
    KXCodec_ConfigSetWatermarkImageSizeMode(config, 1);
    return true;
}

// Sets codecs, size, frame rate, rates and volume for an encode. Nothing is written to config
// unless all three reads succeed.
bool QDQConvertController::setVideoBaseConfig(void* config)
{
    QDQSrcVideoInfo source;
    QDQFormatInfo out;
    QBaseVEMediaInfo record;
    if (!config || !m_pSetting || !m_pSetting->getSourceVideoFormat(source) || !m_pSetting->getOutputVideoFormat(out)
        || !m_pSetting->getVideoMediaInfo(record, false))
        return false;
    const int v = converterVideoEncFormatID();
    // Not const, unlike the video codec: the bit depth below can replace it.
    int a = converterAudioEncFormatID();
    if (v == kEditH265) {
        KXCodec_ConfigSetVideoEncodeOption(config, 2);
        KXCodec_ConfigSetVideoProfile(config, 1);
    } else if (v == kEditProRes) {
        static const struct { const char* key; int profile; } profiles[] = {
            {"PR42", 2}, {"PR44", 4}, {"PRLT", 1}, {"PRHQ", 3}, {"PRPX", 0}};
        // An encoder name that is not in the table leaves the profile unset.
        for (const auto& p : profiles)
            if (out.strVideoEncoder == QLatin1String(p.key))
                KXCodec_ConfigSetVideoProfile(config, p.profile);
    } else if (v == kEditH264) {
        KXCodec_ConfigSetVideoEncodeOption(config, 2);
        KXCodec_ConfigSetVideoProfile(config, 66);
    }
    KXCodec_ConfigSetEncodeOptionA(config, 1);
    KXCodec_ConfigSetEncodeOptionB(config, 1);
    if (a == kEditAac)
        KXCodec_ConfigSetAudioEncoderName(config, "aac");
    KXCodec_ConfigSetVideoCodec(config, v);
    KXCodec_ConfigSetAudioCodec(config, a);
    const QSize size = m_pSetting->getPlayPreviewVideSize();
    KXCodec_ConfigSetVideoSize(config, uint32_t(qMax(0, size.width())), uint32_t(qMax(0, size.height())));
    unsigned int num = 0, den = 0;
    m_pSetting->getVideoFramRate(num, den);
    // A rate with a zero on either side is not passed on, which also keeps a zero denominator from
    // the engine.
    if (num != 0 && den != 0)
        KXCodec_ConfigSetFrameRate(config, num, den);
    // A quality setting wins over a bit rate, and when both are 0 neither is set. Audio follows
    // the same rule below.
    if (const int quality = m_pSetting->getConvertQuality())
        KXCodec_ConfigSetVideoQuality(config, quality);
    else if (const int bitRate = m_pSetting->getConvertVBitRate())
        KXCodec_ConfigSetVideoBitrate(config, uint32_t(bitRate));
    KXCodec_ConfigSetAudioChannels(config, uint32_t(m_pSetting->getConvertChannel()));
    KXCodec_ConfigSetAudioSampleRate(config, uint32_t(m_pSetting->getConvertSampleRate()));
    if (const int quality = m_pSetting->getConvertAQuality())
        KXCodec_ConfigSetAudioQuality(config, quality);
    else if (const int bitRate = m_pSetting->getConvertABitRate())
        KXCodec_ConfigSetAudioBitrate(config, uint32_t(bitRate));
    if (const int depth = m_pSetting->getConvertABitDepth()) {
        // Plain PCM is refined by depth: 24 bits turn 65536 into 65548 with sample format 2, while
        // 16 bits keep the codec with format 1. Other codecs get just the sample format, and a
        // depth of 0 changes nothing.
        if (a == kEditPcm16 && pcmCodecForDepth(depth) != 0) {
            a = pcmCodecForDepth(depth);
            KXCodec_ConfigSetAudioCodec(config, a);
        }
        KXCodec_ConfigSetAudioSampleFormat(config, depth <= 16 ? 1 : 2);
    }
    const QVEAudioInfo& audio = record.audio;
    KXCodec_ConfigSetAudioVolume(config, uint32_t(audio.nVolume));
    KXCodec_ConfigSetAudioRate(config, uint32_t(audio.nAudioRate));
    KXCodec_ConfigSetAudioParamA(config, audio.nValueA != 0, uint32_t(audio.nValueA));
    KXCodec_ConfigSetAudioParamB(config, uint32_t(audio.nValueB));
    KXCodec_ConfigSetAudioRateMode(config, 1);
    return true;
}

// Fills the whole configuration for one conversion. It returns false before touching config when
// the setting is absent or one of the three reads fails.
bool QDQConvertController::setOutputParamConfig(void* config)
{
    QDQSrcVideoInfo source;
    QDQFormatInfo out;
    QBaseVEMediaInfo record;
    if (!config || !m_pSetting || !m_pSetting->getSourceVideoFormat(source) || !m_pSetting->getOutputVideoFormat(out)
        || !m_pSetting->getVideoMediaInfo(record, false))
        return false;
    KXCodec_ConfigSetProgrIndex(config, record.nProgramIndex);

    // Stream copy ends here: the encoder settings, crop, effects, subtitle style, watermarks and
    // music below are not applied to it.
    if (isLesslossConverter()) {
        if (out.bOnlyAudio)
            KXCodec_ConfigSetVideoCodec(config, -1);
        // Preset because getAudioLossless leaves it alone when no track is enabled; the audio
        // index then goes out as -1.
        int first = -1;
        unsigned long long audioMask = 0;
        getAudioLossless(&record.audio, first, audioMask);
        KXCodec_ConfigSetAudioIndex(config, first);
        KXCodec_ConfigSetAudioCopyIndex(config, audioMask);
        KXCodec_ConfigSetAudioCopyName(config, "");
        subltItemInfo chosen;
        unsigned long long subtitleMask = 0;
        getSubltLossless(&record.subtitle, chosen, subtitleMask);
        KXCodec_ConfigSetSubtlIndex(config, chosen.nStreamIndex);
        KXCodec_ConfigSetSubtlCopyName(config, "");
        KXCodec_ConfigSetSubtlCopyIndex(config, subtitleMask);
        // For mov the copy mask is 0, so the chosen subtitle is given a codec of its own; in other
        // formats this happens just for closed captions.
        if (converterFileFormat() == QLatin1String("mov"))
            KXCodec_ConfigSetSubtlCodec(config, 94213);
        else if (chosen.nCodec == kEditClosedCaptionTag)
            KXCodec_ConfigSetSubtlCodec(config, 94210);
        return true;
    }

    // A selection outside its list counts as none.
    const QVEAudioInfo& audio = record.audio;
    if (const AudioItemInfo* track = audio.selectedTrack()) {
        // A selected entry with the index -1 goes out as a stream selection of -1, while no
        // selection at all means audio index 0.
        if (track->nIndex == -1)
            KXCodec_ConfigSetStreamSelect(config, 3, -1, 0, 0);
        else
            KXCodec_ConfigSetAudioIndex(config, track->nIndex);
    } else {
        KXCodec_ConfigSetAudioIndex(config, 0);
    }
    const QVESubtitleInfo& subtitle = record.subtitle;
    if (const subltItemInfo* item = subtitle.selectedItem()) {
        // The first match decides: closed captions, then an external file, then a stream of the
        // source.
        if (item->bClosedCaptions)
            KXCodec_ConfigEnableClosedCaption(config, 1);
        else if (!item->strPath.isEmpty())
            KXCodec_ConfigSetSubtlFile(config, item->strPath.toUtf8().constData());
        else if (item->nStreamIndex != -1)
            KXCodec_ConfigSetSubtlIndex(config, item->nStreamIndex);
    }

    if (isAPEFileToAPEConvert()) {
        // An unknown source depth counts as 16 bits, which gives codec 65536 and sample format 1;
        // 24 bits give 65548 and format 2. The branch returns before any of the video settings.
        const int depth = source.nBitsPerSample != 0 ? source.nBitsPerSample : 16;
        if (const int codec = pcmCodecForDepth(depth))
            KXCodec_ConfigSetAudioCodec(config, codec);
        KXCodec_ConfigSetAudioSampleFormat(config, depth <= 16 ? 1 : 2);
        return true;
    }

    // It repeats the checks already passed above, so its result is not looked at.
    setVideoBaseConfig(config);

    const QVECropInfo& crop = record.crop;
    // Flipping both ways is a half turn and not a mirror image, so the mirror is set when exactly
    // one of the flips is on.
    KXCodec_ConfigSetVideoMirror(config, crop.bHFlip != crop.bVFlip ? 1 : 0);
    KXCodec_ConfigSetVideoRotate(config, QBaseVEMediaSetting::effectiveRotation(crop));

    // The crop is given as shares of the picture, starting from the full frame. A stored result is
    // taken over as it is; otherwise the setting works it out.
    double x = 0, y = 0, w = 1, h = 1;
    unsigned int aw = 0, ah = 0;
    if (crop.bStoredOutput) {
        x = crop.dOutX;
        y = crop.dOutY;
        w = crop.dOutW;
        h = crop.dOutH;
        aw = crop.nAspectW;
        ah = crop.nAspectH;
    } else {
        m_pSetting->calcCropValue(&record, x, y, w, h, aw, ah);
    }
    KXCodec_ConfigSetVideoCrop(config, x, y, w, h);
    KXCodec_ConfigSetVideoAspectRatio(config, aw, ah);
    // Only mode 0 pads, using the record's colour; modes 1 and 2 switch padding off, and any other
    // value leaves the engine's setting alone.
    switch (crop.nFitMode) {
    case 2: KXCodec_ConfigSetVideoPadAndColor(config, 0, 0); break;
    case 1: KXCodec_ConfigSetVideoPadAndColor(config, 0, 0xFFFFFFFFu); break;
    case 0: KXCodec_ConfigSetVideoPadAndColor(config, 1, crop.nPadColor); break;
    default: break;
    }

    const QVBaseEffectParam& colour = record.effect.param;
    KXCodec_ConfigSetVideoSaturation(config, colour.saturationValue());
    KXCodec_ConfigSetVideoContrast(config, colour.contrastValue());
    KXCodec_ConfigSetVideoHue(config, colour.hueValue());
    KXCodec_ConfigSetVideoYOffset(config,
                                  QVEEffectInfo::brightnessConvertToOffsety(unsigned(colour.brightnessValue())));
    KXCodec_ConfigSetWatermarkCount(config, uint32_t(WatermakerCount()));

    // Letterboxing: the effect picture is fitted to the output like the video.
    int fittedW = 0, fittedH = 0;
    if (crop.nFitMode == 0) {
        const QSize aspect = m_pSetting->getAspectResolution();
        const QSize preview = m_pSetting->getPreviewVideoSize();
        // The factor 1000 keeps three decimals when the fitted size is cut to whole numbers
        // further down.
        const double cw = aspect.width() * 1000.0 * w + 0.5, ch = aspect.height() * 1000.0 * h + 0.5;
        const double fw = preview.width() * 1000.0, fh = preview.height() * 1000.0;
        if (cw > 0 && ch > 0 && fw > 0 && fh > 0) {
            double width, height;
            // Compares the shapes to see which side touches the frame. An uncropped 1920 by 1080
            // picture in a 1440 by 1080 preview is the wider one, so it takes the full width and
            // 810 of the height.
            if (cw / ch <= fw / fh) {
                width = cw * fh / ch;
                height = fh;
            } else {
                width = fw;
                height = ch * fw / cw;
            }
            // From here on x, y, w and h no longer hold the crop but the picture's place in the
            // frame: in that example 0, 0.125, 1 and 0.75. The crop must therefore have been sent
            // to the engine before this point.
            w = width / fw;
            h = height / fh;
            x = (1 - w) / 2;
            y = (1 - h) / 2;
            fittedW = int(width);
            fittedH = int(height);
        }
    }

    // Selects the entry of the effect layer; the image calls from here to the filter belong to it.
    KXCodec_ConfigSetWatermarkIndex(config, m_pSetting->presetEffectWKIndex());
    const QVEImageWatermarkInfo& layer = record.effect.filter.image;
    if (layer.strPath.isEmpty()) {
        KXCodec_ConfigSetWatermarkImageFitMode(config, 0);
        KXCodec_ConfigSetWatermarkImageFile(config, nullptr);
        KXCodec_ConfigSetWatermarkImageMixMode(config, 0);
        KXCodec_ConfigSetWatermarkImageLoop(config, 0);
    } else {
        KXCodec_ConfigSetWatermarkImageFile(config, layer.strPath.toUtf8().constData());
        KXCodec_ConfigSetWatermarkImagePosition(config, x, y);
        KXCodec_ConfigSetWatermarkImageSize(config, w, h);
        double cx = 0, cy = 0, cw = 1, ch = 1;
        // Without letterboxing the fitted size passed here is 0 by 0.
        QBaseVEMediaSetting::corpCorrectVideo(cx, cy, cw, ch, layer.nPicWidth, layer.nPicHeight, fittedW, fittedH);
        KXCodec_ConfigSetWatermarkImageFitMode(config, 0);
        KXCodec_ConfigSetWatermarkImageCrop(config, cx, cy, cw, ch);
        KXCodec_ConfigSetWatermarkImageMixMode(config, 1);
        KXCodec_ConfigSetWatermarkImageLoop(config, 2);
    }
    KXCodec_ConfigSetWatermarkImageFitMode(config, 1);
    KXCodec_ConfigSetWatermarkImageCrop(config, x, y, w, h);

    const QVBaseEffectParam& filter = record.effect.filter.param;
    // A brightness of 100 is the neutral value, so the filter's own offset applies; any other
    // value is converted and replaces that offset.
    const int yOffset = filter.brightnessValue() == 100
                            ? filter.nYOffset
                            : QVEEffectInfo::brightnessConvertToOffsety(unsigned(filter.brightnessValue()));
    KXCodec_ConfigSetWatermarkImageLayer(config, 3);
    KXCodec_ConfigSetWatermarkImageSaturation(config, uint32_t(filter.saturationValue()));
    KXCodec_ConfigSetWatermarkImageContrast(config, uint32_t(filter.contrastValue()));
    KXCodec_ConfigSetWatermarkImageHue(config, filter.hueValue());
    KXCodec_ConfigSetWatermarkImageYOffset(config, yOffset);
    KXCodec_ConfigSetWatermarkImageLayer(config, 3);
    KXCodec_ConfigSetWatermarkImageYOffset(config, yOffset);
    KXCodec_ConfigSetWatermarkImageEffectParams(config, uint32_t(filter.nEffectA), uint32_t(filter.nEffectB));

    ZVKXPluginManager* effects = ZVKXPluginManager::GetInstance();
    if (filter.strFilterName.isEmpty()) {
        KXCodec_ConfigSetWatermarkImageLayer(config, 3);
        // Null name and parameters tell the engine that no filter is chosen.
        effects->SetEffectNameParam("Framefx", KXCodec_ConfigSetWatermarkImageNameParam, config, nullptr, nullptr, 0);
    } else {
        // A second configuration of the same controller gives the earlier record back first.
        if (m_pFilterParams) {
            effects->ReleaseParamBuffer(m_pFilterParams);
            m_pFilterParams = nullptr;
        }
        // Held in a variable because its pointer is used by two calls; a temporary would be gone
        // after the first.
        const QByteArray name = filter.strFilterName.toUtf8();
        int32_t size = 0;
        // The buffer is kept in m_pFilterParams after this method ends, until the next
        // configuration or the destructor releases it. If none comes back, no effect is set.
        effects->GetParamBuffer(name.constData(), int32_t(filter.dFilterStrength), &m_pFilterParams, &size);
        if (m_pFilterParams) {
            KXCodec_ConfigSetWatermarkImageLayer(config, 3);
            effects->SetEffectNameParam("Framefx", KXCodec_ConfigSetWatermarkImageNameParam, config,
                                        name.constData(), m_pFilterParams, uint32_t(size));
        }
    }

    // The style is sent whether or not a subtitle was selected above.
    KXCodec_ConfigSetSubtlAlpha(config, zvEngineOpacity(subtitle.nOpacity));
    KXCodec_ConfigSetSubtlTextColor(config, uint32_t(subtitle.nTextColor));
    KXCodec_ConfigSetSubtlTextFont(config, subtitle.strFont.toUtf8().constData());
    KXCodec_ConfigSetSubtlTextSize(config, uint32_t(subtitle.nFontSize));
    KXCodec_ConfigSetSubtlTextBold(config, subtitle.bBold);
    KXCodec_ConfigSetSubtlTextItalic(config, subtitle.bItalic);
    KXCodec_ConfigSetSubtlTextUnderline(config, subtitle.bUnderline);
    KXCodec_ConfigSetSubtlTextStrikeout(config, subtitle.bStrikeout);
    KXCodec_ConfigEnableSubtlTextOutline(config, zvSubtitleOutlined(subtitle) ? 1 : 0);
    KXCodec_ConfigSetSubtlTextOutlineColor(config, zvSubtitleOutlineColor(subtitle));
    KXCodec_ConfigSetSubtlTextOutlineSize(config, double(subtitle.nOutlineSize));
    KXCodec_ConfigSetSubtlTextAlign(config, uint32_t(subtitle.nAlignment));
    KXCodec_ConfigSetSubtlTextMarginH(config, subtitle.dMarginH);
    KXCodec_ConfigSetSubtlTextMarginV(config, subtitle.dMarginV);
    KXCodec_ConfigSetSubtlDelay(config, subtitle.nDelay);

    const QVEWatermarkInfo& wm = record.watermark;
    // The picture and the text of the main watermark share this one entry.
    KXCodec_ConfigSetWatermarkIndex(config, m_pSetting->presetWatarmarkIndex());
    // The UTF-8 copy lives until the end of the whole call, so the pointer taken inside the
    // condition is still valid when the engine reads it.
    KXCodec_ConfigSetWatermarkImageFile(config, wm.image.strPath.isEmpty() ? nullptr
                                                                           : wm.image.strPath.toUtf8().constData());
    KXCodec_ConfigSetWatermarkImageAlpha(config, zvEngineOpacity(wm.image.nOpacity));
    KXCodec_ConfigSetWatermarkImagePosition(config, wm.image.dX, wm.image.dY);
    KXCodec_ConfigSetWatermarkImageSize(config, wm.image.dW, wm.image.dH);
    KXCodec_ConfigSetWatermarkText(config, wm.text.strText.toUtf8().constData());
    KXCodec_ConfigSetWatermarkTextAlpha(config, zvEngineOpacity(wm.text.nOpacity));
    // Windows marks the vertical variant of a font with a leading @; the plain family name is
    // passed on, so @Gothic becomes Gothic.
    const QString family = wm.text.strFont.startsWith(QLatin1Char('@')) ? wm.text.strFont.mid(1) : wm.text.strFont;
    KXCodec_ConfigSetWatermarkTextFont(config, family.toUtf8().constData());
    KXCodec_ConfigSetWatermarkTextPosition(config, wm.text.dX, wm.text.dY);
    KXCodec_ConfigSetWatermarkTextAngle(config, wm.text.nAngle);
    KXCodec_ConfigSetWatermarkTextScale(config, uint32_t(wm.text.dScaleX), uint32_t(wm.text.dScaleY));
    KXCodec_ConfigSetWatermarkTextColor(config, uint32_t(wm.text.nColor));
    KXCodec_ConfigSetWatermarkTextSize(config, uint32_t(wm.text.nFontSize));
    KXCodec_ConfigSetWatermarkTextBold(config, wm.text.bBold);
    KXCodec_ConfigSetWatermarkTextItalic(config, wm.text.bItalic);
    KXCodec_ConfigSetWatermarkTextUnderline(config, wm.text.bUnderline);
    KXCodec_ConfigSetWatermarkTextStrikeout(config, wm.text.bStrikeout);
    KXCodec_ConfigSetWatermarkTextOutlineColor(config, uint32_t(wm.text.nOutlineColor));
    KXCodec_ConfigSetWatermarkTextOutlineSize(config, double(wm.text.nOutlineSize));

    const QSize preview = m_pSetting->getPlayPreviewVideSize();
    // Text drawn as a picture has an entry of its own, which must be selected before
    // setQImageToConfig fills it.
    if (!wm.textImage.text.strText.isEmpty()) {
        KXCodec_ConfigSetWatermarkIndex(config, m_pSetting->presetTextImgWatarmarkIndex());
        QVEBaseTextPainter painter(nullptr);
        // The painter gets a copy, so whatever it changes does not reach the record.
        QVETextImgDataWatermarkInfo part(wm.textImage);
        m_pSetting->setTextPainter(&part, painter, preview.width(), preview.height());
        // The picture is handed over while the painter is still in scope; without a picture the
        // entry stays as it is.
        if (QImage* picture = painter.textImage())
            setQImageToConfig(config, picture);
    }
    if (!wm.imageData.image.strPath.isEmpty()) {
        KXCodec_ConfigSetWatermarkIndex(config, m_pSetting->presetImageImgWatarmarkIndex());
        QVEBaseTextPainter painter(nullptr);
        QVEImageDataWatermarkInfo part(wm.imageData);
        m_pSetting->setImagePainter(&part, painter, preview.width(), preview.height());
        if (QImage* picture = painter.textImage())
            setQImageToConfig(config, picture);
    }

    // A speed of 0 never reaches the engine; 1 is passed in its place.
    const uint32_t speed = record.speed.nSpeed != 0 ? uint32_t(record.speed.nSpeed) : 1u;
    KXCodec_ConfigSetAudioBackgroundCount(config, uint32_t(AudioBgCount()));
    for (int i = 0; i < audio.musics.size(); ++i) {
        const audioBgItemInfo& item = audio.musics.at(i);
        // Selects the music entry that the calls below fill, so it has to come first in each
        // round.
        KXCodec_ConfigSetAudioBackgroundIndex(config, i);
        KXCodec_ConfigSetAudioBackgroundFile(config, item.strPath.toUtf8().constData());
        KXCodec_ConfigSetAudioBackgroundMixMode(config, 1);
        KXCodec_ConfigSetAudioBackgroundLoop(config, item.bLoop ? 2 : 0);
        KXCodec_ConfigSetAudioBackgroundShowTime(config, uint64_t(item.nStart), 0);
        KXCodec_ConfigSetAudioBackgroundVolume(config, uint32_t(item.nVolume));
        KXCodec_ConfigSetAudioBackgroundParamA(config, item.nValueA != 0, uint32_t(item.nValueA));
        KXCodec_ConfigSetAudioBackgroundParamB(config, uint32_t(item.nValueB));
        // Scaled by the speed in percent, multiplying before dividing so that less is lost: 75 at
        // a speed of 150 gives 11250 / 100 = 112.
        KXCodec_ConfigSetAudioBackgroundParamC(config, uint32_t(item.nValueC) * speed / 100u);
    }
    KXCodec_ConfigSetVideoSpeed(config, speed);
    KXCodec_ConfigSetAudioSpeed(config, speed);
    return true;
}

#include "moc_QDQConvertController.cpp"
