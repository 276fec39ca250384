// The corpus of media shapes (tests/platform/kxcodec/corpus/make_corpus.py), the edits run
// on it through kxtool and audiotag, and the judge of their results: ffprobe, an ffmpeg
// decode, mutagen (corpus_tags.py) and `flac -t` against the invariants every edit keeps.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

namespace corpus {

// One file of the corpus and what applies to it (from manifest.json).
struct Shape {
    QString name, file, kind;  // kind: "av", "audio" or "video"
    QStringList features, edits;
    QList<QPair<double, double>> trims;  // start and length in seconds (length 0: to the end)
    QString ext() const { return file.section('.', -1); }
};

// The corpus, made once per build tree; `only` names the shapes wanted (empty: all).
// Empty with a reason in `error` when it cannot be made.
QList<Shape> load(const QStringList& only, QString* folder, QString* error);

struct Stream {
    int index = 0;
    QString type;  // video, audio, subtitle, attachment, data; an attached picture is "cover"
    QString codec, pixFmt;
    bool alpha = false;
    int width = 0, height = 0, sampleRate = 0, channels = 0;
    double start = 0, end = -1;  // seconds; end -1 when unknown
    QJsonObject tags;
};

struct Chapter {
    double start = 0, end = 0;
    QString title;
};

// What mutagen reads: fields as "KEY=VALUE" and pictures as "type mime md5".
struct Tags {
    QString kind;  // id3, mp4, vorbis, asf, none, error
    QStringList fields, pictures;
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
    QList<Stream> of(const QString& type) const;
    // From the first presented sample to the end of the last stream, as the probe counts.
    double length() const;
    QString timecode() const;
};

Facts probe(const QString& path);
Tags tags(const QString& path);
// Lines ffmpeg prints while decoding every picture and sound stream.
QString decodeErrors(const QString& path);

// What an edit was and what it should give.
// Probe: the engine's probe says the length the file holds, counted from its first sample.
enum class Edit { Probe, CopyTrim, ConvTrim, Convert, Merge, MergeCopy, TagWrite };
QString editName(Edit e);
Edit editFromName(const QString& name);

struct Case {
    Shape shape;
    Edit edit = Edit::CopyTrim;
    double start = 0, length = 0;  // the range (length 0: to the end)
    QString label() const;         // "shape/edit@start:length"
};

// Every case of the shapes' edits.
QList<Case> cases(const QList<Shape>& shapes, const QList<Edit>& edits);

// A source's facts, pictures and sound, worked out once per source and process.
struct Source;

class Judge {
public:
    explicit Judge(const QString& corpusFolder, const QString& workFolder);
    ~Judge();
    // Runs the case's edit and lists every invariant its result breaks (empty: all kept).
    // `log` gets the tool's output.
    QStringList run(const Case& c, QString* log);

private:
    std::shared_ptr<Source> source(const QString& file);
    QStringList judgeTrim(const Case& c, const Source& s, const QString& result);
    QStringList judgeMerge(const Case& c, const Source& s, const QString& result);
    QStringList judgeTagWrite(const Case& c, const Source& s, const QString& result);
    QStringList judgeProbe(const Source& s, const QString& out);
    QString m_corpus, m_work;
    QMap<QString, std::shared_ptr<Source>> m_sources;
    int m_counter = 0;
};

// Runs every case and reports each broken invariant as a failure naming the case. Every
// shape of `only` (empty: the whole corpus) with the edits given.
void checkAll(const QStringList& only, const QList<Edit>& edits);

}  // namespace corpus
