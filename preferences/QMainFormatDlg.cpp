/*
 * Drives a category strip and four list pages over one format manager. A category change shows the
 * matching pages and feeds them the chosen chunk; a pick on a page arrives in OnSelectFormat(),
 * which builds a record according to the sending page, may show a note about lossless formats, and
 * hands the record to the manager in applyFormat(). Each time the dialog is shown, the lists move
 * to the manager's current format. m_noteOpen and the pages' isClickDlg() hold off the close on
 * deactivation.
 */
#include "QMainFormatDlg.h"

#include "MediaFormatRecords.h"
#include "QCategoryWgt.h"
#include "QCostomFormatWgt.h"
#include "QDQNoteMessageBox.h"
#include "QFormatSetWidget.h"
#include "QMainFileTypeWgt.h"
#include "QRecentFormatWgt.h"
#include "QSubFileTypeWgt.h"
#include "QZVFormatManager.h"

#include <QEvent>
#include <QPainter>

using namespace MEDIA_FORMAT;

QMainFormatDlg::QMainFormatDlg(QZVFormatManager* manager, QWidget* parent)
    : QZVStandardDialog(parent)
    , m_manager(manager)
{
    // The names are spelled as in the signal and slot signatures, because Qt looks the types up by
    // name for queued calls.
    qRegisterMetaType<QFEBaseChunk*>("QFEBaseChunk*");
    qRegisterMetaType<QFEFormatChunk*>("MEDIA_FORMAT::QFEFormatChunk*");
    qRegisterMetaType<QFECostomEncoder*>("MEDIA_FORMAT::QFECostomEncoder*");
    // The dialog filters its own events, so eventFilter() sees a deactivation before the normal
    // handling does.
    installEventFilter(this);
    setStretchPolicy(NoStretch);
    setMoveTopHeight(0);
    setStretchWidth(0);
    Init();
    // The type bits are cleared first, since Qt::Dialog contains the bit of Qt::Window and adding
    // Window alone would leave a dialog.
    setWindowFlags((windowFlags() & ~Qt::WindowType_Mask & ~Qt::FramelessWindowHint) | Qt::Window
                   | Qt::FramelessWindowHint);
}

QMainFormatDlg::~QMainFormatDlg()
{
    // Deleting a child takes it out of the dialog's child list, so the QWidget destructor does not
    // delete it again.
    delete m_recentWgt;
    m_recentWgt = nullptr;
    delete m_costomWgt;
    m_costomWgt = nullptr;
    delete m_subTypeWgt;
    m_subTypeWgt = nullptr;
    delete m_fileTypeWgt;
    m_fileTypeWgt = nullptr;
    delete m_categoryWgt;
    m_categoryWgt = nullptr;
}

void QMainFormatDlg::Init()
{
    m_categoryWgt = new QCategoryWgt(this, m_manager);
    m_fileTypeWgt = new QMainFileTypeWgt(this);
    m_subTypeWgt = new QSubFileTypeWgt(this);
    m_costomWgt = new QCostomFormatWgt(this);
    m_recentWgt = new QRecentFormatWgt(this);
    for (QBaseFormatView* page : std::initializer_list<QBaseFormatView*>{m_fileTypeWgt, m_subTypeWgt, m_costomWgt,
                                                                          m_recentWgt})
        page->setFormatManager(m_manager);

    QFEListStyleUi category;
    category.font.setPixelSize(14);
    m_categoryWgt->setStyleUi(category);

    QFEListStyleUi list;
    list.rowHeight = 40;
    list.selectedBgColor = QColor(240, 242, 245);
    list.selectedTextColor = QColor(40, 40, 40);
    list.font.setPixelSize(13);
    m_fileTypeWgt->setListStyleUi(list);
    list.rowHeight = 45;
    m_subTypeWgt->setListStyleUi(list);
    m_costomWgt->setListStyleUi(list);
    m_recentWgt->setListStyleUi(list);

    InitCtrl();
}

