#pragma once

#include "QBaseDetailsModel.h"
#include "QBaseFormatView.h"
#include "QBaseIconListDelegate.h"

#include <vector>

class QZVListView;
class QZVScrollBar;

namespace MEDIA_FORMAT {
class QFEFormatChunk;
}

// Rows of the format tiles: name, icon name, mask image and the tile size.
class QFormatModelEx : public QBaseDetailsModel
{
    Q_OBJECT
public:
    explicit QFormatModelEx(QObject* parent = nullptr);

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

// Keeps tiles of "Same as source" groups out and orders tiles by their
// group's sort id, then by their own.
class QFormatSortModelEx : public QFEBaseSortModel
{
    Q_OBJECT
public:
    explicit QFormatSortModelEx(QObject* parent = nullptr);

    void setCategories(QString categories);
    QString categories() const { return m_categories; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    QString m_categories;
};

// Paints a format tile: a rounded face, the icon in the left column (inverted
// on tiles that are neither selected nor hovered) and the name beside it.
class QFormatDelegateEx : public QBaseIconListDelegate
{
    Q_OBJECT
public:
    explicit QFormatDelegateEx(QObject* parent = nullptr);

    void drawImage(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void drawItemText(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void drawControl(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The grid of format tiles of one category on the format pages.
class QFormatWidget : public QBaseFormatView
{
    Q_OBJECT
public:
    explicit QFormatWidget(QWidget* parent = nullptr);
    ~QFormatWidget() override;

    void SetCurrentFormat(MEDIA_FORMAT::QFEFormatChunk* format) { m_currentFormat = format; }
    void SetIconSize(int width, int height);
    QString GetCurrentNodeName();
    QString GetCategoryOfCustomFormat(MEDIA_FORMAT::QFEFormatChunk* format);
    void retranslateUi() {}
    void setListStyleUi(QFEListStyleUi) override {}
    void resetControlLocation() override;

    QZVListView* listView() const { return m_listView; }
    QFormatDelegateEx* tileDelegate() const { return m_tileDelegate; }
    const std::vector<IBaseChunk*>& tiles() const { return *m_tiles; }

public slots:
    void parentNodeChange(QFEBaseChunk* chunk) override;
    void OnClickListItem(QModelIndex index) override;
    bool setListLocation(QString) override { return false; }

protected:
    void InitSourceModel() override;
    void InitOptionDelegate() override;
    void paintEvent(QPaintEvent* e) override;

private:
    void Init();
    void applyImageMargins();

    std::vector<IBaseChunk*>* m_tiles = nullptr;
    QFormatDelegateEx* m_tileDelegate = nullptr;
    QZVListView* m_listView = nullptr;
    QZVScrollBar* m_scrollBar = nullptr;
    MEDIA_FORMAT::QFEFormatChunk* m_currentFormat = nullptr;
    int m_iconWidth = 18;
    int m_iconHeight = 18;
};
