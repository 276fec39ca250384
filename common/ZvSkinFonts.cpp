/*
 * Registers the Tahoma files from the first folder that makes the family resolve, and caches the
 * answer in g_state for later calls.
 */
#include "ZvSkinFonts.h"

#include "KXLogFile.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>

namespace {

// -1: not tried yet; 0 or 1: the answer of the last attempt.
int g_state = -1;

QStringList& folders()
{
    static QStringList list{QStringLiteral("/usr/share/wine/fonts"), QStringLiteral("/usr/lib/wine/fonts")};
    return list;
}

bool tahomaKnown()
{
    return QFontDatabase().families().contains(QStringLiteral("Tahoma"), Qt::CaseInsensitive);
}

} // namespace

void zvSetSkinFontFolders(const QStringList& list)
{
    folders() = list;
    // Forgets the cached answer, so the next load searches the new folders.
    g_state = -1;
}
QStringList zvSkinFontFolders() { return folders(); }

bool zvLoadSkinFonts()
{
    if (g_state >= 0)
        return g_state == 1;
    // Set before the search so that each early success can just return; only the final failure
    // path changes it to 0.
    g_state = 1;
    if (tahomaKnown())
        return true;
    for (const QString& dir : folders()) {
        for (const char* name : {"tahoma.ttf", "tahomabd.ttf"}) {
            const QString path = QDir(dir).filePath(QLatin1String(name));
            if (QFile::exists(path) && QFontDatabase::addApplicationFont(path) < 0)
                KXLog("[UI] Warning: font %s could not be loaded", path.toUtf8().constData());
        }
        if (tahomaKnown())
            return true;
    }
    KXLog("[UI] Warning: no Tahoma face found, the skins fall back to the default family");
    g_state = 0;
    return false;
}
