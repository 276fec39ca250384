/*
 * Joins a QApplication to a QtLocalPeer: the calls for instance checks and sending are passed to
 * the peer, and its incoming messages are re-emitted as the application's own signal. A registered
 * window can be raised on each message, through a second connection to the same peer signal. The
 * peer is a child of the application and is deleted with it.
 */
#include "QtSingleApplication.h"

#include "QtLocalPeer.h"

#include <QFileOpenEvent>
#include <QWidget>

QtSingleApplication::QtSingleApplication(int& argc, char** argv, bool) : QApplication(argc, argv)
{
    // With an empty id the peer uses the program's path, so copies started from the same path find
    // each other.
    sysInit(QString());
}

QtSingleApplication::QtSingleApplication(const QString& appId, int& argc, char** argv) : QApplication(argc, argv)
{
    sysInit(appId);
}

void QtSingleApplication::sysInit(const QString& appId)
{
    m_actWin = nullptr;
    m_skipActivation = false;
    m_peer = new QtLocalPeer(this, appId);
    // Connected here, ahead of any activation window, so handlers connected directly to the
    // application's signal run before activateWindow() and can still call
    // setActivationWindowTempState() for that same message.
    connect(m_peer, &QtLocalPeer::messageReceived, this, &QtSingleApplication::messageReceived);
}

bool QtSingleApplication::isRunning()
{
    return m_peer->isClient();
}

bool QtSingleApplication::sendMessage(const QString& message, int timeout)
{
    return m_peer->sendMessage(message, timeout);
}

bool QtSingleApplication::sendMessageToSocket(QString socketName, const QString& message, int timeout)
{
    return m_peer->sendMessageToSocket(socketName, message, timeout);
}

QString QtSingleApplication::checkSocketNameForPath(QString& path)
{
    path.replace('\\', '/');
    // A copy is passed because checkSocketName() may rewrite its argument. Path mode yields the
    // name a program at that path gives itself when started without an id.
    QString id = path;
    return QtLocalPeer::checkSocketName(id, true);
}

QString QtSingleApplication::id() const
{
    return m_peer->applicationId();
}

QString QtSingleApplication::socketName() const
{
    return m_peer->socketName();
}

void QtSingleApplication::setActivationWindow(QWidget* window, bool activate)
{
    m_actWin = window;
    // UniqueConnection keeps repeated calls from raising the window several times per message.
    if (activate)
        connect(m_peer, &QtLocalPeer::messageReceived, this, &QtSingleApplication::activateWindow,
                Qt::UniqueConnection);
    else
        disconnect(m_peer, &QtLocalPeer::messageReceived, this, &QtSingleApplication::activateWindow);
}

QWidget* QtSingleApplication::activationWindow() const
{
    return m_actWin;
}

void QtSingleApplication::setActivationWindowTempState()
{
    m_skipActivation = true;
}

void QtSingleApplication::activateWindow()
{
    // The request to skip is used up by one activation; the next message raises the window again.
    if (m_skipActivation) {
        m_skipActivation = false;
        return;
    }
    if (m_actWin) {
        m_actWin->setWindowState(m_actWin->windowState() & ~Qt::WindowMinimized);
        m_actWin->raise();
        m_actWin->activateWindow();
    }
}

bool QtSingleApplication::event(QEvent* e)
{
    // The file name goes out through the application's signal, not the peer's, so this event does
    // not trigger activateWindow().
    if (e->type() == QEvent::FileOpen)
        emit messageReceived(static_cast<QFileOpenEvent*>(e)->file());
    return QApplication::event(e);
}

#include "moc_QtSingleApplication.cpp"
