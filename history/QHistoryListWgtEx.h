#pragma once

#include "QBaseDrawWidget.h"
#include "QHistoryModel.h"
#include "VEEditConfig.h"

#include <QImage>
#include <QList>
#include <QModelIndex>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QConvertProgressDlg;
class QDialog;
class QHistoryChunk;
class QHistoryDelegateEx;
class QHistoryManager;
class QLabel;
class QTableViewEx;
class QVideoEditingSettings;
class QZVMenu;
class ZVConverterObject;
struct ConvertConfig;
struct convertedInfo;

namespace Ui {
// The list's two controls, built in code under their object names.
class QHistoryListWgtEx
{
public:
    QLabel* m_labNothing = nullptr;
    QTableViewEx* m_historyView = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};
}  // namespace Ui

// The list of produced files in the History window: one row per history
// record, a context menu, a type filter and a search filter. It owns the
// history manager for its whole life, so the list and RecordHistory.xml stay
// in step, and tells the window what to open and when to close it.
class QHistoryListWgtEx : public QZVWidget, private Ui::QHistoryListWgtEx
{
    Q_OBJECT
public:
    explicit QHistoryListWgtEx(QWidget* parent = nullptr);
    ~QHistoryListWgtEx() override;

    void SetSortMode(QHistorySortModelEx::SortMode mode, bool ascending);
    bool SetCurrentFile(QString path);
    void SetCurrentIndex(int row);
    void GetCurrentFilePath(QString& path, QHistorySortModelEx::FileType& type, bool& supportID3);
    QVideoEditingSettings* GetCurrentSettings();
    QHistorySortModelEx::FileType GetCurrentItemType();
    bool HasFile();
    bool IsFileListEmpty();

    void AnalyXmlToList();
    void AnalyOldXmlToList();
    void deleteConverInfoList();
    QStringList GetFilePathList();
    void deleteData();

    QHistorySortModelEx::FileType MediaTypeStringToFileType(QString type);
    bool IsSupportedID3(QString format);
    void viewShow();

    bool removeChunk(QHistoryChunk* chunk);
    QString renameFile(const QModelIndex& index, QString newName);
    int AskTipDlg(QString text, bool* deleteLocal, int width, int height);
    int showAskDlg(QString text);
    void WindowTopHint(QDialog& dialog);

    VEAudioTagInfo GetAudioTagInfo(QString path);
    void WriteID3TagInfo();
    // `why` (when given) gets the tag writer's reason of a failure, empty when it gave none.
    bool WriteID3TagInfoToFile(QHistoryChunk* chunk, QString* why = nullptr);
    bool saveThumbnailPath(QString& thumbnailPath, VEAudioTagInfo tagInfo, QString imagePath);

    // The editing dialog of the edit route comes from the library above the
    // history: it makes a dialog offering the invokable setHiddenTag(int) and
    // setVideoFile(QString, uint, uint) and the signals
    // emitConvertFile(VEEditConfig), emitAudioTagChange(VEAudioTagInfo, QString)
    // and emitMediaCoverImage(QImage). Without a factory the route does nothing.
    using EditDialogFactory = std::function<QDialog*(QWidget* parent)>;
    static void setEditDialogFactory(EditDialogFactory factory);

    void setPlayObject(void*) {}
    void retranslateUi() {}

