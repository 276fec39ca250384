#pragma once

#include "QZVEmployer.h"

#include <QString>

// Lets a window or dialog act as a sub-program of a main program: it keeps
// both program records and applies a main-program record to the window.
class QSubMainMiddleWare
{
public:
    QSubMainMiddleWare() {}
    virtual ~QSubMainMiddleWare() {}

    virtual void retranslateUi() = 0;
    virtual void resetAllWarning() = 0;
    virtual void resetAllOutpath() = 0;
    virtual void mainInfoInitSubProject() = 0;
    virtual void setSubProjectTitle(QString title) = 0;
    virtual void outputLog(bool enable);
    virtual void languageChange(QString language);

    void mainInfoChange(QMainProgramInfo info);
    bool setLanguge(QString) { return true; }
    QMainProgramInfo getCurMainInfo() { return m_mainInfo; }
    QSubProgramInfo getCurSubInfo() const { return m_subInfo; }
    void setCurSubInfo(const QSubProgramInfo& info) { m_subInfo = info; }

protected:
    QSubProgramInfo m_subInfo;
    QMainProgramInfo m_mainInfo;
};
