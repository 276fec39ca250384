/*
 * Fetches a file over HTTP on a worker thread, then checks, renames and optionally unpacks it.
 * StartDownload prepares the part file and the curl handle on the caller's thread and starts
 * run(), which drives the transfer while curl calls back into onHeader, onProgress and onWrite on
 * the worker. State, percentage and cancellation are atomics shared with the caller, and m_mutex
 * settles the race between a stop and the next stage. A timer turns the same atomics into regular
 * progress signals.
 */
#include "QDownloadUnzipClass.h"

#include "CurlCommon.h"
#include "KXLogFile.h"
#include "QNetworkRequestClass.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QUrl>

#include <cstdio>
#include <unistd.h>

QDownloadUnzipClass::QDownloadUnzipClass(QObject* parent) : QThread(parent)
{
    qRegisterMetaType<QBaseDownloadInfo>("QBaseDownloadInfo");
    qRegisterMetaType<const QBaseDownloadInfo*>("const QBaseDownloadInfo*");
    qRegisterMetaType<KXDownloadState>("KXDownloadState");
    connect(&m_timer, &QTimer::timeout, this, &QDownloadUnzipClass::onProTimer);
}

// StopDownload returns at once when no job is active, even if run() is still on its way out, so
// the extra wait() covers that gap. m_file is still set here when StartDownload gave up after
// opening it.
QDownloadUnzipClass::~QDownloadUnzipClass()
{
    StopDownload();
    wait();
    releaseHandle();
    if (m_file) {
        m_file->close();
        delete m_file;
        m_file = nullptr;
    }
}

void QDownloadUnzipClass::releaseHandle()
{
    if (m_headers) {
        curl_slist_free_all(m_headers);
        m_headers = nullptr;
    }
    if (m_curl) {
        curl_easy_cleanup(m_curl);
        m_curl = nullptr;
    }
}

// Returns false for a null job, an empty URL, a job still active or a failed set-up step. True
// means only that the worker was started; the outcome arrives through signalFinished. Call it on
// the thread that owns the object, since it starts m_timer.
bool QDownloadUnzipClass::StartDownload(QBaseDownloadInfo* info, bool resume)
{
    if (!info || info->url.isEmpty() || m_running.load())
        return false;
    // The last job has signalled its end; its thread is only returning.
    if (isRunning())
        wait();
    releaseHandle();
    m_job = nullptr;
    m_percent = 0;
    m_url.clear();
    m_tmpPath.clear();
    m_unzipPath.clear();

    // Only the pointer is kept. run() reads md5 and filePath from it later and the signals pass it
    // on, so the caller must keep it valid and unchanged during the job.
    m_job = info;
    m_url = info->url;
    m_tmpPath = info->filePath + "_tmp";
    m_unzipPath = info->unzipPath;

    if (m_file) {
        m_file->close();
        delete m_file;
        m_file = nullptr;
    }
    if (!QDir().mkpath(QFileInfo(m_tmpPath).absolutePath()))
        return false;
    if (!resume)
        removeFile(m_tmpPath);
    m_file = new QFile(m_tmpPath);
    // Unbuffered, so a short write (a full disk) shows at once.
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        delete m_file;
        m_file = nullptr;
        return false;
    }
    if (m_delegate)
        m_delegate->beginInput();
    if (m_needUnzip && !QDir().mkpath(m_unzipPath))
        return false;
    QNetworkRequestClass::setupHttp();
    m_curl = curl_easy_init();
    if (!m_curl)
        return false;

    // Set before start(), because onProgress aborts the transfer while m_running is false, and
    // advanceState would refuse to leave a Stopped state left by the last job.
    m_running = true;
    m_cancel = false;
    m_state = KXDownloadStateDownloading;
    m_total = 0;
    m_downloaded = 0;
    if (!m_timer.isActive())
        m_timer.start(100);
    // The query may carry a token, so it stays out of the log.
    const QString shown = QUrl(m_url).toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment);
    KXLog("[UI] StartDownload--->:%s", qUtf8Printable(shown));
    start(QThread::InheritPriority);
    return true;
}

