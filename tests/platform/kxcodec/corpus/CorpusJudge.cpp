#include "CorpusJudge.h"

#include "ZvTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace corpus {

namespace {

QString python() { return QFileInfo::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }
QString script(const QString& name) { return zvtest::sourceDir() + "/tests/platform/kxcodec/corpus/" + name; }

double number(const QJsonValue& v, double fallback = -1) {
    bool ok = false;
    const double d = v.toString().toDouble(&ok);
    return ok ? d : (v.isDouble() ? v.toDouble() : fallback);
}

// "00:00:03.000000000" (Matroska's per-stream DURATION tag) in seconds.
double clockTime(const QString& s) {
    const QStringList p = s.split(':');
    if (p.size() != 3) return -1;
    return p[0].toDouble() * 3600 + p[1].toDouble() * 60 + p[2].toDouble();
}

double rate(const QString& r) {
    const QStringList p = r.split('/');
    const double n = p.value(0).toDouble(), d = p.value(1, "1").toDouble();
    return d > 0 ? n / d : 0;
}

// Tags that describe how the file was written rather than what it holds.
bool staleTag(const QString& key) {
    static const QStringList stale = {"encoder", "major_brand", "minor_version", "compatible_brands", "creation_time",
                                      "duration", "timecode", "wmfsdkversion", "wmfsdkneeded", "isvbr",
                                      "deviceconformancetemplate", "encoded_by", "encoding_tool"};
    return stale.contains(key.toLower()) || key.startsWith("_STATISTICS", Qt::CaseInsensitive);
}

QString fmt(double v) { return QString::number(v, 'f', 3); }

}  // namespace

QList<Shape> load(const QStringList& only, QString* folder, QString* error) {
    const QString maker = script("make_corpus.py");
    const QString key = "kxcorpus\n" + zvtest::readFile(maker) + "\n" + only.join(',');
    QString why;
    const QString dir = zvtest::cachedFolder(key, [&](const QString& out) {
        QStringList args = {maker, out};
        if (!only.isEmpty()) args << "--only" << only.join(',');
        const auto r = zvtest::run(python(), args, 900000);
        why = QString::fromUtf8(r.err);
        return r.finished && r.exitCode == 0;
    });
    if (dir.isEmpty()) {
        *error = "the corpus could not be made: " + why;
        return {};
    }
    *folder = dir;
    const QJsonObject manifest = QJsonDocument::fromJson(zvtest::readBytes(dir + "/manifest.json")).object();
    QList<Shape> shapes;
    for (const auto& v : manifest["shapes"].toArray()) {
        const QJsonObject o = v.toObject();
        Shape s;
        s.name = o["name"].toString();
        s.file = o["file"].toString();
        s.kind = o["kind"].toString();
        for (const auto& f : o["features"].toArray()) s.features << f.toString();
        for (const auto& e : o["edits"].toArray()) s.edits << e.toString();
        for (const auto& t : o["trims"].toArray()) s.trims << qMakePair(t.toArray()[0].toDouble(), t.toArray()[1].toDouble());
        shapes << s;
    }
    if (shapes.isEmpty()) *error = "the corpus lists no shapes";
    return shapes;
}

QList<Stream> Facts::of(const QString& type) const {
    QList<Stream> out;
    for (const Stream& s : streams)
        if (s.type == type) out << s;
    return out;
}

double Facts::length() const {
    double end = -1;
    bool known = true;
    for (const Stream& s : streams) {
        if (s.type != "video" && s.type != "audio") continue;
        if (s.end < 0) known = false;
        end = std::max(end, s.end);
    }
    if ((!known || end < 0) && duration >= 0) end = std::max(end, start + duration);
    return end < 0 ? -1 : end - start;
}

QString Facts::timecode() const {
    for (const Stream& s : streams)
        if (s.tags.contains("timecode")) return s.tags["timecode"].toString();
    return tags.value("timecode");
}

