/*
 * Runs HTTP gets, form posts, resumable downloads and multipart uploads over a
 * QNetworkAccessManager. An asynchronous call puts a task in m_tasks, and pump() starts waiting
 * tasks while fewer than maxConcurrent() run. start() sends the request; onData() collects the
 * bytes, onTimeout() aborts a stalled transfer, and onFinished() retries a download or hands the
 * outcome to complete(), which tells the delegate and pumps again. A synchronous call skips that
 * limit and waits in a nested event loop, so other tasks and delegate calls go on meanwhile. Tasks
 * advance through signals, so the thread needs a running event loop.
 */
#include "KXHttpRequest.h"

#include "KXLogFile.h"
#include "KXSafeWrite.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>

namespace {
enum Kind { Get, Post, Download, Upload };
KXHttpRequest* s_shared = nullptr;
const char* const kUserAgent = "Mozilla/5.0";
} // namespace

// One request from queueing to its report. It waits while reply is null and done is false, runs
// while reply is set, and has ended once done is true. removeTask() frees it along with its timer
// and partial file object.
struct KXHttpTask
{
    int kind = Get;
    QUrl url;
    QVariantMap params;
    QVariantMap userInfo;
    QString reqid;
    QString savePath;
    QByteArray data;
    QString fileName;
    int retries = 0;
    int timeoutMs = 0;
    bool sync = false;
    bool done = false;
    QNetworkReply* reply = nullptr;
    QTimer* timer = nullptr;
    QFile* part = nullptr;
    // Size of the partial file when the request was sent; onData() sets it back to 0 when the
    // server sends the whole file instead of the rest.
    qint64 resumeFrom = 0;
    bool answerChecked = false;
    QByteArray body;
};

KXHttpRequest* KXHttpRequest::sharedInstance()
{
    if (!s_shared)
        s_shared = new KXHttpRequest;
    return s_shared;
}

// Requests still queued or running are dropped without a completion report. A later
// sharedInstance() makes a fresh object, so pointers obtained earlier must not be kept.
void KXHttpRequest::releaseInstance()
{
    delete s_shared;
    s_shared = nullptr;
}

KXHttpRequest::KXHttpRequest() : m_manager(new QNetworkAccessManager(this)) {}

KXHttpRequest::~KXHttpRequest()
{
    cancelAllRequest();
}

// Null keeps the present manager. The given one is not adopted, so its owner must keep it alive as
// long as requests are made here.
void KXHttpRequest::setNetworkQueue(QNetworkAccessManager* manager)
{
    if (manager)
        m_manager = manager;
}

void KXHttpRequest::setTimeouts(int getMs, int postMs, int downloadMs)
{
    m_getTimeout = getMs;
    m_postTimeout = postMs;
    m_downloadTimeout = downloadMs;
}

bool KXHttpRequest::isDuplicate(const QVariantMap& userInfo) const
{
    const QString id = userInfo.value("reqid").toString();
    return !id.isEmpty() && hasRequestTask(id);
}

// Finds waiting as well as running tasks, but neither synchronous nor completed ones. The pointer
// leads into the task, so it dies with the task and must not be stored.
const QVariantMap* KXHttpRequest::hasRequestTask(const QString& taskId) const
{
    if (taskId.isEmpty())
        return nullptr;
    for (KXHttpTask* t : m_tasks)
        if (!t->done && !t->sync && t->reqid == taskId)
            return &t->userInfo;
    return nullptr;
}

KXHttpTask* KXHttpRequest::newTask(int kind, const QString& url, const QVariantMap& params, const QVariantMap& userInfo)
{
    auto* t = new KXHttpTask;
    t->kind = kind;
    t->url = QUrl(url);
    t->params = params;
    t->userInfo = userInfo;
    t->reqid = userInfo.value("reqid").toString();
    // Uploads share the time-out of posts.
    t->timeoutMs = kind == Get ? m_getTimeout : kind == Download ? m_downloadTimeout : m_postTimeout;
    return t;
}

// The method follows from params: empty ones give a GET, others a form POST. Query values for a
// GET must therefore already be in the URL.
void KXHttpRequest::requestWithURLString(const QString& url, const QVariantMap& params, const QVariantMap& userInfo)
{
    if (isDuplicate(userInfo))
        return;
    enqueue(newTask(params.isEmpty() ? Get : Post, url, params, userInfo));
}

