/*
 * Runs a history window with a file list on the right and, on the left, a player or an image
 * viewer for the current file. The list drives the flow: its signals reach OnCurrentItemChanged,
 * which picks the pane and enables the buttons, and OnPlayFile, which loads the file or marks it
 * missing. The flags m_bFileMissing, m_bTrimMode and m_bFullScreen steer resetControlLocation and
 * paintEvent, so a method that changes one calls resetControlLocation and update afterwards.
 * Construction has a fixed order: create the widgets, configure them, connect the signals, lay
 * out, then open the current item.
 */
#include "QHistoryDlgEx.h"

#include "QAudioID3TagDlg.h"
#include "QBaseAudioDataWidget.h"
#include "QHistoryListWgtEx.h"
#include "QHistoryPlayControlWgt.h"
#include "QHistoryPlayWgt.h"
#include "QIAnyUtil.h"
#include "QImageControlWgt.h"
#include "QImageShowWgt.h"
#include "QInitCtrlStyle.h"
#include "QMultiMonitorEnumerator.h"
#include "QProjectConfig.h"
#include "QProjectSetting.h"
#include "QScreenToolBox.h"
#include "QTableViewEx.h"
#include "QVideoEditingSettings.h"
#include "QZVBaseButton.h"
#include "QZVLineEdit.h"
#include "QZVMenu.h"
#include "QZVSDComboBox.h"

#include <QAction>
#include <QCursor>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>

namespace {

QString historyWindowImage(const char* path)
{
    return QZVProjectPath::getResourcePath(QString::fromLatin1(path));
}

}  // namespace

// Creates the child widgets with the dialog as parent, so Qt deletes them with it. No positions
// are set here; resetControlLocation places the widgets later from the window size.
void Ui::QHistoryDlgEx::setupUi(QDialog* dialog)
{
    dialog->setObjectName("QHistoryDlgEx");
    dialog->resize(679, 509);
    auto button = [dialog](const char* name) {
        auto* b = new QZVBaseButton(dialog);
        b->setObjectName(name);
        return b;
    };
    m_btnClose = button("m_btnClose");
    m_btnLocation = button("m_btnLocation");
    m_btnDelete = button("m_btnDelete");
    m_btnSort = button("m_btnSort");
    m_leSearch = new QZVLineEdit(dialog);
    m_leSearch->setObjectName("m_leSearch");
    m_cmbType = new QZVSDComboBox(dialog);
    m_cmbType->setObjectName("m_cmbType");
    m_labType = new QLabel(dialog);
    m_labType->setObjectName("m_labType");
    m_btnTag = button("m_btnTag");
    m_btnMax = button("m_btnMax");
    m_btnMin = button("m_btnMin");
    m_btnRestore = button("m_btnRestore");
    m_pHistoryListWgt = new ::QHistoryListWgtEx(dialog);
    m_pHistoryListWgt->setObjectName("m_pHistoryListWgt");
    m_wgtPlay = new QHistoryPlayWgt(dialog);
    m_wgtPlay->setObjectName("m_wgtPlay");
    m_wgtPlayControl = new QHistoryPlayControlWgt(dialog);
    m_wgtPlayControl->setObjectName("m_wgtPlayControl");
    m_wgtImageView = new QImageShowWgt(dialog);
    m_wgtImageView->setObjectName("m_wgtImageView");
    // This has to stay the last widget created: resetControlLocation takes a null
    // m_wgtImageViewCtrl as the sign that some controls do not exist yet.
    m_wgtImageViewCtrl = new ::QImageControlWgt(dialog);
    m_wgtImageViewCtrl->setObjectName("m_wgtImageViewCtrl");
    retranslateUi(dialog);
}

void Ui::QHistoryDlgEx::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle("Dialog");
    m_labType->setText("TextLabel");
}

// InitCtrl runs before ConnectSignals, so whatever the list emits while its sort order is being
// set does not reach this dialog's slots. SelectCurrentItem comes last because it may load a file,
// which needs the configured player.
QHistoryDlgEx::QHistoryDlgEx(QWidget* parent) : QZVDialog(parent)
{
    setupUi(this);
    setMouseTracking(true);

    QInitCtrlStyle::InitBgHistory(this);
    setDlgTitle(tr("History"));
    if (const QProjectSetting* settings = QProjectSetting::installed())
        setWindowTitle(settings->s_app_title);
    resize(1052, 512);

    InitCtrl();
    ConnectSignals();

    // The timer has no parent, so the destructor deletes it. It stays idle until OnFullScreen
    // starts it.
    m_pCursorTimer = new QTimer();
    m_pCursorTimer->setInterval(100);
    connect(m_pCursorTimer, &QTimer::timeout, this, &QHistoryDlgEx::OnCheckCursorPos);
    m_pNoFileImage = new QImage(historyWindowImage("/image/PlayerImage/bg_no_file.png"));

    // The layout reads the widths and heights of the controls, so it follows InitCtrl, which sets
    // their sizes.
    resetControlLocation();
    SelectCurrentItem();
}

