/*
 * Presents history records as tables and sorts and filters them through proxies. A source model
 * resolves an index to its chunk and casts it to QHistoryChunk; the proxies get the same record by
 * asking the source for ChunkRole. In the general pair, a header manager maps a column to record
 * keys and a display type, which drive both the cell text and the typed comparison. The Ex pair
 * serves a list with fixed columns, where the name in column 1 is editable and a sort mode
 * replaces the column's key. The header manager is held as a plain pointer and has to outlive its
 * users.
 */
#include "QHistoryModel.h"

#include "QHistoryChunk.h"
#include "QHistoryHeaderManager.h"
#include "QProjectSetting.h"
#include "QTableViewEx.h"

namespace {

// Shared by the Ex model and its proxy, so the name column has the same flags on both levels. It
// includes neither drag nor check flags.
const Qt::ItemFlags kHistoryNameFlags = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;

// The media table's tool tip texts of a history record; false for other rows.
bool historyTipFields(IBaseChunk* row, MediaTipFields* out)
{
    // The cast yields null for a null row as well as for another kind of chunk, so both return
    // false with the output untouched.
    auto* record = dynamic_cast<QHistoryChunk*>(row);
    if (!record || !out)
        return false;
    out->name = record->Value(QStringLiteral("FilePath"), DisplayFileName);
    out->title = record->Value(QStringLiteral("Title")).toQString();
    out->artist = record->Value(QStringLiteral("Artist")).toQString();
    out->album = record->Value(QStringLiteral("Album")).toQString();
    // Size is passed twice, as a raw number and as display text.
    out->fileSize = record->Value(QStringLiteral("FileSize")).toQUInt64();
    out->fileSizeText = record->Value(QStringLiteral("FileSize"), DisplaySizeAuto);
    out->mediaType = record->Value(QStringLiteral("MediaType")).toQString();
    out->resolution = record->Value(QStringLiteral("Resolution")).toQString();
    out->durationText = record->Value(QStringLiteral("Duration"), DisplayTimeHMS);
    out->createTimeText = record->Value(QStringLiteral("CreateTime"), DisplayDefault);
    return true;
}

// The function-local static runs the registration once, when the first history model is
// constructed; later models find it done.
void installHistoryTipFields()
{
    static const bool installed = [] {
        QTableViewEx::setTipFieldsFunction(&historyTipFields);
        return true;
    }();
    Q_UNUSED(installed);
}

// Null when the variant holds no chunk or a chunk of another kind, so callers must check the
// result.
QHistoryChunk* historyRecordOf(const QVariant& value)
{
    return dynamic_cast<QHistoryChunk*>(zvChunkFromVariant(value));
}

}  // namespace

QHistoryModel::QHistoryModel(QObject* parent)
    : QBaseDetailsModel(parent)
{
    installHistoryTipFields();
}

// Passing null detaches the manager but leaves the current titles in place, because refreshHeader
// then returns early.
void QHistoryModel::setHeaderManager(QHistoryHeaderManager* manager)
{
    m_headerManager = manager;
    refreshHeader();
}

void QHistoryModel::refreshHeader()
{
    if (!m_headerManager)
        return;
    QStringList titles;
    // A column is titled after its first key, even when it shows several. Names are fetched anew
    // on each call, which is why retranslateUi can simply call this.
    for (int column = 0; column < m_headerManager->columnCount(); ++column)
        if (QHistoryHeader* header = m_headerManager->atColumn(column))
            titles << m_headerManager->getHeaderName(header->key(0));
    setHeaderList(titles);
}

QHistoryChunk* QHistoryModel::recordAt(const QModelIndex& index) const
{
    return dynamic_cast<QHistoryChunk*>(chunkAt(index));
}

// Display text comes from the header manager when the column has a header that shows text; other
// roles, except alignment, and other columns fall through to the base model. A valid index without
// a history record gives an empty value.
QVariant QHistoryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QBaseDetailsModel::data(index, role);
    QHistoryChunk* record = recordAt(index);
    if (!record)
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role == Qt::DisplayRole && m_headerManager) {
        QHistoryHeader* header = m_headerManager->atColumn(index.column());
        if (header && header->showText()) {
            // A cover column answers with an empty string so that the file path is not painted as
            // text.
            if (header->key(0) == QLatin1String("CoverPath"))
                return QString();
            QStringList values;
            // The values of a column's keys are stacked in one cell: two keys with the values
            // "1920" and "1080" give two lines of text.
            for (int i = 0; i < header->keyCount(); ++i)
                values << record->Value(header->key(i), header->type());
            QString text = values.join(QLatin1Char('\n'));
            // Formats are shown in capitals, so "mp4" appears as "MP4"; the record itself is not
            // changed.
            if (header->key(0) == QLatin1String("FormatType"))
                text = text.toUpper();
            return text;
        }
    }
    return QBaseDetailsModel::data(index, role);
}

