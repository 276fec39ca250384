#pragma once

#include <QString>

class QXMLElement;

namespace ZVFormatFiles {

// Parses a format file of the application data. A missing file gives null
// quietly; a file that exists but does not parse gives null, an "Error:" log
// line and a copy of its bytes as "<path>.bad".
QXMLElement* readFormatFile(const QString& path);

// Writes the document whole or not at all; logs a failure.
bool writeFormatFile(QXMLElement* root, const QString& path);

} // namespace ZVFormatFiles
