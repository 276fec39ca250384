/*
 * Provides helpers for comparing doubles, formatting byte counts, wrapping text to a pixel width
 * and locating the resource folder. Wrapping measures with the font's metrics and works on the
 * text that remains after each emitted line. The resource path is computed once and kept in
 * file-level variables; the other helpers keep no state.
 */
#include "QVeAnyUtiliy.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QStringList>

namespace {
QString s_resourcePath;
bool s_resourcePathDone = false;

int textWidth(const QFontMetrics& fm, const QString& s)
{
    if (s.isEmpty())
        return 0;
    return fm.boundingRect(QRect(0, 0, 0, 0), Qt::TextSingleLine, s).width();
}
} // namespace

// The tolerance is absolute, whatever the size of the values; NaN compares unequal to everything,
// itself included.
bool QVeAnyUtiliy::equalDouble(double a, double b)
{
    double d = a - b;
    return d > -1e-6 && d < 1e-6;
}

QString QVeAnyUtiliy::converSize(unsigned long long bytes)
{
    const unsigned long long KB = 1024ULL;
    const unsigned long long MB = KB * 1024ULL;
    const unsigned long long GB = MB * 1024ULL;
    const unsigned long long TB = GB * 1024ULL;
    if (bytes < KB)
        return QString("%1 B").arg(bytes);
    if (bytes < MB)
        return QString("%1 KB").arg(QString::number(double(bytes) / double(KB), 'f', 2));
    if (bytes < GB)
        return QString("%1 MB").arg(QString::number(double(bytes) / double(MB), 'f', 2));
    if (bytes < TB)
        return QString("%1 GB").arg(QString::number(double(bytes) / double(GB), 'f', 2));
    return QString("%1 T").arg(QString::number(double(bytes) / double(TB), 'f', 2));
}

QString QVeAnyUtiliy::splitStringline(QString text, QFont& font, int width)
{
    // A negative width could never be met; treat it as 0 (one character per line).
    if (width < 0)
        width = 0;
    QFontMetrics fm(font);
    QStringList lines;
    QString rest = text;
    // Every round emits one line and consumes at least one character or one
    // word, so the loop ends.
    for (;;) {
        // Keeping empty parts preserves runs of spaces and guarantees a first element even for
        // empty text.
        QStringList words = rest.split(' ', Qt::KeepEmptyParts);
        const QString first = words.first();
        if (textWidth(fm, first) > width) {
            // Starting at one character guarantees progress even when that character alone is too
            // wide.
            int n = 1;
            while (n < first.size() && textWidth(fm, first.left(n + 1)) <= width)
                ++n;
            lines << first.left(n);
            QString tail = first.mid(n);
            QString next = tail;
            for (int i = 1; i < words.size(); ++i) {
                // When the cut used up the whole word, the space after it is dropped, so the next
                // line does not begin with a blank.
                if (i == 1 && tail.isEmpty())
                    next += words[i];
                else
                    next += ' ' + words[i];
            }
            // A cut that leaves nothing to wrap still ends with its line break.
            if (tail.isEmpty() && words.size() == 1) {
                // For example, "ab" at width 0 becomes "a", "b" and an empty line, joined as
                // "a\nb\n".
                lines << QString();
                break;
            }
            rest = next;
            continue;
        }
        QString line = first;
        int i = 1;
        for (; i < words.size(); ++i) {
            QString candidate = line + ' ' + words[i];
            if (textWidth(fm, candidate) > width)
                break;
            line = candidate;
        }
        lines << line;
        if (i >= words.size())
            break;
        // Only the space at the break is lost: if "aa bb" fits but "aa bb cc" does not, the next
        // round starts with "cc".
        rest = words.mid(i).join(' ');
    }
    return lines.join('\n');
}

// The first result is kept for the life of the process, so the application object must exist
// before the first call.
QString QVeAnyUtiliy::getResourcePath()
{
    if (!s_resourcePathDone) {
        QString dir = QCoreApplication::applicationDirPath();
        dir.replace('\\', '/');
        int pos = dir.lastIndexOf('/');
        // Drops the last folder but keeps its slash: "/opt/app/bin" leads to
        // "/opt/app//Resources".
        if (pos >= 0)
            dir = dir.left(pos + 1);
        s_resourcePath = dir + "/Resources";
        s_resourcePathDone = true;
    }
    return s_resourcePath;
}

float QVeAnyUtiliy::getDpiScale() { return 1.0f; }
