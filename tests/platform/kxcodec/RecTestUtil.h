#pragma once

#include "ZvTestSupport.h"
#include "kxcodec.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <vector>

// Helpers shared by the recorder tests.
namespace rectest {

struct Box {
    QString name;
    qint64 at = 0;
    quint64 size = 0;
    bool whole = false;  // the file holds all of it
};

// The top-level boxes of an MP4/MOV file, in order; the last may be cut short.
inline std::vector<Box> boxesOf(const QString& path) {
    QFile f(path);
    std::vector<Box> boxes;
    if (!f.open(QIODevice::ReadOnly)) return boxes;
    const QByteArray d = f.readAll();
    qint64 at = 0;
    while (at + 8 <= d.size()) {
        quint64 size = (quint64(uchar(d[int(at)])) << 24) | (quint64(uchar(d[int(at + 1)])) << 16) |
                       (quint64(uchar(d[int(at + 2)])) << 8) | quint64(uchar(d[int(at + 3)]));
        Box b;
        b.name = QString::fromLatin1(d.mid(int(at + 4), 4));
        b.at = at;
        if (size == 1 && at + 16 <= d.size()) {
            size = 0;
            for (int i = 0; i < 8; ++i) size = (size << 8) | uchar(d[int(at + 8 + i)]);
        }
        b.size = size;
        b.whole = size >= 8 && quint64(d.size() - at) >= size;
        boxes.push_back(b);
        if (size < 8) break;
        at += qint64(size);
    }
    return boxes;
}

inline QStringList topBoxes(const QString& path) {
    QStringList names;
    for (const Box& b : boxesOf(path)) names << b.name;
    return names;
}

// Where the whole fragments of a fragmented MP4/MOV file end: a kill can land
// inside a write, leaving the last box cut short or a fragment's header without
// its data. Finishing the file cuts it there too.
inline qint64 wholeFragmentsEnd(const QString& path) {
    qint64 end = 0, header = -1;
    for (const Box& b : boxesOf(path)) {
        if (!b.whole) break;
        if (b.name == "moof") header = b.at;
        else if (b.name == "mdat") header = -1;
        end = b.at + qint64(b.size);
    }
    return header >= 0 ? header : end;
}

// Decodes every stream of a file: what ffmpeg says about it (empty when it plays clean).
inline QString decodeErrors(const QString& path) {
    auto r = zvtest::run("ffmpeg", {"-v", "error", "-i", path, "-f", "null", "-"}, 120000);
    return QString::fromUtf8(r.err).trimmed() + (r.exitCode ? " (exit " + QString::number(r.exitCode) + ")" : QString());
}

// The first stream of a type in ffprobe's answer (empty when there is none).
inline QJsonObject streamOf(const QJsonObject& probe, const QString& type) {
    for (const auto& v : probe.value("streams").toArray())
        if (v.toObject().value("codec_type").toString() == type) return v.toObject();
    return {};
}

// Pushes one 1024-frame stereo block of a sine at `level`, stamped at `captured` frames
// of 44.1 kHz sound, and counts it there.
inline void pushSound(KXCodecRecorderHandle rec, KXCodecFrameHandle af, int64_t& captured, float level) {
    std::vector<float> s(2048);
    for (int i = 0; i < 1024; ++i) s[size_t(i) * 2] = s[size_t(i) * 2 + 1] = level * float(std::sin(i * 0.0627));
    KXCodec_FrameSetSampleFormat(af, KX_SAMPLE_FLT);
    KXCodec_FrameSetSampleRate(af, 44100);
    KXCodec_FrameSetChannels(af, 2);
    KXCodec_FrameSetAudioData(af, s.data(), 1024);
    KXCodec_FrameSetTime(af, captured * 1000000 / 44100);
    KXCodec_RecorderPushAudioFrame(rec, af);
    captured += 1024;
}

} // namespace rectest
