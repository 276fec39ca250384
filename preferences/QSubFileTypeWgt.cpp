/*
 * Fills a table with the encoders of one file type and opens a modal format dialog to edit them.
 * parentNodeChange collects the usable children of a node into m_rows, which the model reads, and
 * the model turns each chunk into a name and a short summary. An edit runs the dialog on the row's
 * encoder, and the dialog's two signals store the result either as a new custom encoder or as a
 * custom record on that encoder. m_editEncoder is set only while the dialog runs, so both slots
 * return early at other times.
 */
#include "QSubFileTypeWgt.h"

#include "MediaFormatRecords.h"
#include "QDelegateControl.h"
#include "QFormatSetDialog.h"
#include "QFormatSetWidget.h"
#include "QZVFormatManager.h"

#include <QBrush>
#include <QMargins>

#include <algorithm>

using namespace MEDIA_FORMAT;

// The first fixed value wins, tested as size, then BitDepth, then ABitRate. A value is fixed when
// it is positive and its automatic flag is clear: 1920 by 1080 with AutoResolution set, BitDepth 0
// and ABitRate 320 with its flag clear gives "320 kbps".
QString zvFormatSummaryText(const MediaDefInfo& info)
{
    if (info.width > 0 && info.height > 0 && !(info.UseAutoFlags & AutoResolution))
        return QStringLiteral("%1x%2").arg(info.width).arg(info.height);
    if (info.BitDepth > 0 && !(info.UseAutoFlags & AutoBitDepth))
        return QStringLiteral("%1 bit").arg(info.BitDepth);
    if (info.ABitRate > 0 && !(info.UseAutoFlags & AutoABitRate))
        return QStringLiteral("%1 kbps").arg(info.ABitRate);
    return QObject::tr("Auto");
}

// ---------------------------------------------------------------------------

QSubFileTypeModel::QSubFileTypeModel(QObject* parent)
    : QBaseDetailsModel(parent)
{
}

QVariant QSubFileTypeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QBaseDetailsModel::data(index, role);
    // An invalid variant keeps the view from drawing a check box in the cells.
    if (role == Qt::CheckStateRole)
        return QVariant();
    if (role == Qt::BackgroundRole)
        return QBrush(QColor(255, 255, 255));
    if (role != Qt::DisplayRole)
        return QBaseDetailsModel::data(index, role);
    auto* chunk = dynamic_cast<QFEBaseChunk*>(chunkAt(index));
    if (!chunk)
        return QVariant();
    auto* encoder = dynamic_cast<MediaEncoderChunk*>(chunk);
    if (index.column() == 1) {
        // The sign is a behaviour key of the host, never shown.
        if (m_stringSign == QLatin1String("Clip Trimmer") && encoder && encoder->sourceFile
            && chunk->Name() == QLatin1String("Same as source"))
            return QObject::tr("Automatic");
        return chunk->Name();
    }
    if (index.column() == 2) {
        if (!encoder)
            return QString();
        // Tested before the custom record, so such an encoder reads "Auto" even when it has a
        // record with a fixed size.
        if (encoder->sourceFile)
            return QObject::tr("Auto");
        if (QFECustomDefInfo* custom = encoder->customDefInfoIfAny())
            return zvFormatSummaryText(*custom);
        return zvFormatSummaryText(encoder->Default);
    }
    return QBaseDetailsModel::data(index, role);
}

// ---------------------------------------------------------------------------

QSubFileTypeWgt::QSubFileTypeWgt(QWidget* parent)
    : QBaseFormatView(parent)
    , m_rows(new std::vector<IBaseChunk*>())
{
    // InitSourceModel ends in parentNodeChange, which clears m_rows without a null test, so the
    // vector is allocated in the initializer list, before any set-up runs.
    Init();
}

QSubFileTypeWgt::~QSubFileTypeWgt()
{
    delete m_formatDlg;
    m_formatDlg = nullptr;
    // The model is a child of this widget and can outlive the vector, so it must let go of the
    // rows before they are deleted.
    if (m_sourceModel)
        m_sourceModel->setDatas(nullptr);
    delete m_rows;
    // The delegate (a child of the table) still lists the group: drop it first.
    if (m_delegate)
        m_delegate->removeColumnWidget(3);
}

void QSubFileTypeWgt::InitSourceModel()
{
    auto* model = new QSubFileTypeModel(this);
    model->setStringSign(QString());
    model->setHeaderList({QString(), QString(), QString(), QString()});
    m_sourceModel = model;
    parentNodeChange(m_parentNode);
}

void QSubFileTypeWgt::InitOptionDelegate()
{
    // m_editGroup owns the group and the delegate gets just the raw pointer, which is why the
    // destructor takes column 3 out of the delegate first.
    m_editGroup = std::make_unique<QDelegateControl>(3);
    m_editGroup->addButton(m_btnEdit);
    m_delegate->addButtonWidget(m_editGroup.get());
}

void QSubFileTypeWgt::resetControlLocation()
{
    QBaseFormatView::resetControlLocation();
    if (!m_tableView)
        return;
    const int W = width();
    // At a width of 600 the columns get 250 and 230, which leaves 120 for the icon and the edit
    // button.
    m_tableView->setColumnWidth(1, W / 2 - 50);
    m_tableView->setColumnWidth(2, W / 2 - 70);
}

void QSubFileTypeWgt::setListStyleUi(QFEListStyleUi style)
{
    QBaseFormatView::setListStyleUi(style);
    if (auto* model = qobject_cast<QSubFileTypeModel*>(m_sourceModel))
        model->setStringSign(style.stringSign);
}

