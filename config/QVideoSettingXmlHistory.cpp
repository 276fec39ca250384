// The older converted-file history (History.xml) and the MD5 list (ConvertedMd5.xml).
#include "QVideoSettingXml.h"

#include "ZVXmlFiles.h"

#include <QFileInfo>

namespace {

const char* kHistoryFile = "History.xml";
const char* kMd5File = "ConvertedMd5.xml";

QString slashes(QString path)
{
    return path.replace('\\', '/');
}

// Writes the flags in the form readRecord expects, where anything but "Y" reads as false.
const char* yn(bool flag) { return flag ? "Y" : "N"; }

} // namespace

// Returns the first item stored for the path, as a handle into doc. With normalise set, both sides
// are compared with forward slashes, so C:\v\a.mp4 finds C:/v/a.mp4. Without it the text must be
// identical, and those two would count as different items. Letter case matters in both modes.
QDomElement QVideoSettingXml::findHistoryItem(const QDomDocument& doc, const QString& path, bool normalise)
{
    const QString wanted = normalise ? slashes(path) : path;
    for (QDomNode n = doc.documentElement().firstChild(); !n.isNull(); n = n.nextSibling()) {
        const QDomElement e = n.toElement();
        if (e.isNull())
            continue;
        const QString stored = e.attribute("Converted_path_");
        if ((normalise ? slashes(stored) : stored) == wanted)
            return e;
    }
    return QDomElement();
}

// The details sit on the first child of the item, while the path is an attribute of the item
// itself. This method therefore leaves strConvertedPath alone, and the caller sets it. An item
// without a child gives empty strings, false flags and zero numbers.
void QVideoSettingXml::readRecord(const QDomElement& item, convertedInfo* info)
{
    const QDomElement r = item.firstChild().toElement();
    info->strImgPath = r.attribute("Img_path_");
    info->strTitle = r.attribute("Title_");
    // The spelling of this key is part of the file format. SaveConvertedInfo writes the same one,
    // so changing it in one place would lose the value.
    info->strResolution = r.attribute("Resolutin_");
    info->strTime = r.attribute("Time_");
    info->strSize = r.attribute("Size_");
    info->strCreateTime = r.attribute("Create_time_");
    info->strFormat = r.attribute("Format_");
    info->strExtend = r.attribute("Extend_");
    info->strArtist = r.attribute("Artist_");
    info->strAlbum = r.attribute("Album_");
    info->strGenre = r.attribute("Genre_");
    info->strPreferencePath = r.attribute("preferencePath_");
    info->bVideoFile = r.attribute("Video_file") == "Y";
    info->bImageFile = r.attribute("Image_file") == "Y";
    info->bNewFile = r.attribute("New_file") == "Y";
    // The "0" covers a missing attribute. Text that does not parse as a number gives 0 as well.
    info->llCreateTime = r.attribute("Int_Create_Time", "0").toLongLong(nullptr, 10);
    info->llDuration = r.attribute("Int_Duration", "0").toLongLong(nullptr, 10);
    info->llFileSize = r.attribute("Int_File_Size", "0").toLongLong(nullptr, 10);
}

// Registers a path without any details. SaveConvertedInfo can add the child record to the same
// item later, because it looks up the path in the same exact way.
void QVideoSettingXml::SetConvertedPath(const QString& path)
{
    const QString file = appDataFile(kHistoryFile);
    QDomDocument doc;
    if (!loadDocument(file, doc, Load::OrCreate))
        return;
    QDomElement item = findHistoryItem(doc, path, false);
    if (item.isNull()) {
        item = doc.createElement("Path_item");
        doc.documentElement().appendChild(item);
    }
    item.setAttribute("Converted_path_", path);
    SaveXml(file, doc);
}

// Returns the paths whose files exist at the time of the call and drops the other items from the
// history, details included. The file is rewritten only if something was dropped.
QStringList QVideoSettingXml::GetConvertedPath()
{
    QStringList paths;
    const QString file = appDataFile(kHistoryFile);
    QDomDocument doc;
    if (!loadDocument(file, doc, Load::Only))
        return paths;
    QDomElement root = doc.documentElement();
    bool changed = false;
    QDomNode n = root.firstChild();
    while (!n.isNull()) {
        // The next sibling is taken before the removal, because a removed node no longer leads to
        // its former neighbours.
        const QDomNode next = n.nextSibling();
        const QString path = n.toElement().attribute("Converted_path_");
        if (!path.isEmpty() && QFileInfo::exists(path)) {
            paths.append(path);
        } else {
            // Nodes without a path, comments among them, end up here too.
            root.removeChild(n);
            changed = true;
        }
        n = next;
    }
    if (changed)
        SaveXml(file, doc);
    return paths;
}

