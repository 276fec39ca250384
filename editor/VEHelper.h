#pragma once

#include "Utf32Text.h"

#include <QString>

#include <string>

// Text conversions of the editor family.
class VEHelper
{
public:
    VEHelper() {}

    // NUL-terminated UTF-32 copy of a NUL-terminated UTF-8 text, owned by the
    // caller; null when the text is null or not valid UTF-8.
    static zvtext::Utf32Buffer ConvertCharToUtft32(const char* text);
    // The characters up to the first NUL, read as UTF-8; null for an empty string.
    static QString charToQString(std::string& text);
};
