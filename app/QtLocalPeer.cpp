/*
 * Decides which process is the first instance and carries messages to it. The constructor derives
 * a socket path from the id and opens a lock file beside it; isClient() then tries the lock, and
 * the process that gets it starts listening. A sender connects, checks the peer's user, writes a
 * length and the text, and waits for the ack. The receiving side keeps each connection's progress
 * in dynamic properties of its socket, shared by readyRead, which collects the bytes, and a timer,
 * which drops slow senders. Receiving needs a running event loop.
 */
#include "QtLocalPeer.h"

#include "ZvSafeFiles.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

const char* QtLocalPeer::ack = "ack";
int QtLocalPeer::receiveTimeoutMs = 5000;

namespace {
const char* kPending = "zvPendingLength";
const char* kBuffer = "zvBuffer";
}

// An empty id is replaced in the caller's string by the program's path, and in path mode
// backslashes there become slashes. The prefix is only for reading: "/usr/bin/screen-recorder"
// gives "screen". The checksum covers the whole id, so equal file names in different folders
// normally differ, and the user id is added in hex, 1000 as "3e8".
QString QtLocalPeer::checkSocketName(QString& id, bool pathMode)
{
    QString prefix = id;
    const bool usePath = id.isEmpty() || pathMode;
    if (id.isEmpty())
        id = QCoreApplication::applicationFilePath();
    if (usePath) {
        id.replace('\\', '/');
        prefix = id.section('/', -1);
    }
    prefix.remove(QRegularExpression("[^a-zA-Z]"));
    prefix.truncate(6);
    const QByteArray idc = id.toUtf8();
    const quint16 sum = qChecksum(idc.constData(), uint(idc.size()));
    return QLatin1String("qtsingleapp-") + prefix + QLatin1Char('-') + QString::number(sum, 16) + QLatin1Char('-') +
           QString::number(::getuid(), 16);
}

QString QtLocalPeer::runtimeFolder()
{
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    // A relative path is refused, since it would depend on the working directory and two starts
    // could then miss each other.
    if (!xdg.isEmpty() && xdg.startsWith('/') && ZvSafeFiles::folderIsPrivate(QString::fromLocal8Bit(xdg)))
        return QDir::cleanPath(QString::fromLocal8Bit(xdg));
    return ZvSafeFiles::privateTempFolder();
}

bool QtLocalPeer::peerIsSameUser(qintptr socketDescriptor)
{
    struct ucred cred;
    socklen_t len = sizeof cred;
    // The kernel fills in these credentials for the connected socket, so the other side cannot
    // choose them in its message.
    if (socketDescriptor < 0 || ::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == ::geteuid();
}

bool QtLocalPeer::openLockFile(const QString& path)
{
    // Never through a link, and only a plain file of this user's.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat st;
    // The checks look at the open descriptor rather than the path, so they apply to the very file
    // that will be locked.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return false;
    }
    m_lockFile.setFileName(path);
    // The descriptor overload of QFile is named explicitly because QtLockedFile's own open() hides
    // it. AutoCloseHandle makes m_lockFile the owner of fd from here on.
    return m_lockFile.QFile::open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle);
}

QtLocalPeer::QtLocalPeer(QObject* parent, const QString& appId) : QObject(parent), m_id(appId)
{
    // checkSocketName() may rewrite m_id, so applicationId() returns the program path when no id
    // was given.
    const QString name = checkSocketName(m_id, false);
    const QString folder = runtimeFolder();
    m_server = new QLocalServer(this);
    // Only this user may connect.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (folder.isEmpty())
        return;
    m_socketName = folder + QLatin1Char('/') + name;
    if (!openLockFile(m_socketName + QLatin1String("-lockfile")))
        qWarning("Error: cannot open the single-instance lock file in %s", qPrintable(folder));
}

// This is more than a query: the first call that gets the lock also starts the server. Later calls
// in that process return at the first test, so listening and the connection to receiveConnection()
// are set up once. True means that another process holds the lock.
bool QtLocalPeer::isClient()
{
    if (m_lockFile.isLocked())
        return false;
    // Without a private lock this start runs on its own rather than be kept out.
    if (!m_lockFile.isOpen())
        return false;
    // The lock is tried without waiting, so a later start learns at once that it is a client.
    if (!m_lockFile.lock(QtLP_Private::QtLockedFile::WriteLock, false))
        return true;
    bool ok = m_server->listen(m_socketName);
    if (!ok && m_server->serverError() == QAbstractSocket::AddressInUseError) {
        // A socket left by an instance that died; the folder is ours alone.
        QFile::remove(m_socketName);
        ok = m_server->listen(m_socketName);
    }
    if (!ok)
        qWarning("QtSingleCoreApplication: listen on local socket failed, %s", qPrintable(m_server->errorString()));
    QObject::connect(m_server, &QLocalServer::newConnection, this, &QtLocalPeer::receiveConnection);
    return false;
}

bool QtLocalPeer::sendMessage(const QString& message, int timeout)
{
    // If no other instance holds the lock, this call makes the present process the first instance
    // and returns false without sending.
    if (!isClient())
        return false;
    return sendMessageToSocket(m_socketName, message, timeout);
}

bool QtLocalPeer::sendMessageToSocket(QString socketName, const QString& message, int timeout)
{
    return sendMessageTo(socketName, message, timeout);
}

