/*
 * Runs a preview player over two tracks that it fills with a plain colour and with silence. A
 * format set by the caller is stored in m_format, reduced to m_effective, applied to the tracks by
 * InitPlay and used again at every refill. setWkPlayFile opens the player on first use, puts the
 * file into its picture and sound slots, then seeks. The seek callback works on copies taken under
 * m_lock, so code that changes the tracks, the effective format or the duration must take that
 * lock, and must drop it before calling a method that locks again.
 */
#include "QWatermarkPlayWidget.h"

#include <QDebug>

#include <algorithm>
#include <vector>

namespace {

// The key is set only on a stream that did open; a failed open is passed back as null. The UTF-8
// bytes stay in a local because constData() points into them during the call.
KXCodecStreamHandle openPlainMediaStream(QString path, unsigned int key)
{
    const QByteArray utf8 = path.toUtf8();
    KXCodecStreamHandle stream = KXCodec_StreamOpenFile(utf8.constData(), 0);
    if (stream)
        KXCodec_StreamSetCryptKey(stream, key);
    return stream;
}

// One opener serves all widgets of the process. It is never null, since setOpenMediaStream puts
// the default back when given null, so openMediaStream can call it unchecked.
QWatermarkPlayWidget::OpenMediaStream g_openMediaStream = &openPlainMediaStream;

// Start and ends of a canvas fill, moved to frame boundaries.
struct CanvasTimes
{
    qint64 start;
    qint64 videoEnd;
    qint64 audioEnd;
};

// Multiplying by N turns a time into units where one frame is M long, so rounding there avoids
// fractions. At 25/1, M is 1000000 and a frame lasts 40000: start 50000 becomes 1250000, is cut to
// 1000000 and returns as 40000. With extend, end 100000 gives videoEnd 120000 and audioEnd 160000.
CanvasTimes canvasTimesOf(const QMediaFormatInfo& f, qint64 start, qint64 end, bool extend)
{
    const qint64 N = f.frameRateNum;
    const qint64 D = f.frameRateDen;
    // Without a usable frame rate there are no boundaries to move to, so the times pass through
    // unchanged, and the divisions by N below are avoided.
    if (N == 0 || D == 0)
        return {start, end, end};
    const qint64 M = qint64(uint32_t(f.frameRateDen * 1000000u));
    // The product is taken in 32 bits, so a denominator of 67108864 wraps to 0; the modulo below
    // would then divide by zero.
    if (M == 0)
        return {start, end, end};
    CanvasTimes t;
    t.start = (start * N - (start * N) % M) / N;
    qint64 e = 0;
    // One frame length plus 1. The 1 makes up for the truncated division: at 30000/1001 a frame is
    // 33366.67 long, and 33366 alone would fall short of the next boundary.
    if (extend)
        e = qint64(uint32_t(M) / uint32_t(N) + 1);
    else
        e = end > 1 ? -1 : 0;
    const qint64 scaled = (end + e) * N;
    t.videoEnd = (scaled - scaled % M) / N;
    // The first boundary after the scaled end, one frame beyond videoEnd, so the sound does not
    // stop before the last picture has had its time.
    t.audioEnd = (scaled / M + 1) * M / N;
    return t;
}

// Bytes of one sample of the engine's sample formats.
int canvasBytesPerSample(uint32_t format)
{
    switch (format) {
    case KX_SAMPLE_U8:
        return 1;
    case KX_SAMPLE_S16:
        return 2;
    case KX_SAMPLE_S32:
    case KX_SAMPLE_FLT:
        return 4;
    default:
        return 8;
    }
}

} // namespace

// ---- QMediaFormatInfo ----

bool QMediaFormatInfo::operator!=(const QMediaFormatInfo& o) const
{
    return background != o.background || videoCodec != o.videoCodec || width != o.width || height != o.height
           || mVframeFormat != o.mVframeFormat || sampleRate != o.sampleRate || channels != o.channels
           || sampleFormat != o.sampleFormat || previewValueA != o.previewValueA || previewValueB != o.previewValueB
           || frameRateNum != o.frameRateNum || frameRateDen != o.frameRateDen;
}

