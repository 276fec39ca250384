#include "AppIdentity.h"

#include "QConverterOperate.h"
#include "QProjectConfig.h"
#include "ZvLanguageType.h"

#include <QCoreApplication>

namespace zvapp {

void setupIdentity()
{
    QCoreApplication::setOrganizationName("Zenvora");
    QCoreApplication::setApplicationName("Zenvora Screen Recorder");
    QProjectConfig* cfg = QProjectConfig::getProjectConfig();
    cfg->setCompanyName("Zenvora");
    cfg->setProjectName("Zenvora Screen Recorder");
    cfg->setProjectShortName("Screen Recorder");
    cfg->setProjectVersionName("");
}

void installSettableFunctions()
{
    // The move-or-delete question widens its buttons for some languages.
    zvSetLanguageTypeFun(&QConverterOperate::getLanguageType);

    // The application utilities' duration, profile-lookup and old-format
    // functions are installed here as well once that library exists.
}

} // namespace zvapp
