#pragma once

#include "AudioTagItem.h"

#include <cstddef>

// Text encoding codes of AddText (bytes to UTF-32) and ConvertText (back).
enum AudioTagEncoding {
    AudioTagEnc_Detect = 0,  // UTF-8 when well formed, else legacy
    AudioTagEnc_Legacy = 1,  // GBK, or CP1252 for the (c)/(R) signs alone
    AudioTagEnc_Utf8 = 2,
    AudioTagEnc_Utf16LE = 3,
    AudioTagEnc_Utf16BE = 4,
    AudioTagEnc_Utf32 = 5,
    AudioTagEnc_Latin1 = 6,       // ISO-8859-1
    AudioTagEnc_DetectLatin1 = 7, // UTF-8 when well formed, else ISO-8859-1 (decoding only)
};

// Image kinds of cover pictures.
enum AudioTagImageKind {
    AudioTagImage_None = 0,
    AudioTagImage_Png,
    AudioTagImage_Jpeg,
    AudioTagImage_Gif,
    AudioTagImage_Bmp,
};

// The values of one tag block. Each stored value is a copy owned by the list,
// followed by zero bytes so text copies are always NUL-terminated.
class AudioTagItemList
{
public:
    explicit AudioTagItemList(int capacity = 20);
    virtual ~AudioTagItemList();
    AudioTagItemList(const AudioTagItemList&) = delete;
    AudioTagItemList& operator=(const AudioTagItemList&) = delete;

    int Count() const { return m_count; }
    AudioTagItem Get(int index) const;
    int Set(int index, const AudioTagItem& item);
    int Add(const AudioTagItem& item);
    int Add(int block, int id, int type, int size, const void* data);
    int AddText(int block, int id, int encoding, const char* bytes);
    int AddPicture(int block, int id, int size, const void* bytes);
    int AddGenreIndex(int block, int index);
    int AddTrackNumber(int block, int number);
    int AddTrackPair(int block, int number, int total);
    int Remove(int index);
    void Clear();

    // UTF-32 text to a new NUL-terminated byte string (free with free()), or
    // null when the text does not convert whole. The terminator is 1, 2 or 4
    // bytes wide as the encoding needs; outLength gets the length without it.
    static char* ConvertText(const wchar_t* text, int encoding, int* outLength = nullptr);
    // Bytes in an encoding to a new NUL-terminated UTF-32 text (free with free()).
    static wchar_t* DecodeText(const char* bytes, int length, int encoding);
    static int GenreIndex(const wchar_t* name);
    static const wchar_t* GenreName(int index);
    static long ParseNumber(const wchar_t* text);
    // Three-letter ISO 639-2/B code of the current locale's language, or null.
    static const char* LocaleLanguageCode();
    static const char* LanguageCodeFor(const char* twoLetter);

    static AudioTagImageKind ImageKind(const void* data, int size);
    static const char* ImageMime(AudioTagImageKind kind);

private:
    bool storeValue(AudioTagItem& dst, const AudioTagItem& src);
    void growIfFull();

    AudioTagItem* m_items = nullptr;
    int m_count = 0;
    int m_capacity = 0;
};
