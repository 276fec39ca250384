/*
 * Runs update checks one at a time: startCheck() hands the feed URL to the fetch backend, whose
 * callback parses the body, compares it with the installed version and emits finished. m_busy
 * spans the time between the two. A check without a feed URL skips the fetch and reports NoFeed at
 * once, inside the caller's own call.
 */
#include "ZvUpdater.h"

#include "KXLogFile.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

ZvUpdater* ZvUpdater::s_shared = nullptr;

namespace {

const qint64 kMaxFeedBytes = 64 * 1024;

void httpsFetch(const QString& url, std::function<void(bool, QByteArray, QString)> done)
{
    const QUrl u(url);
    if (!u.isValid() || u.scheme() != "https" || u.host().isEmpty()) {
        // Even this refusal is reported from the event loop, so done does not run before
        // httpsFetch() has returned, just as with a real request.
        QTimer::singleShot(0, [done] { done(false, QByteArray(), "the feed URL is not an https address"); });
        return;
    }
    static QNetworkAccessManager* nam = nullptr;
    if (!nam)
        nam = new QNetworkAccessManager(ZvUpdater::sharedUpdater());
    QNetworkRequest request(u);
    // A redirect from https to plain http is refused.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(15000);
    QNetworkReply* reply = nam->get(request);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        // abort() makes the reply finish with an error, so an oversized body takes the failure
        // branch below.
        if (received > kMaxFeedBytes)
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
            done(false, QByteArray(), reply->errorString());
            return;
        }
        done(true, reply->read(kMaxFeedBytes), QString());
    });
}

} // namespace

ZvUpdater::ZvUpdater(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<ZvUpdater::Result>();
}

ZvUpdater* ZvUpdater::sharedUpdater()
{
    if (!s_shared)
        s_shared = new ZvUpdater();
    return s_shared;
}

void ZvUpdater::releaseSharedUpdater()
{
    delete s_shared;
    s_shared = nullptr;
}

void ZvUpdater::setAutomaticallyChecksForUpdates(bool on)
{
    m_auto = on;
    if (m_store)
        m_store(on);
}

void ZvUpdater::setFetchBackend(Fetch fetch)
{
    m_fetch = std::move(fetch);
}

void ZvUpdater::checkForUpdates()
{
    startCheck(true);
}

bool ZvUpdater::checkAtStart()
{
    if (!m_auto || m_feedUrl.isEmpty())
        return false;
    startCheck(false);
    return true;
}

void ZvUpdater::startCheck(bool user)
{
    if (m_feedUrl.isEmpty()) {
        Result r;
        r.outcome = NoFeed;
        r.userInitiated = user;
        emit finished(r);
        return;
    }
    if (m_busy)
        return;
    m_busy = true;
    KXLog("[UI] %s", user ? "Update check started by the user" : "Automatic update check started");
    Fetch fetch = m_fetch ? m_fetch : Fetch(&httpsFetch);
    fetch(m_feedUrl, [this, user](bool ok, QByteArray body, QString error) {
        // Cleared before the signal, so a slot connected to finished can start the next check.
        m_busy = false;
        Result r;
        r.userInitiated = user;
        const QString latest = ok ? parseFeedVersion(body) : QString();
        if (!ok || latest.isEmpty()) {
            r.outcome = Failed;
            r.error = ok ? QString("the feed holds no version") : error;
            KXLog("[UI] Error: update check failed: %s", r.error.toUtf8().constData());
        } else {
            r.latestVersion = latest;
            r.outcome = compareVersions(latest, m_installed) > 0 ? NewerAvailable : UpToDate;
            KXLog("[UI] Update check: installed %s, feed %s", m_installed.toUtf8().constData(),
                  latest.toUtf8().constData());
        }
        emit finished(r);
    });
}

int ZvUpdater::compareVersions(const QString& a, const QString& b)
{
    const QStringList pa = a.split('.');
    const QStringList pb = b.split('.');
    for (int i = 0; i < qMax(pa.size(), pb.size()); ++i) {
        const qulonglong x = i < pa.size() ? pa[i].toULongLong() : 0;
        const qulonglong y = i < pb.size() ? pb[i].toULongLong() : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

QString ZvUpdater::parseFeedVersion(const QByteArray& body)
{
    // One to six parts of up to nine digits: 3.1.0 passes, v3.1 does not, and every accepted part
    // fits a qulonglong.
    static const QRegularExpression rx("^\\d{1,9}(\\.\\d{1,9}){0,5}$");
    for (const QByteArray& line : body.split('\n')) {
        // trimmed() also takes off the carriage return of CRLF line ends, so a line holding only
        // that counts as empty.
        const QString text = QString::fromUtf8(line).trimmed();
        if (text.isEmpty())
            continue;
        return rx.match(text).hasMatch() ? text : QString();
    }
    return QString();
}

#include "moc_ZvUpdater.cpp"
