/*
 * Turns one conversion record into settings of a KXCodec configuration: codecs, picture and sound
 * parameters, crop, subtitles, overlays, background audio and chapters, plus the tags of the
 * output file. The controller holds the record; the image, text and audio managers hold the
 * overlay items and translate one item at a time into the slot the controller has selected.
 * Control runs from the controller's set methods to a manager's refreshMediaConfig, so the slot
 * index has to be chosen before that call. A lossless record skips the encoding and overlay
 * settings, while chapters are still written. Managers and controller are reference-counted and
 * delete themselves when the last reference goes.
 */
#include "QBaseConvertController.h"

#include "VEEditConfig.h"
#include "ZVConfigManager.h"
#include "kxcodec.h"

#include <QByteArray>

namespace {

// A font name as the engine takes it: without a leading "@".
QByteArray engineFontName(const QByteArray& name)
{
    // Windows marks the vertical-writing variant of a font with this prefix. One character is
    // removed, so "@Name" becomes "Name" and "Name" stays as it is.
    return name.startsWith('@') ? name.mid(1) : name;
}

// Two values stand for an unset quality: 0 and the all-ones pattern, which is -1 stored unsigned.
// setOutputParamConfig then falls back to the bit rate.
bool qualitySet(uint32_t quality)
{
    return quality != 0 && quality != 0xFFFFFFFFu;
}

// Fills the currently selected slot from a file: the background audio slot when audio is true, the
// image slot otherwise.
void openFileAsWatermarkStream(void* config, const QString& path, bool audio)
{
    // With no path the slot keeps whatever source it had.
    if (path.isEmpty())
        return;
    // The temporary made by toUtf8 lives until the end of this statement, so the pointer stays
    // valid for the whole open call.
    KXCodecStreamHandle stream = KXCodec_StreamOpenFile(path.toUtf8().constData(), 0);
    if (audio)
        KXCodec_ConfigSetAudioBackgroundStream(config, stream);
    else
        KXCodec_ConfigSetWatermarkImageStream(config, stream);
    // The handle opened here is also given back here, after the setter has run. A failed open
    // gives null, and then there is nothing to release.
    if (stream)
        KXCodec_StreamRelease(stream);
}

} // namespace

// ---- managers ----

QBaseSubMediaManager::~QBaseSubMediaManager()
{
    // releaseSetting is not virtual, so it can be called here, where the derived part of the
    // object is already gone.
    releaseSetting();
}

// The count starts at 1 for the creator, so addRef is for further holders; each one owes a
// matching release.
void QBaseSubMediaManager::addRef()
{
    ++m_refs;
}

void QBaseSubMediaManager::release()
{
    // The decrement is atomic and its own result is tested, so when two holders release at once
    // just one of them sees 0 and deletes. The object must come from new, and a caller must not
    // touch it after giving up its reference.
    if (--m_refs == 0)
        delete this;
}

void QBaseSubMediaManager::releaseSetting()
{
    // The items are deleted first and the list is emptied afterwards; without the clear, the
    // destructor would delete the same pointers a second time. Pointers handed out earlier by
    // addMedia or findMedia dangle from here on.
    qDeleteAll(m_items);
    m_items.clear();
}

void QBaseSubMediaManager::clearMedia()
{
    releaseSetting();
}

// The base class has no item kind of its own to create and answers null; the derived managers
// override this.
ZV_MEDIA_COM::QSubMediaSetting* QBaseSubMediaManager::addMedia()
{
    return nullptr;
}

