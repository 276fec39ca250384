#include "CorpusJudge.h"

#include "ZvTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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

double ratio(const QString& r, QChar sep = '/') {
    const QStringList p = r.split(sep);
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

// A colour field as the file states it: empty where it says nothing.
QString stated(const QJsonValue& v) {
    const QString s = v.toString();
    return s == "unknown" || s == "unspecified" || s == "reserved" ? QString() : s;
}

bool interlaced(const QString& order) { return order == "tt" || order == "bb" || order == "tb" || order == "bt"; }
bool hdr(const Stream& v) { return v.transfer == "smpte2084" || v.transfer == "arib-std-b67"; }

// Codecs that code a picture as two fields, and lossless sound codecs.
bool codesFields(const QString& codec) {
    return QStringList{"h264", "hevc", "mpeg2video", "mpeg4", "dvvideo", "prores", "vc1"}.contains(codec);
}
bool lossless(const QString& codec) {
    return codec.startsWith("pcm_") || QStringList{"flac", "alac", "wavpack", "tta", "mlp", "truehd"}.contains(codec);
}

}  // namespace

QList<Shape> load(const QString& group, const QStringList& only, QString* folder, QString* error) {
    const QString maker = script("make_corpus.py");
    const QString key = "kxcorpus\n" + zvtest::readFile(maker) + "\n" + group + "\n" + only.join(',');
    QString why;
    const QString dir = zvtest::cachedFolder(key, [&](const QString& out) {
        QStringList args = {maker, out};
        if (!only.isEmpty()) args << "--only" << only.join(',');
        if (!group.isEmpty()) args << "--group" << group;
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
        s.group = o["group"].toString();
        for (const auto& f : o["features"].toArray()) s.features << f.toString();
        for (const auto& e : o["edits"].toArray()) s.edits << e.toString();
        for (const auto& t : o["trims"].toArray()) s.trims << qMakePair(t.toArray()[0].toDouble(), t.toArray()[1].toDouble());
        for (const auto& t : o["convtrims"].toArray())
            s.convTrims << qMakePair(t.toArray()[0].toDouble(), t.toArray()[1].toDouble());
        for (const auto& t : o["targets"].toArray()) s.targets << t.toString();
        const QJsonValue with = o["merge_with"];
        for (const auto& f : with.isArray() ? with.toArray() : QJsonArray{with})
            if (!f.toString().isEmpty()) s.mergeWith << f.toString();
        for (const auto& f : o["merge_into"].toArray()) s.mergeInto << f.toString();
        s.reference = o["reference"].toString();
        for (const auto& t : o["snapshots"].toArray()) s.snapshots << t.toDouble();
        const QJsonObject carry = o["carry"].toObject();
        for (auto it = carry.begin(); it != carry.end(); ++it) s.carry[it.key()] = it.value().toString();
        const QJsonObject fields = o["fields"].toObject(), tones = o["tones"].toObject();
        for (auto it = fields.begin(); it != fields.end(); ++it) s.fields[it.key()] = it.value().toString();
        for (auto it = tones.begin(); it != tones.end(); ++it) s.tones[it.key()] = it.value().toDouble();
        s.floor = o["floor"].toBool();
        for (const auto& w : o["ffmpeg_wrong"].toArray()) s.ffmpegWrong << w.toString();
        const QJsonObject commands = o["ffmpeg"].toObject();
        for (auto it = commands.begin(); it != commands.end(); ++it)
            for (const auto& a : it.value().toArray()) s.ffmpeg[it.key()] << a.toString();
        for (const auto& t : o["copy_into"].toArray()) s.copyInto << t.toString();
        s.convertOwn = !o.contains("convert_own") || o["convert_own"].toBool();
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

namespace {

// ---- looking at a file: one probe, one decode ----

constexpr int kPicW = 64, kPicH = 36, kPicSize = kPicW * kPicH * 3, kSoundRate = 8000;

// ffprobe's streams, format, chapters, packet lengths and the first pictures' times and side
// data (every picture's with `allFrames`).
QByteArray probeJson(const QString& path, bool allFrames) {
    QStringList args = {"-v", "error", "-show_format", "-show_streams", "-show_chapters", "-show_entries",
                        "packet=stream_index,duration_time,pts_time:frame=stream_index,media_type,best_effort_timestamp_time:"
                        "frame_side_data=side_data_type",
                        "-of", "json"};
    // Enough packets for a decoder that holds pictures back (frame threads, reordering) to
    // give its first ones where a container puts a second of pictures before the sound.
    if (!allFrames) args << "-read_intervals" << "%+#64";
    const auto r = zvtest::run("ffprobe", args << path, 180000);
    return r.exitCode == 0 ? r.out : QByteArray();
}

// WebM's alpha mode as the reader states it: a copy that also carries it as a track tag (as
// FFmpeg's own copies do) is read with the tag's upper-case name.
QString alphaMode(const QJsonObject& tags) {
    for (auto it = tags.begin(); it != tags.end(); ++it)
        if (it.key().compare("alpha_mode", Qt::CaseInsensitive) == 0) return it.value().toString();
    return {};
}

Facts parseFacts(const QJsonObject& o, QList<double>* pictureTimes, bool allPackets = false) {
    Facts f;
    if (!o.contains("format")) return f;
    f.ok = true;
    const QJsonObject format = o["format"].toObject();
    f.format = format["format_name"].toString();
    f.start = number(format["start_time"], 0);
    f.duration = number(format["duration"]);
    const QJsonObject ftags = format["tags"].toObject();
    for (auto it = ftags.begin(); it != ftags.end(); ++it) f.tags[it.key().toLower()] = it.value().toString();
    // Asked for both, ffprobe lists packets and frames together.
    QJsonArray packets = o["packets"].toArray(), frames = o["frames"].toArray();
    for (const auto& v : o["packets_and_frames"].toArray())
        (v.toObject()["type"].toString() == "packet" ? packets : frames).append(v);
    QMap<int, double> packetLength, lastPts, ptsStep, packetsEnd;
    for (const auto& v : packets) {
        const QJsonObject p = v.toObject();
        const double d = number(p["duration_time"], 0);
        const int i = p["stream_index"].toInt();
        if (d > 0) packetLength[i] = std::max(packetLength.value(i), d);
        // Where packets state no length (CAF), the step from one to the next.
        const double pts = number(p["pts_time"], -1e9);
        if (lastPts.contains(i) && pts > lastPts[i]) ptsStep[i] = std::max(ptsStep.value(i), pts - lastPts[i]);
        if (pts > -1e9) lastPts[i] = pts;
        if (pts >= 0) packetsEnd[i] = std::max(packetsEnd.value(i, -1), pts + std::max(d, 0.0));
    }
    for (auto it = ptsStep.begin(); it != ptsStep.end(); ++it)
        if (!packetLength.contains(it.key())) packetLength[it.key()] = it.value();
    int firstVideo = -1;
    for (const auto& v : o["streams"].toArray()) {
        const QJsonObject s = v.toObject();
        Stream st;
        st.index = s["index"].toInt();
        st.type = s["codec_type"].toString();
        const QJsonObject disposition = s["disposition"].toObject();
        if (disposition["attached_pic"].toInt()) st.type = "cover";
        st.isDefault = disposition["default"].toInt();
        st.forced = disposition["forced"].toInt();
        st.codec = s["codec_name"].toString();
        st.pixFmt = s["pix_fmt"].toString();
        st.tags = s["tags"].toObject();
        st.alpha = st.pixFmt.contains("yuva") || st.pixFmt.contains("rgba") || st.pixFmt.contains("bgra") ||
                   st.pixFmt.contains("argb") || st.pixFmt.contains("gbrap") || st.pixFmt.startsWith("ya") ||
                   alphaMode(st.tags) == "1";
        st.width = s["width"].toInt();
        st.height = s["height"].toInt();
        const double sar = ratio(s["sample_aspect_ratio"].toString(), ':');
        st.sar = sar > 0 ? sar : 1;
        const QString avg = s["avg_frame_rate"].toString(), real = s["r_frame_rate"].toString();
        if (ratio(avg) <= 0 || ratio(real) <= 0 || std::abs(ratio(avg) - ratio(real)) < 1e-3 * ratio(real))
            st.frameRate = ratio(avg) > 0 ? avg : ratio(real) > 0 ? real : QString();
        st.fieldOrder = stated(s["field_order"]);
        st.range = stated(s["color_range"]);
        st.matrix = stated(s["color_space"]);
        st.transfer = stated(s["color_transfer"]);
        st.primaries = stated(s["color_primaries"]);
        for (const auto& sd : s["side_data_list"].toArray()) {
            if (sd.toObject().contains("rotation")) st.rotation = (sd.toObject()["rotation"].toInt() % 360 + 360) % 360;
            st.sideData << sd.toObject()["side_data_type"].toString();
        }
        st.sampleRate = s["sample_rate"].toString().toInt();
        st.channels = s["channels"].toInt();
        st.layout = s["channel_layout"].toString();
        if (st.type == "audio" && lossless(st.codec)) {
            st.bits = s["bits_per_raw_sample"].toString().toInt();
            if (st.bits <= 0) st.bits = s["bits_per_sample"].toInt();
            st.floating = st.codec.startsWith("pcm_f");
        }
        st.start = st.firstSample = number(s["start_time"], f.start);
        const double d = number(s["duration"]);
        st.end = d >= 0 ? st.start + d : -1;
        // Matroska's per-stream DURATION tag is where the stream ends.
        for (auto it = st.tags.begin(); d < 0 && it != st.tags.end(); ++it)
            if (it.key().compare("duration", Qt::CaseInsensitive) == 0) st.end = clockTime(it.value().toString());
        // An MP4 cut off (its last fragment) states more than its packets hold, each of which
        // lasts its own length there: the stream ends where the packets read end. Only where
        // every packet was read.
        if (allPackets && f.format.startsWith("mov,") && packetsEnd.value(st.index, -1) >= 0 && st.end >= 0)
            st.end = std::min(st.end, packetsEnd[st.index]);
        if (st.type == "video" && firstVideo < 0) {
            firstVideo = st.index;
            const double r = ratio(s["avg_frame_rate"].toString());
            const double rr = ratio(s["r_frame_rate"].toString());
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
    // Opus's decoder leaves out the pre-skip its first packets are stamped from (Matroska) and
    // stamps its first frame after it. (Others stamp their first frame with the packet that
    // gave it: WMA's a frame late.)
    QSet<int> placed;
    for (const auto& v : frames) {
        const QJsonObject fr = v.toObject();
        const int i = fr["stream_index"].toInt();
        if (fr["media_type"].toString() != "audio" || placed.contains(i)) continue;
        placed << i;
        for (Stream& st : f.streams)
            if (st.index == i && st.codec == "opus") st.firstSample = number(fr["best_effort_timestamp_time"], st.start);
    }
    bool first = true;
    for (const auto& v : frames) {
        const QJsonObject fr = v.toObject();
        if (fr["stream_index"].toInt() != firstVideo) continue;
        if (first)
            for (const auto& sd : fr["side_data_list"].toArray()) f.pictureSideData << sd.toObject()["side_data_type"].toString();
        first = false;
        if (pictureTimes) *pictureTimes << number(fr["best_effort_timestamp_time"], 0);
    }
    return f;
}

int firstOf(const Facts& f, const QString& type) {
    for (const Stream& s : f.streams)
        if (s.type == type) return s.index;
    return -1;
}

// The sound a player takes: the first track flagged the default one, else the first.
int soundOf(const Facts& f) {
    for (const Stream& s : f.streams)
        if (s.type == "audio" && s.isDefault) return s.index;
    return firstOf(f, "audio");
}

const Stream* streamAt(const Facts& f, int index) {
    for (const Stream& s : f.streams)
        if (s.index == index) return &s;
    return nullptr;
}

// An HDR picture as it may look in SDR (BT.709): from PQ or HLG at SDR white's 100 nits,
// clipped above it or by Hable's curve (which dims it towards the mastering peak). A picture
// shown with its PQ values as BT.709 (washed out) is like neither.
const char* kToneMaps[] = {
    "zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709:t=bt709:m=bt709:r=tv,format=yuv420p",
    "zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,tonemap=tonemap=hable:desat=0,"
    "zscale=t=bt709:m=bt709:r=tv,format=yuv420p"};
const char* kToneMapNames[] = {"sdr", "hable"};

// One ffmpeg decode of every picture and sound stream: what it says (errors), the first sound
// stream as mono 8 kHz floats, the first picture stream's first `count` pictures (0: all) at
// 64x36 RGB, and with `toneMapped` the same pictures tone-mapped to SDR both ways.
struct Decoded {
    QString errors;
    QByteArray sound, pictures, toneMapped[2];
};

Decoded decode(const QString& path, const Facts& f, int videoIndex, int audioIndex, int count, bool toneMapped,
               const QString& scratch) {
    QStringList args = {"-v", "error", "-nostdin", "-i", path, "-map", "0:V?", "-map", "0:a?", "-f", "null", "-"};
    const QString sound = scratch + ".sound", pictures = scratch + ".pictures";
    if (audioIndex >= 0) {
        args << "-map" << "0:" + QString::number(audioIndex) << "-ac" << "1" << "-ar" << QString::number(kSoundRate)
             << "-f" << "f32le" << "-y" << sound;
    }
    const QString size = QString("%1x%2").arg(kPicW).arg(kPicH);
    if (videoIndex >= 0) {
        const QStringList common = {"-map", "0:" + QString::number(videoIndex), "-fps_mode", "passthrough"};
        const QStringList limit = count > 0 ? QStringList{"-frames:v", QString::number(count)} : QStringList();
        args << common << limit << "-s" << size << "-pix_fmt" << "rgb24" << "-f" << "rawvideo" << "-y" << pictures;
        for (int i = 0; toneMapped && i < 2; ++i)
            args << common << limit << "-vf" << kToneMaps[i] << "-s" << size << "-pix_fmt" << "rgb24" << "-f" << "rawvideo"
                 << "-y" << scratch + "." + kToneMapNames[i];
    }
    Q_UNUSED(f);
    const auto r = zvtest::run("ffmpeg", args, 300000);
    Decoded d;
    d.errors = QString::fromUtf8(r.err).trimmed();
    if (!r.finished) d.errors += "\n(the decode did not finish)";
    for (const auto& [file, into] : {std::make_pair(sound, &d.sound), std::make_pair(pictures, &d.pictures),
                                     std::make_pair(scratch + ".sdr", &d.toneMapped[0]),
                                     std::make_pair(scratch + ".hable", &d.toneMapped[1])}) {
        *into = zvtest::readBytes(file);
        QFile::remove(file);
    }
    return d;
}

QList<Picture> picturesFrom(const QByteArray& raw, const QList<double>& times) {
    QList<Picture> out;
    for (int i = 0; (i + 1) * kPicSize <= raw.size() && i < times.size(); ++i) out << Picture{times[i], raw.mid(i * kPicSize, kPicSize)};
    return out;
}

QVector<float> soundFrom(const QByteArray& raw) {
    QVector<float> out(raw.size() / 4);
    std::memcpy(out.data(), raw.constData(), size_t(out.size()) * 4);
    return out;
}

// Where a sound stream ends on its file's clock: what it decodes to, from its start. ffprobe
// counts encoder delay and padding in (MP3) and only the first link of a chained Ogg.
double soundEnd(const Facts& f, int index, const QVector<float>& sound) {
    const Stream* a = streamAt(f, index);
    return a && !sound.isEmpty() ? a->firstSample - f.start + double(sound.size()) / kSoundRate : -1;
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

// mutagen's view through one corpus_tags.py that serves every file of the process.
class TagReader {
public:
    Tags read(const QString& path) {
        QByteArray line;
        if (start()) {
            m_process.write(path.toUtf8() + "\n");
            while (!line.endsWith('\n') && (m_process.canReadLine() || m_process.waitForReadyRead(60000)))
                line += m_process.readLine();
        }
        if (!line.endsWith('\n')) {
            // The server is gone: one run for this file, and a new server next time.
            m_process.kill();
            m_process.waitForFinished(5000);
            const auto r = zvtest::run(python(), {script("corpus_tags.py"), path});
            line = r.exitCode == 0 ? r.out : QByteArray();
        }
        return parse(line);
    }

    ~TagReader() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(5000)) m_process.kill();
        }
    }

private:
    bool start() {
        if (m_process.state() == QProcess::Running) return true;
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(python(), {script("corpus_tags.py"), "--serve"});
        return m_process.waitForStarted(10000);
    }

    static Tags parse(const QByteArray& line) {
        Tags t;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        t.kind = o.isEmpty() ? "error" : o["kind"].toString();
        for (const auto& v : o["fields"].toArray()) t.fields << v.toString();
        for (const auto& v : o["pictures"].toArray()) t.pictures << v.toString();
        for (const auto& v : o["cues"].toArray()) {
            const QString c = v.toString();
            t.cues << qMakePair(c.section(' ', 0, 0).toDouble(), c.section(' ', 1));
        }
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

    QProcess m_process;
};

TagReader& tagReader() {
    static TagReader reader;
    return reader;
}

// Looks at a file once. `count` pictures are decoded (0: all); a source looks at all of them
// and is remembered in `keep` (a folder beside the corpus) for the next process.
Look look(const QString& path, int count, const QString& keep = {}) {
    Look l;
    l.path = path;
    const QString kept = keep.isEmpty() ? QString() : keep + "/" + QFileInfo(path).fileName();
    auto remembered = [&](const QString& ext) { return zvtest::readBytes(kept + "." + ext); };
    // Suites of one group start together: one looks while the others wait for it.
    int lock = -1;
    if (!kept.isEmpty()) {
        QDir().mkpath(keep);
        lock = ::open(QFile::encodeName(kept + ".lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (lock >= 0) ::flock(lock, LOCK_EX);
    }
    const struct Unlock {
        int fd;
        ~Unlock() {
            if (fd >= 0) ::close(fd);
        }
    } unlock{lock};
    const bool have = !kept.isEmpty() && QFileInfo::exists(kept + ".done");
    const QByteArray json = have ? remembered("probe") : probeJson(path, count <= 0);
    QList<double> times;
    l.facts = parseFacts(QJsonDocument::fromJson(json).object(), &times, count <= 0);
    if (!l.facts.ok) return l;
    l.videoIndex = firstOf(l.facts, "video");
    l.audioIndex = soundOf(l.facts);
    const Stream* v = streamAt(l.facts, l.videoIndex);
    const bool toneMap = v && hdr(*v) && count <= 0;
    Decoded d;
    if (have) {
        d = Decoded{QString::fromUtf8(remembered("errors")), remembered("sound"), remembered("pictures"),
                    {remembered("sdr"), remembered("hable")}};
    } else {
        d = decode(path, l.facts, l.videoIndex, l.audioIndex, count, toneMap,
                   (kept.isEmpty() ? path : kept) + "." + QString::number(QCoreApplication::applicationPid()));
    }
    l.errors = d.errors;
    l.sound = soundFrom(d.sound);
    l.pictures = picturesFrom(d.pictures, times);
    l.tags = tagReader().read(path);
    l.length = heldLength(l.facts, l.audioIndex, l.sound);
    if (!kept.isEmpty() && !have) {
        for (const auto& [ext, bytes] : {std::make_pair("probe", json), std::make_pair("errors", d.errors.toUtf8()),
                                         std::make_pair("sound", d.sound), std::make_pair("pictures", d.pictures),
                                         std::make_pair("sdr", d.toneMapped[0]), std::make_pair("hable", d.toneMapped[1]),
                                         std::make_pair("done", QByteArray("1"))}) {
            QSaveFile out(kept + "." + ext);
            if (out.open(QIODevice::WriteOnly)) {
                out.write(bytes);
                out.commit();
            }
        }
    }
    return l;
}

// The tone-mapped pictures of an HDR source, remembered beside its look.
QList<Picture> toneMappedOf(const Look& s, const QString& keep, const char* name) {
    QList<double> times;
    for (const Picture& p : s.pictures) times << p.time;
    return picturesFrom(zvtest::readBytes(keep + "/" + QFileInfo(s.path).fileName() + "." + name), times);
}

// Mean difference of two pictures' RGB values (0..255); huge when either is missing.
double distance(const QByteArray& a, const QByteArray& b) {
    if (a.isEmpty() || a.size() != b.size()) return 1e9;
    double sum = 0;
    for (int i = 0; i < a.size(); ++i) sum += std::abs(int(uchar(a[i])) - int(uchar(b[i])));
    return sum / a.size();
}

// An HDR source's pictures tone-mapped, the way `picture` is nearer to at `index`; empty
// when they are missing.
QList<Picture> toneMapped(const Look& s, const QString& keep, const QByteArray& picture, int index) {
    QList<Picture> best;
    for (const char* name : kToneMapNames) {
        const QList<Picture> r = toneMappedOf(s, keep, name);
        if (r.size() != s.pictures.size() || index < 0 || index >= r.size()) continue;
        if (best.isEmpty() || distance(picture, r[index].rgb) < distance(picture, best[index].rgb)) best = r;
    }
    return best;
}

// The source's picture shown at `at` (seconds on its own clock).
int shownAt(const QList<Picture>& pictures, double at, double frame) {
    for (int i = 0; i < pictures.size(); ++i)
        if (pictures[i].time >= at - 0.0005) return pictures[i].time - at < frame - 0.0005 || i == 0 ? i : i - 1;
    return pictures.size() - 1;
}

// The picture on screen at `at`: the last that starts by then.
int onScreenAt(const QList<Picture>& pictures, double at) {
    int i = 0;
    while (i + 1 < pictures.size() && pictures[i + 1].time <= at + 0.0005) ++i;
    return i;
}

// The picture of `pictures` near `expect` (three either side) that `picture` is most like.
int likest(const QList<Picture>& pictures, const QByteArray& picture, int expect) {
    int best = expect;
    for (int i = std::max(0, expect - 3); i <= std::min<int>(pictures.size() - 1, expect + 3); ++i)
        if (distance(picture, pictures[i].rgb) < distance(picture, pictures[best].rgb) - 0.01) best = i;
    return best;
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

// "HH:MM:SS:FF" moved on by `frames` at `fps`; empty when it does not read. A drop-frame
// timecode ("HH:MM:SS;FF", 29.97 pictures a second) skips the labels 00 and 01 of every
// minute but each tenth.
QString timecodePlus(const QString& tc, int frames, int fps) {
    const QStringList p = tc.split(QRegularExpression("[:;]"));
    if (p.size() != 4 || fps <= 0) return {};
    const bool drop = tc.contains(';') && fps == 30;
    const qint64 minutes = p[0].toLongLong() * 60 + p[1].toLongLong();
    qint64 n = (minutes * 60 + p[2].toLongLong()) * fps + p[3].toLongLong() + frames;
    if (drop) {
        n -= 2 * (minutes - minutes / 10);  // the label's frame number
        const qint64 tens = n / 17982, rest = n % 17982;
        n += 18 * tens + (rest > 1 ? 2 * ((rest - 2) / 1798) : 0);
    }
    const int ff = int(n % fps);
    n /= fps;
    return QString("%1:%2:%3%4%5").arg(n / 3600, 2, 10, QChar('0')).arg(n / 60 % 60, 2, 10, QChar('0'))
        .arg(n % 60, 2, 10, QChar('0')).arg(drop ? ';' : ':').arg(ff, 2, 10, QChar('0'));
}

// The tags of a chained Ogg file where a range starting at `at` seconds begins: each link
// is a file of its own with its own comments, and mutagen reads only the first link's. The
// links are cut apart at the pages that begin their streams and looked at one by one.
Tags linkTagsAt(const Look& s, double at, const QString& work) {
    const QByteArray d = zvtest::readBytes(s.path);
    QList<int> starts;
    bool inHeaders = false;
    for (int i = 0; i + 27 <= d.size() && d.mid(i, 4) == "OggS";) {
        const int segments = uchar(d[i + 26]);
        if (i + 27 + segments > d.size()) break;
        int body = 0;
        for (int k = 0; k < segments; ++k) body += uchar(d[i + 27 + k]);
        const bool begins = uchar(d[i + 5]) & 0x02;
        if (begins && !inHeaders) starts << i;
        inHeaders = begins;
        i += 27 + segments + body;
    }
    double begins = 0;
    for (int k = 0; k < starts.size(); ++k) {
        const int end = k + 1 < starts.size() ? starts[k + 1] : d.size();
        const QString part = QString("%1/link%2.%3").arg(work).arg(k).arg(QFileInfo(s.path).suffix());
        QFile f(part);
        if (!f.open(QIODevice::WriteOnly) || f.write(d.mid(starts[k], end - starts[k])) != end - starts[k]) return s.tags;
        f.close();
        const Facts lf = parseFacts(QJsonDocument::fromJson(probeJson(part, false)).object(), nullptr);
        begins += lf.ok ? lf.length() : 0;
        if (at < begins - 1e-3 || k + 1 == starts.size()) {
            const Tags t = k == 0 ? s.tags : tagReader().read(part);
            QFile::remove(part);
            return t;
        }
        QFile::remove(part);
    }
    return s.tags;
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

QString cueText(const QList<QPair<double, QString>>& cues) {
    QStringList out;
    for (const auto& c : cues) out << fmt(c.first) + " " + c.second;
    return out.join(", ");
}

// ---- invariants of the picture as it is seen and the sound as it is kept ----

// What a shape is judged on beyond what every edit keeps: the dimensions its group adds, or
// its features name (a shape of an older group that carries the dimension).
struct Judged {
    bool aspect = false, fieldOrder = false, colour = false, bitDepth = false, details = false, cues = false;
    // Pictures that start after the sound, one picture a second, BDAV packets, odd sizes.
    bool latePicture = false, lowRate = false, bdav = false, oddSize = false;
};

Judged judged(const Shape& shape) {
    auto has = [&](const char* d) { return shape.group == d || shape.features.contains(d); };
    Judged j;
    j.aspect = has("aspect");
    j.fieldOrder = has("fieldorder");
    j.colour = has("colour");
    j.bitDepth = has("bitdepth");
    j.details = has("details");
    j.cues = has("cues");
    j.latePicture = has("latepicture");
    j.lowRate = has("lowrate");
    j.bdav = has("bdav");
    j.oddSize = has("oddsizes");
    return j;
}

// How far a picture may differ from the source's, as 64x36 RGB: what lossy codecs change
// of testsrc2, well below a lost range (about 15), a wrong matrix's colours or an HDR picture
// shown as SDR (about 40).
constexpr double kLookAlike = 9;

// Display aspect, field order, colour description, rotation and HDR side data: a copy keeps
// them; an encode carries them or changes the picture so it looks the same.
QStringList pictureKept(const Judged& j, const Stream& s, const Stream& r, bool copy, const Facts& sf, const Facts& rf) {
    QStringList broken;
    // A picture turned by its display matrix may be turned in its pixels instead (a copy into
    // a container that holds no turn encodes it again).
    const bool turned = s.rotation % 180 == 90 && r.rotation % 180 == 0;
    const double want = turned ? 1 / s.dar() : s.dar();
    if (j.aspect && s.dar() > 0 && r.dar() > 0 && std::abs(r.dar() - want) > 0.02 * want)
        broken << QString("display aspect %1 (%2x%3, SAR %4), the source's %5 (%6x%7, SAR %8)")
                      .arg(r.dar(), 0, 'f', 3).arg(r.width).arg(r.height).arg(r.sar, 0, 'f', 3)
                      .arg(want, 0, 'f', 3).arg(s.width).arg(s.height).arg(s.sar, 0, 'f', 3);
    // A half turn may be made in the pixels where the container holds none: the pictures
    // then look as the source's do (judged in judgeEdit).
    const bool halfTurned = (s.rotation - r.rotation + 360) % 360 == 180;
    if (j.details && s.rotation != r.rotation && !turned && !halfTurned)
        broken << QString("turned %1 degrees, the source %2").arg(r.rotation).arg(s.rotation);
    if (j.fieldOrder && !s.fieldOrder.isEmpty() && !r.fieldOrder.isEmpty() && s.fieldOrder != r.fieldOrder) {
        // Where the codec cannot code fields, progressive pictures are the way to keep the look.
        if (copy || codesFields(r.codec) || interlaced(r.fieldOrder) || !interlaced(s.fieldOrder))
            broken << QString("field order %1, the source's %2").arg(r.fieldOrder, s.fieldOrder);
    }
    if (!j.colour) return broken;
    const QStringList sc = {s.range, s.matrix, s.transfer, s.primaries}, rc = {r.range, r.matrix, r.transfer, r.primaries};
    if (copy && sc != rc)
        broken << QString("colour %1, the source's %2").arg(rc.join('/'), sc.join('/'));
    if (!copy && hdr(s) && hdr(r) && (r.primaries != s.primaries || r.transfer != s.transfer))
        broken << QString("HDR colour %1, the source's %2").arg(rc.join('/'), sc.join('/'));
    // HDR10 keeps its mastering display and light levels wherever it stays HDR.
    if (hdr(s) && hdr(r)) {
        for (const QString sd : {"Mastering display metadata", "Content light level metadata"})
            if (sf.pictureSideData.contains(sd) && !rf.pictureSideData.contains(sd)) broken << sd.toLower() + " lost";
    }
    return broken;
}

// The sound as it is kept: lossless into lossless keeps its bits (float may become 24-bit
// FLAC), as a copy always does; the layout stays where the channels do.
QStringList soundKept(const Judged& j, const Stream& s, const Stream& r, bool copy) {
    QStringList broken;
    if ((j.bitDepth || copy) && s.bits > 0 && lossless(r.codec)) {
        const bool floatToFlac = s.floating && r.codec == "flac" && r.bits >= 24;
        if (!floatToFlac && (r.bits < s.bits || (s.floating && !r.floating)))
            broken << QString("%1-bit%2 %3 became %4-bit%5 %6").arg(s.bits).arg(s.floating ? " float" : "", s.codec)
                          .arg(r.bits).arg(r.floating ? " float" : "", r.codec);
    }
    auto known = [](const QString& l) { return !l.isEmpty() && l != "unknown"; };
    if (j.details && s.channels == r.channels && known(s.layout) && known(r.layout) && r.layout != s.layout)
        broken << QString("channel layout %1, the source's %2").arg(r.layout, s.layout);
    return broken;
}

// The sample rates the encoder of a sound codec takes, as `ffmpeg -h encoder=` lists them;
// empty where it lists none.
QList<int> encoderRates(const QString& codec) {
    static QMap<QString, QList<int>> known;
    if (known.contains(codec)) return known[codec];
    static const QMap<QString, QString> encoders = {{"mp3", "libmp3lame"}, {"vorbis", "libvorbis"}, {"opus", "libopus"}};
    QList<int> rates;
    const QString help = QString::fromUtf8(zvtest::run("ffmpeg", {"-hide_banner", "-h", "encoder=" + encoders.value(codec, codec)}).out);
    const QRegularExpressionMatch m = QRegularExpression("Supported sample rates:([ 0-9]+)").match(help);
    for (const QString& r : m.captured(1).split(' ', Qt::SkipEmptyParts)) rates << r.toInt();
    return known[codec] = rates;
}

// An encoded sound keeps the source's sample rate where its encoder takes it, else it
// takes the nearest one the encoder does (FFmpeg's WMA encoders list none and refuse
// rates above 48 kHz; Opus decodes at 48 kHz whatever it was encoded at).
QStringList rateKept(const Stream& s, const Stream& r) {
    int want = s.sampleRate;
    const QList<int> rates = encoderRates(r.codec);
    for (int rate : rates)
        if (std::abs(rate - s.sampleRate) < std::abs(want - s.sampleRate) || !rates.contains(want)) want = rate;
    if (rates.isEmpty() && r.codec.startsWith("wmav")) want = std::min(want, 48000);
    // libvorbis lists none and refuses rates above 192 kHz.
    if (rates.isEmpty() && r.codec == "vorbis") want = std::min(want, 192000);
    if (r.codec == "opus") want = 48000;
    if (s.sampleRate > 0 && r.sampleRate != want)
        return {QString("%1 Hz %2 became %3 Hz %4, not %5 Hz").arg(s.sampleRate).arg(s.codec).arg(r.sampleRate).arg(r.codec).arg(want)};
    return {};
}

// An encoded picture stream keeps the source's frame rate where its encoder writes it, else
// the nearest one it does, as `ffmpeg -h encoder=` lists them (MPEG-1 writes the first eight,
// its standard's, the others only as unofficial extensions). Varying rates are not judged.
QStringList frameRateKept(const Stream& s, const Stream& r) {
    if (s.frameRate.isEmpty() || r.frameRate.isEmpty()) return {};
    static const QMap<QString, QString> encoders = {{"h264", "libx264"}, {"hevc", "libx265"}, {"vp8", "libvpx"},
                                                    {"vp9", "libvpx-vp9"}, {"theora", "libtheora"}, {"flv1", "flv"},
                                                    {"prores", "prores_ks"}};
    static QMap<QString, QStringList> known;
    if (!known.contains(r.codec)) {
        const QString help = QString::fromUtf8(
            zvtest::run("ffmpeg", {"-hide_banner", "-h", "encoder=" + encoders.value(r.codec, r.codec)}).out);
        QStringList rates = QRegularExpression("Supported framerates:([ 0-9/]+)").match(help).captured(1).split(' ', Qt::SkipEmptyParts);
        if (r.codec == "mpeg1video") rates = rates.mid(0, 8);
        known[r.codec] = rates;
    }
    QString want = s.frameRate;
    const double sr = ratio(s.frameRate);
    double best = -1;
    for (const QString& rate : known[r.codec]) {
        const double d = std::abs(ratio(rate) - sr);
        if (best < 0 || d < best - 1e-9) best = d, want = rate;
    }
    if (std::abs(ratio(r.frameRate) - ratio(want)) > 1e-3 * ratio(want))
        return {QString("%1 fps %2 became %3 fps %4, not %5 fps").arg(s.frameRate, s.codec, r.frameRate, r.codec, want)};
    return {};
}

// A stream's language, title and dispositions, where both containers name them.
QStringList detailsKept(const QString& what, const Stream& s, const Stream& r, bool sameContainer) {
    QStringList broken;
    for (const QString key : {"language", "title"}) {
        const QString a = s.tags[key].toString();
        if (!a.isEmpty() && a != "und" && r.tags[key].toString() != a)
            broken << QString("%1's %2 \"%3\" became \"%4\"").arg(what, key, a, r.tags[key].toString());
    }
    if (sameContainer && (s.isDefault != r.isDefault || s.forced != r.forced))
        broken << QString("%1 default %2 forced %3, the source's %4 %5").arg(what).arg(r.isDefault).arg(r.forced)
                      .arg(s.isDefault).arg(s.forced);
    return broken;
}


// ---- tag fields under each kind of tag's own name, channels on their speakers ----

// Whether the result's tags hold `field` ("lyrics", "comment", or a field of the user's own)
// with its value under the name its kind of tag gives it: an ID3v2 USLT or COMM frame (in any
// language) or TXXX frame, MP4's ©lyr, ©cmt or freeform atom, a Vorbis comment, an ASF
// attribute. Where mutagen reads no tags (Matroska; an ID3v2 tag in front of ADTS, which it
// cannot sync past), and for the QuickTime text atoms of a MOV file (which mutagen does not
// read beside the iTunes list), the name FFmpeg's reader gives it: an ID3v2 tag's lyrics are
// "lyrics-<language>" there.
bool fieldHeld(const Tags& t, const Facts& f, const QString& field, const QString& value) {
    const bool lyrics = field == "lyrics", comment = field == "comment";
    QString want;
    if (t.kind == "id3") want = lyrics ? "USLT:" : comment ? "COMM:" : "TXXX:" + field;
    else if (t.kind == "mp4")
        want = lyrics ? QString::fromUtf8("\xc2\xa9lyr") : comment ? QString::fromUtf8("\xc2\xa9" "cmt") : "----:com.apple.iTunes:" + field;
    else if (t.kind == "vorbis") want = field.toUpper();
    else if (t.kind == "asf") want = lyrics ? "WM/Lyrics" : comment ? "Description" : field;
    if (!want.isEmpty()) {
        // Attribute names are read in lower case (TagReader); Vorbis names the comment either way.
        const Qt::CaseSensitivity cs = t.kind == "asf" ? Qt::CaseInsensitive : Qt::CaseSensitive;
        for (const QString& kv : t.fields) {
            const QString k = kv.section('=', 0, 0);
            if (kv.section('=', 1) == value &&
                (k.compare(want, cs) == 0 || (t.kind == "id3" && want.endsWith(':') && k.startsWith(want)) ||
                 (comment && t.kind == "vorbis" && k == "DESCRIPTION")))
                return true;
        }
        if (f.tags.value("major_brand").trimmed() != "qt") return false;
    }
    const bool id3 = f.format == "aac" || f.format == "aiff" || f.format == "mp3";
    for (auto it = f.tags.begin(); it != f.tags.end(); ++it)
        if (it.value() == value && (it.key() == field.toLower() || (lyrics && id3 && it.key().startsWith("lyrics-"))))
            return true;
    return false;
}

// FFmpeg's names of a layout's channels in their order ("5.1(side)", "6 channels (FL+FR+...)");
// empty for a layout it names no speakers of.
QStringList channelNames(const QString& layout, int channels) {
    static const QMap<QString, QString> known = [] {
        QMap<QString, QString> m;
        bool standard = false;
        for (const QString& line : QString::fromUtf8(zvtest::run("ffmpeg", {"-hide_banner", "-layouts"}).out).split('\n')) {
            if (line.startsWith("Standard channel layouts")) standard = true;
            const QStringList p = line.simplified().split(' ');
            if (standard && p.size() == 2 && p[0] != "NAME") m[p[0]] = p[1];
        }
        return m;
    }();
    const QRegularExpressionMatch custom = QRegularExpression("\\(([A-Z0-9+]+)\\)$").match(layout);
    const QStringList names = (known.contains(layout) ? known[layout] : custom.hasMatch() ? custom.captured(1) : QString())
                                  .split('+', Qt::SkipEmptyParts);
    return names.size() == channels ? names : QStringList();
}

// Each channel of the first sound stream, 8 kHz, half a second from 0.5 s in.
QVector<QVector<float>> channelSound(const QString& path, int channels) {
    const auto r = zvtest::run("ffmpeg", {"-v", "error", "-nostdin", "-i", path, "-map", "0:a:0", "-ss", "0.5", "-t", "0.5",
                                          "-ar", QString::number(kSoundRate), "-f", "f32le", "-"});
    QVector<QVector<float>> out(channels);
    const int frames = channels > 0 ? int(r.out.size() / 4 / channels) : 0;
    const auto* v = reinterpret_cast<const float*>(r.out.constData());
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i) out[c] << v[i * channels + c];
    return out;
}

// The power of a tone in a stretch of sound (Goertzel), per sample.
double tonePower(const QVector<float>& x, double hz) {
    const double k = 2 * std::cos(2 * M_PI * hz / kSoundRate);
    double s1 = 0, s2 = 0;
    for (float v : x) {
        const double s0 = v + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return x.isEmpty() ? 0 : (s1 * s1 + s2 * s2 - k * s1 * s2) / (double(x.size()) * x.size());
}

// Where a speaker stands: left, centre or right; front, side, back or low (the LFE).
QPair<QChar, QChar> placeOf(const QString& ch) {
    const QChar x = ch.endsWith('L') || ch.endsWith("LC") ? 'L' : ch.endsWith('R') || ch.endsWith("RC") ? 'R' : 'C';
    if (ch.startsWith("LFE")) return {'C', 'E'};
    if (ch.startsWith('S')) return {x, 'S'};
    if (ch.startsWith('B')) return {x, 'B'};
    return {x, 'F'};
}

// Each source channel's tone plays loudest from its own speaker in the result, or where the
// result has none, from the one that stands in for it (a side speaker's back one, as AAC's
// 5.1 names its surrounds), else from one in the same place, the same row or on the same
// side (a mix-down); an LFE the result has no speaker for may be left out of the mix.
QStringList speakersKept(const Shape& shape, const Look& s, const Look& res) {
    const Stream* ss = streamAt(s.facts, s.audioIndex);
    const Stream* rs = streamAt(res.facts, res.audioIndex);
    if (!ss || !rs) return {};
    // One or two channels with no layout stated (WMA) are mono or stereo.
    auto names = [](const Stream* st) {
        const bool plain = st->channels <= 2 && (st->layout.isEmpty() || st->layout == "unknown");
        return channelNames(plain ? QString(st->channels == 1 ? "mono" : "stereo") : st->layout, st->channels);
    };
    const QStringList from = names(ss), to = names(rs);
    if (to.isEmpty())
        return {QString("the sound states no layout (\"%1\", %2 channels): its channels have no speakers").arg(rs->layout).arg(rs->channels)};
    if (from.isEmpty()) return {"the source's layout " + ss->layout + " names no speakers"};
    const QVector<QVector<float>> was = channelSound(s.path, ss->channels), is = channelSound(res.path, rs->channels);
    QStringList broken;
    auto standIn = [](const QString& ch) {
        static const QMap<QString, QString> m = {{"SL", "BL"}, {"SR", "BR"}, {"BL", "SL"}, {"BR", "SR"}, {"LFE2", "LFE"}};
        return m.value(ch);
    };
    for (int c = 0; c < from.size(); ++c) {
        const QString ch = from[c];
        const double hz = shape.tones.value(ch);
        if (hz <= 0) continue;
        if (ch == "LFE" && !to.contains("LFE")) continue;
        QList<int> home;
        auto where = [&](auto&& fits) {
            for (int k = 0; k < to.size(); ++k)
                if (fits(to[k])) home << k;
        };
        where([&](const QString& n) { return n == ch; });
        if (home.isEmpty() && !from.contains(standIn(ch))) where([&](const QString& n) { return n == standIn(ch); });
        if (home.isEmpty()) where([&](const QString& n) { return placeOf(n) == placeOf(ch); });
        if (home.isEmpty()) where([&](const QString& n) { return placeOf(n).second == placeOf(ch).second; });
        if (home.isEmpty()) where([&](const QString& n) { return placeOf(n).first == placeOf(ch).first; });
        if (home.isEmpty()) where([](const QString&) { return true; });
        int loudest = 0;
        double total = 0;
        for (int k = 0; k < is.size(); ++k) {
            total += tonePower(is[k], hz);
            if (tonePower(is[k], hz) > tonePower(is[loudest], hz)) loudest = k;
        }
        const double own = c < was.size() ? tonePower(was[c], hz) : 0;
        QStringList homes;
        for (int k : home) homes << to[k];
        if (total < 0.01 * own)
            broken << QString("the %1 channel (%2 Hz) is lost").arg(ch).arg(hz);
        else if (!home.contains(loudest))
            broken << QString("the %1 channel (%2 Hz) plays from %3 of %4, not %5").arg(ch).arg(hz).arg(to[loudest], rs->layout,
                                                                                             homes.join(" or "));
    }
    return broken;
}

// A merged part without pictures shows black ones from `from` to `to` (seconds on the
// result's clock), and at least one.
QStringList partBlack(const Look& res, double from, double to, int part) {
    int seen = 0;
    for (const Picture& q : res.pictures) {
        const double t = q.time - res.facts.start;
        if (t < from || t > to) continue;
        ++seen;
        double sum = 0;
        for (char b : q.rgb) sum += uchar(b);
        if (sum / std::max(1, int(q.rgb.size())) > 16)
            return {QString("part %1 has no pictures, but the merge shows one at %2 s").arg(part).arg(fmt(t))};
    }
    if (!seen) return {QString("part %1 has no pictures, and the merge shows none from %2 s").arg(part).arg(fmt(from))};
    return {};
}

// A merged part without sound is silent from `from` to `to`.
QStringList partSilent(const Look& res, double from, double to, int part) {
    const Stream* a = streamAt(res.facts, res.audioIndex);
    const double zero = a ? a->firstSample - res.facts.start : 0;
    for (int i = std::max(0, int((from - zero) * kSoundRate)); i < std::min<int>(res.sound.size(), int((to - zero) * kSoundRate)); ++i)
        if (std::abs(res.sound[i]) > 0.01)
            return {QString("part %1 has no sound, but the merge sounds at %2 s").arg(part).arg(fmt(zero + double(i) / kSoundRate))};
    return {};
}

// Pictures and sound this close count as together, at any frame rate.
constexpr double kInSync = 0.045;

// The first picture that starts in the range shows where it started, less the sound's lead.
QStringList nextPictureInPlace(const Look& s, const Look& res, double at, double lead, double within) {
    int next = 0;
    while (next < s.pictures.size() && s.pictures[next].time < at + 0.0005) ++next;
    if (next >= s.pictures.size()) return {};
    int best = -1;
    for (int i = 0; i < res.pictures.size(); ++i)
        if (best < 0 || distance(res.pictures[i].rgb, s.pictures[next].rgb) < distance(res.pictures[best].rgb, s.pictures[next].rgb))
            best = i;
    if (best < 0 || distance(res.pictures[best].rgb, s.pictures[next].rgb) > kLookAlike)
        return {QString("the source's picture at %1 s is not among the first").arg(fmt(s.pictures[next].time - s.facts.start))};
    const double shown = res.pictures[best].time - res.facts.start, wantAt = s.pictures[next].time - at - lead;
    if (std::abs(shown - wantAt) > within)
        return {QString("the source's picture at %1 s shows at %2 s, not %3 s")
                    .arg(fmt(s.pictures[next].time - s.facts.start), fmt(shown), fmt(wantAt))};
    return {};
}

// A transport stream written as BDAV (.m2ts) has 192-byte packets, a sync byte 4 bytes into each.
bool bdavPackets(const QString& path) {
    const QByteArray d = zvtest::readBytes(path);
    if (d.size() < 192 * 8) return false;
    for (int k = 0; k < 8; ++k)
        if (uchar(d[4 + 192 * k]) != 0x47) return false;
    return true;
}

// Odd sizes stay where the codec takes them, or the log says what they were made; BDAV
// stays BDAV.
QStringList sizeKept(const Judged& j, const Case& c, const QList<Stream>& sv, const QList<Stream>& rv,
                     const QString& result, const QString& log) {
    QStringList broken;
    const QString ext = QFileInfo(result).suffix();
    if ((ext == "m2ts" || ext == "mts") && !bdavPackets(result))
        broken << "the ." + ext + " result is not written in 192-byte packets";
    if (!j.oddSize || sv.isEmpty() || rv.isEmpty() || c.edit == Edit::CopyTrim) return broken;
    const Stream &a = sv[0], &b = rv[0];
    if (a.width == b.width && a.height == b.height) return broken;
    const QString told = QString("%1x%2 pictures are encoded at %3x%4").arg(a.width).arg(a.height).arg(b.width).arg(b.height);
    if (!log.contains("Warning:") || !log.contains(told))
        broken << QString("the %1x%2 pictures became %3x%4 without a word").arg(a.width).arg(a.height).arg(b.width).arg(b.height);
    return broken;
}

}  // namespace

// What CorpusFloor.cpp shares of the looks above.
namespace inner {
Look lookAt(const QString& path, int count, const QString& keep) { return look(path, count, keep); }
double pictureDistance(const QByteArray& a, const QByteArray& b) { return distance(a, b); }
QPair<int, double> soundAt(const QVector<float>& whole, const QVector<float>& part, int expected, int radius) {
    return locate(whole, part, expected, radius);
}
bool writerTag(const QString& key) { return staleTag(key); }
const Stream* stream(const Facts& f, int index) { return streamAt(f, index); }
double lookAlike() { return kLookAlike; }
double inSync() { return kInSync; }
int soundRate() { return kSoundRate; }
}  // namespace inner

// ---- edits ----

QString editName(Edit e) {
    switch (e) {
    case Edit::Probe: return "probe";
    case Edit::CopyTrim: return "copytrim";
    case Edit::ConvTrim: return "convtrim";
    case Edit::Convert: return "convert";
    case Edit::Merge: return "merge";
    case Edit::MergeCopy: return "mergecopy";
    case Edit::TagWrite: return "tagwrite";
    case Edit::Snapshot: return "snapshot";
    }
    return {};
}

QString Case::label() const {
    QString l = shape.name + "/" + editName(edit);
    if (!target.isEmpty()) l += ">" + target;
    if (edit == Edit::CopyTrim || edit == Edit::ConvTrim) l += "@" + QString::number(start) + ":" + QString::number(length);
    if (edit == Edit::Snapshot) l += "@" + QString::number(start);
    return l;
}

QList<Case> cases(const QList<Shape>& shapes, const QList<Edit>& edits) {
    QList<Case> out;
    for (const Shape& s : shapes) {
        for (Edit e : edits) {
            if (e != Edit::Probe && !s.edits.contains(editName(e))) continue;
            if (e == Edit::CopyTrim || e == Edit::ConvTrim) {
                for (const auto& t : e == Edit::CopyTrim ? s.trims : s.convTrims) out << Case{s, e, t.first, t.second, {}};
                for (const QString& into : e == Edit::CopyTrim ? s.copyInto : QStringList())
                    for (const auto& t : s.trims) out << Case{s, e, t.first, t.second, into};
            } else if (e == Edit::Snapshot) {
                for (double at : s.snapshots) out << Case{s, e, at, 0, {}};
            } else if ((e == Edit::Merge || e == Edit::MergeCopy) && !s.mergeInto.isEmpty()) {
                for (const QString& t : s.mergeInto) out << Case{s, e, 0, 0, t};
            } else {
                if (e != Edit::Convert || s.convertOwn) out << Case{s, e, 0, 0, {}};
                if (e == Edit::Convert)
                    for (const QString& t : s.targets) out << Case{s, e, 0, 0, t};
            }
        }
    }
    return out;
}

Judge::Judge(const QString& corpusFolder, const QString& workFolder) : m_corpus(corpusFolder), m_work(workFolder) {}
Judge::~Judge() = default;

std::shared_ptr<Look> Judge::source(const QString& file) {
    auto& s = m_sources[file];
    if (!s) s = std::make_shared<Look>(look(m_corpus + "/" + file, 0, m_corpus + "/looks"));
    return s;
}

QStringList Judge::run(const Case& c, QString* log) {
    m_result.reset();
    const auto s = source(c.shape.reference.isEmpty() ? c.shape.file : c.shape.reference);
    if (!s->facts.ok) return {"the source does not probe"};
    const QString input = m_corpus + "/" + c.shape.file;
    const QString ext = c.target.isEmpty() ? c.shape.ext() : c.target;
    const QString result = QString("%1/%2-%3.%4").arg(m_work).arg(++m_counter).arg(editName(c.edit), ext);
    QStringList args;
    const QString tool = zvtest::binDir() + "/kxtool";
    zvtest::RunResult r;
    switch (c.edit) {
    case Edit::Probe:
        r = zvtest::run(tool, {"probe", input}, 120000);
        *log = QString::fromUtf8(r.out + r.err);
        if (r.exitCode != 0) return {"the probe fails"};
        return judgeProbe(*s, *log);
    case Edit::Snapshot: {
        const QString bmp = result + ".bmp";
        r = zvtest::run(tool, {"snapshot", input, "--at", QString::number(c.start), bmp}, 120000);
        *log = QString::fromUtf8(r.out + r.err);
        if (!r.finished || r.exitCode != 0) return {"the snapshot fails (exit " + QString::number(r.exitCode) + ")"};
        QStringList broken = c.shape.floor ? judgeFloor(c, *s, bmp, false, *log, nullptr) : QStringList();
        return broken << judgeSnapshot(c, *s, bmp, *log);
    }
    case Edit::TagWrite: {
        QFile::remove(result);
        if (!QFile::copy(input, result)) return {"the source could not be copied"};
        r = zvtest::run(zvtest::binDir() + "/audiotag", {"set", result, "title=Corpus edit", "comment=Corpus note"}, 120000);
        break;
    }
    case Edit::Merge:
    case Edit::MergeCopy: {
        args = QStringList{"merge", input};
        for (const QString& part : c.shape.mergeWith.isEmpty() ? QStringList{c.shape.file} : c.shape.mergeWith)
            args << m_corpus + "/" + part;
        args << result;
        if (c.edit == Edit::MergeCopy) args << "--copy";
        r = zvtest::run(tool, args, 300000);
        break;
    }
    default:
        args = QStringList{"convert", input, result};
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
    // A copy merge joins parts of the same streams only: one of parts that differ is refused.
    bool unlikeParts = false;
    if (c.edit == Edit::MergeCopy)
        for (const QString& part : c.shape.mergeWith) {
            const auto p = source(part);
            unlikeParts = unlikeParts || (p->videoIndex >= 0) != (s->videoIndex >= 0) ||
                          (p->audioIndex >= 0) != (s->audioIndex >= 0);
        }
    if (pastEnd || unlikeParts) {
        if (r.exitCode == 0)
            broken << (pastEnd ? "a range past the source's end (" + fmt(s->length) + " s) was not refused"
                               : QString("a copy merge of parts with other streams was not refused"));
        if (!log->contains("Error:")) broken << "the refusal has no Error: line";
        if (QFileInfo::exists(result)) broken << "the refusal left a file";
        return broken;
    }
    if (r.exitCode != 0) {
        broken << "the edit failed (exit " + QString::number(r.exitCode) + ")";
        if (c.shape.floor) {
            // A refusal that names why is all that can be asked where ffmpeg makes no whole file.
            bool excused = false;
            const QStringList floor = judgeFloor(c, *s, result, true, *log, &excused);
            if (excused) return QFileInfo::exists(result) ? QStringList{"the refusal left a file"} : QStringList();
            broken << floor;
        }
        return broken;
    }
    if (!QFileInfo::exists(result)) return {"no result file"};
    if (ext == "flac") {
        const auto t = zvtest::run("flac", {"-t", "-s", result});
        if (t.exitCode != 0) broken << "flac -t fails: " + QString::fromUtf8(t.err).left(300);
    }
    switch (c.edit) {
    case Edit::TagWrite: broken << judgeTagWrite(c, *s, result); break;
    case Edit::Merge:
    case Edit::MergeCopy: broken << judgeMerge(c, *s, result); break;
    default: broken << judgeEdit(c, *s, result, *log); break;
    }
    if (c.shape.floor) broken << judgeFloor(c, *s, result, false, *log, nullptr);
    if (broken.isEmpty()) QFile::remove(result);
    return broken;
}

QStringList Judge::judgeEdit(const Case& c, const Look& s, const QString& result, const QString& log) {
    QStringList broken;
    const bool copy = c.edit == Edit::CopyTrim;
    const bool sameContainer = c.target.isEmpty();
    const Facts& sf = s.facts;
    const Judged j = judged(c.shape);
    // One picture a second: the first pictures, to place the first that starts in the range.
    // Every picture where the result is judged beside ffmpeg's too.
    const Look res = c.shape.floor ? *(m_result = std::make_shared<Look>(look(result, 0))) : look(result, j.lowRate ? 4 : 1);
    const Facts& rf = res.facts;
    if (!rf.ok) return {"the result does not probe"};
    if (!res.errors.isEmpty() && s.errors.isEmpty()) broken << "the result does not decode cleanly: " + res.errors.left(300);
    // A copy may start up to a sound packet before the range (where the container cannot
    // start inside one) and end with the picture shown at the end: a frame and a packet.
    // A conversion's encoder may add its priming and fill its last frame: two packets. The
    // source's own offset between its picture and sound streams (ASF's writer) comes on top,
    // unless the picture starting late is what is judged.
    // A conversion takes the source's default sound track (Look::audioIndex): judged as its first.
    auto chosenFirst = [&](QList<Stream> list, const QString& type) {
        for (int k = 0; !copy && type == "audio" && k < list.size(); ++k)
            if (list[k].index == s.audioIndex) list.move(k, 0);
        return list;
    };
    const QList<Stream> sv = sf.of("video"), sa = chosenFirst(sf.of("audio"), "audio"), rv = rf.of("video"), ra = rf.of("audio");
    const double skew = !sv.isEmpty() && !sa.isEmpty() && !j.latePicture ? std::abs(sv[0].start - sa[0].start) : 0.0;
    // A copy of sound alone is exact to a packet at both ends: it may start a packet early and
    // end a packet late.
    const double tol = sf.frame + (copy && sv.isEmpty() ? 2 : copy ? 1 : 2) * sf.packet + skew + 0.005;

    // Streams and planes.
    for (const QString type : {"video", "audio", "subtitle", "attachment", "cover"}) {
        const QList<Stream> a = sf.of(type), b = rf.of(type);
        auto describe = [&](const QList<Stream>& list) {
            QStringList d;
            for (const Stream& st : list) {
                QString x = st.codec;
                // At the size it is shown: turned in its pixels or by its display matrix alike.
                const bool quarter = st.rotation % 180 == 90;
                if (type == "video")
                    x += QString(" %1 %2x%3%4").arg(st.pixFmt).arg(quarter ? st.height : st.width).arg(quarter ? st.width : st.height)
                             .arg(st.alpha ? " alpha" : "");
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
            // A sound format's result has no pictures to keep.
            const bool soundOnly = type == "video" && QStringList{"mp3", "m4a", "flac", "wav", "ogg", "opus", "wma", "mka",
                                                                  "aac", "aiff", "ac3", "eac3", "mp2", "caf"}
                                                          .contains(QFileInfo(result).suffix());
            if (!a.isEmpty() && b.size() != 1 && !soundOnly)
                broken << QString("%1 streams: %2 in the result").arg(type).arg(b.size());
            if (type == "video" && !a.isEmpty() && !b.isEmpty() && a[0].alpha && holdsAlpha(b[0].codec) && !b[0].alpha)
                broken << "the alpha plane is lost though " + b[0].codec + " holds one";
        } else if ((type == "attachment" || type == "cover") && sameContainer) {
            if (a.size() != b.size()) broken << QString("%1s: %2 in the source, %3 in the result").arg(type).arg(a.size()).arg(b.size());
        }
    }
    // How the pictures are seen, how the sound is kept, what each track is called.
    for (int i = 0; i < sv.size() && i < rv.size() && (copy || i == 0); ++i)
        for (const QString& b : pictureKept(j, sv[i], rv[i], copy, sf, rf)) broken << QString("video %1: %2").arg(i).arg(b);
    for (int i = 0; i < sa.size() && i < ra.size() && (copy || i == 0); ++i)
        for (const QString& b : soundKept(j, sa[i], ra[i], copy)) broken << QString("audio %1: %2").arg(i).arg(b);
    if (!copy && !sa.isEmpty() && !ra.isEmpty())
        for (const QString& b : rateKept(sa[0], ra[0])) broken << "audio 0: " + b;
    if (!copy && !sv.isEmpty() && !rv.isEmpty())
        for (const QString& b : frameRateKept(sv[0], rv[0])) broken << "video 0: " + b;
    if (sameContainer && j.details) {
        for (const QString type : {"video", "audio", "subtitle"}) {
            const QList<Stream> a = chosenFirst(sf.of(type), type), b = rf.of(type);
            for (int i = 0; i < a.size() && i < b.size() && (copy || i == 0); ++i)
                broken << detailsKept(QString("%1 %2").arg(type).arg(i), a[i], b[i], copy);
        }
    }

    // Tags and covers, as ffprobe and mutagen read them: all of them within a container, the
    // shape's own list into another.
    if (sameContainer) {
        for (auto it = sf.tags.begin(); it != sf.tags.end(); ++it) {
            if (staleTag(it.key())) continue;
            if (rf.tags.value(it.key()) != it.value())
                broken << QString("tag %1: \"%2\" became \"%3\"").arg(it.key(), it.value(), rf.tags.value(it.key()));
        }
        if (s.tags.kind != "none") {
            const Tags was = c.shape.features.contains("chained") && c.start > 0 ? linkTagsAt(s, c.start, m_work) : s.tags;
            const QStringList lost = minus(was.fields, res.tags.fields);
            if (!lost.isEmpty()) broken << "fields lost: " + lost.join(" | ");
            const QStringList lostPictures = minus(s.tags.pictures, res.tags.pictures);
            if (!lostPictures.isEmpty()) broken << "pictures lost: " + lostPictures.join(" | ");
        }
    }
    for (auto it = c.shape.carry.begin(); it != c.shape.carry.end(); ++it)
        if (rf.tags.value(it.key()) != it.value())
            broken << QString("tag %1: \"%2\" became \"%3\"").arg(it.key(), it.value(), rf.tags.value(it.key()));
    for (auto it = c.shape.fields.begin(); it != c.shape.fields.end(); ++it)
        if (!fieldHeld(res.tags, rf, it.key(), it.value()))
            broken << QString("the %1 field \"%2\" is not under the %3 tag's name for it (fields: %4)")
                          .arg(it.key(), it.value(), res.tags.kind, res.tags.fields.join(" | "));
    if (!c.shape.tones.isEmpty()) broken << speakersKept(c.shape, s, res);

    // The range: its length, where each stream ends, the chapters in it.
    const int rai = res.audioIndex;
    const double asked = c.length > 0 ? c.length : s.length - c.start;
    if (std::abs(res.length - asked) > tol)
        broken << QString("length %1 s, asked %2 s (within %3)").arg(fmt(res.length), fmt(asked), fmt(tol));
    for (int i = 0; i < sv.size() && i < rv.size() && (copy || i == 0); ++i) {
        if (sv[i].end < 0 || rv[i].end < 0) continue;
        const double want = std::min(asked, sv[i].end - sf.start - c.start);
        const double ends = rv[i].end - rf.start;
        if (ends < want - tol) broken << QString("video stream %1 ends at %2 s, not %3 s").arg(i).arg(fmt(ends), fmt(want));
    }
    if (rai >= 0 && s.audioIndex >= 0) {
        const double want = std::min(asked, soundEnd(sf, s.audioIndex, s.sound) - c.start);
        const double ends = soundEnd(rf, rai, res.sound);
        if (ends < want - tol) broken << QString("the sound ends at %1 s, not %2 s").arg(fmt(ends), fmt(want));
    }
    // Chapters in the range. Cue points (a FLAC CUESHEET, a WAV cue chunk), which ffprobe
    // shows as chapters up to the next, are points: judged below.
    if (s.tags.cues.isEmpty()) {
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
    }
    // A start timecode moves with the start: it names the first picture, the first at or
    // after the start (the source's first is the one it names).
    const QString tc = sf.timecode();
    if (!tc.isEmpty() && !sv.isEmpty() && !s.pictures.isEmpty()) {
        const int fps = int(std::lround(1 / std::max(sf.frame, 1e-3)));
        const double at = c.start + sf.start;
        int first = 0;
        while (first + 1 < s.pictures.size() && s.pictures[first].time < at - 0.0005) ++first;
        const QString expect = timecodePlus(tc, first, fps);
        if (rf.timecode() != expect) broken << "timecode " + rf.timecode() + ", want " + expect;
    }
    broken << sizeKept(j, c, sv, rv, result, log);

    // Where the result's start lies in the source, told by its sound: at the range start,
    // or up to a sound packet before it where the container cannot start inside a packet
    // (or hide an encoder's priming).
    const Stream* ss = streamAt(sf, s.audioIndex);
    const Stream* rs = streamAt(rf, rai);
    double lead = 0;
    if (ss && rs && !s.sound.isEmpty()) {
        // From 50 ms in: an encoder's priming may come first where the container cannot hide it.
        const int skip = kSoundRate / 20;
        const QVector<float> part = res.sound.mid(skip, int(0.3 * kSoundRate));
        if (part.size() < kSoundRate / 20) {
            broken << "too little sound decodes";
        } else {
            const double rel = rs->firstSample - rf.start + 0.05;  // that sample, on the result's clock
            const int expected = int(std::lround((c.start + rel + sf.start - ss->firstSample) * kSoundRate));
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
    // Cue points in the range stay, moved with the start: in a copy, and where lossless sound
    // is encoded losslessly into its own container at its own rate (each sample the source's).
    const bool samplesKept = copy || (sameContainer && ss && rs && lossless(ss->codec) && lossless(rs->codec) &&
                                      ss->sampleRate == rs->sampleRate);
    if (samplesKept && j.cues && !s.tags.cues.isEmpty()) {
        QList<QPair<double, QString>> inRange;
        QString before;  // the point whose part the range starts in may stand at its start
        for (const auto& q : s.tags.cues) {
            if (q.first < c.start - 0.0005) before = q.second;
            else if (q.first < c.start + asked - 0.0005) inRange << qMakePair(q.first - c.start - lead, q.second);
        }
        if (!before.isEmpty() && !res.tags.cues.isEmpty() && res.tags.cues[0].first < 0.01 &&
            res.tags.cues[0].second == before && (inRange.isEmpty() || inRange[0].first > 0.01))
            inRange.prepend(qMakePair(0.0, before));
        bool same = inRange.size() == res.tags.cues.size();
        for (int i = 0; same && i < inRange.size(); ++i)
            same = inRange[i].second == res.tags.cues[i].second && std::abs(inRange[i].first - res.tags.cues[i].first) < 0.01;
        if (!same) broken << "cue points [" + cueText(res.tags.cues) + "], want [" + cueText(inRange) + "]";
    }
    // The first picture is the one shown at the start, and shows with the sound it had; it
    // looks like it (an HDR source turned SDR like the judge's tone map).
    const int rvi = res.videoIndex;
    if (s.videoIndex >= 0 && rvi >= 0 && !s.pictures.isEmpty()) {
        const Stream* sv0 = streamAt(sf, s.videoIndex);
        const Stream* rv0 = streamAt(rf, rvi);
        const bool sdr = hdr(*sv0) && !hdr(*rv0);
        const double at = c.start + sf.start;
        int expect = shownAt(s.pictures, at, sf.frame);
        const QList<Picture> reference =
            sdr && !res.pictures.isEmpty() ? toneMapped(s, m_corpus + "/looks", res.pictures[0].rgb, expect) : s.pictures;
        if (res.pictures.isEmpty() || reference.size() != s.pictures.size()) {
            broken << (res.pictures.isEmpty() ? "no picture decodes" : "the source's tone-mapped pictures are missing");
        } else {
            const QByteArray& first = res.pictures[0].rgb;
            const int best = likest(reference, first, expect);
            // The picture on screen at the start may come first, for the part of its frame
            // after the start (an edit list starts a copy inside it; an encode may start on it).
            if (best == onScreenAt(s.pictures, at)) expect = best;
            if (best != expect)
                broken << QString("the first picture is the source's at %1 s, not %2 s").arg(fmt(s.pictures[best].time - sf.start),
                                                                                             fmt(s.pictures[expect].time - sf.start));
            // Turned a quarter in its pixels, a picture is not compared with the source's as it
            // is stored; turned half, it looks as the source's does as shown (the decode turns both).
            const bool turned = (sv0->rotation - rv0->rotation) % 180 != 0;
            const bool halfTurned = sv0->rotation != rv0->rotation && !turned;
            const double d = distance(first, reference[best].rgb);
            if ((j.colour || halfTurned) && !turned && d > kLookAlike)
                broken << QString("the first picture looks unlike the source's%1 (difference %2, at most %3)")
                              .arg(sdr ? " tone-mapped" : "").arg(d, 0, 'f', 1).arg(kLookAlike);
            // On the result's clock: where the source showed it after the start (a picture held
            // from before the start shows at the start), less the sound's lead. With a
            // picture a second, within what keeps pictures and sound together, not a frame.
            const double shown = res.pictures[0].time - rf.start;
            const double wantAt = std::max(0.0, s.pictures[expect].time - at) - lead;
            const double inPlace = (j.lowRate ? std::min(sf.frame, kInSync) : sf.frame) + sf.packet + 0.003;
            if (std::abs(shown - wantAt) > inPlace)
                broken << QString("the first picture shows at %1 s, not %2 s").arg(fmt(shown), fmt(wantAt));
            if (j.lowRate) broken << nextPictureInPlace(s, res, at, lead, inPlace);
        }
    }
    return broken;
}

QStringList Judge::judgeProbe(const Look& s, const QString& out) {
    const QRegularExpressionMatch m = QRegularExpression("duration_us=(\\d+)").match(out);
    const double said = m.hasMatch() ? m.captured(1).toDouble() / 1e6 : -1;
    const double tol = std::max(s.facts.frame, s.facts.packet) + 0.005;
    if (std::abs(said - s.length) > tol)
        return {QString("the probe says %1 s, the file holds %2 s from its first sample").arg(fmt(said), fmt(s.length))};
    return {};
}

QStringList Judge::judgeSnapshot(const Case& c, const Look& s, const QString& bmp, const QString& out) {
    QStringList broken;
    const auto r = zvtest::run("ffmpeg", {"-v", "error", "-nostdin", "-i", bmp, "-s", QString("%1x%2").arg(kPicW).arg(kPicH),
                                          "-pix_fmt", "rgb24", "-f", "rawvideo", "-"});
    if (r.out.size() != kPicSize || s.pictures.isEmpty()) return {"the snapshot does not read"};
    QFile::remove(bmp);
    // The tool prints the picture's size.
    const QRegularExpressionMatch m = QRegularExpression("^(\\d+)x(\\d+)$", QRegularExpression::MultilineOption).match(out);
    const Stream* v = streamAt(s.facts, s.videoIndex);
    // Stored at the display aspect, turned as it is shown; square pixels at their own size.
    if (m.hasMatch() && v && v->rotation == 0) {
        const double got = m.captured(1).toDouble() / std::max(1.0, m.captured(2).toDouble());
        if (std::abs(got - v->dar()) > 0.02 * v->dar())
            broken << QString("the snapshot is %1x%2, the picture's display aspect %3").arg(m.captured(1), m.captured(2))
                          .arg(v->dar(), 0, 'f', 3);
        if (judged(c.shape).oddSize && v->sar == 1 && (m.captured(1).toInt() != v->width || m.captured(2).toInt() != v->height))
            broken << QString("the snapshot is %1x%2, the picture %3x%4").arg(m.captured(1), m.captured(2)).arg(v->width).arg(v->height);
    }
    const bool sdr = v && hdr(*v);
    const double at = c.start + s.facts.start;
    int expect = onScreenAt(s.pictures, at);
    const QList<Picture> reference = sdr ? toneMapped(s, m_corpus + "/looks", r.out, expect) : s.pictures;
    if (reference.size() != s.pictures.size()) return broken << "the source's tone-mapped pictures are missing";
    const int best = likest(reference, r.out, expect);
    // The picture on screen: the next one, however soon it comes, is not shown yet.
    if (best != expect)
        broken << QString("the snapshot at %1 s is the picture at %2 s, not %3 s").arg(fmt(c.start))
                      .arg(fmt(s.pictures[best].time - s.facts.start), fmt(s.pictures[expect].time - s.facts.start));
    const double d = distance(r.out, reference[expect].rgb);
    if (v && v->rotation == 0 && d > kLookAlike)
        broken << QString("the snapshot looks unlike the source's picture%1 (difference %2, at most %3)")
                      .arg(sdr ? " tone-mapped" : "").arg(d, 0, 'f', 1).arg(kLookAlike);
    return broken;
}

QStringList Judge::judgeMerge(const Case& c, const Look& s, const QString& result) {
    QStringList broken;
    // The parts, the first and those joined after it (itself again where none is named).
    QList<std::shared_ptr<Look>> held;
    QList<const Look*> parts = {&s};
    for (const QString& part : c.shape.mergeWith) parts << (held << source(part), held.last().get());
    if (parts.size() == 1) parts << &s;
    const Look res = look(result, 0);
    const Facts& rf = res.facts;
    if (!rf.ok) return {"the result does not probe"};
    if (!res.errors.isEmpty() && s.errors.isEmpty()) broken << "the result does not decode cleanly: " + res.errors.left(300);
    // A frame of the merge's pictures (a first part may have none) or a sound packet.
    const double tol = std::max({s.facts.frame, rf.frame, s.facts.packet}) + 0.005;
    // One stream of each kind any part has: a part without pictures shows black ones, one
    // without sound is silent.
    const Look* pictured = nullptr;
    for (const Look* p : parts)
        if (!pictured && p->videoIndex >= 0) pictured = p;
    for (const QString type : {"video", "audio"}) {
        bool any = false;
        for (const Look* p : parts) any = any || !p->facts.of(type).isEmpty();
        if (any && rf.of(type).size() != 1) broken << QString("%1 streams: %2 in the merge").arg(type).arg(rf.of(type).size());
    }
    const Stream* sv = pictured ? streamAt(pictured->facts, pictured->videoIndex) : nullptr;
    const Stream* rv = streamAt(rf, res.videoIndex);
    if (sv && rv)
        for (const QString& b : pictureKept(judged(c.shape), *sv, *rv, c.edit == Edit::MergeCopy, pictured->facts, rf))
            broken << "video: " + b;
    // Each part starts where the longer of the streams before it ends, its picture and sound
    // together.
    double asked = 0;
    for (const Look* p : parts) asked += p->length;
    if (std::abs(res.length - asked) > 2 * tol)
        broken << QString("length %1 s, the parts hold %2 s").arg(fmt(res.length), fmt(asked));
    if (rv && rv->end >= 0 && rv->end - rf.start < asked - 2 * tol)
        broken << QString("the pictures end at %1 s of the %2 s").arg(fmt(rv->end - rf.start), fmt(asked));
    double offset = 0;
    int part = 0;
    for (const Look* p : parts) {
        ++part;
        double soundAt = -1, pictureAt = -1;
        if (p->audioIndex >= 0 && res.audioIndex >= 0 && !p->sound.isEmpty()) {
            const int skip = kSoundRate / 20;
            const QVector<float> piece = p->sound.mid(skip, int(0.3 * kSoundRate));
            const Stream* ra = streamAt(rf, res.audioIndex);
            const int expected = int(std::lround((offset - (ra->firstSample - rf.start)) * kSoundRate)) + skip;
            const auto [at, corr] = locate(res.sound, piece, expected, kSoundRate / 2);
            if (corr < 0.6)
                broken << QString("part %1's sound is not near %2 s (correlation %3)").arg(part).arg(fmt(offset)).arg(corr, 0, 'f', 2);
            else
                soundAt = double(at - skip) / kSoundRate + ra->firstSample - rf.start;
        } else if (res.audioIndex >= 0) {
            broken << partSilent(res, offset + 0.1, offset + p->length - 0.1, part);
        }
        if (p->videoIndex >= 0 && !res.pictures.isEmpty() && !p->pictures.isEmpty()) {
            // The result's picture most like the part's first (as an SDR result shows an HDR
            // part), among those within half a second.
            QList<QByteArray> firsts = {p->pictures[0].rgb};
            const Stream* pv = streamAt(p->facts, p->videoIndex);
            if (pv && rv && hdr(*pv) && !hdr(*rv)) {
                firsts.clear();
                for (const char* name : kToneMapNames)
                    if (const QList<Picture> t = toneMappedOf(*p, m_corpus + "/looks", name); !t.isEmpty()) firsts << t[0].rgb;
            }
            double best = 1e9;
            for (const Picture& q : res.pictures) {
                const double t = q.time - rf.start;
                if (std::abs(t - offset) > 0.5) continue;
                double d = 1e9;
                for (const QByteArray& f : firsts) d = std::min(d, distance(q.rgb, f));
                if (d < best - 0.01) best = d, pictureAt = t;
            }
            if (best > kLookAlike) {
                broken << QString("part %1's first picture is not near %2 s").arg(part).arg(fmt(offset));
                pictureAt = -1;
            }
        } else if (rv) {
            broken << partBlack(res, offset + 0.1, offset + p->length - 0.1, part);
        }
        if (soundAt >= 0 && std::abs(soundAt - offset) > tol)
            broken << QString("part %1's sound starts at %2 s, not %3 s").arg(part).arg(fmt(soundAt), fmt(offset));
        if (pictureAt >= 0 && std::abs(pictureAt - offset) > tol)
            broken << QString("part %1's picture starts at %2 s, not %3 s").arg(part).arg(fmt(pictureAt), fmt(offset));
        if (soundAt >= 0 && pictureAt >= 0 && std::abs(soundAt - pictureAt) > s.facts.frame + 0.005)
            broken << QString("part %1's picture and sound are %2 ms apart").arg(part).arg((pictureAt - soundAt) * 1000, 0, 'f', 0);
        offset += p->length;
    }
    return broken;
}

QStringList Judge::judgeTagWrite(const Case&, const Look& s, const QString& result) {
    QStringList broken;
    const Tags rt = tagReader().read(result);
    QStringList before, after;
    // mutagen's fields where it reads the file's tags, ffprobe's otherwise (WAV's INFO).
    QStringList was = s.tags.fields, is = rt.fields;
    if (s.tags.kind == "none" && rt.kind == "none") {
        was.clear();
        is.clear();
        const Facts rf = parseFacts(QJsonDocument::fromJson(probeJson(result, false)).object(), nullptr);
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
    if (minus(s.tags.pictures, rt.pictures) != QStringList() || rt.pictures.size() != s.tags.pictures.size())
        broken << "pictures changed: " + rt.pictures.join(" | ");
    if (cueText(rt.cues) != cueText(s.tags.cues))
        broken << "cue points [" + cueText(rt.cues) + "], the source's [" + cueText(s.tags.cues) + "]";
    auto soundSum = [](const QString& p) {
        return zvtest::run("ffmpeg", {"-v", "error", "-nostdin", "-i", p, "-map", "0:a", "-f", "md5", "-"}).out.trimmed();
    };
    if (soundSum(s.path) != soundSum(result)) broken << "the sound changed";
    return broken;
}

void checkAll(const QString& group, const QList<Edit>& edits, const QStringList& only) {
    for (const char* p : {"ffmpeg", "ffprobe", "flac"})
        if (!zvtest::haveProgram(p)) GTEST_SKIP() << "no " << p;
    QString folder, error;
    // A name with a slash names cases of a shape: those whose label starts with it.
    QStringList names, labels;
    for (const QString& o : only) {
        if (o.contains('/')) labels << o;
        const QString name = o.section('/', 0, 0);
        if (!names.contains(name)) names << name;
    }
    const QList<Shape> shapes = load(group, names, &folder, &error);
    ASSERT_FALSE(shapes.isEmpty()) << error.toStdString();
    QTemporaryDir work(QDir::tempPath() + "/kxcorpus-XXXXXX");
    ASSERT_TRUE(work.isValid());
    Judge judge(folder, work.path());
    // ZV_CORPUS_ONLY=name,name narrows a run to some shapes while a fault is looked into.
    const QStringList narrow = qEnvironmentVariable("ZV_CORPUS_ONLY").split(',', Qt::SkipEmptyParts);
    for (const Case& c : cases(shapes, edits)) {
        if (!narrow.isEmpty() && !narrow.contains(c.shape.name)) continue;
        const QString label = c.label();
        if (!only.isEmpty() && !only.contains(c.shape.name) &&
            std::none_of(labels.begin(), labels.end(), [&](const QString& l) { return label.startsWith(l); }))
            continue;
        QString log;
        const QStringList broken = judge.run(c, &log);
        if (!broken.isEmpty())
            ADD_FAILURE() << c.label().toStdString() << ":\n  " << broken.join("\n  ").toStdString() << "\n  output: "
                          << log.trimmed().left(1500).toStdString();
    }
}

}  // namespace corpus
