#include "AppIdentity.h"

#include "CameraInfo.h"
#include "QConverterOperate.h"
#include "QCursorSelectDlg.h"
#include "QIconListModel.h"
#include "QAutoStopWgt.h"
#include "QGASender.h"
#include "QHistoryListWgtEx.h"
#include "QHistoryPlayControlWgt.h"
#include "QIAnyUtil.h"
#include "QProjectConfig.h"
#include "QVideoEditingDlg.h"
#include "QWatermarkDlgEx.h"
#include "QWatermarkPlayWidget.h"
#include "QZVMediaInterface.h"
#include "ZvLanguageType.h"
#include "VRSettings.h"
#include "ZVHelper.h"
#include "ZvProfileLookup.h"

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

    // Media file duration, output profile lookup and the old file's format
    // choice live above the libraries that call them.
    zvSetProfileLookupFuns(&zvProfileConverterInfo, &zvProfileAnalysisFormatInfo);
    zvSetFormatMigrationFun(&zvMigrateOldFormat);
    zvSetFileDurationFuns(&ZVHelper::GetFileDuration, &ZVHelper::getFileTime);

    // The cursor picker lists its images through the format pages' icon list model.
    QCursorSelectDlg::setModelFactory(&QIconListModel::create);

    // The watermark preview opens its file through the media interface, which
    // reads enciphered files too.
    QWatermarkPlayWidget::setOpenMediaStream(&QZVMediaInterface::createDecryptStream);

    // The history list's edit route opens the video editor above it.
    QHistoryListWgtEx::setEditDialogFactory([](QWidget* parent) -> QDialog* { return new QVideoEditingDlg(parent); });

    // Camera records travel through queued signals between threads.
    zvRegisterCameraMetaTypes();

    // The watermark dialog's tab clicks are usage events of the analytics layer above it.
    QWatermarkDlgEx::setUsageSender([](int event) {
        if (event == 11)
            QGASender::GASenderObject()->OnWatermarkTextClick();
        else if (event == 12)
            QGASender::GASenderObject()->OnWatermarkImageClick();
    });
    // The same for the auto-stop panel's two conditions and the history player's bar.
    QAutoStopWgt::setUsageSender([](int condition) {
        if (condition == 0)
            QGASender::GASenderObject()->OnAutostopConditionRecordlengthClick();
        else
            QGASender::GASenderObject()->OnAutostopConditionStoptimeClick();
    });
    QHistoryPlayControlWgt::setUsageSender([](int event) {
        if (event == 15)
            QGASender::GASenderObject()->OnHistoryTrimClick();
        else if (event == 16)
            QGASender::GASenderObject()->OnHistorySnapshotClick();
    });
}

} // namespace zvapp
