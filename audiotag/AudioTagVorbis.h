#pragma once

#include "AudioTagBlock.h"

#include <string>
#include <vector>

// Vorbis comment lists (FLAC VORBIS_COMMENT blocks and Ogg comment headers),
// the METADATA_BLOCK_PICTURE comment, FLAC picture blocks and Base64.

// One comment as found ("KEY=value", bytes as stored) and the item id its
// key gives (-1 for keys the library does not know).
struct AudioTagVorbisEntry
{
    std::string text;
    int id = -1;
};

// Read the comments into items; raw, when given, gets every comment in order.
int ReadVorbisComments(AudioTagItemList* list, AudioTagStream* stream, int slot, int64_t available,
                       std::vector<AudioTagVorbisEntry>* raw = nullptr);
int ParseVorbisComments(AudioTagItemList* list, const unsigned char* data, int slot, int64_t length,
                        std::vector<AudioTagVorbisEntry>* raw = nullptr);
// Appends the comment count and comments to out, which already holds the
// vendor length and vendor text (a zero vendor length gets the container's
// default vendor). container: 5 Ogg, 7 FLAC (pictures are then left out).
// With raw, its comments come first in their order: those of ids not marked
// in fromValue verbatim, the first of a marked id replaced by the list's
// values of that id; the list's other ids follow. Returns the length of the
// comment list, or -1 when a value is too large to be read back (nothing is
// then appended).
int BuildVorbisComments(const AudioTagItemList* list, std::vector<unsigned char>& out, int container,
                        const std::vector<AudioTagVorbisEntry>* raw = nullptr, const bool* fromValue = nullptr);

// The comments of `theirs` in place of `own`: every one but the ENCODER fields, which
// tell of the file as written and stay `own`'s; `adopted` gets how many of `theirs` came.
std::vector<AudioTagVorbisEntry> AudioTagAdoptComments(const std::vector<AudioTagVorbisEntry>& theirs,
                                                       const std::vector<AudioTagVorbisEntry>& own, size_t* adopted);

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
