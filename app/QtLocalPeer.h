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
    // The socket's full path, inside runtimeFolder().
    QString socketName() const { return m_socketName; }

    // The socket's file name (no folder) for an application id or program path.
    static QString checkSocketName(QString& id, bool pathMode);
    // The folder of the lock files and sockets: $XDG_RUNTIME_DIR when it is this
    // user's and closed to others, else a folder of the user's under the temporary
    // folder, created 0700; a folder someone else owns or can enter is never used.
    // Empty when there is none.
    static QString runtimeFolder();
    // Whether the process at the other end of a connected local socket runs as this user.
    static bool peerIsSameUser(qintptr socketDescriptor);
    static const char* ack;

signals:
    void messageReceived(const QString& message);

protected slots:
    void receiveConnection();

private:
    void readFrom(QLocalSocket* socket);
    bool openLockFile(const QString& path);

    QString m_id;
    QString m_socketName;
    QLocalServer* m_server = nullptr;
    QtLP_Private::QtLockedFile m_lockFile;
};
