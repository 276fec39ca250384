/*
 * Performs blocking HTTP requests through libcurl, answers whether the network can be reached, and
 * repeats that check on a thread. The public request functions fill a Request and hand it to
 * perform(), which sets up a curl handle used for that one call and returns the body as text.
 * Library set-up happens once per process, on demand, under s_setupLock. The network check is a
 * replaceable function guarded by s_checkLock, with a ping of the configured host as the default;
 * QNetworkDetect runs it in a loop and signals each result.
 */
#include "QNetworkRequestClass.h"

#include "CurlCommon.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutexLocker>
#include <QProcess>
#include <QRegularExpression>

#include <dlfcn.h>
#include <pthread.h>

namespace {

size_t collectBody(char* data, size_t size, size_t count, void* user)
{
    static_cast<QByteArray*>(user)->append(data, int(size * count));
    return size * count;
}

// The flag is a plain bool that another thread may set during the transfer, hence the atomic load.
// Returning 1 makes curl abort.
int cancelProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const bool* cancel = static_cast<const bool*>(user);
    return cancel && __atomic_load_n(cancel, __ATOMIC_RELAXED) ? 1 : 0;
}

enum class Method { Get, Post };

struct Request
{
    QString url;
    Method method = Method::Get;
    long timeoutSec = 60;
    QStringList headers;
    QByteArray body;
    curl_mime* form = nullptr; // owned by the caller
    bool* cancel = nullptr;
};

// Blocks until the transfer ends and does not free the handle or the form, which stay with the
// caller. An empty string stands for a transport error, a cancel, a status of 400 or more, and
// also for a successful answer without a body.
QString perform(CURL* curl, const Request& req)
{
    QByteArray response;
    const QByteArray url = req.url.toUtf8();
    zvcurl::applySafeDefaults(curl, url);
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, req.timeoutSec);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response);
    if (req.cancel) {
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, cancelProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, req.cancel);
    }
    if (req.form) {
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, req.form);
    } else if (req.method == Method::Post) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // The size has to be set before COPYPOSTFIELDS, which uses it to decide how much to copy.
        // Without it curl would stop at the first zero byte.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(req.body.size()));
        curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, req.body.constData());
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    curl_slist* headers = zvcurl::makeHeaders(req.headers);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    const CURLcode res = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    if (res != CURLE_OK)
        return QString();
    long status = 0;
    if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status >= 400)
        return QString();
    return QString::fromUtf8(response);
}

QString request(const Request& req)
{
    QNetworkRequestClass::setupHttp();
    CURL* curl = curl_easy_init();
    if (!curl)
        return QString();
    const QString result = perform(curl, req);
    curl_easy_cleanup(curl);
    return result;
}

// Process-wide set-up shared by setupHttp and cleanupHttp.
QMutex s_setupLock;
bool s_setUp = false;
pthread_mutex_t* s_tlsLocks = nullptr;
int s_tlsLockCount = 0;

using NumLocksFn = int (*)();
using IdCallbackFn = void (*)(unsigned long (*)());
using LockingCallbackFn = void (*)(void (*)(int, int, const char*, int));

// The three functions are useful only together, so found() asks for all of them before any is
// called.
struct TlsLocking
{
    NumLocksFn numLocks = nullptr;
    IdCallbackFn setId = nullptr;
    LockingCallbackFn setLocking = nullptr;
    bool found() const { return numLocks && setId && setLocking; }
};

TlsLocking findTlsLocking()
{
    // Only old TLS libraries export these; newer ones lock by themselves.
    TlsLocking fns;
    fns.numLocks = reinterpret_cast<NumLocksFn>(dlsym(RTLD_DEFAULT, "CRYPTO_num_locks"));
    fns.setId = reinterpret_cast<IdCallbackFn>(dlsym(RTLD_DEFAULT, "CRYPTO_set_id_callback"));
    fns.setLocking = reinterpret_cast<LockingCallbackFn>(dlsym(RTLD_DEFAULT, "CRYPTO_set_locking_callback"));
    return fns;
}

unsigned long tlsThreadId()
{
    return static_cast<unsigned long>(pthread_self());
}

// Bit 1 of mode selects locking, otherwise the mutex is released. The index is checked against the
// number of mutexes that setupHttp made.
void tlsLockingCallback(int mode, int n, const char*, int)
{
    if (n < 0 || n >= s_tlsLockCount)
        return;
    if (mode & 1)
        pthread_mutex_lock(&s_tlsLocks[n]);
    else
        pthread_mutex_unlock(&s_tlsLocks[n]);
}

