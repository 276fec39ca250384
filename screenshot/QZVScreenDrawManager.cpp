/*
 * Fills and serves the table that maps cursor roles to cursors, and ties its lifetime to the
 * manager. Hosts may replace single roles until InitCursor restores the defaults.
 */
#include "QZVScreenDrawManager.h"

#include <QPixmap>

QZVScreenDrawCursors::QZVScreenDrawCursors()
{
    InitCursor();
}

void QZVScreenDrawCursors::InitCursor()
{
    m_cursors.clear();
    m_cursors.insert(NormalCursor, QCursor(Qt::ArrowCursor));
    m_cursors.insert(DrawCursor, QCursor(Qt::CrossCursor));
    m_cursors.insert(SizeVerCursor, QCursor(Qt::SizeVerCursor));
    m_cursors.insert(SizeHorCursor, QCursor(Qt::SizeHorCursor));
    m_cursors.insert(SizeBDiagCursor, QCursor(Qt::SizeBDiagCursor));
    m_cursors.insert(SizeFDiagCursor, QCursor(Qt::SizeFDiagCursor));
    m_cursors.insert(MoveCursor, QCursor(Qt::SizeAllCursor));
    m_cursors.insert(ForbiddenCursor, QCursor(Qt::ForbiddenCursor));
    m_cursors.insert(GrabCursor, QCursor(Qt::OpenHandCursor));
    m_cursors.insert(PointCursor, QCursor(Qt::PointingHandCursor));
}

QCursor QZVScreenDrawCursors::getCursor(CursorShape shape) const
{
    return m_cursors.value(shape, QCursor());
}

void QZVScreenDrawCursors::setCursor(CursorShape shape, const QCursor& cursor)
{
    m_cursors.insert(shape, cursor);
}

void QZVScreenDrawCursors::setCursor(CursorShape shape, const QString& path)
{
    const QPixmap pixmap(path);
    // Checked before the insert, so a bad path cannot replace a working cursor.
    if (pixmap.isNull())
        return;
    // Negative hot spot values make Qt use the pixmap's centre, for example (16, 16) for a 32 by
    // 32 image.
    m_cursors.insert(shape, QCursor(pixmap, -1, -1));
}

QZVScreenDrawManager::QZVScreenDrawManager()
    : m_cursors(new QZVScreenDrawCursors)
{
}

QZVScreenDrawManager::~QZVScreenDrawManager()
{
    // The manager is the sole owner; its deleted copy operations prevent a second delete.
    delete m_cursors;
}
