/*
 * Turns numbered usage events into work for a sender thread and builds the collection URL from
 * process-wide settings. A caller loads the event table from XML, sets the client id and event
 * name with initGAConfig, which also creates the sender, and then reports events by id; a report
 * made earlier is dropped. The settings have their own mutex because the sender copies them for
 * each event on its own thread.
 */
#include "QZVGAManager.h"

#include "KXLogFile.h"
#include "ZvSafeWrite.h"

#include <QFile>
#include <QMessageAuthenticationCode>
#include <QMutex>
#include <QMutexLocker>
#include <QTextStream>
#include <QUrl>

namespace {
QZVGAManager* s_manager = nullptr;

QMutex s_settingsLock;
QZVGASettings s_settings;

// Keyed with the identifier so the same machine gives the same id here but an
// unrelated one to any other program hashing the same identifier.
const QByteArray kClientIdContext = QByteArrayLiteral("zenvora-screen-recorder/analytics-client-id/v1");

// The identifier is the HMAC key and the fixed context is the message. The first 32 of the 64 hex
// digits are kept; a change to the context or the length gives each machine a new id.
QString appSpecificHash(const QString& identifier)
{
    QByteArray mac = QMessageAuthenticationCode::hash(kClientIdContext, identifier.toUtf8(),
                                                      QCryptographicHash::Sha256);
    return QString::fromLatin1(mac.toHex().left(32));
}

// Accepts a bare http or https base only, since buildCollectUrl appends its own path and query. A
// text without a scheme, such as "collector.example:443", fails on the empty host.
bool parseEndpoint(const QString& endpoint, QUrl& url)
{
    url = QUrl(endpoint.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != "http" && scheme != "https")
        return false;
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return false;
    return true;
}

QString buildCollectUrl(const QZVGASettings& s, bool redact)
{
    if (!s.enabled || s.endpoint.trimmed().isEmpty())
        return QString();
    QUrl url;
    if (!parseEndpoint(s.endpoint, url))
        return QString();
    QString path = url.path();
    // Trailing slashes go first, so a path of "/a/" or "/a" gives "/a/mp/collect".
    while (path.endsWith('/'))
        path.chop(1);
    url.setPath(path + "/mp/collect");
    const QByteArray secret = redact ? QByteArrayLiteral("***") : QUrl::toPercentEncoding(s.apiSecret);
    // The values are percent-encoded before they are joined, so a "&" or "=" inside one cannot
    // start another parameter.
    return url.toString(QUrl::FullyEncoded) + "?measurement_id="
           + QString::fromLatin1(QUrl::toPercentEncoding(s.measurementId)) + "&api_secret="
           + QString::fromLatin1(secret);
}
} // namespace

QString QZVGASettings::collectUrl() const
{
    return buildCollectUrl(*this, false);
}

QString QZVGASettings::redactedUrl() const
{
    return buildCollectUrl(*this, true);
}

QZVGAManager::QZVGAManager() : QObject(nullptr) {}

QZVGAManager::~QZVGAManager() = default;

QZVGAManager* QZVGAManager::GAManager()
{
    if (!s_manager)
        s_manager = new QZVGAManager;
    return s_manager;
}

void QZVGAManager::releaseGAManager()
{
    // The sender thread is left running with whatever it still holds.
    delete s_manager;
    s_manager = nullptr;
}

void QZVGAManager::setGASettings(const QZVGASettings& settings)
{
    QMutexLocker lock(&s_settingsLock);
    s_settings = settings;
}

QZVGASettings QZVGAManager::gaSettings()
{
    QMutexLocker lock(&s_settingsLock);
    return s_settings;
}

