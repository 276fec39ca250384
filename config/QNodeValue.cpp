/*
 * Holds a value as text together with a type tag. The constructors format a value into text and
 * the conversion methods parse that text again, without looking at the tag, so a value read from a
 * file as plain text converts just as well. Text that does not fit gives a fallback such as 0 or
 * an empty size, except for colours, where the caller is told.
 */
#include "QNodeValue.h"

#include <QStringList>
#include <QVariant>

#include <cstdlib>

QNodeValue::QNodeValue(ValueType type) : m_eType(type) {}
QNodeValue::QNodeValue(int value) : m_strValue(QString::number(value)), m_eType(VT_INT) {}
QNodeValue::QNodeValue(unsigned int value) : m_strValue(QString::number(value)), m_eType(VT_UINT) {}
QNodeValue::QNodeValue(long long value) : m_strValue(QString::number(value)), m_eType(VT_INT) {}
QNodeValue::QNodeValue(unsigned long long value) : m_strValue(QString::number(value)), m_eType(VT_UINT) {}
// Six significant digits are kept: 0.12345678 becomes "0.123457" and 1234567 becomes
// "1.23457e+06".
QNodeValue::QNodeValue(double value) : m_strValue(QString::number(value, 'g', 6)), m_eType(VT_REAL) {}
QNodeValue::QNodeValue(bool value) : m_strValue(value ? "1" : "0"), m_eType(VT_BOOL) {}
QNodeValue::QNodeValue(const QString& value) : m_strValue(value), m_eType(VT_STRING) {}
QNodeValue::QNodeValue(const char* utf8)
    : m_strValue(utf8 ? QString::fromUtf8(utf8) : QString()), m_eType(VT_STRING)
{
}
QNodeValue::QNodeValue(const QPoint& value)
    : m_strValue(QString("%1,%2").arg(value.x()).arg(value.y())), m_eType(VT_POINT)
{
}
QNodeValue::QNodeValue(const QSize& value)
    : m_strValue(QString("%1,%2").arg(value.width()).arg(value.height())), m_eType(VT_SIZE)
{
}
// The last two numbers are width and height, not the right and bottom edges; toQRect reads them
// the same way.
QNodeValue::QNodeValue(const QRect& value)
    : m_strValue(QString("%1,%2,%3,%4").arg(value.x()).arg(value.y()).arg(value.width()).arg(value.height())),
      m_eType(VT_RECT)
{
}
QNodeValue QNodeValue::fromRgb(QRgb value)
{
    QNodeValue v(rgbName(value));
    v.setType(VT_COLOR);
    return v;
}

QNodeValue& QNodeValue::operator=(const QNodeValue& other)
{
    if (this != &other) {
        m_eType = other.Type();
        m_strValue = other.Value();
    }
    return *this;
}

// atoi takes the leading digits, so "12px" gives 12, while the 64-bit conversions need the whole
// text to be a number and give 0 for it.
int QNodeValue::toInt() const
{
    const QByteArray utf8 = m_strValue.toUtf8();
    return std::atoi(utf8.constData());
}

unsigned int QNodeValue::toUInt() const { return static_cast<unsigned int>(toInt()); }
qint64 QNodeValue::toQInt64() const { return m_strValue.toLongLong(nullptr, 10); }
quint64 QNodeValue::toQUInt64() const { return m_strValue.toULongLong(nullptr, 10); }
float QNodeValue::toFloat() const { return m_strValue.toFloat(); }
double QNodeValue::toDouble() const { return m_strValue.toDouble(); }
// QVariant takes an empty text, "0" and "false" in any case as false, and other texts as true,
// even "no".
bool QNodeValue::toBool() const { return QVariant(m_strValue).toBool(); }
QString QNodeValue::toQString() const { return m_strValue; }

QPoint QNodeValue::toQPoint() const
{
    const QStringList parts = m_strValue.split(',', Qt::KeepEmptyParts);
    if (parts.size() != 2)
        return QPoint(0, 0);
    return QPoint(parts[0].toInt(nullptr, 10), parts[1].toInt(nullptr, 10));
}

