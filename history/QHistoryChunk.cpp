/*
 * Keeps one media file's history record as typed fields and converts it between an XML element,
 * keyed values and display text. Loading goes from the element constructor through InitItem(node),
 * which picks the children named in fileKeys() and passes them to SetValue. Saving goes through
 * ToHistoryNode, which walks the same key list, reads Value(key) and leaves empty results out. A
 * stored field therefore has to appear in fileKeys(), SetValue and Value(key), and in
 * copyTypedFields and InitItem() to be copied and reset. The display overload of Value formats
 * some keys and falls back on the plain one for the rest.
 */
#include "QHistoryChunk.h"

#include "QProjectConfig.h"
#include "QXMLElement.h"

#include <QObject>

IHistoryChunk::IHistoryChunk(bool lock)
    : IBaseChunk(lock)
{
}

// Adds or overwrites the flag and returns `value` itself, not the flag held before. m_filterKeys
// is left alone, so FiterKeyExists does not begin to report the key.
bool IHistoryChunk::SetFileterValue(const QString& key, bool value)
{
    m_filterValues.insert(key, value);
    return value;
}

QHistoryChunk::QHistoryChunk(bool lock)
    : IHistoryChunk(lock)
{
    InitItem();
}

QHistoryChunk::QHistoryChunk(QXMLElement* node, bool lock)
    : IHistoryChunk(lock)
{
    InitItem();
    // Runs after the reset, so a key the element lacks keeps its zero or empty value.
    InitItem(node);
}

QHistoryChunk::QHistoryChunk(QHistoryChunk* other, bool lock)
    : IHistoryChunk(lock)
{
    InitItem();
    // A null source leaves a record in its reset state. The play flag and filter values are not
    // copied and start at their defaults.
    if (other)
        copyTypedFields(*other);
}

QHistoryChunk& QHistoryChunk::operator=(const QHistoryChunk& other)
{
    if (this != &other)
        copyTypedFields(other);
    return *this;
}

// Shared by the copying constructor and the assignment. A field left out here would keep its old
// value on assignment without any sign of it.
void QHistoryChunk::copyTypedFields(const QHistoryChunk& o)
{
    m_filePath = o.m_filePath;
    m_fileSize = o.m_fileSize;
    m_duration = o.m_duration;
    m_createTime = o.m_createTime;
    m_modifyTime = o.m_modifyTime;
    m_playPosition = o.m_playPosition;
    m_width = o.m_width;
    m_height = o.m_height;
    m_bitRate = o.m_bitRate;
    m_sampleRate = o.m_sampleRate;
    m_channels = o.m_channels;
    m_artist = o.m_artist;
    m_title = o.m_title;
    m_album = o.m_album;
    m_coverPath = o.m_coverPath;
    m_isNewFile = o.m_isNewFile;
    m_category = o.m_category;
    m_mediaType = o.m_mediaType;
    m_formatType = o.m_formatType;
}

void QHistoryChunk::InitItem()
{
    m_filePath.clear();
    m_fileSize = m_duration = m_createTime = m_modifyTime = m_playPosition = 0;
    m_width = m_height = 0;
    m_bitRate = m_sampleRate = 0;
    m_channels = 0;
    m_artist.clear();
    m_title.clear();
    m_album.clear();
    m_coverPath.clear();
    m_isNewFile = false;
    m_category.clear();
    m_mediaType.clear();
    m_formatType.clear();
}

// The list is built on the first call and shared afterwards. "Resolution" and "AudioQuality" are
// absent because Value computes them from other fields.
const QStringList& QHistoryChunk::fileKeys()
{
    static const QStringList keys = {
        "FilePath", "FileSize", "Duration", "CreateTime", "PlayPosition", "Width", "Height",
        "BitRate", "SampleRate", "Channels", "Artist", "Title", "Album", "CoverPath",
        "IsNewFile", "Category", "MediaType", "FormatType", "ModifyTime",
    };
    return keys;
}

