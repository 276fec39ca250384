#pragma once

#include <QDomDocument>
#include <QObject>

class QZVShortcutCombined;

// Reads and writes the hotkey files (root ROOTITEM, one st_item per hotkey).
class QZVShortcutXmlConfig : public QObject
{
    Q_OBJECT
public:
    static QZVShortcutCombined* analysisXml(QString path);
    static bool isValidFile(QString path, QDomDocument& doc);
    static void saveShortcutItem(QString path, QZVShortcutCombined* collection, bool temp);
    static bool SaveXml(QString path, QDomDocument doc);
    static void releaseCombined(QZVShortcutCombined* collection);
};
