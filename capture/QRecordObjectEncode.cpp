// Encoder parameters of a recording and the engine configuration made from them.
#include "CAVEncodeParam.h"
#include "KXLogFile.h"
#include "QConverterSetting.h"
#include "QProjectSetting.h"
#include "QRecordCameraObject.h"
#include "QRecordObject.h"
#include "QZVProjectSetting.h"
#include "kxcodec.h"

#include <QBuffer>
#include <QDebug>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

// May return null when no settings are installed, so both users of it test the pointer before
// relying on it.
const QProjectSetting* encodeSettings() { return QProjectSetting::installed(); }

// Sizes of -1 mean "not known"; they never reach the engine as huge numbers.
uint32_t knownSize(int v) { return v > 0 ? uint32_t(v) : 0u; }

// Widens to 64 bits so that signed fields such as a codec id of -1 and large unsigned ones print
// correctly through the same %s. The temporary array lives until the end of the logging call,
// which keeps constData() valid there.
QByteArray decimal(int64_t v) { return QByteArray::number(qlonglong(v)); }

} // namespace

// Works on a copy of the output attributes and lets each explicit value win. A zero size or frame
// rate falls back to the source: the camera's settings in camera mode, otherwise the record area.
// What is still unknown stays 0 for SetConvertConfig to deal with. A null param is left alone.
void QRecordObject::getEncodeParam(CAVEncodeParam* param)
{
    if (!param)
        return;
    // The current output attributes; none set yet reads as all zero.
    const AttributeSetting a = QConverterSetting::m_attributeSetting ? *QConverterSetting::m_attributeSetting : AttributeSetting();
    const QProjectSetting* s = encodeSettings();
    KXLog("[UI] Converter Info:");

    // Reset what a recording does not use; the text watermark stays as it is.
    const TextWatermarkParam text = param->textWatermark;
    *param = CAVEncodeParam();
    // The assignment above wiped this member too, so the copy taken before it goes back. A record
    // used a second time keeps its text watermark but nothing else from the earlier use.
    param->textWatermark = text;
    // Set explicitly, so the result does not depend on what the constructor puts in these fields.
    std::fill(std::begin(param->dCrop), std::end(param->dCrop), 0.0);
    std::fill(std::begin(param->dCrop2), std::end(param->dCrop2), 0.0);
    param->nSaturation = param->nContrast = 0;
    param->nAudioVolume = param->nSpeed = param->nAudioRate = 0;

    qDebug() << "------format:" << a.strFormat;
    const QByteArray format = a.strFormat.toLower().toUtf8();
    param->setFormatName(format.constData());
    KXLog("[UI] Format:%s", format.constData());

    const bool camera = m_eRecordMode == RecordMode_Camera;
    const CameraSettings cam = m_pCameraRecord ? m_pCameraRecord->GetCurrentSettings() : CameraSettings();
    // Without settings the area is not measured; the -1 sides become 0 through knownSize.
    const QSize rec = s ? capturedSize() : QSize(-1, -1);
    VideoEncParam& v = param->VideoParam;
    v.nFormatID = a.bOnlyAudio ? -1 : a.nVideoCodecID;
    param->AudioParam.nFormatID = a.nAudioCodecID;
    KXLog("[UI] VideoEncParam.nFormatID:%s", decimal(v.nFormatID).constData());
    if (a.bOnlyAudio) {
        v.nWith = v.nHeight = 0;
    } else {
        // Height and width are decided separately and no aspect ratio is applied: a set width of
        // 1280 with height 0 over a 1920x1080 area gives 1280x1080.
        v.nHeight = a.nHeight ? a.nHeight : knownSize(camera ? cam.GetResolution().height() : rec.height());
        v.nWith = a.nWidth ? a.nWidth : knownSize(camera ? cam.GetResolution().width() : rec.width());
    }
    v.nBitRate = a.nVideoBitrate;
    // Must be 0 here, because SetConvertConfig prefers this field to the fps/scale pair filled in
    // below.
    v.nFrameRate = 0;
    if (a.nFrameRateNum != 0) {
        v.nFrameRate_fps = a.nFrameRateNum;
        v.nFrameRate_scale = a.nFrameRateDen;
    } else if (camera) {
        // A camera rate of 25 becomes 25/1. An unknown one gives fps 0, and then SetConvertConfig
        // sets no frame rate at all.
        const uint32_t rate = knownSize(cam.GetFrameRate());
        v.nFrameRate_fps = rate;
        v.nFrameRate_scale = rate == 0 ? a.nFrameRateDen : 1;
    } else {
        v.nFrameRate_fps = 0;
        v.nFrameRate_scale = a.nFrameRateDen;
    }
    v.nQuality = a.nQuality;
    KXLog("[UI] -----------VideoEncParam Info-----------");
    KXLog("[UI] Video Encoder:%s", a.strVideoEncoder.toUtf8().constData());
    KXLog("[UI] nHeight:%s", decimal(v.nHeight).constData());
    KXLog("[UI] nWith:%s", decimal(v.nWith).constData());
    KXLog("[UI] nBitRate:%s", decimal(v.nBitRate).constData());
    KXLog("[UI] nFrameRate:%s", decimal(v.nFrameRate).constData());
    KXLog("[UI] nFrameRate_fps:%s", decimal(v.nFrameRate_fps).constData());
    KXLog("[UI] nFrameRate_scale:%s", decimal(v.nFrameRate_scale).constData());
    KXLog("[UI] nQuality:%s", decimal(v.nQuality).constData());

    AudioEncParam& au = param->AudioParam;
    au.nChannels = a.nChannels;
    au.nSampleRate = a.nSampleRate;
    // Vorbis at low sample rates is capped at 160 kbit/s; lower rates stay as they are.
    au.nBitRate = (a.strAudioEncoder == "OGG" && a.nSampleRate <= 31999 && a.nAudioBitrate > 160000) ? 160000u
                                                                                                   : a.nAudioBitrate;
    au.nQuality = a.nQuality;
    au.nBitDepth = a.nBitsPerSample;
    KXLog("[UI] -----------Audio Info-----------");
    KXLog("[UI] Audio Encoder:%s", a.strAudioEncoder.toUtf8().constData());
    KXLog("[UI] nChannels:%s", decimal(au.nChannels).constData());
    KXLog("[UI] nSampleRate:%s", decimal(au.nSampleRate).constData());
    KXLog("[UI] nBitRate:%s", decimal(au.nBitRate).constData());
    KXLog("[UI] nQuality:%s", decimal(au.nQuality).constData());
    KXLog("[UI] nBitDepth:%s", decimal(au.nBitDepth).constData());
}