void QMainFormatDlg::InitCtrl()
{
    // Direct connections run the slot inside the emit, so the chunk pointer is used before the
    // page carries on.
    const auto direct = Qt::DirectConnection;
    connect(m_categoryWgt, &QCategoryWgt::emitCategoryChange, this, &QMainFormatDlg::OnCategoryChange, direct);
    // A new file type goes to the encoder page and to the custom page alike; InitCatagorView()
    // shows at most one of them.
    connect(m_fileTypeWgt, &QBaseFormatView::emitCurNodeChange, m_subTypeWgt, &QSubFileTypeWgt::parentNodeChange,
            direct);
    connect(m_fileTypeWgt, &QBaseFormatView::emitCurNodeChange, m_costomWgt, &QCostomFormatWgt::parentNodeChange,
            direct);
    connect(m_subTypeWgt, &QSubFileTypeWgt::emitCreateCostom, this, &QMainFormatDlg::OnCreaterFormat, direct);
    connect(m_subTypeWgt, &QBaseFormatView::emitSelectFormat, this,
            QOverload<QFEBaseChunk*>::of(&QMainFormatDlg::OnSelectFormat), direct);
    connect(m_subTypeWgt, &QBaseFormatView::emitFormatOperationFinish, this, &QDialog::accept, direct);
    connect(m_subTypeWgt, &QSubFileTypeWgt::emitSelectFormatEx, this,
            QOverload<QFEBaseChunk*, bool>::of(&QMainFormatDlg::OnSelectFormat), direct);
    connect(m_costomWgt, &QBaseFormatView::emitSelectFormat, this,
            QOverload<QFEBaseChunk*>::of(&QMainFormatDlg::OnSelectFormat), direct);
    connect(m_recentWgt, &QBaseFormatView::emitSelectFormat, this,
            QOverload<QFEBaseChunk*>::of(&QMainFormatDlg::OnSelectFormat), direct);
}

void QMainFormatDlg::setPopDlgParent(QWidget* w)
{
    m_costomWgt->setMainWidget(w);
    m_subTypeWgt->setMainWidget(w);
}

void QMainFormatDlg::InitCatagorView(QString name)
{
    // Custom shows the file types and the custom formats, Recent only the recent list, and other
    // names the file types with their encoders.
    const bool custom = name == QLatin1String("Custom");
    const bool recent = name == QLatin1String("Recent");
    m_fileTypeWgt->setVisible(!recent);
    m_subTypeWgt->setVisible(!custom && !recent);
    m_costomWgt->setVisible(custom);
    m_recentWgt->setVisible(recent);
}

void QMainFormatDlg::OnCategoryChange(QFEBaseChunk* chunk)
{
    if (!chunk)
        return;
    const QString name = chunk->Name();
    InitCatagorView(name);
    if (name == QLatin1String("Custom")) {
        m_fileTypeWgt->parentNodeChange(chunk);
        QFEBaseChunk* first = nullptr;
        // Takes the first child that has children itself, which fillRows() demands of a row too.
        // If there is none, the custom page gets null.
        for (int i = 0; i < chunk->GetChildCount() && !first; ++i) {
            QFEBaseChunk* child = chunk->GetChildByIndex(i);
            if (child && child->GetChildCount() > 0)
                first = child;
        }
        if (first)
            m_fileTypeWgt->setListLocation(first->Name());
        m_costomWgt->parentNodeChange(first);
        return;
    }
    if (name == QLatin1String("Recent")) {
        m_recentWgt->parentNodeChange(chunk);
        return;
    }
    m_fileTypeWgt->parentNodeChange(chunk);
    QFEBaseChunk* first = chunk->GetChildByIndex(0);
    if (!first)
        return;
    m_fileTypeWgt->setListLocation(first->Name());
    // fillRows() may have left out the first child, so the encoder page gets the type in the
    // table's row 0 and not `first`.
    m_subTypeWgt->parentNodeChange(m_fileTypeWgt->getChunkByTableView(0));
}

void QMainFormatDlg::setListLocation()
{
    if (!m_manager)
        return;
    QFEFormatChunk* current = m_manager->currentFormat();
    // A current format without a category counts as no selection; the first category of the tree
    // is opened instead.
    if (current && !current->categorie.isEmpty()) {
        const QString category = current->categorie;
        InitCatagorView(category);
        m_categoryWgt->setListLocation(category);
        m_fileTypeWgt->setListLocation(current->mediaType);
        if (category == QLatin1String("Custom"))
            m_costomWgt->setListLocation(current->Name());
        else if (category != QLatin1String("Recent"))
            m_subTypeWgt->setListLocation(current->Name());
        return;
    }
    QFEBaseChunk* root = m_manager->getRootNode();
    QFEBaseChunk* first = root ? root->GetChildByIndex(0) : nullptr;
    if (!first)
        return;
    InitCatagorView(first->Name());
    m_categoryWgt->show();
    m_categoryWgt->setListLocation(first->Name());
}

void QMainFormatDlg::OnSelectFormat(QFEBaseChunk* chunk)
{
    // A plain pick closes the picker; emitSelectFormatEx brings its own bClose.
    OnSelectFormat(chunk, true);
}

