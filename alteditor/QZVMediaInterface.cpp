/*
 * Opens media files as engine streams, turns engine picture buffers into QImages and measures
 * media length by reading packets. A picture request for a path goes through createDecryptStream,
 * then getStreamImage, which opens a probe on the stream, then getInfoImage, which picks a cover
 * or a frame. The duration scan uses the same opening step. The helpers keep no state between
 * calls; returned images and streams belong to the caller, and null means failure.
 */
#include "QZVMediaInterface.h"

#include "ZVKXPluginManager.h"

#include <QDateTime>
#include <QImage>
#include <QTime>
#include <QtGlobal>

#include <cstring>

namespace {

// Eight bytes without a terminating zero, so compare and copy it by length, not as a C string.
const char kScrambleMagic[8] = {'E', 'N', 'C', 'P', 'F', 'I', 'L', 'E'};

// Stores the low byte first by shifting, so the file layout does not depend on the host's byte
// order: 0x01020304 is written as 04 03 02 01.
void putLe32(unsigned char* at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(v >> (8 * i));
}

void putLe64(unsigned char* at, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        at[i] = uint8_t(v >> (8 * i));
}

uint32_t getLe32(const unsigned char* at)
{
    uint32_t v = 0;
    // Starting from the last byte leaves at[0] in the lowest place, which undoes putLe32.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | at[i];
    return v;
}

uint64_t getLe64(const unsigned char* at)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | at[i];
    return v;
}

// An engine picture buffer (rows of 4 bytes per pixel, bottom row first) as
// a new image.
QImage* imageFromEngineBuffer(const unsigned char* buffer)
{
    const uint32_t offset = KXCodec_ImageGetDataOffset(buffer);
    const int width = KXCodec_ImageGetWidth(buffer);
    const int height = KXCodec_ImageGetHeight(buffer);
    if (width <= 0 || height <= 0)
        return nullptr;
    auto* image = new QImage(width, height, QImage::Format_ARGB32);
    if (image->isNull()) {
        delete image;
        return nullptr;
    }
    const unsigned char* rows = buffer + offset;
    const size_t rowBytes = size_t(width) * 4;
    for (int i = 0; i < height; ++i)
        std::memcpy(image->scanLine(i), rows + size_t(height - 1 - i) * rowBytes, rowBytes);
    return image;
}

} // namespace

uint32_t QZVMediaInterface::makeHeaderKey()
{
    qsrand(uint(QTime(0, 0).secsTo(QTime::currentTime())));
    uint32_t key = 0;
    for (int i = 0; i < 4; ++i) {
        int b = qrand() % 256;
        // Lifts a small byte without leaving the byte range: 0 to 9 plus 10 to 240 gives 10 to
        // 249. For example, 7 with a second draw of 3 becomes 7 + 10 + 30 = 47.
        if (b < 10)
            b += 10 + 10 * (qrand() % 24);
        // The first byte drawn ends up highest. As no byte is 0, the key cannot be 0, the value
        // createCryptStream reads as "no key given".
        key = (key << 8) | uint32_t(b & 0xFF);
    }
    return key;
}

KXCodecStreamHandle QZVMediaInterface::createDecryptStream(QString path, unsigned int key)
{
    const QByteArray utf8 = path.toUtf8();
    KXCodecStreamHandle file = KXCodec_StreamOpenFile(utf8.constData(), 0);
    if (!file)
        return nullptr;
    unsigned char header[HeaderSize];
    const int64_t got = KXCodec_StreamRead(file, header, HeaderSize);
    // A full 24 bytes, the magic and the check value must all match. A shorter file, or one that
    // only begins with the magic, is treated as plain.
    if (got == HeaderSize && std::memcmp(header, kScrambleMagic, 8) == 0 && getLe64(header + 12) == CheckValue) {
        // Only the low byte of the version field is compared, so 0x0101 passes and 2 is refused.
        if ((getLe32(header + 8) & 0xFF) != 1) {
            KXCodec_StreamRelease(file);
            return nullptr;
        }
        // Position 0 of this stream is byte 24 of the file, so readers do not see the header. The
        // key comes from the header, and the key argument is ignored.
        KXCodecStreamHandle payload = KXCodec_StreamCreateRange(file, HeaderSize, 0);
        if (payload)
            KXCodec_StreamSetCryptKey(payload, getLe32(header + 20));
        // Drops only the reference taken here; the range still reads from the file, so it has to
        // hold its own. The line also runs when the range could not be made, and null is then
        // returned.
        KXCodec_StreamRelease(file);
        return payload;
    }
    // A plain file: its readers start from the first byte.
    KXCodec_StreamSeek(file, 0);
    // The only path where the caller's key counts.
    KXCodec_StreamSetCryptKey(file, key);
    return file;
}

