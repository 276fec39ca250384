#pragma once

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QRect>
#include <QString>

// One desktop window as the window list reports it. Copies are deep: the
// thumbnail and pixmap are duplicated, never shared between two records.
class QWndInfo : public QObject
{
public:
    explicit QWndInfo(QObject* parent = nullptr) : QObject(parent) {}
    QWndInfo(const QWndInfo& other) : QObject(nullptr) { copyFrom(other); }
    QWndInfo& operator=(const QWndInfo& other)
    {
        if (this != &other) {
            clearImages();
            copyFrom(other);
        }
        return *this;
    }
    ~QWndInfo() override { clearImages(); }

    // Kept for callers that hand view geometry to the record; nothing changes.
    bool UpdateRect(QRect) { return true; }

    unsigned long long m_nWindowId = 0; // X11 window id, widened
    int m_nProcessId = 0;               // _NET_WM_PID of the owner
    QImage* m_pThumbnail = nullptr;     // owned, may be null
    QString m_strTitle;                 // window name, or the owner's name
    QRect m_rcBounds;                   // global, top-left origin
    QPixmap* m_pPixmap = nullptr;       // owned, may be null; not filled by the enumerator
    QString m_strBundlePath;            // executable of the owner process
    QString m_strBundleIdentifier;      // the window's class name

private:
    void clearImages()
    {
        delete m_pThumbnail;
        m_pThumbnail = nullptr;
        delete m_pPixmap;
        m_pPixmap = nullptr;
    }
    void copyFrom(const QWndInfo& o)
    {
        m_nWindowId = o.m_nWindowId;
        m_nProcessId = o.m_nProcessId;
        m_pThumbnail = o.m_pThumbnail ? new QImage(o.m_pThumbnail->copy()) : nullptr;
        m_strTitle = o.m_strTitle;
        m_rcBounds = o.m_rcBounds;
        m_pPixmap = o.m_pPixmap ? new QPixmap(o.m_pPixmap->copy()) : nullptr;
        m_strBundlePath = o.m_strBundlePath;
        m_strBundleIdentifier = o.m_strBundleIdentifier;
    }
};