QHistoryDlgEx::~QHistoryDlgEx()
{
    // The children go after this part of the object: none may reach its slots
    // on the way (the list tells of closing players while it is destroyed).
    disconnect(m_pHistoryListWgt->historyModel(), nullptr, this, nullptr);
    // findChildren searches recursively, so objects nested inside the player and the list are cut
    // off as well.
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
    m_pCursorTimer->stop();
    // The menu and the timer were created without a parent, and the image and icons are plain heap
    // objects, so nothing else frees them. Deleting the menu also deletes its actions, which hold
    // pointers to this object's SortEntry members.
    delete m_pSortMenu;
    delete m_pCursorTimer;
    delete m_pNoFileImage;
    delete m_pIconAscend;
    delete m_pIconDescend;
}

// Without installed settings the window behaves as in full mode, so callers need no null check of
// their own.
int QHistoryDlgEx::projectMode() const
{
    const QProjectSetting* settings = QProjectSetting::installed();
    return settings ? int(settings->n_project_mode) : int(ProjectMode_Full);
}

// Configures the widgets made by setupUi. The project mode decides which type entries exist, how
// wide the search field is and whether the tag button shows.
void QHistoryDlgEx::InitCtrl()
{
    const int mode = projectMode();
    const struct
    {
        QZVBaseButton* button;
        const char* image;
    } faces[] = {
        {m_btnClose, "/image/btn_close.png"},
        {m_btnMin, "/image/btn_min.png"},
        {m_btnMax, "/image/btn_max.png"},
        {m_btnRestore, "/image/btn_restore.png"},
        {m_btnDelete, "/image/history_dlg/btn_del.png"},
        {m_btnLocation, "/image/history_dlg/btn_locate.png"},
        {m_btnSort, "/image/history_dlg/btn_sort.png"},
        {m_btnTag, "/image/history_dlg/btn_tag.png"},
    };
    for (const auto& f : faces)
        f.button->setButtonImage(historyWindowImage(f.image), false);
    // Maximize and Restore sit on the same spot, so one of them has to be hidden at a time;
    // OnMaxShow and OnRestoreShow swap them.
    m_btnRestore->hide();
    connect(m_btnClose, &QAbstractButton::clicked, this, &QHistoryDlgEx::OnBtnClose);
    connect(m_btnMin, &QAbstractButton::clicked, this, &QWidget::showMinimized);
    connect(m_btnMax, &QAbstractButton::clicked, this, &QHistoryDlgEx::OnMaxShow);
    connect(m_btnRestore, &QAbstractButton::clicked, this, &QHistoryDlgEx::OnRestoreShow);
    m_btnTag->setVisible(mode == ProjectMode_Full || mode == ProjectMode_Audio);

    QInitCtrlStyle::InitLabel(m_labType, 0, 0, 12, tr("Show"), true);

    QInitCtrlStyle::InitZVSDCombox(m_cmbType, 96, 22);
    // The file type travels as item data because positions differ between modes: index 2 is Audio
    // in full mode but Screenshot in the screen, webcam, window and game modes. OnChangedType
    // reads the data, not the position.
    auto addType = [this](const char* text, QHistorySortModelEx::FileType type) {
        m_cmbType->addItem(tr(text), QVariant(int(type)));
    };
    switch (mode) {
    case ProjectMode_Full:
        addType(QT_TR_NOOP("All"), QHistorySortModelEx::FileTypeAll);
        addType(QT_TR_NOOP("Video"), QHistorySortModelEx::FileTypeVideo);
        addType(QT_TR_NOOP("Audio"), QHistorySortModelEx::FileTypeAudio);
        addType(QT_TR_NOOP("Screenshot"), QHistorySortModelEx::FileTypeImage);
        break;
    case ProjectMode_Screen:
    case ProjectMode_Webcam:
    case ProjectMode_Window:
    case ProjectMode_Game:
        addType(QT_TR_NOOP("All"), QHistorySortModelEx::FileTypeAll);
        addType(QT_TR_NOOP("Video"), QHistorySortModelEx::FileTypeVideo);
        addType(QT_TR_NOOP("Screenshot"), QHistorySortModelEx::FileTypeImage);
        break;
    case ProjectMode_Audio:
        addType(QT_TR_NOOP("Audio"), QHistorySortModelEx::FileTypeAudio);
        // The single entry leaves nothing to choose, but it must still exist: SetShowType calls
        // OnChangedType(0), which reads its type.
        m_cmbType->hide();
        break;
    // An unlisted mode leaves the combo empty, a case that the range check in OnChangedType
    // covers.
    default: break;
    }
    // Connected after filling, because adding the first item moves the current index from -1 to 0
    // and would run OnChangedType in the middle of the setup.
    connect(m_cmbType, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &QHistoryDlgEx::OnChangedType);

    // The type combo is hidden in audio mode, so the search field is made wider there.
    QInitCtrlStyle::InitSearchEdit(m_leSearch, mode == ProjectMode_Audio ? 282 : 124, 22);
    m_leSearch->setPlaceholderText(tr("Search"));
    connect(m_leSearch, &QLineEdit::textChanged, m_pHistoryListWgt, &QHistoryListWgtEx::OnSearchString);

    InitSortMenu();

    m_pAudioData = new QBaseAudioDataWidget(m_wgtPlay);
    m_pAudioData->setBackgroundColor(QColor(0, 0, 0, 0));
    ZV_MEDIA_COM::AudioDataAttribute attr;
    attr.columnWidth = 11;
    attr.blockHeight = 3;
    attr.columnSpacing = 2;
    attr.blockSpacing = 2;
    attr.showPeaks = true;
    attr.peakGravity = 1;
    attr.cornerRadius = 1.3;
    attr.barColor = QColor(253, 94, 105);
    attr.peakColor = QColor(253, 94, 105);
    attr.drawType = 1;
    attr.waveHeight = 80;
    attr.waveBase = 3;
    attr.waveEdgeColor = QColor(0, 0, 255);
    attr.waveCenterColor = QColor(255, 255, 255);
    m_pAudioData->setAudioDataAttribute(attr);
    QImage logo(historyWindowImage("/image/PlayerImage/bg_audio.png"));
    // With a ratio of 2 Qt treats the picture as half its pixel size, so 200 pixels count as 100
    // layout units.
    logo.setDevicePixelRatio(2.0);
    m_pAudioData->setAudioLogo(logo);

    m_wgtPlay->setBackgrounColor(QColor(24, 24, 24));
    m_wgtPlay->setPlayWgtMargin(QMargins(8, 8, 8, 8));
    m_wgtPlay->setPlayControlWgt(m_wgtPlayControl);
    m_wgtPlay->setAudioDataWidget(m_pAudioData);
    m_wgtPlay->setAudioDataWidgetMargin(QMargins(180, 80, 180, 80));
    // The values after Reset, together with JPG, serve when no settings are installed; otherwise
    // both are replaced below.
    OutputPathSetting folders;
    folders.Reset();
    QString shotFolder = folders.strSnapshotOPath;
    QString shotFormat = QStringLiteral("JPG");
    if (const QProjectSetting* settings = QProjectSetting::installed()) {
        shotFolder = settings->q_outputpath.strSnapshotOPath;
        shotFormat = settings->q_general.strSnapshotFormat;
    }
    m_wgtPlay->setScreenShotsInfo(shotFolder, QStringLiteral("ScreenCapture"), shotFormat);
    m_wgtPlayControl->SetBackgroundColor(QColor(34, 34, 34));

    m_wgtImageView->setBackgrounColor(QColor(24, 24, 24));
    m_wgtImageView->SetMargins(QMargins(8, 8, 8, 8));
    m_wgtImageView->SetControlWidget(m_wgtImageViewCtrl);
    m_wgtImageViewCtrl->setBackgrounColor(QColor(34, 34, 34));

    m_btnClose->setToolTip(tr("Close"));
    m_btnMax->setToolTip(tr("Maximize"));
    m_btnRestore->setToolTip(tr("Restore"));
    m_btnMin->setToolTip(tr("Minimize"));
    m_btnTag->setToolTip(tr("Audio tag"));
    m_btnSort->setToolTip(tr("Sort"));
    m_btnLocation->setToolTip(tr("Open file location"));
    m_btnDelete->setToolTip(tr("Delete"));
}