// A negative index or one at or past the end gives null, so callers may pass an unchecked index.
// The list stays the owner of what is returned.
ZV_MEDIA_COM::QSubMediaSetting* QBaseSubMediaManager::findMedia(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

int QBaseSubMediaManager::mediaCount()
{
    return m_items.size();
}

void QBaseSubMediaManager::refreshMediaConfig(void*, ZV_MEDIA_COM::QSubMediaSetting*) {}

// Takes ownership of an item made with new. There is no duplicate check, so a pointer added twice
// would be deleted twice by releaseSetting. The item must also be of the manager's own kind,
// because refreshMediaConfig casts it without a test.
void QBaseSubMediaManager::addSubMedia(ZV_MEDIA_COM::QSubMediaSetting* item)
{
    if (item)
        m_items.append(item);
}

// Appends a fresh image item and returns it for the caller to fill in. The manager owns it, so the
// caller must not delete it.
ZV_MEDIA_COM::QSubMediaSetting* QImageSubMediaManager::addMedia()
{
    auto* item = new ZV_MEDIA_COM::QImageWatermarkSettings(1);
    m_items.append(item);
    return item;
}

// The cast is unchecked and relies on the list holding image items. An index out of range comes
// back as null from findMedia and stays null through the cast.
ZV_MEDIA_COM::QImageWatermarkSettings* QImageSubMediaManager::imageWatermark(int index)
{
    return static_cast<ZV_MEDIA_COM::QImageWatermarkSettings*>(findMedia(index));
}

// Writes one image item into the slot that is selected at the time of the call. The selection is
// made by setWatarmarkerConfig; without it the values would land in whichever slot was chosen
// last.
void QImageSubMediaManager::refreshMediaConfig(void* config, ZV_MEDIA_COM::QSubMediaSetting* setting)
{
    if (!config || !setting)
        return;
    auto* w = static_cast<ZV_MEDIA_COM::QImageWatermarkSettings*>(setting);
    // The picture can come from three sources, in falling priority: a track object, an already
    // open stream, then the file path. A lower one is ignored while a higher one is set.
    if (w->sourceObject)
        KXCodec_ConfigSetWatermarkImageTrack(config, w->sourceObject);
    else if (w->imageStream)
        KXCodec_ConfigSetWatermarkImageStream(config, w->imageStream);
    else
        openFileAsWatermarkStream(config, w->imageFile, false);
    KXCodec_ConfigSetWatermarkImageAlpha(config, w->alpha);
    KXCodec_ConfigSetWatermarkImageScale(config, uint32_t(w->scaleX), uint32_t(w->scaleY));
    KXCodec_ConfigSetWatermarkImageMixMode(config, w->mixMode);
    KXCodec_ConfigSetWatermarkImageParamA(config, w->valueA[0], w->valueA[1]);
    KXCodec_ConfigSetWatermarkImageParamB(config, w->valueB);
    KXCodec_ConfigSetWatermarkImageParamC(config, w->valueC);
    KXCodec_ConfigSetWatermarkImageParamD(config, w->valueD);
    KXCodec_ConfigSetWatermarkImageSaturation(config, w->saturation);
    KXCodec_ConfigSetWatermarkImageContrast(config, w->contrast);
    KXCodec_ConfigSetWatermarkImageHue(config, int32_t(w->hue));
    KXCodec_ConfigSetWatermarkImageYOffset(config, int32_t(w->brightness));
    KXCodec_ConfigSetWatermarkImageEffectParams(config, w->effectParams[0], w->effectParams[1]);
    KXCodec_ConfigSetWatermarkImageLoop(config, w->loop);
    KXCodec_ConfigSetWatermarkImageSizeMode(config, w->sizeMode);
    KXCodec_ConfigSetWatermarkImageMirror(config, w->mirror);
    // Upside down is expressed as a further half turn, wrapped at 360: an angle of 270 becomes
    // (270 + 180) % 360 = 90.
    KXCodec_ConfigSetWatermarkImageAngle(config, w->upsideDown ? (w->angle + 180) % 360 : w->angle);
    // An anchor with margins and a free position are alternatives, so one group or the other is
    // written.
    if (w->useAnchor) {
        KXCodec_ConfigSetWatermarkImageAnchor(config, w->anchor);
        KXCodec_ConfigSetWatermarkImageMarginH(config, w->marginH);
        KXCodec_ConfigSetWatermarkImageMarginV(config, w->marginV);
    } else {
        KXCodec_ConfigSetWatermarkImagePosition(config, w->posX, w->posY);
    }
    KXCodec_ConfigSetWatermarkImageSize(config, w->width, w->height);
    KXCodec_ConfigSetWatermarkImageParamE(config, w->valueE[0], w->valueE[1]);
    KXCodec_ConfigSetWatermarkImageParamE(config, w->valueE[0], w->valueE[1]);
    KXCodec_ConfigSetWatermarkImageParamF(config, w->valueF[0], w->valueF[1]);
    KXCodec_ConfigSetWatermarkImageParamG(config, w->valueG);
    KXCodec_ConfigSetWatermarkImageCrop(config, w->crop[0], w->crop[1], w->crop[2], w->crop[3]);
    // A mask stream wins over a mask file. With neither, no mask call is made.
    if (w->maskStream)
        KXCodec_ConfigSetWatermarkImageMaskStream(config, w->maskStream);
    else if (!w->maskFile.isEmpty())
        KXCodec_ConfigSetWatermarkImageMaskFile(config, w->maskFile.toUtf8().constData());
}

ZV_MEDIA_COM::QSubMediaSetting* QTextSubMediaManager::addMedia()
{
    auto* item = new ZV_MEDIA_COM::QTextWatermarkSettings(2);
    m_items.append(item);
    return item;
}

ZV_MEDIA_COM::QTextWatermarkSettings* QTextSubMediaManager::textWatermark(int index)
{
    return static_cast<ZV_MEDIA_COM::QTextWatermarkSettings*>(findMedia(index));
}

// Text counterpart of the image version: the same slot rule applies, and the item must really be a
// QTextWatermarkSettings.
void QTextSubMediaManager::refreshMediaConfig(void* config, ZV_MEDIA_COM::QSubMediaSetting* setting)
{
    if (!config || !setting)
        return;
    auto* t = static_cast<ZV_MEDIA_COM::QTextWatermarkSettings*>(setting);
    KXCodec_ConfigSetWatermarkText(config, t->text.toUtf8().constData());
    KXCodec_ConfigSetWatermarkTextAlpha(config, t->alpha);
    KXCodec_ConfigSetWatermarkTextScale(config, uint32_t(t->scaleX), uint32_t(t->scaleY));
    KXCodec_ConfigSetWatermarkTextLayerTopmost(config, t->topmost);
    KXCodec_ConfigEnableWatermarkTextBorder(config, t->border);
    // Both the converted name and the trimmed copy are temporaries that last until the call
    // returns.
    KXCodec_ConfigSetWatermarkTextFont(config, engineFontName(t->fontName.toUtf8()).constData());
    if (!t->fontFile.isEmpty())
        KXCodec_ConfigSetWatermarkTextFontFile(config, t->fontFile.toUtf8().constData());
    KXCodec_ConfigSetWatermarkTextSize(config, t->size);
    KXCodec_ConfigSetWatermarkTextBold(config, t->bold);
    KXCodec_ConfigSetWatermarkTextItalic(config, t->italic);
    KXCodec_ConfigSetWatermarkTextUnderline(config, t->underline);
    KXCodec_ConfigSetWatermarkTextStrikeout(config, t->strikeout);
    KXCodec_ConfigSetWatermarkTextAngle(config, t->angle);
    KXCodec_ConfigSetWatermarkTextColor(config, t->color);
    KXCodec_ConfigSetWatermarkTextShadowColor(config, t->shadowColor);
    KXCodec_ConfigSetWatermarkTextOutlineColor(config, t->outlineColor);
    KXCodec_ConfigSetWatermarkTextShadowOffset(config, t->shadowOffset);
    KXCodec_ConfigSetWatermarkTextOutlineSize(config, t->outlineSize);
    KXCodec_ConfigSetWatermarkTextSpacingH(config, t->letterSpacing);
    KXCodec_ConfigSetWatermarkTextSpacingV(config, t->lineSpacing);
    // Timed text is placed by alignment and gets a start time and a duration; other text gets a
    // fixed position and no time limits from here.
    if (t->timedPlacement) {
        KXCodec_ConfigSetWatermarkTextAlign(config, t->alignment);
        KXCodec_ConfigSetWatermarkTextStartTime(config, t->startTime);
        KXCodec_ConfigSetWatermarkTextDuration(config, t->duration);
    } else {
        KXCodec_ConfigSetWatermarkTextPosition(config, t->posX, t->posY);
    }
}

ZV_MEDIA_COM::QSubMediaSetting* QAudioSubMediaManager::addMedia()
{
    auto* item = new ZV_MEDIA_COM::QAudioBackgroundSettings(3);
    m_items.append(item);
    return item;
}

ZV_MEDIA_COM::QAudioBackgroundSettings* QAudioSubMediaManager::audioBackgroundWatermark(int index)
{
    return static_cast<ZV_MEDIA_COM::QAudioBackgroundSettings*>(findMedia(index));
}

// Writes into the selected background audio slot, which has an index of its own, separate from the
// watermark index.
void QAudioSubMediaManager::refreshMediaConfig(void* config, ZV_MEDIA_COM::QSubMediaSetting* setting)
{
    if (!config || !setting)
        return;
    auto* a = static_cast<ZV_MEDIA_COM::QAudioBackgroundSettings*>(setting);
    // Same order of sources as for images: object, then open stream, then file.
    if (a->sourceObject)
        KXCodec_ConfigSetAudioBackgroundObject(config, a->sourceObject);
    else if (a->audioStream)
        KXCodec_ConfigSetAudioBackgroundStream(config, a->audioStream);
    else
        openFileAsWatermarkStream(config, a->audioFile, true);
    KXCodec_ConfigSetAudioBackgroundLoop(config, a->loop);
    KXCodec_ConfigSetAudioBackgroundMixMode(config, 1);
    // Muting sends a volume of 0 but leaves the item's own volume untouched, so it comes back when
    // mute is switched off.
    KXCodec_ConfigSetAudioBackgroundVolume(config, a->mute ? 0 : a->volume);
    KXCodec_ConfigSetAudioBackgroundParamA(config, a->valueA[0], a->valueA[1]);
    KXCodec_ConfigSetAudioBackgroundParamD(config, a->valueD[0], a->valueD[1]);
    KXCodec_ConfigSetAudioBackgroundParamE(config, a->valueE, a->valueE2);
    KXCodec_ConfigSetAudioBackgroundParamF(config, a->eqFirst, a->eqSecond, a->eqCount);
}

// ---- controller ----

QBaseConvertController::QBaseConvertController()
{
    // Starting with an own empty record lets the methods work before setConverterInfo is called.
    m_pInfo = new QBaseConverterInfo;
    m_bOwnsInfo = true;
}

QBaseConvertController::~QBaseConvertController()
{
    if (m_bOwnsInfo)
        delete m_pInfo;
}

void QBaseConvertController::addRef()
{
    ++m_refs;
}

void QBaseConvertController::release()
{
    if (--m_refs == 0)
        delete this;
}

// Replaces the record with one that belongs to the caller. It is not deleted here or in the
// destructor, so it must outlive its use by this controller.
void QBaseConvertController::setConverterInfo(QBaseConverterInfo* info)
{
    // Passing the record already in use must change nothing: going on would delete an owned record
    // and then keep a pointer to it.
    if (!info || info == m_pInfo)
        return;
    if (m_bOwnsInfo)
        delete m_pInfo;
    m_bOwnsInfo = false;
    m_pInfo = info;
}

QBaseConverterInfo* QBaseConvertController::converterInfo()
{
    return m_pInfo;
}

// Checks the byte pattern: the lead byte sets how many continuation bytes must follow. For E4 BD
// A0, the lead E4 matches 1110xxxx, so two bytes of the form 10xxxxxx are expected, and BD and A0
// both fit. Null gives false, an empty text gives true.
bool QBaseConvertController::IsUTF8(const char* text)
{
    if (!text)
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        int follow = 0;
        if (*p < 0x80)
            follow = 0;
        else if ((*p & 0xE0) == 0xC0)
            follow = 1;
        else if ((*p & 0xF0) == 0xE0)
            follow = 2;
        else
            return false;
        ++p;
        // The terminating zero fails the continuation test, which keeps the loop from reading past
        // the end of a text cut off in mid-character.
        for (int i = 0; i < follow; ++i, ++p)
            if ((*p & 0xC0) != 0x80)
                return false;  // also the end of the text
    }
    return true;
}

