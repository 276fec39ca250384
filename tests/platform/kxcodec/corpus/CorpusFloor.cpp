// Beside ffmpeg: a floor shape's edit is also made by the nearest ffmpeg command for the same
// ask, and our result is held to keeping at least what ffmpeg's keeps: its streams with their
// languages, titles and flags, container and stream tags and tag fields, side data (display
// matrix, mastering display, light level), sample rate and depth, length, the sound track it
// takes, and how far its pictures and sound stray apart. Where ffmpeg makes no whole file a
// refusal that names why is enough. Where ffmpeg itself is wrong, the shape names what its
// result is not the measure of (`ffmpegWrong`) and the invariants alone judge that.
//
// ffmpeg's results are made once per corpus, under ffmpeg/ beside it, and looked at once, as
// the sources are.
#include "CorpusInner.h"

#include "ZvTestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace corpus {

namespace {

QString floorFmt(double v) { return QString::number(v, 'f', 3); }

// Edits that copy the streams: every stream is held to ffmpeg's `-map 0` copy.
bool floorCopies(Edit e) { return e == Edit::CopyTrim || e == Edit::MergeCopy || e == Edit::TagWrite; }

// The nearest ffmpeg command for the case (what follows `ffmpeg -v error -nostdin -y`).
QStringList floorCommand(const Case& c, const QString& in, const QString& out, const QString& list) {
    const QString start = QString::number(c.start), length = QString::number(c.length);
    const QStringList custom = c.shape.ffmpeg.value(editName(c.edit));
    QStringList a;
    if (!custom.isEmpty()) {
        for (QString x : custom)
            a << x.replace("{in}", in).replace("{out}", out).replace("{start}", start).replace("{length}", length)
                     .replace("{list}", list);
        return a;
    }
    const QStringList range = c.length > 0 ? QStringList{"-t", length} : QStringList();
    switch (c.edit) {
    case Edit::Convert: return {"-i", in, out};
    case Edit::ConvTrim: return QStringList{"-ss", start, "-i", in} + range + QStringList{out};
    case Edit::CopyTrim: return QStringList{"-ss", start, "-i", in} + range + QStringList{"-map", "0", "-c", "copy", out};
    case Edit::Merge: return {"-f", "concat", "-safe", "0", "-i", list, out};
    case Edit::MergeCopy: return {"-f", "concat", "-safe", "0", "-i", list, "-map", "0", "-c", "copy", out};
    case Edit::TagWrite:
        return {"-i", in, "-map", "0", "-c", "copy", "-metadata", "title=Corpus edit", "-metadata", "comment=Corpus note", out};
    case Edit::Snapshot: return {"-ss", start, "-i", in, "-frames:v", "1", out};
    case Edit::Probe: break;
    }
    return {};
}

// What ffmpeg made of a case: its command as a reader would type it, whether it made a file.
struct FloorMade {
    QString command, path, err;
    bool made = false;
};

// Runs ffmpeg's command (its output named "{out}") once per corpus: the result and its exit
// are kept beside the corpus, named by the command. A copy keeps every stream (`-map 0`)
// where ffmpeg's muxer takes them all, else the streams ffmpeg picks itself.
FloorMade floorMake(const QStringList& command, const QString& folder, const QString& name, const QString& ext) {
    FloorMade f;
    const QByteArray key = QCryptographicHash::hash(command.join('\n').toUtf8(), QCryptographicHash::Md5).toHex().left(10);
    f.path = QString("%1/%2-%3.%4").arg(folder, name, QString::fromLatin1(key), ext);
    QStringList shown;
    for (const QString& a : command) shown << (a == "{out}" ? "out." + ext : a.contains('/') ? QFileInfo(a).fileName() : a);
    f.command = "ffmpeg " + shown.join(' ');
    const QString done = f.path + ".exit";
    if (!QFileInfo::exists(done)) {
        QDir().mkpath(folder);
        const QString part = QString("%1/part%2-%3").arg(folder).arg(::getpid()).arg(QFileInfo(f.path).fileName());
        auto runOnce = [&](QStringList args) {
            for (QString& a : args) a.replace("{out}", part);
            QFile::remove(part);
            return zvtest::run("ffmpeg", QStringList{"-v", "error", "-nostdin", "-y"} + args, 300000);
        };
        zvtest::RunResult r = runOnce(command);
        const int map = command.indexOf("-map");
        if ((r.exitCode != 0 || !QFileInfo::exists(part)) && map >= 0 && command.value(map + 1) == "0") {
            QStringList fewer = command;
            fewer.erase(fewer.begin() + map, fewer.begin() + map + 2);
            r = runOnce(fewer);
        }
        const bool made = r.finished && r.exitCode == 0 && QFileInfo(part).size() > 0;
        if (made) QFile::rename(part, f.path);
        QFile::remove(part);
        QSaveFile out(done);
        if (out.open(QIODevice::WriteOnly)) {
            out.write((made ? "0\n" : "1\n") + r.err);
            out.commit();
        }
    }
    const QByteArray exit = zvtest::readBytes(done);
    f.made = exit.startsWith("0\n") && QFileInfo::exists(f.path);
    f.err = QString::fromUtf8(exit.mid(2)).trimmed();
    return f;
}

// The k-th stream of a kind.
QList<Stream> floorStreams(const Facts& f, const QString& kind) { return f.of(kind); }

// Stream tags a writer makes of its own.
bool floorWriterStreamTag(const QString& key) {
    static const QStringList own = {"handler_name", "vendor_id", "encoder", "rotate", "language", "title", "duration"};
    return inner::writerTag(key) || own.contains(key.toLower()) || key.startsWith("DURATION", Qt::CaseInsensitive);
}

// A picture upside down: 64x36 RGB in reverse order.
QByteArray floorHalfTurn(const QByteArray& rgb) {
    QByteArray out(rgb.size(), 0);
    const int n = rgb.size() / 3;
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) out[3 * (n - 1 - i) + k] = rgb[3 * i + k];
    return out;
}

