#pragma once

// Reads text back from a rendered control: where its ink lies and whether it
// is the whole text, in a colour apart from what is behind it.

#include <gtest/gtest.h>

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

namespace zvtest {

// The columns holding pixels far from the area's commonest colour.
struct Ink
{
    int left = -1;
    int right = -1;
    QColor background;
    QColor text; // the pixel furthest from the background
    int width() const { return left < 0 ? 0 : right - left + 1; }
};

inline int distance(QRgb a, QRgb b)
{
    return qMax(qMax(qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b))), qAbs(qBlue(a) - qBlue(b)));
}

inline Ink inkIn(const QImage& picture, const QRect& area)
{
    const QImage img = picture.convertToFormat(QImage::Format_RGB32);
    const QRect r = area & img.rect();
    QHash<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[img.pixel(x, y)];
    Ink ink;
    QRgb bg = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most)
            most = it.value(), bg = it.key();
    ink.background = QColor(bg);
    int furthest = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const int far = distance(img.pixel(x, y), bg);
            if (far > furthest)
                furthest = far, ink.text = QColor(img.pixel(x, y));
            if (far >= 96) {
                if (ink.left < 0 || x < ink.left)
                    ink.left = x;
                ink.right = qMax(ink.right, x);
            }
        }
    return ink;
}

// How wide the whole text's ink is in this font and these colours.
inline int wholeTextInk(const QString& text, const QFont& font, const QColor& pen, const QColor& background)
{
    const QFontMetrics fm(font);
    QImage img(fm.horizontalAdvance(text) + 20, fm.height() + 4, QImage::Format_RGB32);
    img.fill(background);
    QPainter p(&img);
    p.setFont(font);
    p.setPen(pen);
    p.drawText(QRect(10, 2, img.width() - 20, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
    p.end();
    return inkIn(img, img.rect()).width();
}

// The text drawn in `area` of `picture` is the whole text, in a colour far from its background.
inline void expectWholeText(const QImage& picture, const QRect& area, const QString& text, const QFont& font,
                     const char* what)
{
    const Ink ink = inkIn(picture, area);
    const int whole = wholeTextInk(text, font, ink.text, ink.background);
    EXPECT_GT(ink.width(), 0) << what << " \"" << text.toStdString() << "\": no text apart from the background "
                              << ink.background.name().toStdString();
    EXPECT_NEAR(ink.width(), whole, 1) << what << " \"" << text.toStdString() << "\" drawn cut short";
}

} // namespace zvtest