Facts probe(const QString& path) {
    Facts f;
    const auto r = zvtest::run("ffprobe", {"-v", "error", "-show_format", "-show_streams", "-show_chapters",
                                           "-show_entries", "packet=stream_index,duration_time", "-read_intervals",
                                           "%+#24", "-of", "json", path});
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    if (r.exitCode != 0 || !o.contains("format")) return f;
    f.ok = true;
    const QJsonObject format = o["format"].toObject();
    f.format = format["format_name"].toString();
    f.start = number(format["start_time"], 0);
    f.duration = number(format["duration"]);
    const QJsonObject ftags = format["tags"].toObject();
    for (auto it = ftags.begin(); it != ftags.end(); ++it) f.tags[it.key().toLower()] = it.value().toString();
    QMap<int, double> packetLength;
    for (const auto& v : o["packets"].toArray()) {
        const QJsonObject p = v.toObject();
        const double d = number(p["duration_time"], 0);
        const int i = p["stream_index"].toInt();
        if (d > 0) packetLength[i] = std::max(packetLength.value(i), d);
    }
    for (const auto& v : o["streams"].toArray()) {
        const QJsonObject s = v.toObject();
        Stream st;
        st.index = s["index"].toInt();
        st.type = s["codec_type"].toString();
        if (s["disposition"].toObject()["attached_pic"].toInt()) st.type = "cover";
        st.codec = s["codec_name"].toString();
        st.pixFmt = s["pix_fmt"].toString();
        st.tags = s["tags"].toObject();
        st.alpha = st.pixFmt.contains("yuva") || st.pixFmt.contains("rgba") || st.pixFmt.contains("bgra") ||
                   st.pixFmt.contains("argb") || st.pixFmt.contains("gbrap") || st.pixFmt.startsWith("ya") ||
                   st.tags["alpha_mode"].toString() == "1";
        st.width = s["width"].toInt();
        st.height = s["height"].toInt();
        st.sampleRate = s["sample_rate"].toString().toInt();
        st.channels = s["channels"].toInt();
        st.start = number(s["start_time"], f.start);
        const double d = number(s["duration"]);
        st.end = d >= 0 ? st.start + d : -1;
        // Matroska's per-stream DURATION tag is where the stream ends.
        for (auto it = st.tags.begin(); d < 0 && it != st.tags.end(); ++it)
            if (it.key().compare("duration", Qt::CaseInsensitive) == 0) st.end = clockTime(it.value().toString());
        if (st.type == "video" && f.frame == 0) {
            const double r = rate(s["avg_frame_rate"].toString());
            const double rr = rate(s["r_frame_rate"].toString());
            f.frame = std::max(r > 0 ? 1 / r : 0.0, rr > 0 && rr < 1000 ? 1 / rr : 0.0);
        }
        // Vorbis mixes short and long blocks: a packet may last a long one.
        if (st.type == "audio" && f.packet == 0)
            f.packet = st.codec == "vorbis" && st.sampleRate > 0 ? 2048.0 / st.sampleRate : packetLength.value(st.index);
        f.streams << st;
    }
    for (const auto& v : o["chapters"].toArray()) {
        const QJsonObject c = v.toObject();
        f.chapters << Chapter{number(c["start_time"], 0), number(c["end_time"], 0), c["tags"].toObject()["title"].toString()};
    }
    return f;
}

Tags tags(const QString& path) {
    Tags t;
    const auto r = zvtest::run(python(), {script("corpus_tags.py"), path});
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    t.kind = r.exitCode == 0 ? o["kind"].toString() : "error";
    for (const auto& v : o["fields"].toArray()) t.fields << v.toString();
    for (const auto& v : o["pictures"].toArray()) t.pictures << v.toString();
    if (t.kind == "asf") {
        // The same field in the content description and as an attribute is one field.
        QStringList unique;
        for (const QString& f : t.fields) {
            const QString k = f.section('=', 0, 0).toLower() + "=" + f.section('=', 1);
            if (!unique.contains(k)) unique << k;
        }
        t.fields = unique;
    }
    return t;
}

QString decodeErrors(const QString& path) {
    const auto r = zvtest::run("ffmpeg", {"-v", "error", "-nostdin", "-i", path, "-map", "0:V?", "-map", "0:a?", "-f",
                                          "null", "-"},
                               180000);
    return QString::fromUtf8(r.err).trimmed();
}

QString editName(Edit e) {
    switch (e) {
    case Edit::Probe: return "probe";
    case Edit::CopyTrim: return "copytrim";
    case Edit::ConvTrim: return "convtrim";
    case Edit::Convert: return "convert";
    case Edit::Merge: return "merge";
    case Edit::MergeCopy: return "mergecopy";
    case Edit::TagWrite: return "tagwrite";
    }
    return {};
}

Edit editFromName(const QString& name) {
    for (Edit e : {Edit::Probe, Edit::CopyTrim, Edit::ConvTrim, Edit::Convert, Edit::Merge, Edit::MergeCopy, Edit::TagWrite})
        if (editName(e) == name) return e;
    return Edit::CopyTrim;
}

