#pragma once

#include <QRect>
#include <QString>

// What identifies one desktop window, without its pictures: Qt Core only, so the
// settings remember a chosen window without the display libraries. QWndInfo adds
// the thumbnail and pixmap; a QWndInfo assigned to a QWndRecord keeps these.
struct QWndRecord
{
    unsigned long long m_nWindowId = 0; // X11 window id, widened
    int m_nProcessId = 0;               // _NET_WM_PID of the owner
    QString m_strTitle;                 // window name, or the owner's name
    QRect m_rcBounds;                   // global, top-left origin
    QString m_strBundlePath;            // executable of the owner process
    QString m_strBundleIdentifier;      // the window's class name
};
