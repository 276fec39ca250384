// The corpus of media shapes (tests/platform/kxcodec/corpus/make_corpus.py), the edits run
// on it through kxtool and audiotag, and the judge of their results: ffprobe, an ffmpeg
// decode, mutagen (corpus_tags.py) and `flac -t` against the invariants every edit keeps.
// Each file is looked at once (one probe, one decode) and every invariant reads that look;
// a source's look is kept beside the corpus for every process that judges edits of it.
// Shapes marked `floor` are also edited by the nearest ffmpeg command for the same ask, and
// each result must keep at least what ffmpeg's keeps, or be refused with a reason
// (CorpusFloor.cpp).
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

namespace corpus {

// One file of the corpus and what applies to it (from manifest.json).
struct Shape {
    QString name, file, kind;  // kind: "av", "audio" or "video"
    QString group;
    QStringList features, edits;
    QList<QPair<double, double>> trims;  // copy trims: start and length in seconds (length 0: to the end)
    QList<QPair<double, double>> convTrims;  // conversion trims
    QStringList targets;                 // further containers a conversion goes to
    QStringList mergeWith;               // the files a merge joins after this one (empty: itself)
    QStringList mergeInto;               // the containers a merge goes to (empty: the shape's own)
    QString reference;                   // the file results are judged against (empty: the shape's own)
    QList<double> snapshots;             // times a snapshot is taken at
    QMap<QString, QString> carry;        // format tags every edit keeps
    QMap<QString, QString> fields;       // tag fields ("lyrics", custom ones) every edit keeps under the result's name
    QMap<QString, double> tones;         // the tone each channel plays (by FFmpeg's channel names)
    // Judged beside ffmpeg's nearest command too; `ffmpegWrong` names what ffmpeg's result is
    // not the measure of here ("length", "sync", "streams", "tags", "sidedata", "rate", "track",
    // "whole": its result at all, and a refusal that names why passes), for every case or, as
    // "whole:convert", for those whose label goes on so after the shape's name; `ffmpeg`
    // replaces the command of an edit (by edit name: arguments with {in}, {out}, {start},
    // {length}, {list}).
    bool floor = false;
    QStringList ffmpegWrong;
    QMap<QString, QStringList> ffmpeg;
    QStringList copyInto;  // further containers a copy trim goes to
    bool convertOwn = true;  // a conversion into the shape's own container too (else the targets only)
    QString ext() const { return file.section('.', -1); }
};

// One group of the corpus, made once per build tree; `only` names the shapes wanted (empty:
// all of the group). Empty with a reason in `error` when it cannot be made.
QList<Shape> load(const QString& group, const QStringList& only, QString* folder, QString* error);

struct Stream {
    int index = 0;
    QString type;  // video, audio, subtitle, attachment, data; an attached picture is "cover"
    QString codec, pixFmt;
    bool alpha = false;
    int width = 0, height = 0, sampleRate = 0, channels = 0;
    double start = 0, end = -1;  // seconds; end -1 when unknown
    // Where the decoded sound begins: the start, or Opus's first decoded frame's time (in
    // Matroska it is stamped from its pre-skip on, which the decoder leaves out).
    double firstSample = 0;
    QJsonObject tags;
    // How the picture is seen: pixel shape, fields, colour; what the display matrix turns.
    double sar = 1;
    QString frameRate;  // avg_frame_rate, r_frame_rate where that is unknown; empty when the rate varies
    QString fieldOrder;                           // progressive, tt, bb, tb, bt; empty: unknown
    QString range, matrix, transfer, primaries;  // empty where the file says nothing
    int rotation = 0;
    // How the sound is kept: bits per sample (0: not lossless), float, its layout.
    int bits = 0;
    bool floating = false;
    QString layout;
    bool isDefault = false, forced = false;
    QStringList sideData;  // the stream's side data types (display matrix, mastering display, ...)
    double dar() const { return height > 0 ? width * sar / height : 0; }
};

struct Chapter {
    double start = 0, end = 0;
    QString title;
};

// What mutagen reads: fields as "KEY=VALUE", pictures as "type mime md5 description" and cue
// points as "seconds label".
struct Tags {
    QString kind;  // id3, mp4, vorbis, asf, none, error
    QStringList fields, pictures;
    QList<QPair<double, QString>> cues;
};

// ffprobe's view of a file.
struct Facts {
    bool ok = false;
    QString format;
    double start = 0, duration = -1;
    QList<Stream> streams;
    QList<Chapter> chapters;
    QMap<QString, QString> tags;  // format tags, keys in lower case
    double frame = 0, packet = 0;  // a video frame's and a sound packet's length (0: none)
    QStringList pictureSideData;   // side data of the first picture (mastering display, ...)
    QList<Stream> of(const QString& type) const;
    // From the first presented sample to the end of the last stream, as the probe counts.
    double length() const;
    QString timecode() const;
};

struct Picture {
    double time = 0;
    QByteArray rgb;  // 64 x 36, RGB
};

// A file looked at once: its facts, its first pictures (or all), its sound, what the decode
// said, its tags.
struct Look {
    QString path;
    Facts facts;
    Tags tags;
    QString errors;
    int videoIndex = -1, audioIndex = -1;  // the first picture and sound streams
    QList<Picture> pictures;
    QVector<float> sound;  // mono, 8 kHz, from the sound stream's first decoded sample
    double length = -1;    // from the first presented sample to the end of what decodes
};

// What an edit was and what it should give.
// Probe: the engine's probe says the length the file holds, counted from its first sample.
enum class Edit { Probe, CopyTrim, ConvTrim, Convert, Merge, MergeCopy, TagWrite, Snapshot };
QString editName(Edit e);

struct Case {
    Shape shape;
    Edit edit = Edit::CopyTrim;
    double start = 0, length = 0;  // the range (length 0: to the end); a snapshot's time
    QString target;                // the result's container (empty: the shape's own), a conversion's or a merge's
    QString label() const;         // "shape/edit@start:length"
};

// Every case of the shapes' edits.
QList<Case> cases(const QList<Shape>& shapes, const QList<Edit>& edits);

class Judge {
public:
    explicit Judge(const QString& corpusFolder, const QString& workFolder);
    ~Judge();
    // Runs the case's edit and lists every invariant its result breaks (empty: all kept).
    // `log` gets the tool's output.
    QStringList run(const Case& c, QString* log);

private:
    std::shared_ptr<Look> source(const QString& file);
    QStringList judgeEdit(const Case& c, const Look& s, const QString& result, const QString& log);
    QStringList judgeMerge(const Case& c, const Look& s, const QString& result);
    QStringList judgeTagWrite(const Case& c, const Look& s, const QString& result);
    QStringList judgeSnapshot(const Case& c, const Look& s, const QString& bmp, const QString& out);
    QStringList judgeProbe(const Look& s, const QString& out);
    // Beside ffmpeg (CorpusFloor.cpp): what ffmpeg's nearest command keeps that the result
    // lacks. `refused`: the edit failed; `*excused` is then set where a refusal that names
    // why is all that can be asked (ffmpeg makes no whole file either).
    QStringList judgeFloor(const Case& c, const Look& s, const QString& result, bool refused, const QString& log,
                           bool* excused);
    QString m_corpus, m_work;
    QMap<QString, std::shared_ptr<Look>> m_sources;
    std::shared_ptr<Look> m_result;  // a floor case's result, looked at once for both judges
    int m_counter = 0;
};

// Runs every case of the group's shapes (all of them when `only` is empty) with the edits
// given and reports each broken invariant as a failure naming the case. An entry of `only`
// with a slash names cases of a shape by the start of their label ("udta.mov/convert>mp4").
void checkAll(const QString& group, const QList<Edit>& edits, const QStringList& only = {});

}  // namespace corpus
