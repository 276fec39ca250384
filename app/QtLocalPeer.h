#pragma once

#include "QtLockedFile.h"

#include <QLocalServer>
#include <QObject>

class QLocalSocket;

// The single-instance token (a locked file) and the local channel over which
// later starts and sibling programs send one length-prefixed UTF-8 message
// each, answered by "ack".
class QtLocalPeer : public QObject
{
    Q_OBJECT
public:
    // Messages larger than this are dropped unread.
    static constexpr quint32 MaxMessageSize = 64 * 1024;
    // A sender that does not deliver its whole message in this time is dropped.
    static int receiveTimeoutMs;

    QtLocalPeer(QObject* parent = nullptr, const QString& appId = QString());
    bool isClient();
    bool sendMessage(const QString& message, int timeout);
    bool sendMessageToSocket(QString socketName, const QString& message, int timeout);
    // The same without a peer of one's own, for programs that only send.
    static bool sendMessageTo(const QString& socketName, const QString& message, int timeout);
    QString applicationId() const { return m_id; }
    QString socketName() const { return m_socketName; }

    static QString checkSocketName(QString& id, bool pathMode);
    static const char* ack;

signals:
    void messageReceived(const QString& message);

protected slots:
    void receiveConnection();

private:
    void readFrom(QLocalSocket* socket);

    QString m_id;
    QString m_socketName;
    QLocalServer* m_server = nullptr;
    QtLP_Private::QtLockedFile m_lockFile;
};