int QMediaFormatInfo::sampleFrameBytes() const
{
    return int(channels) * canvasBytesPerSample(sampleFormat);
}

// Sets the track's format and start time but queues nothing; the canvas frames come from
// seekVideoTrack. A null track is ignored.
void QMediaFormatInfo::InitVideoTrack(void* track, QMediaFormatInfo& f, qlonglong start)
{
    if (!track)
        return;
    KXCodec_TrackSetCodec(track, f.videoCodec);
    KXCodec_TrackSetVideoSize(track, f.width, f.height);
    KXCodec_TrackSetFormat(track, int(f.mVframeFormat));
    KXCodec_TrackSetTimeBaseMode(track, 1);
    KXCodec_TrackSetStartTime(track, start);
}

void QMediaFormatInfo::InitAudioTrack(void* track, QMediaFormatInfo& f, qlonglong start)
{
    if (!track)
        return;
    KXCodec_TrackSetCodec(track, f.audioCodec);
    KXCodec_TrackSetSampleRate(track, f.sampleRate);
    KXCodec_TrackSetChannels(track, f.channels);
    KXCodec_TrackSetFormat(track, int(f.sampleFormat));
    KXCodec_TrackSetTimeBaseMode(track, 1);
    KXCodec_TrackSetStartTime(track, start);
}

// Paints one frame in the background colour and pushes it three times: at the start, at the end,
// and without a picture. Two pictures are enough for a canvas of any length because the colour
// does not change between them.
void QMediaFormatInfo::seekVideoTrack(void* track, QMediaFormatInfo& f, qlonglong start, qlonglong end, bool extend)
{
    if (!track)
        return;
    KXCodec_TrackSeekPrepare(track, &f, start, end, extend ? 1 : 0);
    KXCodecFrameHandle frame = KXCodec_FrameCreate();
    const uint32_t w = f.width;
    const uint32_t h = f.height;
    // Chroma planes are half size, rounded up, and the luma plane is made twice that, so odd sizes
    // still have whole chroma samples. For 1279x719, cw is 640, ch is 360 and L is 1280 * 720 =
    // 921600.
    const size_t cw = (size_t(w) + 1) / 2;
    const size_t ch = (size_t(h) + 1) / 2;
    const size_t L = (2 * cw) * (2 * ch);
    // Both buffers are declared outside the branches so that the pointers given to the frame stay
    // valid through the pushes at the end.
    std::vector<uint8_t> planes;
    std::vector<uint32_t> pixels;
    if (f.mVframeFormat == KX_PIX_YUV420P || f.mVframeFormat == KX_PIX_YUVA420P) {
        // Luma takes L bytes, U and V a quarter of L each, and alpha another L, which is 2.5 L in
        // all. At 1280x720 the alpha plane begins at byte 1382400 and ends at 2304000, inside the
        // 2764800 allocated.
        planes.resize(3 * L);
        // The matrix that converts the colour is also written to the frame, so that turning the
        // picture back into RGB can use the same coefficients. Heights up to 576 take BT.470BG,
        // larger ones BT.709.
        const int matrix = h <= 576 ? KX_MATRIX_BT470BG : KX_MATRIX_BT709;
        const uint32_t yuv = KXCodec_UtilColorToYuv(f.background.rgba(), matrix, 0);
        uint8_t* Y = planes.data();
        uint8_t* U = Y + L;
        uint8_t* V = U + cw * ch;
        std::fill(Y, Y + L, KXCodec_YuvGetY(yuv));
        std::fill(U, U + cw * ch, KXCodec_YuvGetU(yuv));
        std::fill(V, V + cw * ch, KXCodec_YuvGetV(yuv));
        KXCodec_FrameSetVideoColorSpace(frame, matrix);
        KXCodec_FrameSetVideoSize(frame, w, h);
        KXCodec_FrameSetVideoFormat(frame, int(f.mVframeFormat));
        KXCodec_FrameSetVideoData(frame, 0, Y, int32_t(2 * cw));
        KXCodec_FrameSetVideoData(frame, 1, U, int32_t(cw));
        KXCodec_FrameSetVideoData(frame, 2, V, int32_t(cw));
        if (f.mVframeFormat == KX_PIX_YUVA420P) {
            uint8_t* A = V + cw * ch;
            std::fill(A, A + L, uint8_t(f.background.alpha()));
            KXCodec_FrameSetVideoData(frame, 3, A, int32_t(2 * cw));
        }
    } else if (f.mVframeFormat == KX_PIX_BGRA) {
        // rgba() packs a pixel as 0xAARRGGBB, which lies in memory as B, G, R, A on a
        // little-endian machine, so it needs no reordering. A row is 2 * cw pixels of 4 bytes,
        // hence the stride of 8 * cw.
        pixels.assign(L, f.background.rgba());
        KXCodec_FrameSetVideoSize(frame, w, h);
        KXCodec_FrameSetVideoFormat(frame, KX_PIX_BGRA);
        KXCodec_FrameSetVideoData(frame, 0, pixels.data(), int32_t(8 * cw));
    } else {
        qDebug() << "info.mVframeFormat is no support";
        // This return bypasses the release at the end of the method, so the frame is released
        // here.
        KXCodec_FrameRelease(frame);
        return;
    }
    const CanvasTimes t = canvasTimesOf(f, start, end, extend);
    KXCodec_FrameSetTime(frame, t.start);
    KXCodec_TrackPushFrame(track, frame);
    KXCodec_FrameSetTime(frame, t.videoEnd);
    KXCodec_TrackPushFrame(track, frame);
    // A frame without a picture marks the end of the track.
    KXCodec_FrameSetVideoData(frame, 0, nullptr, 0);
    KXCodec_TrackPushFrame(track, frame);
    KXCodec_FrameRelease(frame);
}

