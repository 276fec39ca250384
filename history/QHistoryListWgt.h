/*
 * Presents history records in a table and plays, filters, removes and deletes them.
 * QHistoryListWgt ties together pointers to a manager, a source model, a sort model, a table and a
 * delegate, and keeps one record in m_current between calls. Its slots take either a table index
 * or a record, and its play requests leave as signals such as emitPlayChunk. The abstract play
 * control and the category control are separate widgets that the list is given through setters, so
 * each can be replaced by a subclass.
 */
#pragma once

#include "HistoryDisplay.h"
#include "QBaseDrawWidget.h"
#include "QBasePlayControl.h"
#include "QHistoryHeaderManager.h"
#include "QStyleBtnManager.h"
#include "QZVTableView.h"

#include <QColor>
#include <QModelIndex>
#include <QSet>
#include <QStringList>

// Forward declarations are enough because these types appear below only as pointers; code that
// calls their members has to include their headers.
class QCheckHeaderView;
class QHistoryChunk;
class QHistoryDelegate;
class QHistoryManager;
class QHistoryModel;
class QHistorySortModel;
class QZVMenu;
class QZVStyleButton;

// The look of the older history list.
struct HistoryUiStyle
{
    QColor tableBackground{40, 40, 40};
    QColor headerBackground{40, 40, 40};
    QColor headerText{255, 255, 255};
    int headerHeight = 40;
    QColor hoverColor1{64, 64, 64};
    QColor hoverColor2{255, 255, 255};
    // Both row colours start as the same grey, so whatever picks between them shows no difference
    // until a caller changes one.
    QColor rowColor1{53, 53, 53};
    QColor rowColor2{53, 53, 53};
    QColor textColor1{255, 255, 255};
    QColor textColor2{255, 255, 255};
    // Starts equal to both text colours, so a deleted record's text gets no colour of its own
    // unless a caller sets one.
    QColor deletedTextColor{255, 255, 255};
    int rowHeight = 70;
    QColor selectedBackground{80, 80, 80};
    QColor selectedText{255, 255, 255};
    // Starts equal to the table background, and the flag after it starts false, so a visible line
    // needs both values changed.
    QColor bottomLineColor{40, 40, 40};
    bool drawBottomLine = false;
    bool wordWrap = false;
    bool showGrid = false;
    bool fourthFlag = true;
};

// The older list's table: cell tool tips built from the column set.
class QHistoryTableView : public QZVTableView
{
    Q_OBJECT
public:
    explicit QHistoryTableView(QWidget* parent = nullptr) : QZVTableView(parent) {}
    // Only the pointer is stored and this class has no destructor that frees it, so the manager
    // has to outlive the table or be replaced with null first.
    virtual void setHeaderManager(QHistoryHeaderManager* manager) { m_headerManager = manager; }
    QHistoryHeaderManager* headerManager() const { return m_headerManager; }

    QString showToolTipText(QModelIndex index) override;

private:
    QHistoryHeaderManager* m_headerManager = nullptr;
};

// An abstract control bar that plays history records one after another.
class QHistoryPlayControl : public QBasePlayControl
{
    Q_OBJECT
public:
    explicit QHistoryPlayControl(QWidget* parent = nullptr);

signals:
    void emitPlayerNext();
    void emitPlayerPrevious();
    void emitShowPlayer(bool bShow);
    void emitPlayChunk(QHistoryChunk* chunk);
    void emitContinuePlayChunk();
    void emitStopPlay();

public slots:
    // The one pure virtual slot: a subclass has to supply the way a record starts, while the other
    // slots have defaults it may keep.
    virtual void playChunk(QHistoryChunk* chunk) = 0;
    // The defaults for continuing and stopping only emit signals inherited from the base class. An
    // override that does not emit them leaves the listeners of those signals uninformed.
    virtual void continuePlayChunk() { emit emitPlay(); }
    virtual void stopPlay() { emit emitStop(); }
    virtual void showPlayer(bool) {}
};

// A category chooser base: a concrete chooser emits emitSelectCategory.
class QHistoryCategoryControl : public QWidget
{
    Q_OBJECT
public:
    explicit QHistoryCategoryControl(QWidget* parent = nullptr);
    void Init();
    // Assigns rather than merges: whatever the caller's set held before is lost, so a set holding
    // one name comes back empty when no categories are stored.
    void getHistoryCategory(QSet<QString>& set) const { set = m_categories; }
    QString getCurCategory() const { return m_current; }

signals:
    void emitCategoryUpdate(QSet<QString> set);
    void emitSelectCategory(QString category);

public slots:
    // Stores the set without emitting anything, so a signal connected to this version of the slot
    // cannot loop back. The current category stays as it was, even when the new set lacks it.
    virtual void OnCategoryUpdate(QSet<QString> set) { m_categories = set; }
    virtual void OnSelectCategory(QString category) { m_current = category; }

private:
    void connectOwn();

    QSet<QString> m_categories;
    QString m_current;
};

// An older, self-contained history list: a table whose columns a header
// manager describes, in-cell remove, reveal, play and pause buttons, search
// and category filters, remove and delete commands, and a control bar that
// plays the records one after another.
class QHistoryListWgt : public QZVWidget
{
    Q_OBJECT
public:
    using ExistCallBack = bool (*)(QHistoryManager*);

    explicit QHistoryListWgt(QWidget* parent = nullptr);
    ~QHistoryListWgt() override;

