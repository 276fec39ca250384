// The picture part of the write road's face (ZvSafeWrite.h): in zvtypes, which has Qt Gui.
#include "ZvSafeWrite.h"

#include "KXSafeWrite.h"

#include <QFileInfo>
#include <QImage>
#include <QImageWriter>

namespace ZvSafeWrite {

bool saveImage(const QImage& image, const QString& target, const char* format, int quality, QString* reason,
               const QStringList& sources)
{
    QByteArray fmt = format && *format ? QByteArray(format) : QFileInfo(target).suffix().toLower().toLatin1();
    if (fmt == "jpeg")
        fmt = "jpg";
    ZvSafeFile file(target, sources);
    bool ok = false;
    if (image.isNull()) {
        file.setFailed(kxsafe::Unfinished);
    } else if (file.open(QIODevice::WriteOnly)) {
        QImageWriter writer(&file, fmt);
        writer.setQuality(quality);
        // A failed write (the picture not encoded) keeps the file's own error, if any.
        if (!writer.write(image))
            file.setFailed(kxsafe::Unfinished);
        ok = file.commit();
    }
    if (reason)
        *reason = ok ? QString() : file.reason();
    return ok;
}

} // namespace ZvSafeWrite