void QRecordObject::SetConvertConfig(void* config, CAVEncodeParam* param)
{
    if (!config || !param)
        return;
    const VideoEncParam& v = param->VideoParam;
    const AudioEncParam& a = param->AudioParam;
    // A recording without video overrides the codec in the record; -1 is also what getEncodeParam
    // stores for audio-only output.
    KXCodec_ConfigSetVideoCodec(config, m_bRecordVideo ? v.nFormatID : -1);
    KXCodec_ConfigSetAudioCodec(config, a.nFormatID);
    // A depth of 0 leaves the codec set above and sets no sample format. Otherwise only codec
    // 65536 is refined by depth: 24 replaces it with 65548, while an unlisted depth such as 20
    // keeps 65536 and gets sample format 2.
    if (a.nBitDepth != 0) {
        if (a.nFormatID == 65536) {
            int32_t codec = 65536;
            switch (a.nBitDepth) {
            case 8: codec = 65541; break;
            case 16: codec = 65536; break;
            case 24: codec = 65548; break;
            case 32: codec = 65544; break;
            default: break;
            }
            KXCodec_ConfigSetAudioCodec(config, codec);
        }
        KXCodec_ConfigSetAudioSampleFormat(config, a.nBitDepth <= 16 ? 1 : 2);
    }
    if (v.nFormatID == 28) {
        KXCodec_ConfigSetVideoEncodeOption(config, 2);
        KXCodec_ConfigSetVideoProfile(config, 66);
    } else if (v.nFormatID == 0x48323635) {
        KXCodec_ConfigSetVideoEncodeOption(config, 2);
        KXCodec_ConfigSetVideoProfile(config, 1);
    }
    KXCodec_ConfigSetVideoSize(config, v.nWith, v.nHeight);
    // nFrameRate counts hundredths, so 2997 means 29.97 frames a second; the other pair is passed
    // on as a fraction, such as 30000/1001.
    if (v.nFrameRate != 0)
        KXCodec_ConfigSetFrameRate(config, v.nFrameRate, 100);
    else if (v.nFrameRate_fps != 0)
        KXCodec_ConfigSetFrameRate(config, v.nFrameRate_fps, v.nFrameRate_scale);
    qDebug() << "VideoQuality---------------------->:" << v.nQuality;
    // Quality and bit rate exclude each other. Only -1 means "no quality given", so a quality of 0
    // still wins over a bit rate; with -1 and a bit rate of 0 neither is set.
    if (v.nQuality != -1)
        KXCodec_ConfigSetVideoQuality(config, v.nQuality);
    else if (v.nBitRate != 0)
        KXCodec_ConfigSetVideoBitrate(config, v.nBitRate);
    // Zero channels or sample rate fall back to stereo at 44100 Hz, while a zero bit rate is not
    // passed on.
    KXCodec_ConfigSetAudioChannels(config, a.nChannels ? a.nChannels : 2);
    KXCodec_ConfigSetAudioSampleRate(config, a.nSampleRate ? a.nSampleRate : 44100);
    if (a.nBitRate != 0)
        KXCodec_ConfigSetAudioBitrate(config, a.nBitRate);
    KXCodec_ConfigSetWatermarkCount(config, 2);

    const QProjectSetting* s = encodeSettings();
    // The round camera picture is made by laying a black mask with a round hole over the frame, as
    // the watermark at index 0.
    if (m_eRecordMode == RecordMode_Camera && s && s->q_camera.eShape == CameraSetting::Shape_Circle) {
        const QSize size = s->q_camera.curSettings.GetResolution();
        const QByteArray png = circleMaskPng(size.width(), size.height());
        // Without a valid camera size there is no mask and the slot stays empty.
        if (!png.isEmpty()) {
            KXCodec_ConfigSetWatermarkIndex(config, 0);
            KXCodecStreamHandle stream = KXCodec_StreamCreateMemory(png.constData(), uint64_t(png.size()), 1);
            KXCodec_ConfigSetWatermarkImageStream(config, stream);
            KXCodec_ConfigSetWatermarkImageSize(config, 1.0, 1.0);
            // Gives up this function's own handle once the configuration has been handed the
            // stream.
            KXCodec_StreamRelease(stream);
        }
    }
}

QByteArray QRecordObject::circleMaskPng(int w, int h)
{
    // Checked before allocating, since the sizes come from settings; the caller takes the empty
    // result as "no mask".
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384)
        return {};
    QImage mask(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, and the path painted below leaves the circle untouched,
    // so its transparency comes from this fill.
    mask.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is saved.
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        const int m = qMin(w, h);
        QPainterPath outside;
        outside.addRect(0, 0, w, h);
        QPainterPath circle;
        // For 640x480, m is 480 and the circle starts at x 80, y 0, leaving 80 black columns on
        // each side.
        circle.addEllipse((w - m) / 2, (h - m) / 2, m, m);
        p.fillPath(outside.subtracted(circle), Qt::black);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!mask.save(&buffer, "PNG"))
        return {};
    return png;
}
