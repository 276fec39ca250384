/*
 * Implements copying and cleanup for the records of a conversion job, whose main concern is
 * counted ownership. Each record holds its own references to engine streams, players and tracks,
 * and its own equalizer arrays. Assignments take new references first, then drop the old ones,
 * then copy the plain values. The job record also shares the three overlay managers by reference
 * count instead of cloning them.
 */
#include "ZVMediaComSettings.h"

#include "QBaseConvertController.h"

#include <cstring>

namespace {

// Adds a reference for a new holder; null stays null. The holder stores the returned handle.
KXCodecStreamHandle shareStream(KXCodecStreamHandle s)
{
    return s ? KXCodec_StreamAddRef(s) : nullptr;
}

KXCodecPlayerHandle shareSourceObject(KXCodecPlayerHandle p)
{
    return p ? KXCodec_PlayerReference(p) : nullptr;
}

KXCodecTrackHandle shareTrack(KXCodecTrackHandle t)
{
    return t ? KXCodec_TrackAddRef(t) : nullptr;
}

// Takes the slot by reference and clears it, so dropping the same slot twice releases only once.
void dropStream(KXCodecStreamHandle& s)
{
    if (s)
        KXCodec_StreamRelease(s);
    s = nullptr;
}

void dropSourceObject(KXCodecPlayerHandle& p)
{
    if (p)
        KXCodec_PlayerRelease(p);
    p = nullptr;
}

void dropTrack(KXCodecTrackHandle& t)
{
    if (t)
        KXCodec_TrackRelease(t);
    t = nullptr;
}

// Returns a new array the caller must delete[], or null when there is nothing to copy. Ten values
// copy 10 * sizeof(double) bytes.
double* copyEqArray(const double* from, uint32_t count)
{
    if (!from || count == 0)
        return nullptr;
    auto* to = new double[count];
    std::memcpy(to, from, count * sizeof(double));
    return to;
}

} // namespace