    // Read access for the window and for checks.
    QTableViewEx* historyView() const { return m_historyView; }
    QLabel* nothingLabel() const { return m_labNothing; }
    QZVMenu* tableMenu() const { return m_pTableMenu; }
    QHistoryManager* historyManager() const { return m_pHistoryManager; }
    QHistorySortModelEx* sortModel() const { return m_pSortModel; }
    QHistoryModelEx* historyModel() { return &m_historyModel; }
    QHistoryDelegateEx* historyDelegate() const { return m_pDelegate; }
    QHistoryChunk* currentChunk() const { return m_pCurrentChunk; }
    QHistoryChunk* playerChunk() const { return m_pPlayerChunk; }
    QPoint menuPos() const { return m_menuPos; }
    ZVConverterObject* converter() const { return m_pConverter; }
    QConvertProgressDlg* progressDialog() const { return m_pProgressDlg; }
    // The record behind a view (proxy) index, or null.
    QHistoryChunk* recordOfProxyIndex(const QModelIndex& index) const;

signals:
    void emitPlayFile(QString path, bool bImage, bool bStart, qlonglong nSeekTime);
    void emitClosePlayFile(bool bNeedSeekTime);
    void emitPlayName(QString name);
    void emitShowPlayWgt();
    void emitStartPlayerTimer(bool);
    void emitPausePlayer();
    void emitChangeNameFailureToolTip(QPoint point, int reson);
    void emitCurrentItemChanged(bool bSingle, QHistorySortModelEx::FileType type, bool bSupportID3);
    void emitConvertFinish();
    void emitEdit();
    void emitEditImage();
    void emitEditSettings(QVideoEditingSettings*);
    void emitCancelSelect();
    void sigClickInvalidRect();

public slots:
    void OnSearchString(QString text);
    void OnChangeName(QModelIndex index);
    void sraechItem(QModelIndex index);
    void audioTagChange(VEAudioTagInfo tagInfo, QString imagePath);
    void showToolTip(QModelIndex index);
    bool showFileType(QHistorySortModelEx::FileType type);
    void ItemNameChange(QModelIndex index, QString newName);
    void changeNameFailureToolTip(QPoint point, int reason);
    void disposeFile(QStringList pathList, int type);
    void ActDeleteFile();
    void ActDeleteAll();
    void ActPlayFile();
    void showTableMenu(QPoint pos);
    void ClickItemView(QModelIndex modeView);
    void doubleClickItemView(QModelIndex modeView);
    void playModeView(QModelIndex modeView);
    void OnLocateCurrentItem();
    void OnShowCurrentItemID3Tag() {}
    void OnActRename();
    void OnActLocation();
    void OnActEdit();
    void OnSetCurrentPlayTime(qlonglong nPlayTime);
    void playItem(QModelIndex index);
    void OnBtnPlay();
    void OnBtnPrevious();
    void OnBtnNext();
    void mediaCoverImage(QImage image);
    void dlgMediaCoverImage(QImage image);
    void ItemImageChange();
    // Adds an image file already on disk as a new "Image" record.
    void OnAddSnapshot(QString strFilePath);
    // Saves the image viewer's edited picture as a new snapshot file.
    void OnExport(bool bDelOriginFile, QImage newImg);
    // Fills an export job's parameters from a record: format, folder, names.
    void getConvertParamConfig(ConvertConfig& paramConfig, QHistoryChunk* chunk);
    // Exports the current item's trimmed range as a new file.
    void OnExport(bool bDelOriginFile);
    void convertFile(VEEditConfig editConfig);
    void convertedStart();
    void convertProgress(uint pro);
    void convertedFinish(bool seccess);
    void cancelConvert();
    // Opens the editing dialog on a row; nothing connects it.
    void editItem(QModelIndex index);

private slots:
    void OnCurrentIndexChanged(QModelIndex index);
    void OnDeleteFile(QModelIndex index);

protected:
    void mouseMoveEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resetControlLocation() override;

private:
    void InitCtrl();
    void InitMenu();
    void InitView();
    // The release step: forgets a record that is about to be removed.
    void releaseChunk(QHistoryChunk* chunk);
    // Removes records through the manager after the release step.
    void removeRecords(const QList<QHistoryChunk*>& records);
    // Whether the list was saved without `records`; the user is told why when it was not.
    bool listSavedWithout(const QList<QHistoryChunk*>& records);
    // Frees edit settings that a plain record does not free itself.
    static void freeRowSettings(QHistoryChunk* chunk);
    static QVideoEditingSettings* settingsOf(QHistoryChunk* chunk);
    QHistorySortModelEx::FileType fileTypeOf(QHistoryChunk* chunk) const;
    QHistoryChunk* recordOfSourceIndex(const QModelIndex& index) const;
    QList<int> selectedRows() const;
    QPoint cellPoint(const QModelIndex& sourceIndex);
    void showViewByRows();
    // The export result boxes: failure, or success offering to reveal the file.
    // "Export failed!" with the reason under it.
    void showExportFailed(const QString& reason = QString());
    void showExportSucceeded(const QString& path, bool partial = false);
    void dropExportSource();
    // After a model refresh: the view's current row is the current record's again.
    void keepCurrentRow();

    int m_nPlayFileType = 0;
    QHistoryModelEx m_historyModel;
    QHistorySortModelEx* m_pSortModel = nullptr;
    QList<QHistoryChunk*>* m_audioList = nullptr;
    QList<QHistoryChunk*>* m_videoList = nullptr;
    QList<QHistoryChunk*>* m_allList = nullptr;
    QList<convertedInfo*>* m_pConvertedInfoList = nullptr;
    QHistoryDelegateEx* m_pDelegate = nullptr;
    QHistoryChunk* m_pPlayerChunk = nullptr;
    QHistoryChunk* m_pCurrentChunk = nullptr;
    QPoint m_menuPos{1, 1};
    QZVMenu* m_pTableMenu = nullptr;
    QAction* m_pActDelete = nullptr;
    QAction* m_pActDeleteAll = nullptr;
    QAction* m_pActPlay = nullptr;
    QAction* m_pActOpenFolder = nullptr;
    QAction* m_pActRename = nullptr;
    QAction* m_pActEdit = nullptr;
    // The export job and its progress dialog are created by the export commands.
    ZVConverterObject* m_pConverter = nullptr;
    QConvertProgressDlg* m_pProgressDlg = nullptr;
    bool m_bDelOriginFile = false;
    // The record an export started from and its file, kept until the job ends.
    QHistoryChunk* m_pExportSource = nullptr;
    QString m_strExportSourcePath;
    QString m_renameReason; // why the last rename failed
    qlonglong m_nCurrentPlayTime = 0;
    QHistoryManager* m_pHistoryManager = nullptr;
};