// Lays the element's children over the current fields without resetting them first; a null node
// changes nothing. When a name occurs twice, the later child wins.
void QHistoryChunk::InitItem(QXMLElement* node)
{
    if (!node)
        return;
    const int count = node->GetChildCount();
    for (int i = 0; i < count; ++i) {
        QXMLElement* child = node->GetChildAt(i);
        if (!child)
            continue;
        const QString name = child->GetName();
        // Stricter than SetValue, which trims its key: a child named " Width" is skipped here
        // although SetValue would accept that key. "width" is skipped too, as the lookup is
        // case-sensitive.
        if (name != name.trimmed() || !fileKeys().contains(name))
            continue;
        // A child element carries no value of its own: it reads as empty text.
        SetValue(name, child->IsAttribute() ? child->GetValue() : QNodeValue(QString()));
        // formatPath works on the member itself, so it has to run after SetValue has stored the
        // text.
        if (name == QLatin1String("FilePath"))
            QZVProjectPath::formatPath(m_filePath);
        else if (name == QLatin1String("CoverPath"))
            QZVProjectPath::formatPath(m_coverPath);
    }
}

// A key that matches no branch is dropped silently, including the computed "Resolution" and
// "AudioQuality". Paths are stored as given; they are normalised only when loading from an element
// or in ToHistoryNode.
void QHistoryChunk::SetValue(QString key, const QNodeValue& value)
{
    key = key.trimmed();
    if (key == QLatin1String("FilePath"))
        m_filePath = value.toQString();
    else if (key == QLatin1String("FileSize"))
        m_fileSize = value.toQUInt64();
    else if (key == QLatin1String("Duration"))
        m_duration = value.toQUInt64();
    else if (key == QLatin1String("CreateTime"))
        m_createTime = value.toQUInt64();
    else if (key == QLatin1String("ModifyTime"))
        m_modifyTime = value.toQUInt64();
    else if (key == QLatin1String("PlayPosition"))
        m_playPosition = value.toQUInt64();
    else if (key == QLatin1String("Width"))
        m_width = value.toInt();
    else if (key == QLatin1String("Height"))
        m_height = value.toInt();
    else if (key == QLatin1String("BitRate"))
        m_bitRate = value.toQUInt64();
    else if (key == QLatin1String("SampleRate"))
        m_sampleRate = value.toQUInt64();
    else if (key == QLatin1String("Channels"))
        m_channels = value.toInt();
    else if (key == QLatin1String("Artist"))
        m_artist = value.toQString();
    else if (key == QLatin1String("Title"))
        m_title = value.toQString();
    else if (key == QLatin1String("Album"))
        m_album = value.toQString();
    else if (key == QLatin1String("CoverPath"))
        m_coverPath = value.toQString();
    else if (key == QLatin1String("IsNewFile"))
        m_isNewFile = value.toBool();
    else if (key == QLatin1String("Category"))
        m_category = value.toQString();
    else if (key == QLatin1String("MediaType"))
        m_mediaType = value.toQString();
    else if (key == QLatin1String("FormatType"))
        m_formatType = value.toQString();
}

// An unknown key gives the same empty text as an empty string field, so a caller cannot tell the
// two apart from the result.
QNodeValue QHistoryChunk::Value(QString key) const
{
    key = key.trimmed();
    if (key == QLatin1String("FilePath"))
        return QNodeValue(m_filePath);
    // uint64_t is a different built-in type on different platforms; the cast gives the constructor
    // the same one everywhere.
    if (key == QLatin1String("FileSize"))
        return QNodeValue((unsigned long long)m_fileSize);
    if (key == QLatin1String("Duration"))
        return QNodeValue((unsigned long long)m_duration);
    if (key == QLatin1String("CreateTime"))
        return QNodeValue((unsigned long long)m_createTime);
    // A zero time becomes empty text, which AddHistoryNode skips. The other numeric fields are
    // passed on as numbers even when they are zero.
    if (key == QLatin1String("ModifyTime")) // written only once known
        return m_modifyTime ? QNodeValue((unsigned long long)m_modifyTime) : QNodeValue(QString());
    if (key == QLatin1String("PlayPosition"))
        return QNodeValue((unsigned long long)m_playPosition);
    if (key == QLatin1String("Width"))
        return QNodeValue(m_width);
    if (key == QLatin1String("Height"))
        return QNodeValue(m_height);
    if (key == QLatin1String("BitRate"))
        return QNodeValue((unsigned long long)m_bitRate);
    if (key == QLatin1String("SampleRate"))
        return QNodeValue((unsigned long long)m_sampleRate);
    if (key == QLatin1String("Channels"))
        return QNodeValue(m_channels);
    if (key == QLatin1String("Artist"))
        return QNodeValue(m_artist);
    if (key == QLatin1String("Title"))
        return QNodeValue(m_title);
    if (key == QLatin1String("Album"))
        return QNodeValue(m_album);
    if (key == QLatin1String("CoverPath"))
        return QNodeValue(m_coverPath);
    if (key == QLatin1String("IsNewFile"))
        return QNodeValue(m_isNewFile);
    if (key == QLatin1String("Category"))
        return QNodeValue(m_category);
    if (key == QLatin1String("MediaType"))
        return QNodeValue(m_mediaType);
    if (key == QLatin1String("FormatType"))
        return QNodeValue(m_formatType);
    // Computed on request: width 1920 and height 1080 give "1920x1080". If either side is zero or
    // negative, the text is empty.
    if (key == QLatin1String("Resolution")) {
        if (m_width > 0 && m_height > 0)
            return QNodeValue(QStringLiteral("%1x%2").arg(m_width).arg(m_height));
        return QNodeValue(QString());
    }
    // Computed the same way: sample rate 44100 with 2 channels gives "44100x2", and an unknown
    // rate or channel count gives empty text.
    if (key == QLatin1String("AudioQuality")) {
        if (m_sampleRate != 0 && m_channels > 0)
            return QNodeValue(QStringLiteral("%1x%2").arg(m_sampleRate).arg(m_channels));
        return QNodeValue(QString());
    }
    return QNodeValue(QString());
}

