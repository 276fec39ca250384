/*
 * Reads and writes format files as QXMLElement trees and logs failures; a null or false result is
 * all the caller gets back.
 */
#include "ZVFormatFiles.h"

#include "KXLogFile.h"
#include "QXMLElement.h"
#include "ZVXmlFiles.h"

#include <QFileInfo>

namespace ZVFormatFiles {

QXMLElement* readFormatFile(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return nullptr;
    QXMLElement* root = QXMLElement::CreateElementByFile(path);
    if (root)
        return root;
    KXLog("Error: [UI] format file %s does not parse", path.toUtf8().constData());
    // A path that isResourceFile accepts gets no bad copy, only the log line above.
    if (!ZVXmlFiles::isResourceFile(path))
        ZVXmlFiles::keepBadCopy(path, false);
    return nullptr;
}

bool writeFormatFile(QXMLElement* root, const QString& path)
{
    if (!root || path.isEmpty())
        return false;
    if (root->ExportXmlFile(path))
        return true;
    KXLog("Error: [UI] format file %s not written", path.toUtf8().constData());
    return false;
}

} // namespace ZVFormatFiles
