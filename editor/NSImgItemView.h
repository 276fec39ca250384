#pragma once

#include "NSImgPiece.h"

#include <QImage>
#include <QWidget>

// The dashed frame of one overlay item with eight 6 x 6 handles and an
// optional 16 x 16 middle handle, all cut from one handle image.
class NSImgItemView : public QWidget
{
    Q_OBJECT
public:
    explicit NSImgItemView(QWidget* parent = nullptr);

    void setItemImage(const QString& path);
    void setImage(const QImage& image);
    // Both take effect at the next repaint.
    void showBorderImg(bool show);
    void showMidImg(bool show);

    const QImage& image() const { return m_image; }
    bool isBorderShown() const { return m_bShowBorder; }

    // The handle pieces of a view of `bounds` from an image of `imageSize`.
    static QVector<NSImgPiece> handlePieces(QSizeF bounds, QSizeF imageSize, bool showMid);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    bool m_bShowBorder = true;
    bool m_bShowMid = true;
};
