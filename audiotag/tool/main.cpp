// audiotag: reads and writes the tags of one audio file from the command line.
//   audiotag dump FILE
//   audiotag clear FILE
//   audiotag set FILE key=value...
//   audiotag cover FILE IMAGE
#include "AudioTagFile.h"
#include "AudioTagItemList.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Indexed by item id in both directions: dump prints Keys[it.id] and keyId returns the index of a
// match, so the order must follow the item ids. A new id needs its name at the same position here.
const char* const Keys[AudioTagItem_IdCount] = {"title",   "artist",    "album",  "genre",       "year",
                                                "track",   "comment",   "copyright", "lyrics",   "cover",
                                                "albumartist", "composer", "grouping", "disc"};
// Indexed by an item's block number when dump prints it.
const char* const SlotNames[AudioTagSlot_Count] = {"id3v1", "id3v2", "riff", "asf", "mp4", "ogg", "ape", "flac"};
// Indexed directly by ContainerType() with no range check, unlike the two tables above, so each
// container type needs an entry at its own position.
const char* const ContainerNames[AudioTagContainer_Count] = {"wav", "wma", "mp3", "aac", "m4a", "ogg", "ape", "flac", "aiff"};

std::wstring toWide(const char* utf8)
{
    // The decoded text comes from malloc, so it is copied into the wstring and released with free.
    // A null result becomes an empty string, which main takes as a missing file when it was the
    // path.
    wchar_t* w = AudioTagItemList::DecodeText(utf8, -1, AudioTagEnc_Utf8);
    std::wstring out = w ? w : L"";
    std::free(w);
    return out;
}

int usage()
{
    std::fprintf(stderr, "usage: audiotag dump FILE | clear FILE | set FILE key=value... | cover FILE IMAGE\n"
                         "keys: title artist album genre year track comment copyright lyrics albumartist composer "
                         "grouping disc\n");
    // Exit status 2 marks a wrong command line; fail() returns 1 for an operation that did not
    // work.
    return 2;
}

int fail(const char* what, const char* path)
{
    std::fprintf(stderr, "Error: %s: %s\n", what, path);
    return 1;
}

// The reason of a failed open or save, in words.
const char* reason(int error, const char* fallback)
{
    // An error code without a text of its own gives null here, and the caller's general wording is
    // used instead.
    const char* text = AudioTagErrorText(error);
    return text ? text : fallback;
}

int keyId(const std::string& key)
{
    // Exact, case-sensitive match. The cover's name is passed over, so "set FILE cover=x" ends as
    // an unknown key: pictures are binary items and go in through the cover command.
    for (int i = 0; i < AudioTagItem_IdCount; ++i)
        if (key == Keys[i] && i != AudioTagItem_CoverArt)
            return i;
    return -1;
}

// A regular file's bytes; false for a folder, a missing or unreadable file.
bool readPicture(const char* name, std::vector<char>& bytes)
{
    struct stat st;
    // Checked before opening, since fopen on a named pipe could block and a folder can open but
    // not be read. stat follows symbolic links, so a link to a regular file passes.
    if (::stat(name, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    std::FILE* f = std::fopen(name, "rb");
    if (!f)
        return false;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    // fread returns 0 both at the end and on an error; only ferror tells them apart. On an error,
    // bytes keeps what was read so far, so callers must look at the result. An empty file gives
    // true with no bytes.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

} // namespace

// dump returns on its own without saving. clear, set and cover change the opened file object and
// then share the one Save() at the end; an error on the way returns before it. An unknown command
// is noticed only after the file was opened.
int main(int argc, char** argv)
{
    // A file-size limit makes a write fail with its reason (EFBIG), not end the tool.
    std::signal(SIGXFSZ, SIG_IGN);
    if (argc < 3)
        return usage();
    const std::string cmd = argv[1];
    const char* path = argv[2];
    AudioTagFile* file = CreateAudioTagFile();
    // Destroys the file object on each return below, so the early exits need no clean-up of their
    // own.
    struct Guard
    {
        AudioTagFile* f;
        ~Guard() { DestroyAudioTagFile(f); }
    } guard{file};
    std::wstring wpath = toWide(path);
    if (wpath.empty() || file->Open(wpath.c_str()) != 0)
        return fail(reason(wpath.empty() ? AudioTagError_Missing : file->LastError(), "cannot open"), path);

    if (cmd == "dump") {
        std::printf("container: %s\n", ContainerNames[file->ContainerType()]);
        for (int i = 0; i < file->ItemCount(); ++i) {
            AudioTagItem it = file->GetItem(i);
            // Ids and blocks outside the tables print as "?" instead of indexing past their ends.
            const char* key = it.id >= 0 && it.id < AudioTagItem_IdCount ? Keys[it.id] : "?";
            const char* slot = it.block >= 0 && it.block < AudioTagSlot_Count ? SlotNames[it.block] : "?";
            if (it.type == AudioTagItemType_Text) {
                char* utf8 = AudioTagItemList::ConvertText(static_cast<const wchar_t*>(it.data), AudioTagEnc_Utf8);
                std::printf("%s %s=%s\n", slot, key, utf8 ? utf8 : "");
                std::free(utf8);
            } else {
                AudioTagImageKind kind = AudioTagItemList::ImageKind(it.data, it.size);
                std::printf("%s %s=<%d bytes %s>\n", slot, key, it.size,
                            kind == AudioTagImage_None ? "unknown" : AudioTagItemList::ImageMime(kind));
            }
        }
        return 0;
    }
    if (cmd == "clear") {
        file->ClearAll();
    } else if (cmd == "set") {
        if (argc < 4)
            return usage();
        for (int i = 3; i < argc; ++i) {
            // Splits at the first '=', so "title=A=B" sets title to "A=B". Without a '=' the id is
            // -1 and the loop returns before eq + 1 is used.
            const char* eq = std::strchr(argv[i], '=');
            int id = eq ? keyId(std::string(argv[i], size_t(eq - argv[i]))) : -1;
            if (id < 0)
                return fail("unknown key", argv[i]);
            // value must outlive the SetValue call, as the item only points at its text. The
            // item's size is in bytes without the terminator, at 4 bytes per wchar_t: "abc" gives
            // 12.
            std::wstring value = toWide(eq + 1);
            // Every tag of the file gets the value (or loses the field), so they agree.
            AudioTagItem item{-1, id, AudioTagItemType_Text, int(value.size() * 4), value.c_str()};
            if (file->SetValue(item) != 0)
                return fail("this file's tags cannot hold the value", argv[i]);
        }
    } else if (cmd == "cover") {
        if (argc != 4)
            return usage();
        std::vector<char> bytes;
        if (!readPicture(argv[3], bytes))
            return fail("cannot read the picture (not a readable file)", argv[3]);
        if (AudioTagItemList::ImageKind(bytes.data(), int(bytes.size())) == AudioTagImage_None)
            return fail("not a PNG, JPEG, GIF or BMP image", argv[3]);
        AudioTagItem item{-1, AudioTagItem_CoverArt, AudioTagItemType_Binary, int(bytes.size()), bytes.data()};
        if (file->SetValue(item) != 0)
            return fail("this file's tags cannot hold a picture", path);
    } else {
        return usage();
    }
    if (file->Save() != 0) {
        std::fprintf(stderr, "Error: could not write the tags (%s), the file is unchanged: %s\n",
                     reason(file->LastError(), "a write failed"), path);
        return 1;
    }
    return 0;
}
