/*
 * Manages one image button on a combo face: replace creates it, place positions it, and
 * keepTextClear widens the face's right text margin to match. place has to run before
 * keepTextClear, which reads the button's position.
 */
#include "ZvComboDropButton.h"

#include "QZVBaseButton.h"
#include "QZVBaseRectImageDraw.h"

#include <QFile>
#include <QMargins>
#include <QWidget>

void ZvComboDropButton::destroy()
{
    delete m_button;
    m_button = nullptr;
}

QZVBaseButton* ZvComboDropButton::replace(QWidget* combo, const QString& path)
{
    destroy();
    if (!QFile::exists(path))
        return nullptr;
    m_button = new QZVBaseButton(combo);
    m_button->setButtonImage(path, true);
    return m_button;
}

void ZvComboDropButton::setMargins(int left, int top, int right, int bottom)
{
    m_left = qint16(left);
    m_top = qint16(top);
    m_right = qint16(right);
    m_bottom = qint16(bottom);
}

void ZvComboDropButton::place(const QWidget* combo)
{
    if (!m_button)
        return;
    // A non-negative result is stored and reused, so later resizes keep this x until setMargins is
    // called again. A width of 200, a 20 wide button and a right margin of 2 give 178.
    int x = m_left;
    if (x < 0) {
        x = combo->width() - m_button->width() - m_right;
        m_left = qint16(x);
    }
    int y = m_top;
    if (y < 0) {
        y = (combo->height() - m_button->height() - m_bottom) / 2;
        m_top = qint16(y);
    }
    // The rectangle's corners are inclusive, hence the - 1: width 100 with right margin 2 ends at
    // pixel 97.
    if (m_keepSize)
        m_button->move(x, y);
    else
        m_button->setGeometry(
            QRect(QPoint(x, y), QPoint(combo->width() - 1 - m_right, combo->height() - 1 - m_bottom)));
}

void ZvComboDropButton::keepTextClear(const QWidget* combo, QZVBaseRectImageDraw* face) const
{
    if (!m_button || m_button->x() <= combo->width() / 2)
        return;
    const QMargins m = face->drawTextMargins();
    // The margin only grows: a button at 178 of 200 needs 22 pixels, and a larger margin stays.
    if (m.right() < combo->width() - m_button->x())
        face->setDrawTextMargins(m.left(), m.top(), combo->width() - m_button->x(), m.bottom());
}