// The three effect setters accept their argument and change nothing; they are virtual so that a
// derived controller can act on them.
bool QBaseConvertController::setVideoEffect(void*) { return true; }
bool QBaseConvertController::setAudioEffect(void*) { return true; }
bool QBaseConvertController::setAdvancedEffectConfig(void*) { return true; }
bool QBaseConvertController::isCreateSConverter() { return isLesslossConverter(); }
bool QBaseConvertController::isLesslossConverter() { return m_pInfo && m_pInfo->lossless; }
QString QBaseConvertController::outFileFormat() { return m_pInfo ? m_pInfo->outputFormat : QString(); }
// Without a record the answer is -1, since 0 could be a stored id.
int QBaseConvertController::videoEncFormatID() { return m_pInfo ? int(m_pInfo->videoEnc.nFormatID) : -1; }
int QBaseConvertController::audioEncFormatID() { return m_pInfo ? int(m_pInfo->audioEnc.nFormatID) : -1; }
int QBaseConvertController::frontPresetWatermakerCount() { return 0; }
int QBaseConvertController::frontPresetAudioBgCount() { return 0; }
void QBaseConvertController::splitConvertTime(long long&, long long&) {}

// For "rm" output that is not lossless, the converter is told to produce mp4 instead. The two
// codec getters below test the same condition, so container, video codec and audio codec must be
// changed together. outFileFormat itself keeps reporting "rm".
QString QBaseConvertController::converterFileFormat()
{
    const QString format = outFileFormat();
    return format == "rm" && !isLesslossConverter() ? QStringLiteral("mp4") : format;
}

