#pragma once

#include "ZvTestSupport.h"

#include <QFile>
#include <QStringList>

// Helpers shared by the recorder tests.
namespace rectest {

// The top-level boxes of an MP4/MOV file, in order.
inline QStringList topBoxes(const QString& path) {
    QFile f(path);
    QStringList names;
    if (!f.open(QIODevice::ReadOnly)) return names;
    const QByteArray d = f.readAll();
    qint64 at = 0;
    while (at + 8 <= d.size()) {
        quint64 size = (quint64(uchar(d[int(at)])) << 24) | (quint64(uchar(d[int(at + 1)])) << 16) |
                       (quint64(uchar(d[int(at + 2)])) << 8) | quint64(uchar(d[int(at + 3)]));
        names << QString::fromLatin1(d.mid(int(at + 4), 4));
        if (size == 1 && at + 16 <= d.size()) {
            size = 0;
            for (int i = 0; i < 8; ++i) size = (size << 8) | uchar(d[int(at + 8 + i)]);
        }
        if (size < 8) break;
        at += qint64(size);
    }
    return names;
}

// Decodes every stream of a file: what ffmpeg says about it (empty when it plays clean).
inline QString decodeErrors(const QString& path) {
    auto r = zvtest::run("ffmpeg", {"-v", "error", "-i", path, "-f", "null", "-"}, 120000);
    return QString::fromUtf8(r.err).trimmed() + (r.exitCode ? " (exit " + QString::number(r.exitCode) + ")" : QString());
}

} // namespace rectest