// With no install id set, "ABC+100" becomes the hash of "device:ABC" followed by "+100". The
// prefixes keep an install id and a device id with equal text from giving the same hash. With
// neither kind of id there is nothing to hash, and the text comes back unchanged.
QString QZVGAManager::anonymousClientId(const QString& clientId)
{
    const int plus = clientId.lastIndexOf('+');
    const QString identifier = plus >= 0 ? clientId.left(plus) : clientId;
    const QString rest = plus >= 0 ? clientId.mid(plus) : QString();
    const QString installId = gaSettings().installId.trimmed();
    if (!installId.isEmpty())
        return appSpecificHash(QStringLiteral("install:") + installId) + rest;
    if (identifier.isEmpty())
        return clientId;
    return appSpecificHash(QStringLiteral("device:") + identifier) + rest;
}

// Later calls reuse the thread and only replace its ids; events still queued then go out with the
// new ones.
void QZVGAManager::initGAConfig(QString clientId, QString eventName, QString reserved, QString legacyId)
{
    if (!m_thread)
        m_thread = new QZVGAThread(nullptr);
    if (legacyId.isEmpty())
        legacyId = gaSettings().legacyPropertyId;
    m_thread->initGAConfig(anonymousClientId(clientId), eventName, reserved, legacyId);
}

void QZVGAManager::loadGAConfigureFile(QString path)
{
    if (!QFile::exists(path))
        return;
    QDomDocument doc;
    // A missing or unreadable file leaves the old table in place, while broken XML empties it,
    // because isValidFile then returns true with an empty document.
    if (!isValidFile(path, doc))
        return;
    m_table.clear();
    const QDomElement root = doc.documentElement();
    for (QDomNode node = root.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement el = node.toElement(); // null for comments and text: all attributes empty
        QZVGAInfo info;
        info.id = el.attribute("id").toInt();
        // A row without this attribute ends up disabled, as empty text converts to 0.
        info.enable = el.attribute("enable").toInt() != 0;
        info.type = el.attribute("type");
        info.name = el.attribute("name");
        QString describe = el.attribute("describe");
        const int nul = describe.indexOf(QChar(0));
        if (nul >= 0)
            describe.truncate(nul);
        info.describe = describe;
        m_table.insert(info.id, info);
    }
}

bool QZVGAManager::isValidFile(QString path, QDomDocument& doc)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QString error;
    int line = 0;
    int column = 0;
    if (doc.setContent(&file, false, &error, &line, &column))
        return true;

    KXLog("[UI] %s", qUtf8Printable(QString("Xml Path:%1").arg(path)));
    KXLog("[UI] %s", qUtf8Printable(QString("Error: %1 (line %2, column %3)").arg(error).arg(line).arg(column)));
    qWarning("Warning QZVGAManager::isValidFile: %s", path.toLocal8Bit().constData());
    file.close();
    // The broken table stays on disk as it is (it may be a shipped resource);
    // the manager works with an empty one.
    doc = QDomDocument();
    doc.appendChild(doc.createElement("ROOTITEM"));
    return true;
}

void QZVGAManager::sendGAInfo(int id, QString value)
{
    if (!m_enable)
        return;
    auto it = m_table.constFind(id);
    if (it == m_table.constEnd())
        return;
    // Works on a copy, so the value never enters the table. A disabled row is queued too; the
    // sender skips it.
    QZVGAInfo info = it.value();
    info.value = value;
    if (m_thread)
        m_thread->addGaInfo(info);
}

void QZVGAManager::setGAEnable(bool enable)
{
    m_enable = enable;
}

void QZVGAManager::SaveXml(QString path, QDomDocument doc)
{
    ZvSafeFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qWarning("error::ParserXML->writeOperateXml->file.open\n");
        return;
    }
    QTextStream out(&file);
    out.setCodec("utf-8");
    doc.save(out, 4, QDomNode::EncodingFromTextStream);
    // The stream buffers its text, so it must be flushed before the commit.
    out.flush();
    if (!file.commit())
        KXLog("[UI] Error: cannot write %s", qUtf8Printable(path));
}

#include "moc_QZVGAManager.cpp"