// The source's picture `p` is most like (anywhere), and how far from it.
QPair<int, double> floorWhichPicture(const Look& s, const QByteArray& p) {
    int best = -1;
    double d = 1e9;
    for (int i = 0; i < s.pictures.size(); ++i) {
        const double x = inner::pictureDistance(p, s.pictures[i].rgb);
        if (x < d) d = x, best = i;
    }
    return {best, d};
}

// How far a result's pictures and sound stray apart, told against the source: at points
// through the result, the source time of the picture that starts there less the source time
// of the sound heard then. The largest; -1 where no point could be told (pictures unlike the
// source's, sound not found). `offset`: where the result's start lies in the source, roughly.
double floorSkew(const Look& s, const Look& r, double offset, QString* where) {
    const Stream* ra = inner::stream(r.facts, r.audioIndex);
    const Stream* sa = inner::stream(s.facts, s.audioIndex);
    if (!ra || !sa || r.pictures.isEmpty() || s.pictures.isEmpty() || r.sound.isEmpty() || s.sound.isEmpty()) return -1;
    const int rate = inner::soundRate();
    const double rSound = ra->firstSample - r.facts.start, sSound = sa->firstSample - s.facts.start;
    const double length = r.length > 0 ? r.length : r.pictures.last().time - r.facts.start;
    double worst = -1;
    const int points = 4;
    for (int k = 0; k < points; ++k) {
        const double want = 0.15 + (length - 0.6) * k / (points - 1);
        int i = 0;
        while (i + 1 < r.pictures.size() && r.pictures[i].time - r.facts.start < want) ++i;
        const double t = r.pictures[i].time - r.facts.start;
        const auto [which, d] = floorWhichPicture(s, r.pictures[i].rgb);
        if (which < 0 || d > inner::lookAlike()) continue;
        const int from = int(std::lround((t - rSound) * rate));
        const QVector<float> piece = r.sound.mid(from, rate / 5);
        if (from < 0 || piece.size() < rate / 5) continue;
        const int expected = int(std::lround((t + offset - sSound) * rate));
        const auto [at, corr] = inner::soundAt(s.sound, piece, expected, rate * 4 / 10);
        if (corr < 0.6) continue;
        const double picture = s.pictures[which].time - s.facts.start, sound = double(at) / rate + sSound;
        if (std::abs(picture - sound) > worst) {
            worst = std::abs(picture - sound);
            *where = QString("at %1 s the picture is the source's at %2 s, the sound its %3 s").arg(floorFmt(t), floorFmt(picture),
                                                                                                  floorFmt(sound));
        }
    }
    return worst;
}

}  // namespace

