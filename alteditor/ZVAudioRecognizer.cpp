/*
 * Runs audio recognition on an engine recognizer that lives as long as the object, while the
 * track, format and flags belong to one session. Each Create call first ends the previous session,
 * then opens a track or a file and starts. In a track session RecognizerAudioFrane queues frames
 * on m_track until the recognizer completes or the queue overflows. Completion and tags are then
 * read from the engine.
 */
#include "ZVAudioRecognizer.h"

#include "KXLogFile.h"

namespace {

// Past this many queued bytes the recognizer is not keeping up: frames are dropped.
constexpr uint64_t kRecognizerQueueLimit = 134217728;

} // namespace

// The handle can be null, so the methods that use it test it or rely on m_bStarted, which is only
// set once it was found non-null.
ZVAudioRecognizer::ZVAudioRecognizer(QObject* parent) : QObject(parent)
{
    m_recognizer = KXCodec_RecognizerCreate(-1);
}

// Closes the session before giving up the recognizer itself, since the release step still uses
// that handle.
ZVAudioRecognizer::~ZVAudioRecognizer()
{
    ReleaseAudioRecognizer();
    if (m_recognizer)
        KXCodec_RecognizerRelease(m_recognizer);
}

// Bits for one sample by format index: 1 gives 16, 4 gives 64, and 5 or more gives 0.
uint32_t ZVAudioRecognizer::getBitDepth(uint32_t sampleFormat)
{
    static const uint32_t bits[] = {8, 16, 32, 32, 64};
    return sampleFormat < 5 ? bits[sampleFormat] : 0;
}

// Ends the session but keeps m_recognizer for the next one. The recognizer is closed before the
// track it was opened on is released.
void ZVAudioRecognizer::ReleaseAudioRecognizer()
{
    if (m_recognizer) {
        KXCodec_RecognizerStop(m_recognizer);
        KXCodec_RecognizerClose(m_recognizer);
    }
    if (m_track)
        KXCodec_TrackRelease(m_track);
    m_track = nullptr;
    m_format = ZVRecognizerAudioFormat();
    m_bStarted = m_bCompleted = m_bOverflow = false;
}

void ZVAudioRecognizer::CreateAudioRecognizer(ZVRecognizerAudioFormat format)
{
    ReleaseAudioRecognizer();
    // Stored after the release, which resets m_format to defaults.
    m_format = format;
    m_track = KXCodec_TrackCreate(2);
    if (!m_track)
        return;
    KXCodec_TrackSetCodec(m_track, 0x4D524641u);  // "AFRM": raw audio frames
    KXCodec_TrackSetSampleRate(m_track, format.sampleRate);
    KXCodec_TrackSetChannels(m_track, format.channels);
    KXCodec_TrackSetFormat(m_track, int(format.sampleFormat));
    KXCodec_TrackSetBitsPerSample(m_track, getBitDepth(format.sampleFormat));
    if (format.channelLayout != 0)
        KXCodec_TrackSetAudioLayout(m_track, format.channelLayout);
    startOnTrack();
}

void ZVAudioRecognizer::CreateAudioRecognizer(KXCodecTrackHandle track)
{
    ReleaseAudioRecognizer();
    if (!track)
        return;
    // Takes a reference of its own, so ReleaseAudioRecognizer can drop it without touching the
    // caller's.
    m_track = KXCodec_TrackAddRef(track);
    startOnTrack();
}

// Shared end of both track-based Create calls; m_track must be set already. Opening fails with 0,
// while starting succeeds only with 1. After a failure m_bStarted stays false, so pushed frames
// are ignored.
void ZVAudioRecognizer::startOnTrack()
{
    if (!m_recognizer)
        return;
    if (KXCodec_RecognizerOpenTrack(m_recognizer, 0, m_track, 0) == 0) {
        KXLog("[UI] Recognizer_OpenTrack   Failure!");
        return;
    }
    KXLog("[UI] Recognizer_OpenTrack   Success!");
    if (KXCodec_RecognizerStart(m_recognizer) == 1) {
        KXLog("[UI] Recognizer_Start   Success!");
        m_bStarted = true;
    } else {
        KXLog("[UI] Recognizer_Start   Failure!");
    }
}

