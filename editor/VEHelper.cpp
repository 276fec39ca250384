#include "VEHelper.h"

zvtext::Utf32Buffer VEHelper::ConvertCharToUtft32(const char* text)
{
    return zvtext::utf8ToUtf32(text);
}