// Blocks until the task is done and returns its body. An empty result can mean a failure or an
// empty answer. Neither the duplicate check nor the concurrency limit applies here.
QByteArray KXHttpRequest::syncRequestWithURLString(const QString& url, const QVariantMap& params,
                                                   const QVariantMap& userInfo)
{
    KXHttpTask* t = newTask(params.isEmpty() ? Get : Post, url, params, userInfo);
    t->sync = true;
    QEventLoop loop;
    // The nested loop runs arbitrary events, one of which may delete this object; the guard ends
    // the wait then and prevents the call to removeTask() on a dead object.
    QPointer<KXHttpRequest> self(this);
    m_tasks.append(t);
    bool finished = false;
    QByteArray result;
    // The task reports through complete(); wait for it here.
    start(t);
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!self || t->done) {
            finished = true;
            loop.quit();
        }
    });
    poll.start();
    if (!t->done)
        loop.exec();
    Q_UNUSED(finished);
    result = t->body;
    const bool ok = t->userInfo.value("__ok").toBool();
    if (self)
        removeTask(t, false);
    return ok ? result : QByteArray();
}

void KXHttpRequest::downloadFileWithURLString(const QString& url, const QString& saveFilePath,
                                              const QVariantMap& userInfo)
{
    if (isDuplicate(userInfo))
        return;
    KXHttpTask* t = newTask(Download, url, QVariantMap(), userInfo);
    t->savePath = saveFilePath;
    enqueue(t);
}

void KXHttpRequest::uploadWithURLString(const QString& url, const QByteArray& data, const QString& name,
                                        const QVariantMap& params, const QVariantMap& userInfo)
{
    const QUrl u(url);
    if (!u.isValid() || u.scheme().isEmpty())
        return; // no request can be made of it
    KXHttpTask* t = newTask(Upload, url, params, userInfo);
    t->reqid.clear(); // uploads are never de-duplicated
    t->data = data;
    t->fileName = name;
    enqueue(t);
}

void KXHttpRequest::enqueue(KXHttpTask* t)
{
    m_tasks.append(t);
    pump();
}

// Starts waiting tasks in the order they were added. Synchronous tasks neither count against the
// limit nor get started here.
void KXHttpRequest::pump()
{
    int running = 0;
    for (KXHttpTask* t : m_tasks)
        if (t->reply && !t->sync)
            ++running;
    for (KXHttpTask* t : m_tasks) {
        if (running >= maxConcurrent())
            break;
        if (!t->reply && !t->done && !t->sync) {
            start(t);
            ++running;
        }
    }
}

