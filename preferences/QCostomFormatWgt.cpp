/*
 * Shows the custom formats under one parent chunk as a table and lets the user edit or delete
 * them. parentNodeChange() prepares the children and gives them to the source model, which
 * supplies name and summary text. The edit and delete buttons share one group, registered for
 * column 3. Editing writes back only when the dialog is accepted, and deleting goes through the
 * manager's recent and custom lists before the table is refreshed.
 */
#include "QCostomFormatWgt.h"

#include "MediaFormatRecords.h"
#include "QDelegateControl.h"
#include "QFormatSetDialog.h"
#include "QFormatSetWidget.h"
#include "QProjectConfig.h"
#include "QSubFileTypeWgt.h"
#include "QZVFormatManager.h"
#include "QZVMessageBox.h"
#include "QZVStyleButton.h"

#include <QBrush>
#include <QHeaderView>
#include <QMargins>

#include <memory>

using namespace MEDIA_FORMAT;

QFECostomFormatModel::QFECostomFormatModel(QObject* parent)
    : QBaseDetailsModel(parent)
{
}

QVariant QFECostomFormatModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QBaseDetailsModel::data(index, role);
    if (role == Qt::CheckStateRole)
        return QVariant();
    if (role == Qt::BackgroundRole)
        return QBrush(QColor(255, 255, 255));
    if (role != Qt::DisplayRole)
        return QBaseDetailsModel::data(index, role);
    auto* chunk = dynamic_cast<QFEBaseChunk*>(chunkAt(index));
    if (!chunk)
        return QVariant();
    if (index.column() == 1)
        return chunk->Name();
    if (index.column() == 2) {
        auto* custom = dynamic_cast<QFECostomEncoder*>(chunk);
        // Rows that are not custom encoders get an empty summary instead of falling through to the
        // base model.
        return custom ? zvFormatSummaryText(custom->Default) : QString();
    }
    return QBaseDetailsModel::data(index, role);
}

// ---------------------------------------------------------------------------

QCostomFormatWgt::QCostomFormatWgt(QWidget* parent)
    : QBaseFormatView(parent)
{
    // Virtual calls made from the base constructor would not reach this class's overrides, so
    // setup starts here.
    Init();
}

QCostomFormatWgt::~QCostomFormatWgt()
{
    // The delegate was given a raw pointer to the button group, so the column is released before
    // the group is destroyed.
    if (m_delegate)
        m_delegate->removeColumnWidget(3);
}

void QCostomFormatWgt::Init()
{
    QBaseFormatView::Init();
}

void QCostomFormatWgt::InitSourceModel()
{
    m_sourceModel = new QFECostomFormatModel(this);
    m_sourceModel->setHeaderList({QString(), QString(), QString(), QString()});
}

void QCostomFormatWgt::InitOptionDelegate()
{
    m_buttonGroup = std::make_unique<QDelegateControl>(3);
    m_buttonGroup->addButton(m_btnEdit);
    m_buttonGroup->addButton(m_btnDelete);
    m_delegate->addButtonWidget(m_buttonGroup.get());
    m_btnDelete->setTableViewPosEnable(true);
    m_btnDelete->setPos(QPoint(12, -10));
}

void QCostomFormatWgt::resetControlLocation()
{
    QBaseFormatView::resetControlLocation();
    if (!m_tableView)
        return;
    const int W = width();
    // The three widths add up to W - 70 for an even W, which leaves the rest for the buttons: at
    // 600 they are 50, 250 and 230, with 70 left over.
    m_tableView->setColumnWidth(0, 50);
    m_tableView->setColumnWidth(1, W / 2 - 50);
    m_tableView->setColumnWidth(2, W / 2 - 70);
}

