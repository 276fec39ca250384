// The tags of a range of a chained Ogg file: each link is a file of its own with its own
// comments, and a range that starts in a later link is of that one. FFmpeg's reader states
// the first link's until it reaches the next, and the tag library reads the first link's.
#include "kx_converter.h"

extern "C" {
#include <libavutil/avstring.h>
}

namespace kx {

bool laterLinkComments(const Source& s, int64_t atUs, CommentFields& fields) {
    if (!s.chained || !s.stream || s.path.empty() || s.ai < 0) return false;
    const std::vector<OggLinkSpan> links = chainedOggLinks(s.stream);
    int64_t begins = 0;
    for (size_t k = 0; k < links.size(); ++k) {
        if (atUs < begins + links[k].lengthUs || k + 1 == links.size())
            return k > 0 && readVorbisComments(s.path, s.ai, fields, links[k].at);
        begins += links[k].lengthUs;
    }
    return false;
}

void commentTags(const CommentFields& fields, AVDictionary** tags) {
    static const char* const renamed[][2] = {
        {"ALBUMARTIST", "album_artist"}, {"TRACKNUMBER", "track"}, {"DISCNUMBER", "disc"}, {"DESCRIPTION", "comment"}};
    for (const auto& [field, value] : fields) {
        std::string key = field;
        // Covers are pictures, not tags.
        if (key.empty() || value.empty() || av_strcasecmp(key.c_str(), "METADATA_BLOCK_PICTURE") == 0) continue;
        for (const auto& r : renamed)
            if (av_strcasecmp(key.c_str(), r[0]) == 0) key = r[1];
        if (av_dict_get(*tags, key.c_str(), nullptr, 0)) av_dict_set(tags, key.c_str(), ";", AV_DICT_APPEND);
        av_dict_set(tags, key.c_str(), value.c_str(), AV_DICT_APPEND);
    }
}

}  // namespace kx