int QBaseConvertController::converterVideoEncFormatID()
{
    return outFileFormat() == "rm" && !isLesslossConverter() ? 28 : videoEncFormatID();
}

int QBaseConvertController::converterAudioEncFormatID()
{
    return outFileFormat() == "rm" && !isLesslossConverter() ? 86018 : audioEncFormatID();
}

// The i-th image and the i-th text share slot i, so the larger of the two counts is enough: 2
// images and 3 texts need 3 slots, not 5. Slots reserved at the front by a derived class are added
// on top.
int QBaseConvertController::WatermakerCount()
{
    if (!m_pInfo)
        return 0;
    QBaseSubMediaManager* images = m_pInfo->imageWatarmarkManager();
    QBaseSubMediaManager* texts = m_pInfo->textWatarmarkManager();
    return qMax(images ? images->mediaCount() : 0, texts ? texts->mediaCount() : 0) + frontPresetWatermakerCount();
}

int QBaseConvertController::AudioBgCount()
{
    if (!m_pInfo)
        return 0;
    QBaseSubMediaManager* audio = m_pInfo->audioBgManager();
    return (audio ? audio->mediaCount() : 0) + frontPresetAudioBgCount();
}

// Writes the encoding part of the record into the configuration. It fails without a configuration
// or a record; a lossless record succeeds at once, as nothing is encoded anew.
bool QBaseConvertController::setOutputParamConfig(void* config)
{
    if (!config || !m_pInfo)
        return false;
    if (m_pInfo->lossless)
        return true;
    const QBaseConverterInfo& r = *m_pInfo;
    // These are the converter's ids, with the "rm" replacement already applied, not the raw ids of
    // the record.
    const int v = converterVideoEncFormatID();
    int a = converterAudioEncFormatID();
    KXCodec_ConfigSetVideoCodec(config, v);
    KXCodec_ConfigSetAudioCodec(config, a);
    if (v == 28) {
        KXCodec_ConfigSetVideoEncodeOption(config, 2);
        KXCodec_ConfigSetVideoProfile(config, 66);
    } else if (uint32_t(v) == 0x48323635u) {
        KXCodec_ConfigSetVideoEncodeOption(config, 2);
        KXCodec_ConfigSetVideoProfile(config, 1);
    }
    KXCodec_ConfigSetEncodeOptionA(config, 1);
    KXCodec_ConfigSetEncodeOptionB(config, 1);
    if (a == 86018)
        KXCodec_ConfigSetAudioEncoderName(config, "aac");
    const ZV_MEDIA_COM::QVideoEncParam& ve = r.videoEnc;
    // A size with either side 0 is not sent, which leaves the configuration's own size in force.
    if (ve.nWidth && ve.nHeight)
        KXCodec_ConfigSetVideoSize(config, ve.nWidth, ve.nHeight);
    // The plain rate is held in hundredths, so 2997 over 100 means 29.97 frames per second. An
    // exact fraction is used when the plain rate is 0.
    if (ve.nFrameRate)
        KXCodec_ConfigSetFrameRate(config, ve.nFrameRate, 100);
    else if (ve.nFrameRateNum)
        KXCodec_ConfigSetFrameRate(config, ve.nFrameRateNum, ve.nFrameRateDen);
    // Quality and bit rate are alternatives; a set quality wins and the bit rate is then not sent.
    if (qualitySet(ve.nQuality))
        KXCodec_ConfigSetVideoQuality(config, int32_t(ve.nQuality));
    else if (ve.nBitRate)
        KXCodec_ConfigSetVideoBitrate(config, ve.nBitRate);
    const ZV_MEDIA_COM::QAudioEncParam& ae = r.audioEnc;
    // Missing values fall back to stereo at 44100 Hz.
    KXCodec_ConfigSetAudioChannels(config, ae.nChannels ? ae.nChannels : 2);
    KXCodec_ConfigSetAudioSampleRate(config, ae.nSampleRate ? ae.nSampleRate : 44100);
    if (qualitySet(ae.nQuality))
        KXCodec_ConfigSetAudioQuality(config, int32_t(ae.nQuality));
    else if (ae.nBitRate)
        KXCodec_ConfigSetAudioBitrate(config, ae.nBitRate);
    // Depths of 32 and 24 bits share one sample format, and 32 bits also swaps codec 65536 for
    // 65544, overriding the codec set earlier. A depth not listed here leaves the sample format
    // alone.
    if (ae.nBitsPerSample == 32) {
        KXCodec_ConfigSetAudioSampleFormat(config, 2);
        if (a == 65536)
            KXCodec_ConfigSetAudioCodec(config, 65544);
    } else if (ae.nBitsPerSample == 24) {
        KXCodec_ConfigSetAudioSampleFormat(config, 2);
    } else if (ae.nBitsPerSample == 16) {
        KXCodec_ConfigSetAudioSampleFormat(config, 1);
    }
    KXCodec_ConfigSetAudioVolume(config, r.audioEffect.volume);
    KXCodec_ConfigSetVideoSpeed(config, r.audioEffect.speed);
    KXCodec_ConfigSetAudioSpeed(config, r.audioEffect.speed);
    KXCodec_ConfigSetAudioRate(config, r.audioEffect.audioRate);
    KXCodec_ConfigSetAudioRateMode(config, 1);

    const ZV_MEDIA_COM::QCropSettings& c = r.crop;
    // True for quarter turns such as 90, 270 or -90, where width and height trade places.
    const bool turned = c.rotation % 180 != 0;
    if (c.cropMode == 2 && turned)
        KXCodec_ConfigSetVideoAspectRatio(config, c.aspectY, c.aspectX);
    else
        KXCodec_ConfigSetVideoAspectRatio(config, c.aspectX, c.aspectY);
    KXCodec_ConfigSetVideoRotate(config, c.rotation);
    KXCodec_ConfigSetVideoMirror(config, c.mirror);
    const double* rect = c.crop;
    // In this case the frame is filled by a ready-made rectangle: padding is off, the aspect ratio
    // is that of the encoded size, and the fill rectangle replaces the crop. A 1920 by 1080 output
    // turned by 90 degrees sends 1080 to 1920. The ratio set just before is overwritten.
    if (c.padding && c.fillFrame == 1 && c.cropMode != 2) {
        if (turned)
            KXCodec_ConfigSetVideoAspectRatio(config, ve.nHeight, ve.nWidth);
        else
            KXCodec_ConfigSetVideoAspectRatio(config, ve.nWidth, ve.nHeight);
        KXCodec_ConfigSetVideoPadAndColor(config, 0, c.paddingColor);
        rect = c.fill;
    } else {
        const uint32_t pad = (c.cropMode == 2 || c.fillFrame == 1) ? 0 : uint32_t(c.padding);
        KXCodec_ConfigSetVideoPadAndColor(config, pad, c.paddingColor);
    }
    KXCodec_ConfigSetVideoCrop(config, rect[0], rect[1], rect[2], rect[3]);

    const ZV_MEDIA_COM::QVideoEffectSettings& e = r.videoEffect;
    KXCodec_ConfigSetVideoParamA(config, e.valueA);
    KXCodec_ConfigSetVideoYOffset(config, int32_t(e.brightness));
    KXCodec_ConfigSetVideoSaturation(config, int32_t(e.saturation));
    KXCodec_ConfigSetVideoContrast(config, int32_t(e.contrast));
    KXCodec_ConfigSetVideoHue(config, int32_t(e.hue));

    const ZV_MEDIA_COM::QSubtitleValueInfo& sv = r.subtitleChoice;
    KXCodec_ConfigSetProgrIndex(config, sv.programIndex);
    KXCodec_ConfigSetAudioIndex(config, sv.audioIndex);
    // One number covers three kinds of choice. With n = 3, a choice of 2 selects stream index 1, 4
    // switches closed captions on, and 5 or more loads the external file. A choice of 0 sends
    // index -1.
    const int32_t s = sv.subtitleSelect, n = sv.subtitleCount;
    if (s <= n)
        KXCodec_ConfigSetSubtlIndex(config, s - 1);
    else if (s == n + 1)
        KXCodec_ConfigEnableClosedCaption(config, 1);
    else
        KXCodec_ConfigSetSubtlFile(config, sv.subtitleFile.constData());

    const ZV_MEDIA_COM::QSubtitleSettings& sl = r.subtitleLook;
    KXCodec_ConfigSetSubtlAlpha(config, sl.alpha);
    KXCodec_ConfigSetSubtlScale(config, sl.scaleX, sl.scaleY);
    // The value is widened to 64 bits before the multiplication, so a long delay cannot overflow
    // 32 bits.
    KXCodec_ConfigSetSubtlDelay(config, int64_t(sl.delay) * 1000);
    KXCodec_ConfigSetSubtlTextFont(config, engineFontName(sl.fontName).constData());
    KXCodec_ConfigSetSubtlTextBold(config, sl.bold);
    KXCodec_ConfigSetSubtlTextItalic(config, sl.italic);
    KXCodec_ConfigSetSubtlTextUnderline(config, sl.underline);
    KXCodec_ConfigSetSubtlTextStrikeout(config, sl.strikeout);
    KXCodec_ConfigSetSubtlTextSize(config, sl.size);
    KXCodec_ConfigSetSubtlTextColor(config, sl.color);
    KXCodec_ConfigSetSubtlTextShadowColor(config, sl.shadowColor);
    KXCodec_ConfigSetSubtlTextOutlineColor(config, sl.outlineColor);
    // Dividing by 1000.0 keeps the fraction: a stored 1500 is sent as 1.5.
    KXCodec_ConfigSetSubtlTextShadowOffset(config, sl.shadowOffset / 1000.0);
    KXCodec_ConfigSetSubtlTextOutlineSize(config, sl.outlineSize / 1000.0);
    return true;
}