QSize QNodeValue::toQSize() const
{
    const QStringList parts = m_strValue.split(',', Qt::KeepEmptyParts);
    // The fallback is Qt's invalid size of -1 by -1, unlike toQPoint, which falls back to 0,0.
    if (parts.size() != 2)
        return QSize();
    return QSize(parts[0].toInt(nullptr, 10), parts[1].toInt(nullptr, 10));
}

QRect QNodeValue::toQRect() const
{
    const QStringList parts = m_strValue.split(',', Qt::KeepEmptyParts);
    if (parts.size() != 4)
        return QRect();
    return QRect(parts[0].toInt(nullptr, 10), parts[1].toInt(nullptr, 10), parts[2].toInt(nullptr, 10),
                 parts[3].toInt(nullptr, 10));
}

bool QNodeValue::toQRgb(QRgb* out) const { return parseRgb(m_strValue, out); }

// Writes to out only on success, so callers can put a default there first. The number of digits
// after "#" selects the channel layout.
bool QNodeValue::parseRgb(const QString& text, QRgb* out)
{
    // 16 bits to 8, rounded the way Qt's colours round.
    const auto to8 = [](qulonglong c16) { return unsigned((c16 - (c16 >> 8) + 0x80) >> 8); };
    const QString t = text.trimmed();
    if (!t.startsWith('#'))
        return false;
    const int digits = t.size() - 1;
    bool ok = false;
    const qulonglong v = t.mid(1).toULongLong(&ok, 16);
    // toULongLong accepts a sign and blanks, which would also upset the digit count, so they are
    // refused here.
    if (!ok || t.contains('+') || t.contains('-') || t.contains(' '))
        return false;
    unsigned a = 255, r = 0, g = 0, b = 0;
    switch (digits) {
    case 3: // #rgb: each digit doubled
        r = ((v >> 8) & 0xf) * 17;
        g = ((v >> 4) & 0xf) * 17;
        b = (v & 0xf) * 17;
        break;
    case 6:
        r = (v >> 16) & 0xff;
        g = (v >> 8) & 0xff;
        b = v & 0xff;
        break;
    case 8:
        // Alpha comes first: "#80ff0000" is red with alpha 0x80. The other layouts stay opaque.
        a = (v >> 24) & 0xff;
        r = (v >> 16) & 0xff;
        g = (v >> 8) & 0xff;
        b = v & 0xff;
        break;
    case 9: // 12 bits per channel, widened to 16 as Qt does
        // Widening repeats the top digit: 0xabc becomes 0xabca, which to8 brings down to 0xab.
        // Full 0xfff becomes 0xffff and then 0xff, as to8 subtracts the high byte before rounding
        // and so cannot reach 0x100.
        r = to8((((v >> 24) & 0xfff) << 4) | (((v >> 24) & 0xfff) >> 8));
        g = to8((((v >> 12) & 0xfff) << 4) | (((v >> 12) & 0xfff) >> 8));
        b = to8(((v & 0xfff) << 4) | ((v & 0xfff) >> 8));
        break;
    case 12: // 16 bits per channel
        r = to8((v >> 32) & 0xffff);
        g = to8((v >> 16) & 0xffff);
        b = to8(v & 0xffff);
        break;
    default:
        return false;
    }
    *out = (a << 24) | (r << 16) | (g << 8) | b;
    return true;
}

// The mask leaves alpha out and the zero padding keeps six digits, so 0xff0000ff gives "#0000ff",
// which parseRgb reads back as opaque.
QString QNodeValue::rgbName(QRgb value)
{
    return QString("#%1").arg(value & 0xffffffu, 6, 16, QChar('0'));
}

QString QNodeValue::Value() const { return m_strValue; }
ValueType QNodeValue::Type() const { return m_eType; }
bool QNodeValue::isEmpty() const { return m_strValue.isEmpty(); }
bool QNodeValue::isNull() const { return m_strValue.isNull(); }
void QNodeValue::setType(ValueType type) { m_eType = type; }
