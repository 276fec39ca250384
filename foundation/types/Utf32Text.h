#pragma once

// UTF-8 to NUL-terminated UTF-32 (wchar_t), the wide path and text form the
// audio tag library takes. One implementation for every caller: the editor's
// and the native helpers' conversions forward here.

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

static_assert(sizeof(wchar_t) == 4, "wide text is UTF-32");

namespace zvtext {

// The owning result of a conversion; null when the input is null or not valid UTF-8.
using Utf32Buffer = std::unique_ptr<wchar_t[]>;

// Strict decoding: truncated or overlong sequences, surrogates and values
// above U+10FFFF make the whole text invalid.
inline Utf32Buffer utf8ToUtf32(const char* text)
{
    if (!text)
        return nullptr;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    const size_t n = std::strlen(text);
    Utf32Buffer out(new (std::nothrow) wchar_t[n + 1]);
    if (!out)
        return nullptr;
    size_t o = 0;
    for (size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        char32_t cp;
        size_t more;
        char32_t min;
        if (c < 0x80) {
            out[o++] = wchar_t(c);
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            more = 1;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            more = 2;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            more = 3;
            min = 0x10000;
        } else {
            return nullptr;
        }
        if (n - i <= more) // truncated at the end
            return nullptr;
        for (size_t k = 1; k <= more; ++k) {
            const unsigned char cc = s[i + k];
            if ((cc & 0xC0) != 0x80)
                return nullptr;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return nullptr;
        out[o++] = wchar_t(cp);
        i += more + 1;
    }
    out[o] = 0;
    return out;
}

// Characters before the terminator (4 bytes each).
inline size_t utf32Length(const wchar_t* text)
{
    size_t n = 0;
    if (text)
        while (text[n])
            ++n;
    return n;
}

} // namespace zvtext
