#pragma once

#include <QString>
#include <QStringList>

// The skins name the "Tahoma" family. On Linux a free face of that name comes
// with the Wine fonts, outside fontconfig's folders; this registers it (and its
// bold face) with the application once (later calls answer from the first).
// Returns true when "Tahoma" resolves. The font step of the skins calls it, so
// the family resolves wherever a skin is applied; the application may call it
// at start for the kit's own Tahoma texts. The folder list is settable.
bool zvLoadSkinFonts();
void zvSetSkinFontFolders(const QStringList& folders);
QStringList zvSkinFontFolders();