QString Case::label() const {
    QString l = shape.name + "/" + editName(edit);
    if (edit == Edit::CopyTrim || edit == Edit::ConvTrim) l += "@" + QString::number(start) + ":" + QString::number(length);
    return l;
}

QList<Case> cases(const QList<Shape>& shapes, const QList<Edit>& edits) {
    QList<Case> out;
    for (const Shape& s : shapes) {
        for (Edit e : edits) {
            if (e != Edit::Probe && !s.edits.contains(editName(e))) continue;
            if (e == Edit::CopyTrim || e == Edit::ConvTrim) {
                // Conversion trims take the first range; copy trims every one.
                for (const auto& t : s.trims) {
                    out << Case{s, e, t.first, t.second};
                    if (e == Edit::ConvTrim) break;
                }
            } else {
                out << Case{s, e, 0, 0};
            }
        }
    }
    return out;
}

// ---- sources ----

struct Picture {
    double time = 0;
    QByteArray grey;  // 64 x 36
};

struct Source {
    QString path;
    Facts facts;
    Tags tagsRead;
    QString errors;
    int videoIndex = -1, audioIndex = -1;  // the first picture and sound streams
    QList<Picture> pictures;
    QVector<float> sound;  // mono, 8 kHz, from the sound stream's start
    bool picturesRead = false, soundRead = false;
    double length = -1;  // heldLength()
};

namespace {

constexpr int kGreyW = 64, kGreyH = 36, kSoundRate = 8000;

QList<Picture> picturesOf(const QString& path, int index, int count) {
    QList<Picture> out;
    QStringList args = {"-v", "error", "-nostdin", "-i", path, "-map", "0:" + QString::number(index), "-fps_mode",
                        "passthrough"};
    if (count > 0) args << "-frames:v" << QString::number(count);
    args << "-s" << QString("%1x%2").arg(kGreyW).arg(kGreyH) << "-pix_fmt" << "gray" << "-f" << "rawvideo" << "-";
    const QByteArray raw = zvtest::run("ffmpeg", args, 180000).out;
    QStringList probeArgs = {"-v", "error", "-select_streams", QString::number(index), "-show_entries",
                             "frame=best_effort_timestamp_time", "-of", "csv=p=0"};
    if (count > 0) probeArgs << "-read_intervals" << QString("%+#%1").arg(count + 40);
    const QByteArray times = zvtest::run("ffprobe", probeArgs << path, 180000).out;
    QList<double> t;
    for (const QByteArray& line : times.split('\n'))
        if (!line.trimmed().isEmpty() && (count <= 0 || t.size() < count)) t << line.trimmed().replace(",", "").toDouble();
    const int size = kGreyW * kGreyH;
    for (int i = 0; (i + 1) * size <= raw.size() && i < t.size(); ++i) out << Picture{t[i], raw.mid(i * size, size)};
    return out;
}

double greyDistance(const QByteArray& a, const QByteArray& b) {
    if (a.isEmpty() || a.size() != b.size()) return 1e9;
    double sum = 0;
    for (int i = 0; i < a.size(); ++i) sum += std::abs(int(uchar(a[i])) - int(uchar(b[i])));
    return sum / a.size();
}

QVector<float> soundOf(const QString& path, int index, double seconds) {
    QStringList args = {"-v", "error", "-nostdin", "-i", path, "-map", "0:" + QString::number(index)};
    if (seconds > 0) args << "-t" << QString::number(seconds);
    args << "-ac" << "1" << "-ar" << QString::number(kSoundRate) << "-f" << "f32le" << "-";
    const QByteArray raw = zvtest::run("ffmpeg", args, 180000).out;
    QVector<float> out(raw.size() / 4);
    std::memcpy(out.data(), raw.constData(), size_t(out.size()) * 4);
    return out;
}

// Where `part` lies in `whole`, searched around `expected` (samples): the best offset and
// its normalised correlation.
QPair<int, double> locate(const QVector<float>& whole, const QVector<float>& part, int expected, int radius) {
    int best = expected;
    double bestC = -2;
    double pp = 0;
    for (float x : part) pp += double(x) * x;
    for (int off = expected - radius; off <= expected + radius; ++off) {
        if (off < 0 || off + part.size() > whole.size()) continue;
        double xy = 0, ww = 0;
        for (int i = 0; i < part.size(); ++i) {
            const double w = whole[off + i];
            xy += w * part[i];
            ww += w * w;
        }
        const double c = ww > 0 && pp > 0 ? xy / std::sqrt(ww * pp) : -1;
        if (c > bestC) bestC = c, best = off;
    }
    return {best, bestC};
}

int firstOf(const Facts& f, const QString& type) {
    for (const Stream& s : f.streams)
        if (s.type == type) return s.index;
    return -1;
}

const Stream* streamAt(const Facts& f, int index) {
    for (const Stream& s : f.streams)
        if (s.index == index) return &s;
    return nullptr;
}

// Where a sound stream ends on its file's clock: what it decodes to, from its start. ffprobe
// counts encoder delay and padding in (MP3) and only the first link of a chained Ogg.
double soundEnd(const Facts& f, int index, const QVector<float>& sound) {
    const Stream* a = streamAt(f, index);
    return a && !sound.isEmpty() ? a->start - f.start + double(sound.size()) / kSoundRate : -1;
}

// What a file holds, from its first presented sample to the end of its last picture or sound.
// Further picture tracks are judged apart (they may end with a few pictures more).
double heldLength(const Facts& f, int audioIndex, const QVector<float>& sound) {
    double end = soundEnd(f, audioIndex, sound);
    bool pictures = false;
    for (const Stream& s : f.streams) {
        if (s.type != "video") continue;
        pictures = true;
        if (s.end >= 0) end = std::max(end, s.end - f.start);
        break;
    }
    return end >= 0 && (pictures || audioIndex >= 0) ? end : f.length();
}

// "HH:MM:SS:FF" moved on by `frames` at `fps`; empty when it does not read.
QString timecodePlus(const QString& tc, int frames, int fps) {
    const QStringList p = tc.split(QRegularExpression("[:;]"));
    if (p.size() != 4 || fps <= 0) return {};
    qint64 n = ((p[0].toLongLong() * 60 + p[1].toLongLong()) * 60 + p[2].toLongLong()) * fps + p[3].toLongLong() + frames;
    const int ff = int(n % fps);
    n /= fps;
    return QString("%1:%2:%3:%4").arg(n / 3600, 2, 10, QChar('0')).arg(n / 60 % 60, 2, 10, QChar('0'))
        .arg(n % 60, 2, 10, QChar('0')).arg(ff, 2, 10, QChar('0'));
}

QStringList minus(QStringList a, const QStringList& b) {
    for (const QString& x : b) a.removeOne(x);
    return a;
}

// The fields a tag write of the title and the comment may change: one per language and
// description (an ID3 COMM frame), each format's own name otherwise.
bool written(const QString& field) {
    const QString k = field.section('=', 0, 0).toLower();
    return k == "tit2" || k == QString::fromUtf8("\xc2\xa9nam") || k == "title" || k.startsWith("comm:") ||
           k == QString::fromUtf8("\xc2\xa9" "cmt") || k == "comment" || k == "description";
}

// Video codecs that can carry a picture's alpha.
bool holdsAlpha(const QString& codec) {
    return QStringList{"vp8", "vp9", "png", "prores", "qtrle", "ffv1", "rawvideo", "apng", "webp"}.contains(codec);
}

}  // namespace