namespace ZV_MEDIA_COM {

// The kind is copied too, so an assigned item takes over the kind of its source.
QSubMediaSetting& QSubMediaSetting::operator=(const QSubMediaSetting& other)
{
    m_kind = other.m_kind;
    return *this;
}

QSubMediaSetting::~QSubMediaSetting() = default;

// ---- image watermark ----

QImageWatermarkSettings::QImageWatermarkSettings(int kind) : QSubMediaSetting(kind) {}

// The base copy brings over the raw handle values; the body then replaces them with references of
// its own. Without that, two records would release a single reference.
QImageWatermarkSettings::QImageWatermarkSettings(const QImageWatermarkSettings& other)
    : QSubMediaSetting(other), ImageWatermarkValues(other)
{
    imageStream = shareStream(other.imageStream);
    sourceObject = shareSourceObject(other.sourceObject);
    maskStream = shareStream(other.maskStream);
}

QImageWatermarkSettings& QImageWatermarkSettings::operator=(const QImageWatermarkSettings& other)
{
    // New references first, so assigning a record to itself keeps its handles.
    KXCodecStreamHandle image = shareStream(other.imageStream);
    KXCodecPlayerHandle source = shareSourceObject(other.sourceObject);
    KXCodecStreamHandle mask = shareStream(other.maskStream);
    // Must come before copyValues, which overwrites the handle fields with the other record's raw
    // values; the old handles could no longer be released afterwards.
    dropHandles();
    copyValues(other);
    // Replaces the borrowed values with the references taken above. On self-assignment a count of
    // 1 goes to 2, back to 1 in dropHandles, and the handle is stored again.
    imageStream = image;
    sourceObject = source;
    maskStream = mask;
    return *this;
}

// Also copies the handle fields without counting them, so the caller has to overwrite them
// straight away. On self-assignment nothing is copied.
void QImageWatermarkSettings::copyValues(const QImageWatermarkSettings& other)
{
    if (this == &other)
        return;
    QSubMediaSetting::operator=(other);
    static_cast<ImageWatermarkValues&>(*this) = other;
}

void QImageWatermarkSettings::dropHandles()
{
    dropStream(imageStream);
    dropStream(maskStream);
    dropSourceObject(sourceObject);
}

QImageWatermarkSettings::~QImageWatermarkSettings()
{
    dropHandles();
}

// m_kind lies outside the replaced part and keeps its value.
void QImageWatermarkSettings::reset()
{
    static_cast<ImageWatermarkValues&>(*this) = ImageWatermarkValues();
}

// ---- text watermark ----

QTextWatermarkSettings::QTextWatermarkSettings(int kind) : QSubMediaSetting(kind) {}

// Copies field by field, while the copy constructor is defaulted. A new field must be added here
// as well, or assignment and reset() would miss it.
QTextWatermarkSettings& QTextWatermarkSettings::operator=(const QTextWatermarkSettings& other)
{
    if (this == &other)
        return *this;
    QSubMediaSetting::operator=(other);
    text = other.text;
    alpha = other.alpha;
    scaleX = other.scaleX;
    scaleY = other.scaleY;
    posX = other.posX;
    posY = other.posY;
    topmost = other.topmost;
    border = other.border;
    timedPlacement = other.timedPlacement;
    fontName = other.fontName;
    fontFile = other.fontFile;
    size = other.size;
    bold = other.bold;
    italic = other.italic;
    underline = other.underline;
    strikeout = other.strikeout;
    angle = other.angle;
    alignment = other.alignment;
    color = other.color;
    shadowColor = other.shadowColor;
    outlineColor = other.outlineColor;
    shadowOffset = other.shadowOffset;
    outlineSize = other.outlineSize;
    letterSpacing = other.letterSpacing;
    lineSpacing = other.lineSpacing;
    startTime = other.startTime;
    duration = other.duration;
    reserved = other.reserved;
    return *this;
}

QTextWatermarkSettings::~QTextWatermarkSettings() = default;

void QTextWatermarkSettings::reset()
{
    // Passed to the fresh record because assignment copies the kind; a record made with kind 5 is
    // still 5 after the reset.
    const int kind = m_kind;
    *this = QTextWatermarkSettings(kind);
}

// ---- additional audio ----

QAudioBackgroundSettings::QAudioBackgroundSettings(int kind) : QSubMediaSetting(kind) {}

QAudioBackgroundSettings::QAudioBackgroundSettings(const QAudioBackgroundSettings& other)
    : QSubMediaSetting(other), AudioBackgroundValues(other)
{
    // The base copy left both pointers aimed at the other record's arrays. Each record deletes its
    // own, so they are replaced by copies.
    eqFirst = copyEqArray(other.eqFirst, other.eqCount);
    eqSecond = copyEqArray(other.eqSecond, other.eqCount);
    // A nonzero count promises two arrays, so it falls to 0 when either is absent.
    if (!eqFirst || !eqSecond)
        eqCount = 0;
    audioStream = shareStream(other.audioStream);
    sourceObject = shareSourceObject(other.sourceObject);
}

QAudioBackgroundSettings& QAudioBackgroundSettings::operator=(const QAudioBackgroundSettings& other)
{
    // Needed here because copyValues, unlike the image version, has no self test of its own.
    if (this == &other)
        return *this;
    KXCodecStreamHandle stream = shareStream(other.audioStream);
    KXCodecPlayerHandle source = shareSourceObject(other.sourceObject);
    double* first = copyEqArray(other.eqFirst, other.eqCount);
    double* second = copyEqArray(other.eqSecond, other.eqCount);
    // The copies are already made, so the old handles and arrays can go. This has to happen before
    // copyValues overwrites the pointers to them.
    dropStream(audioStream);
    dropSourceObject(sourceObject);
    resetEq();
    copyValues(other);
    // From here the fields hold this record's own references and arrays again, instead of the raw
    // values copyValues brought.
    audioStream = stream;
    sourceObject = source;
    eqFirst = first;
    eqSecond = second;
    eqCount = first && second ? other.eqCount : 0;
    return *this;
}

void QAudioBackgroundSettings::copyValues(const QAudioBackgroundSettings& other)
{
    QSubMediaSetting::operator=(other);
    static_cast<AudioBackgroundValues&>(*this) = other;
}

QAudioBackgroundSettings::~QAudioBackgroundSettings()
{
    dropStream(audioStream);
    dropSourceObject(sourceObject);
    resetEq();
}

void QAudioBackgroundSettings::reset()
{
    static_cast<AudioBackgroundValues&>(*this) = AudioBackgroundValues();
}

// Replaces both curves with copies, so the caller keeps its arrays. Both must hold at least count
// values. A zero count or a null array just clears the equalizer.
void QAudioBackgroundSettings::setEqInfo(unsigned int count, double* first, double* second)
{
    resetEq();
    if (count == 0 || !first || !second)
        return;
    eqFirst = copyEqArray(first, count);
    eqSecond = copyEqArray(second, count);
    eqCount = count;
}

// Clears the pointers after deleting, so it can run repeatedly; delete[] accepts null.
void QAudioBackgroundSettings::resetEq()
{
    delete[] eqFirst;
    delete[] eqSecond;
    eqFirst = eqSecond = nullptr;
    eqCount = 0;
}

} // namespace ZV_MEDIA_COM