QMutex s_checkLock;
QNetworkRequestClass::NetworkCheck s_check;
QString s_checkHost;

bool defaultNetworkCheck(const std::atomic<bool>* cancel)
{
    const QString host = QNetworkRequestClass::networkCheckHost();
    if (host.isEmpty())
        return false;
    return QNetworkRequestClass::pingCheck(QStringLiteral("ping"), host, 30000, cancel);
}

} // namespace

QNetworkRequestClass::~QNetworkRequestClass() = default;

QString QNetworkRequestClass::GetHttp(QString url)
{
    Request req;
    req.url = url;
    req.headers = QStringList{"Accept: */*"};
    return request(req);
}

QString QNetworkRequestClass::GetHttp(QString url, QStringList headers, bool* cancel)
{
    Request req;
    req.url = url;
    req.headers = QStringList{"Accept: */*"} + headers;
    req.cancel = cancel;
    return request(req);
}

QString QNetworkRequestClass::PostHttp(QString url, QStringList headers)
{
    Request req;
    req.url = url;
    req.method = Method::Post;
    req.headers = QStringList{"Accept: */*"} + headers;
    return request(req);
}

QString QNetworkRequestClass::PostHttpGa(QString url, QString json)
{
    Request req;
    req.url = url;
    req.method = Method::Post;
    req.timeoutSec = 120;
    req.headers = QStringList{"Accept: application/json", "Content-Type: application/json"};
    req.body = json.toUtf8();
    return request(req);
}

QString QNetworkRequestClass::PostFeedback(feedbackInfo& info)
{
    setupHttp();
    CURL* curl = curl_easy_init();
    if (!curl)
        return QString();
    curl_mime* form = curl_mime_init(curl);
    const QList<QPair<const char*, QString>> fields = {
        {"pid", info.pid},       {"did", info.did},   {"feedback_type", info.feedback_type},
        {"content", info.content}, {"email", info.email}, {"sign", info.sign},
        {"type_key", info.type_key}, {"version", info.version}};
    for (const auto& field : fields) {
        curl_mimepart* part = curl_mime_addpart(form);
        const QByteArray value = field.second.toUtf8();
        curl_mime_name(part, field.first);
        curl_mime_data(part, value.constData(), size_t(value.size()));
    }
    for (const QString& image : info.images) {
        curl_mimepart* part = curl_mime_addpart(form);
        curl_mime_name(part, "images[]");
        curl_mime_filedata(part, QFile::encodeName(image).constData());
        // Sends the bare file name, so /home/u/shot.png arrives as shot.png and the local folder
        // is not disclosed.
        curl_mime_filename(part, QFileInfo(image).fileName().toUtf8().constData());
    }
    Request req;
    req.url = info.url;
    req.method = Method::Post;
    req.timeoutSec = 120;
    req.headers = QStringList{"Accept: */*", "Connection: keep-alive"};
    req.form = form;
    const QString result = perform(curl, req);
    // The form must outlive the transfer, because perform() only lends it to curl. It is freed
    // before the handle it was made from.
    curl_mime_free(form);
    curl_easy_cleanup(curl);
    return result;
}

// Every request path calls this first; only the first call does the work. The mutexes and their
// count are ready before the callbacks are installed, since the TLS library may use them from then
// on.
void QNetworkRequestClass::setupHttp()
{
    QMutexLocker lock(&s_setupLock);
    if (s_setUp)
        return;
    s_setUp = true;
    curl_global_init(CURL_GLOBAL_ALL);

    const TlsLocking fns = findTlsLocking();
    if (!fns.found())
        return;
    const int count = fns.numLocks();
    if (count <= 0)
        return;
    s_tlsLocks = new pthread_mutex_t[count];
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    for (int i = 0; i < count; ++i)
        pthread_mutex_init(&s_tlsLocks[i], &attr);
    pthread_mutexattr_destroy(&attr);
    s_tlsLockCount = count;
    fns.setId(tlsThreadId);
    fns.setLocking(tlsLockingCallback);
}