// Each path in the list removes at most one item, compared as exact text. To remove two items with
// the same path, the path must be listed twice.
void QVideoSettingXml::DeleteConvertedPath(const QStringList& paths)
{
    const QString file = appDataFile(kHistoryFile);
    QDomDocument doc;
    if (!loadDocument(file, doc, Load::Only))
        return;
    QStringList left = paths;
    QDomElement root = doc.documentElement();
    bool changed = false;
    QDomNode n = root.firstChild();
    // The walk ends early once each requested path has been used up.
    while (!n.isNull() && !left.isEmpty()) {
        const QDomNode next = n.nextSibling();
        const int at = left.indexOf(n.toElement().attribute("Converted_path_"));
        if (at >= 0) {
            root.removeChild(n);
            left.removeAt(at);
            changed = true;
        }
        n = next;
    }
    if (changed)
        SaveXml(file, doc);
}

// Adds the item or updates the existing one. The caller keeps ownership of info; only its values
// are copied into the document. Null is ignored.
void QVideoSettingXml::SaveConvertedInfo(convertedInfo* info)
{
    if (!info)
        return;
    const QString file = appDataFile(kHistoryFile);
    QDomDocument doc;
    if (!loadDocument(file, doc, Load::OrCreate))
        return;
    QDomElement item = findHistoryItem(doc, info->strConvertedPath, false);
    if (item.isNull()) {
        item = doc.createElement("Path_item");
        item.setAttribute("Converted_path_", info->strConvertedPath);
        doc.documentElement().appendChild(item);
    }
    QDomElement r = item.firstChild().toElement();
    // The readers take the details from the first child, so the record must stand there. If the
    // first child is some other node, such as a comment, the new record is put in front of it and
    // the old node stays.
    if (!item.hasChildNodes() || r.isNull()) {
        r = doc.createElement("CONVERTED_INFO_");
        if (item.hasChildNodes())
            item.insertBefore(r, item.firstChild());
        else
            item.appendChild(r);
    }
    r.setAttribute("Img_path_", info->strImgPath);
    r.setAttribute("Title_", info->strTitle);
    r.setAttribute("Resolutin_", info->strResolution);
    r.setAttribute("Time_", info->strTime);
    r.setAttribute("Size_", info->strSize);
    r.setAttribute("Create_time_", info->strCreateTime);
    r.setAttribute("Format_", info->strFormat);
    r.setAttribute("Extend_", info->strExtend);
    r.setAttribute("Artist_", info->strArtist);
    r.setAttribute("Album_", info->strAlbum);
    r.setAttribute("Genre_", info->strGenre);
    r.setAttribute("preferencePath_", info->strPreferencePath);
    r.setAttribute("Video_file", yn(info->bVideoFile));
    r.setAttribute("Image_file", yn(info->bImageFile));
    r.setAttribute("New_file", yn(info->bNewFile));
    r.setAttribute("Int_Create_Time", QString::number(info->llCreateTime));
    r.setAttribute("Int_Duration", QString::number(info->llDuration));
    r.setAttribute("Int_File_Size", QString::number(info->llFileSize));
    SaveXml(file, doc);
}

// The result belongs to this object and is deleted by the next call, so a caller must copy what it
// wants to keep. Null means that the history did not load or has no such path.
convertedInfo* QVideoSettingXml::GetConvertedInfo(const QString& path)
{
    delete m_convertInfo;
    // The pointer is cleared at once, because the early returns below would otherwise leave it on
    // deleted memory.
    m_convertInfo = nullptr;
    QDomDocument doc;
    if (!loadDocument(appDataFile(kHistoryFile), doc, Load::Only))
        return nullptr;
    const QDomElement item = findHistoryItem(doc, path, true);
    if (item.isNull())
        return nullptr;
    m_convertInfo = new convertedInfo();
    // The path comes from the argument with its slashes turned, not from the file.
    m_convertInfo->strConvertedPath = slashes(path);
    readRecord(item, m_convertInfo);
    return m_convertInfo;
}

// Removes the first matching item together with its details. The converted file itself is not
// touched.
void QVideoSettingXml::removeConvertedInfo(const QString& path)
{
    const QString file = appDataFile(kHistoryFile);
    QDomDocument doc;
    if (!loadDocument(file, doc, Load::Only))
        return;
    const QDomElement item = findHistoryItem(doc, path, true);
    if (item.isNull())
        return;
    doc.documentElement().removeChild(item);
    SaveXml(file, doc);
}

void QVideoSettingXml::RemoveAllConvertedInfo()
{
    const QString file = appDataFile(kHistoryFile);
    QDomDocument doc;
    if (!loadDocument(file, doc, Load::Only))
        return;
    QDomElement root = doc.documentElement();
    while (root.hasChildNodes())
        root.removeChild(root.lastChild());
    SaveXml(file, doc);
}