// Builds the sort menu and applies the stored order. Each action carries a pointer to one of the
// SortEntry members, so OnActSort can change the direction in place without a lookup.
void QHistoryDlgEx::InitSortMenu()
{
    m_pIconAscend = new QIcon(historyWindowImage("/image/history_dlg/sort_ascend.png"));
    m_pIconDescend = new QIcon(historyWindowImage("/image/history_dlg/sort_decend.png"));
    m_pSortMenu = new QZVMenu();
    QInitCtrlStyle::InitZvMenu(m_pSortMenu);
    m_pSortMenu->setItemHeight(24);
    const struct
    {
        const char* text;
        SortEntry* entry;
    } items[] = {
        {QT_TR_NOOP("Date"), &m_sortByTime},
        {QT_TR_NOOP("File name"), &m_sortByName},
        {QT_TR_NOOP("File size"), &m_sortBySize},
    };
    for (const auto& item : items) {
        QAction* action = m_pSortMenu->addAction(tr(item.text));
        action->setData(QVariant::fromValue(item.entry));
        action->setIcon(item.entry->ascending ? *m_pIconAscend : *m_pIconDescend);
        // Icon visibility marks the active sort key: all icons start hidden, and the one for the
        // restored order is shown below.
        action->setIconVisibleInMenu(false);
        connect(action, &QAction::triggered, this, &QHistoryDlgEx::OnActSort);
    }

    // Restore the stored order.
    int mode = QHistorySortModelEx::SortByTime;
    bool ascending = true;
    if (const QProjectSetting* settings = QProjectSetting::installed()) {
        mode = settings->q_record.eSortMode;
        ascending = settings->q_record.bSortAscend;
    }
    // A stored mode that is neither name nor size falls back to time.
    SortEntry* entry = mode == QHistorySortModelEx::SortByName   ? &m_sortByName
                       : mode == QHistorySortModelEx::SortBySize ? &m_sortBySize
                                                                 : &m_sortByTime;
    m_eSortMode = entry->mode;
    // The stored direction belongs to the active key alone; the other two entries keep their
    // initial directions.
    entry->ascending = ascending;
    if (QAction* action = sortAction(entry->mode)) {
        action->setIcon(ascending ? *m_pIconAscend : *m_pIconDescend);
        action->setIconVisibleInMenu(true);
    }
    // The order is applied directly and not through OnActSort, which would flip the direction
    // because m_eSortMode already equals the chosen mode.
    m_pHistoryListWgt->SetSortMode(entry->mode, ascending);

    // One pop-up lays the menu out before its first real use.
    const QRect monitor = QGlobalCurrentMonitorInfo::GetGeometry();
    // popup returns at once, unlike exec, so the hide below follows immediately.
    m_pSortMenu->popup(monitor.isValid() ? monitor.bottomRight() : QPoint(0, 0));
    m_pSortMenu->hide();
}

