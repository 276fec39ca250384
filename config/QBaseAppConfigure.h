#pragma once

#include "CBaseSetting.h"

#include <QString>

// An application configuration: one XML file and the bindings of its fields.
class QBaseAppConfigure
{
public:
    QBaseAppConfigure() = default;
    virtual ~QBaseAppConfigure() = default;
    QBaseAppConfigure(const QBaseAppConfigure&) = delete;
    QBaseAppConfigure& operator=(const QBaseAppConfigure&) = delete;

    virtual bool loadValues() = 0;
    virtual bool saveValues() = 0;
    virtual void InitValues() = 0;
    virtual void BindValues() = 0;

    QString configPath() const { return m_strPath; }
    CBaseSetting* setting() { return &m_setting; }

protected:
    QString m_strPath;
    CBaseSetting m_setting;
};

// The configuration every application of the kit shares: the "COMMON" keys of
// ProjectDatas.xml. Subclasses add their own keys after calling these hooks.
class QBaseCommonAppConfigure : public QBaseAppConfigure
{
public:
    QBaseCommonAppConfigure() = default;

    bool loadValues() override;
    bool saveValues() override;
    void InitValues() override;
    void BindValues() override;
    virtual bool setAppPath(const QString& path);
    virtual bool loadAppPath();

    QString m_strDefaultOpenPath;
    QString m_strDisplayLanguage;
    bool m_bPopCloseMessage = true;
    bool m_bAutoUpdate = true;
    bool m_bAutoCloseMin = true;
    bool m_bShowLogs = false;
};