KXCodecStreamHandle QZVMediaInterface::createCryptStream(QString path, unsigned int key, bool withHeader)
{
    const QByteArray utf8 = path.toUtf8();
    KXCodecStreamHandle file = KXCodec_StreamOpenFile(utf8.constData(), 1);
    if (!file)
        return nullptr;
    // Nothing in such a file records the key, so whoever reads it must pass the same one to
    // createDecryptStream.
    if (!withHeader) {
        if (key != 0)
            KXCodec_StreamSetCryptKey(file, key);
        return file;
    }
    if (key == 0)
        key = makeHeaderKey();
    // Layout: magic in bytes 0-7, version in 8-11, check value in 12-19, key in 20-23.
    // createDecryptStream reads the same offsets, so change both together.
    unsigned char header[HeaderSize];
    std::memcpy(header, kScrambleMagic, 8);
    putLe32(header + 8, 1);
    putLe64(header + 12, CheckValue);
    putLe32(header + 20, key);
    KXCodec_StreamSeek(file, 0);
    // The header goes through the file stream before any key is set, so it stays readable; only
    // the range that follows it gets the key.
    if (KXCodec_StreamWrite(file, header, HeaderSize) != HeaderSize) {
        KXCodec_StreamRelease(file);
        return nullptr;
    }
    KXCodecStreamHandle payload = KXCodec_StreamCreateRange(file, HeaderSize, 0);
    if (payload)
        KXCodec_StreamSetCryptKey(payload, key);
    KXCodec_StreamRelease(file);
    return payload;
}