void QMainFormatDlg::OnSelectFormat(QFEBaseChunk* chunk, bool bClose)
{
    if (!chunk || !m_manager)
        return;
    QFEFormatChunk record;
    // The chunk's real type depends on the page, so the sender decides how it is read. sender()
    // still names that page when the one-argument slot has forwarded the call.
    QObject* from = sender();
    if (from == m_subTypeWgt) {
        record.setEncoderChunk(chunk);
    } else if (from == m_costomWgt) {
        auto* custom = dynamic_cast<QFECostomEncoder*>(chunk);
        if (!custom)
            return;
        setCostomEncoderChunk(record, custom);
    } else if (from == m_recentWgt) {
        auto* entry = dynamic_cast<QFEFormatChunk*>(chunk);
        if (!entry)
            return;
        record = *entry;
    } else {
        // Not one of the pages: an empty record would leave the next
        // recording without an output format.
        return;
    }

    const QDQFormatInfo info = QZVFormatManager::formatChunkToFormatInfo(record);
    if (info.bLossless && !info.bSourceFileType && m_showLosslessMsg) {
        // Set before exec(), because the note takes the activation away and eventFilter() would
        // close the picker. It stays set until applyFormat() has returned.
        m_noteOpen = true;
        {
            QDQNoteMessageBox note(this);
            note.setMessage(QObject::tr("For lossless conversions, it is recommended to select \"%1\" in \"%2\". "
                                        "Otherwise, the conversion may fail because the audio video codec is "
                                        "incompatible with the output format.")
                                .arg(QObject::tr("Lossless"), QObject::tr("Original")));
            note.setMessageIcon(QZVMessageBox::WarningIcon);
            note.setChecked(false);
            note.setShowBtnCancel(false);
            note.setTitle(QObject::tr("Information"));
            CenterDlg(note);
            note.exec();
            const bool show = !note.getChecked();
            if (show != m_showLosslessMsg) {
                m_showLosslessMsg = show;
                emit emitShowLosslessMsg(show);
            }
        }
        applyFormat(record);
        m_noteOpen = false;
        return;
    }
    // The picker is accepted before the format is applied, so listeners of emitCurFormatChange run
    // when it is already hidden.
    if (bClose)
        QDialog::accept();
    applyFormat(record);
}

void QMainFormatDlg::applyFormat(const QFEFormatChunk& record)
{
    m_manager->setCurrentFormat(record);
    // Listeners get the manager's own current format, not the caller's local record, which is gone
    // soon after.
    if (QFEFormatChunk* current = m_manager->currentFormat())
        emit emitCurFormatChange(current);
}

void QMainFormatDlg::OnCreaterFormat(QFECostomEncoder* chunk)
{
    if (!chunk || !m_manager)
        return;
    QFEFormatChunk* current = m_manager->currentFormat();
    if (!current)
        return;
    // The manager's current format is changed in place and then set again; emitCurFormatChange is
    // not emitted on this path.
    setCostomEncoderChunk(*current, chunk);
    m_manager->setCurrentFormat(*current);
}

bool QMainFormatDlg::eventFilter(QObject* object, QEvent* event)
{
    if (object == this && event->type() == QEvent::WindowDeactivate) {
        // Not while hiding: accept() hides the picker, and a close then
        // would turn its result into a rejection.
        if (!isHidden() && !m_subTypeWgt->isClickDlg() && !m_costomWgt->isClickDlg() && !m_noteOpen)
            close();
        // The deactivation is consumed even if the picker stays open.
        return true;
    }
    return QDialog::eventFilter(object, event);
}

void QMainFormatDlg::showEvent(QShowEvent* e)
{
    QZVStandardDialog::showEvent(e);
    setListLocation();
}

void QMainFormatDlg::resetControlLocation()
{
    QZVStandardDialog::resetControlLocation();
    // Null until Init() has created the strip, so an earlier layout call stops here.
    if (!m_categoryWgt)
        return;
    const int W = width();
    const int H = height();
    const int* m = m_style.dlgMargins;
    const int L = m[0], T = m[1], R = m[2], B = m[3];
    // With a height of 500 and margins of 10 at top and bottom the pages are 438 high, from y 51
    // to 488, one pixel short of the bottom margin.
    const int listH = H - T - B - 42;
    m_categoryWgt->setGeometry(L, T, W - L - R, 40);
    m_fileTypeWgt->setGeometry(L, T + 41, 160, listH);
    m_subTypeWgt->setGeometry(L + 160, T + 41, W - L - R - 160, listH);
    m_costomWgt->setGeometry(L + 160, T + 41, W - L - R - 160, listH);
    m_recentWgt->setGeometry(L, T + 41, W - L - R, listH);
}

void QMainFormatDlg::paintEvent(QPaintEvent* e)
{
    QZVStandardDialog::paintEvent(e);
    const int* m = m_style.dlgMargins;
    const int L = m[0], T = m[1], R = m[2], B = m[3];
    QPainter painter(this);
    painter.setPen(QPen(m_lineColor, 1));
    // The first line fills the one-pixel gap between the strip and the pages. The second lies in
    // the last column of the file-type page, right of its table.
    painter.drawLine(L, T + 40, width() - R, T + 40);
    painter.drawLine(L + 159, T + 40, L + 159, height() - B);
}

#include "moc_QMainFormatDlg.cpp"
