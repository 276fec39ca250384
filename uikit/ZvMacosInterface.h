#pragma once

#include <QPoint>

class QWidget;

// Native window services behind a widget's top-level window. The positions
// of getWindowPos and setWgtGeometry use bottom-left-origin screen
// coordinates (y grows upward from the bottom of the primary screen).
class ZvMacosInterface
{
public:
    ZvMacosInterface() {}

    static QPoint getGlobalPos();
    static QPoint getWindowPos(QWidget* w);
    static void showMinimize(QWidget* w);
    static void setWgtGeometry(QWidget* w, int x, int y, int width, int height);
    // Keeps a child window above its parent window.
    static void setWgtTopLevel(QWidget* w);
    // There is no dock icon to hide on X11 (inline: the scheduler program calls
    // it and links nothing for it).
    static void hideDock() {}
    // UTF-32 (native byte order, 0-terminated) of a UTF-8 text. The buffer
    // belongs to the calling thread and stays valid until its next call.
    static char* ConvertCharToUtft32(char* utf8);
};
