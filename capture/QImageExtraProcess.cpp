/*
 * Takes camera images from a queue, replaces a key colour in them through a codec player and emits
 * the results. run() waits for an image and hands it to Process(), which pushes it into the track,
 * steps the player one frame and copies the filtered picture back over the image. The track and
 * player must be set up for the image size first, which the constructor and OnSetSettings() do.
 * m_settingsMutex keeps size and key changes made through the slots from falling into the middle
 * of a frame.
 */
#include "QImageExtraProcess.h"

#include <cstring>

QImageExtraProcess::QImageExtraProcess(int width, int height, QObject* parent) : QueueProcessThread(parent)
{
    qRegisterMetaType<QKeyColorSetting>("QKeyColorSetting");
    m_hTrack = KXCodec_TrackCreate(1);
    KXCodec_TrackSetCodec(m_hTrack, KX_FOURCC_KXRM);
    KXCodec_TrackSetFormat(m_hTrack, KX_PIX_BGRA);
    ResolutionChanged(width, height);
}

QImageExtraProcess::~QImageExtraProcess()
{
    // The worker uses the player and the track, so it is stopped before either is released.
    Stop();
    if (m_hPlayer) {
        KXCodec_PlayerClose(m_hPlayer);
        KXCodec_PlayerRelease(m_hPlayer);
    }
    if (m_hTrack)
        KXCodec_TrackRelease(m_hTrack);
}

int QImageExtraProcess::ResolutionChanged(int width, int height)
{
    return reopenLivePipeline(m_hPlayer, m_hTrack, width, height);
}

// Creates the player on first use and hands it back through the reference; later calls close it
// and open it again, keeping its output settings. The track gets its new size while the player is
// closed, and negative sizes count as 0.
int QImageExtraProcess::reopenLivePipeline(KXCodecPlayerHandle& player, KXCodecTrackHandle track, int width,
                                           int height)
{
    if (player) {
        KXCodec_PlayerClose(player);
    } else {
        player = KXCodec_PlayerCreate(1);
        KXCodec_PlayerSetOutputSize(player, -1, -1);
        KXCodec_PlayerSetOutputFormat(player, 1, KX_PIX_BGRA, 2);
        KXCodec_PlayerChangeSpeed(player, 0);
    }
    KXCodec_TrackSetVideoSize(track, uint32_t(qMax(0, width)), uint32_t(qMax(0, height)));
    return KXCodec_PlayerOpenTrack(player, track, 0, 0);
}

void QImageExtraProcess::OnSetSettings(CameraSettings settings)
{
    QMutexLocker lock(&m_settingsMutex);
    ResolutionChanged(settings.m_szResolution.width(), settings.m_szResolution.height());
}

// Puts the thickness in the low byte and four times it, capped at 255, in the next two, with the
// top bit set. 10 gives 0x8028280A; from 64 on both upper values stay at 255.
quint32 QImageExtraProcess::PackThickness(int thickness)
{
    const quint32 t = quint32(thickness);
    const quint32 e = 4 * t < 255 ? 4 * t : 255;
    return t | (e << 8) | (e << 16) | 0x80000000u;
}

// The shifts by 10 and 18 are four times the value moved up by 8 and 16 bits, so 5 gives
// 0x80141405. Unlike the thickness, the product is not capped.
quint32 QImageExtraProcess::PackTolerance(int tolerance)
{
    const quint32 v = quint32(tolerance);
    return v | (v << 10) | (v << 18) | 0x80000000u;
}

void QImageExtraProcess::OnSetKeyColorSettings(QKeyColorSetting setting)
{
    QMutexLocker lock(&m_settingsMutex);
    // 0 is keying off, 1 takes the colour from each image's border, 2 uses the chosen colour.
    m_nMode = !setting.bUseChroma ? 0 : (setting.bAutoChroma ? 1 : 2);
    m_nColor = (quint32(setting.colorChroma.red()) << 16) | (quint32(setting.colorChroma.green()) << 8)
               | quint32(setting.colorChroma.blue());
    m_nThicknessWord = PackThickness(setting.nThickness);
    m_nToleranceWord = PackTolerance(setting.nTolerance);
    KXCodec_PlayerSetKeyColor(m_hPlayer, m_nMode, m_nColor, m_nThicknessWord, m_nToleranceWord);
}

void QImageExtraProcess::setProEnable(bool enable)
{
    QMutexLocker lock(&m_queueMutex);
    m_bEnabled = enable;
}

