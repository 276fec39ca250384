#pragma once

#include "QZVBaseButton.h"

#include <QColor>
#include <QImage>
#include <QRect>

#include <string>

class QPixmap;

// The kit's state-image button with two optional overlays: a tag picture
// fitted into a rectangle over a solid background, and a colour swatch.
class QZVButtonExtend : public QZVBaseButton
{
    Q_OBJECT
public:
    explicit QZVButtonExtend(QWidget* parent = nullptr);
    ~QZVButtonExtend() override;

    // Encoded image bytes; false (picture hidden, kept) when they do not decode.
    bool setTagImg(QRect rect, std::string bytes);
    // True for any non-empty path, even one that does not load.
    bool setTagImg(QRect rect, QString path);
    bool setTagImg(QRect rect, QImage image);
    void setBackgroundColor(QColor color);
    void setIconColor(QColor color);
    void setIconColorRect(QRect rect);

    bool hasTag() const { return m_bHasTag; }
    // Where the tag picture is drawn, keeping its aspect inside the rectangle.
    static QRect fitRect(const QSize& picture, const QRect& rect);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void takePixmap(const QRect& rect, const QPixmap& pixmap);

    bool m_bHasTag = false;
    QPixmap* m_pTagPixmap = nullptr;
    QRect m_rtTag;
    QColor m_colorBackground = QColor(255, 0, 0);
    QColor m_colorIcon = QColor(0, 0, 0);
    QRect m_rtIconColor;
};