// Clearing m_running makes onProgress abort a transfer, while m_cancel is what the unpacking gets.
// The call blocks until run() has returned, and the worker reports the stop through finishStopped.
// A part file stays on disk for a later resume.
bool QDownloadUnzipClass::StopDownload()
{
    if (!m_running.load())
        return true;
    qDebug() << "-------StopDownload------" << this;
    m_timer.stop();
    {
        QMutexLocker lock(&m_mutex);
        m_running = false;
        m_cancel = true;
        m_state = KXDownloadStateStopped;
    }
    wait();
    return true;
}

void QDownloadUnzipClass::getDownloadSize(double& total, double& downloaded) const
{
    total = m_total.load();
    downloaded = m_downloaded.load();
}

void QDownloadUnzipClass::setOption()
{
    const QFileInfo tmp(m_tmpPath);
    const qint64 offset = tmp.exists() ? qMax<qint64>(0, tmp.size()) : 0;
    m_resumeOffset = double(offset);
    m_sentRange = offset > 0;
    m_statusChecked = false;
    m_writeFailed = false;
    m_rejected = false;
    m_restarted = false;
    m_contentRange.clear();

    const QByteArray url = m_url.toUtf8();
    zvcurl::applySafeDefaults(m_curl, url);
    curl_easy_setopt(m_curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(m_curl, CURLOPT_TIMEOUT, 0L);
    curl_easy_setopt(m_curl, CURLOPT_MAXREDIRS, 5L);
    QStringList headers{"Accept: */*"};
    // With 500 bytes on disk this asks for bytes=500-, which is everything from the 501st byte on.
    if (offset > 0)
        headers << QString("Range:bytes=%1-").arg(offset);
    // curl does not copy a header list, so a member holds it until the transfer is over.
    m_headers = zvcurl::makeHeaders(headers);
    curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, m_headers);
    curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &QDownloadUnzipClass::WriteHandle);
    curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(m_curl, CURLOPT_HEADERFUNCTION, &QDownloadUnzipClass::HeaderHandle);
    curl_easy_setopt(m_curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(m_curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(m_curl, CURLOPT_XFERINFOFUNCTION, &QDownloadUnzipClass::ProgressHandle);
    curl_easy_setopt(m_curl, CURLOPT_XFERINFODATA, this);
}

// Returns the HTTP status, or -1 when curl reports an error, which includes transfers that onWrite
// or onProgress aborted. The status has to be read before releaseHandle destroys the handle.
long QDownloadUnzipClass::onGetHttp()
{
    const CURLcode res = curl_easy_perform(m_curl);
    long status = 0;
    curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(m_headers);
    m_headers = nullptr;
    releaseHandle();
    if (res != CURLE_OK) {
        KXLog("[UI] curl_easy_perform res:%d (HTTP %ld)", int(res), status);
        return -1;
    }
    // A full answer to a ranged request carries the whole file, so the part
    // kept from before goes, even when the answer had no body to write.
    if (m_sentRange && status >= 200 && status < 300 && status != 206 && !m_restarted)
        restartFromZero();
    return status;
}

// Runs the stages in order: transfer, flush and close, checksum, rename, unpack. Each way out
// passes through finishJob or finishStopped exactly once, so listeners get one signalFinished per
// job. The stop state is checked again between stages because it can be set at any moment.
void QDownloadUnzipClass::run()
{
    setOption();
    const long result = onGetHttp();

    if (m_file) {
        if (m_delegate && !m_writeFailed) {
            m_delegate->finishInput();
            unsigned length = 0;
            const char* out = m_delegate->outputData(length);
            if (out && length > 0) {
                if (!writeOut(out, length))
                    m_writeFailed = true;
                m_delegate->consumeOutput(length);
            }
        }
        // The data is forced to disk before the rename, so the final name does not stand for bytes
        // that exist only in a cache.
        if (::fsync(m_file->handle()) != 0 && !m_writeFailed)
            m_writeFailed = true;
        m_file->close();
        // A part file that did not close cleanly is not a finished download.
        if (m_file->error() != QFileDevice::NoError)
            m_writeFailed = true;
        delete m_file;
        m_file = nullptr;
    }

    if (m_state.load() == KXDownloadStateStopped) {
        finishStopped();
        return;
    }
    KXLog("[UI] Download res:%ld", result);

    // A 206 counts as success only if a range was asked for; otherwise a fragment would pass as
    // the whole file.
    const bool statusOk = result >= 200 && result < 300 && (result != 206 || m_sentRange);
    if (!statusOk || m_writeFailed || m_rejected) {
        if (m_state.load() == KXDownloadStateStopped) {
            finishStopped();
            return;
        }
        if (m_writeFailed)
            KXLog("[UI] Error: could not write %s", qUtf8Printable(m_tmpPath));
        // On 416 the server holds no more of the file than we have: start over
        // next time. An empty part is no use either.
        if (result == 416 || (QFileInfo::exists(m_tmpPath) && QFileInfo(m_tmpPath).size() == 0))
            removeFile(m_tmpPath);
        m_state = KXDownloadStateFailed;
        m_error = KXDownloadErrorTransfer;
        finishJob();
        return;
    }

    const QString expected = m_job->md5.trimmed();
    if (!expected.isEmpty()) {
        const QString actual = getMd5String(m_tmpPath);
        if (actual.compare(expected, Qt::CaseInsensitive) != 0) {
            KXLog("[UI] Error: MD5 mismatch for %s", qUtf8Printable(m_job->filePath));
            // A damaged file is no base to resume from.
            removeFile(m_tmpPath);
            m_state = KXDownloadStateFailed;
            m_error = KXDownloadErrorChecksum;
            finishJob();
            return;
        }
    }

    if (!advanceState(KXDownloadStateDownloaded)) {
        finishStopped();
        return;
    }
    emit signalProgress(m_percent.load(), KXDownloadStateDownloaded, m_job);

    QString finalPath = m_job->filePath;
    if (QFileInfo::exists(m_tmpPath)) {
        // Searching from the end finds the suffix StartDownload added and leaves earlier matches
        // alone, so /a_tmp/b.zip_tmp becomes /a_tmp/b.zip.
        const int cut = m_tmpPath.lastIndexOf("_tmp");
        finalPath = m_tmpPath.left(cut);
        // rename() replaces an existing file in one step.
        if (std::rename(QFile::encodeName(m_tmpPath).constData(), QFile::encodeName(finalPath).constData()) != 0) {
            KXLog("[UI] Error: cannot move the download to %s", qUtf8Printable(finalPath));
            m_state = KXDownloadStateFailed;
            m_error = KXDownloadErrorMove;
            finishJob();
            return;
        }
    }

    if (!m_needUnzip) {
        if (!advanceState(KXDownloadStateDone)) {
            finishStopped();
            return;
        }
        finishJob();
        return;
    }

    if (!advanceState(KXDownloadStateUnzipping)) {
        finishStopped();
        return;
    }
    const QByteArray archive = QFile::encodeName(finalPath);
    const QByteArray folder = QFile::encodeName(m_unzipPath);
    // Success is taken from the return value; the handlers only update the percentage and signal.
    // m_cancel goes in by address so that StopDownload can set it during the call.
    const bool ok = KXZipArchive::UnzipFileAtPathCancellable(archive.constData(), folder.constData(),
                                                             &QDownloadUnzipClass::UnZipProgressHandler,
                                                             &QDownloadUnzipClass::UnZipCompletionHandler,
                                                             this, &m_cancel);
    if (m_state.load() == KXDownloadStateStopped) {
        finishStopped(); // the archive stays for another try
        return;
    }
    if (ok) {
        m_state = KXDownloadStateDone;
    } else {
        KXLog("[UI] Error: unzip failed for %s", qUtf8Printable(finalPath));
        m_state = KXDownloadStateFailed;
        m_error = KXDownloadErrorUnzip;
    }
    // The archive goes whether or not unpacking worked, so after a failure the next start fetches
    // it anew.
    removeFile(finalPath);
    finishJob();
}

// Check and store share the lock StopDownload takes. The atomic alone would let a stop slip in
// between and be overwritten by the next stage.
bool QDownloadUnzipClass::advanceState(KXDownloadState state)
{
    QMutexLocker lock(&m_mutex);
    if (m_state.load() == KXDownloadStateStopped)
        return false;
    m_state = state;
    return true;
}

void QDownloadUnzipClass::finishJob()
{
    const KXDownloadState state = KXDownloadState(m_state.load());
    emit signalProgress(m_percent.load(), state, m_job);
    emit signalFinished(state, m_job);
    // Cleared last, because StartDownload rejects a new job, and so leaves m_job alone, while this
    // is true.
    m_running = false;
}

void QDownloadUnzipClass::finishStopped()
{
    m_error = KXDownloadErrorStopped;
    emit signalProgress(m_percent.load(), KXDownloadStateStopped, m_job);
    emit signalFinished(KXDownloadStateStopped, m_job);
    m_running = false;
}

// The file was opened for append, so after the resize the next write lands at byte 0. m_restarted
// keeps onGetHttp from truncating again and losing the body just written.
void QDownloadUnzipClass::restartFromZero()
{
    if (m_file)
        m_file->resize(0);
    m_resumeOffset = 0;
    m_restarted = true;
}

// Judges the response before its first body bytes are stored and repeats the verdict for later
// chunks. With 500 bytes kept, a 206 with "bytes 500-999/1000" is appended, a 206 that starts at 0
// or lacks Content-Range is rejected, and a 200 empties the file and stores the full body.
bool QDownloadUnzipClass::checkStatusOnce()
{
    if (m_statusChecked)
        return !m_rejected;
    m_statusChecked = true;
    long status = 0;
    curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status >= 300) {
        m_rejected = true; // the body of an error answer is never kept
    } else if (m_sentRange && status == 206) {
        // The part must start where our file ends.
        const QByteArray expected = "bytes " + QByteArray::number(qint64(m_resumeOffset.load())) + "-";
        if (!m_contentRange.startsWith(expected))
            m_rejected = true;
    } else if (m_sentRange) {
        restartFromZero();
    } else if (status == 206) {
        m_rejected = true;
    }
    return !m_rejected;
}

