/*
 * Ties the shared settings fields to the "COMMON" section of one XML file. A path has to be set
 * first, through setAppPath or loadAppPath; loadValues then sets defaults, binds the fields and
 * reads the file, and saveValues writes the bound fields back to the same path.
 */
#include "QBaseAppConfigure.h"

#include "KXLogFile.h"
#include "QProjectConfig.h"

bool QBaseCommonAppConfigure::loadValues()
{
    // Defaults come first because loading leaves a field alone when its key is missing.
    InitValues();
    BindValues();
    return m_setting.Load(m_strPath);
}

bool QBaseCommonAppConfigure::saveValues()
{
    const bool saved = m_setting.Save(m_strPath);
    if (!saved)
        KXLog("[UI] Error: could not save the settings to \"%s\"", m_strPath.toUtf8().constData());
    return saved;
}

void QBaseCommonAppConfigure::InitValues()
{
    m_strDefaultOpenPath = "";
    m_strDisplayLanguage = "";
    m_bPopCloseMessage = true;
    m_bAutoUpdate = true;
    m_bAutoCloseMin = true;
    m_bShowLogs = false;
}

void QBaseCommonAppConfigure::BindValues()
{
    m_setting.Bind("COMMON", "sc_display_language", SETTING_VAL_STRING, &m_strDisplayLanguage);
    m_setting.Bind("COMMON", "sc_default_open_path", SETTING_VAL_STRING, &m_strDefaultOpenPath);
    m_setting.Bind("COMMON", "bc_pop_close_message", SETTING_VAL_BOOL, &m_bPopCloseMessage);
    m_setting.Bind("COMMON", "bc_auto_update", SETTING_VAL_BOOL, &m_bAutoUpdate);
    m_setting.Bind("COMMON", "bc_auto_close_min", SETTING_VAL_BOOL, &m_bAutoCloseMin);
    m_setting.Bind("COMMON", "bc_show_logs", SETTING_VAL_BOOL, &m_bShowLogs);
}

bool QBaseCommonAppConfigure::setAppPath(const QString& path)
{
    m_strPath = path;
    QZVProjectPath::formatPath(m_strPath);
    // Fills only fields that are already bound; before BindValues it merely tells whether the file
    // parses.
    return m_setting.Load(m_strPath);
}

bool QBaseCommonAppConfigure::loadAppPath()
{
    m_strPath = QZVProjectPath::getAppDataPath(QString(), QString()) + "/ProjectDatas.xml";
    QZVProjectPath::formatPath(m_strPath);
    return m_setting.Load(m_strPath);
}