QString QHistoryChunk::Value(QString key, HistoryDisplay display) const
{
    key = key.trimmed();
    if (key == QLatin1String("FilePath"))
        return DisplayFormat::filePathFormat(m_filePath, display);
    if (key == QLatin1String("CoverPath"))
        return DisplayFormat::filePathFormat(m_coverPath, display);
    if (key == QLatin1String("FileSize"))
        return DisplayFormat::sizeFormat(m_fileSize, display);
    if (key == QLatin1String("Duration"))
        return DisplayFormat::timeFormat(m_duration, display);
    if (key == QLatin1String("CreateTime"))
        return DisplayFormat::dateTimeFormat(m_createTime, display);
    if (key == QLatin1String("PlayPosition"))
        return DisplayFormat::timeFormat(m_playPosition, display);
    if (key == QLatin1String("BitRate"))
        return DisplayFormat::bitFormat(m_bitRate, display);
    if (key == QLatin1String("SampleRate"))
        return DisplayFormat::frequencyFormat(m_sampleRate, display);
    if (key == QLatin1String("Channels"))
        return DisplayFormat::channelsFormat(m_channels, display);
    // Upper-cased whatever display is asked for, so a stored "mp4" is shown as "MP4"; the stored
    // text is unchanged.
    if (key == QLatin1String("FormatType"))
        return m_formatType.toUpper();
    // The stored text itself is the lookup key for the translation, and tr() returns it as it is
    // when no translation is installed. Other displays fall through to the raw text below.
    if (display == DisplayTranslated && key == QLatin1String("Category"))
        return QObject::tr(m_category.toUtf8().constData());
    if (display == DisplayTranslated && key == QLatin1String("MediaType"))
        return QObject::tr(m_mediaType.toUtf8().constData());
    // Keys without a format of their own end here, among them ModifyTime, which comes out as a
    // plain number.
    return Value(key).toQString();
}

QXMLElement* QHistoryChunk::ToHistoryNode()
{
    QXMLElement* node = QXMLElement::CreateElementByName(QStringLiteral("HISTORY_ITEM"));
    if (!node)
        return nullptr;
    // Must come before the loop, which reads both members through Value. This is also why the
    // method is not const.
    QZVProjectPath::formatPath(m_filePath);
    QZVProjectPath::formatPath(m_coverPath);
    for (const QString& key : fileKeys())
        AddHistoryNode(node, key, Value(key));
    return node;
}

void QHistoryChunk::AddHistoryNode(QXMLElement* parent, const QString& key, const QNodeValue& value)
{
    // Leaving empty values out loses nothing on reload, as InitItem() has already set those fields
    // to empty or zero.
    if (!parent || value.Value().isEmpty())
        return;
    parent->AddChild(key, value);
}

QHistoryChunkEx::QHistoryChunkEx()
    : QHistoryChunk(false)
{
}

// The row data of `other` is not taken over, so two records do not end up deleting the same
// object.
QHistoryChunkEx::QHistoryChunkEx(QHistoryChunkEx* other)
    : QHistoryChunk(other, false)
{
}

QHistoryChunkEx::~QHistoryChunkEx()
{
    // The pointer is cleared before the delete, so code that runs during the deletion finds null
    // and not a dying object. The cast from void* is only valid if the pointer given to setData
    // was converted from a QObject*.
    void* data = getData();
    setData(nullptr);
    delete static_cast<QObject*>(data);
}
