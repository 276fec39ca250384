/*
 * Shows a popup grid of the open windows and reports the one chosen. Each show enumerates the
 * windows again, wraps each kept one in a chunk and feeds the chunks through a model and a sort
 * proxy to a list view, whose delegate paints the thumbnails. In game mode, the settings' filter
 * lists drop some windows and put accepted ones first. OK or a double click stores the choice in
 * the settings and emits it; hiding the popup by any route ends in hideEvent, which tells the
 * owner.
 */
#include "QWndSelectWgt.h"

#include "IBaseChunk.h"
#include "KXLogFile.h"
#include "QInitCtrlStyle.h"
#include "QProjectConfig.h"
#include "QProjectSetting.h"
#include "QWindowEnumerator.h"
#include "QWndInfo.h"
#include "QZVBaseButton.h"
#include "QZVGridListView.h"
#include "QZVScrollBar.h"
#include "VRSettings.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kWndPickerW = 546;
constexpr int kWndPickerH = 382;
constexpr int kWndThumbW = 142;
constexpr int kWndThumbH = 82;
const QColor kWndPickerBg(24, 24, 24);

QString generalText(const char* text) { return QCoreApplication::translate("General", text); }
} // namespace

void Ui::QWndSelectWgt::setupUi(QWidget* form)
{
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("QWndSelectWgt"));
    form->resize(400, 300);
    m_btnRefresh = new QZVBaseButton(form);
    m_btnRefresh->setObjectName(QStringLiteral("m_btnRefresh"));
    m_btnOK = new QZVBaseButton(form);
    m_btnOK->setObjectName(QStringLiteral("m_btnOK"));
    m_btnCancel = new QZVBaseButton(form);
    m_btnCancel->setObjectName(QStringLiteral("m_btnCancel"));
    m_listView = new QZVGridListView(form);
    m_listView->setObjectName(QStringLiteral("m_listView"));
    m_labRefresh = new QLabel(form);
    m_labRefresh->setObjectName(QStringLiteral("m_labRefresh"));
    // Runs last because it writes to the label and buttons created above.
    retranslateUi(form);
}

void Ui::QWndSelectWgt::retranslateUi(QWidget* form)
{
    form->setWindowTitle(QCoreApplication::translate("QWndSelectWgt", "Form"));
    m_labRefresh->setText(QCoreApplication::translate("QWndSelectWgt", "TextLabel"));
    m_btnRefresh->setText(QString());
    m_btnOK->setText(QString());
    m_btnCancel->setText(QString());
}

// Model, sort and tiles ----------------------------------------------------------

int QWndModel::columnCount(const QModelIndex&) const { return 1; }

QVariant QWndModel::data(const QModelIndex& index, int role) const
{
    IBaseChunk* chunk = index.isValid() ? chunkAt(index) : nullptr;
    if (!chunk)
        return QZvDynamicModel::data(index, role);
    const QString title = QString::fromStdString(chunk->GetTitle());
    switch (role) {
    case Qt::DisplayRole:
        return index.column() == 0 ? QVariant(title) : QZvDynamicModel::data(index, role);
    // The decoration is a path rather than a pixmap: the chunk's own image, or its thumbnail path
    // when that is empty.
    case Qt::DecorationRole: {
        const std::string image = chunk->GetImage();
        return QString::fromStdString(image.empty() ? chunk->getThumbnailImage() : image);
    }
    case Qt::ToolTipRole:
        return title;
    case Qt::SizeHintRole:
        return itemSize();
    default:
        return QZvDynamicModel::data(index, role);
    }
}

bool QWndSortModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    IBaseChunk* l = zvChunkFromVariant(sourceModel()->data(left, ChunkRole));
    IBaseChunk* r = zvChunkFromVariant(sourceModel()->data(right, ChunkRole));
    if (!l || !r)
        return QZVBaseSortModel::lessThan(left, right);
    // In game mode the ID holds the value from GameRank, so accepted games (0) come before
    // unlisted windows (1). Equal IDs are ordered by title, case-sensitively.
    if (l->GetID() != r->GetID())
        return l->GetID() < r->GetID();
    return QString::fromStdString(l->GetTitle()) < QString::fromStdString(r->GetTitle());
}

