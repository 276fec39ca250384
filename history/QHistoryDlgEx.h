/*
 * Declares a modal dialog that joins a hand-built form with the state behind it. The form class
 * holds widget pointers and two calls that take the dialog; the dialog inherits it publicly, so
 * its slots reach the widgets as their own members. Sorting rests on three entry structs stored
 * inside the dialog, to which the menu actions carry pointers. The slots for the current item,
 * playing and closing take the same arguments as the signals the history list sends.
 */
#pragma once

#include "QBaseDrawWidget.h"
#include "QHistoryModel.h"

#include <QIcon>
#include <QImage>
#include <QString>

class QAction;
class QBaseAudioDataWidget;
class QHistoryListWgtEx;
class QHistoryPlayControlWgt;
class QHistoryPlayWgt;
class QImageControlWgt;
class QImageShowWgt;
class QKeyEvent;
class QLabel;
class QTimer;
class QZVBaseButton;
class QZVLineEdit;
class QZVMenu;
class QZVSDComboBox;

namespace Ui {
// The History window's form, built in code under its object names.
class QHistoryDlgEx
{
public:
    // The widget pointers start null, so none of them may be used before setupUi has run.
    QZVBaseButton* m_btnClose = nullptr;
    QZVBaseButton* m_btnLocation = nullptr;
    QZVBaseButton* m_btnDelete = nullptr;
    QZVBaseButton* m_btnSort = nullptr;
    QZVLineEdit* m_leSearch = nullptr;
    QZVSDComboBox* m_cmbType = nullptr;
    QLabel* m_labType = nullptr;
    QZVBaseButton* m_btnTag = nullptr;
    QZVBaseButton* m_btnMax = nullptr;
    QZVBaseButton* m_btnMin = nullptr;
    QZVBaseButton* m_btnRestore = nullptr;
    ::QHistoryListWgtEx* m_pHistoryListWgt = nullptr;
    QHistoryPlayWgt* m_wgtPlay = nullptr;
    QHistoryPlayControlWgt* m_wgtPlayControl = nullptr;
    QImageShowWgt* m_wgtImageView = nullptr;
    ::QImageControlWgt* m_wgtImageViewCtrl = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};
}  // namespace Ui

// The modal window of every produced file: the history list on the right,
// the player or the image viewer on the left, with the type filter, search,
// sort, delete, locate and tag controls around them.
class QHistoryDlgEx : public QZVDialog, public Ui::QHistoryDlgEx
{
    Q_OBJECT
public:
    // One entry of the sort menu; the action carries a pointer to it.
    struct SortEntry
    {
        QHistorySortModelEx::SortMode mode;
        // Same meaning as the flag of the list's SetSortMode, where true becomes
        // Qt::AscendingOrder.
        bool ascending;
    };

    explicit QHistoryDlgEx(QWidget* parent = nullptr);
    ~QHistoryDlgEx() override;

    void SetShowType(QHistorySortModelEx::FileType type);
    void SetCurrentFile(QString path);
    void resetControlLocation() override;

    // Read access for the caller and for checks.
    QZVMenu* sortMenu() const { return m_pSortMenu; }
    QAction* sortAction(int mode) const;
    QHistorySortModelEx::SortMode currentSortMode() const { return m_eSortMode; }
    bool isFileMissing() const { return m_bFileMissing; }
    bool isTrimMode() const { return m_bTrimMode; }
    bool isFullScreenMode() const { return m_bFullScreen; }
    QTimer* cursorTimer() const { return m_pCursorTimer; }
    QBaseAudioDataWidget* audioDataWidget() const { return m_pAudioData; }

signals:
    void sigShowMainWindow();

private slots:
    void OnBtnSort();
    void OnActSort();
    void OnBtnAudioTag();
    void OnMaxShow();
    void OnRestoreShow();
    void OnBtnClose();
    void OnFullScreen();
    void OnChangedType(int idx);
    void OnCurrentItemChanged(bool bSignle, QHistorySortModelEx::FileType type, bool bSupportID3);
    // With two overloads, a connect by member pointer has to name the wanted signature, for
    // instance through qOverload. OnActTrimMode needs the same care.
    void OnPlayFile(QString path, bool bImage, bool bPlay, qlonglong nSeekTime);
    void OnPlayFile(QString path, bool bImage, bool bPlay);
    void OnActTrimMode(bool bTrim);
    void OnActTrimMode();
    void OnShowTrimMode(bool bTrim);
    void OnCancelSelect();
    void OnCheckCursorPos();
    void OnDeleteAll();
    void ClosePlayer(bool bNeedPlayTime);
    void OnClickHistoryListInvalidRect();
    void OnActEditImage();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void InitCtrl();
    void InitSortMenu();
    void ConnectSignals();
    void SelectCurrentItem();
    void showNothingSelected();
    int projectMode() const;

    QZVMenu* m_pSortMenu = nullptr;
    // QIcon is not a QObject, so Qt's parent and child cleanup does not reach these two; they need
    // an explicit delete, as does m_pNoFileImage.
    QIcon* m_pIconAscend = nullptr;
    QIcon* m_pIconDescend = nullptr;
    // The entries are members because the menu actions hold their addresses, which must stay valid
    // as long as the actions do. By default time runs newest first, names run upwards and sizes
    // run largest first.
    SortEntry m_sortByTime{QHistorySortModelEx::SortByTime, false};
    SortEntry m_sortByName{QHistorySortModelEx::SortByName, true};
    SortEntry m_sortBySize{QHistorySortModelEx::SortBySize, false};
    QHistorySortModelEx::SortMode m_eSortMode = QHistorySortModelEx::SortByTime;
    QBaseAudioDataWidget* m_pAudioData = nullptr;
    QTimer* m_pCursorTimer = nullptr;
    QImage* m_pNoFileImage = nullptr;
    bool m_bTrimMode = false;
    bool m_bFullScreen = false;
    bool m_bFileMissing = false;
};

// Lets a SortEntry pointer travel in a QVariant, such as an action's data. The macro has to stand
// at global scope, after the struct is complete.
Q_DECLARE_METATYPE(QHistoryDlgEx::SortEntry*)
