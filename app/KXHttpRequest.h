#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

class QNetworkAccessManager;
class KXHttpRequest;
struct KXHttpTask;

// Receives the reports of the shared request object; every method is optional.
class KXHttpRequestDelegate
{
public:
    virtual ~KXHttpRequestDelegate() = default;
    virtual void httpRequestStarted(KXHttpRequest*, const QVariantMap& userInfo) {}
    // report: "reqcode" 200 (a 2xx answer) or 400; on success "reqresult" holds
    // the body (a QByteArray, or the empty text when there is none).
    virtual void httpRequestDidCompleted(KXHttpRequest*, const QVariantMap& report, const QVariantMap& userInfo) {}
    virtual void httpRequestDownloadProgress(KXHttpRequest*, float fraction, const QVariantMap& userInfo) {}
};

// One shared object that queues GET, form POST, download and upload requests
// (five at a time), drops a request whose "reqid" is already queued, and
// reports to one delegate. TLS certificates are always verified.
class KXHttpRequest : public QObject
{
    Q_OBJECT
public:
    static KXHttpRequest* sharedInstance();
    // Cancels everything and deletes the shared object (tests, exit).
    static void releaseInstance();

    void requestWithURLString(const QString& url, const QVariantMap& params, const QVariantMap& userInfo);
    QByteArray syncRequestWithURLString(const QString& url, const QVariantMap& params, const QVariantMap& userInfo);
    void downloadFileWithURLString(const QString& url, const QString& saveFilePath, const QVariantMap& userInfo);
    void uploadWithURLString(const QString& url, const QByteArray& data, const QString& name,
                             const QVariantMap& params, const QVariantMap& userInfo);
    // The user info of the queued request with that "reqid", or null.
    const QVariantMap* hasRequestTask(const QString& taskId) const;
    void cancelRequestByTaskId(const QString& taskId);
    void cancelAllRequest();

    KXHttpRequestDelegate* delegate() const { return m_delegate; }
    void setDelegate(KXHttpRequestDelegate* d) { m_delegate = d; }
    QNetworkAccessManager* networkQueue() const { return m_manager; }
    void setNetworkQueue(QNetworkAccessManager* manager);

    // Time without data after which a request is given up (downloads retry).
    void setTimeouts(int getMs, int postMs, int downloadMs);
    int maxConcurrent() const { return 5; }
    int maxDownloadRetries() const { return 3; }
    int queuedCount() const { return m_tasks.size(); }

private:
    KXHttpRequest();
    ~KXHttpRequest() override;
    bool isDuplicate(const QVariantMap& userInfo) const;
    KXHttpTask* newTask(int kind, const QString& url, const QVariantMap& params, const QVariantMap& userInfo);
    void enqueue(KXHttpTask* t);
    void pump();
    void start(KXHttpTask* t);
    void onFinished(KXHttpTask* t);
    void onTimeout(KXHttpTask* t);
    void onData(KXHttpTask* t);
    void complete(KXHttpTask* t, bool ok, int status, const QString& error);
    void removeTask(KXHttpTask* t, bool abort);

    QNetworkAccessManager* m_manager = nullptr;
    KXHttpRequestDelegate* m_delegate = nullptr;
    QList<KXHttpTask*> m_tasks;
    int m_getTimeout = 15000;
    int m_postTimeout = 60000;
    int m_downloadTimeout = 15000;
};
