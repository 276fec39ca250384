/*
 * Copies the nodes of the format tree and ties a chosen or user-defined format to the encoder it
 * came from. Most copy constructors build a default object and hand over to operator=, so a new
 * field has to be added there to travel. Values and vectors are duplicated, while pointers to
 * codecs, value lists, source encoders and custom defaults are shared. Names are found by walking
 * up from an encoder: its parent is the media type, its grandparent the category.
 */
#include "MediaFormatRecords.h"

namespace MEDIA_FORMAT {

MediaDefInfo::MediaDefInfo(const MediaDefInfo& other)
{
    *this = other;
}

MediaDefInfo& MediaDefInfo::operator=(const MediaDefInfo& other)
{
    if (this == &other)
        return *this;
    // Only the names and titles of the codec parts travel.
    VCode.setName(other.VCode.Name());
    VCode.title = other.VCode.title;
    ACode.setName(other.ACode.Name());
    ACode.title = other.ACode.title;
    width = other.width;
    height = other.height;
    FrameRate = other.FrameRate;
    fps = other.fps;
    scale = other.scale;
    VBitRate = other.VBitRate;
    Quality = other.Quality;
    Compression = other.Compression;
    Channels = other.Channels;
    ABitRate = other.ABitRate;
    BitDepth = other.BitDepth;
    SampleRate = other.SampleRate;
    SetModel = other.SetModel;
    UseAutoFlags = other.UseAutoFlags;
    return *this;
}

QMediaTypeChunk::QMediaTypeChunk(const QMediaTypeChunk& other)
    : QFEBaseChunk(other), sourceFile(other.sourceFile), suffix(other.suffix), format(other.format),
      subIcon(other.subIcon), categorie(other.categorie)
{
}

AudioCodecInfo::AudioCodecInfo(const AudioCodecInfo& other) : QFEBaseChunk(false)
{
    *this = other;
}

// Of the node part only the sort id is carried over, so an assigned-to object keeps its own name
// and parent.
AudioCodecInfo& AudioCodecInfo::operator=(const AudioCodecInfo& other)
{
    if (this == &other)
        return *this;
    setSortId(other.sortId());
    codec = other.codec;
    videoCodec = other.videoCodec;
    SampleRate = other.SampleRate;
    Channels = other.Channels;
    BitDepth = other.BitDepth;
    useBitDepth = other.useBitDepth;
    useBitRate = other.useBitRate;
    return *this;
}

VideoCodecInfo::VideoCodecInfo(const VideoCodecInfo& other) : QFEBaseChunk(false)
{
    *this = other;
}

VideoCodecInfo& VideoCodecInfo::operator=(const VideoCodecInfo& other)
{
    if (this == &other)
        return *this;
    setSortId(other.sortId());
    codec = other.codec;
    FrameRate = other.FrameRate;
    Resolution = other.Resolution;
    // Duplicates the audio entries, but the pointers inside them still lead to the same codecs and
    // value lists.
    ACode = other.ACode;
    useQuality = other.useQuality;
    useBitRate = other.useBitRate;
    return *this;
}

MediaEncoderChunk::MediaEncoderChunk(const MediaEncoderChunk& other) : QFEBaseChunk(false)
{
    *this = other;
}

MediaEncoderChunk& MediaEncoderChunk::operator=(const MediaEncoderChunk& other)
{
    if (this == &other)
        return *this;
    QFEBaseChunk::operator=(other);
    ACode = other.ACode;
    VCode = other.VCode;
    editModel = other.editModel;
    Default = other.Default;
    isFinish = other.isFinish;
    format = other.format;
    suffix = other.suffix;
    formatAuto = other.formatAuto;
    lossless = other.lossless;
    sourceFile = other.sourceFile;
    // Both encoders now use one custom record, so an edit through either shows in the other. If
    // other has none yet, each creates its own later.
    m_customDefInfo = other.m_customDefInfo;
    return *this;
}

// The first call takes a snapshot of Default and the names. Later calls return that same object,
// so changes made to Default afterwards do not reach it.
QFECustomDefInfo* MediaEncoderChunk::customDefInfo()
{
    if (m_customDefInfo)
        return m_customDefInfo;
    auto* info = new QFECustomDefInfo();
    // The cast limits the assignment to the MediaDefInfo part; the three names are filled
    // separately and stay empty where a parent is missing.
    static_cast<MediaDefInfo&>(*info) = Default;
    info->encoder = Name();
    if (QFEBaseChunk* media = parentNode()) {
        info->mediaType = media->Name();
        if (QFEBaseChunk* category = media->parentNode())
            info->categorie = category->Name();
    }
    m_customDefInfo = info;
    return info;
}

QFEFormatChunk::QFEFormatChunk(const QFEFormatChunk& other) : QFEBaseChunk(false)
{
    *this = other;
}

QFEFormatChunk& QFEFormatChunk::operator=(const QFEFormatChunk& other)
{
    if (this == &other)
        return *this;
    QFEBaseChunk::operator=(other);
    categorie = other.categorie;
    mediaType = other.mediaType;
    encoder = other.encoder;
    m_source = other.m_source;
    return *this;
}

void QFEFormatChunk::setEncoderChunk(const QFEBaseChunk* source)
{
    // A null source leaves the earlier selection as it was.
    if (!source)
        return;
    QFEBaseChunk::operator=(*source);
    // Keeps this chunk outside the tree whatever the base assignment did, so the parents must be
    // reached through source below.
    setParentNode(nullptr);
    m_source = const_cast<QFEBaseChunk*>(source);
    encoder = source->Name();
    setSupportPlatform(source->getSupportPlatform(), false);
    setName(source->Name());
    if (QFEBaseChunk* media = source->parentNode()) {
        mediaType = media->Name();
        if (QFEBaseChunk* category = media->parentNode())
            categorie = category->Name();
    }
}

QFECostomEncoder::QFECostomEncoder(const QFECostomEncoder& other) : QFEBaseChunk(false)
{
    *this = other;
}

QFECostomEncoder& QFECostomEncoder::operator=(const QFECostomEncoder& other)
{
    if (this == &other)
        return *this;
    QFEBaseChunk::operator=(other);
    Default = other.Default;
    categorie = other.categorie;
    mediaType = other.mediaType;
    encoder = other.encoder;
    editModel = other.editModel;
    m_source = other.m_source;
    return *this;
}

// Stores the link in every case, null included, and clears the names first so that none of an
// earlier encoder remain. With withNames false the object ends up linked but without names, and
// editModel keeps its old value. Default and the object's own name are not touched.
void QFECostomEncoder::setEncoderChunk(MediaEncoderChunk* source, bool withNames)
{
    m_source = source;
    categorie.clear();
    mediaType.clear();
    encoder.clear();
    if (!source || !withNames)
        return;
    encoder = source->Name();
    setSupportPlatform(source->getSupportPlatform(), false);
    editModel = source->editModel;
    if (QFEBaseChunk* media = source->parentNode()) {
        mediaType = media->Name();
        if (QFEBaseChunk* category = media->parentNode())
            categorie = category->Name();
    }
}

} // namespace MEDIA_FORMAT