// Paints one tile: background and title first, then the thumbnail on top, centred in its box. An
// index without a chunk or window info draws nothing.
void QWndPreviewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.isValid())
        return;
    IBaseChunk* chunk = zvChunkFromVariant(index.data(ChunkRole));
    // The cast relies on InitDatas, which stores a QWndInfo as each chunk's data.
    QWndInfo* wnd = chunk ? static_cast<QWndInfo*>(chunk->getData()) : nullptr;
    if (!wnd)
        return;
    const QRect rect = option.rect;
    if (index.row() == hoverRow() || (option.state & QStyle::State_Selected)) {
        painter->save();
        // Fills the square first, as the rounded highlight does not cover the tile's corners.
        painter->fillRect(rect, kWndPickerBg);
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(rect.x(), rect.y(), rect.width(), rect.height()), 2.0, 2.0);
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->fillPath(rounded, getSelectedBgColor());
        painter->restore();
        QStyleOptionViewItem opt(option);
        opt.state |= QStyle::State_Selected; // the title in the selected text colour
        drawItemText(painter, opt, index);
    } else {
        QZVListControlStyleDelegate::paint(painter, option, index);
    }
    QImage image;
    // The captured thumbnail is preferred; otherwise the image is read from the chunk's path at
    // each paint.
    if (wnd->m_pThumbnail && !wnd->m_pThumbnail->isNull())
        image = *wnd->m_pThumbnail;
    else if (!chunk->GetImage().empty())
        image.load(QString::fromStdString(chunk->GetImage()));
    if (!image.isNull())
        painter->drawImage(QPoint(rect.x() + 10 + (kWndThumbW - image.width()) / 2,
                                  rect.y() + 10 + (kWndThumbH - image.height()) / 2),
                           image);
}

// The picker ---------------------------------------------------------------------

QWndSelectWgt::QWndSelectWgt(QWidget* parent) : QZVWidget(parent), m_model(nullptr)
{
    setupUi(this);
    // Replaces the size set in setupUi and keeps the popup from being resized.
    setFixedSize(kWndPickerW, kWndPickerH);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("Zenvora Screen Recorder"));
    setStretchPolicy(NoStretch);
    // The widget filters its own events, so that eventFilter sees it lose activation.
    installEventFilter(this);
    // Must run before InitView, which hands the scroll bar created here to the list view.
    InitCtrl();
    InitView();
}

QWndSelectWgt::~QWndSelectWgt()
{
    ReleaseDatas();
    m_model.setDatas(nullptr);
    // Deleting a QObject removes it from its parent's child list, so those below that have a
    // parent are not deleted again by it.
    delete m_pScrollBar;
    m_pScrollBar = nullptr;
    delete m_pDelegate;
    m_pDelegate = nullptr;
    delete m_pSortModel;
    m_pSortModel = nullptr;
    delete m_pDrawWindows;
    m_pDrawWindows = nullptr;
    delete m_pEnumerator;
    m_pEnumerator = nullptr;
}

void QWndSelectWgt::InitCtrl()
{
    QInitCtrlStyle::InitLabel(m_labRefresh, 0, 0, 12, generalText("Refresh"), true);
    // The caption is shown by the refresh button itself, so the label stays hidden.
    m_labRefresh->hide();
    QInitCtrlStyle::InitOKBtn(m_btnOK);
    m_btnOK->setText(generalText("OK"));
    QInitCtrlStyle::InitZVButton(m_btnCancel);
    m_btnCancel->setText(generalText("Cancel"));
    QInitCtrlStyle::InitFont(m_btnRefresh, 12);
    m_btnRefresh->setButtonImage(QZVProjectPath::getResourcePath() + "/image/WindowListWgt/btn_refresh.png", true);
    m_btnRefresh->setText(generalText("Refresh"));
    m_btnRefresh->setTextRect(QRect(QPoint(28, 0), QPoint(70, 14)));
    m_btnRefresh->setTextColor(QColor(255, 255, 255), QColor(122, 254, 237), QColor(29, 198, 176),
                               QColor(102, 102, 102));
    // Cancel just hides the popup: no target is stored and no selection signal goes out.
    connect(m_btnCancel, &QZVBaseButton::clicked, this, &QWidget::hide);
    connect(m_btnOK, &QZVBaseButton::clicked, this, &QWndSelectWgt::OnBtnOK);
    connect(m_btnRefresh, &QZVBaseButton::clicked, this, &QWndSelectWgt::OnRefresh);
    m_pScrollBar = new QZVScrollBar(Qt::Vertical);
    QInitCtrlStyle::InitZvScrollBar(m_pScrollBar);
}