// Declares the number of slots first, then selects each item's slot and lets its manager fill it.
// Lossless records succeed without writing overlays.
bool QBaseConvertController::setWatarmarkerConfig(void* config)
{
    if (!config || !m_pInfo)
        return false;
    if (m_pInfo->lossless)
        return true;
    KXCodec_ConfigSetWatermarkCount(config, uint32_t(WatermakerCount()));
    KXCodec_ConfigSetAudioBackgroundCount(config, uint32_t(AudioBgCount()));
    // Slots 0 to w - 1 belong to the front presets, so the record's own items begin at w.
    const int w = frontPresetWatermakerCount();
    // Images and texts use the same indexes on purpose: image 0 and text 0 both go into slot w.
    for (QBaseSubMediaManager* manager : {m_pInfo->imageWatarmarkManager(), m_pInfo->textWatarmarkManager()}) {
        if (!manager)
            continue;
        for (int i = 0; i < manager->mediaCount(); ++i) {
            KXCodec_ConfigSetWatermarkIndex(config, w + i);
            manager->refreshMediaConfig(config, manager->findMedia(i));
        }
    }
    if (QBaseSubMediaManager* audio = m_pInfo->audioBgManager()) {
        const int b = frontPresetAudioBgCount();
        for (int i = 0; i < audio->mediaCount(); ++i) {
            KXCodec_ConfigSetAudioBackgroundIndex(config, b + i);
            audio->refreshMediaConfig(config, audio->findMedia(i));
        }
    }
    return true;
}

