/*
 * Converts between XML property lists and QVariantMap. Reading goes through parse, which checks
 * the outer elements, while readDict and readValue call each other for nested content and stop at
 * the first error, kept in the stream reader itself. Writing goes through serialize, where
 * writeValue recurses over maps and lists, and write commits the file only after all bytes were
 * accepted. A caller's map is replaced only when the whole document was read without error.
 */
#include "ZvPlist.h"

#include "ZvSafeWrite.h"

#include <QDateTime>
#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

bool readValue(QXmlStreamReader& r, QVariant* out);

// Reads the children of <dict> up to its end element.
bool readDict(QXmlStreamReader& r, QVariantMap* out)
{
    QString key;
    bool haveKey = false;
    // The loop ends at the closing tag of the dictionary but also on a syntax error, hence the
    // check after it.
    while (r.readNextStartElement()) {
        if (r.name() == QLatin1String("key")) {
            // A key followed directly by another key is replaced by it, and a last key without a
            // value is dropped; only a value without a key is an error.
            key = r.readElementText();
            haveKey = true;
            continue;
        }
        if (!haveKey) {
            r.raiseError("value without a key");
            return false;
        }
        QVariant v;
        if (!readValue(r, &v))
            return false;
        // When a key occurs twice, the later value wins.
        out->insert(key, v);
        haveKey = false;
    }
    return !r.hasError();
}

// Expects the reader on a start element and, on success, leaves it on the matching end element,
// which the loops over dictionaries and arrays rely on. Numbers that cannot be read are errors; a
// date that cannot be read becomes an invalid QDateTime without one.
bool readValue(QXmlStreamReader& r, QVariant* out)
{
    const QStringRef n = r.name();
    if (n == QLatin1String("string")) {
        *out = r.readElementText();
    } else if (n == QLatin1String("true") || n == QLatin1String("false")) {
        *out = n == QLatin1String("true");
        // These elements have no text to read, so the end element must be reached explicitly;
        // otherwise the enclosing loop would take it for its own end and stop early.
        r.skipCurrentElement();
    } else if (n == QLatin1String("integer")) {
        bool ok = false;
        *out = r.readElementText().trimmed().toLongLong(&ok);
        // Empty text and values beyond 64 bits end here instead of becoming 0.
        if (!ok) {
            r.raiseError("bad integer");
            return false;
        }
    } else if (n == QLatin1String("real")) {
        bool ok = false;
        *out = r.readElementText().trimmed().toDouble(&ok);
        if (!ok) {
            r.raiseError("bad real");
            return false;
        }
    } else if (n == QLatin1String("date")) {
        *out = QDateTime::fromString(r.readElementText().trimmed(), Qt::ISODate);
    } else if (n == QLatin1String("data")) {
        *out = QByteArray::fromBase64(r.readElementText().toLatin1());
    } else if (n == QLatin1String("array")) {
        QVariantList list;
        while (r.readNextStartElement()) {
            QVariant v;
            if (!readValue(r, &v))
                return false;
            list << v;
        }
        *out = list;
    } else if (n == QLatin1String("dict")) {
        // Collected locally, so the output is set only when the nested dictionary is complete.
        QVariantMap d;
        if (!readDict(r, &d))
            return false;
        *out = d;
    } else {
        r.raiseError(QString("unknown element %1").arg(n.toString()));
        return false;
    }
    // Catches malformed XML met while the text was being read.
    return !r.hasError();
}

void writeValue(QXmlStreamWriter& w, const QVariant& v)
{
    switch (int(v.type())) {
    case QVariant::Bool:
        w.writeEmptyElement(v.toBool() ? "true" : "false");
        break;
    case QVariant::Int:
    case QVariant::UInt:
    case QVariant::LongLong:
    case QVariant::ULongLong:
        // All integer types share one element, so an int comes back from readValue as a 64-bit
        // value.
        w.writeTextElement("integer", QString::number(v.toLongLong()));
        break;
    case QVariant::Double:
        // 17 significant digits bring back exactly the same double; 0.1 is written as
        // 0.10000000000000001. A whole number such as 2.0 becomes "2" but stays a real through its
        // element name.
        w.writeTextElement("real", QString::number(v.toDouble(), 'g', 17));
        break;
    case QVariant::DateTime:
        // The Z in the format is plain text, so the time must be converted first: 14:00 at UTC+2
        // is written as 12:00:00Z. Milliseconds are lost.
        w.writeTextElement("date", v.toDateTime().toUTC().toString("yyyy-MM-ddTHH:mm:ssZ"));
        break;
    case QVariant::ByteArray:
        w.writeTextElement("data", QString::fromLatin1(v.toByteArray().toBase64()));
        break;
    case QVariant::List: {
        w.writeStartElement("array");
        for (const QVariant& item : v.toList())
            writeValue(w, item);
        w.writeEndElement();
        break;
    }
    case QVariant::Map: {
        const QVariantMap d = v.toMap();
        w.writeStartElement("dict");
        // QMap iterates in key order, so equal maps give the same text.
        for (auto it = d.cbegin(); it != d.cend(); ++it) {
            w.writeTextElement("key", it.key());
            writeValue(w, it.value());
        }
        w.writeEndElement();
        break;
    }
    default:
        // An invalid variant also lands here and reads back as an empty string.
        w.writeTextElement("string", v.toString());
        break;
    }
}

} // namespace

namespace ZvPlist {

bool parse(const QByteArray& xml, QVariantMap* dict, QString* error)
{
    QXmlStreamReader r(xml);
    QVariantMap result;
    bool ok = false;
    if (r.readNextStartElement() && r.name() == QLatin1String("plist")) {
        if (r.readNextStartElement() && r.name() == QLatin1String("dict"))
            ok = readDict(r, &result);
        else if (!r.hasError())
            r.raiseError("the top value is not a dictionary");
    } else if (!r.hasError()) {
        // Raised only when the reader has no error yet, so that a syntax error keeps its own
        // message.
        r.raiseError("not a property list");
    }
    // Reading on to the end also refuses a document that is cut off or malformed after the
    // dictionary.
    if (ok && !r.hasError()) {
        // Only the closing </plist> may follow.
        while (!r.atEnd() && r.readNext() != QXmlStreamReader::Invalid) {
            if (r.isStartElement()) {
                r.raiseError("content after the top dictionary");
                break;
            }
        }
    }
    if (!ok || r.hasError()) {
        if (error)
            *error = QString("%1 (line %2)").arg(r.errorString()).arg(r.lineNumber());
        return false;
    }
    // With a null dict the call only checks the document.
    if (dict)
        *dict = result;
    return true;
}

bool read(const QString& path, QVariantMap* dict, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return parse(f.readAll(), dict, error);
}

QByteArray serialize(const QVariantMap& dict)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(-1); // one tab per level
    w.writeStartDocument("1.0");
    w.writeDTD("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">");
    w.writeStartElement("plist");
    w.writeAttribute("version", "1.0");
    writeValue(w, dict);
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

bool write(const QString& path, const QVariantMap& dict)
{
    ZvSafeFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray data = serialize(dict);
    // Catches a short write as well as the -1 of a failed one, so that no partial list is
    // committed.
    if (f.write(data) != data.size()) {
        f.cancelWriting();
        return false;
    }
    // Success is known only from the commit, not from the write before it.
    return f.commit();
}

} // namespace ZvPlist