// Finds the action by the mode in its attached entry. The result is null before the menu exists or
// when no entry has that mode, so callers must check it.
QAction* QHistoryDlgEx::sortAction(int mode) const
{
    if (!m_pSortMenu)
        return nullptr;
    for (QAction* action : m_pSortMenu->actions()) {
        auto* entry = action->data().value<SortEntry*>();
        if (entry && int(entry->mode) == mode)
            return action;
    }
    return nullptr;
}

// Wires the list, the two panes and their control bars together. Some signals bypass the dialog,
// such as exports and snapshots, which go straight to the list.
void QHistoryDlgEx::ConnectSignals()
{
    QHistoryListWgtEx* list = m_pHistoryListWgt;
    connect(m_btnDelete, &QAbstractButton::clicked, list, &QHistoryListWgtEx::ActDeleteFile);
    connect(m_btnLocation, &QAbstractButton::clicked, list, &QHistoryListWgtEx::OnLocateCurrentItem);
    connect(m_btnSort, &QAbstractButton::clicked, this, &QHistoryDlgEx::OnBtnSort);
    connect(m_btnTag, &QAbstractButton::clicked, this, &QHistoryDlgEx::OnBtnAudioTag);
    connect(list, &QHistoryListWgtEx::emitCurrentItemChanged, this, &QHistoryDlgEx::OnCurrentItemChanged);
    connect(list, &QHistoryListWgtEx::emitCancelSelect, this, &QHistoryDlgEx::OnCancelSelect);
    // OnPlayFile is overloaded, so the version with the seek time has to be named explicitly.
    connect(list, &QHistoryListWgtEx::emitPlayFile, this,
            QOverload<QString, bool, bool, qlonglong>::of(&QHistoryDlgEx::OnPlayFile));
    // The list's edit signal carries no argument; the overload chosen here forwards true and so
    // enters trim mode.
    connect(list, &QHistoryListWgtEx::emitEdit, this, QOverload<>::of(&QHistoryDlgEx::OnActTrimMode));
    connect(list, &QHistoryListWgtEx::emitEditImage, this, &QHistoryDlgEx::OnActEditImage);
    connect(list, &QHistoryListWgtEx::emitEditSettings, m_wgtPlayControl, &QHistoryPlayControlWgt::OnSetEditSettings);
    connect(list, &QHistoryListWgtEx::emitClosePlayFile, this, &QHistoryDlgEx::ClosePlayer);
    connect(list, &QHistoryListWgtEx::sigClickInvalidRect, this, &QHistoryDlgEx::OnClickHistoryListInvalidRect);
    connect(m_wgtPlay, &QBasePlayWidget::emitScreenShotsPath, list, &QHistoryListWgtEx::OnAddSnapshot);
    connect(m_wgtPlay, &QHistoryPlayWgt::emitFullScreen, this, &QHistoryDlgEx::OnFullScreen);
    connect(m_wgtPlayControl, &QHistoryPlayControlWgt::emitTrimMode, this, &QHistoryDlgEx::OnShowTrimMode);
    connect(m_wgtPlayControl, &QHistoryPlayControlWgt::emitExport, list,
            QOverload<bool>::of(&QHistoryListWgtEx::OnExport));
    connect(m_wgtPlayControl, &QBasePlayControl::emitFullScreen, this, &QHistoryDlgEx::OnFullScreen);
    connect(m_wgtImageView, &QImageShowWgt::emitExport, list,
            QOverload<bool, QImage>::of(&QHistoryListWgtEx::OnExport));
    connect(m_wgtImageView, &QImageShowWgt::emitFullScreen, this, &QHistoryDlgEx::OnFullScreen);
    connect(m_wgtImageViewCtrl, &QImageControlWgt::emitFullScreen, this, &QHistoryDlgEx::OnFullScreen);
    // Sort has nothing to order once the whole history is gone.
    connect(list->historyModel(), &QAbstractItemModel::modelReset, this, [this]() {
        // A model reset can also leave files behind, and then the selection and the buttons must
        // stay as they are.
        if (!m_pHistoryListWgt->HasFile())
            OnDeleteAll();
    });
}

// Leaves the play bar visible but disabled, so the bottom of the left area is not empty. The
// toolbar buttons are not touched; callers that want them off do that themselves.
void QHistoryDlgEx::showNothingSelected()
{
    m_wgtImageView->hide();
    m_wgtImageViewCtrl->hide();
    m_wgtPlay->hide();
    m_wgtPlayControl->show();
    m_wgtPlayControl->setEnabled(false);
}