// Follows the same three pushes as seekVideoTrack, but with a single sample frame of silence at
// each time and with audioEnd as the end.
void QMediaFormatInfo::seekAudioTrack(void* track, QMediaFormatInfo& f, qlonglong start, qlonglong end, bool extend)
{
    if (!track)
        return;
    KXCodec_TrackSeekPrepare(track, &f, start, end, extend ? 1 : 0);
    KXCodecFrameHandle frame = KXCodec_FrameCreate();
    KXCodec_FrameSetSampleRate(frame, f.sampleRate);
    KXCodec_FrameSetChannels(frame, f.channels);
    KXCodec_FrameSetSampleFormat(frame, int(f.sampleFormat));
    // One sample frame of silence: as many bytes as the engine reads for it
    // (unsigned 8-bit samples are silent at their middle value).
    const uint8_t quiet = f.sampleFormat == KX_SAMPLE_U8 ? 0x80 : 0;
    // At least one byte is allocated, so data() points at a real buffer even when the channel
    // count is 0.
    const std::vector<uint8_t> silence(size_t(std::max(1, f.sampleFrameBytes())), quiet);
    KXCodec_FrameSetAudioData(frame, silence.data(), 1);
    const CanvasTimes t = canvasTimesOf(f, start, end, extend);
    KXCodec_FrameSetTime(frame, t.start);
    KXCodec_TrackPushFrame(track, frame);
    KXCodec_FrameSetTime(frame, t.audioEnd);
    KXCodec_TrackPushFrame(track, frame);
    KXCodec_FrameSetAudioData(frame, nullptr, 0);
    KXCodec_TrackPushFrame(track, frame);
    KXCodec_FrameRelease(frame);
}

// ---- QWatermarkPlayWidget ----

void QWatermarkPlayWidget::setOpenMediaStream(OpenMediaStream open)
{
    g_openMediaStream = open ? open : &openPlainMediaStream;
}

KXCodecStreamHandle QWatermarkPlayWidget::openMediaStream(QString path, unsigned int key)
{
    return g_openMediaStream(path, key);
}

