/*
 * Shows the recently used formats as a table with a short summary and a delete button for each
 * entry. parentNodeChange() receives the node that holds the entries, drops those whose source
 * format no longer exists and hands the rest to QFERecentModel, which builds the cell texts on
 * request. Deleting goes through the format manager's recent list, after which the model is
 * refreshed.
 */
#include "QRecentFormatWgt.h"

#include "MediaFormatRecords.h"
#include "QDelegateControl.h"
#include "QProjectConfig.h"
#include "QZVFormatManager.h"
#include "QZVStyleButton.h"

#include <QBrush>

using namespace MEDIA_FORMAT;

QFERecentModel::QFERecentModel(QObject* parent)
    : QBaseDetailsModel(parent)
{
}

QVariant QFERecentModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() == 0 || index.column() > 4)
        return QBaseDetailsModel::data(index, role);
    if (role == Qt::CheckStateRole)
        return QVariant();
    if (role == Qt::BackgroundRole)
        return QBrush(QColor(255, 255, 255));
    if (role != Qt::DisplayRole)
        return QBaseDetailsModel::data(index, role);
    // A dynamic_cast of a null chunk gives null, so two checks are needed: no chunk at all yields
    // an empty QVariant, a chunk of another type yields empty text.
    auto* entry = dynamic_cast<QFEFormatChunk*>(chunkAt(index));
    if (!chunkAt(index))
        return QVariant();
    if (!entry)
        return QString();
    switch (index.column()) {
    case 1:
        return entry->mediaType;
    case 2:
        return entry->encoder;
    case 4:
        return QString();
    default:
        break;
    }
    // Column 3 gets here. The summary comes from the linked source format, not from the entry
    // itself.
    QFEBaseChunk* link = entry->sourceChunk();
    if (!link)
        return QString();
    MediaDefInfo values;
    if (entry->categorie == QLatin1String("Custom")) {
        auto* custom = dynamic_cast<QFECostomEncoder*>(link);
        if (!custom)
            return QString();
        values = custom->Default;
    } else {
        auto* encoder = dynamic_cast<MediaEncoderChunk*>(link);
        if (!encoder)
            return QString();
        if (encoder->sourceFile)
            return QObject::tr("Auto");
        // The user's own defaults, where they exist, take the place of the encoder's built-in
        // ones.
        if (QFECustomDefInfo* customDefaults = encoder->customDefInfoIfAny())
            values = *customDefaults;
        else
            values = encoder->Default;
    }
    // Flags and bit depth do not count here, unlike the other lists.
    if (values.width > 0 && values.height > 0)
        return QStringLiteral("%1x%2").arg(values.width).arg(values.height);
    // Reached when width or height is not positive: 1280 by 720 with 128 kbps audio reads
    // "1280x720", the same values without a size read "128 kbps".
    if (values.ABitRate > 0)
        return QStringLiteral("%1 kbps").arg(values.ABitRate);
    return QObject::tr("Auto");
}

// ---------------------------------------------------------------------------

QRecentFormatWgt::QRecentFormatWgt(QWidget* parent)
    : QBaseFormatView(parent)
{
    // Called in this constructor's body, where virtual calls already resolve to this class's
    // overrides.
    Init();
    if (m_btnDelete)
        m_btnDelete->setButtonImage(
            QZVProjectPath::getResourcePath() + QStringLiteral("/image/format/btn_recent_delete.png"), QString(),
            false);
    if (m_sortModel)
        m_sortModel->sort(0, Qt::DescendingOrder);
}

QRecentFormatWgt::~QRecentFormatWgt()
{
    // The delegate was given a raw pointer to m_buttonGroup, which is destroyed right after this
    // body, so column 4 has to be released first.
    if (m_delegate)
        m_delegate->removeColumnWidget(4);
}

void QRecentFormatWgt::InitSourceModel()
{
    m_sourceModel = new QFERecentModel(this);
    m_sourceModel->setHeaderList({QString(), QString(), QString(), QString(), QString()});
}

void QRecentFormatWgt::InitOptionDelegate()
{
    m_buttonGroup = std::make_unique<QDelegateControl>(4);
    m_buttonGroup->addButton(m_btnDelete);
    m_delegate->addButtonWidget(m_buttonGroup.get());
}

void QRecentFormatWgt::resetControlLocation()
{
    QBaseFormatView::resetControlLocation();
    if (!m_tableView)
        return;
    // Columns 1 to 3 share what remains after 120 pixels: a width of 720 gives 200 each.
    const int each = (width() - 120) / 3;
    for (int column = 1; column <= 3; ++column)
        m_tableView->setColumnWidth(column, each);
}

void QRecentFormatWgt::parentNodeChange(QFEBaseChunk* chunk)
{
    m_parentNode = chunk;
    if (!chunk) {
        if (m_sourceModel)
            m_sourceModel->setDatas(nullptr);
        return;
    }
    if (m_sourceModel) {
        // The index advances only past kept entries, because a removal moves the next child into
        // the same place. Pruning comes before setDatas(), so the model is not handed deleted
        // entries.
        for (int i = 0; i < chunk->GetChildCount();) {
            auto* entry = dynamic_cast<QFEFormatChunk*>(chunk->GetChildByIndex(i));
            if (!entry || !entry->sourceChunk()) {
                // Its format is gone: the entry goes too (deleted, not left behind).
                chunk->RemoveChildAt(i);
                continue;
            }
            InitChunkCtrl(entry);
            ++i;
        }
    }
    if (m_sourceModel)
        m_sourceModel->setDatas(chunk->childNodes());
}

void QRecentFormatWgt::OnDeleteListItem(QModelIndex index)
{
    if (!m_formatManager)
        return;
    if (QRecentFormatList* recent = m_formatManager->RecentList())
        recent->deleteFormat(chunkOfViewIndex(index));
    if (m_sourceModel)
        m_sourceModel->refresh();
}

#include "moc_QRecentFormatWgt.cpp"
