// The tags of a trim or a conversion, carried from the source byte for byte where the
// muxers drop or change them (ID3v2 frames other than text, freeform MP4 atoms, APE
// tags, an AIFF's ID3 chunk, ASF attributes of other types, Vorbis field names). The
// finished output is still the job's temporary file: its tags are rewritten in place,
// by the audio tag library, before it takes its name.
#include "kx_converter.h"

#include "AudioTagFile.h"
#include "AudioTagId3v2.h"
#include "AudioTagItemList.h"
#include "AudioTagStream.h"

extern "C" {
#include <libavutil/avstring.h>
}

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace kx {

namespace {

// A file read and written where it is.
class InPlaceStream : public AudioTagStream {
public:
    explicit InPlaceStream(int fd) : m_fd(fd) {}
    int Read(void* buf, int count) override {
        if (count < 0) return -1;
        const ssize_t r = ::pread(m_fd, buf, size_t(count), off_t(m_pos));
        if (r < 0) return -1;
        m_pos += r;
        return int(r);
    }
    int Write(const void* buf, int count) override {
        if (count < 0) return -1;
        auto* b = static_cast<const unsigned char*>(buf);
        int done = 0;
        while (done < count) {
            const ssize_t r = ::pwrite(m_fd, b + done, size_t(count - done), off_t(m_pos));
            if (r <= 0) return done > 0 ? done : -1;
            done += int(r);
            m_pos += r;
        }
        return done;
    }
    int64_t Length() override {
        struct stat st;
        return ::fstat(m_fd, &st) == 0 ? int64_t(st.st_size) : -1;
    }
    int64_t SetLength(int64_t length) override {
        if (length < 0 || ::ftruncate(m_fd, off_t(length)) != 0) return -1;
        m_pos = length;
        return length;
    }
    int64_t Tell() override { return m_pos; }
    int64_t Seek(int64_t pos) override {
        if (pos < 0) return -1;
        m_pos = pos;
        return pos;
    }

private:
    int m_fd;
    int64_t m_pos = 0;
};

std::wstring widePath(const std::string& path) {
    wchar_t* w = AudioTagItemList::DecodeText(path.c_str(), -1, AudioTagEnc_Utf8);
    std::wstring out = w ? w : L"";
    std::free(w);
    return out;
}

// The library's field of a configured tag, -1 for none.
int fieldOf(const std::string& key) {
    static const std::pair<const char*, int> fields[] = {
        {"title", AudioTagItem_Title},         {"artist", AudioTagItem_Artist},     {"album", AudioTagItem_Album},
        {"genre", AudioTagItem_Genre},         {"year", AudioTagItem_Year},         {"date", AudioTagItem_Year},
        {"track", AudioTagItem_Track},         {"comment", AudioTagItem_Comment},   {"copyright", AudioTagItem_Copyright},
        {"album_artist", AudioTagItem_AlbumArtist}, {"composer", AudioTagItem_Composer},
        {"grouping", AudioTagItem_Grouping},   {"disc", AudioTagItem_Disc},
    };
    for (const auto& [name, id] : fields)
        if (key == name) return id;
    return -1;
}

// The lyrics among a source's tags, by the names FFmpeg's readers give them: MP4's and
// Vorbis's own, an ID3v2 USLT frame's "lyrics-<language>" ("lyrics-<description>-<language>"
// for a described one, which is not the lyrics field), ASF's attribute. The first of the
// first kind found.
const AVDictionaryEntry* lyricsOf(const AVDictionary* tags) {
    const AVDictionaryEntry* found = nullptr;
    int rank = 4;
    const AVDictionaryEntry* e = nullptr;
    while ((e = av_dict_get(tags, "", e, AV_DICT_IGNORE_SUFFIX))) {
        const char* k = e->key;
        int r = 4;
        if (av_strcasecmp(k, "lyrics") == 0) r = 0;
        else if (av_strncasecmp(k, "lyrics-", 7) == 0 && std::strlen(k) == 10) r = 1;
        else if (av_strcasecmp(k, "WM/Lyrics") == 0 || av_strcasecmp(k, "UNSYNCEDLYRICS") == 0) r = 2;
        if (r < rank) found = e, rank = r;
    }
    return found;
}

bool isKey(const char* key, std::initializer_list<const char*> keys) {
    for (const char* k : keys)
        if (av_strcasecmp(key, k) == 0) return true;
    return false;
}

// The fields an MP4 (`quickTime`: a MOV) muxer of FFmpeg writes atoms for, those kept in
// atoms of the file's own (its creation time, place and timecode), and those that name the
// program and settings another file was written with.
bool mp4Writes(const char* key, bool quickTime) {
    if (isKey(key, {"title", "artist", "album", "date", "comment", "genre", "copyright", "description", "keywords",
                    "creation_time", "location", "timecode", "encoder", "software", "WM/EncodingSettings",
                    "WM/ToolName", "WM/ToolVersion", "WMFSDKVersion", "WMFSDKNeeded", "IsVBR",
                    "DeviceConformanceTemplate"}) ||
        av_strncasecmp(key, "com.apple.quicktime.", 20) == 0 || av_strncasecmp(key, "location-", 9) == 0)
        return true;
    if (quickTime) return isKey(key, {"author", "make", "model"});
    return isKey(key, {"album_artist", "composer", "encoding_tool", "grouping", "lyrics", "synopsis", "show",
                       "episode_id", "network", "episode_sort", "season_number", "media_type", "hd_video",
                       "gapless_playback", "compilation", "track", "disc", "tmpo"});
}

}  // namespace

LaterTags tagsForMuxer(AVDictionary** tags, const char* muxer) {
    LaterTags later;
    const bool id3 = isOneOfMuxers(muxer, {"mp3", "adts", "aiff"});
    if (const AVDictionaryEntry* e = lyricsOf(*tags)) {
        // FFmpeg's ID3v2 writer would make a TXXX frame of them.
        const char* name = isOneOfMuxers(muxer, {"asf", "asf_stream"})                    ? "WM/Lyrics"
                           : isOneOfMuxers(muxer, {"flac", "ogg", "oga", "opus", "spx"}) ? "LYRICS"
                                                                                          : "lyrics";
        if (id3 || av_strcasecmp(e->key, name) != 0) {
            const std::string key = e->key, value = e->value;
            av_dict_set(tags, key.c_str(), nullptr, 0);
            if (id3) later.fields.emplace_back("lyrics", value);
            else av_dict_set(tags, name, value.c_str(), 0);
        }
    }
    // So would it of the comment: it is a COMM frame.
    if (const AVDictionaryEntry* e = av_dict_get(*tags, "comment", nullptr, 0); e && id3) {
        later.fields.emplace_back("comment", e->value);
        av_dict_set(tags, "comment", nullptr, 0);
    }
    // MP4's muxer writes a list of atoms, MOV's the few QuickTime text atoms: the tag library
    // writes the fields it has an atom for, the others as freeform atoms.
    const bool quickTime = std::strcmp(muxer, "mov") == 0;
    if (quickTime || isOneOfMuxers(muxer, {"mp4", "ipod"})) {
        const AVDictionaryEntry* e = nullptr;
        while ((e = av_dict_get(*tags, "", e, AV_DICT_IGNORE_SUFFIX))) {
            if (mp4Writes(e->key, quickTime)) continue;
            const bool item = av_strcasecmp(e->key, "lyrics") == 0 || fieldOf(e->key) >= 0;
            (item ? later.fields : later.freeform).emplace_back(e->key, e->value);
        }
    }
    return later;
}

std::string tagFramesLost(const std::string& source, const char* muxer) {
    // These containers take the source's ID3v2 tag whole (carrySourceTags).
    for (const char* m : {"mp3", "adts", "wav", "aiff"})
        if (std::strcmp(muxer, m) == 0) return {};
    AudioTagFile from;
    const std::wstring sourcePath = widePath(source);
    if (sourcePath.empty() || from.Open(sourcePath.c_str()) != 0) return {};
    AudioTagBlock* block = from.Block(AudioTagSlot_Id3v2);
    auto* id3 = block ? dynamic_cast<AudioTagId3v2Block*>(block->Unwrapped()) : nullptr;
    if (!id3) return {};
    // Text frames and the lyrics of each language become the muxer's fields; frames of
    // other kinds, and comments past the first, have no field there.
    std::string lost;
    for (const std::string& name : id3->CarriedFrames()) {
        if (name.empty() || name[0] == 'T' || name == "USLT") continue;
        lost += (lost.empty() ? "" : ", ") + name;
    }
    return lost;
}

bool coverCarriedByTags(const std::string& source, const char* muxer) {
    if (std::strcmp(muxer, "wav") != 0 && std::strcmp(muxer, "aiff") != 0) return false;
    AudioTagFile from;
    const std::wstring sourcePath = widePath(source);
    if (sourcePath.empty() || from.Open(sourcePath.c_str()) != 0) return false;
    AudioTagBlock* id3 = from.Block(AudioTagSlot_Id3v2);
    AudioTagItemList* items = id3 ? id3->Items() : nullptr;
    for (int i = 0; items && i < items->Count(); ++i)
        if (items->Get(i).id == AudioTagItem_CoverArt) return true;
    return false;
}

bool carrySourceTags(const std::string& source, const std::string& output, const EditModel& model,
                     const LaterTags& later, std::string& error) {
    AudioTagFile from;
    const std::wstring sourcePath = widePath(source);
    // A source the library does not read keeps what the muxer wrote.
    if (sourcePath.empty() || from.Open(sourcePath.c_str()) != 0) return true;
    const int fd = ::open(output.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    InPlaceStream stream(fd);
    AudioTagFile to;
    bool ok = true;
    // FFmpeg reads a FLAC's own comments, not an ID3v2 tag in front of it: the frames the
    // muxer wrote are the FLAC's fields, which stay where the ID3v2 tag lacks them.
    const bool flacFields = from.ContainerType() == AudioTagContainer_Flac;
    const bool opened = to.OpenStream(&stream) == 0;
    const bool adopted = opened && to.AdoptTags(from, flacFields) > 0;
    bool changed = adopted;
    if (adopted) {
        // The configured tags over the source's, as the muxer had them.
        const auto date = model.metadata.find("date");
        const bool haveDate = date != model.metadata.end() && !date->second.empty();
        for (const auto& [key, value] : model.metadata) {
            const int id = fieldOf(key);
            if (id < 0 || value.empty() || (key == "year" && haveDate)) continue;
            wchar_t* text = AudioTagItemList::DecodeText(value.c_str(), -1, AudioTagEnc_Utf8);
            if (!text) continue;
            const AudioTagItem item{-1, id, AudioTagItemType_Text, int(std::wcslen(text) * sizeof(wchar_t)), text};
            to.SetValue(item);
            std::free(text);
        }
        if (auto* cover = model.cover.handle ? asPicture(model.cover.handle) : nullptr; cover && cover->size > 0)
            to.SetValue(AudioTagItem{-1, AudioTagItem_CoverArt, AudioTagItemType_Binary, cover->size, cover->data});
    }
    // What the muxer had no field for, unless the source's own tag of that kind came whole or
    // the field is configured.
    static const CommentFields none;
    for (const auto& [key, value] : opened ? later.fields : none) {
        const int id = av_strcasecmp(key.c_str(), "lyrics") == 0 ? AudioTagItem_Lyrics : fieldOf(key);
        const auto set = model.metadata.find(key);
        bool has = id < 0 || (set != model.metadata.end() && !set->second.empty());
        for (int i = 0; i < to.ItemCount() && !has; ++i) has = to.GetItem(i).id == id;
        wchar_t* text = has ? nullptr : AudioTagItemList::DecodeText(value.c_str(), -1, AudioTagEnc_Utf8);
        if (text) {
            changed = to.SetValue(AudioTagItem{-1, id, AudioTagItemType_Text, int(std::wcslen(text) * sizeof(wchar_t)),
                                               text}) == 0 || changed;
            std::free(text);
        }
    }
    if (opened && !from.Block(AudioTagSlot_Mp4))
        for (const auto& [name, value] : later.freeform) changed = to.AddFreeformText(name, value) == 0 || changed;
    if (changed && to.Save() != 0) {
        error = "the tags could not be written";
        ok = false;
    }
    to.Close();
    ::close(fd);
    return ok;
}

}  // namespace kx