void QWndSelectWgt::InitView()
{
    m_listView->setStyleSheet(QString("QListView{background:%1;}").arg(kWndPickerBg.name()));
    m_pSortModel = new QWndSortModel(m_listView);
    // With dynamic sorting off, the proxy keeps its order until sort() is called, as InitDatas
    // does after a refill.
    m_pSortModel->setDynamicSortFilter(false);
    m_pSortModel->setFilterKeyColumn(-1);
    m_pSortModel->setSourceModel(&m_model);
    // The view shows the proxy, so its indexes are proxy indexes and need mapToSource before
    // m_model can use them.
    m_listView->setModel(m_pSortModel);
    m_listView->setSourceModel(&m_model);
    m_listView->setSortModel(m_pSortModel);
    m_listView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_model.setDatas(&m_rows);
    m_pSortModel->sort(0, Qt::AscendingOrder);

    m_pSortModel->setItemBgColor(kWndPickerBg, kWndPickerBg);
    m_pSortModel->setHoverBgColor(QColor(255, 255, 255), QColor(40, 40, 40));
    m_pSortModel->setItemTextColor(QColor(255, 255, 255), QColor(255, 255, 255));
    // A tile of 162 by 120 holds the 142 by 82 thumbnail box at offset 10, 10, which leaves 10
    // pixels to its right and 28 below.
    m_model.setItemSize(QSize(162, 120));

    m_listView->setViewMode(QListView::IconMode);
    m_listView->setMovement(QListView::Static);
    m_listView->setSpacing(10);
    m_listView->setLayoutMode(QListView::Batched);
    m_listView->setResizeMode(QListView::Adjust);
    m_listView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_listView->setVerticalScrollBar(m_pScrollBar);
    m_listView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_listView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_pDelegate = new QWndPreviewDelegate(m_listView);
    m_pDelegate->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_pDelegate->setFrameWidth(0);
    m_pDelegate->setFrameMargins(10, 10, 10, 28);
    m_pDelegate->setHoverFrameWidth(0);
    m_pDelegate->setSelectedBackgroundColor(QColor(255, 255, 255));
    m_pDelegate->setSelectTextColor(QColor(40, 40, 40));
    m_pDelegate->setDrawTextMargins(8, 92, 8, 6);
    m_pDelegate->setImageMargins(m_imageMargins);
    m_pDelegate->setImageBgColor(QColor(0, 0, 0, 1));
    m_pDelegate->setImageBgShow(true);
    m_listView->setItemDelegate(m_pDelegate);
    m_listView->setStyleDelegate(m_pDelegate);
    connect(m_listView, &QAbstractItemView::doubleClicked, this, &QWndSelectWgt::OnDoubleClick);
}

// Switches between window and game mode. The rows change at the next InitDatas, so set this before
// showing the popup; OnBtnOK also reads the flag to pick the settings target.
void QWndSelectWgt::SetGameFilter(bool on)
{
    m_bGameFilter = on;
    m_pSortModel->setDynamicSortFilter(on);
}

void QWndSelectWgt::ReleaseDatas()
{
    // Window infos are deleted through m_wndList alone. The chunks point to the same objects, so
    // deleting their data as well would free it twice.
    qDeleteAll(m_wndList);
    m_wndList.clear();
    for (IBaseChunk* chunk : m_rows)
        delete chunk;
    m_rows.clear();
}

// Ranks a window by identifier and title: 0 if accepted, -1 if abandoned, 1 if in neither list.
// The accepted list is searched first, so a window in both ranks 0.
int QWndSelectWgt::GameRank(const QWndRecord& wnd, const QList<GameFilter>& accepted,
                            const QList<GameFilter>& abandoned)
{
    const GameFilter window{wnd.m_strBundleIdentifier, QString(), wnd.m_strTitle};
    for (const GameFilter& entry : accepted)
        if (entry == window)
            return 0;
    for (const GameFilter& entry : abandoned)
        if (entry == window)
            return -1;
    return 1;
}

