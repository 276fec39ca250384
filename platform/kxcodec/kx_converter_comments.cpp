// Vorbis comments as a FLAC or Ogg file stores them. FFmpeg joins a repeated field into
// one value ("A1;A2") when it reads, and its muxers write one field per key, so a
// conversion that keeps such fields reserves their room in the comment header (one
// placeholder field of the same size) and writes them there once the file is finished.
// Only that header changes, at the same length: the pages around it stay as they are.
#include "kx_converter.h"

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

extern "C" {
#include <libavutil/base64.h>
#include <libavutil/crc.h>
}

namespace kx {

namespace {

constexpr size_t kMaxComment = size_t(64) << 20;  // larger comment headers are left alone

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void putLe32(std::string& s, uint32_t v) {
    for (int k = 0; k < 4; ++k) s.push_back(char((v >> (8 * k)) & 0xFF));
}

bool readAt(int fd, int64_t at, void* buf, size_t n) {
    auto* b = static_cast<uint8_t*>(buf);
    while (n > 0) {
        const ssize_t r = ::pread(fd, b, n, at);
        if (r <= 0) return false;
        b += r, at += r, n -= size_t(r);
    }
    return true;
}

bool writeAt(int fd, int64_t at, const void* buf, size_t n) {
    auto* b = static_cast<const uint8_t*>(buf);
    while (n > 0) {
        const ssize_t r = ::pwrite(fd, b, n, at);
        if (r <= 0) return false;
        b += r, at += r, n -= size_t(r);
    }
    return true;
}

// Vendor and fields of a comment list; `end` is where the list ends in `d`.
bool parseList(const uint8_t* d, size_t size, std::string& vendor, CommentFields& fields, size_t& end) {
    size_t at = 0;
    if (size < 8) return false;
    const uint32_t vlen = le32(d);
    if (vlen > size - 8) return false;
    vendor.assign(reinterpret_cast<const char*>(d + 4), vlen);
    at = 4 + vlen;
    const uint32_t count = le32(d + at);
    at += 4;
    fields.clear();
    for (uint32_t k = 0; k < count; ++k) {
        if (size - at < 4) return false;
        const uint32_t n = le32(d + at);
        at += 4;
        if (n > size - at) return false;
        const std::string entry(reinterpret_cast<const char*>(d + at), n);
        at += n;
        const auto eq = entry.find('=');
        if (eq == std::string::npos || eq == 0) continue;  // not a field: dropped, as readers do
        fields.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
    }
    end = at;
    return true;
}

std::string serialiseList(const std::string& vendor, const CommentFields& fields) {
    std::string s;
    putLe32(s, uint32_t(vendor.size()));
    s += vendor;
    putLe32(s, uint32_t(fields.size()));
    for (const auto& [k, v] : fields) {
        putLe32(s, uint32_t(k.size() + 1 + v.size()));
        s += k;
        s += '=';
        s += v;
    }
    return s;
}

// Where a file keeps its comment list: the byte ranges of the packet (or block) that
// holds it, the pages those ranges lie in (their checksums change with them), and how
// many bytes of the packet come before the list.
struct CommentPlace {
    std::vector<std::pair<int64_t, size_t>> pieces;  // file offset, length
    std::vector<std::pair<int64_t, size_t>> pages;   // Ogg pages to checksum again
    size_t prefix = 0;
    bool framing = false;  // Vorbis: a framing bit follows the list
};

// FLAC: the VORBIS_COMMENT block, after an ID3v2 tag where there is one.
bool placeInFlac(int fd, CommentPlace& place) {
    uint8_t h[10];
    int64_t at = 0;
    if (!readAt(fd, 0, h, 10)) return false;
    if (std::memcmp(h, "ID3", 3) == 0) {
        at = 10 + (int64_t(h[6] & 0x7F) << 21 | int64_t(h[7] & 0x7F) << 14 | int64_t(h[8] & 0x7F) << 7 | (h[9] & 0x7F));
        if (h[5] & 0x10) at += 10;
        if (!readAt(fd, at, h, 4)) return false;
    }
    if (std::memcmp(h, "fLaC", 4) != 0) return false;
    at += 4;
    for (int n = 0; n < 1000; ++n) {
        uint8_t b[4];
        if (!readAt(fd, at, b, 4)) return false;
        const size_t len = size_t(b[1]) << 16 | size_t(b[2]) << 8 | b[3];
        if ((b[0] & 0x7F) == 4) {
            if (len > kMaxComment) return false;
            place.pieces.emplace_back(at + 4, len);
            return true;
        }
        if (b[0] & 0x80) return false;
        at += 4 + int64_t(len);
    }
    return false;
}

// Ogg: the second packet of the logical stream whose first page is the `index`-th
// beginning page from `from` on (streams are numbered in that order).
bool placeInOgg(int fd, int index, CommentPlace& place, int64_t from) {
    int64_t at = from;
    int bos = 0;
    uint32_t serial = 0;
    bool found = false;
    int packet = 0;          // packets of the stream completed so far
    size_t packetSize = 0;   // bytes of the current one
    std::string head;        // the start of the first packet: which codec it is
    for (int n = 0; n < 100000; ++n) {
        uint8_t h[27 + 255];
        if (!readAt(fd, at, h, 27) || std::memcmp(h, "OggS", 4) != 0 || h[4] != 0) return false;
        const int segments = h[26];
        if (!readAt(fd, at + 27, h + 27, size_t(segments))) return false;
        size_t body = 0;
        for (int k = 0; k < segments; ++k) body += h[27 + k];
        const int64_t bodyAt = at + 27 + segments;
        const uint32_t pageSerial = le32(h + 14);
        if ((h[5] & 2) && !found && bos++ == index) {
            serial = pageSerial;
            found = true;
            uint8_t first[8] = {};
            if (!readAt(fd, bodyAt, first, std::min<size_t>(8, body))) return false;
            head.assign(reinterpret_cast<const char*>(first), std::min<size_t>(8, body));
        } else if (!found && !(h[5] & 2)) {
            return false;  // past the beginning pages without the stream
        }
        if (found && pageSerial == serial) {
            size_t offset = 0;
            bool touched = false;
            for (int k = 0; k < segments; ++k) {
                const size_t lace = h[27 + k];
                if (packet == 1 && lace > 0) {
                    place.pieces.emplace_back(bodyAt + int64_t(offset), lace);
                    touched = true;
                    packetSize += lace;
                    if (packetSize > kMaxComment) return false;
                }
                offset += lace;
                if (lace < 255) {
                    if (packet == 1) {
                        if (touched) place.pages.emplace_back(at, 27 + size_t(segments) + body);
                        // Which codec: the list's offset in the packet.
                        if (head.compare(0, 7, "\x01vorbis") == 0) place.prefix = 7, place.framing = true;
                        else if (head.compare(0, 8, "OpusHead") == 0) place.prefix = 8;
                        else if (head.compare(0, 5, "\x7F" "FLAC") == 0) place.prefix = 4;
                        else if (head.compare(0, 8, "Speex   ") == 0) place.prefix = 0;
                        else return false;
                        return true;
                    }
                    ++packet;
                }
            }
            if (touched) place.pages.emplace_back(at, 27 + size_t(segments) + body);
        }
        at = bodyAt + int64_t(body);
    }
    return false;
}

bool place(int fd, int index, CommentPlace& p, int64_t from = 0) {
    uint8_t magic[4];
    if (!readAt(fd, from, magic, 4)) return false;
    return std::memcmp(magic, "OggS", 4) == 0 ? placeInOgg(fd, index, p, from) : from == 0 && placeInFlac(fd, p);
}

std::string gather(int fd, const CommentPlace& p) {
    std::string data;
    for (const auto& [at, len] : p.pieces) {
        const size_t was = data.size();
        data.resize(was + len);
        if (!readAt(fd, at, &data[was], len)) return {};
    }
    return data;
}

}  // namespace

bool readVorbisComments(const std::string& path, int streamIndex, CommentFields& fields, int64_t from) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    CommentPlace p;
    std::string data;
    if (place(fd, streamIndex, p, from)) data = gather(fd, p);
    ::close(fd);
    std::string vendor;
    size_t end = 0;
    return data.size() > p.prefix &&
           parseList(reinterpret_cast<const uint8_t*>(data.data()) + p.prefix, data.size() - p.prefix, vendor, fields, end);
}