// The rows are borrowed pointers to children of the node. A null node gives an empty list, and
// each path passes m_rows to setDatas again so that the model picks up the new contents.
void QSubFileTypeWgt::parentNodeChange(QFEBaseChunk* chunk)
{
    m_parentNode = chunk;
    m_rows->clear();
    if (!chunk) {
        if (m_sourceModel)
            m_sourceModel->setDatas(m_rows);
        return;
    }
    auto* media = dynamic_cast<QMediaTypeChunk*>(chunk);
    if (m_sourceModel && chunk->GetChildCount() > 0) {
        for (int i = 0; i < chunk->GetChildCount(); ++i) {
            QFEBaseChunk* child = chunk->GetChildByIndex(i);
            // Skipped children make row numbers differ from child indexes: with child 0 hidden,
            // child 1 is row 0. Use chunkOfViewIndex to get from a row to its chunk.
            if (!child || !child->getShow() || !child->isSupportPlatform())
                continue;
            child->setIcon(media ? media->subIcon : QString());
            auto* encoder = dynamic_cast<MediaEncoderChunk*>(child);
            // Lossless encoders are used as they are: no edit button.
            if (!encoder || !encoder->lossless)
                InitChunkCtrl(child);
            m_rows->push_back(child);
        }
    }
    if (m_sourceModel)
        m_sourceModel->setDatas(m_rows);
}

void QSubFileTypeWgt::OnDeleteListItem(QModelIndex index)
{
    // The chunk leaves both the node and m_rows before the refresh, so the model no longer lists
    // it when the view redraws.
    QFEBaseChunk* chunk = chunkOfViewIndex(index);
    if (!chunk || !m_parentNode)
        return;
    m_parentNode->RemoveChild(chunk, true);
    m_rows->erase(std::remove(m_rows->begin(), m_rows->end(), static_cast<IBaseChunk*>(chunk)), m_rows->end());
    if (m_sourceModel)
        m_sourceModel->refresh();
}

void QSubFileTypeWgt::OnEditListItem(QModelIndex index)
{
    setIsClickDlg(true);
    auto* encoder = dynamic_cast<MediaEncoderChunk*>(chunkOfViewIndex(index));
    if (!encoder) {
        setIsClickDlg(false);
        return;
    }
    m_editEncoder = encoder;
    // The dialog of the previous edit is kept after it closes, so it is replaced here.
    if (m_formatDlg) {
        disconnect(m_formatDlg, &QFormatSetDialog::emitCreateAndApply, this,
                   &QSubFileTypeWgt::onFormatCreateAndCreate);
        disconnect(m_formatDlg, &QFormatSetDialog::emitSaveAndApply, this, &QSubFileTypeWgt::onFormatSaveAndApply);
        delete m_formatDlg;
        m_formatDlg = nullptr;
    }
    m_formatDlg = new QFormatSetDialog(this);
    const int* m = m_style.dlgMargins;
    m_formatDlg->setDlgMargins(QMargins(m[0], m[1], m[2], m[3]));
    m_formatDlg->setEncoderInfo(*encoder, false);
    if (QFormatSetWidget* set = m_formatDlg->formatSetWidget())
        set->setShowQualityWgt(m_style.showQualityWgt);
    if (m_mainWidget) {
        // Centred on the main widget: with its left edge at 100, a width of 1000 and a dialog 400
        // wide, x is 100 + 300 = 400.
        const QPoint topLeft = m_mainWidget->mapToGlobal(QPoint(0, 0));
        m_formatDlg->move(topLeft.x() + (m_mainWidget->width() - m_formatDlg->width()) / 2,
                          topLeft.y() + (m_mainWidget->height() - m_formatDlg->height()) / 2);
    }
    // Connected before exec, which blocks until the dialog closes; the signals arrive during that
    // call.
    connect(m_formatDlg, &QFormatSetDialog::emitCreateAndApply, this, &QSubFileTypeWgt::onFormatCreateAndCreate);
    connect(m_formatDlg, &QFormatSetDialog::emitSaveAndApply, this, &QSubFileTypeWgt::onFormatSaveAndApply);
    const int result = m_formatDlg->exec();
    setIsClickDlg(false);
    m_editEncoder = nullptr;
    if (result == 1 && m_formatDlg && m_formatDlg->isCloseMainFormatDlg())
        emit emitFormatOperationFinish();
}

void QSubFileTypeWgt::onFormatCreateAndCreate()
{
    if (!m_formatDlg || !m_editEncoder || !m_formatManager || !m_formatManager->CostomList())
        return;
    auto* custom = new QFECostomEncoder();
    m_formatDlg->getCostomEncoder(*custom);
    custom->setEncoderChunk(m_editEncoder, true);
    custom->setIcon(m_editEncoder->Icon());
    // The list takes it only when a file type of the custom list matches.
    if (!m_formatManager->CostomList()->addChunk(custom)) {
        delete custom;
        return;
    }
    emit emitCreateCostom(custom);
}

void QSubFileTypeWgt::onFormatSaveAndApply()
{
    if (!m_formatDlg || !m_editEncoder || !m_formatManager)
        return;
    // An existing record is overwritten in place; only a newly made one is added to the custom
    // list.
    if (QFECustomDefInfo* existing = m_editEncoder->customDefInfoIfAny()) {
        m_formatDlg->getCostomDefInfo(*existing);
    } else {
        QFECostomFormatList* list = m_formatManager->CostomList();
        QFECustomDefInfo* record = m_editEncoder->customDefInfo();
        m_formatDlg->getCostomDefInfo(*record);
        if (list)
            list->addCustomDefInfo(record);
    }
    emit emitSelectFormatEx(m_editEncoder, false);
}

#include "moc_QSubFileTypeWgt.cpp"
