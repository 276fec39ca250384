#pragma once

#include <QApplication>
#include <QPointer>

class QtLocalPeer;
class QWidget;

// A QApplication that knows whether another instance of the same executable
// runs for this user, forwards messages to it, and raises a window when one arrives.
class QtSingleApplication : public QApplication
{
    Q_OBJECT
public:
    QtSingleApplication(int& argc, char** argv, bool GUIenabled = true);
    QtSingleApplication(const QString& appId, int& argc, char** argv);

    bool isRunning();
    QString id() const;
    QString socketName() const;
    static QString checkSocketNameForPath(QString& path);

    void setActivationWindow(QWidget* window, bool activate = true);
    QWidget* activationWindow() const;
    void setActivationWindowTempState();

public slots:
    bool sendMessage(const QString& message, int timeout = 5000);
    bool sendMessageToSocket(QString socketName, const QString& message, int timeout = 5000);
    void activateWindow();

signals:
    void messageReceived(const QString& message);

protected:
    bool event(QEvent* e) override;

private:
    void sysInit(const QString& appId);

    QtLocalPeer* m_peer = nullptr;
    QPointer<QWidget> m_actWin;
    bool m_skipActivation = false;
};
