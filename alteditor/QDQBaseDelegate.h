#pragma once
// The look and the painting of the framework's file list: every row one
// rounded band across the columns, a cover column showing conversion progress
// and failure, and in-place renaming of a row's title.

#include "QZVControlStyleDelegate.h"

#include <QColor>
#include <QImage>
#include <QMargins>
#include <QRect>
#include <QString>

class QDQDelegateInfo
{
public:
    int nCoverColumn = -1;   // painted as the cover; -1 none
    int nLastColumn = -1;    // painted with the band's right end
    int nNameColumn = -1;    // title editable in place
    int nBandRadius = 0;
    int nCoverRadius = 0;
    int nSpare = 0;
    QColor cellColor = Qt::white;          // cells; band and mask states normal and disabled
    QColor hoverColor = Qt::white;         // band and mask state hover
    QColor progressColor = Qt::white;      // the done part of the progress overlay
    QColor progressTextColor = Qt::white;
    QColor progressShade = QColor(46, 46, 46, 128);
    QColor lineColor = Qt::white;
    QColor lineColorSelected = Qt::white;
    QColor lineColorHover = Qt::white;
    QColor failShade = Qt::transparent;
    QMargins bandMargins {0, 0, 0, 0};     // left, top, right used
    QMargins coverMargins {5, 5, 5, 5};
    QMargins lineMarginsNormal {0, 0, 0, 0};   // left, right insets; bottom = line height
    QMargins lineMarginsHover {0, 0, 0, 0};
    QMargins lineMarginsSelected {0, 0, 0, 0};
    QRect editorRect;                      // rename editor position relative to the cell
    double dEditorWidthShare = 0.0;
    int nEditorMinWidth = 0;
    QString strDefaultCover;
    QString strBandImage;                  // optional four-state band image
    QString strCoverMaskImage;             // optional four-state cover mask
    int nCoverDrawMode = 0;                // 0 stretch, 1 fit on black, 2 fill by cropping
};

class QDQBaseDelegate : public QZVControlStyleDelegate
{
    Q_OBJECT
public:
    explicit QDQBaseDelegate(QObject* parent = nullptr);
    ~QDQBaseDelegate() override;

    // Takes the look and builds the band and mask images (from their files or generated).
    void setRoundDelegateInfo(QDQDelegateInfo& info);
    QDQDelegateInfo getRoundDelegateInfo() const { return m_info; }
    void setEditNameEnable(bool enable) { m_rename = enable; }
    // Four states side by side (normal, hover, selected, disabled), double resolution.
    QImage createRoundImage(bool cover) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    bool editorControlEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                            const QModelIndex& index) override;

    virtual void paintCover(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // Returns the band rectangle; a null rectangle for an invalid index.
    virtual QRect paintItemBg(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    virtual void paintProgress(QPainter* painter, const QModelIndex& index, const QRect& rect) const;
    virtual void paintFailBg(QPainter* painter, const QModelIndex& index, const QRect& rect) const;
    virtual QImage getCurImageBg(const QStyleOptionViewItem& option, const QModelIndex& index, bool cover) const;
    virtual QColor getCurTextCol(const QStyleOptionViewItem& option, const QModelIndex& index) const;

signals:
    void adjustStyleBtnPos(QModelIndex index);

private:
    // 0 normal, 1 hover, 2 selected.
    int cellState(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    QDQDelegateInfo m_info;
    QImage m_bandImage;
    QImage m_maskImage;
    bool m_rename = true;
};