Judge::Judge(const QString& corpusFolder, const QString& workFolder) : m_corpus(corpusFolder), m_work(workFolder) {}
Judge::~Judge() = default;

std::shared_ptr<Source> Judge::source(const QString& file) {
    auto& s = m_sources[file];
    if (!s) {
        s = std::make_shared<Source>();
        s->path = m_corpus + "/" + file;
        s->facts = probe(s->path);
        s->tagsRead = tags(s->path);
        s->errors = decodeErrors(s->path);
        s->videoIndex = firstOf(s->facts, "video");
        s->audioIndex = firstOf(s->facts, "audio");
    }
    if (!s->picturesRead && s->videoIndex >= 0) {
        s->pictures = picturesOf(s->path, s->videoIndex, 0);
        s->picturesRead = true;
    }
    if (!s->soundRead && s->audioIndex >= 0) {
        s->sound = soundOf(s->path, s->audioIndex, 0);
        s->soundRead = true;
    }
    if (s->length < 0) s->length = heldLength(s->facts, s->audioIndex, s->sound);
    return s;
}

QStringList Judge::run(const Case& c, QString* log) {
    const auto s = source(c.shape.file);
    if (!s->facts.ok) return {"the source does not probe"};
    const QString result = QString("%1/%2-%3.%4").arg(m_work).arg(++m_counter).arg(editName(c.edit), c.shape.ext());
    QStringList args;
    const QString tool = zvtest::binDir() + "/kxtool";
    zvtest::RunResult r;
    switch (c.edit) {
    case Edit::Probe:
        r = zvtest::run(tool, {"probe", s->path}, 120000);
        *log = QString::fromUtf8(r.out + r.err);
        if (r.exitCode != 0) return {"the probe fails"};
        return judgeProbe(*s, *log);
    case Edit::TagWrite: {
        QFile::remove(result);
        if (!QFile::copy(s->path, result)) return {"the source could not be copied"};
        r = zvtest::run(zvtest::binDir() + "/audiotag", {"set", result, "title=Corpus edit", "comment=Corpus note"}, 120000);
        break;
    }
    case Edit::Merge:
    case Edit::MergeCopy:
        args = QStringList{"merge", s->path, s->path, result};
        if (c.edit == Edit::MergeCopy) args << "--copy";
        r = zvtest::run(tool, args, 300000);
        break;
    default:
        args = QStringList{"convert", s->path, result};
        if (c.edit == Edit::CopyTrim) args << "--copy";
        if (c.edit != Edit::Convert) args << "--range" << QString("%1:%2").arg(c.start).arg(c.length);
        r = zvtest::run(tool, args, 300000);
        break;
    }
    *log = QString::fromUtf8(r.out + r.err);
    QStringList broken;
    if (!r.finished) return {"the edit did not finish"};
    // A range past the source's end cannot be what was asked for: it is refused.
    const double tol = std::max(s->facts.frame, s->facts.packet) + 0.005;
    const bool pastEnd = (c.edit == Edit::CopyTrim || c.edit == Edit::ConvTrim) && c.length > 0 &&
                         c.start + c.length > s->length + tol;
    if (pastEnd) {
        if (r.exitCode == 0) broken << "a range past the source's end (" + fmt(s->length) + " s) was not refused";
        if (!log->contains("Error:")) broken << "the refusal has no Error: line";
        if (QFileInfo::exists(result)) broken << "the refusal left a file";
        return broken;
    }
    if (r.exitCode != 0) return {"the edit failed (exit " + QString::number(r.exitCode) + ")"};
    if (!QFileInfo::exists(result)) return {"no result file"};
    const QString errors = decodeErrors(result);
    if (!errors.isEmpty() && s->errors.isEmpty()) broken << "the result does not decode cleanly: " + errors.left(300);
    if (c.shape.ext() == "flac") {
        const auto t = zvtest::run("flac", {"-t", "-s", result});
        if (t.exitCode != 0) broken << "flac -t fails: " + QString::fromUtf8(t.err).left(300);
    }
    switch (c.edit) {
    case Edit::TagWrite: broken << judgeTagWrite(c, *s, result); break;
    case Edit::Merge:
    case Edit::MergeCopy: broken << judgeMerge(c, *s, result); break;
    default: broken << judgeTrim(c, *s, result); break;
    }
    if (broken.isEmpty()) QFile::remove(result);
    return broken;
}

