#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

// Draws the pointer's image onto a recording's picture. A picture still
// shared with another holder (the screen grabber keeps its copy of the screen
// in it) is drawn on in place, and restore() puts back what the pointer
// covered once the picture has been pushed: a small image does not cost a
// copy of the whole picture.
class QPointerOverlay
{
public:
    ~QPointerOverlay() { restore(); }

    void draw(QImage* picture, const QImage& cursor, QPoint at, QPoint hotSpot);
    // Puts the covered pixels back; nothing when the last draw was not in place.
    void restore();

private:
    QImage m_under;
    QRect m_rect;
    QImage m_target;
};
