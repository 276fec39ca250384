#pragma once

#include <QFont>
#include <QString>

// Small stateless helpers shared by the kit's controls.
class QVeAnyUtiliy
{
public:
    QVeAnyUtiliy() {}

    // True when the two values differ by less than 1e-6.
    static bool equalDouble(double a, double b);
    // Byte count as "1023 B", "1.50 KB", "2.00 MB", "1.00 GB", "1.00 T".
    static QString converSize(unsigned long long bytes);
    // Inserts "\n" so that no line is wider than width pixels in font. Words
    // wider than the width are cut by characters (at least one per line).
    static QString splitStringline(QString text, QFont& font, int width);
    // The Resources folder beside the executables' folder (cached).
    static QString getResourcePath();
    static float getDpiScale();
    static void QDpiScaleInit() {}
};
