#pragma once

#include "QZVGAThread.h"

#include <QDomDocument>
#include <QMap>
#include <QObject>
#include <QString>

// Where and how usage events are sent. Everything is empty by default, and
// with no endpoint nothing leaves the machine. The application fills it from
// its stored settings at start-up.
struct QZVGASettings
{
    QString endpoint;         // base URL: scheme, host and port, e.g. "https://collector.example:443"
    QString measurementId;    // sent as measurement_id
    QString apiSecret;        // sent as api_secret; never logged
    QString legacyPropertyId; // kept only; taken when the caller passes none
    bool enabled = false;
    QString installId;        // random id kept in settings; preferred over the machine id

    // The collection URL, or an empty string when sending is off or the endpoint is unusable.
    QString collectUrl() const;
    // The same URL with the secret masked, for log and debug lines.
    QString redactedUrl() const;
    bool canSend() const { return !collectUrl().isEmpty(); }
};

class QZVGAManager : public QObject
{
    Q_OBJECT
public:
    static QZVGAManager* GAManager();
    static void releaseGAManager();

    // Process-wide; read by the sender for every event, so changes apply at once.
    static void setGASettings(const QZVGASettings& settings);
    static QZVGASettings gaSettings();

    // The client id as sent: the identifier part (before the last "+") is
    // replaced by an application-specific hash, or by the install id when the
    // settings hold one, so the raw device identifier never leaves the machine.
    static QString anonymousClientId(const QString& clientId);

    void initGAConfig(QString clientId, QString eventName, QString reserved, QString legacyId);
    void loadGAConfigureFile(QString path);
    bool isValidFile(QString path, QDomDocument& doc);
    void sendGAInfo(int id, QString value);
    void setGAEnable(bool enable);
    void SaveXml(QString path, QDomDocument doc);

    QZVGAThread* gaThread() const { return m_thread; }
    const QMap<int, QZVGAInfo>& gaTable() const { return m_table; }

private:
    QZVGAManager();
    ~QZVGAManager() override;

    QZVGAThread* m_thread = nullptr;
    QMap<int, QZVGAInfo> m_table;
    bool m_enable = true;
};