// Call this only when no transfer is running. The callbacks are detached before the mutexes are
// destroyed, so the TLS library cannot reach a freed lock. A later setupHttp starts afresh.
void QNetworkRequestClass::cleanupHttp()
{
    QMutexLocker lock(&s_setupLock);
    if (!s_setUp)
        return;
    s_setUp = false;
    curl_global_cleanup();
    const TlsLocking fns = findTlsLocking();
    if (s_tlsLocks && fns.found()) {
        fns.setId(nullptr);
        fns.setLocking(nullptr);
        for (int i = 0; i < s_tlsLockCount; ++i)
            pthread_mutex_destroy(&s_tlsLocks[i]);
        delete[] s_tlsLocks;
        s_tlsLocks = nullptr;
        s_tlsLockCount = 0;
    }
}

void QNetworkRequestClass::setNetworkCheck(NetworkCheck check)
{
    QMutexLocker lock(&s_checkLock);
    s_check = std::move(check);
}

void QNetworkRequestClass::setNetworkCheckHost(const QString& host)
{
    QMutexLocker lock(&s_checkLock);
    s_checkHost = host.trimmed();
}

QString QNetworkRequestClass::networkCheckHost()
{
    QMutexLocker lock(&s_checkLock);
    return s_checkHost;
}

bool QNetworkRequestClass::runNetworkCheck(const std::atomic<bool>* cancel)
{
    NetworkCheck check;
    {
        QMutexLocker lock(&s_checkLock);
        // The check is copied and then called outside the lock. It can take long, and the default
        // one calls networkCheckHost, which takes the same non-recursive lock and would deadlock.
        check = s_check;
    }
    return check ? check(cancel) : defaultNetworkCheck(cancel);
}

bool QNetworkRequestClass::hasNetwork()
{
    return runNetworkCheck(nullptr);
}

// Runs the given ping program and returns true if its output shows at least one reply. A refused
// host, a failed start, a timeout or a cancel gives false. The timeout counts from the moment the
// process has started.
bool QNetworkRequestClass::pingCheck(const QString& program, const QString& host, int timeoutMs,
                                     const std::atomic<bool>* cancel)
{
    // A host is a name or an address; anything else (an option, say) is refused.
    static const QRegularExpression hostPattern(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9.:-]*$"));
    if (!hostPattern.match(host).hasMatch())
        return false;
    QProcess ping;
    ping.setProcessChannelMode(QProcess::MergedChannels);
    ping.start(program, {"-c", "2", "-W", "1", host});
    if (!ping.waitForStarted(5000))
        return false;
    QElapsedTimer clock;
    clock.start();
    bool finished = false;
    while (!finished) {
        if (clock.elapsed() >= timeoutMs || (cancel && cancel->load()))
            break;
        // Waits in slices of at most 50 ms so that a cancel is noticed soon. With a timeout of
        // 30000 and 29980 elapsed, the slice is 20 ms.
        finished = ping.waitForFinished(qBound(1, int(timeoutMs - clock.elapsed()), 50));
    }
    if (!finished) {
        ping.kill();
        // Gives the killed child time to exit before the QProcess is destroyed.
        ping.waitForFinished(1000);
        return false;
    }
    const QString output = QString::fromUtf8(ping.readAll());
    // The text decides, not the exit code: reply lines carry a ttl= field.
    return output.contains(QLatin1String("ttl="), Qt::CaseInsensitive);
}

QNetworkDetect::QNetworkDetect(QObject* parent) : QThread(parent) {}

QNetworkDetect::~QNetworkDetect()
{
    stop();
    wait();
}

void QNetworkDetect::stop()
{
    m_running = false;
    m_cancel = true; // a check in progress gives up and kills its child
    // The flags are set before the lock is taken. run() tests m_running under this lock, so it
    // either sees the stop or is already waiting and gets woken; the wake-up cannot fall in
    // between.
    QMutexLocker lock(&m_waitLock);
    m_wake.wakeAll();
}

void QNetworkDetect::run()
{
    while (m_running.load()) {
        const bool online = QNetworkRequestClass::runNetworkCheck(&m_cancel);
        // A check cut short by stop() returns false, and without this test it would be signalled
        // as offline.
        if (!m_running.load())
            break;
        emit sendNetworkConnectState(online ? 1 : 0);
        QMutexLocker lock(&m_waitLock);
        if (m_running.load())
            m_wake.wait(&m_waitLock, (unsigned long)m_intervalMs.load());
    }
}

#include "moc_QNetworkRequestClass.cpp"
