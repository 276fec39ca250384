#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>

// A colour as 0xAARRGGBB, the same type as Qt Gui's QRgb (qrgb.h), declared here
// so that settings need no Qt Gui: QColor::fromRgba() and QColor::rgba() convert.
typedef unsigned int QRgb;

// What a stored value was made from; decides how a node is written.
enum ValueType : int32_t {
    VT_NONE = 0, // marks an element
    VT_INT = 1,
    VT_UINT = 2,
    VT_REAL = 3,
    VT_STRING = 4,
    VT_BOOL = 5,
    VT_POINT = 6,
    VT_SIZE = 7,
    VT_RECT = 8,
    VT_COLOR = 9,
};

// One value held as text with a type tag. The conversions parse the text
// whatever the tag says.
class QNodeValue
{
public:
    QNodeValue(ValueType type = VT_NONE);
    QNodeValue(int value);
    QNodeValue(unsigned int value);
    QNodeValue(long long value);
    QNodeValue(unsigned long long value);
    QNodeValue(double value);
    QNodeValue(bool value);
    QNodeValue(const QString& value);
    QNodeValue(const char* utf8);
    QNodeValue(const QPoint& value);
    QNodeValue(const QSize& value);
    QNodeValue(const QRect& value);
    QNodeValue(const QNodeValue& other) = default;
    QNodeValue& operator=(const QNodeValue& other);

    virtual int toInt() const;
    virtual unsigned int toUInt() const;
    virtual qint64 toQInt64() const;
    virtual quint64 toQUInt64() const;
    virtual float toFloat() const;
    virtual double toDouble() const;
    virtual bool toBool() const;
    virtual QString toQString() const;
    virtual QPoint toQPoint() const;
    virtual QSize toQSize() const;
    virtual QRect toQRect() const;
    // A colour written as "#rrggbb" (alpha dropped), typed VT_COLOR.
    static QNodeValue fromRgb(QRgb value);
    // The text as a colour: "#rgb", "#rrggbb", "#aarrggbb", "#rrrgggbbb" or
    // "#rrrrggggbbbb" (what Qt writes and reads); false, and *out unchanged, otherwise.
    virtual bool toQRgb(QRgb* out) const;
    static bool parseRgb(const QString& text, QRgb* out);
    static QString rgbName(QRgb value);
    virtual QString Value() const;
    virtual ValueType Type() const;
    virtual bool isEmpty() const;
    virtual bool isNull() const;
    virtual void setType(ValueType type);

private:
    QString m_strValue;
    ValueType m_eType = VT_NONE;
};