bool QDownloadUnzipClass::writeOut(const char* data, qint64 length)
{
    return m_file && m_file->write(data, length) == length;
}

// Returning less than length makes curl end the transfer with an error. A delegate may have no
// output ready after an input; later calls or run() collect it.
size_t QDownloadUnzipClass::onWrite(const char* data, size_t length)
{
    if (!checkStatusOnce() || m_writeFailed)
        return 0; // aborts the transfer
    if (m_delegate) {
        m_delegate->inputData(data, unsigned(length));
        unsigned ready = 0;
        const char* out = m_delegate->outputData(ready);
        if (out && ready > 0) {
            if (!writeOut(out, ready))
                m_writeFailed = true;
            m_delegate->consumeOutput(ready);
        }
    } else if (!writeOut(data, qint64(length))) {
        m_writeFailed = true;
    }
    return m_writeFailed ? 0 : length;
}

// Keeps the Content-Range of the latest response for checkStatusOnce. HTTP ignores the case of
// header names, hence the lower-case match; trimming drops the line ending.
void QDownloadUnzipClass::onHeader(const QByteArray& line)
{
    const int colon = line.indexOf(':');
    if (colon < 0) {
        if (line.startsWith("HTTP/"))
            m_contentRange.clear(); // a new answer (after a redirect) starts
        return;
    }
    if (line.left(colon).trimmed().toLower() == "content-range")
        m_contentRange = line.mid(colon + 1).trimmed();
}

