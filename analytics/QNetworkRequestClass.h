#pragma once

#include <QObject>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <functional>

// Blocking HTTP requests of the application over libcurl. Every call uses its
// own handle, so any thread may call them. A failure, an HTTP status of 400 or
// above and an empty body all give an empty string.
class QNetworkRequestClass
{
public:
    struct feedbackInfo
    {
        QString url;
        QString pid;
        QString did;
        QString version;
        QString feedback_type;
        QString type_key;
        QString content;
        QString email;
        QString sign;
        QStringList images;
    };

    virtual ~QNetworkRequestClass();

    static QString GetHttp(QString url);
    static QString GetHttp(QString url, QStringList headers, bool* cancel);
    static QString PostHttp(QString url, QStringList headers);
    static QString PostHttpGa(QString url, QString json);
    static QString PostFeedback(feedbackInfo& info);

    static void setupHttp();
    static void cleanupHttp();

    // One network check: by default pings the configured host; with no host
    // configured it reports no network without running anything.
    static bool hasNetwork();

    // The check is a replaceable backend so tests never reach outside hosts.
    // It is given a flag that asks it to give up early (may be null).
    using NetworkCheck = std::function<bool(const std::atomic<bool>* cancel)>;
    static void setNetworkCheck(NetworkCheck check); // an empty function restores the default
    static void setNetworkCheckHost(const QString& host);
    static QString networkCheckHost();
    static bool runNetworkCheck(const std::atomic<bool>* cancel);

    // Runs `program -c 2 -W 1 host` (no shell) and looks for "ttl=" in any case
    // in its output. The child is killed when the time limit passes or the
    // cancel flag is raised.
    static bool pingCheck(const QString& program, const QString& host, int timeoutMs,
                          const std::atomic<bool>* cancel);
};

// Runs the network check over and over on its own thread and reports each result.
class QNetworkDetect : public QThread
{
    Q_OBJECT
public:
    explicit QNetworkDetect(QObject* parent = nullptr);
    ~QNetworkDetect() override;

    void setInterval(int ms) { m_intervalMs = ms; }

signals:
    void sendNetworkConnectState(int state);

public slots:
    void stop();

protected:
    void run() override;

private:
    std::atomic<bool> m_running{true};
    std::atomic<bool> m_cancel{false};
    std::atomic<int> m_intervalMs{10000};
    QMutex m_waitLock;
    QWaitCondition m_wake;
};