// The engine reads the file by itself: there is no m_track, and m_bStarted stays false so that
// RecognizerAudioFrane does not push to a null track.
void ZVAudioRecognizer::CreateAudioRecognizerFromFilepath(QString path)
{
    ReleaseAudioRecognizer();
    if (!m_recognizer)
        return;
    if (KXCodec_RecognizerOpenFile(m_recognizer, path.toUtf8().constData()) == 0) {
        KXLog("[UI] Recognizer_OpenTrack   Failure!");
        return;
    }
    KXLog("[UI] Recognizer_OpenTrack   Success!");
    if (KXCodec_RecognizerStart(m_recognizer) == 1)
        KXLog("[UI] Recognizer_Start   Success!");
    else
        KXLog("[UI] Recognizer_Start   Failure!");
}

// Stops the engine only; the track and the flags stay until ReleaseAudioRecognizer.
void ZVAudioRecognizer::StopRecognizer()
{
    if (m_recognizer)
        KXCodec_RecognizerStop(m_recognizer);
}

void ZVAudioRecognizer::RecognizerAudioFrane(KXCodecFrameHandle frame)
{
    // m_bStarted implies an opened recognizer, so the handle is not tested again below.
    if (!frame || !m_bStarted || m_bCompleted)
        return;
    // Completion is remembered, so later frames return above without asking the engine.
    if (KXCodec_RecognizerIsCompleted(m_recognizer) == 1) {
        m_bCompleted = true;
        KXLog("[UI] Recognizer_IsCompleted Completed!");
        return;
    }
    // Exactly 134217728 queued bytes still passes. Once set, m_bOverflow drops later frames even
    // if the queue drains, until the session is released.
    if (KXCodec_TrackGetQueuedBytes(m_track) > kRecognizerQueueLimit) {
        KXLog("[UI] Track_GetQueueSize Overflow!");
        m_bOverflow = true;
        return;
    }
    if (!m_bOverflow)
        KXCodec_TrackPushFrame(m_track, frame);
}

// Asks the engine rather than m_bCompleted, which only changes when frames are pushed, so it also
// answers for a file session.
bool ZVAudioRecognizer::GetRecognizerCompleted()
{
    return m_recognizer && KXCodec_RecognizerIsCompleted(m_recognizer) == 1;
}

RecognizerTagInfo ZVAudioRecognizer::GetAudioTagInfo()
{
    RecognizerTagInfo info;
    if (!m_recognizer)
        return info;
    const std::pair<const char*, QByteArray*> fields[] = {
        {"title", &info.title},         {"artist", &info.artist},     {"album", &info.album},
        {"album_artist", &info.album_artist}, {"comment", &info.comment}, {"composer", &info.composer},
        {"copyright", &info.copyright}, {"date", &info.date},         {"disc", &info.disc},
        {"dvd_clip", &info.disc_clip},  {"dvd_size", &info.disc_size}, {"genre", &info.genre},
        {"grouping", &info.grouping},   {"lyrics", &info.lyrics},     {"track", &info.track},
        {"year", &info.year},
    };
    // A tag the engine does not return leaves its field empty; the others are copied up to their
    // terminating zero.
    for (const auto& f : fields)
        if (const char* value = KXCodec_RecognizerGetMetaData(m_recognizer, f.first))
            *f.second = QByteArray(value);
    // For this key the returned pointer is a picture handle, not text, hence the casts.
    auto cover = static_cast<KXCodecPicture>(
        const_cast<char*>(KXCodec_RecognizerGetMetaData(m_recognizer, "cover_image")));
    if (cover) {
        const unsigned char* data = KXCodec_PictureGetData(cover);
        const int32_t size = KXCodec_PictureGetSize(cover);
        // The bytes are copied, so cover_length matches cover.size(); without a usable picture
        // both stay empty.
        if (data && size > 0) {
            info.cover = QByteArray(reinterpret_cast<const char*>(data), size);
            info.cover_length = size;
        }
    }
    return info;
}

#include "moc_ZVAudioRecognizer.cpp"
