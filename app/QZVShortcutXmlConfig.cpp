/*
 * Turns a hotkey file into a collection of items and a collection back into a file. Loading goes
 * through isValidFile(), which either fills the document or, for content that cannot be used,
 * moves the file aside and supplies an empty root, so the caller gets an empty collection instead
 * of nullptr. Saving builds a fresh document from the collection and hands it to SaveXml(). A
 * collection returned by analysisXml() belongs to the caller, who gives it back through
 * releaseCombined().
 */
#include "QZVShortcutXmlConfig.h"

#include "KXLogFile.h"
#include "QProjectConfig.h"
#include "QZVAppShortcutManager.h"
#include "ZVXmlFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {
bool isResourceFile(const QString& path)
{
    const QString res = QFileInfo(QZVProjectPath::getResourcePath()).canonicalFilePath();
    const QString file = QFileInfo(path).canonicalFilePath();
    // Both paths are canonical, so links and ".." are resolved first. The added slash keeps
    // /app/res2/a.xml from counting as inside /app/res. An absent resource folder has an empty
    // canonical path and contains nothing.
    return !res.isEmpty() && file.startsWith(res + "/");
}
} // namespace

QZVShortcutCombined* QZVShortcutXmlConfig::analysisXml(QString path)
{
    if (!QFileInfo::exists(path))
        return nullptr;
    QDomDocument doc;
    if (!isValidFile(path, doc))
        return nullptr;
    auto* combined = new QZVShortcutCombined;
    for (QDomNode node = doc.documentElement().firstChild(); !node.isNull(); node = node.nextSibling()) {
        QZVShortCutItem* item = combined->createItem();
        const QDomElement el = node.toElement();
        item->setShortcutId(el.attribute("id").toInt());
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        // Text that does not parse leaves the item without a combination from the file, but the
        // item is still added under its id.
        if (QZVShortCutItem::analysisKeyAndmodifier(el.attribute("shortcut"), key, mods))
            item->setKeyAndModifiers(key, mods);
        combined->addStItem(item);
    }
    return combined;
}

bool QZVShortcutXmlConfig::isValidFile(QString path, QDomDocument& doc)
{
    // Bounded, and never a FIFO or a device (see ZVXmlFiles::readXmlFile).
    QByteArray bytes;
    const ZVXmlFiles::XmlRead read = ZVXmlFiles::readXmlFile(path, bytes);
    if (read == ZVXmlFiles::XmlRead::Missing || read == ZVXmlFiles::XmlRead::NotAFile
        || read == ZVXmlFiles::XmlRead::Unreadable)
        return false;
    QString error;
    if (read == ZVXmlFiles::XmlRead::Ok && doc.setContent(bytes, false, &error))
        return true;
    KXLog("[UI] Xml Path:%s", path.toUtf8().constData());
    KXLog("[UI] %s", error.toUtf8().constData());
    qWarning("Warning QZVShortcutXmlConfig::isValidFile: %s", qPrintable(path));
    // The broken file is kept beside, never deleted; a shipped file is left as it is.
    if (!isResourceFile(path)) {
        const QString bad = path + ".bad";
        // QFile::rename does not overwrite, so an earlier .bad file has to go first; only the
        // latest broken file is kept.
        QFile::remove(bad);
        if (!QFile::rename(path, bad))
            KXLog("Error: [UI] cannot keep the unreadable hotkey file as %s", bad.toUtf8().constData());
    }
    // Replaces whatever a failed parse left in doc, so the loop in analysisXml() finds no
    // children.
    doc = QDomDocument();
    doc.appendChild(doc.createElement("ROOTITEM"));
    return true;
}

void QZVShortcutXmlConfig::saveShortcutItem(QString path, QZVShortcutCombined* collection, bool temp)
{
    if (!collection || path.isEmpty())
        return;
    QDomDocument doc;
    QDomElement root = doc.createElement("ROOTITEM");
    doc.appendChild(root);
    for (int i = 0; i < collection->count(); ++i) {
        QZVShortCutItem* item = collection->at(i);
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        // The same flag is passed to getShortCut() below, so the stored keys and the readable text
        // describe the same combination.
        if (temp)
            item->getTempKeyAndModifier(key, mods);
        else
            item->getKeyAndModifiers(key, mods);
        QDomElement el = doc.createElement("st_item");
        el.setAttribute("id", item->getShortcutId());
        el.setAttribute("shortcut", QZVShortCutItem::storedText(key, mods));
        el.setAttribute("describe", item->getDescribe());
        el.setAttribute("keyboard", item->getShortCut(temp));
        root.appendChild(el);
    }
    SaveXml(path, doc);
}

bool QZVShortcutXmlConfig::SaveXml(QString path, QDomDocument doc)
{
    // Written whole or not at all (the one write road, the user told when it fails), and
    // never through another user's link.
    return ZVXmlFiles::saveDom(path, doc); // no XML declaration in these files
}

void QZVShortcutXmlConfig::releaseCombined(QZVShortcutCombined* collection)
{
    delete collection;
}

#include "moc_QZVShortcutXmlConfig.cpp"
