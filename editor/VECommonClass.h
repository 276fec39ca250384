#pragma once

#include "Utf32Text.h"

#include <QString>

// Where the editor's images and preset catalogues lie, and the few window and
// file-manager helpers the editor's dialogs use.
class VECommonClass
{
public:
    VECommonClass() {}
    virtual ~VECommonClass() {}

    // The program's resource folder, computed once and cached.
    static QString getResourcePath();
    // Makes the image and catalogue folders "<resource folder>/<name>/...".
    static void setCustomResPath(QString name);
    static QString getCustomResPath();
    static QString getVideoEffectsPath();
    static QString getVideoFramesPath();
    static QString getAudioEffectsPath();

    // Shows the file selected in the desktop's file manager.
    static void setOpenFinder(QString path);
    // Keeps a widget's window above ordinary windows; a widget without a
    // native window yet is left alone.
    static void setWindowTopHint(void* widget);
    static zvtext::Utf32Buffer ConvertCharToUtft32(const char* text);

    static bool m_bCustomSet;
    static QString m_customResPath;
    static QString s_resourcePath;

private:
    static QString folderOf(const char* name);
};
