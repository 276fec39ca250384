/*
 * Converts UTF-8 text to a UTF-32 buffer or to a QString.
 */
#include "VEHelper.h"

zvtext::Utf32Buffer VEHelper::ConvertCharToUtft32(const char* text)
{
    return zvtext::utf8ToUtf32(text);
}

QString VEHelper::charToQString(std::string& text)
{
    if (text.empty())
        return QString();
    return QString::fromUtf8(text.c_str());
}
