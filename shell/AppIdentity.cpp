#include "AppIdentity.h"

#include "KXLogFile.h"
#include "QProjectSetting.h"
#include "QZVProjectSetting.h"
#include "QProjectConfig.h"

#include <QCoreApplication>

namespace zvapp {

void setupIdentity()
{
    QCoreApplication::setOrganizationName("Zenvora");
    QCoreApplication::setApplicationName("Zenvora Screen Recorder");
    QProjectConfig* cfg = QProjectConfig::getProjectConfig();
    cfg->setCompanyName("Zenvora");
    cfg->setProjectName("Zenvora Screen Recorder");
    cfg->setProjectShortName("ZSR");
    cfg->setProjectVersionName("");
}

bool openLog()
{
    KXLogEnable(true);
    const QByteArray folder = QZVProjectPath::getLogFilePath().toUtf8();
    QZVProjectSetting::setLogFilePath(QZVProjectPath::getLogFilePath() + "/log.txt");
    return KXLogInit(folder.constData(), "log.txt");
}

void loadSettings()
{
    auto* config = new QProjectSetting();
    config->loadAppPath();
    QZVProjectSetting::projectInstance()->setProDataConfig(config);
}

} // namespace zvapp