QStringList Judge::judgeFloor(const Case& c, const Look& s, const QString& result, bool refused, const QString& log,
                              bool* excused) {
    if (excused) *excused = false;
    // What ffmpeg's result is not the measure of: for every case, or ("whole:convert") for the
    // cases whose label goes on so after the shape's name.
    QStringList wrong;
    const QString tail = c.label().mid(c.shape.name.size() + 1);
    for (const QString& w : c.shape.ffmpegWrong)
        if (!w.contains(':') || tail.startsWith(w.section(':', 1))) wrong << w.section(':', 0, 0);
    if (c.edit == Edit::Probe) return {};
    // ffmpeg misreads the source: no floor, and a refusal that names why is all that is asked.
    if (wrong.contains("whole")) {
        const bool named = log.contains("Error:");
        if (refused && excused) *excused = named;
        return !refused || named ? QStringList() : QStringList{"the refusal names no reason (no Error: line)"};
    }
    const QString input = m_corpus + "/" + c.shape.file;
    // A merge's parts, as ffmpeg's concat list names them.
    const QString stem = QString("%1-%2%3").arg(c.shape.name, editName(c.edit), c.target.isEmpty() ? QString() : "-" + c.target);
    QString list;
    QList<std::shared_ptr<Look>> parts;
    if (c.edit == Edit::Merge || c.edit == Edit::MergeCopy) {
        QDir().mkpath(m_corpus + "/ffmpeg");
        list = m_corpus + "/ffmpeg/" + stem + ".txt";
        QByteArray text = "file '" + input.toUtf8() + "'\n";
        for (const QString& part : c.shape.mergeWith.isEmpty() ? QStringList{c.shape.file} : c.shape.mergeWith) {
            text += "file '" + (m_corpus + "/" + part).toUtf8() + "'\n";
            parts << source(part);
        }
        zvtest::writeFile(list, text);
    }
    const QString ext = c.edit == Edit::Snapshot ? "bmp" : QFileInfo(result).suffix();
    const QStringList command = floorCommand(c, input, "{out}", list);
    if (command.isEmpty()) return {};
    const FloorMade made = floorMake(command, m_corpus + "/ffmpeg", stem, ext);
    auto said = [&](const QString& what) { return QString("beside ffmpeg (%1): %2").arg(made.command, what); };

    std::shared_ptr<Look> ff;
    if (made.made) ff = std::make_shared<Look>(inner::lookAt(made.path, 0, m_corpus + "/looks"));
    const bool whole = ff && ff->facts.ok && (c.edit == Edit::Snapshot || ff->errors.isEmpty());
    if (refused) {
        const bool named = log.contains("Error:");
        if (!whole) {
            if (excused) *excused = named;
            return named ? QStringList() : QStringList{"the refusal names no reason (no Error: line)"};
        }
        const QRegularExpressionMatch why = QRegularExpression("Error: [^\n]*").match(log);
        return {said("refused (" + (why.hasMatch() ? why.captured(0) : QString("no reason given")) +
                     ") where ffmpeg makes a whole file")};
    }
    if (!ff || !ff->facts.ok) return {};  // ffmpeg gives no floor to stand on

    QStringList broken;
    const Look res = m_result && m_result->path == result ? *m_result : inner::lookAt(result, 0);
    const Facts &ffFacts = ff->facts, &rf = res.facts;
    if (!rf.ok) return {said("the result does not probe")};

    if (c.edit == Edit::Snapshot) {
        // Turned as ffmpeg shows it: upright or on its side alike.
        const QList<Stream> a = ffFacts.of("video"), b = rf.of("video");
        if (!a.isEmpty() && !b.isEmpty() && a[0].width != a[0].height && (a[0].width > a[0].height) != (b[0].width > b[0].height))
            broken << said(QString("the snapshot is %1x%2, ffmpeg's %3x%4").arg(b[0].width).arg(b[0].height).arg(a[0].width)
                               .arg(a[0].height));
        return broken;
    }

    // Streams, with their languages, titles, flags and tags.
    const bool copy = floorCopies(c.edit);
    const QStringList kinds = copy ? QStringList{"video", "audio", "subtitle", "data", "attachment", "cover"}
                                   : QStringList{"video", "audio"};
    for (const QString& kind : kinds) {
        const QList<Stream> a = floorStreams(ffFacts, kind), b = floorStreams(rf, kind);
        if (b.size() < a.size() && !wrong.contains("streams")) {
            QStringList codecs;
            for (const Stream& st : a) codecs << st.codec;
            broken << said(QString("%1 %2 streams, ffmpeg's result %3 (%4)").arg(b.size()).arg(kind).arg(a.size())
                               .arg(codecs.join(", ")));
        }
        for (int i = 0; i < a.size() && i < b.size(); ++i) {
            const QString what = QString("%1 %2").arg(kind).arg(i);
            if (!wrong.contains("tags")) {
                for (const QString key : {"language", "title"}) {
                    const QString v = a[i].tags[key].toString();
                    if (!v.isEmpty() && v != "und" && b[i].tags[key].toString() != v)
                        broken << said(QString("%1's %2 is \"%3\", ffmpeg's \"%4\"").arg(what, key, b[i].tags[key].toString(), v));
                }
                for (auto it = a[i].tags.begin(); it != a[i].tags.end(); ++it)
                    if (!floorWriterStreamTag(it.key()) && b[i].tags[it.key()].toString() != it.value().toString())
                        broken << said(QString("%1's tag %2 is \"%3\", ffmpeg's \"%4\"").arg(what, it.key(),
                                                                                       b[i].tags[it.key()].toString(),
                                                                                       it.value().toString()));
            }
            if (a.size() > 1 && (a[i].isDefault != b[i].isDefault || a[i].forced != b[i].forced) && !wrong.contains("streams"))
                broken << said(QString("%1 default %2 forced %3, ffmpeg's %4 %5").arg(what).arg(b[i].isDefault).arg(b[i].forced)
                                   .arg(a[i].isDefault).arg(a[i].forced));
            if (kind == "video" && !wrong.contains("sidedata")) {
                for (const QString& sd : a[i].sideData)
                    if (sd != "Display Matrix" && !b[i].sideData.contains(sd)) broken << said(what + ": " + sd.toLower() + " lost");
                // A turn may be made in the pixels instead: the pictures then look like the
                // source's as ffmpeg shows them (turned upright), on their side at a quarter turn.
                const int off = (a[i].rotation - b[i].rotation + 360) % 360;
                if (off == 90 || off == 270) {
                    if (a[i].width != b[i].height || a[i].height != b[i].width)
                        broken << said(QString("%1 is turned %2 degrees, ffmpeg's %3").arg(what).arg(b[i].rotation).arg(a[i].rotation));
                } else if (off == 180 && i == 0 && !res.pictures.isEmpty()) {
                    const QByteArray& p = res.pictures[res.pictures.size() / 2].rgb;
                    if (floorWhichPicture(s, p).second > inner::lookAlike() &&
                        floorWhichPicture(s, floorHalfTurn(p)).second <= inner::lookAlike())
                        broken << said(QString("%1 is upside down: turned %2 degrees, ffmpeg's %3").arg(what).arg(b[i].rotation)
                                           .arg(a[i].rotation));
                }
            }
            if (kind == "audio" && !wrong.contains("rate")) {
                // The rate nearest the source's track of ffmpeg's rate, and as many bits.
                int src = -1;
                for (const Stream& st : s.facts.of("audio"))
                    if (src < 0 || std::abs(st.sampleRate - a[i].sampleRate) < std::abs(src - a[i].sampleRate)) src = st.sampleRate;
                if (b[i].sampleRate != a[i].sampleRate && std::abs(b[i].sampleRate - src) > std::abs(a[i].sampleRate - src))
                    broken << said(QString("%1 is at %2 Hz, ffmpeg's at %3 Hz").arg(what).arg(b[i].sampleRate).arg(a[i].sampleRate));
                // Bits count where the source's are kept (lossless).
                bool kept = false;
                for (const Stream& st : s.facts.of("audio")) kept = kept || st.bits > 0;
                if (kept && a[i].bits > 0 && b[i].bits < a[i].bits && (b[i].bits > 0 || copy))
                    broken << said(QString("%1 keeps %2 bits, ffmpeg's %3").arg(what).arg(b[i].bits).arg(a[i].bits));
            }
        }
    }

    // Container tags and tag fields.
    if (!wrong.contains("tags")) {
        for (auto it = ffFacts.tags.begin(); it != ffFacts.tags.end(); ++it)
            if (!inner::writerTag(it.key()) && rf.tags.value(it.key()) != it.value())
                broken << said(QString("tag %1 is \"%2\", ffmpeg's \"%3\"").arg(it.key(), rf.tags.value(it.key()), it.value()));
        // Fields by their own names where both are of one kind (ffmpeg writes some under names
        // of its own into another: its comment as an ID3 TXXX frame).
        if (copy && ff->tags.kind == res.tags.kind)
            for (const QString& f : ff->tags.fields)
                if (!inner::writerTag(f.section('=', 0, 0).section(':', -1)) && !res.tags.fields.contains(f))
                    broken << said("field " + f + " lost");
    }

    // The sound track: where the source has several, the one ffmpeg takes.
    if (s.facts.of("audio").size() > 1 && !copy && !wrong.contains("track") && ff->sound.size() > inner::soundRate() &&
        !res.sound.isEmpty()) {
        const int rate = inner::soundRate();
        const int from = std::min<int>(ff->sound.size() - rate * 3 / 10, rate / 2);
        const QVector<float> piece = ff->sound.mid(from, rate * 3 / 10);
        const auto [at, corr] = inner::soundAt(res.sound, piece, from, rate * 12 / 10);
        Q_UNUSED(at);
        if (corr < 0.6)
            broken << said(QString("the sound is not the track ffmpeg takes (correlation %1)").arg(corr, 0, 'f', 2));
    }

    // Length: as much of what was asked as ffmpeg's result holds.
    if (!wrong.contains("length")) {
        double asked = c.length > 0 ? c.length : s.length - c.start;
        if (!parts.isEmpty()) {
            asked = s.length;
            for (const auto& p : parts) asked += p->length;
        }
        const double tol = s.facts.frame + 2 * s.facts.packet + 0.005;
        const double floorLength = std::min(asked, ff->length);
        if (res.length < floorLength - tol)
            broken << said(QString("length %1 s, ffmpeg's result holds %2 s of the %3 s asked").arg(floorFmt(res.length),
                                                                                              floorFmt(ff->length), floorFmt(asked)));
        // The length the file states (what readers show and seek by) is what it holds, as
        // nearly as ffmpeg's states its own.
        auto stated = [](const Look& l) { return l.facts.duration >= 0 ? std::abs(l.facts.duration - l.length) : 0.0; };
        if (stated(res) > std::max(stated(*ff), tol))
            broken << said(QString("the result states %1 s and holds %2 s (ffmpeg's states %3 s and holds %4 s)")
                               .arg(floorFmt(res.facts.duration), floorFmt(res.length), floorFmt(ff->facts.duration),
                                    floorFmt(ff->length)));
    }

    // Pictures and sound together at least as well as ffmpeg keeps them.
    if (parts.isEmpty() && !wrong.contains("sync")) {
        QString ours, theirs;
        const double offset = c.edit == Edit::Convert ? 0 : c.start;
        const double a = floorSkew(s, *ff, offset, &theirs), b = floorSkew(s, res, offset, &ours);
        if (b > std::max(a, inner::inSync()) + 0.005)
            broken << said(QString("pictures and sound %1 ms apart (%2), ffmpeg's %3")
                               .arg(b * 1000, 0, 'f', 0)
                               .arg(ours, a < 0 ? QString("not told") : QString("%1 ms apart").arg(a * 1000, 0, 'f', 0)));
    }
    return broken;
}

}  // namespace corpus
