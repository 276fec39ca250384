#pragma once

#include <QString>

// Cursor-effect pictures are numbered "<n>.png" in a folder under Resources/.
// Pictures the user adds never go into Resources/: they are kept in the same
// sub-folder of the application-data folder, which is looked up first. The
// recorder's click effects, the mouse settings page and the cursor picker all
// find their pictures through these functions.

// The user's folder that stands for a picture folder (a folder outside
// Resources/ stands for itself). Ends with "/".
QString zvUserCursorFolder(const QString& folder);
// The picture to use for item `number` of the folder: the user's own when it
// exists, otherwise the one in the folder.
QString zvCursorImagePath(const QString& folder, int number);
// Copies `source` as the user's picture for item `number` of the folder. The
// file must be a readable image; it is written to a temporary file and renamed
// over the old picture only when complete, so a failure keeps the old one.
bool zvStoreUserCursorImage(const QString& folder, int number, const QString& source, QString* error = nullptr);