// With frameOnly the cover and thumbnail steps are skipped and a size of 0 by 0 is passed to the
// engine. The info handle stays the caller's.
QImage* QZVMediaInterface::getInfoImage(KXCodecInfoHandle info, bool frameOnly, int boxWidth, int boxHeight,
                                        double position)
{
    if (!info)
        return nullptr;
    int shapeW = KXCodec_InfoGetVideoWidth(info);
    int shapeH = KXCodec_InfoGetVideoHeight(info);
    const int ax = KXCodec_InfoGetVideoAspectRatioX(info);
    const int ay = KXCodec_InfoGetVideoAspectRatioY(info);
    // Only the ratio of these two numbers is used later, so a declared aspect such as 16 and 9 can
    // replace the pixel size directly.
    if (ax != 0 && ay != 0) {
        shapeW = ax;
        shapeH = ay;
    }
    KXCodecInfoHandle probe = info;
    KXCodecInfoHandle coverProbe = nullptr;
    if (!frameOnly) {
        const char* format = KXCodec_InfoGetFormatName(info);
        if (format && std::strcmp(format, "HEIC") == 0) {
            const char* index = KXCodec_InfoGetMetaData(info, "thumbnail_index");
            const int n = index ? QByteArray(index).toInt() : 0;
            // The metadata value counts from 1, so "3" selects index 2. Missing or non-numeric
            // text becomes 0 and leaves the selection alone. The selection stays changed on the
            // caller's handle.
            if (n > 0)
                KXCodec_InfoSetProgrIndex(info, n - 1);
        }
        // For this key the returned pointer is a picture handle, not text, which is why it is
        // cast.
        auto cover = static_cast<KXCodecPicture>(const_cast<char*>(KXCodec_InfoGetMetaData(info, "cover_image")));
        if (cover) {
            const unsigned char* data = KXCodec_PictureGetData(cover);
            const int32_t size = KXCodec_PictureGetSize(cover);
            const int rotation = KXCodec_InfoGetVideoRotation(info);
            const int flip = KXCodec_InfoGetVideoFlip(info);
            // An upright cover is decoded by Qt and returned in its own size, without regard to
            // the box. If decoding fails, control falls through to a video frame.
            if (rotation == 0 && flip == 0) {
                auto* image = new QImage;
                if (data && size > 0 && image->loadFromData(data, size)) {
                    if (image->format() != QImage::Format_ARGB32)
                        *image = image->convertToFormat(QImage::Format_ARGB32);
                    return image;
                }
                delete image;
            } else if (data && size > 0) {
                // A turned or mirrored file needs the same done to its cover, so the cover is
                // opened as a second probe and the engine renders it.
                KXCodecStreamHandle memory = KXCodec_StreamCreateMemory(data, uint64_t(size), 1);
                coverProbe = KXCodec_InfoCreate(-1);
                if (coverProbe && memory && KXCodec_InfoOpenStream(coverProbe, memory)) {
                    // A cover that carries its own rotation or flip keeps it; the file's values
                    // are copied only when it has neither.
                    if (KXCodec_InfoGetVideoRotation(coverProbe) == 0 && KXCodec_InfoGetVideoFlip(coverProbe) == 0) {
                        KXCodec_InfoSetVideoRotation(coverProbe, rotation);
                        KXCodec_InfoSetVideoFlip(coverProbe, flip);
                    }
                    // Reached only once the cover has opened; otherwise probe still points at the
                    // file and a frame is taken from there.
                    probe = coverProbe;
                }
                if (memory)
                    KXCodec_StreamRelease(memory);
            }
        }
    }
    QImage* result = nullptr;
    if (KXCodec_InfoHasVideo(probe)) {
        int width = 0, height = 0;
        if (!frameOnly && shapeW > 0 && shapeH > 0) {
            // Fits the shape inside the box, comparing by cross-multiplication in 64 bits to avoid
            // rounding and overflow. For box 320x240 and shape 16:9, 3840 > 2880, so the width is
            // 320 and the height 320 * 9 / 16 = 180. For shape 9:16, 2160 is below 5120, giving
            // 135x240.
            if (qint64(boxHeight) * shapeW > qint64(boxWidth) * shapeH) {
                width = boxWidth;
                height = int(qint64(boxWidth) * shapeH / shapeW);
            } else {
                width = int(qint64(boxHeight) * shapeW / shapeH);
                height = boxHeight;
            }
        }
        // position is a fraction of the duration: 0.25 of 8000000 gives 2000000. Input that cannot
        // seek uses time 0.
        const uint64_t time =
            KXCodec_InfoCanSeek(probe) ? uint64_t(double(KXCodec_InfoGetDuration(probe)) * position) : 0;
        unsigned char* buffer = KXCodec_InfoGetVideoImage(probe, time, 1, uint32_t(width), uint32_t(height), 32);
        if (buffer) {
            result = imageFromEngineBuffer(buffer);
            // The pixels have been copied by now, so the buffer can go back, and it must go to the
            // probe that made it, before coverProbe is closed.
            KXCodec_InfoFreeVideoImage(probe, buffer);
        }
    }
    if (coverProbe) {
        KXCodec_InfoClose(coverProbe);
        KXCodec_InfoRelease(coverProbe);
    }
    return result;
}

// Borrows the stream: the caller keeps its reference and releases it afterwards, as getMediaImage
// does.
QImage* QZVMediaInterface::getStreamImage(KXCodecStreamHandle stream, bool frameOnly, int boxWidth, int boxHeight,
                                          double position)
{
    if (!stream)
        return nullptr;
    KXCodecInfoHandle probe = KXCodec_InfoCreate(-1);
    if (!probe)
        return nullptr;
    QImage* image = nullptr;
    if (KXCodec_InfoOpenStream(probe, stream))
        image = getInfoImage(probe, frameOnly, boxWidth, boxHeight, position);
    KXCodec_InfoClose(probe);
    KXCodec_InfoRelease(probe);
    return image;
}

