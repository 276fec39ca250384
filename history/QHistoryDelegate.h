#pragma once

#include "QZVControlStyleDelegate.h"

#include <QColor>
#include <QImage>
#include <QString>

class QHistoryChunk;

// Drawing attributes of the history row painter.
class QHistoryDelegateInfo
{
public:
    QHistoryDelegateInfo() = default;
    QHistoryDelegateInfo(const QHistoryDelegateInfo& other) = default;
    QHistoryDelegateInfo& operator=(const QHistoryDelegateInfo& other) = default;

    int coverColumn = 0;
    int lastColumn = 0;
    int bgRadius = 0;
    int maskRadius = 0;
    int reserved = 0;
    QColor bgColor = Qt::white;
    QColor hoverColor = Qt::white;
    QColor barColor = Qt::white;
    QColor hoverBarColor = Qt::white;
    QColor selectedBarColor = Qt::white;
    // Left offset (first column), top offset, right inset (last column), unused.
    int imageOffsets[4] = {0, 0, 0, 0};
    // Left, top, right, bottom inset of the cover inside the row background.
    int coverMargins[4] = {5, 5, 5, 5};
    // Per state: left inset (first column), unused, right inset (last column), bar height.
    int normalBar[4] = {0, 0, 0, 0};
    int hoverBar[4] = {0, 0, 0, 0};
    int selectedBar[4] = {0, 0, 0, 0};
    QString defaultCoverPath;
    QString bgImagePath;
    QString maskImagePath;
    // 1 fit with black bars, 2 crop to fill, other values stretch.
    int coverDrawMode = 0;
};

// Row painter of history lists: a cover cell and background strips with one
// cell per row state (normal, hover, selected, unused).
class QHistoryDelegate : public QZVControlStyleDelegate
{
    Q_OBJECT
public:
    explicit QHistoryDelegate(QObject* parent = nullptr);
    ~QHistoryDelegate() override;

    void setDelegateInfo(QHistoryDelegateInfo& info);
    QHistoryDelegateInfo getDelegateInfo() const { return m_info; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    virtual QRect paintCover(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    virtual QRect paintItemBg(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    virtual QImage getCurImageBg(const QStyleOptionViewItem& option, const QModelIndex& index, bool mask) const;
    virtual QColor getCurTextCol(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    // The strips as held now (null images when absent).
    QImage backgroundStrip() const { return m_bgStrip ? *m_bgStrip : QImage(); }
    QImage maskStrip() const { return m_maskStrip ? *m_maskStrip : QImage(); }

protected:
    // 2 selected, 1 hover row, 0 otherwise.
    int rowState(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    static QHistoryChunk* recordOf(const QModelIndex& index);
    void InitImageBg();
    QImage* createRoundImage(bool mask) const;

    QHistoryDelegateInfo m_info;

private:
    QImage* m_bgStrip = nullptr;
    QImage* m_maskStrip = nullptr;
};

// The live history list's painter: cover with new-file and missing-file
// marks, name, length or resolution and size, and the in-place name editor.
class QHistoryDelegateEx : public QHistoryDelegate
{
    Q_OBJECT
public:
    explicit QHistoryDelegateEx(QObject* parent = nullptr);
    ~QHistoryDelegateEx() override;

    void setItemBgImage(QString path);
    void setItemNewAddImage(QString path);
    void SetErrorImage(QString path);
    const QImage* itemBgImage() const { return m_itemBg; }
    const QImage* newAddImage() const { return m_newAdd; }
    const QImage* errorImage() const { return m_error; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    void drawBottomLine(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QRect paintCover(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The editor's text for a shown name: cut before its last ".".
    static QString editableName(const QString& shown);

public slots:
    void commitAndCloseEditor();

private:
    void paintInfo(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    static void replaceImage(QImage*& slot, const QString& path);

    QImage* m_itemBg = nullptr;
    QImage* m_newAdd = nullptr;
    QImage* m_error = nullptr;
};
