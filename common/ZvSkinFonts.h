#pragma once

#include <QString>
#include <QStringList>

// The skins name the "Tahoma" family. On Linux a free face of that name comes
// with the Wine fonts, outside fontconfig's folders; this registers it (and its
// bold face) with the application once. Returns true when "Tahoma" resolves
// afterwards. The folder list is settable for tests.
bool zvLoadSkinFonts();
void zvSetSkinFontFolders(const QStringList& folders);
QStringList zvSkinFontFolders();