// Opens whatever the list has as current, without starting playback and from position 0.
void QHistoryDlgEx::SelectCurrentItem()
{
    if (!m_pHistoryListWgt->HasFile()) {
        showNothingSelected();
        return;
    }
    QString path;
    QHistorySortModelEx::FileType type = QHistorySortModelEx::FileTypeNone;
    bool supportID3 = false;
    m_pHistoryListWgt->GetCurrentFilePath(path, type, supportID3);
    // This must precede OnPlayFile. For a missing file OnPlayFile hides the pane and disables the
    // play bar, and OnCurrentItemChanged would undo both if it ran second.
    OnCurrentItemChanged(true, type, false);
    OnPlayFile(path, type == QHistorySortModelEx::FileTypeImage, false, 0);
    m_wgtPlayControl->OnSetEditSettings(m_pHistoryListWgt->GetCurrentSettings());
}

// Selects the type filter from outside. Audio mode has a single type, so the argument is ignored
// there and the first row is opened instead.
void QHistoryDlgEx::SetShowType(QHistorySortModelEx::FileType type)
{
    const int mode = projectMode();
    if (mode == ProjectMode_Audio) {
        showNothingSelected();
        m_btnDelete->setEnabled(false);
        m_btnLocation->setEnabled(false);
        m_btnTag->setEnabled(false);
        // Called directly because setting the combo to the index it already has would emit no
        // signal.
        OnChangedType(0);
        QHistorySortModelEx* model = m_pHistoryListWgt->sortModel();
        // With no rows the empty state set above simply stays.
        if (model->rowCount() > 0) {
            const QModelIndex first = model->index(0, 0);
            QTableViewEx* view = m_pHistoryListWgt->historyView();
            view->setCurrentIndex(first);
            m_pHistoryListWgt->ClickItemView(first);
            view->scrollTo(first);
        }
        return;
    }
    // These modes have no Audio entry, so Screenshot moves up one place: index 2 here, index 3 in
    // full mode.
    const bool noAudioEntry = mode == ProjectMode_Screen || mode == ProjectMode_Webcam || mode == ProjectMode_Window
                              || mode == ProjectMode_Game;
    int index = 0;
    switch (type) {
    case QHistorySortModelEx::FileTypeVideo: index = 1; break;
    case QHistorySortModelEx::FileTypeAudio: index = 2; break;
    case QHistorySortModelEx::FileTypeImage: index = noAudioEntry ? 2 : 3; break;
    default: index = 0; break;
    }
    // Keeps the index within the entries that exist; an empty combo gives -1, meaning no current
    // item.
    index = qMin(index, m_cmbType->count() - 1);
    // OnChangedType runs through the combo's signal, so choosing the index that is already current
    // does not filter the list again.
    m_cmbType->setCurrentIndex(index);
}

// When the list reports that it could not select the path, index 0 is selected instead.
void QHistoryDlgEx::SetCurrentFile(QString path)
{
    if (!m_pHistoryListWgt->SetCurrentFile(path))
        m_pHistoryListWgt->SetCurrentIndex(0);
}

void QHistoryDlgEx::OnChangedType(int idx)
{
    // A combo box reports -1 when it has no current item, and there is no type to read then.
    if (idx < 0 || idx >= m_cmbType->count())
        return;
    const auto type = QHistorySortModelEx::FileType(m_cmbType->itemData(idx, Qt::UserRole).toInt());
    // Locate, Delete and Tag depend on the result of showFileType, while Sort depends on whether
    // the file list is empty. The current item's type is queried for Tag only when the result is
    // true.
    const bool remains = m_pHistoryListWgt->showFileType(type);
    m_btnSort->setEnabled(!m_pHistoryListWgt->IsFileListEmpty());
    m_btnLocation->setEnabled(remains);
    m_btnDelete->setEnabled(remains);
    m_btnTag->setEnabled(remains && m_pHistoryListWgt->GetCurrentItemType() == QHistorySortModelEx::FileTypeAudio);
}

// Sets buttons and panes for a new selection. Locate and Tag need a single item, whereas Delete
// also stays on for several. The player pair and the image pair are shown as opposites, so the two
// never overlap.
void QHistoryDlgEx::OnCurrentItemChanged(bool bSignle, QHistorySortModelEx::FileType type, bool)
{
    m_btnLocation->setEnabled(bSignle);
    m_btnDelete->setEnabled(true);
    m_btnTag->setEnabled(type == QHistorySortModelEx::FileTypeAudio && bSignle);
    const bool image = type == QHistorySortModelEx::FileTypeImage;
    m_wgtPlay->setVisible(!image);
    m_wgtPlayControl->setVisible(!image);
    m_wgtImageView->setVisible(image);
    m_wgtImageViewCtrl->setVisible(image);
    m_wgtPlayControl->SetSnapshotEnabled(type == QHistorySortModelEx::FileTypeVideo
                                         || type == QHistorySortModelEx::FileTypeImage);
    // Undoes the disabling done by showNothingSelected; OnPlayFile disables the bar again if the
    // file is gone.
    m_wgtPlayControl->setEnabled(true);
}

void QHistoryDlgEx::OnPlayFile(QString path, bool bImage, bool bPlay)
{
    OnPlayFile(path, bImage, bPlay, 0);
}