bool QtLocalPeer::sendMessageTo(const QString& name, const QString& message, int timeout)
{
    if (name.isEmpty())
        return false;
    QString socketName = name;
    // A bare name is looked for in this user's runtime folder, never elsewhere.
    if (!socketName.contains(QLatin1Char('/'))) {
        const QString folder = runtimeFolder();
        if (folder.isEmpty())
            return false;
        socketName = folder + QLatin1Char('/') + socketName;
    }
    QLocalSocket socket;
    bool connected = false;
    // Two tries with a pause cover a first instance that has its lock but is not listening yet.
    // With a timeout of 5000 each try waits up to 2500 ms, with 250 ms between them; the write and
    // the reply then have waits of their own.
    for (int attempt = 0; attempt < 2; ++attempt) {
        socket.connectToServer(socketName);
        connected = socket.waitForConnected(timeout / 2);
        if (connected || attempt == 1)
            break;
        QThread::msleep(250);
    }
    if (!connected)
        return false;
    // The message carries file paths: it goes only to a receiver of this user's.
    if (!peerIsSameUser(socket.socketDescriptor())) {
        qWarning("Error: the single-instance socket %s belongs to another user", qPrintable(socketName));
        return false;
    }
    const QByteArray utf8 = message.toUtf8();
    QDataStream ds(&socket);
    // writeBytes puts a 32-bit big-endian length before the data: "hi" goes out as 00 00 00 02 68
    // 69. readFrom() relies on this layout.
    ds.writeBytes(utf8.constData(), uint(utf8.size()));
    if (!socket.waitForBytesWritten(timeout))
        return false;
    if (!socket.waitForReadyRead(timeout))
        return false;
    // The receiver may send "ack" in more than one piece.
    QByteArray reply = socket.read(qstrlen(ack));
    while (reply.size() < int(qstrlen(ack)) && socket.waitForReadyRead(timeout))
        reply += socket.read(qstrlen(ack) - reply.size());
    return reply == ack;
}

void QtLocalPeer::receiveConnection()
{
    // Every pending connection is read on its own, without blocking the GUI:
    // a silent or oversized sender is dropped after a short time.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (!peerIsSameUser(socket->socketDescriptor())) {
            qWarning("Error: a connection to the single-instance socket from another user was refused");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The property holds the connection's state: -1 while the length is awaited, 0 or more for
        // the announced length, -2 once the connection is answered or given up.
        socket->setProperty(kPending, -1);
        QPointer<QLocalSocket> guard(socket);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // The socket may be deleted before the timer fires, so the lambda holds a QPointer, which
        // turns null by itself, and not the raw pointer.
        QTimer::singleShot(receiveTimeoutMs, this, [guard] {
            if (guard && guard->property(kPending).toLongLong() != -2) {
                qWarning("QtLocalPeer: Message reception failed %s", "timed out");
                guard->abort();
                guard->deleteLater();
            }
        });
        // Bytes that came before readyRead was connected might raise no further signal, so they
        // are read here.
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void QtLocalPeer::readFrom(QLocalSocket* socket)
{
    qint64 pending = socket->property(kPending).toLongLong();
    if (pending == -2)
        return; // already answered
    QByteArray buffer = socket->property(kBuffer).toByteArray();
    if (pending == -1) {
        // The length is taken only when all four of its bytes are there; until then they stay in
        // the socket for the next readyRead.
        if (socket->bytesAvailable() < 4)
            return;
        QDataStream ds(socket);
        quint32 len = 0;
        ds >> len;
        if (len > MaxMessageSize) {
            qWarning("QtLocalPeer: Message reception failed %s", "message too large");
            socket->setProperty(kPending, -2);
            socket->abort();
            socket->deleteLater();
            return;
        }
        pending = len;
        socket->setProperty(kPending, pending);
    }
    // Reads no further than the announced length. Of 10 bytes with 6 already buffered, at most 4
    // are taken, and anything after them stays unread.
    buffer += socket->read(pending - buffer.size());
    // A peer that has closed is no failure at this point, as its last bytes may already have
    // completed the message.
    if (socket->error() != QLocalSocket::UnknownSocketError && socket->error() != QLocalSocket::PeerClosedError) {
        qWarning("QtLocalPeer: Message reception failed %s", qPrintable(socket->errorString()));
        socket->setProperty(kPending, -2);
        socket->abort();
        socket->deleteLater();
        return;
    }
    if (buffer.size() < pending) {
        socket->setProperty(kBuffer, buffer);
        return;
    }
    // Set before the reply is written, so a further readyRead or the timer finds the message done
    // and it is not emitted twice.
    socket->setProperty(kPending, -2);
    // The text ends at the first zero byte, so a sender may include a terminator: "a.mp4" plus a
    // zero byte arrives as "a.mp4".
    const int zero = buffer.indexOf('\0');
    const QString message = QString::fromUtf8(zero >= 0 ? buffer.left(zero) : buffer);
    socket->write(ack, qstrlen(ack));
    socket->waitForBytesWritten(1000);
    socket->disconnectFromServer();
    // Emitted last, so the sender has its ack before the receiving slots run, however long they
    // take.
    emit messageReceived(message);
}

// Its own meta-object code, so a program linking only the peer does not pull
// in the whole library through the combined one.
#include "moc_QtLocalPeer.cpp"
