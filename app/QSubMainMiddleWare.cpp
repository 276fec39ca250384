/*
 * Applies a main program's record to a sub-program: the record is stored, the sub-program's own
 * hook runs, then log, language, log switch, resets and title follow in that order.
 */
#include "QSubMainMiddleWare.h"

#include "KXLogFile.h"
#include "QProjectConfig.h"
#include "QZVProjectSetting.h"

void QSubMainMiddleWare::outputLog(bool enable)
{
    KXLogEnable(enable);
}

void QSubMainMiddleWare::languageChange(QString language)
{
    const LanguageInfo info =
        QZVProjectSetting::GetLanguageFile(QZVProjectPath::getResourcePath("/Language/Language.xml"), language);
    QZVProjectSetting::setLanguageType(info.type);
}

void QSubMainMiddleWare::mainInfoChange(QMainProgramInfo info)
{
    m_mainInfo = info;
    if (!info.strSubProjectTitle.isEmpty())
        QZVProjectPath::setFixProjectName(info.strSubProjectTitle);
    mainInfoInitSubProject();
    // Comes after the hook above, which may still fill the m_subInfo fields read here.
    QZVEmployer::InitLogInfo(m_subInfo.strCompanyName, info.strDefProjectName, m_subInfo.strProgramTitle,
                             m_subInfo.strShortName, m_subInfo.strVersion);
    languageChange(info.strLanguage);
    // Has to follow InitLogInfo, which switches logging on to write its header lines.
    outputLog(info.bShowLogs);
    if (info.bResetOutPath)
        resetAllOutpath();
    if (info.bResetWarning)
        resetAllWarning();
    if (!info.strSubProjectTitle.isEmpty())
        setSubProjectTitle(info.strSubProjectTitle);
}