// Loads a file into the pane for its kind. It never shows the player itself, only hides it, and
// relies on OnCurrentItemChanged having made it visible.
void QHistoryDlgEx::OnPlayFile(QString path, bool bImage, bool bPlay, qlonglong nSeekTime)
{
    // Checked on each call, since a file can disappear while it is listed. paintEvent reads the
    // flag to draw the notice.
    m_bFileMissing = !QFileInfo::exists(path);
    if (m_bFileMissing || bImage)
        m_wgtPlay->hide();
    // A missing image still gets the play bar, disabled, because its own control bar is hidden
    // below.
    m_wgtPlayControl->setHidden(bImage && !m_bFileMissing);
    m_wgtPlayControl->setEnabled(!m_bFileMissing);
    if (!bImage) {
        m_wgtImageView->hide();
        m_wgtImageViewCtrl->hide();
        m_wgtImageViewCtrl->setEnabled(!m_bFileMissing);
        m_wgtPlayControl->SetIsTrimMode(false);
    } else {
        m_wgtImageView->setHidden(m_bFileMissing);
        m_wgtImageViewCtrl->setHidden(m_bFileMissing);
        m_wgtImageViewCtrl->setEnabled(!m_bFileMissing);
    }
    // A newly opened file starts outside trim mode, so the flag is cleared before the layout runs
    // and the bar goes back from 108 to 60 pixels.
    m_bTrimMode = false;
    resetControlLocation();
    update();
    // Layout and repaint were requested before this return, so the missing-file notice still
    // appears.
    if (m_bFileMissing)
        return;
    if (bImage) {
        // Stops the player so that an earlier clip does not run on behind the image.
        m_wgtPlay->OnStop();
        m_wgtImageView->SetImage(path);
        return;
    }
    m_wgtPlay->setPlayFile(path, 0, 0);
    // The seek comes after the file is set, and the bar's position is moved along with the player.
    // Zero means play from the start.
    if (nSeekTime > 0) {
        m_wgtPlay->seekPlayerTime(nSeekTime);
        m_wgtPlayControl->SetPlayPro(nSeekTime);
    }
    if (bPlay)
        m_wgtPlay->OnPlay();
}

void QHistoryDlgEx::ClosePlayer(bool bNeedPlayTime)
{
    // The position has to be read before OnClose ends the playback.
    if (bNeedPlayTime)
        m_pHistoryListWgt->OnSetCurrentPlayTime(m_wgtPlay->getPlayerCurrentTime());
    m_wgtPlay->OnClose();
}

void QHistoryDlgEx::OnCancelSelect()
{
    showNothingSelected();
    m_btnDelete->setEnabled(false);
    m_btnLocation->setEnabled(false);
    m_btnTag->setEnabled(false);
}

// Goes further than OnCancelSelect by turning Sort off as well; OnChangedType turns it on again
// once the list has files.
void QHistoryDlgEx::OnDeleteAll()
{
    OnCancelSelect();
    m_btnSort->setEnabled(false);
}

// Switches off the file buttons but leaves the panes alone, so the opened file stays on view,
// unlike in OnCancelSelect.
void QHistoryDlgEx::OnClickHistoryListInvalidRect()
{
    m_btnTag->setEnabled(false);
    m_btnLocation->setEnabled(false);
    m_btnDelete->setEnabled(false);
}

void QHistoryDlgEx::OnActEditImage()
{
    if (m_wgtImageViewCtrl && !m_wgtImageViewCtrl->isEditing())
        m_wgtImageViewCtrl->setIsEditing(true);
}

void QHistoryDlgEx::OnActTrimMode()
{
    OnActTrimMode(true);
}

// Used when the request comes from outside the play bar, so the bar is told first and the layout
// then makes room for its taller form.
void QHistoryDlgEx::OnActTrimMode(bool bTrim)
{
    m_wgtPlayControl->SetIsTrimMode(bTrim);
    m_bTrimMode = bTrim;
    resetControlLocation();
    update();
}

// Answers the play bar's own signal. The bar already knows its mode, so it is not set again here.
void QHistoryDlgEx::OnShowTrimMode(bool bTrim)
{
    m_bTrimMode = bTrim;
    resetControlLocation();
    update();
}

void QHistoryDlgEx::OnBtnSort()
{
    const QPoint topLeft = m_btnSort->mapToGlobal(QPoint(0, 0));
    const QSize size = m_pSortMenu->sizeHint();
    // The menu opens upwards, with its bottom edge at the button's top: a button at y 700 and a
    // menu 80 high give y 620. sizeHint supplies the height before the menu is shown.
    m_pSortMenu->popup(QPoint(topLeft.x() - 20, topLeft.y() - size.height()));
}

void QHistoryDlgEx::OnActSort()
{
    // sender() is valid only while a signal is being delivered, so a direct call to this slot does
    // nothing.
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    auto* entry = action->data().value<SortEntry*>();
    if (!entry)
        return;
    for (QAction* a : m_pSortMenu->actions())
        a->setIconVisibleInMenu(false);
    // Picking the active key reverses it; picking another key uses the direction that key had
    // last. From date ascending, choosing Date gives descending, and going to File name and back
    // to Date keeps it descending.
    if (entry->mode == m_eSortMode)
        entry->ascending = !entry->ascending;
    action->setIcon(entry->ascending ? *m_pIconAscend : *m_pIconDescend);
    m_eSortMode = entry->mode;
    action->setIconVisibleInMenu(true);
    m_pHistoryListWgt->SetSortMode(entry->mode, entry->ascending);
    // Written back so that InitSortMenu finds the same key and direction when the next window is
    // built.
    if (QProjectSetting* settings = QProjectSetting::installed()) {
        settings->q_record.eSortMode = int(entry->mode);
        settings->q_record.bSortAscend = entry->ascending;
    }
}

