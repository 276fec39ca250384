#pragma once

#include "QBaseDrawWidget.h"
#include "QDQFormatSetting.h"
#include "QFEBaseChunk.h"
#include "QZVBaseSortModel.h"
#include "QZVControlStyleDelegate.h"
#include "QZVTableView.h"

#include <QColor>
#include <QFont>
#include <QMetaType>
#include <QModelIndex>
#include <QString>

class QBaseDetailsModel;
class QZVFormatManager;
class QZVStyleButton;

// The look of the format lists: colours, font, margins of the format
// dialogs and the row height. A plain value.
struct QFEListStyleUi
{
    QFEListStyleUi();
    QFEListStyleUi(const QFEListStyleUi& other) = default;
    QFEListStyleUi& operator=(const QFEListStyleUi& other) = default;

    QColor bgColor;
    QColor hoverBgColor;
    QColor hoverTextColor;
    QColor selectedBgColor;
    QColor selectedTextColor;
    QColor itemBgColor;
    QColor itemAltBgColor;
    QColor itemTextColor;
    QColor itemAltTextColor;
    QColor spareColor;       // read by no list
    QColor spareAccentColor; // read by no list
    QFont font;
    int dlgMargins[4];       // left, top, right, bottom
    int rowHeight;
    QString stringSign;
    bool showQualityWgt;
};

// The table of the format lists: a press outside a row control is reported
// with whether it hit an item.
class QFETableView : public QZVTableView
{
    Q_OBJECT
public:
    explicit QFETableView(QWidget* parent = nullptr);

signals:
    void emitIsClickedItem(bool bChick);

protected:
    void mousePressEvent(QMouseEvent* e) override;
};

// Orders format rows by their chunks' sort ids.
class QFEBaseSortModel : public QZVBaseSortModel
{
    Q_OBJECT
public:
    explicit QFEBaseSortModel(QObject* parent = nullptr);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

// Paints a row's icon from the chunk's icon name (or a fallback icon) and the
// row buttons.
class QFEBaseIconDelegate : public QZVControlStyleDelegate
{
    Q_OBJECT
public:
    explicit QFEBaseIconDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    virtual void paintIcon(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    void setDefIconPath(const QString& path);
    QString defIconPath() const { return m_defIconPath; }
    void setListStyleUi(QFEListStyleUi style) { m_style = style; }
    QFEListStyleUi styleUi() const { return m_style; }

private:
    QFEListStyleUi m_style;
    QString m_defIconPath;
};

// Base of every list that shows the children of one node of the format tree:
// a table over a sort proxy over a chunk model, an icon delegate and the
// per-row delete and edit buttons. Subclasses give the source model.
class QBaseFormatView : public QZVWidget, public QDQFormatSettingObserver
{
    Q_OBJECT
public:
    explicit QBaseFormatView(QWidget* parent = nullptr);
    ~QBaseFormatView() override;

    virtual void setListStyleUi(QFEListStyleUi style);

    void setMainWidget(QWidget* w) { m_mainWidget = w; }
    QWidget* mainWidget() const { return m_mainWidget; }
    void setFormatManager(QZVFormatManager* manager) { m_formatManager = manager; }
    QZVFormatManager* formatManager() const { return m_formatManager; }
    QFEListStyleUi styleUi() const { return m_style; }
    bool isClickDlg() const { return m_isClickDlg; }
    void setIsClickDlg(bool on) { m_isClickDlg = on; }
    void refreshChunkCtrl() {}

    QFETableView* tableView() const { return m_tableView; }
    QZVBaseSortModel* sortModel() const { return m_sortModel; }
    QBaseDetailsModel* sourceModel() const { return m_sourceModel; }
    QFEBaseIconDelegate* iconDelegate() const { return m_delegate; }
    QZVStyleButton* deleteButton() const { return m_btnDelete; }
    QZVStyleButton* editButton() const { return m_btnEdit; }
    QFEBaseChunk* parentNode() const { return m_parentNode; }

    void resetControlLocation() override;

signals:
    void emitCurNodeChange(QFEBaseChunk* chunk);
    void emitSelectFormat(QFEBaseChunk* chunk);
    void emitFormatOperationFinish();

public slots:
    virtual void parentNodeChange(QFEBaseChunk* chunk);
    virtual void OnClickListItem(QModelIndex index);
    virtual void OnDeleteListItem(QModelIndex index);
    virtual void OnEditListItem(QModelIndex index);
    virtual bool setListLocation(QString name);
    virtual int tableViewRows();
    virtual QFEBaseChunk* getChunkByTableView(int row);

protected slots:
    void OnIsClickListItem(bool bClick);

protected:
    virtual void InitSourceModel() = 0;
    virtual void InitOptionDelegate() {}
    virtual void InitChunkCtrl(QFEBaseChunk* chunk);

    void Init();
    void InitCtrl();
    // The chunk behind a row of the view's (proxy) model.
    QFEBaseChunk* chunkOfViewIndex(const QModelIndex& index) const;

    QFETableView* m_tableView = nullptr;
    QZVBaseSortModel* m_sortModel = nullptr;
    QBaseDetailsModel* m_sourceModel = nullptr;
    QFEBaseIconDelegate* m_delegate = nullptr;
    QZVStyleButton* m_btnDelete = nullptr;
    QZVStyleButton* m_btnEdit = nullptr;
    QFEBaseChunk* m_parentNode = nullptr;
    QFEListStyleUi m_style;
    QWidget* m_mainWidget = nullptr;
    bool m_isClickDlg = false;
    QZVFormatManager* m_formatManager = nullptr;
};

Q_DECLARE_METATYPE(QFEBaseChunk*)
