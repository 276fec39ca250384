#pragma once

#include "AudioTagBlock.h"

#include <vector>

// Vorbis comment lists (FLAC VORBIS_COMMENT blocks and Ogg comment headers),
// the METADATA_BLOCK_PICTURE comment, FLAC picture blocks and Base64.

// Largest value a reader accepts; a writer refuses anything larger.
constexpr int AudioTagMaxValue = 0x800000;

int ReadVorbisComments(AudioTagItemList* list, AudioTagStream* stream, int slot, int64_t available);
int ParseVorbisComments(AudioTagItemList* list, const unsigned char* data, int slot, int64_t length);
// Appends the comment count and comments to out, which already holds the
// vendor length and vendor text (a zero vendor length gets the container's
// default vendor). container: 5 Ogg, 7 FLAC (pictures are then left out).
// Returns the length of the comment list, or -1 when a value is too large to
// be read back (nothing is then appended).
int BuildVorbisComments(const AudioTagItemList* list, std::vector<unsigned char>& out, int container);

int Base64Encode(const unsigned char* data, int count, char* out, int capacity);
int Base64Decode(const char* text, int length, unsigned char* out, int capacity);

struct AudioTagImageInfo
{
    const char* mime = "image/jpeg";
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
};
AudioTagImageInfo AudioTagReadImageInfo(const unsigned char* data, int size);
// A FLAC picture block body: front cover, MIME, empty description, the
// image's dimensions, the bytes.
std::vector<unsigned char> AudioTagBuildPictureBlock(const unsigned char* data, int size);
