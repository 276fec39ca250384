/*
 * Lists the children of a category chunk in a table and filters them by a search text.
 * parentNodeChange() refills the row vector and hands it to the source model by pointer; the view
 * shows those rows through the sort model, and a click or a search emits the chosen chunk to the
 * pages that depend on it. The widget owns the vector but not the chunks in it.
 */
#include "QMainFileTypeWgt.h"

#include "QProjectConfig.h"
#include "QZVInitStyleManager.h"
#include "QZVLineEdit.h"

#include <QBrush>
#include <QKeyEvent>

QMainFileTypeModel::QMainFileTypeModel(QObject* parent)
    : QBaseDetailsModel(parent)
{
}

QVariant QMainFileTypeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QBaseDetailsModel::data(index, role);
    if (role == Qt::CheckStateRole)
        return QVariant();
    if (role == Qt::BackgroundRole)
        return QBrush(QColor(255, 255, 255));
    if (role != Qt::DisplayRole)
        return QBaseDetailsModel::data(index, role);
    // dynamic_cast gives null for a null chunk as well as for another chunk type; the cell is then
    // empty.
    auto* chunk = dynamic_cast<QFEBaseChunk*>(chunkAt(index));
    if (!chunk)
        return QVariant();
    if (index.column() == 1)
        return chunk->Name();
    if (index.column() == 0) {
        QString names;
        // Children A and B give "A\nB\n"; a chunk without children gives an empty string.
        for (int i = 0; i < chunk->GetChildCount(); ++i) {
            if (QFEBaseChunk* child = chunk->GetChildByIndex(i))
                names += QStringLiteral("%1\n").arg(child->Name());
        }
        return names;
    }
    return QBaseDetailsModel::data(index, role);
}

// ---------------------------------------------------------------------------

QMainFileTypeWgt::QMainFileTypeWgt(QWidget* parent)
    : QBaseFormatView(parent)
    , m_rows(new std::vector<IBaseChunk*>())
{
    Init();
    setBackgrounColor(Qt::transparent);
}

QMainFileTypeWgt::~QMainFileTypeWgt()
{
    // The model must not outlive its row vector in use: drop the rows first.
    if (m_sourceModel)
        m_sourceModel->setDatas(nullptr);
    delete m_rows;
}

void QMainFileTypeWgt::Init()
{
    // Called from this class's constructor, so a virtual call made in here already reaches the
    // overrides of this class, such as InitSourceModel().
    QBaseFormatView::Init();
    if (m_tableView)
        m_tableView->setColumnWidth(0, 50);
    if (m_delegate)
        m_delegate->setDefIconPath(QZVProjectPath::getResourcePath() + QStringLiteral("/image/icon/")
                                   + QStringLiteral("def_type_icon.png"));
    if (m_tableView)
        m_tableView->SetToolTip(false);
    m_editSearch = new QZVLineEdit(this);
    QZVInitStyleManager::InitStyle(m_editSearch, ZV_UI::ControlLineEdit, QStringLiteral("ZVLINEEIDT_SEARCH"),
                                   QStringLiteral("QMainFileTypeWgt::m_editSearch"));
    retranslateUi();
    connect(m_editSearch, &QLineEdit::textChanged, this, &QMainFileTypeWgt::OnSearch);
}

void QMainFileTypeWgt::InitSourceModel()
{
    // The widget is the parent, so Qt deletes the model only after the destructor body has freed
    // m_rows.
    m_sourceModel = new QMainFileTypeModel(this);
    m_sourceModel->setHeaderList({QString(), QString()});
}

void QMainFileTypeWgt::retranslateUi()
{
    if (m_editSearch)
        m_editSearch->setPlaceholderText(QObject::tr("Search"));
}

void QMainFileTypeWgt::resetControlLocation()
{
    const int W = width();
    const int H = height();
    // With a width of 300 the search box covers x 8 to 290 and the table x 2 to 297. The box ends
    // above y 34, the table starts at 45.
    if (m_editSearch)
        m_editSearch->setGeometry(8, 12, W - 17, 22);
    if (m_tableView)
        m_tableView->setGeometry(2, 45, W - 4, H - 48);
}

void QMainFileTypeWgt::fillRows(QFEBaseChunk* chunk)
{
    // Clearing comes before the null test, so a null chunk leaves an empty list and not the rows
    // of the last category.
    m_rows->clear();
    if (!chunk)
        return;
    for (int i = 0; i < chunk->GetChildCount(); ++i) {
        QFEBaseChunk* child = chunk->GetChildByIndex(i);
        if (child && child->GetChildCount() > 0 && child->getShow() && child->isSupportPlatform())
            m_rows->push_back(child);
    }
}

void QMainFileTypeWgt::parentNodeChange(QFEBaseChunk* chunk)
{
    // Custom returns before m_parentNode is set and before the null notification;
    // QMainFormatDlg::OnCategoryChange() feeds the custom page itself.
    if (chunk && chunk->Name() == QLatin1String("Custom")) {
        fillRows(chunk);
        if (m_sourceModel)
            m_sourceModel->setDatas(m_rows);
        return;
    }
    m_parentNode = chunk;
    if (m_sourceModel) {
        fillRows(chunk);
        m_sourceModel->setDatas(m_rows);
    }
    // Null tells the dependent pages that no type of the new category is chosen yet.
    emit emitCurNodeChange(nullptr);
}

void QMainFileTypeWgt::OnClickListItem(QModelIndex index)
{
    if (QFEBaseChunk* chunk = chunkOfViewIndex(index))
        emit emitCurNodeChange(chunk);
}

void QMainFileTypeWgt::OnSearch(QString str)
{
    if (!m_sortModel || !m_tableView)
        return;
    m_sortModel->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // The filter is set before row 0 is read, so the selection and the emitted chunk both come
    // from the filtered list.
    m_sortModel->setCustomFilterFixedString(str);
    m_tableView->selectRow(0);
    emit emitCurNodeChange(getChunkByTableView(0));
}

void QMainFileTypeWgt::keyPressEvent(QKeyEvent* event)
{
    // Goes straight to QWidget, past QBaseFormatView.
    QWidget::keyPressEvent(event);
}

#include "moc_QMainFileTypeWgt.cpp"