QWatermarkPlayWidget::QWatermarkPlayWidget(QWidget* parent, bool finishNotify)
    : QBasePlayWidget(parent, finishNotify)
{
    transPlayMediaFormatInfo();
}

QWatermarkPlayWidget::~QWatermarkPlayWidget()
{
    // Has to happen while the members still exist: the tracks hold this object as the callback's
    // user pointer, and the callback takes m_lock.
    releasePlayer();
}

// The canvas is kept opaque: alpha becomes 255 and the format with an alpha plane is replaced by
// the one without. Later refills use the new format at once, but the settings of existing tracks
// change only in InitPlay, so call reopenWkPlay to apply it fully.
void QWatermarkPlayWidget::setMediaFormatInfo(QMediaFormatInfo& info)
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_format = info;
    m_format.background.setAlpha(255);
    if (m_format.mVframeFormat == KX_PIX_YUVA420P)
        m_format.mVframeFormat = KX_PIX_YUV420P;
    // transPlayMediaFormatInfo takes the same mutex, which is not recursive; keeping it here would
    // deadlock.
    lock.unlock();
    transPlayMediaFormatInfo();
}

QMediaFormatInfo QWatermarkPlayWidget::getMediaFormatInfo()
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_format.background.setAlpha(255);
    return m_format;
}

QMediaFormatInfo QWatermarkPlayWidget::getMediaFormatQualityInfo()
{
    std::unique_lock<std::mutex> lock(m_lock);
    return m_effective;
}

// Rebuilds m_effective from m_format, with the size divided by the preview divisor and remainders
// dropped. A divisor of 2 would turn 1280x720 into 640x360; a 0 is replaced by 1 before it can
// divide.
void QWatermarkPlayWidget::transPlayMediaFormatInfo()
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (m_previewDivisor == 0)
        m_previewDivisor = 1;
    m_effective = m_format;
    m_effective.width = m_format.width / uint32_t(m_previewDivisor);
    m_effective.height = m_format.height / uint32_t(m_previewDivisor);
}

// Can be called repeatedly, since each handle is set to null once it is taken.
void QWatermarkPlayWidget::releasePlayer()
{
    // The player first: closing it joins the engine threads that call back.
    if (m_player) {
        KXCodec_PlayerStop(m_player);
        KXCodec_PlayerClose(m_player);
        KXCodec_PlayerRelease(m_player);
        m_player = nullptr;
    }
    KXCodecTrackHandle video = nullptr;
    KXCodecTrackHandle audio = nullptr;
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // Swapping under the lock means that a later reader finds null instead of a released
        // track; the releases themselves run without the lock.
        std::swap(video, m_videoTrack);
        std::swap(audio, m_audioTrack);
    }
    if (video)
        KXCodec_TrackRelease(video);
    if (audio)
        KXCodec_TrackRelease(audio);
}

// Expects that no player is open, because m_player is overwritten without a release. Tracks that
// exist are configured again, and missing ones are created. No frames are queued here;
// initVideoTrack and initAudioTrack have to follow.
void QWatermarkPlayWidget::InitPlay()
{
    QMediaFormatInfo f = getMediaFormatQualityInfo();
    KXCodecTrackHandle video = nullptr;
    KXCodecTrackHandle audio = nullptr;
    {
        std::unique_lock<std::mutex> lock(m_lock);
        video = m_videoTrack;
        audio = m_audioTrack;
    }
    if (!video)
        video = KXCodec_TrackCreate(KX_TRACK_VIDEO);
    QMediaFormatInfo::InitVideoTrack(video, f, 1);
    KXCodec_TrackSetSeekCallback(video, &QWatermarkPlayWidget::play_callback, this);
    KXCodec_TrackSetLive(video, 1);
    if (!audio)
        audio = KXCodec_TrackCreate(KX_TRACK_AUDIO);
    QMediaFormatInfo::InitAudioTrack(audio, f, 1);
    KXCodec_TrackSetSeekCallback(audio, &QWatermarkPlayWidget::play_callback, this);
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_videoTrack = video;
        m_audioTrack = audio;
    }
    // The tracks are stored before the player opens them, so a seek callback set off by the
    // opening already finds them in the members.
    m_player = KXCodec_PlayerCreate(KX_PLAYER_TRACKS);
    KXCodec_PlayerOpenTracks(m_player, video, audio, nullptr, 0, 0, 0, 0);
    KXCodec_PlayerSetPreviewParamA(m_player, f.previewValueA);
    KXCodec_PlayerSetPreviewParamB(m_player, f.previewValueB);
    KXCodec_PlayerSetPreviewParamC(m_player, f.frameRateNum, f.frameRateDen);
    KXCodec_PlayerSetPreviewParamD(m_player, 0);
    KXCodec_PlayerSetPreviewParamE(m_player, 1);
}