// Sends the request of a task, and sends it again for a download retry, so body and answerChecked
// are reset first. The delegate hears of a start each time.
void KXHttpRequest::start(KXHttpTask* t)
{
    QNetworkRequest req(t->url);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    if (t->kind != Upload)
        req.setHeader(QNetworkRequest::UserAgentHeader, kUserAgent);
    t->body.clear();
    t->answerChecked = false;
    if (t->kind == Get) {
        t->reply = m_manager->get(req);
    } else if (t->kind == Post) {
        QUrlQuery form;
        for (auto it = t->params.cbegin(); it != t->params.cend(); ++it)
            form.addQueryItem(it.key(), it.value().toString());
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        t->reply = m_manager->post(req, form.toString(QUrl::FullyEncoded).toUtf8());
    } else if (t->kind == Download) {
        // Resumes only its own partial file.
        delete t->part;
        t->part = new QFile(t->savePath + ".part");
        // The size on disk decides where to continue: with 300 bytes present the request asks for
        // "bytes=300-".
        t->resumeFrom = t->part->exists() ? t->part->size() : 0;
        if (t->resumeFrom > 0)
            req.setRawHeader("Range", "bytes=" + QByteArray::number(t->resumeFrom) + "-");
        // Ranges and sizes must count the same bytes that are written to the file, which a
        // compressed answer would upset.
        req.setRawHeader("Accept-Encoding", "identity");
        t->reply = m_manager->get(req);
        connect(t->reply, &QNetworkReply::downloadProgress, this, [this, t](qint64 got, qint64 total) {
            if (!t->reply || total <= 0)
                return;
            // For a resumed transfer, got and total cover only the remainder. With 300 bytes on
            // disk, 200 of 700 received gives (300 + 200) / (300 + 700) = 0.5. Before the answer
            // is checked it is unknown whether the server honoured the range, so the base is 0.
            const qint64 base = t->answerChecked && t->resumeFrom > 0 ? t->resumeFrom : 0;
            const float fraction = float(double(base + got) / double(base + total));
            KXLog("[CC]%lld %f", (long long)got, double(fraction));
            if (m_delegate)
                m_delegate->httpRequestDownloadProgress(this, fraction, t->userInfo);
        });
    } else {
        auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart file;
        QString safeName = t->fileName;
        // A quote would end the file name early and a line break would begin a new header line;
        // a"b.jpg is sent as ab.jpg.
        safeName.remove('"').remove('\r').remove('\n');
        file.setHeader(QNetworkRequest::ContentTypeHeader, "image/jpeg");
        file.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QString("form-data; name=\"fileData\"; filename=\"%1\"").arg(safeName));
        file.setBody(t->data);
        multi->append(file);
        for (auto it = t->params.cbegin(); it != t->params.cend(); ++it) {
            QHttpPart field;
            QString key = it.key();
            key.remove('"').remove('\r').remove('\n');
            field.setHeader(QNetworkRequest::ContentDispositionHeader, QString("form-data; name=\"%1\"").arg(key));
            field.setBody(it.value().toString().toUtf8());
            multi->append(field);
        }
        t->reply = m_manager->post(req, multi);
        // The parts must live as long as the reply reads from them; as its child they are deleted
        // with it.
        multi->setParent(t->reply);
    }
    connect(t->reply, &QNetworkReply::readyRead, this, [this, t] { onData(t); });
    connect(t->reply, &QNetworkReply::finished, this, [this, t] { onFinished(t); });
    if (t->timeoutMs > 0) {
        if (!t->timer) {
            t->timer = new QTimer(this);
            t->timer->setSingleShot(true);
            connect(t->timer, &QTimer::timeout, this, [this, t] { onTimeout(t); });
        }
        t->timer->start(t->timeoutMs);
    }
    if (m_delegate)
        m_delegate->httpRequestStarted(this, t->userInfo);
}

// Takes whatever has arrived. Bodies are gathered in memory, except for downloads, whose first
// call judges the status and opens the partial file. onFinished() calls it too, so an answer
// without data is also checked.
void KXHttpRequest::onData(KXHttpTask* t)
{
    if (!t->reply)
        return;
    if (t->timer)
        t->timer->start(t->timeoutMs); // the time-out counts time without data
    const int status = t->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (t->kind != Download) {
        t->body += t->reply->readAll();
        return;
    }
    if (!t->answerChecked) {
        t->answerChecked = true;
        if (status < 200 || status > 299) {
            t->reply->readAll(); // an error page is never written to the file
            return;
        }
        // 206 continues the partial file; any other success starts it again.
        const bool append = status == 206 && t->resumeFrom > 0;
        if (!append)
            t->resumeFrom = 0;
        if (!t->part->open(append ? QIODevice::Append : (QIODevice::WriteOnly | QIODevice::Truncate))) {
            KXLog("Error: [CC] cannot write %s", t->part->fileName().toUtf8().constData());
            // abort() can run onFinished() before it returns, and that may free the task, so
            // nothing may touch t afterwards.
            t->reply->abort();
            return;
        }
    }
    // The file stays closed after an error status, so the later chunks of that answer are thrown
    // away here.
    if (!t->part->isOpen()) {
        t->reply->readAll();
        return;
    }
    const QByteArray chunk = t->reply->readAll();
    if (t->part->write(chunk) != chunk.size()) {
        KXLog("Error: [CC] cannot write %s", t->part->fileName().toUtf8().constData());
        t->reply->abort();
    }
}

void KXHttpRequest::onTimeout(KXHttpTask* t)
{
    if (!t->reply)
        return;
    // An abort alone would look like a cancelled request; the mark lets onFinished() tell a
    // time-out apart. It is taken out again there, so the delegate does not see it.
    t->userInfo["__timedout"] = true;
    t->reply->abort();
}