// ---- the job record ----

QBaseConverterInfo::QBaseConverterInfo(const QBaseConverterInfo& other)
{
    copyFrom(other);
}

QBaseConverterInfo& QBaseConverterInfo::operator=(const QBaseConverterInfo& other)
{
    if (this != &other)
        copyFrom(other);
    return *this;
}

// Shared by the copy constructor and assignment. A new counted field needs its share and drop
// steps here and a drop in the destructor; a plain field needs a line in the list of assignments.
void QBaseConverterInfo::copyFrom(const QBaseConverterInfo& other)
{
    // All references are taken before any is dropped, so a stream or track held by both records
    // does not reach zero in between.
    KXCodecStreamHandle source = shareStream(other.sourceStream);
    KXCodecStreamHandle output = shareStream(other.outputStream);
    KXCodecTrackHandle tracks[3] = {shareTrack(other.videoTrack), shareTrack(other.audioTrack),
                                    shareTrack(other.thirdTrack)};
    dropStream(sourceStream);
    dropStream(outputStream);
    dropTrack(videoTrack);
    dropTrack(audioTrack);
    dropTrack(thirdTrack);
    sourcePath = other.sourcePath;
    destPath = other.destPath;
    outputFormat = other.outputFormat;
    lossless = other.lossless;
    dvdSource = other.dvdSource;
    sourceStream = source;
    outputStream = output;
    copyOnly = other.copyOnly;
    videoTrack = tracks[0];
    audioTrack = tracks[1];
    thirdTrack = tracks[2];
    videoEnc = other.videoEnc;
    audioEnc = other.audioEnc;
    crop = other.crop;
    audioTags = other.audioTags;
    subtitleChoice = other.subtitleChoice;
    subtitleLook = other.subtitleLook;
    trim = other.trim;
    audioEffect = other.audioEffect;
    videoEffect = other.videoEffect;
    // The copy uses the same managers as the source, so a change made inside a manager is seen
    // through both records. These setters are virtual: in assignment a derived override runs, but
    // during copy construction this class's own version does.
    setImageWatarmarkManager(other.m_imageManager);
    setTextWatarmarkManager(other.m_textManager);
    setAudioBgManager(other.m_audioManager);
}

// Returns the references on streams and tracks, then the manager references by setting each slot
// to null.
QBaseConverterInfo::~QBaseConverterInfo()
{
    dropStream(sourceStream);
    dropStream(outputStream);
    dropTrack(videoTrack);
    dropTrack(audioTrack);
    dropTrack(thirdTrack);
    // Not virtual calls: the record's own slots go.
    QBaseConverterInfo::setImageWatarmarkManager(nullptr);
    QBaseConverterInfo::setTextWatarmarkManager(nullptr);
    QBaseConverterInfo::setAudioBgManager(nullptr);
}

namespace {
// Adds the new reference before releasing the old, so setting the same manager again takes its
// count from 1 to 2 and back to 1 instead of through zero. A null manager only empties the slot.
template <class Manager>
void holdManager(Manager*& slot, Manager* manager)
{
    if (manager)
        manager->addRef();
    if (slot)
        slot->release();
    slot = manager;
}
} // namespace

void QBaseConverterInfo::setImageWatarmarkManager(QImageSubMediaManager* manager)
{
    holdManager(m_imageManager, manager);
}

void QBaseConverterInfo::setTextWatarmarkManager(QTextSubMediaManager* manager)
{
    holdManager(m_textManager, manager);
}

void QBaseConverterInfo::setAudioBgManager(QAudioSubMediaManager* manager)
{
    holdManager(m_audioManager, manager);
}

// Returns the pointer without adding a reference; it can be null, and the record's hold on it ends
// when the slot is replaced or the record is destroyed.
QBaseSubMediaManager* QBaseConverterInfo::imageWatarmarkManager()
{
    return m_imageManager;
}

QBaseSubMediaManager* QBaseConverterInfo::textWatarmarkManager()
{
    return m_textManager;
}

QBaseSubMediaManager* QBaseConverterInfo::audioBgManager()
{
    return m_audioManager;
}
