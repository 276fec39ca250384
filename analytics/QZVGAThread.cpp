/*
 * Posts queued usage events as JSON from a thread that starts in the constructor. Callers append
 * under the lock and wake the loop in run, which takes the oldest event and posts it with the lock
 * released. Stopping goes through destroy, which raises the stop flag, waits for the loop to end
 * and empties the queue.
 */
#include "QZVGAThread.h"

#include "QNetworkRequestClass.h"
#include "QZVGAManager.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QRegularExpression>

QZVGAThread::QZVGAThread(QObject* parent) : QThread(parent)
{
    // The HTTP set-up waits for the first report: each request makes it.
    start(QThread::InheritPriority);
}

QZVGAThread::~QZVGAThread() { destroy(); }

void QZVGAThread::initGAConfig(QString clientId, QString eventName, QString reserved, QString legacyId)
{
    QMutexLocker lock(&m_lock);
    m_clientId = clientId;
    m_eventName = eventName;
    m_reserved = reserved;
    m_legacyId = legacyId;
}

void QZVGAThread::addGaInfo(QZVGAInfo info)
{
    QMutexLocker lock(&m_lock);
    m_queue.append(info);
    m_wake.wakeOne();
}

// Blocks until a post in progress returns; events still queued after that are thrown away.
void QZVGAThread::destroy()
{
    if (isRunning()) {
        {
            // The flag is raised under the lock, or the loop could test it, miss the wake and
            // sleep on. The scope ends before wait(), since the loop needs the lock to leave.
            QMutexLocker lock(&m_lock);
            m_stop = true;
            m_wake.wakeAll();
        }
        wait();
    }
    QMutexLocker lock(&m_lock);
    m_queue.clear();
}

void QZVGAThread::resetStart()
{
    destroy();
    // Cleared between the end of the old loop and the start of the new one, which would otherwise
    // end at once.
    m_stop = false;
    start(QThread::InheritPriority);
}

QList<QZVGAInfo> QZVGAThread::pendingEvents() const
{
    QMutexLocker lock(&m_lock);
    return m_queue;
}

QString QZVGAThread::clientId() const
{
    QMutexLocker lock(&m_lock);
    return m_clientId;
}

QString QZVGAThread::eventName() const
{
    QMutexLocker lock(&m_lock);
    return m_eventName;
}

QString QZVGAThread::legacyPropertyId() const
{
    QMutexLocker lock(&m_lock);
    return m_legacyId;
}

QString QZVGAThread::cleanEventName(QString name)
{
    return name.replace(QLatin1Char(' '), QLatin1Char('_'));
}

QString QZVGAThread::cleanParamKey(QString name)
{
    static const QRegularExpression space(QStringLiteral("\\s"));
    // Whitespace goes before the cut, so a name of 43 characters with 3 spaces keeps its other 40.
    name.remove(space);
    if (name.size() > 40)
        name.truncate(40);
    return name;
}

QByteArray QZVGAThread::buildEventJson(const QString& clientId, const QString& eventName,
                                       const QZVGAInfo& info)
{
    QJsonObject params;
    // An empty value is sent as "-": the name "Start Rec" with no value gives {"StartRec":"-"}.
    params.insert(cleanParamKey(info.name), info.value.isEmpty() ? QStringLiteral("-") : info.value);
    QJsonObject event;
    event.insert(QStringLiteral("name"), cleanEventName(eventName));
    event.insert(QStringLiteral("params"), params);
    QJsonObject root;
    root.insert(QStringLiteral("client_id"), clientId);
    root.insert(QStringLiteral("events"), QJsonArray{event});
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

void QZVGAThread::run()
{
    while (!m_stop.load()) {
        QZVGAInfo info;
        QString clientId;
        QString eventName;
        bool have = false;
        {
            QMutexLocker lock(&m_lock);
            // A loop, because a wait may return without a wake.
            while (m_queue.isEmpty() && !m_stop.load())
                m_wake.wait(&m_lock);
            if (!m_queue.isEmpty()) {
                info = m_queue.takeFirst();
                clientId = m_clientId;
                eventName = m_eventName;
                have = true;
            }
        }
        if (!have)
            continue;
        // A disabled event is skipped; the ones behind it still go out.
        if (!info.enable)
            continue;
        const QZVGASettings settings = QZVGAManager::gaSettings();
        const QString url = settings.collectUrl();
        if (url.isEmpty())
            continue; // no endpoint configured, or sending switched off
        const QByteArray json = buildEventJson(clientId, eventName, info);
        qDebug().noquote() << "--url--" << settings.redactedUrl();
        qDebug().noquote() << "-jsonEvent---" << QJsonDocument::fromJson(json).object();
        qDebug().noquote() << "-jsonStr---" << QString::fromUtf8(json);
        QNetworkRequestClass::PostHttpGa(url, QString::fromUtf8(json));
        // Counts posts made, not posts accepted: the reply is not looked at.
        ++m_posted;
    }
}

#include "moc_QZVGAThread.cpp"