QStringList Judge::judgeTrim(const Case& c, const Source& s, const QString& result) {
    QStringList broken;
    const bool copy = c.edit == Edit::CopyTrim;
    const Facts& sf = s.facts;
    const Facts rf = probe(result);
    if (!rf.ok) return {"the result does not probe"};
    // A copy may start up to a sound packet before the range (where the container cannot
    // start inside one) and end with the picture shown at the end: a frame and a packet.
    // A conversion's encoder may add its priming and fill its last frame: two packets. The
    // source's own offset between its picture and sound streams (ASF's writer) comes on top.
    const QList<Stream> sv0 = sf.of("video"), sa0 = sf.of("audio");
    const double skew = !sv0.isEmpty() && !sa0.isEmpty() ? std::abs(sv0[0].start - sa0[0].start) : 0.0;
    const double tol = sf.frame + (copy ? 1 : 2) * sf.packet + skew + 0.005;

    // Streams and planes.
    for (const QString type : {"video", "audio", "subtitle", "attachment", "cover"}) {
        const QList<Stream> a = sf.of(type), b = rf.of(type);
        auto describe = [&](const QList<Stream>& list) {
            QStringList d;
            for (const Stream& st : list) {
                QString x = st.codec;
                if (type == "video") x += QString(" %1 %2x%3%4").arg(st.pixFmt).arg(st.width).arg(st.height).arg(st.alpha ? " alpha" : "");
                if (type == "audio") x += QString(" %1Hz %2ch").arg(st.sampleRate).arg(st.channels);
                d << x;
            }
            d.sort();
            return d.join(", ");
        };
        if (copy) {
            if (describe(a) != describe(b))
                broken << QString("%1 streams: source [%2], result [%3]").arg(type, describe(a), describe(b));
        } else if (type == "video" || type == "audio") {
            if (!a.isEmpty() && b.size() != 1)
                broken << QString("%1 streams: %2 in the result").arg(type).arg(b.size());
            if (type == "video" && !a.isEmpty() && !b.isEmpty() && a[0].alpha && holdsAlpha(b[0].codec) && !b[0].alpha)
                broken << "the alpha plane is lost though " + b[0].codec + " holds one";
        } else if (type == "attachment" || type == "cover") {
            if (a.size() != b.size()) broken << QString("%1s: %2 in the source, %3 in the result").arg(type).arg(a.size()).arg(b.size());
        }
    }

    // Tags and covers, as ffprobe and mutagen read them.
    for (auto it = sf.tags.begin(); it != sf.tags.end(); ++it) {
        if (staleTag(it.key())) continue;
        if (rf.tags.value(it.key()) != it.value())
            broken << QString("tag %1: \"%2\" became \"%3\"").arg(it.key(), it.value(), rf.tags.value(it.key()));
    }
    const Tags rt = tags(result);
    if (s.tagsRead.kind != "none") {
        const QStringList lost = minus(s.tagsRead.fields, rt.fields);
        if (!lost.isEmpty()) broken << "fields lost: " + lost.join(" | ");
        const QStringList lostPictures = minus(s.tagsRead.pictures, rt.pictures);
        if (!lostPictures.isEmpty()) broken << "pictures lost: " + lostPictures.join(" | ");
    }

    // The range: its length, where each stream ends, the chapters in it.
    const int ra = firstOf(rf, "audio");
    const QVector<float> sound = ra >= 0 ? soundOf(result, ra, 0) : QVector<float>();
    const double asked = c.length > 0 ? c.length : s.length - c.start;
    const double got = heldLength(rf, ra, sound);
    if (std::abs(got - asked) > tol)
        broken << QString("length %1 s, asked %2 s (within %3)").arg(fmt(got), fmt(asked), fmt(tol));
    const QList<Stream> sv = sf.of("video"), rv = rf.of("video");
    for (int i = 0; i < sv.size() && i < rv.size() && (copy || i == 0); ++i) {
        if (sv[i].end < 0 || rv[i].end < 0) continue;
        const double want = std::min(asked, sv[i].end - sf.start - c.start);
        const double ends = rv[i].end - rf.start;
        if (ends < want - tol) broken << QString("video stream %1 ends at %2 s, not %3 s").arg(i).arg(fmt(ends), fmt(want));
    }
    if (ra >= 0 && s.audioIndex >= 0) {
        const double want = std::min(asked, soundEnd(sf, s.audioIndex, s.sound) - c.start);
        const double ends = soundEnd(rf, ra, sound);
        if (ends < want - tol) broken << QString("the sound ends at %1 s, not %2 s").arg(fmt(ends), fmt(want));
    }
    QList<Chapter> want;
    for (const Chapter& ch : sf.chapters) {
        const double from = std::max(ch.start - sf.start, c.start), to = std::min(ch.end - sf.start, c.start + asked);
        if (to - from > 0.001) want << Chapter{from - c.start, to - c.start, ch.title};
    }
    if (want.size() != rf.chapters.size()) {
        broken << QString("%1 chapters, %2 in the range").arg(rf.chapters.size()).arg(want.size());
    } else {
        for (int i = 0; i < want.size(); ++i) {
            const Chapter& g = rf.chapters[i];
            if (g.title != want[i].title || std::abs(g.start - rf.start - want[i].start) > 0.06 ||
                std::abs(g.end - rf.start - want[i].end) > 0.06)
                broken << QString("chapter %1 \"%2\" %3-%4, want \"%5\" %6-%7").arg(i).arg(g.title, fmt(g.start - rf.start),
                                                                                    fmt(g.end - rf.start), want[i].title,
                                                                                    fmt(want[i].start), fmt(want[i].end));
        }
    }
    // A start timecode moves with the start.
    const QString tc = sf.timecode();
    if (!tc.isEmpty() && !s.facts.of("video").isEmpty()) {
        const int fps = int(std::lround(1 / std::max(sf.frame, 1e-3)));
        const QString expect = timecodePlus(tc, int(std::floor(c.start * fps + 1e-6)), fps);
        if (rf.timecode() != expect) broken << "timecode " + rf.timecode() + ", want " + expect;
    }

    // Where the result's start lies in the source, told by its sound: at the range start,
    // or up to a sound packet before it where the container cannot start inside a packet
    // (or hide an encoder's priming).
    const Stream* sa = streamAt(sf, s.audioIndex);
    const Stream* rs = streamAt(rf, ra);
    double lead = 0;
    if (sa && rs && !s.sound.isEmpty()) {
        // From 50 ms in: an encoder's priming may come first where the container cannot hide it.
        const int skip = kSoundRate / 20;
        const QVector<float> part = sound.mid(skip, int(0.3 * kSoundRate));
        if (part.size() < kSoundRate / 20) {
            broken << "too little sound decodes";
        } else {
            const double rel = rs->start - rf.start + 0.05;  // that sample, on the result's clock
            const int expected = int(std::lround((c.start + rel + sf.start - sa->start) * kSoundRate));
            const auto [at, corr] = locate(s.sound, part, expected, kSoundRate / 4);
            lead = double(at - expected) / kSoundRate;
            const double allowed = std::max(sf.packet, rf.packet) + 0.003;
            if (corr < 0.6)
                broken << QString("the sound is not the source's near the start (correlation %1)").arg(corr, 0, 'f', 2);
            else if (std::abs(lead) > allowed)
                broken << QString("the sound starts %1 ms off the range start (within %2 ms)")
                              .arg(lead * 1000, 0, 'f', 1).arg(allowed * 1000, 0, 'f', 1);
        }
    }
    // The first picture is the one shown at the start, and shows with the sound it had.
    const int rvi = firstOf(rf, "video");
    if (s.videoIndex >= 0 && rvi >= 0 && !s.pictures.isEmpty()) {
        const QList<Picture> first = picturesOf(result, rvi, 1);
        const double at = c.start + sf.start;
        int expect = -1;
        for (int i = 0; i < s.pictures.size(); ++i) {
            if (s.pictures[i].time >= at - 0.0005) {
                expect = s.pictures[i].time - at < sf.frame - 0.0005 || i == 0 ? i : i - 1;
                break;
            }
        }
        if (expect < 0) expect = s.pictures.size() - 1;
        if (first.isEmpty()) {
            broken << "no picture decodes";
        } else {
            int best = expect;
            for (int i = std::max(0, expect - 3); i <= std::min<int>(s.pictures.size() - 1, expect + 3); ++i)
                if (greyDistance(first[0].grey, s.pictures[i].grey) < greyDistance(first[0].grey, s.pictures[best].grey) - 0.01)
                    best = i;
            // An edit list starts a copy inside the picture shown at the start: that one comes
            // first, for the part of its frame after the start.
            if (copy && best == expect - 1 && s.pictures[expect].time > at + 0.0005) expect = best;
            if (best != expect)
                broken << QString("the first picture is the source's at %1 s, not %2 s").arg(fmt(s.pictures[best].time - sf.start),
                                                                                             fmt(s.pictures[expect].time - sf.start));
            // On the result's clock: where the source showed it after the start (a picture held
            // from before the start shows at the start), less the sound's lead.
            const double shown = first[0].time - rf.start;
            const double want = std::max(0.0, s.pictures[expect].time - at) - lead;
            if (std::abs(shown - want) > sf.frame + sf.packet + 0.003)
                broken << QString("the first picture shows at %1 s, not %2 s").arg(fmt(shown), fmt(want));
        }
    }
    return broken;
}