bool writeReservedComments(const std::string& path, int streamIndex, const CommentFields& fields) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    CommentPlace p;
    std::string data;
    bool ok = place(fd, streamIndex, p) && !(data = gather(fd, p)).empty() && data.size() > p.prefix;
    std::string vendor;
    CommentFields written;
    size_t end = 0;
    ok = ok && parseList(reinterpret_cast<const uint8_t*>(data.data()) + p.prefix, data.size() - p.prefix, vendor,
                         written, end);
    // The placeholder gives its place to the fields; the packet keeps its length.
    auto reserve = std::find_if(written.begin(), written.end(), [](const auto& f) { return f.first == kCommentReserve; });
    ok = ok && reserve != written.end();
    if (ok) {
        const auto where = written.erase(reserve);
        written.insert(where, fields.begin(), fields.end());
        std::string list = serialiseList(vendor, written);
        if (p.framing) list.push_back('\x01');
        ok = p.prefix + list.size() == data.size();
        if (ok) data.replace(p.prefix, list.size(), list);
    }
    // The pages' checksums are checked first: a page that does not match is not an Ogg
    // page this code understands, and nothing is written.
    const AVCRC* crc = av_crc_get_table(AV_CRC_32_IEEE);
    auto checksum = [&](int64_t at, size_t len, uint32_t* stored) {
        std::vector<uint8_t> page(len);
        if (!readAt(fd, at, page.data(), len)) return false;
        *stored = uint32_t(page[22]) << 24 | uint32_t(page[23]) << 16 | uint32_t(page[24]) << 8 | page[25];
        std::memset(page.data() + 22, 0, 4);
        stored[1] = av_crc(crc, 0, page.data(), len);
        return true;
    };
    for (const auto& [at, len] : p.pages) {
        uint32_t c[2];
        ok = ok && checksum(at, len, c) && c[0] == c[1];
    }
    // Back into the same bytes, and the pages they lie in checksummed again.
    size_t from = 0;
    for (const auto& [at, len] : p.pieces) {
        if (!ok) break;
        ok = writeAt(fd, at, data.data() + from, len);
        from += len;
    }
    for (const auto& [at, len] : p.pages) {
        uint32_t c[2];
        if (!ok || !(ok = checksum(at, len, c))) break;
        const uint8_t be[4] = {uint8_t(c[1] >> 24), uint8_t(c[1] >> 16), uint8_t(c[1] >> 8), uint8_t(c[1])};
        ok = writeAt(fd, at + 22, be, 4);
    }
    return ::close(fd) == 0 && ok;
}