// Copies the source's chapters into the configuration, cut to the trimmed range and scaled by the
// speed. A record with tracks is refused. A source that cannot be probed or opened is no failure:
// the result is true with no chapters added.
bool QBaseConvertController::setChapter(void* config)
{
    if (!config || !m_pInfo || m_pInfo->hasTracks())
        return false;
    const QBaseConverterInfo& r = *m_pInfo;
    KXCodecInfoHandle probe = KXCodec_InfoCreate(-1);
    if (!probe)
        return true;
    const QByteArray source = r.sourcePath.toUtf8();
    int opened = 0;
    if (r.dvdSource) {
        opened = KXCodec_InfoOpenDVD(probe, source.constData());
        KXCodec_InfoSetProgrIndex(probe, r.subtitleChoice.programIndex);
    } else {
        opened = KXCodec_InfoOpen(probe, source.constData());
    }
    if (opened) {
        // A speed of 0 would divide by zero: it counts as normal speed.
        uint64_t speed = r.lossless ? 100 : r.audioEffect.speed;
        if (speed == 0)
            speed = 100;
        // Negative trim values count as 0. The kept range is S to E, and a duration of 0 leaves it
        // open to the end of the source.
        const uint64_t S = uint64_t(qMax<int64_t>(0, r.trim.start));
        const uint64_t D = uint64_t(qMax<int64_t>(0, r.trim.duration));
        const bool closed = D != 0;
        const uint64_t E = S + D;
        const int count = KXCodec_InfoGetChapterCount(probe);
        for (int c = 0; c < count; ++c) {
            const uint64_t t = KXCodec_InfoGetChapterStartTime(probe, uint32_t(c));
            const uint64_t d = KXCodec_InfoGetChapterDuration(probe, uint32_t(c));
            const uint64_t end = t + d;
            const char* title = KXCodec_InfoGetChapterTitle(probe, uint32_t(c));
            // Untitled chapters are numbered by their place in the source, so numbers may be
            // missing after a trim.
            const QByteArray name = title ? QByteArray(title) : QByteArray("Chapter ") + QByteArray::number(c + 1);
            uint64_t start = 0, length = 0;
            // With S = 10 and E = 40, a chapter from 5 to 15 gets start 0 and length 5, and one
            // from 30 to 50 gets start 20 and length 10. The two branches also keep the unsigned
            // subtractions from wrapping below 0.
            if (t < S) {
                if (end < S)
                    continue;
                length = (closed && end > E) ? E - S : end - S;
            } else {
                if (closed && E < t)
                    continue;
                start = t - S;
                length = (closed && end > E) ? E - t : d;
            }
            // Drops chapters that merely touch the range, such as one ending exactly at S or
            // starting exactly at E.
            if (length == 0)
                continue;
            // Multiplying before dividing keeps precision in whole numbers: at speed 200, start 20
            // and length 10 become 10 and 5.
            KXCodec_ConfigAddChapter(config, start * 100 / speed, length * 100 / speed, name.constData());
        }
    }
    KXCodec_InfoClose(probe);
    KXCodec_InfoRelease(probe);
    return true;
}