void QHistoryDlgEx::OnBtnAudioTag()
{
    QAudioID3TagDlg dlg(this);
    QIAnyUtil::SetDlgTopLevelForMac(&dlg);
    QVideoEditingSettings* settings = m_pHistoryListWgt->GetCurrentSettings();
    // With no settings for a current item there is nothing to edit, and the dialog is dropped
    // unshown.
    if (!settings)
        return;
    dlg.SetSettings(settings);
    QIAnyUtil::MoveToCenterOfParentWidget(&dlg, this);
    // The value 1 is QDialog::Accepted; after a cancel no tag is written.
    if (dlg.exec() == 1)
        m_pHistoryListWgt->WriteID3TagInfo();
}

void QHistoryDlgEx::OnMaxShow()
{
    m_wgtPlayControl->SetMaxShow(true);
    OnBtnMax();
    // The size state is read after OnBtnMax has changed it, so the button shown matches the actual
    // result.
    m_btnMax->setVisible(!isMaxSize());
    m_btnRestore->setVisible(isMaxSize());
}

void QHistoryDlgEx::OnRestoreShow()
{
    m_wgtPlayControl->SetMaxShow(false);
    OnBtnMax();
    m_btnMax->setVisible(!isMaxSize());
    m_btnRestore->setVisible(isMaxSize());
}

void QHistoryDlgEx::OnBtnClose()
{
    close();
}

// Toggles full screen; the player, the viewer, both control bars and the Escape key all end up
// here. The pane that is open decides which bar is told about the change.
void QHistoryDlgEx::OnFullScreen()
{
    if (!m_bFullScreen) {
        m_bFullScreen = true;
        m_pCursorTimer->start(100);
        // The layout below puts the player or the viewer over the whole window.
        if (!m_wgtPlay->isHidden()) {
            // isHidden reports whether the widget itself was hidden, which tells the active pane
            // even if the window is not on screen.
            m_wgtPlayControl->SetIsFullscreenMode(true);
            m_wgtPlayControl->SetDialogMode(true);
        }
        if (!m_wgtImageView->isHidden())
            m_wgtImageViewCtrl->SetIsFullscreenMode(true);
        showFullScreen();
    } else {
        m_bFullScreen = false;
        m_pCursorTimer->stop();
        if (!m_wgtPlay->isHidden()) {
            m_wgtPlayControl->SetIsFullscreenMode(false);
            m_wgtPlayControl->SetDialogMode(false);
        }
        if (!m_wgtImageView->isHidden())
            m_wgtImageViewCtrl->SetIsFullscreenMode(false);
        showNormal();
    }
    const bool normal = !m_bFullScreen;
    m_btnDelete->setVisible(normal);
    m_btnLocation->setVisible(normal);
    m_btnSort->setVisible(normal);
    m_pHistoryListWgt->setVisible(normal);
    const int mode = projectMode();
    m_btnTag->setVisible(normal && (mode == ProjectMode_Full || mode == ProjectMode_Audio));
    // Both bars start hidden in full screen, where OnCheckCursorPos brings back the play bar. On
    // return, the bar of the open pane is shown.
    m_wgtImageViewCtrl->setVisible(normal && !m_wgtImageView->isHidden());
    m_wgtPlayControl->setVisible(normal && !m_wgtPlay->isHidden());
    resetControlLocation();
    update();
}

void QHistoryDlgEx::OnCheckCursorPos()
{
    // Outside full screen other methods decide whether the bar shows, so a tick must not change
    // it.
    if (!m_bFullScreen)
        return;
    // The test uses the global cursor position, so it does not depend on which child widget
    // receives the mouse events.
    const bool over = m_wgtPlayControl->ContainsMouse(QCursor::pos());
    m_wgtPlayControl->setVisible(over && !m_wgtPlay->isHidden());
}

// The base class is not called, so Escape does not close the dialog as QDialog would; it only
// leaves full screen. Accepting the event at the end keeps all keys from reaching the parent.
void QHistoryDlgEx::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Space:
        if (m_wgtPlay->isPlaying())
            m_wgtPlay->OnPause();
        else
            m_wgtPlay->OnPlay();
        break;
    case Qt::Key_Escape:
        if (m_bFullScreen)
            OnFullScreen();
        break;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        // Only a plain Delete or Backspace counts, and the tool box may not exist.
        if (e->modifiers() == Qt::NoModifier && m_wgtImageViewCtrl->toolBox())
            m_wgtImageViewCtrl->toolBox()->OnActDelete();
        break;
    default: break;
    }
    e->accept();
}

void QHistoryDlgEx::moveEvent(QMoveEvent* e)
{
    QZVDialog::moveEvent(e);
}

void QHistoryDlgEx::closeEvent(QCloseEvent* e)
{
    QZVDialog::closeEvent(e);
}