    void setHistoryManager(QHistoryManager* manager);
    QHistoryManager* getHistoryManager() const { return m_manager; }
    void setHistoryHeaders(QStringList entries);
    int setHistoryHeader(int column, QStringList keys, int width, HistoryDisplay type);
    void setHeaderCallBack(QString (*callback)(const QString&));
    void setHistoryToolTip(int column, HistoryToolTipDisplay tip);
    void setHistoryExistCallBack(ExistCallBack callback) { m_existCallback = callback; }
    QZVStyleButton* addStyleBtn(int column, HistoryBtnControl type, QString imgPath);
    QZVStyleButton* addStyleBtn(QString key, HistoryBtnControl type, QString imgPath);
    // The style comes in by non-const reference, so callers pass a named object rather than a
    // temporary.
    void setHistoryUiStyle(HistoryUiStyle& style);
    // Returns a copy: setting rowHeight to 50 on the result leaves the list at 70 until the copy
    // goes back through setHistoryUiStyle.
    HistoryUiStyle historyUiStyle() const { return m_style; }
    void setHistoryDelegate(QHistoryDelegate* delegate);
    void setHistoryMenu(QZVMenu* menu);
    void setPlayControlWgt(QHistoryPlayControl* control);
    void setCategoryControl(QHistoryCategoryControl* control);
    void setHistorySourceModel(QHistoryModel* model);
    void setHistorySortModel(QHistorySortModel* model);
    void setAutoDeleteHistory(bool on) { m_autoDelete = on; }

    // These getters hand out the widget's own member pointers, which may be null. A caller that
    // keeps one across a call to a matching setter may be holding an outdated pointer.
    QHistoryTableView* getTableView() const { return m_table; }
    QHistoryModel* getHistoryModel() const { return m_model; }
    QHistorySortModel* getSortModel() const { return m_sortModel; }
    QHistoryHeaderManager* getHeaderManager() const { return m_headerManager; }
    QStyleBtnManager* getStyleBtnMgr() const { return m_btnManager; }
    QCheckHeaderView* getCheckHeaderView() const { return m_header; }
    QHistoryDelegate* getHistoryDelegate() const { return m_delegate; }
    QHistoryChunk* currentChunk() const { return m_current; }

    int historyChunkCount() const;
    void refreshChunks();
    void retranslateUi();
    void disposeFile(QStringList paths);
    void OnRefresh();
    void resetControlLocation() override;

signals:
    void emitHaveHistoryItem(bool bHave);
    void emitHaveCurChunk(bool bHave);
    void emitShowPlayer(bool bShow);
    void emitPlayChunk(QHistoryChunk* chunk);
    void emitPauseChunk();
    void emitStopPlayer();
    void emitContinuePlayChunk();
    void emitCategoryChange(QSet<QString> category);

public slots:
    void OnSearchString(QString text);
    void OnAddHistory();
    void OnOpenHistory(QModelIndex index);
    // Overloaded with and without an index, as is OnDeleteHistory, so a connection by member
    // pointer needs QOverload or a cast to pick one.
    void OnRemoveHistory();
    void OnRemoveHistory(QModelIndex index);
    void OnDeleteHistory();
    void OnDeleteHistory(QModelIndex index);
    void OnHistoryMenu(QPoint p);
    void OnDoubleClickItem(QModelIndex index);
    void pressedItemView(QModelIndex modeView);
    void OnClickItemView(QModelIndex modeView);
    void OnPlayerPause();
    void OnPlayerPlay();
    void OnPlayerNext();
    void OnPlayerPrevious();
    void OnBtnClickPause(QModelIndex index);
    void OnBtnClickPlay(QModelIndex index);
    bool checkPlayChunk(QHistoryChunk* chunk);
    void playChunk(QHistoryChunk* chunk);
    void pauseChunk();
    void OnRemoveAll();
    void OnDeleteAll();
    void OnSelectCategory(QString category);
    void OnHeaderChange();

private:
    void refreshHistoryUI();
    void initChunkStyleBtn(QHistoryChunk* chunk);
    void initAllChunkStyleBtn();
    void showRowPlaying(QHistoryChunk* chunk, bool playing, bool hoverOnly);
    QHistoryChunk* chunkAt(const QModelIndex& index) const;
    QList<QHistoryChunk*> selectedChunks() const;
    void removeChunks(const QList<QHistoryChunk*>& chunks);
    void releaseCurrent();
    void afterCommand();
    void playNeighbour(int step);
    void moveKeyButtons(int fromColumn, int toColumn, const QString& key);
    void connectButton(QZVStyleButton* button, HistoryBtnControl type);
    QDelegateControl* groupFor(int column);
    // Static, so the path has to come from the record passed in and not from the widget's current
    // record.
    static QString filePathOf(QHistoryChunk* chunk);

    HistoryUiStyle m_style;
    QHistoryManager* m_manager = nullptr;
    QHistoryHeaderManager* m_headerManager = nullptr;
    QStyleBtnManager* m_btnManager = nullptr;
    // Null until a caller sets it, so it has to be tested before it is called.
    ExistCallBack m_existCallback = nullptr;
    QHistoryModel* m_model = nullptr;
    QHistorySortModel* m_sortModel = nullptr;
    QHistoryTableView* m_table = nullptr;
    QHistoryDelegate* m_delegate = nullptr;
    QCheckHeaderView* m_header = nullptr;
    QZVMenu* m_menu = nullptr;
    QHistoryPlayControl* m_playControl = nullptr;
    QHistoryCategoryControl* m_categoryControl = nullptr;
    // A raw pointer that does not notice when its record is freed, so it has to be cleared or
    // moved on before that record goes away.
    QHistoryChunk* m_current = nullptr;
    // Starts true, so a caller that wants it off has to call setAutoDeleteHistory(false).
    bool m_autoDelete = true;
};
