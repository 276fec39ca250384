/*
 * Works down three sources in a fixed order: a hash of the machine id, the UUID stored by an
 * earlier call, then a fresh UUID that is stored before it is returned. An empty or unreadable
 * machine id file leads to the second source, and stored text that is no UUID leads to the third.
 */
#include "ZvDeviceId.h"

#include "KXLogFile.h"
#include "ZvSafeWrite.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QUuid>

namespace zvapp {

QString deviceId(const QString& machineIdFile, const QString& storeFile)
{
    QFile machine(machineIdFile);
    if (machine.open(QIODevice::ReadOnly)) {
        const QByteArray id = machine.read(256).trimmed();
        if (!id.isEmpty()) {
            return QString::fromLatin1(
                QMessageAuthenticationCode::hash(id, "Zenvora Screen Recorder device id", QCryptographicHash::Sha256)
                    .toHex()
                    .left(32));
        }
    }
    QFile stored(storeFile);
    if (stored.open(QIODevice::ReadOnly)) {
        const QString id = QString::fromLatin1(stored.read(64)).trimmed();
        if (!QUuid(id).isNull())
            return QUuid(id).toString(QUuid::WithoutBraces);
    }
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDir().mkpath(QFileInfo(storeFile).absolutePath());
    ZvSafeFile out(storeFile);
    if (!out.open(QIODevice::WriteOnly) || out.write(id.toLatin1() + "\n") < 0 || !out.commit()) {
        KXLog("[UI] Error: could not keep the device id in \"%s\"", storeFile.toUtf8().constData());
        // An identifier that could not be kept would differ at the next call, so the caller gets
        // none.
        return QString();
    }
    return id;
}

} // namespace zvapp