QStringList Judge::judgeProbe(const Source& s, const QString& out) {
    const QRegularExpressionMatch m = QRegularExpression("duration_us=(\\d+)").match(out);
    const double said = m.hasMatch() ? m.captured(1).toDouble() / 1e6 : -1;
    const double tol = std::max(s.facts.frame, s.facts.packet) + 0.005;
    if (std::abs(said - s.length) > tol)
        return {QString("the probe says %1 s, the file holds %2 s from its first sample").arg(fmt(said), fmt(s.length))};
    return {};
}

QStringList Judge::judgeMerge(const Case&, const Source& s, const QString& result) {
    QStringList broken;
    const Facts rf = probe(result);
    if (!rf.ok) return {"the result does not probe"};
    const double tol = std::max(s.facts.frame, s.facts.packet) + 0.005;
    for (const QString type : {"video", "audio"})
        if (!s.facts.of(type).isEmpty() && rf.of(type).size() != 1)
            broken << QString("%1 streams: %2 in the merge").arg(type).arg(rf.of(type).size());
    const double asked = 2 * s.length;
    const int ra = firstOf(rf, "audio");
    const double got = heldLength(rf, ra, ra >= 0 ? soundOf(result, ra, 0) : QVector<float>());
    if (std::abs(got - asked) > 2 * tol)
        broken << QString("length %1 s, the sources hold %2 s").arg(fmt(got), fmt(asked));
    return broken;
}