int QDownloadUnzipClass::onProgress(curl_off_t total, curl_off_t now)
{
    if (!m_running.load())
        return 1; // stopped: abort the transfer
    if (now <= 0) {
        m_total = 0;
        m_downloaded = 0;
        m_percent = 0;
        return 0;
    }
    // On a resumed transfer curl counts only the new bytes, so the offset is added to both
    // figures. With 300 kept, 700 to come and 200 received, this gives 500 of 1000 and 47.5
    // percent. The download stops at 95 because unpacking fills the rest.
    const double offset = m_resumeOffset.load();
    const double all = offset + double(total);
    const double done = offset + double(now);
    m_total = all;
    m_downloaded = done;
    m_percent = all > 0 ? qMin(95.0, 95.0 * done / all) : 0.0;
    return 0;
}

// Maps unpacking onto the last 5 percent: 40 of 200 gives 96. A total of 0 leaves the percentage
// as it was. Stops travel through m_cancel, not through this return value.
bool QDownloadUnzipClass::onUnZipProgress(long done, long total)
{
    if (total > 0)
        m_percent = 95.0 + 5.0 * double(done) / double(total);
    return true;
}

// UnzipFinished is only signalled, not stored in m_state; run() settles the outcome afterwards.
void QDownloadUnzipClass::onUnZipCompletion(bool ok)
{
    if (ok)
        m_percent = 100.0;
    emit signalProgress(m_percent.load(), KXDownloadStateUnzipFinished, m_job);
}

