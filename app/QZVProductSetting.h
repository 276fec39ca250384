#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Addresses of the product's web pages and the update commands of the Help menu.
class QZVProductSetting
{
public:
    static QString getProductHelpUrl();
    static QString getProductHomeUrl();
    static void setProductLanguage(QString language);
    static QString productLanguage();

    static void checkForUpdate();
    static void setAutoCheckUpdate(bool enable);

    // Web pages open through this backend; an empty function restores the
    // default browser. Tests install their own so no browser starts.
    using OpenUrl = std::function<bool(const QUrl&)>;
    static void setOpenUrlBackend(OpenUrl backend);
    static bool openUrl(const QUrl& url);

private:
    static QString pageUrl(const QString& pageType);
};

// Drives the update layer's shared updater.
class QZVProjectPlatform
{
public:
    static void checkForUpdate();
    static void setAutoCheckUpdate(bool enable);
};