QHistoryModelEx::QHistoryModelEx(QObject* parent)
    : QHistoryModel(parent)
{
}

// For a row with a record this goes past QHistoryModel to the base class, so header-manager texts
// and centring do not apply here. Column 0 gives no decoration, and under UserRole tells whether
// the file is marked as new.
QVariant QHistoryModelEx::data(const QModelIndex& index, int role) const
{
    QHistoryChunk* record = index.isValid() ? recordAt(index) : nullptr;
    if (!record)
        return QHistoryModel::data(index, role);
    if (role == Qt::DisplayRole && index.column() == 1)
        return record->Value(QStringLiteral("FilePath"), DisplayFileName);
    if (role == Qt::DecorationRole && index.column() == 0)
        return QVariant();
    if (role == Qt::CheckStateRole)
        return QVariant();
    if (role == Qt::UserRole && index.column() == 0)
        return record->Value(QStringLiteral("IsNewFile")).toBool();
    return QBaseDetailsModel::data(index, role);
}

bool QHistoryModelEx::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // A name arriving under DisplayRole is not stored here: it is passed on by signal, and true
    // means just that the request was sent, not that a rename succeeded. Other roles, EditRole
    // included, go to the base class.
    if (index.isValid() && role == Qt::DisplayRole && index.column() == 1 && datas()) {
        emit emitChangeName(index, value.toString());
        return true;
    }
    return QHistoryModel::setData(index, value, role);
}

Qt::ItemFlags QHistoryModelEx::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == 1)
        return kHistoryNameFlags;
    return QHistoryModel::flags(index);
}

QHistorySortModel::QHistorySortModel(QObject* parent)
    : QZVBaseSortModel(parent)
{
}

// Also switches the filter on, even for an empty text. The text is kept as given while the row's
// category is trimmed before the comparison, so it should come without outer spaces.
void QHistorySortModel::setFilterCategory(const QString& text)
{
    m_category = text;
    m_categoryFilter = true;
}

bool QHistorySortModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    // The category is an extra condition on top of Qt's own filter: a row must pass both. A row
    // without a history record is judged by Qt's filter alone.
    if (!m_categoryFilter)
        return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
    const QModelIndex source = sourceModel() ? sourceModel()->index(sourceRow, 0, sourceParent) : QModelIndex();
    QHistoryChunk* record = historyRecordOf(source.data(ChunkRole));
    if (!record)
        return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
    if (record->Value(QStringLiteral("Category")).toQString().trimmed() != m_category)
        return false;
    return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
}

bool QHistorySortModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // Returning false for both orders of a pair means equal, so rows that cannot be compared are
    // not ranked against each other.
    if (!left.isValid() || !right.isValid() || !m_headerManager)
        return false;
    QHistoryChunk* a = historyRecordOf(left.data(ChunkRole));
    QHistoryChunk* b = historyRecordOf(right.data(ChunkRole));
    if (!a || !b)
        return false;
    QHistoryHeader* header = m_headerManager->atColumn(left.column());
    if (!header)
        return false;
    // A column with several keys has no single typed value, so the base comparison decides.
    if (header->keyCount() >= 2)
        return QZVBaseSortModel::lessThan(left, right);
    const QString key = header->key(0).trimmed();
    auto u64 = [&](QHistoryChunk* r, const char* k) { return r->Value(QLatin1String(k)).toQUInt64(); };
    auto i32 = [&](QHistoryChunk* r, const char* k) { return r->Value(QLatin1String(k)).toInt(); };
    // These keys are compared as numbers. As text "1000" would come before "900"; as numbers 900
    // is the smaller one.
    static const QStringList unsignedKeys = {"FileSize", "Duration", "CreateTime", "PlayPosition", "BitRate", "SampleRate"};
    static const QStringList intKeys = {"Width", "Height", "Channels"};
    if (unsignedKeys.contains(key))
        return a->Value(key).toQUInt64() < b->Value(key).toQUInt64();
    if (intKeys.contains(key))
        return a->Value(key).toInt() < b->Value(key).toInt();
    // Width decides and height breaks ties: 1280x720 comes before 1920x800, and that before
    // 1920x1080.
    if (key == QLatin1String("Resolution")) {
        if (i32(a, "Width") != i32(b, "Width"))
            return i32(a, "Width") < i32(b, "Width");
        return i32(a, "Height") < i32(b, "Height");
    }
    // Sample rate decides before channels: 44100 with 2 channels comes before 48000 with 1, and at
    // 48000 one channel comes before two.
    if (key == QLatin1String("AudioQuality")) {
        if (u64(a, "SampleRate") != u64(b, "SampleRate"))
            return u64(a, "SampleRate") < u64(b, "SampleRate");
        return i32(a, "Channels") < i32(b, "Channels");
    }
    return QZVBaseSortModel::lessThan(left, right);
}

