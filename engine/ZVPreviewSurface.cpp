/*
 * Unties a preview surface from its managers by telling each one to forget it.
 */
#include "ZVPreviewSurface.h"

#include "ZVPlayerManager.h"

ZVPreviewSurface::ZVPreviewSurface(QWidget* parent)
    : QWidget(parent)
{
}

ZVPreviewSurface::~ZVPreviewSurface()
{
    detachFromManagers();
}

void ZVPreviewSurface::detachFromManagers()
{
    // Works on a copy, so the loop stays valid even if m_managers changes during it; a repeated
    // call finds an empty list.
    const QList<ZVPlayerManager*> managers = m_managers;
    m_managers.clear();
    for (ZVPlayerManager* manager : managers)
        manager->forgetSurface(this);
}

#include "moc_ZVPreviewSurface.cpp"