// Unlike the other setters this takes no configuration: the tags go to the file at destPath. A
// true result means there was a record, not that the tags were written.
bool QBaseConvertController::setAudioTag()
{
    if (!m_pInfo)
        return false;
    const ZV_MEDIA_COM::QAudioTagSetting& t = m_pInfo->audioTags;
    VEAudioTagInfo tags;
    tags.title = t.title;
    tags.artist = t.artist;
    tags.album_artist = t.album_artist;
    tags.composer = t.composer;
    tags.album = t.album;
    tags.genre = t.genre;
    tags.track = t.track;
    tags.year = t.year;
    tags.date = t.date;
    tags.grouping = t.grouping;
    tags.comment = t.comment;
    tags.disc = t.disc;
    tags.copyright = t.copyright;
    // The size decides whether there is a cover at all. An external cover buffer wins over the
    // embedded one, and the size is capped because the target field is a signed 32-bit number.
    if (t.cover_size != 0) {
        tags.cover_image = t.pCoverImage ? *t.pCoverImage : t.cover_image;
        tags.cover_size = int32_t(qMin<uint32_t>(t.cover_size, uint32_t(INT32_MAX)));
    }
    // The writer logs an "Error:" line when the output cannot be tagged.
    ZVConfigManager::setAudioTagInfoSettings(m_pInfo->destPath.toUtf8().constData(), tags);
    return true;
}