size_t commentFieldsSize(const CommentFields& fields) {
    size_t n = 0;
    for (const auto& [k, v] : fields) n += 4 + k.size() + 1 + v.size();
    return n;
}

namespace {

// The picture kinds of ID3v2 (which FFmpeg names a cover's kind by) and FLAC share.
const char* const kPictureKinds[] = {"Other", "32x32 pixels 'file icon'", "Other file icon", "Cover (front)",
                                     "Cover (back)", "Leaflet page", "Media (e.g. label side of CD)",
                                     "Lead artist/lead performer/soloist", "Artist/performer", "Conductor",
                                     "Band/Orchestra", "Composer", "Lyricist/text writer", "Recording Location",
                                     "During recording", "During performance", "Movie/video screen capture",
                                     "A bright coloured fish", "Illustration", "Band/artist logotype",
                                     "Publisher/Studio logotype"};

void putBe32(std::string& s, uint32_t v) {
    for (int k = 3; k >= 0; --k) s.push_back(char((v >> (8 * k)) & 0xFF));
}

}  // namespace

std::string pictureField(const AVStream* cover) {
    const AVCodecParameters* par = cover->codecpar;
    const AVPacket& pic = cover->attached_pic;
    if (pic.size <= 0) return {};
    uint32_t kind = 3;
    if (const AVDictionaryEntry* e = av_dict_get(cover->metadata, "comment", nullptr, 0))
        for (uint32_t k = 0; k < std::size(kPictureKinds); ++k)
            if (std::strcmp(e->value, kPictureKinds[k]) == 0) kind = k;
    const std::string mime = par->codec_id == AV_CODEC_ID_PNG     ? "image/png"
                             : par->codec_id == AV_CODEC_ID_MJPEG ? "image/jpeg"
                                                                  : std::string("image/") + avcodec_get_name(par->codec_id);
    const AVDictionaryEntry* title = av_dict_get(cover->metadata, "title", nullptr, 0);
    const std::string description = title ? title->value : "";
    std::string block;
    putBe32(block, kind);
    putBe32(block, uint32_t(mime.size()));
    block += mime;
    putBe32(block, uint32_t(description.size()));
    block += description;
    putBe32(block, uint32_t(std::max(0, par->width)));
    putBe32(block, uint32_t(std::max(0, par->height)));
    putBe32(block, 24);
    putBe32(block, 0);
    putBe32(block, uint32_t(pic.size));
    block.append(reinterpret_cast<const char*>(pic.data), size_t(pic.size));
    std::string out(AV_BASE64_SIZE(block.size()), '\0');
    if (!av_base64_encode(&out[0], int(out.size()), reinterpret_cast<const uint8_t*>(block.data()), int(block.size())))
        return {};
    out.resize(std::strlen(out.c_str()));
    return out;
}

}  // namespace kx
