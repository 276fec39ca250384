/*
 * Builds the folder paths of the editor's resources and forwards a few desktop and text calls. The
 * editor's folder getters share folderOf(), whose result changes once setCustomResPath() has been
 * called, so that call belongs before the first use of a folder.
 */
#include "VECommonClass.h"

#include "QProjectConfig.h"
#include "QUiAnyUtiliy.h"
#include "QUiCommonInterface.h"
#include "VEHelper.h"

#include <QWidget>

bool VECommonClass::m_bCustomSet = false;
QString VECommonClass::m_customResPath;
QString VECommonClass::s_resourcePath;

QString VECommonClass::getResourcePath()
{
    if (s_resourcePath.isEmpty()) {
        s_resourcePath = QZVProjectPath::getResourcePath();
        s_resourcePath.replace('\\', '/');
    }
    return s_resourcePath;
}

void VECommonClass::setCustomResPath(QString name)
{
    m_customResPath = name;
    m_bCustomSet = true;
}

// The name brings its own leading slash: after setCustomResPath("Skin"), "/VideoFrames" gives the
// resource folder followed by "/Skin/VideoFrames".
QString VECommonClass::folderOf(const char* name)
{
    if (m_bCustomSet)
        return getResourcePath() + "/" + m_customResPath + name;
    return QZVProjectPath::getResourcePath(QString()) + name;
}

QString VECommonClass::getCustomResPath() { return folderOf("/VEditSource"); }
QString VECommonClass::getVideoEffectsPath() { return folderOf("/VideoEffects"); }
QString VECommonClass::getVideoFramesPath() { return folderOf("/VideoFrames"); }
QString VECommonClass::getAudioEffectsPath() { return folderOf("/AudioEffects"); }

void VECommonClass::setOpenFinder(QString path)
{
    path.replace("//", "/");
    path.replace('\\', '/');
    QZVCommonPlatfromApi::showFileInFolder(path.toUtf8().toStdString());
}

void VECommonClass::setWindowTopHint(void* widget)
{
    // The pointer must have been a QWidget pointer when it became void, as static_cast cannot
    // check it.
    QWidget* w = static_cast<QWidget*>(widget);
    // internalWinId() only looks, whereas winId() would create the native window.
    if (!w || !w->window()->internalWinId())
        return;
    QUiCommonInterface::setWindowTopHint(*w, true);
}

zvtext::Utf32Buffer VECommonClass::ConvertCharToUtft32(const char* text)
{
    return VEHelper::ConvertCharToUtft32(text);
}