void QCostomFormatWgt::parentNodeChange(QFEBaseChunk* chunk)
{
    // Stored before the null check, so a null chunk also clears the remembered parent.
    m_parentNode = chunk;
    if (!chunk) {
        if (m_sourceModel)
            m_sourceModel->setDatas(nullptr);
        return;
    }
    const QString subIcon = [chunk]() {
        auto* media = dynamic_cast<QMediaTypeChunk*>(chunk);
        return media ? media->subIcon : QString();
    }();
    for (int i = 0; i < chunk->GetChildCount(); ++i) {
        if (QFEBaseChunk* child = chunk->GetChildByIndex(i)) {
            child->setIcon(subIcon);
            InitChunkCtrl(child);
        }
    }
    if (m_sourceModel)
        m_sourceModel->setDatas(chunk->childNodes());
}

void QCostomFormatWgt::OnEditListItem(QModelIndex index)
{
    // Stays set while the dialog is open; each way out of the method has to clear it again.
    setIsClickDlg(true);
    auto* custom = dynamic_cast<QFECostomEncoder*>(chunkOfViewIndex(index));
    if (!custom) {
        setIsClickDlg(false);
        return;
    }
    // This edit's own dialog; it goes when the edit ends.
    auto dialog = std::make_unique<QFormatSetDialog>(this);
    const int* m = m_style.dlgMargins;
    dialog->setDlgMargins(QMargins(m[0], m[1], m[2], m[3]));
    dialog->setCostomEncoder(*custom);
    if (QFormatSetWidget* set = dialog->formatSetWidget())
        set->setShowQualityWgt(m_style.showQualityWgt);
    if (m_mainWidget) {
        const QPoint topLeft = m_mainWidget->mapToGlobal(QPoint(0, 0));
        // A 600 by 400 dialog over a 1000 by 700 window at (100, 50) gets x 300 and y0 200, and is
        // then raised by 30 to y 170.
        int x = topLeft.x() + (m_mainWidget->width() - dialog->width()) / 2;
        const int y0 = topLeft.y() + (m_mainWidget->height() - dialog->height()) / 2;
        if (x <= 0)
            x = 50;
        const int y = y0 <= 30 ? 50 : y0 - 30;
        dialog->move(x, y);
    } else {
        dialog->setParent(nullptr);
        CenterDlg(*dialog);
    }
    // 1 is the value of QDialog::Accepted. The encoder is updated before the signal, so receivers
    // see the new values.
    if (dialog->exec() == 1) {
        dialog->getCostomEncoder(*custom);
        emit emitSelectFormat(custom);
    }
    setIsClickDlg(false);
}

void QCostomFormatWgt::OnDeleteListItem(QModelIndex index)
{
    auto* custom = dynamic_cast<QFECostomEncoder*>(chunkOfViewIndex(index));
    if (!custom || !m_formatManager)
        return;
    setIsClickDlg(true);
    QFEFormatChunk* current = m_formatManager->currentFormat();
    // The current format is a chunk of its own, so it is matched through sourceChunk() rather than
    // compared directly.
    if (current && current->sourceChunk() == custom) {
        QZVMessageBox::ShowMessage(parentWidget(),
                                   QObject::tr("The selected format cannot be deleted because it is \nbeing used now."),
                                   QObject::tr("Information"), QZVMessageBox::HelpIcon,
                                   QZVMessageBox::OkButton | QZVMessageBox::FirstButtonAccent);
    } else {
        const int answer = QZVMessageBox::ShowMessage(
            parentWidget(), QObject::tr("Are you sure you want to delete a custom format?"),
            QObject::tr("Information"), QZVMessageBox::HelpIcon,
            QZVMessageBox::YesNoButtons | QZVMessageBox::FirstButtonAccent);
        if (answer == QZVMessageBox::ResultYes) {
            // The recent list comes first, while custom is still in place; do not use the pointer
            // after deleteChunk().
            if (QRecentFormatList* recent = m_formatManager->RecentList())
                recent->deleteCostomFormat(custom);
            if (QFECostomFormatList* list = m_formatManager->CostomList())
                list->deleteChunk(custom);
            if (m_sourceModel)
                m_sourceModel->refresh();
        }
    }
    setIsClickDlg(false);
}

#include "moc_QCostomFormatWgt.cpp"