// Copies what it needs and unlocks before the fill, so m_lock is not held during the engine calls.
// A missing track is left to the null check in seekVideoTrack.
void QWatermarkPlayWidget::initVideoTrack(qlonglong t)
{
    std::unique_lock<std::mutex> lock(m_lock);
    QMediaFormatInfo f = m_effective;
    KXCodecTrackHandle track = m_videoTrack;
    const qlonglong duration = m_duration;
    lock.unlock();
    QMediaFormatInfo::seekVideoTrack(track, f, t, duration, true);
}

void QWatermarkPlayWidget::initAudioTrack(qlonglong t)
{
    std::unique_lock<std::mutex> lock(m_lock);
    QMediaFormatInfo f = m_effective;
    KXCodecTrackHandle track = m_audioTrack;
    const qlonglong duration = m_duration;
    lock.unlock();
    QMediaFormatInfo::seekAudioTrack(track, f, t, duration, true);
}

// The order matters: InitPlay would overwrite a player that was not released, and the fills need
// the tracks it creates. In a new widget the duration is still 0, so at 25/1 the canvas gets
// pictures at 0 and 40000 and silence up to 80000.
void QWatermarkPlayWidget::reopenWkPlay()
{
    releasePlayer();
    InitPlay();
    initVideoTrack(0);
    initAudioTrack(0);
}

// Registered on both tracks, and a seek in either one refills both from the same time, which keeps
// picture and silence aligned.
uint32_t QWatermarkPlayWidget::play_callback(void* user, uint64_t time)
{
    if (!user)
        return 2;
    auto* self = static_cast<QWatermarkPlayWidget*>(user);
    // A consistent copy, and own references on the tracks, so the GUI
    // thread may replace or release them while the tracks are refilled.
    std::unique_lock<std::mutex> lock(self->m_lock);
    QMediaFormatInfo f = self->m_effective;
    const qlonglong duration = self->m_duration;
    KXCodecTrackHandle video = self->m_videoTrack ? KXCodec_TrackAddRef(self->m_videoTrack) : nullptr;
    KXCodecTrackHandle audio = self->m_audioTrack ? KXCodec_TrackAddRef(self->m_audioTrack) : nullptr;
    lock.unlock();
    if (video) {
        QMediaFormatInfo::seekVideoTrack(video, f, qlonglong(time), duration, true);
        KXCodec_TrackRelease(video);
    }
    if (audio) {
        QMediaFormatInfo::seekAudioTrack(audio, f, qlonglong(time), duration, true);
        KXCodec_TrackRelease(audio);
    }
    return 2;
}

void QWatermarkPlayWidget::showProgressAt(qlonglong time)
{
    std::unique_lock<std::mutex> lock(m_lock);
    const qlonglong duration = m_duration;
    lock.unlock();
    // The division is in integers, so the percentage is cut to a whole number: 1500 of 4000 gives
    // 37.0. A duration of 0 shows 0.
    setCtrlProgress(duration == 0 ? 0.0 : double(time * 100 / duration));
    showTime(qulonglong(time));
}