bool QImageExtraProcess::WriteImageToTrack(QImage* image)
{
    if (!image || !m_hTrack)
        return false;
    KXCodecFrameHandle f = KXCodec_FrameCreate();
    KXCodec_FrameSetTime(f, 0);
    KXCodec_FrameSetVideoFormat(f, KX_PIX_BGRA);
    KXCodec_FrameSetVideoSize(f, uint32_t(image->width()), uint32_t(image->height()));
    KXCodec_FrameSetVideoData(f, 0, image->constBits(), image->bytesPerLine());
    KXCodec_TrackPushFrame(m_hTrack, f);
    KXCodec_FrameRelease(f);
    return true;
}

bool QImageExtraProcess::Process(QImage* image)
{
    {
        QMutexLocker lock(&m_queueMutex);
        if (!m_bEnabled)
            return true;
    }
    // run() emits the image whatever is returned here, so a rejected or unfiltered one still
    // reaches the receivers.
    if (!image || image->isNull())
        return false;
    // ARGB32 lies in little-endian memory as blue, green, red, alpha, the layout the track was set
    // up for.
    if (image->format() != QImage::Format_ARGB32)
        *image = image->convertToFormat(QImage::Format_ARGB32);
    if (!WriteImageToTrack(image))
        return false;
    // The border colour is measured afresh for each image and passed as a fixed colour, so the key
    // follows changes in lighting.
    if (m_nMode == 1)
        KXCodec_PlayerSetKeyColor(m_hPlayer, 2, getImageBorderColor(*image, 4, 1), m_nThicknessWord,
                                  m_nToleranceWord);
    KXCodec_PlayerFrameStep(m_hPlayer, 1);
    KXCodecFrameHandle keyed = KXCodec_PlayerGetVideoFrame(m_hPlayer);
    if (!keyed)
        return true;
    const int rows = qMin(int(KXCodec_FrameGetVideoHeight(keyed)), image->height());
    const int srcStride = KXCodec_FrameGetVideoStride(keyed, 0);
    const int bytes = qMin(srcStride, int(image->bytesPerLine()));
    const uchar* src = KXCodec_FrameGetVideoData(keyed, 0);
    if (src && bytes > 0) {
        // bits() detaches first, so other holders of the image keep the unfiltered pixels. Rows
        // are copied singly because the two strides may differ.
        uchar* dst = image->bits();
        for (int y = 0; y < rows; ++y)
            memcpy(dst + qsizetype(y) * image->bytesPerLine(), src + qsizetype(y) * srcStride, size_t(bytes));
    }
    KXCodec_FrameRelease(keyed);
    return true;
}

// Averages the pixels of a rectangular outline, m being its distance from the edge and t its
// thickness, and returns them as 0xRRGGBB. An image too small for the outline gives 0.
quint32 QImageExtraProcess::getImageBorderColor(const QImage& image, int m, int t)
{
    if (image.isNull())
        return 0;
    const int W = image.width();
    const int H = image.height();
    // The unsigned comparison also catches zero and negative values, which wrap to huge numbers.
    if (unsigned(t - 1) > unsigned(qMin(W / 2, H / 2)))
        t = 1;
    // For t = 1 this is the number of pixels in the outline. With 100x50 and m = 4 it spans 93
    // columns and 43 rows: 2 * (93 + 43) - 4 = 268, and here 2 * (150 - 16 - 2) + 4 = 268.
    const qint64 divisor = 2LL * t * (W + H - 4 * m - 2) + 4;
    if (divisor <= 0)
        return 0;
    const QImage img = image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32
                           ? image
                           : image.convertToFormat(QImage::Format_ARGB32);
    quint64 r = 0, g = 0, b = 0;
    for (int y = m - 1; y <= H - m - 1; ++y) {
        if (y < 0 || y >= H)
            continue;
        const uchar* row = img.constScanLine(y);
        const bool bandRow = y < m - 1 + t || y > H - m - 1 - t;
        for (int x = m - 1; x <= W - m - 1; ++x) {
            if (x < 0 || x >= W)
                continue;
            if (!bandRow && x >= m - 1 + t && x <= W - m - 1 - t) {
                // The loop's own increment then lands on the first column of the right-hand band.
                x = W - m - 1 - t;  // skip the inside of the outline
                continue;
            }
            b += row[x * 4];
            g += row[x * 4 + 1];
            r += row[x * 4 + 2];
        }
    }
    return (quint32(r / quint64(divisor)) << 16) | (quint32(g / quint64(divisor)) << 8) | quint32(b / quint64(divisor));
}

void QImageExtraProcess::run()
{
    QImage image;
    // The wait is outside the lock, so settings can be changed while no image is queued.
    while (WaitTask(&image)) {
        {
            QMutexLocker lock(&m_settingsMutex);
            Process(&image);
        }
        emit emitProcessFinish(image);
    }
}

#include "moc_QImageExtraProcess.cpp"