QHistorySortModelEx::QHistorySortModelEx(QObject* parent)
    : QHistorySortModel(parent)
{
}

void QHistorySortModelEx::setFilterFileType(FileType type)
{
    if (type == m_fileType)
        return;
    // The reset makes attached views drop their selection and current index, which refer to the
    // old set of rows. The new type is in place before invalidateFilter has the rows tested again.
    beginResetModel();
    m_fileType = type;
    endResetModel();
    invalidateFilter();
}

QVariant QHistorySortModelEx::data(const QModelIndex& index, int role) const
{
    return QZVBaseSortModel::data(index, role);
}

Qt::ItemFlags QHistorySortModelEx::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == 1)
        return kHistoryNameFlags;
    return QSortFilterProxyModel::flags(index);
}

// Media type is tested first, with an exact, case-sensitive match, and then the base filter must
// agree. The call goes to QZVBaseSortModel directly, so the category filter of QHistorySortModel
// plays no part in this proxy.
bool QHistorySortModelEx::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QModelIndex source = sourceModel() ? sourceModel()->index(sourceRow, 0, sourceParent) : QModelIndex();
    QHistoryChunk* record = source.isValid() ? historyRecordOf(source.data(ChunkRole)) : nullptr;
    if (!record)
        return QZVBaseSortModel::filterAcceptsRow(sourceRow, sourceParent);
    const QString mediaType = record->Value(QStringLiteral("MediaType")).toQString();
    switch (m_fileType) {
    case FileTypeVideo:
        if (mediaType != QLatin1String("Video"))
            return false;
        break;
    case FileTypeAudio:
        if (mediaType != QLatin1String("Audio"))
            return false;
        break;
    case FileTypeImage:
        if (mediaType != QLatin1String("Image"))
            return false;
        break;
    // "All" still depends on the project mode: full mode lets everything through, audio mode keeps
    // just audio, and the other modes hide audio. Without installed settings full mode is assumed.
    // The mode is read while filtering, so a change of mode shows once the filter runs again.
    case FileTypeAll: {
        const QProjectSetting* settings = QProjectSetting::installed();
        const int mode = settings ? int(settings->n_project_mode) : int(ProjectMode_Full);
        const bool audio = mediaType == QLatin1String("Audio");
        if (mode == ProjectMode_Audio && !audio)
            return false;
        if (mode != ProjectMode_Full && mode != ProjectMode_Audio && audio)
            return false;
        break;
    }
    // FileTypeNone ends up here and puts no limit on the media type.
    default:
        break;
    }
    return QZVBaseSortModel::filterAcceptsRow(sourceRow, sourceParent);
}

// The sort mode picks the value, whichever column is sorted. Invalid indexes and rows without a
// history record are left to the base comparison.
bool QHistorySortModelEx::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    if (!left.isValid() || !right.isValid())
        return QZVBaseSortModel::lessThan(left, right);
    QHistoryChunk* a = sourceModel() ? historyRecordOf(sourceModel()->data(left, ChunkRole)) : nullptr;
    QHistoryChunk* b = sourceModel() ? historyRecordOf(sourceModel()->data(right, ChunkRole)) : nullptr;
    if (!a || !b)
        return QZVBaseSortModel::lessThan(left, right);
    switch (m_sortMode) {
    case SortBySize:
        return a->Value(QStringLiteral("FileSize")).toQUInt64() < b->Value(QStringLiteral("FileSize")).toQUInt64();
    case SortByName:
        // File names are compared without their folders and by character code, so "B.mp4" comes
        // before "a.mp4".
        return a->Value(QStringLiteral("FilePath"), DisplayFileName)
               < b->Value(QStringLiteral("FilePath"), DisplayFileName);
    case SortByTime:
        // The stored 64-bit seconds: no wrap after 2038.
        return a->Value(QStringLiteral("CreateTime")).toQUInt64() < b->Value(QStringLiteral("CreateTime")).toQUInt64();
    }
    return QZVBaseSortModel::lessThan(left, right);
}

#include "moc_QHistoryModel.cpp"