QStringList Judge::judgeTagWrite(const Case&, const Source& s, const QString& result) {
    QStringList broken;
    const Tags rt = tags(result);
    QStringList before, after;
    // mutagen's fields where it reads the file's tags, ffprobe's otherwise (WAV's INFO).
    QStringList was = s.tagsRead.fields, is = rt.fields;
    if (s.tagsRead.kind == "none" && rt.kind == "none") {
        was.clear();
        is.clear();
        const Facts rf = probe(result);
        for (auto it = s.facts.tags.begin(); it != s.facts.tags.end(); ++it)
            if (!staleTag(it.key())) was << it.key() + "=" + it.value();
        for (auto it = rf.tags.begin(); it != rf.tags.end(); ++it)
            if (!staleTag(it.key())) is << it.key() + "=" + it.value();
    }
    // Every other field stays as it was; a changed field is replaced by one of the same
    // name (language, description) with the new value, and others are only added with it.
    for (const QString& f : was)
        if (!written(f)) before << f;
    bool titled = false, noted = false;
    for (const QString& f : is) {
        if (!written(f)) after << f;
        titled = titled || (written(f) && f.endsWith("=Corpus edit"));
        noted = noted || (written(f) && f.endsWith("=Corpus note"));
    }
    if (!titled) broken << "the title was not written";
    if (!noted) broken << "the comment was not written";
    const QStringList lost = minus(before, after), added = minus(after, before);
    if (!lost.isEmpty()) broken << "fields lost: " + lost.join(" | ");
    if (!added.isEmpty()) broken << "fields added: " + added.join(" | ");
    // Vorbis comments name the comment COMMENT or DESCRIPTION: one field.
    auto family = [](const QString& f) {
        const QString k = f.section('=', 0, 0);
        return k.compare("DESCRIPTION", Qt::CaseInsensitive) == 0 ? QString("COMMENT") : k;
    };
    for (const QString& f : minus(was, is)) {
        if (!written(f)) continue;
        bool replaced = false;
        for (const QString& g : is)
            replaced = replaced || (family(g) == family(f) && (g.endsWith("=Corpus edit") || g.endsWith("=Corpus note")));
        if (!replaced) broken << "field removed, not replaced: " + f;
    }
    if (minus(s.tagsRead.pictures, rt.pictures) != QStringList() || rt.pictures.size() != s.tagsRead.pictures.size())
        broken << "pictures changed: " + rt.pictures.join(" | ");
    auto soundSum = [](const QString& p) {
        return zvtest::run("ffmpeg", {"-v", "error", "-nostdin", "-i", p, "-map", "0:a", "-f", "md5", "-"}).out.trimmed();
    };
    if (soundSum(s.path) != soundSum(result)) broken << "the sound changed";
    return broken;
}