// Places all controls from the window size. Controls in a row are computed from right to left,
// each from its neighbour's position, so the order of the moves matters.
void QHistoryDlgEx::resetControlLocation()
{
    QZVDialog::resetControlLocation();
    if (!m_wgtImageViewCtrl || !m_pHistoryListWgt)
        return;  // still being built
    const int W = width();
    const int H = height();
    m_btnClose->move(8, 5);
    m_btnMin->move(28, 5);
    m_btnMax->move(48, 5);
    m_btnRestore->move(48, 5);

    m_leSearch->move(W - 18 - m_leSearch->width(), 37);
    m_cmbType->move(m_leSearch->x() - 18 - m_cmbType->width(), 37);
    m_labType->move(W - 293, m_cmbType->y() + (m_cmbType->height() - m_labType->height()) / 2);
    const int listTop = m_leSearch->y() + m_leSearch->height() + 12;
    // The list ends just above the 60 pixel strip at the bottom. With H 512 and a top of 71 it
    // gets 381 rows, 71 to 451, and the strip starts at 452.
    m_pHistoryListWgt->setGeometry(W - 301, listTop, 301, qMax(0, H - 61 - listTop + 1));

    // Centres a control vertically in the bottom strip: with H 512 and a height of 24, y is 452 +
    // 18 = 470.
    auto bottomCentre = [H](QWidget* w) { return H - 60 + (60 - w->height()) / 2; };
    m_btnDelete->move(W - 20 - m_btnDelete->width(), bottomCentre(m_btnDelete));
    m_btnLocation->move(m_btnDelete->x() - 16 - m_btnLocation->width(), bottomCentre(m_btnLocation));
    m_btnSort->move(m_btnLocation->x() - 16 - m_btnSort->width(), bottomCentre(m_btnSort));
    m_btnTag->move(m_btnSort->x() - 16 - m_btnTag->width(), bottomCentre(m_btnTag));

    // c is the play bar's height, taller in trim mode; e adds 50 for the image bar while editing,
    // so 60 becomes 110.
    const int c = m_bTrimMode ? 108 : 60;
    const int e = c + (m_wgtImageViewCtrl->isEditing() ? 50 : 0);
    if (m_bFullScreen) {
        m_wgtImageView->setGeometry(0, 0, W, H);
        m_wgtPlay->setGeometry(0, 0, W, H);
        m_wgtImageViewCtrl->setGeometry(0, H - 60, W, 60);
        m_wgtPlayControl->setGeometry(0, H - 60, W, 60);
        // The panes cover the whole window here, so the bars must be raised to be seen on top of
        // them.
        m_wgtImageViewCtrl->raise();
        m_wgtPlayControl->raise();
    } else {
        // For W 1052 the area is 750 wide, columns 0 to 749. Column 750 is left for the line drawn
        // in paintEvent, and the list starts at 751.
        const int areaW = W - 303 + 1;
        m_wgtImageView->setGeometry(0, 22, areaW, qMax(0, H - e - 1 - 22 + 1));
        m_wgtImageViewCtrl->setGeometry(0, H - e, areaW, e);
        m_wgtPlay->setGeometry(0, 22, areaW, qMax(0, H - c - 1 - 22 + 1));
        m_wgtPlayControl->setGeometry(0, H - c, areaW, c);
    }
}

// Draws the bottom strip and the line beside the list, then the notice for a missing file. The
// notice is visible because OnPlayFile hides both panes in that case.
void QHistoryDlgEx::paintEvent(QPaintEvent* e)
{
    QZVDialog::paintEvent(e);
    QPainter painter(this);
    const int W = width();
    const int H = height();
    painter.fillRect(QRect(0, H - 60, W, 60), QColor(34, 34, 34));
    painter.setPen(QColor(64, 64, 64));
    painter.drawLine(W - 302, 22, W - 302, H);
    if (!m_bFileMissing)
        return;

    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(QColor(153, 153, 153));
    const QString text = tr("This file might have been renamed, moved, or deleted.");
    const QFontMetrics fm(font);
    const int textW = fm.horizontalAdvance(text);
    const int textH = fm.height();
    const int areaW = m_bFullScreen ? W : W - 301;
    // The area leaves out the top 22 pixels and the control bar: 22 + 60 = 82 normally and 22 +
    // 108 = 130 in trim mode.
    const int areaH = m_bFullScreen ? H : (m_bTrimMode ? H - 130 : H - 82);
    const int offset = 22;
    // Without a usable picture the text alone is centred.
    if (!m_pNoFileImage || m_pNoFileImage->isNull()) {
        painter.drawText(QPoint((areaW - textW) / 2, (areaH - textH) / 2 + offset), text);
        return;
    }
    // The picture is drawn at half its pixel size.
    const QSize half = m_pNoFileImage->size() / 2;
    // Centres picture, 28 pixel gap and text as one block. With areaH 430, text height 15 and a
    // half-size picture 100 high, top is 287 / 2 + 22 = 165, and the text baseline falls at 165 +
    // 100 + 28 = 293.
    const int top = ((areaH - textH - half.height()) - 28) / 2 + offset;
    painter.drawImage(QRect(QPoint((areaW - half.width()) / 2, top), half), *m_pNoFileImage);
    painter.drawText(QPoint((areaW - textW) / 2, top + half.height() + 28), text);
}

#include "moc_QHistoryDlgEx.cpp"