// A null parameter still opens the player, which then holds just the canvas. Otherwise the slots
// are filled first, then the duration is stored, and the seek comes last.
void QWatermarkPlayWidget::setWkPlayFile(QBaseMediaWKParam* p)
{
    if (!m_player)
        reopenWkPlay();
    if (!p)
        return;
    const QString path = p->path;
    if (p->hasPicture) {
        KXCodec_PlayerSetVideoWatermarkMaxCount(m_player, 1);
        KXCodec_PlayerSetWatermarkIndex(m_player, 0);
        KXCodecStreamHandle stream = openMediaStream(path, 0);
        if (p->extended)
            KXCodec_PlayerSetWatermarkImageStreamEx(m_player, stream, 1, 0);
        else
            KXCodec_PlayerSetWatermarkImageStream(m_player, stream);
        // The slot keeps its own reference.
        if (stream)
            KXCodec_StreamRelease(stream);
        KXCodec_PlayerSetWatermarkImageShowTime(m_player, 0, uint64_t(p->duration));
        KXCodec_PlayerSetWatermarkImagePosition(m_player, 0.0, 0.0);
        // Position 0,0 and size 1,1 cover the full canvas, so these are fractions and not pixels.
        KXCodec_PlayerSetWatermarkImageSize(m_player, 1.0, 1.0);
    }
    if (p->hasSound) {
        KXCodec_PlayerSetAudioBackgroundCount(m_player, 1);
        KXCodec_PlayerSetAudioBackgroundIndex(m_player, 0);
        // The path is opened a second time, so the sound has a stream of its own even when the
        // picture comes from the same file.
        KXCodecStreamHandle stream = openMediaStream(path, 0);
        if (p->extended)
            KXCodec_PlayerSetAudioBackgroundStreamEx(m_player, stream, 1, 0);
        else
            KXCodec_PlayerSetAudioBackgroundStream(m_player, stream);
        if (stream)
            KXCodec_StreamRelease(stream);
        KXCodec_PlayerSetAudioBackgroundShowTime(m_player, 0, uint64_t(p->duration));
    }
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // Stored before the seek below, so that a refill it sets off reaches to the end of the new
        // file.
        m_duration = p->duration;
    }
    setPlayObject(m_player, p->start);
    if (m_player)
        showProgressAt(getPlayerCurrentTime());
    const qlonglong duration = p->duration;
    setCtrlProgress(duration == 0 ? 0.0 : double(p->start * 100 / duration));
    seekPlayerTime(p->start);
    showTime(qulonglong(p->start));
}

void* QWatermarkPlayWidget::getWatermarkObject()
{
    return KXCodec_PlayerGetWatermarkObject(m_player, 0);
}

void* QWatermarkPlayWidget::getAudioBackgroundObject()
{
    return KXCodec_PlayerGetAudioBackgroundObject(m_player, 0);
}

qlonglong QWatermarkPlayWidget::playDuration()
{
    std::unique_lock<std::mutex> lock(m_lock);
    const qlonglong duration = m_duration;
    lock.unlock();
    // Before a file with a length is set, the duration is 0 and the base class answers instead.
    return duration >= 1 ? duration : QBasePlayWidget::playDuration();
}

bool QWatermarkPlayWidget::isHaveVideoAudio(bool video)
{
    return QBasePlayWidget::isHaveVideoAudio(video);
}

QSize QWatermarkPlayWidget::previewVideoSize(void* player)
{
    const QSize size = QBasePlayWidget::previewVideoSize(player);
    if (size.width() > 0 && size.height() > 0)
        return size;
    // This is the size after the preview divisor, the one the canvas frames are painted in.
    const QMediaFormatInfo f = getMediaFormatQualityInfo();
    return QSize(int(f.width), int(f.height));
}

// The new duration only moves the display: at time 3000 of 12000 the progress is 25. m_duration,
// which bounds the refills, stays as setWkPlayFile left it.
void QWatermarkPlayWidget::OnPlayDurationChange(qlonglong d)
{
    if (!m_player)
        return;
    const qlonglong c = getPlayerCurrentTime();
    setCtrlProgress(d == 0 ? 0.0 : double(c * 100 / d));
    showTime(qulonglong(c));
}

#include "moc_QWatermarkPlayWidget.cpp"