QImage* QZVMediaInterface::getMediaImage(const char* utf8Path, bool frameOnly, int boxWidth, int boxHeight,
                                         double position, unsigned int key)
{
    if (!utf8Path)
        return nullptr;
    KXCodecStreamHandle stream = createDecryptStream(QString::fromUtf8(utf8Path), key);
    if (!stream)
        return nullptr;
    QImage* image = getStreamImage(stream, frameOnly, boxWidth, boxHeight, position);
    KXCodec_StreamRelease(stream);
    return image;
}

// Unlike getInfoImage, this takes an absolute time and passes the size on as given, with no cover
// lookup or aspect fitting.
QImage* QZVMediaInterface::getVideoInfoImage(KXCodecInfoHandle info, int width, int height, long long time)
{
    if (!info || !KXCodec_InfoHasVideo(info))
        return nullptr;
    const uint64_t at = KXCodec_InfoCanSeek(info) ? uint64_t(time) : 0;
    unsigned char* buffer = KXCodec_InfoGetVideoImage(info, at, 1, uint32_t(width), uint32_t(height), 32);
    if (!buffer)
        return nullptr;
    QImage* image = imageFromEngineBuffer(buffer);
    KXCodec_InfoFreeVideoImage(info, buffer);
    return image;
}

QImage* QZVMediaInterface::getVideoImage(KXCodecPlayerHandle player, int width, int height)
{
    if (!player)
        return nullptr;
    unsigned char* buffer = KXCodec_PlayerCaptureVideoImage(player, uint32_t(width), uint32_t(height), 288);
    if (!buffer)
        return nullptr;
    QImage* image = imageFromEngineBuffer(buffer);
    KXCodec_PlayerFreeVideoImage(player, buffer);
    return image;
}

long long QZVMediaInterface::getMediaRealDuration(const char* utf8Path, unsigned int key)
{
    if (!utf8Path)
        return 0;
    KXCodecInfoHandle probe = KXCodec_InfoCreate(-1);
    if (!probe)
        return 0;
    KXCodecStreamHandle stream = createDecryptStream(QString::fromUtf8(utf8Path), key);
    long long end = 0;
    long long packets = 0;
    if (stream && KXCodec_InfoOpenStream(probe, stream)) {
        // Reads every packet to the end, so the time taken grows with the file.
        while (KXCodecPacketHandle packet = KXCodec_InfoReadPacket(probe)) {
            int64_t t = KXCodec_PacketGetPts(packet);
            // INT64_MIN marks a missing timestamp, so the decode time stands in. A packet with
            // neither is still counted but cannot move the end.
            if (t == INT64_MIN)
                t = KXCodec_PacketGetDts(packet);
            if (t != INT64_MIN) {
                const long long packetEnd = t + int64_t(KXCodec_PacketGetDuration(packet));
                // Packets need not arrive in order of their end times, so the largest is kept:
                // ends of 40, 120 and 80 give 120.
                if (packetEnd > end)
                    end = packetEnd;
            }
            KXCodec_PacketRelease(packet);
            ++packets;
        }
    }
    KXCodec_InfoClose(probe);
    KXCodec_InfoRelease(probe);
    if (stream)
        KXCodec_StreamRelease(stream);
    return packets == 1 ? 0 : end;
}

void QZVMediaInterface::setMediaGlobalFunction(zvMediaGlobalParam* param)
{
    KXCodec_UtilEnableOption(1, 1);
    // A null param or an empty folder leaves the engine's folder as it is; the other set-up steps
    // still run.
    if (param && !param->workDir.isEmpty())
        KXCodec_UtilSetWorkDir(param->workDir.toUtf8().constData());
    static const int32_t globalParams[2] = {0, 30};
    KXCodec_UtilSetGlobalParams(globalParams, 2);
    ZVKXPluginManager::GetInstance()->Init();
}
