#pragma once

#include <cstdint>
#include <wchar.h>

static_assert(sizeof(wchar_t) == 4, "tag text is UTF-32 in wchar_t");

// The container of an open tag file.
enum AudioTagContainer {
    AudioTagContainer_None = -1,
    AudioTagContainer_Wav = 0,
    AudioTagContainer_Wma = 1,
    AudioTagContainer_Mp3 = 2,
    AudioTagContainer_Aac = 3,
    AudioTagContainer_M4a = 4,
    AudioTagContainer_Ogg = 5,
    AudioTagContainer_Ape = 6,
    AudioTagContainer_Flac = 7,
    AudioTagContainer_Aiff = 8, // its tags are the ID3v2 tag of an "ID3 " chunk
    AudioTagContainer_Count = 9,
};

// Block slots of the facade; a slot number is also the block field of the items.
enum AudioTagBlockSlot {
    AudioTagSlot_Id3v1 = 0,
    AudioTagSlot_Id3v2 = 1,
    AudioTagSlot_Riff = 2,
    AudioTagSlot_Asf = 3,
    AudioTagSlot_Mp4 = 4,
    AudioTagSlot_Ogg = 5,
    AudioTagSlot_Ape = 6,
    AudioTagSlot_Flac = 7,
    AudioTagSlot_Count = 8,
};

// The common field enumeration; each format maps it to its own keys.
enum AudioTagItemId {
    AudioTagItem_Title = 0,
    AudioTagItem_Artist = 1,
    AudioTagItem_Album = 2,
    AudioTagItem_Genre = 3,
    AudioTagItem_Year = 4,
    AudioTagItem_Track = 5,
    AudioTagItem_Comment = 6,
    AudioTagItem_Copyright = 7,
    AudioTagItem_Lyrics = 8,
    AudioTagItem_CoverArt = 9,
    AudioTagItem_AlbumArtist = 10,
    AudioTagItem_Composer = 11,
    AudioTagItem_Grouping = 12,
    AudioTagItem_Disc = 13,
    AudioTagItem_IdCount = 14,
};

enum AudioTagItemType {
    AudioTagItemType_Text = 0,
    AudioTagItemType_Binary = 1,
};

// One tag value. Text is NUL-terminated UTF-32 and size counts its bytes
// without the terminator; a picture is the bytes of an image.
struct AudioTagItem
{
    int32_t block;
    int32_t id;
    int32_t type;
    int32_t size;
    const void* data;
};

inline AudioTagItem AudioTagEmptyItem()
{
    return AudioTagItem{-1, -1, -1, 0, nullptr};
}
