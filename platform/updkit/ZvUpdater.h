#pragma once

#include <QObject>
#include <QString>

#include <functional>

// The application's update framework. It never downloads or runs anything:
// a check fetches one version text from the feed URL over HTTPS and compares
// it with the installed version.
//
// The feed URL is a setting and empty by default; without one a check only
// reports that no feed is configured.
class ZvUpdater : public QObject
{
    Q_OBJECT
public:
    enum Outcome { NoFeed, UpToDate, NewerAvailable, Failed };

    struct Result
    {
        Outcome outcome = NoFeed;
        QString latestVersion; // the feed's version text (NewerAvailable, UpToDate)
        QString error;         // Failed only
        bool userInitiated = false;
    };

    // Fetches url and calls done(ok, body, error) once, on the GUI thread.
    using Fetch = std::function<void(const QString& url, std::function<void(bool, QByteArray, QString)> done)>;
    // Stores the automatic-check switch wherever the application keeps its settings.
    using SwitchStore = std::function<void(bool)>;

    static ZvUpdater* sharedUpdater();
    static void releaseSharedUpdater();

    void setInstalledVersion(const QString& version) { m_installed = version; }
    QString installedVersion() const { return m_installed; }
    void setFeedURL(const QString& url) { m_feedUrl = url.trimmed(); }
    QString feedURL() const { return m_feedUrl; }

    bool automaticallyChecksForUpdates() const { return m_auto; }
    void setAutomaticallyChecksForUpdates(bool on);
    void setSwitchStore(SwitchStore store) { m_store = std::move(store); }

    // An empty function restores the HTTPS fetch over Qt Network.
    void setFetchBackend(Fetch fetch);

    // A check the user asked for; `finished` is always emitted once.
    void checkForUpdates();
    // The one quiet check at start: only when switched on and a feed is set.
    // Returns whether a check was started.
    bool checkAtStart();

    // Compares dotted version texts numerically ("2.10" > "2.9"); missing parts
    // count as 0. -1, 0 or 1.
    static int compareVersions(const QString& a, const QString& b);
    // The version in a feed body: the first non-empty line, trimmed; empty
    // when it is not a dotted version of digits.
    static QString parseFeedVersion(const QByteArray& body);

signals:
    void finished(const ZvUpdater::Result& result);

private:
    explicit ZvUpdater(QObject* parent = nullptr);
    void startCheck(bool user);

    QString m_installed;
    QString m_feedUrl;
    bool m_auto = true;
    bool m_busy = false;
    SwitchStore m_store;
    Fetch m_fetch;
    static ZvUpdater* s_shared;
};

Q_DECLARE_METATYPE(ZvUpdater::Result)