// Shifts a rectangle's origin so that it fits inside area. With area columns 0 to 1919 and width
// 546, x 1500 becomes 1374. If the rectangle is larger than the area, the area's left or top edge
// wins; an empty area leaves the point unchanged.
QPoint QWndSelectWgt::KeepInside(QPoint pt, QSize size, const QRect& area)
{
    if (area.isEmpty())
        return pt;
    const int x = qMax(area.left(), qMin(pt.x(), area.right() + 1 - size.width()));
    const int y = qMax(area.top(), qMin(pt.y(), area.bottom() + 1 - size.height()));
    return QPoint(x, y);
}

void QWndSelectWgt::InitDatas()
{
    // The model must not point at rows being deleted.
    m_model.setDatas(nullptr);
    ReleaseDatas();
    // The enumerator is set up on first use and kept for later refills.
    if (!m_pEnumerator) {
        m_pEnumerator = new QWindowEnumerator(this);
        // Adds the off-screen filter to the flags already set instead of replacing them.
        m_pEnumerator->SetFilterRegs(m_pEnumerator->GetFilterRegs() | QWindowEnumerator::FilterOffScreen);
        m_pEnumerator->SetDefaultWindowThumbnail(QZVProjectPath::getResourcePath()
                                                 + "/image/WindowListWgt/DefaultThumb.png");
        m_pEnumerator->SetThumbnailSize(QSize(kWndThumbW, kWndThumbH));
    }
    const QList<QWndInfo*> found = m_pEnumerator->EnumerateWindowInfoPtrs();
    QList<GameFilter> accepted;
    QList<GameFilter> abandoned;
    // Without a settings object both lists stay empty, so in game mode every window ranks 1 and
    // none is dropped.
    if (QProjectSetting* s = QProjectSetting::installed()) {
        accepted = s->q_gamefilter.lstAccepted;
        abandoned = s->q_gamefilter.lstAbandoned;
    }
    KXLog("[UI] Enumerate windows' info count: %d", int(found.size()));
    for (QWndInfo* wnd : found) {
        auto* chunk = new IBaseChunk(false);
        if (m_bGameFilter) {
            const int rank = GameRank(*wnd, accepted, abandoned);
            if (rank < 0) {
                // The infos belong to the caller, so a rejected one is freed here; the kept ones
                // wait for ReleaseDatas.
                delete wnd;
                delete chunk;
                continue;
            }
            chunk->SetID(rank);
        }
        chunk->SetTitle(wnd->m_strTitle.toStdString());
        chunk->setData(wnd);
        m_rows.push_back(chunk);
        m_wndList.append(wnd);
    }
    m_model.setDatas(&m_rows);
    m_model.refresh();
    // Sorts explicitly, since outside game mode the proxy does not sort by itself.
    m_pSortModel->sort(0, Qt::AscendingOrder);
}

void QWndSelectWgt::OnRefresh()
{
    if (QProjectSetting* s = QProjectSetting::installed())
        s->q_gamefilter.Refresh();
    InitDatas();
}

void QWndSelectWgt::OnBtnOK()
{
    const QModelIndex current = m_listView->currentIndex();
    IBaseChunk* chunk = nullptr;
    QWndInfo* wnd = nullptr;
    if (current.isValid()) {
        chunk = m_model.chunkAt(m_pSortModel->mapToSource(current));
        wnd = chunk ? static_cast<QWndInfo*>(chunk->getData()) : nullptr;
    }
    // With nothing selected, OK acts like Cancel.
    if (!wnd) {
        hide();
        return;
    }
    if (QProjectSetting* s = QProjectSetting::installed()) {
        QWndRecord& target = m_bGameFilter ? s->q_record.wndGameTarget : s->q_record.wndWindowTarget;
        // Stored before the signals, so receivers that read the settings find the new target.
        target = *wnd;
    } else {
        KXLog("[UI] Warning: QWndSelectWgt: no settings object to store the chosen window");
    }
    // Copies: hiding may rebuild nothing, but the signal's receivers may.
    const QString title = wnd->m_strTitle;
    const QRect bounds = wnd->m_rcBounds;
    const QString bundle = wnd->m_strBundleIdentifier;
    emit emitSelectedWindow(title, bounds);
    hide();
    // Sent after the popup is hidden, as one string: title "Chess" with identifier
    // "org.demo.chess" gives "Chess, org.demo.chess".
    if (m_bGameFilter)
        emit emitSelectedGameInfo(title + ", " + bundle);
}

