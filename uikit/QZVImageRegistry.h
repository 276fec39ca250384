#pragma once

#include <QImage>
#include <QString>

// In-memory images that rows name by a "0x…" token (for example as their image
// or thumbnail text). A token is only ever looked up here, never turned into a
// pointer, so a stale or forged token cannot reach freed memory: an unknown
// token is simply treated as a file path by the painters.
class QZVImageRegistry
{
public:
    // Registers (or replaces) the image kept for owner and returns its token,
    // "0x" followed by the owner's address in lower-case hexadecimal.
    static QString registerImage(const void* owner, const QImage& image);
    // Forgets the image of owner; owners call it before they go away.
    static void unregisterImage(const void* owner);
    static QString tokenFor(const void* owner);
    // The image registered under token; false for an unknown token.
    static bool lookup(const QString& token, QImage* image);
    // An image for a row's image text: a registered token, else a file path.
    static QImage imageFromText(const QString& text);
};
