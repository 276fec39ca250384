#pragma once

#include "KXZipArchive.h"

#include <QFile>
#include <QMetaType>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QTimer>

#include <curl/curl.h>

#include <atomic>

// One download job.
struct QBaseDownloadInfo
{
    QString url;
    QString filePath;  // where the finished file goes
    QString unzipPath; // where it is unpacked, when unpacking is wanted
    QString md5;       // expected MD5 in hexadecimal; empty means no check
};
Q_DECLARE_METATYPE(QBaseDownloadInfo)
Q_DECLARE_METATYPE(const QBaseDownloadInfo*)

// Transforms received bytes before they are written. Owned by the caller.
class QBaseDownloadDataDelegate
{
public:
    virtual ~QBaseDownloadDataDelegate() = default;
    virtual void inputData(const char* data, unsigned length) = 0;
    virtual const char* outputData(unsigned& length) = 0;
    virtual void consumeOutput(unsigned length) = 0;
    virtual void finishInput() = 0;
    virtual void beginInput() = 0;
};

enum KXDownloadState : int32_t
{
    KXDownloadStateNone = 0,
    KXDownloadStateDownloading = 1,
    KXDownloadStateStopped = 3,
    KXDownloadStateDownloaded = 4,
    KXDownloadStateUnzipping = 5,
    KXDownloadStateUnzipFinished = 6,
    KXDownloadStateDone = 7,
    KXDownloadStateFailed = -1,
};
Q_DECLARE_METATYPE(KXDownloadState)

// Values of downloadErrorCode().
enum KXDownloadError
{
    KXDownloadErrorNone = 0,
    KXDownloadErrorTransfer = -1, // transport error, HTTP error status, or the file could not be written
    KXDownloadErrorUnzip = -2,
    KXDownloadErrorStopped = -3,
    KXDownloadErrorChecksum = -4, // the MD5 did not match; the partial file is removed
    KXDownloadErrorMove = -5,     // the finished file could not be moved into place
};

class IBaseDownload
{
public:
    virtual ~IBaseDownload() = default;
    virtual QBaseDownloadInfo* GetDownloadInfo() = 0;
    virtual bool StartDownload(QBaseDownloadInfo* info, bool resume) = 0;
    virtual bool StopDownload() = 0;
};

// Downloads one file on a thread of its own, resuming a partial earlier
// download, checks its MD5, moves it into place and optionally unpacks it.
class QDownloadUnzipClass : public QThread, public IBaseDownload
{
    Q_OBJECT
public:
    explicit QDownloadUnzipClass(QObject* parent = nullptr);
    ~QDownloadUnzipClass() override;

    QBaseDownloadInfo* GetDownloadInfo() override { return m_job; }
    bool StartDownload(QBaseDownloadInfo* info, bool resume) override;
    bool StopDownload() override;

    void setDataDelegate(QBaseDownloadDataDelegate* delegate) { m_delegate = delegate; }
    void setNeedUncompress(bool unzip) { m_needUnzip = unzip; }
    void getDownloadSize(double& total, double& downloaded) const;
    int downloadErrorCode() const { return m_error.load(); }
    KXDownloadState downloadState() const { return KXDownloadState(m_state.load()); }
    double progress() const { return m_percent.load(); }

    void removeFile(QString path);
    static void removeTmpFile(QString path);
    static QString getMd5String(QString path);
    static QString downloadUrlToPercentEncoding(QString url);

    static size_t WriteHandle(char* data, size_t size, size_t count, void* user);
    static int ProgressHandle(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t);
    static bool UnZipProgressHandler(const char* archive, long done, long total, void* user);
    static void UnZipCompletionHandler(const char* archive, bool ok, KXZipArchiveErrorCode code, void* user);
    static size_t HeaderHandle(char* data, size_t size, size_t count, void* user);

signals:
    void signalProgress(double pro, KXDownloadState state, const QBaseDownloadInfo* info);
    void signalFinished(KXDownloadState state, const QBaseDownloadInfo* info);

protected:
    void run() override;
    void setOption();
    long onGetHttp();

private slots:
    void onProTimer();

private:
    size_t onWrite(const char* data, size_t length);
    int onProgress(curl_off_t total, curl_off_t now);
    bool onUnZipProgress(long done, long total);
    void onUnZipCompletion(bool ok);
    void onHeader(const QByteArray& line);

    bool checkStatusOnce();
    bool writeOut(const char* data, qint64 length);
    void restartFromZero();
    void releaseHandle();
    bool advanceState(KXDownloadState state); // false when a stop came first
    void finishJob();
    void finishStopped();

    CURL* m_curl = nullptr;
    curl_slist* m_headers = nullptr;
    QBaseDownloadInfo* m_job = nullptr;
    std::atomic<bool> m_running{false};
    QString m_url;
    QString m_tmpPath;
    QString m_unzipPath;
    std::atomic<double> m_resumeOffset{0};
    std::atomic<double> m_percent{0};
    std::atomic<double> m_total{0};
    std::atomic<double> m_downloaded{0};
    bool m_needUnzip = true;
    std::atomic<bool> m_cancel{false};
    QFile* m_file = nullptr;
    std::atomic<int> m_state{KXDownloadStateNone};
    std::atomic<int> m_error{KXDownloadErrorNone};
    QMutex m_mutex;
    QTimer m_timer;
    QBaseDownloadDataDelegate* m_delegate = nullptr;

    // Per transfer, touched by the worker only.
    bool m_sentRange = false;
    bool m_statusChecked = false;
    bool m_writeFailed = false;
    bool m_rejected = false;
    bool m_restarted = false;
    QByteArray m_contentRange;
};