// Finds the item whichever slashes the old path uses, but stores the new path exactly as given.
// The details stay attached to the item.
void QVideoSettingXml::changeConvertedInfoPath(const QString& oldPath, const QString& newPath)
{
    const QString file = appDataFile(kHistoryFile);
    QDomDocument doc;
    if (!loadDocument(file, doc, Load::Only))
        return;
    QDomElement item = findHistoryItem(doc, oldPath, true);
    if (item.isNull())
        return;
    item.setAttribute("Converted_path_", newPath);
    SaveXml(file, doc);
}

// Sets an attribute of the details record. The path itself is an attribute of the item one level
// up, so it is changed through changeConvertedInfoPath. The lookup is exact, with no turning of
// slashes.
void QVideoSettingXml::changeConvertedInfoValue(const QString& path, const QString& key, const QString& value)
{
    if (!ZVXmlFiles::checkName(key, "attribute"))
        return;
    const QString file = appDataFile(kHistoryFile);
    QDomDocument doc;
    if (!loadDocument(file, doc, Load::OrCreate))
        return;
    const QDomElement item = findHistoryItem(doc, path, false);
    if (!item.isNull() && item.hasChildNodes()) {
        QDomElement r = item.firstChild().toElement();
        if (!r.isNull())
            r.setAttribute(key, value);
    }
    // Saved even when no item matched, in which case the content is what was loaded.
    SaveXml(file, doc);
}

QString QVideoSettingXml::getPreferencePath(const QString& path)
{
    QDomDocument doc;
    if (!loadDocument(appDataFile(kHistoryFile), doc, Load::Only))
        return QString();
    const QDomElement item = findHistoryItem(doc, path, true);
    if (item.isNull())
        return QString();
    // An item without details yields an empty string, the same as an unknown path.
    return item.firstChild().toElement().attribute("preferencePath_");
}

// Appends one new object per item to the list, and the caller then owns these objects. The
// New_file marks are cleared in the file on the way, so a conversion is reported as new by one
// call and no longer by the next.
void QVideoSettingXml::analysisConvertedInfo(QList<convertedInfo*>* list)
{
    const QString file = appDataFile(kHistoryFile);
    QDomDocument doc;
    if (!loadDocument(file, doc, Load::Only))
        return;
    bool changed = false;
    for (QDomNode n = doc.documentElement().firstChild(); !n.isNull(); n = n.nextSibling()) {
        const QDomElement item = n.toElement();
        if (item.isNull())
            continue;
        auto* info = new convertedInfo();
        info->strConvertedPath = slashes(item.attribute("Converted_path_"));
        readRecord(item, info);
        // The record was read before the mark is cleared, so info still says "new" to the caller.
        if (info->bNewFile) {
            QDomElement r = item.firstChild().toElement();
            if (!r.isNull()) {
                r.setAttribute("New_file", "N");
                changed = true;
            }
        }
        // A null list is allowed: the marks are cleared all the same and the object is freed here.
        if (list)
            list->append(info);
        else
            delete info;
    }
    if (changed)
        SaveXml(file, doc);
}

// Collects the values in a single attribute, each followed by "_". Saving "aa" and then "bb" gives
// "aa_" and then "aa_bb_". An empty value is ignored.
void QVideoSettingXml::SaveConvertedPathMd5(const QString& md5)
{
    if (md5.isEmpty())
        return;
    const QString file = appDataFile(kMd5File);
    QDomDocument doc;
    if (!loadDocument(file, doc, Load::OrCreate))
        return;
    QDomElement root = doc.documentElement();
    QDomElement last = root.lastChild().toElement();
    const QString stored = last.isNull() ? QString() : last.attribute("Converted_path_md5");
    if (!stored.isEmpty()) {
        // Text that is already contained in the attribute is not added again, and the file is not
        // written.
        if (stored.contains(md5))
            return;
        // The two-argument arg() replaces both places in one pass, so a percent sign inside the
        // stored text cannot be taken for a placeholder.
        last.setAttribute("Converted_path_md5", QString("%1%2_").arg(stored, md5));
    } else {
        QDomElement item = doc.createElement("Path_item");
        item.setAttribute("Converted_path_md5", QString("%1_").arg(md5));
        root.appendChild(item);
    }
    SaveXml(file, doc);
}

// Returns the whole chain and not a single value. Splitting "aa_bb_" at "_" gives an empty last
// part.
QString QVideoSettingXml::getConvertedPathMd5()
{
    QDomDocument doc;
    if (!loadDocument(appDataFile(kMd5File), doc, Load::Only))
        return QString();
    return doc.documentElement().firstChild().toElement().attribute("Converted_path_md5");
}