void KXHttpRequest::onFinished(KXHttpTask* t)
{
    QNetworkReply* r = t->reply;
    if (!r)
        return;
    onData(t);
    // Stopped only after onData(), which restarts the timer.
    if (t->timer)
        t->timer->stop();
    const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool timedOut = t->userInfo.take("__timedout").toBool();
    const QNetworkReply::NetworkError err = timedOut ? QNetworkReply::TimeoutError : r->error();
    const QString errText = timedOut ? QString("The request timed out") : r->errorString();
    t->reply = nullptr;
    r->deleteLater();
    // Closing flushes the data, so a retry measures the full size of the partial file and resumes
    // from there.
    if (t->part && t->part->isOpen())
        t->part->close();
    // Only time-outs are retried. Other network failures end the task but leave the partial file
    // for a later download to the same path.
    if (t->kind == Download && timedOut && t->retries < maxDownloadRetries()) {
        ++t->retries;
        KXLog("[CC]retry %d of %s", t->retries, t->url.toString().toUtf8().constData());
        start(t);
        return;
    }
    const bool ok = err == QNetworkReply::NoError && status >= 200 && status <= 299;
    if (t->kind == Download) {
        if (ok) {
            if (!t->part->exists() && !t->part->open(QIODevice::WriteOnly)) {
                complete(t, false, status, "cannot create the file");
                return;
            }
            t->part->close();
            // On disk first, then one rename over the old file: a failure keeps the old one.
            int why = 0;
            if (!kxsafe::commitTemp(QFile::encodeName(t->part->fileName()).toStdString(), std::string(),
                                    QFile::encodeName(t->savePath).toStdString(), &why)) {
                complete(t, false, status,
                         QString("cannot keep the downloaded file: %1").arg(QString::fromStdString(kxsafe::reasonText(why))));
                return;
            }
        } else if (status != 0 && (status < 200 || status > 299)) {
            // An error answer keeps nothing, not even an earlier partial file.
            t->part->remove();
        }
    }
    // A status outside 200 to 299 that Qt does not count as an error gets a text of its own.
    complete(t, ok, status, ok ? QString() : (err != QNetworkReply::NoError ? errText : QString("HTTP status %1").arg(status)));
}

// Ends a task. The report carries 200 or 400 whatever the real status was, which goes to the log
// with the error text. An asynchronous task is freed here, so callers must return without using t.
void KXHttpRequest::complete(KXHttpTask* t, bool ok, int status, const QString& error)
{
    t->done = true;
    KXLog("[CC]%d %s", status, error.isEmpty() ? "(null)" : error.toUtf8().constData());
    QVariantMap report;
    if (ok) {
        report["reqcode"] = 200;
        report["reqresult"] = t->body.isEmpty() ? QVariant(QString("")) : QVariant(t->body);
    } else {
        report["reqcode"] = 400;
    }
    // Copied before the task is freed, and before "__ok" is added for the waiting synchronous
    // call. With the task gone first, the delegate may request the same reqid again without it
    // counting as a duplicate.
    QVariantMap info = t->userInfo;
    if (t->sync) {
        t->userInfo["__ok"] = ok;
    } else {
        removeTask(t, false);
    }
    if (m_delegate)
        m_delegate->httpRequestDidCompleted(this, report, info);
    pump();
}

void KXHttpRequest::removeTask(KXHttpTask* t, bool abort)
{
    m_tasks.removeAll(t);
    if (t->reply) {
        QNetworkReply* r = t->reply;
        t->reply = nullptr;
        // Disconnecting before the abort keeps onFinished() from being called with a task that is
        // about to be deleted.
        r->disconnect(this);
        if (abort)
            r->abort();
        r->deleteLater();
    }
    delete t->timer;
    if (t->part) {
        t->part->close();
        delete t->part;
    }
    delete t;
}

// Drops the first matching asynchronous task, with no completion report. The loop must stop there
// because removeTask() changes the list being walked.
void KXHttpRequest::cancelRequestByTaskId(const QString& taskId)
{
    if (taskId.isEmpty())
        return;
    for (KXHttpTask* t : m_tasks) {
        if (!t->sync && t->reqid == taskId) {
            removeTask(t, true);
            break;
        }
    }
    pump();
}

// Walks a copy, since removeTask() shrinks m_tasks. Synchronous tasks are left alone because the
// waiting call still reads and frees them.
void KXHttpRequest::cancelAllRequest()
{
    const QList<KXHttpTask*> all = m_tasks;
    for (KXHttpTask* t : all)
        if (!t->sync)
            removeTask(t, true);
}

#include "moc_KXHttpRequest.cpp"
