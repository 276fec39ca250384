#pragma once

#include <QColor>
#include <QImage>
#include <QMargins>
#include <QModelIndex>
#include <QRect>
#include <QStyleOptionViewItem>

class QPainter;

// How rounded items and their images are drawn.
class QZVDrawViewRoundedInfo
{
public:
    QZVDrawViewRoundedInfo() = default;

    int radius = 0;
    QColor color = QColor(0, 0, 0, 255);
    bool itemMask = true;
    int imageRadius = 0;
    bool imageMask = true;

    // A w×h image of a rounded rectangle: outline with penColor (when
    // penWidth > 0), inside in fillColor, the corners outside the shape in
    // cornerColor (without a pen) or cleared.
    static QImage createFrameImage(QRect rect, int radius, int penWidth, QColor penColor, QColor cornerColor,
                                   QColor fillColor, bool clearCorners);
};

// The settings of one drawViewImage call.
class ImageDrawInfo
{
public:
    ImageDrawInfo() = default;

    QColor backgroundColor = QColor(0, 0, 0, 255);
    bool fillWhenEmpty = false;
    QColor cornerColor = QColor(Qt::transparent);
    int radius = 0;
    bool useMask = false;
    QColor overlayColor = QColor(Qt::transparent);
};

// The painting mix-in of the kit's item delegates: colours, frames, item
// images and rounded items, with overridable steps and queries.
class QZVViewDrawDelegate
{
public:
    enum drawPhotoType
    {
        PhotoActualSize = 0,
        PhotoStretch = 1,
        PhotoFit = 2,
        PhotoCrop = 3,
    };

    QZVViewDrawDelegate();
    virtual ~QZVViewDrawDelegate();
    QZVViewDrawDelegate(const QZVViewDrawDelegate&) = delete;
    QZVViewDrawDelegate& operator=(const QZVViewDrawDelegate&) = delete;

    virtual void setViewBgColor(QColor color);
    virtual QColor getViewBgColor() const;
    virtual void setSelectedBackgroundColor(QColor color);
    virtual QColor getSelectedBackgroundColor() const;
    virtual void setSelectedTextColor(QColor color);
    virtual QColor getSelectedTextColor() const;
    virtual void setFrameWidth(int width);
    virtual int getFrameWidth() const;
    virtual void setFrameMargins(int left, int top, int right, int bottom);
    virtual QMargins getFrameMargins() const;
    virtual void setFrameColor(QColor color);
    virtual QColor getFrameColor() const;
    virtual void setHoverFrameWidth(int width);
    virtual int getHoverFrameWidth() const;
    virtual void setHoverFrameColor(QColor color);
    virtual QColor getHoverFrameColor() const;
    virtual void setImageDrawType(drawPhotoType type);
    virtual drawPhotoType getImageDrawType() const;
    virtual void setImageBgColor(QColor color);
    virtual QColor getImageBgColor() const;
    virtual void setImageBgShow(bool show);
    virtual bool getImageBgIsShow() const;
    virtual void setDrawRoundedInfo(QZVDrawViewRoundedInfo info);
    virtual QZVDrawViewRoundedInfo getDrawRoundedInfo() const;
    virtual void DrawBackground(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    virtual void drawItemRounded(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    virtual void DrawItemFrame(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    virtual QImage getDrawImage(const QModelIndex& index) const;
    virtual QRect getImgDrawRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    virtual QColor getImageBgColorForIndex(const QModelIndex& index) const;
    virtual QColor getImageFgColorForIndex(const QModelIndex& index) const;
    virtual QColor currtItemBgColor(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    virtual QColor itemBgColor(const QModelIndex& index) const;
    virtual bool isHoverItem(const QModelIndex& index) const;
    virtual QRect itemBgRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    virtual QRect itemFrameRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    void setImageMargins(int left, int top, int right, int bottom);
    void setImageMargins(const QMargins& margins);
    QMargins ImageMargins() const;

    // Draws image into rect by type, with the background, overlay and corners
    // of info. The image gets device pixel ratio 2.
    static void drawViewImage(QPainter* painter, QImage* image, QRect rect, drawPhotoType type, ImageDrawInfo* info);

    // The mask image of rounded corners for a logical radius r, ready to be
    // drawn as a nine-grid.
    static QImage roundedMask(int r, int penWidth, QColor penColor, QColor cornerColor, QColor fillColor,
                              bool clearCorners);

private:
    struct Private;
    Private* d;
};