// The argument is not needed: the click has already made its tile the current one, and OnBtnOK
// reads that.
void QWndSelectWgt::OnDoubleClick(QModelIndex) { OnBtnOK(); }

// Recomputes where each thumbnail lies in the viewport by trimming the image margins off its tile.
// Each window info gets its rectangle, even an empty one; the drawing list takes those with
// non-zero width and height.
void QWndSelectWgt::OnViewItemRectChange()
{
    QList<QRect> rects;
    QAbstractItemModel* model = m_listView->model();
    for (int row = 0; model && row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        const QRect r = m_listView->visualRect(index).adjusted(m_imageMargins.left(), m_imageMargins.top(),
                                                               -m_imageMargins.right(), -m_imageMargins.bottom());
        IBaseChunk* chunk = m_model.chunkAt(m_pSortModel->mapToSource(index));
        if (QWndInfo* wnd = chunk ? static_cast<QWndInfo*>(chunk->getData()) : nullptr)
            wnd->UpdateRect(r);
        if (r.width() != 0 && r.height() != 0)
            rects.append(r);
    }
    if (m_pDrawWindows)
        m_pDrawWindows->setDrawRect(rects);
}

bool QWndSelectWgt::eventFilter(QObject* watched, QEvent* event)
{
    // Clicking elsewhere deactivates the popup and so closes it; returning true ends the handling
    // of that event.
    if (watched == this && event->type() == QEvent::WindowDeactivate) {
        hide();
        return true;
    }
    return QZVWidget::eventFilter(watched, event);
}

void QWndSelectWgt::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width();
    const int h = height();
    p.fillRect(rect(), kWndPickerBg);
    // The footer strip behind the buttons is 50 pixels high; at height 382 it covers rows 332 to
    // 381.
    p.fillRect(QRect(QPoint(0, h - 50), QPoint(w - 1, h - 1)), QColor(31, 31, 31));
    p.setPen(QColor(64, 64, 64));
    // A one-pixel outline reaches one pixel past the given size, hence the -1 to keep it inside
    // the widget.
    p.drawRect(0, 0, w - 1, h - 1);
}

void QWndSelectWgt::moveEvent(QMoveEvent* event)
{
    QZVWidget::moveEvent(event);
    m_listView->updateDrawDlgOperatingPos();
}

void QWndSelectWgt::changeEvent(QEvent* event)
{
    QZVWidget::changeEvent(event);
    m_listView->updateDrawDlgOperatingPos();
}

void QWndSelectWgt::showEvent(QShowEvent* event)
{
    KXLog("[UI] showEvent");
    // Fills the list before the button state is set and the base class handles the show, so OK is
    // enabled only if there are windows to choose from.
    InitDatas();
    KXLog("[UI] showEvent InitDatas end");
    m_btnOK->setEnabled(!m_wndList.isEmpty());
    QZVWidget::showEvent(event);
    if (m_pDrawWindows)
        m_pDrawWindows->show();
}

void QWndSelectWgt::hideEvent(QHideEvent* event)
{
    QZVWidget::hideEvent(event);
    // OK, Cancel and loss of activation all hide the popup, so this one signal covers every one of
    // them.
    emit emitHide();
    if (m_pDrawWindows)
        m_pDrawWindows->hide();
}

void QWndSelectWgt::resetControlLocation()
{
    const int w = width();
    const int h = height();
    m_labRefresh->move(w - m_labRefresh->width() - 20, (26 - m_labRefresh->height()) / 2);
    m_btnRefresh->move(w - m_btnRefresh->width() - 20, (26 - m_btnRefresh->height()) / 2);
    m_btnOK->move(w - m_btnOK->width() - 20, h - 50 + (50 - m_btnOK->height()) / 2);
    // Placed from the OK button's position, so OK has to be moved first.
    m_btnCancel->move(m_btnOK->x() - m_btnCancel->width() - 16, m_btnOK->y());
    // Leaves a column free on either side for the outline and stops right above the footer: at 546
    // by 382 the list spans columns 1 to 544 and rows 22 to 331.
    m_listView->setGeometry(QRect(QPoint(1, 22), QPoint(w - 2, h - 51)));
}

#include "moc_QWndSelectWgt.cpp"
