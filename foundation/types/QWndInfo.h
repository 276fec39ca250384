#pragma once

#include "QWndRecord.h"

#include <QImage>
#include <QObject>
#include <QPixmap>

// One desktop window as the window list reports it. Copies are deep: the
// thumbnail and pixmap are duplicated, never shared between two records.
class QWndInfo : public QObject, public QWndRecord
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

    QImage* m_pThumbnail = nullptr;     // owned, may be null
    QPixmap* m_pPixmap = nullptr;       // owned, may be null; not filled by the enumerator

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
        static_cast<QWndRecord&>(*this) = o;
        m_pThumbnail = o.m_pThumbnail ? new QImage(o.m_pThumbnail->copy()) : nullptr;
        m_pPixmap = o.m_pPixmap ? new QPixmap(o.m_pPixmap->copy()) : nullptr;
    }
};