// Polls the atomics, so the worker need not signal for each chunk. Done and Failed stop the timer
// here, whereas StopDownload stops it itself.
void QDownloadUnzipClass::onProTimer()
{
    const int state = m_state.load();
    if (state == KXDownloadStateDone || state == KXDownloadStateFailed)
        m_timer.stop();
    emit signalProgress(m_percent.load(), KXDownloadState(state), m_job);
}

// The object travels through curl's user pointer. Without one the data is dropped but reported as
// taken, which keeps the transfer going.
size_t QDownloadUnzipClass::WriteHandle(char* data, size_t size, size_t count, void* user)
{
    if (!user)
        return size * count;
    return static_cast<QDownloadUnzipClass*>(user)->onWrite(data, size * count);
}

size_t QDownloadUnzipClass::HeaderHandle(char* data, size_t size, size_t count, void* user)
{
    if (user)
        static_cast<QDownloadUnzipClass*>(user)->onHeader(QByteArray(data, int(size * count)));
    return size * count;
}

int QDownloadUnzipClass::ProgressHandle(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t)
{
    if (!user)
        return 0;
    return static_cast<QDownloadUnzipClass*>(user)->onProgress(total, now);
}

bool QDownloadUnzipClass::UnZipProgressHandler(const char*, long done, long total, void* user)
{
    if (!user)
        return true;
    return static_cast<QDownloadUnzipClass*>(user)->onUnZipProgress(done, total);
}

void QDownloadUnzipClass::UnZipCompletionHandler(const char*, bool ok, KXZipArchiveErrorCode, void* user)
{
    if (user)
        static_cast<QDownloadUnzipClass*>(user)->onUnZipCompletion(ok);
}

void QDownloadUnzipClass::removeFile(QString path)
{
    if (QFileInfo::exists(path))
        QFile::remove(path);
}

void QDownloadUnzipClass::removeTmpFile(QString path)
{
    const QString tmp = path + "_tmp";
    if (QFileInfo::exists(tmp))
        QFile::remove(tmp);
}

QString QDownloadUnzipClass::getMd5String(QString path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

QString QDownloadUnzipClass::downloadUrlToPercentEncoding(QString url)
{
    const QUrl parsed(url, QUrl::TolerantMode);
    if (!parsed.isValid())
        return url;
    const QString path = parsed.path(QUrl::FullyEncoded);
    const int slash = path.lastIndexOf('/');
    const QString encodedName = path.mid(slash + 1);
    if (encodedName.isEmpty())
        return parsed.toString(QUrl::FullyEncoded);
    // Only the last path segment is touched; the folders, the query and the
    // fragment stay as they were.
    const QByteArray name = QByteArray::fromPercentEncoding(encodedName.toUtf8());
    QString result = parsed.toString(QUrl::FullyEncoded | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
    result += path.left(slash + 1) + QString::fromLatin1(name.toPercentEncoding());
    if (parsed.hasQuery())
        result += "?" + parsed.query(QUrl::FullyEncoded);
    if (parsed.hasFragment())
        result += "#" + parsed.fragment(QUrl::FullyEncoded);
    return result;
}

#include "moc_QDownloadUnzipClass.cpp"
