/*
 * Builds the addresses of the product pages, opens them, and runs update checks whose outcome is
 * shown in a message box. Page requests combine a redirect template with the page type and the
 * current language and go to the installed backend or the desktop's browser. Update commands pass
 * through QZVProjectPlatform to the shared updater, whose finished signal leads to report.
 * Language and backend are plain statics without a lock.
 */
#include "QZVProductSetting.h"

#include "QZVMessageBox.h"
#include "ZvUpdater.h"

#include <QApplication>
#include <QDesktopServices>
#include <QPointer>

namespace {
// The product web service; a placeholder host that never resolves.
const char* const kRedirectService = "https://www.zenvora.invalid/api/product/redirect?pid=%1&page_type=%2";
const char* const kPageProductId = "360";
QString s_language = "en";
QZVProductSetting::OpenUrl s_openUrl;

// Reports the outcome of a check. Checks the user started always answer;
// the quiet check at start speaks only when there is something new.
void report(const ZvUpdater::Result& r)
{
    QString text;
    // A new outcome needs its own case here, or the box would show an empty text.
    switch (r.outcome) {
    case ZvUpdater::NoFeed:
        text = QObject::tr("No update feed is configured, so updates cannot be checked.");
        break;
    case ZvUpdater::UpToDate:
        text = QObject::tr("Zenvora Screen Recorder is up to date (version %1).")
                   .arg(ZvUpdater::sharedUpdater()->installedVersion());
        break;
    case ZvUpdater::NewerAvailable:
        // Both versions go into one arg call, so a percent sequence inside the first is not
        // replaced by the second.
        text = QObject::tr("A newer version %1 is available (installed: %2).")
                   .arg(r.latestVersion, ZvUpdater::sharedUpdater()->installedVersion());
        break;
    case ZvUpdater::Failed:
        text = QObject::tr("The update check failed: %1").arg(r.error);
        break;
    }
    if (!r.userInitiated && r.outcome != ZvUpdater::NewerAvailable)
        return;
    QZVMessageBox::ShowMessage(QApplication::activeWindow(), text, QObject::tr("Check for Updates"),
                               QZVMessageBox::NoIcon,
                               QZVMessageBox::OkButton | QZVMessageBox::FirstButtonAccent);
}

void connectReporter()
{
    // Guards against a second connection, which would show each result twice. The pointer clears
    // itself when the updater is destroyed, so a new updater gets connected again.
    static QPointer<ZvUpdater> connected;
    ZvUpdater* updater = ZvUpdater::sharedUpdater();
    if (connected == updater)
        return;
    connected = updater;
    // Queued, so the box opens from the event loop and not inside the updater's emit.
    QObject::connect(updater, &ZvUpdater::finished, updater, &report, Qt::QueuedConnection);
}
} // namespace

QString QZVProductSetting::pageUrl(const QString& pageType)
{
    // For "help" and the default language the query ends in page_type=help&lang=en.
    return QString(kRedirectService).arg(kPageProductId, pageType) + QString("&lang=%1").arg(s_language);
}

QString QZVProductSetting::getProductHelpUrl()
{
    return pageUrl("help");
}

QString QZVProductSetting::getProductHomeUrl()
{
    return pageUrl("home");
}

void QZVProductSetting::setProductLanguage(QString language)
{
    s_language = language;
}

QString QZVProductSetting::productLanguage()
{
    return s_language;
}

void QZVProductSetting::checkForUpdate()
{
    QZVProjectPlatform::checkForUpdate();
}

void QZVProductSetting::setAutoCheckUpdate(bool enable)
{
    QZVProjectPlatform::setAutoCheckUpdate(enable);
}

void QZVProductSetting::setOpenUrlBackend(OpenUrl backend)
{
    s_openUrl = std::move(backend);
}

bool QZVProductSetting::openUrl(const QUrl& url)
{
    // The result tells whether the request was accepted, not whether the page loaded.
    if (s_openUrl)
        return s_openUrl(url);
    return QDesktopServices::openUrl(url);
}

void QZVProjectPlatform::checkForUpdate()
{
    // Connected first, so that no result of this check is missed.
    connectReporter();
    ZvUpdater::sharedUpdater()->checkForUpdates();
}

void QZVProjectPlatform::setAutoCheckUpdate(bool enable)
{
    connectReporter();
    ZvUpdater::sharedUpdater()->setAutomaticallyChecksForUpdates(enable);
}
