/*
 * Measures text with fractional font metrics and rounds the width up, so a text is elided only
 * when that rounded width exceeds the space.
 */
#include "ZvTextFit.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QtMath>

namespace zvtext {

int wholeWidth(const QFont& font, const QString& text)
{
    return text.isEmpty() ? 0 : qCeil(QFontMetricsF(font).horizontalAdvance(text));
}

QString fitted(const QFont& font, const QString& text, int width)
{
    return wholeWidth(font, text) <= width ? text : QFontMetrics(font).elidedText(text, Qt::ElideRight, width);
}

} // namespace zvtext