void checkAll(const QStringList& only, const QList<Edit>& edits) {
    for (const char* p : {"ffmpeg", "ffprobe", "flac"})
        if (!zvtest::haveProgram(p)) GTEST_SKIP() << "no " << p;
    QString folder, error;
    const QList<Shape> shapes = load(only, &folder, &error);
    ASSERT_FALSE(shapes.isEmpty()) << error.toStdString();
    QTemporaryDir work(QDir::tempPath() + "/kxcorpus-XXXXXX");
    ASSERT_TRUE(work.isValid());
    Judge judge(folder, work.path());
    // ZV_CORPUS_ONLY=name,name narrows a run to some shapes while a fault is looked into.
    const QStringList narrow = qEnvironmentVariable("ZV_CORPUS_ONLY").split(',', Qt::SkipEmptyParts);
    for (const Case& c : cases(shapes, edits)) {
        if (!narrow.isEmpty() && !narrow.contains(c.shape.name)) continue;
        QString log;
        const QStringList broken = judge.run(c, &log);
        if (!broken.isEmpty())
            ADD_FAILURE() << c.label().toStdString() << ":\n  " << broken.join("\n  ").toStdString() << "\n  output: "
                          << log.trimmed().left(1500).toStdString();
    }
}

}  // namespace corpus
