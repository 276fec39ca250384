/*
 * Reads the comment header of a Vorbis or Opus stream inside an Ogg file into tag items and writes
 * edited items back. Parsing finds the stream's serial on its beginning-of-stream page, joins
 * lacing segments into packets and records the page and segment where the comment packet starts
 * and ends. Writing depends on those positions: it rebuilds that run of pages, resizes the file
 * region, renumbers later pages of the same serial and parses again, since the old positions no
 * longer hold. Adopting another file's comments changes memory until the next write.
 */
#include "AudioTagOgg.h"

#include "AudioTagBytes.h"
#include "AudioTagProbe.h"
#include "AudioTagVorbis.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cstring>

using AudioTagBytes::le32;
using AudioTagBytes::putLE32;
using AudioTagBytes::putLE64;

namespace {

// The largest comment header read (values larger than the load limit in it are
// carried over unread); a larger one is never rewritten.
int64_t maxPacket()
{
    // Allows a third more than the load limit plus 1 MiB, with a floor of 128 MiB. parse and Write
    // share this bound, so Write cannot produce a packet that parse would then refuse.
    return std::max<int64_t>(int64_t(AudioTagLoadLimit()) / 3 * 4 + 0x100000, 128 << 20);
}
const int64_t SearchLimit = 4096;

// False when the seek fails or no complete page starts at this offset; the page may then be partly
// overwritten.
bool readPageAt(AudioTagStream* s, int64_t at, AudioTagOggPage& page)
{
    return s->Seek(at) == at && ReadOggPage(s, page) == 0;
}

// The segments (lacing value and bytes) of a run of pages.
struct Segment
{
    // Borrowed bytes: the page or packet buffer behind this pointer must stay alive and unresized
    // until the new pages are built.
    unsigned char lace;
    const unsigned char* data;
};

} // namespace

uint32_t AudioTagOggPage::Serial() const
{
    return le32(header + 14);
}
uint32_t AudioTagOggPage::Sequence() const
{
    return le32(header + 18);
}
uint64_t AudioTagOggPage::Granule() const
{
    // The granule position is stored little-endian in bytes 6 to 13, so the loop starts with the
    // highest byte.
    uint64_t g = 0;
    for (int i = 7; i >= 0; --i)
        g = (g << 8) | header[6 + i];
    return g;
}

// Reads one page at the stream's current position and leaves the stream just behind it. Returns -1
// on a short read, a missing capture pattern or a nonzero version byte.
int ReadOggPage(AudioTagStream* s, AudioTagOggPage& page)
{
    if (!s)
        return -1;
    page.offset = s->Tell();
    if (!StreamReadFull(s, page.header, 27) || std::memcmp(page.header, "OggS", 4) != 0 || page.header[4] != 0)
        return -1;
    page.lacing.resize(page.header[26]);
    if (!StreamReadFull(s, page.lacing.data(), int(page.lacing.size())))
        return -1;
    // The lacing values add up to the body length, at most 255 * 255 = 65025 bytes.
    size_t body = 0;
    for (unsigned char l : page.lacing)
        body += l;
    page.body.resize(body);
    if (!StreamReadFull(s, page.body.data(), int(body)))
        return -1;
    return 0;
}

// Serialises a page from a 27-byte header, its lacing and its body. Segment count and checksum are
// derived here, so callers may pass a header copied from another page, but no more than 255 lacing
// values, as the count is a single byte.
std::vector<unsigned char> AudioTagOggPageBytes(const unsigned char* header27, const std::vector<unsigned char>& lacing,
                                                const unsigned char* body, size_t bodyLength)
{
    std::vector<unsigned char> head(27 + lacing.size());
    std::memcpy(head.data(), header27, 27);
    head[26] = (unsigned char)lacing.size();
    if (!lacing.empty())
        std::memcpy(head.data() + 27, lacing.data(), lacing.size());
    std::memset(&head[22], 0, 4);
    // ogg_page takes non-const pointers, hence the copy of the body.
    std::vector<unsigned char> b(body, body + bodyLength);
    ogg_page og;
    og.header = head.data();
    og.header_len = long(head.size());
    og.body = b.data();
    og.body_len = long(b.size());
    ogg_page_checksum_set(&og);
    head.insert(head.end(), b.begin(), b.end());
    return head;
}

// Changes the length of a region and adds delta to the sequence number of each later page with
// this serial, so numbering stays gapless. The region's new content is left to the caller. Returns
// 0 or -1.
int ResizeOggRegion(AudioTagStream* s, int64_t offset, int64_t oldLength, int64_t newLength, uint32_t serial, int delta)
{
    if (ResizeStreamRegion(s, offset, oldLength, newLength) != 0)
        return -1;
    // With an unchanged page count the later numbers still fit, which spares a pass over the rest
    // of the file.
    if (delta == 0)
        return 0;
    int64_t pos = offset + newLength;
    const int64_t L = s->Length();
    AudioTagOggPage page;
    while (pos + 27 <= L) {
        if (!readPageAt(s, pos, page)) {
            // Resynchronise on the next capture pattern.
            unsigned char buf[4096];
            // The zero-length read positions the stream for the Read after it.
            int n = StreamReadAt(s, pos + 1, buf, 0) ? s->Read(buf, int(std::min<int64_t>(sizeof buf, L - pos - 1))) : -1;
            if (n <= 0)
                break;
            int found = -1;
            for (int i = 0; i + 4 <= n; ++i)
                if (std::memcmp(buf + i, "OggS", 4) == 0) {
                    found = i;
                    break;
                }
            // Without a match the last three bytes are looked at again, because a pattern may
            // straddle two buffers: for n = 4096 the position advances by 1 + 4093 = 4094.
            pos += 1 + (found >= 0 ? found : std::max(n - 3, 1));
            continue;
        }
        if (page.Serial() == serial) {
            // The sum is taken modulo 2^32, so a negative delta works too. The page keeps its
            // length and can be overwritten in place, but its checksum covers the number and has
            // to be recomputed.
            putLE32(page.header + 18, page.Sequence() + uint32_t(delta));
            std::vector<unsigned char> bytes = AudioTagOggPageBytes(page.header, page.lacing, page.body.data(), page.body.size());
            if (!StreamWriteAt(s, pos, bytes.data(), int(bytes.size())))
                return -1;
        }
        pos += page.Length();
    }
    return 0;
}

AudioTagOggBlock::AudioTagOggBlock(AudioTagStream* stream, int* result)
    : m_stream(stream)
{
    int r = parse();
    if (result)
        *result = r;
}

AudioTagOggBlock::~AudioTagOggBlock()
{
    delete m_items;
}

int AudioTagOggBlock::Reload()
{
    return parse();
}

// Rebuilds the state from the stream. On 0 there is an item list, possibly empty because the
// comment header is missing or too large; on -1 m_items is null. The previous list is deleted, so
// pointers obtained from it earlier become invalid.
int AudioTagOggBlock::parse()
{
    delete m_items;
    m_items = nullptr;
    m_vendor.clear();
    m_haveVendor = false;
    m_commentLength = 0;
    m_tooLarge = false;
    m_opus = false;
    m_comments.clear();
    m_parsed = AudioTagSnapshot();
    if (!m_stream)
        return -1;
    AudioTagStreamView view(m_stream);
    int64_t start = FindId3v2End(&view);
    // No ID3v2 tag in front: the search begins at the start of the file.
    if (start < 0)
        start = 0;
    // The capture pattern within the first 4096 offsets.
    std::vector<unsigned char> head(size_t(SearchLimit + 3));
    // Three bytes beyond the limit let a four-byte pattern starting at the last offset, 4095,
    // still fit.
    if (view.Seek(start) != start)
        return -1;
    int n = view.Read(head.data(), int(head.size()));
    int64_t first = -1;
    for (int i = 0; i + 4 <= n; ++i)
        if (std::memcmp(&head[size_t(i)], "OggS", 4) == 0) {
            first = start + i;
            break;
        }
    if (first < 0)
        return -1;

    // Beginning-of-stream pages: the one carrying a Vorbis or Opus identification header fixes the serial.
    int64_t pos = first;
    AudioTagOggPage page;
    bool found = false;
    // Multiplexed streams put their beginning-of-stream pages (flag 0x02) first, so the first page
    // without the flag ends the search.
    while (readPageAt(&view, pos, page) && (page.HeaderType() & 0x02)) {
        if (page.body.size() >= 7 && page.body[0] == 1 && std::memcmp(&page.body[1], "vorbis", 6) == 0) {
            found = true;
            break;
        }
        if (page.body.size() >= 8 && std::memcmp(page.body.data(), "OpusHead", 8) == 0) {
            found = m_opus = true;
            break;
        }
        pos += page.Length();
    }
    if (!found)
        return -1;
    m_serial = page.Serial();
    m_firstSequence = page.Sequence();
    m_items = new AudioTagItemList(20);

    // Assemble packets of this serial until the comment header is complete.
    std::vector<unsigned char> packet;
    int packetNo = 0;
    // -1 means no packet is in progress; the next segment then marks the start of one.
    int64_t packetStartPage = -1;
    int packetStartSegment = 0;
    while (readPageAt(&view, pos, page)) {
        // Pages of other streams may lie between ours and must not enter the packet.
        if (page.Serial() != m_serial) {
            pos += page.Length();
            continue;
        }
        size_t bodyAt = 0;
        for (size_t seg = 0; seg < page.lacing.size(); ++seg) {
            if (packetStartPage < 0) {
                packetStartPage = pos;
                packetStartSegment = int(seg);
            }
            unsigned char lace = page.lacing[seg];
            packet.insert(packet.end(), page.body.begin() + long(bodyAt), page.body.begin() + long(bodyAt + lace));
            bodyAt += lace;
            // Checked after each segment so that memory stays bounded. The item list remains empty
            // and m_tooLarge makes Write and Adopt refuse.
            if (int64_t(packet.size()) > maxPacket()) {
                m_tooLarge = true; // larger than any comment list we read: kept as it is
                return 0;
            }
            // A lacing value of 255 means the packet goes on, possibly on the next page; a smaller
            // one, including 0, ends it.
            if (lace == 255)
                continue;
            // A packet ends here.
            if (packetNo == 0) {
                const bool id = m_opus ? packet.size() >= 8 && std::memcmp(packet.data(), "OpusHead", 8) == 0
                                       : packet.size() >= 7 && packet[0] == 1 && std::memcmp(&packet[1], "vorbis", 6) == 0;
                if (!id) {
                    delete m_items;
                    m_items = nullptr;
                    return -1;
                }
                // Without a comment header, Write inserts one directly behind this page.
                m_idPageOffset = pos;
                m_idPageEnd = pos + page.Length();
            } else {
                // Opus has its comments after "OpusTags", Vorbis after 3 "vorbis".
                const size_t prefix = m_opus ? 8 : 7;
                const bool comments = m_opus ? packet.size() >= 8 && std::memcmp(packet.data(), "OpusTags", 8) == 0
                                             : packet.size() >= 7 && packet[0] == 3 && std::memcmp(&packet[1], "vorbis", 6) == 0;
                if (comments) {
                    m_startPage = packetStartPage;
                    m_startSegment = packetStartSegment;
                    m_endPage = pos;
                    m_endSegment = int(seg);
                    m_commentLength = int64_t(packet.size());
                    const unsigned char* list = packet.data() + prefix;
                    int64_t listLength = int64_t(packet.size()) - int64_t(prefix);
                    if (listLength >= 4) {
                        uint32_t vn = le32(list);
                        // A vendor length running past the packet is not taken over; the vendor
                        // then stays empty.
                        if (vn <= listLength - 4) {
                            m_vendor.assign(list + 4, list + 4 + vn);
                            m_haveVendor = true;
                        }
                    }
                    ParseVorbisComments(m_items, list, 5, listLength, &m_comments);
                    // Remembers the items as read, for Write to compare with the edited ones.
                    m_parsed.Take(m_items);
                }
                return 0; // the second packet is the comment header or there is none
            }
            ++packetNo;
            packet.clear();
            packetStartPage = -1;
        }
        pos += page.Length();
    }
    return 0;
}

// Returns 0 when written, 1 when there is neither an item to store nor a comment header to
// replace, and -1 on failure. An existing header is rewritten even if no items remain. Success
// replaces the item list through parse.
int AudioTagOggBlock::Write()
{
    if (!m_stream || !m_items || m_tooLarge)
        return -1;
    AudioTagKeptItems kept = AudioTagPruneItems(m_items, 9, true);
    if (kept.count == 0 && m_commentLength == 0)
        return 1;
    AudioTagItemList prunedList(20);
    for (int k = 0; k < kept.count; ++k)
        prunedList.Add(kept.byId[kept.order[k]]);
    bool fromValue[AudioTagItem_IdCount];
    m_parsed.FromValue(m_items, m_carry, fromValue);
    // The list starts with the vendor's length as four little-endian bytes, followed by the vendor
    // string as read; the builder appends the comments.
    std::vector<unsigned char> comments(4, 0);
    putLE32(comments.data(), uint32_t(m_vendor.size()));
    comments.insert(comments.end(), m_vendor.begin(), m_vendor.end());
    if (BuildVorbisComments(&prunedList, comments, 5, m_carry ? &m_comments : nullptr, fromValue) < 0)
        return -1;
    std::vector<unsigned char> packet = m_opus ? std::vector<unsigned char>{'O', 'p', 'u', 's', 'T', 'a', 'g', 's'}
                                               : std::vector<unsigned char>{3, 'v', 'o', 'r', 'b', 'i', 's'};
    packet.insert(packet.end(), comments.begin(), comments.end());
    if (!m_opus)
        packet.push_back(1); // Vorbis's framing bit
    if (int64_t(packet.size()) > maxPacket())
        return -1; // larger than a reader accepts

    // The segments of the region to rebuild: what precedes the comment on its
    // first page, the new comment, what follows it on its last page.
    std::vector<AudioTagOggPage> ours;   // pages of this stream in the region
    std::vector<AudioTagOggPage> others; // pages of other streams in between
    int64_t regionStart, regionEnd;
    if (m_commentLength > 0) {
        regionStart = m_startPage;
        int64_t pos = m_startPage;
        AudioTagOggPage page;
        for (;;) {
            if (!readPageAt(m_stream, pos, page))
                return -1;
            if (page.Serial() == m_serial)
                ours.push_back(page);
            else
                others.push_back(page);
            pos += page.Length();
            if (page.offset == m_endPage)
                break;
            // Passing the recorded end page without landing on it means the pages no longer match
            // what parse saw.
            if (pos > m_endPage)
                return -1;
        }
        regionEnd = pos;
    } else {
        // An empty region: the new pages are inserted and nothing is replaced.
        regionStart = regionEnd = m_idPageEnd;
    }

    std::vector<Segment> segs;
    unsigned char firstHeader[27];
    bool firstContinued = false;
    uint64_t lastGranule = 0;
    int lastFlags = 0;
    uint32_t firstSeq;
    if (!ours.empty()) {
        const AudioTagOggPage& p1 = ours.front();
        std::memcpy(firstHeader, p1.header, 27);
        firstContinued = (p1.HeaderType() & 0x01) != 0;
        firstSeq = p1.Sequence();
        size_t at = 0;
        // Segments in front of the comment on its first page belong to earlier packets and are
        // kept byte for byte.
        for (int i = 0; i < m_startSegment; ++i) {
            segs.push_back({p1.lacing[size_t(i)], p1.body.data() + at});
            at += p1.lacing[size_t(i)];
        }
        lastGranule = ours.back().Granule();
        lastFlags = ours.back().HeaderType() & 0x04;
    } else {
        AudioTagOggPage idPage;
        if (!readPageAt(m_stream, m_idPageOffset, idPage))
            return -1;
        std::memcpy(firstHeader, idPage.header, 27);
        firstSeq = idPage.Sequence() + 1;
    }
    // The new comment packet.
    for (size_t at = 0;; at += 255) {
        size_t left = packet.size() - at;
        unsigned char lace = (unsigned char)std::min<size_t>(left, 255);
        segs.push_back({lace, packet.data() + at});
        if (lace < 255)
            break;
    }
    if (!ours.empty()) {
        const AudioTagOggPage& p2 = ours.back();
        size_t at = 0;
        for (size_t i = 0; i < p2.lacing.size(); ++i) {
            // What follows the comment on its last page may be the start of a packet that
            // continues behind the region. Its final segment stays last, so the next page's
            // continued flag remains right.
            if (int(i) > m_endSegment)
                segs.push_back({p2.lacing[i], p2.body.data() + at});
            at += p2.lacing[i];
        }
    }

    // Paginate: up to 255 segments a page, numbered from the first page's number.
    std::vector<unsigned char> region;
    std::vector<unsigned char> otherBytes;
    for (const AudioTagOggPage& o : others) {
        std::vector<unsigned char> b = AudioTagOggPageBytes(o.header, o.lacing, o.body.data(), o.body.size());
        otherBytes.insert(otherBytes.end(), b.begin(), b.end());
    }
    int pages = 0;
    bool continued = firstContinued;
    for (size_t i = 0; i < segs.size();) {
        // For example, 300 segments become two pages of 255 and 45.
        size_t n = std::min<size_t>(255, segs.size() - i);
        std::vector<unsigned char> lacing;
        std::vector<unsigned char> body;
        bool packetEnds = false;
        for (size_t k = 0; k < n; ++k) {
            lacing.push_back(segs[i + k].lace);
            body.insert(body.end(), segs[i + k].data, segs[i + k].data + segs[i + k].lace);
            if (segs[i + k].lace < 255)
                packetEnds = true;
        }
        const bool last = i + n == segs.size();
        unsigned char header[27];
        std::memcpy(header, firstHeader, 27);
        // Continued (0x01) follows from the previous page's last segment, end of stream (0x04)
        // moves to the last new page, and beginning of stream (0x02) stays on the first if that
        // page was the old region's first.
        header[5] = (unsigned char)((continued ? 0x01 : 0) | (last ? lastFlags : 0)
                                    | (pages == 0 && !ours.empty() ? (firstHeader[5] & 0x02) : 0));
        // The last page inherits the old last page's granule position. Other pages get 0 if a
        // packet ends on them, or all ones, Ogg's mark for a page on which no packet finishes.
        putLE64(header + 6, last && !ours.empty() ? lastGranule : packetEnds ? 0 : ~0ull);
        putLE32(header + 14, m_serial);
        putLE32(header + 18, firstSeq + uint32_t(pages));
        std::vector<unsigned char> bytes = AudioTagOggPageBytes(header, lacing, body.data(), body.size());
        region.insert(region.end(), bytes.begin(), bytes.end());
        // Pages of other streams that lay inside the region go behind its first page, in their old
        // order and with their own numbers.
        if (pages == 0)
            region.insert(region.end(), otherBytes.begin(), otherBytes.end());
        continued = lacing.back() == 255;
        ++pages;
        i += n;
    }
    // If three pages become five, delta is 2 and the later pages move up by two. For an insertion
    // it equals the number of new pages.
    const int delta = pages - int(ours.size());
    if (ResizeOggRegion(m_stream, regionStart, regionEnd - regionStart, int64_t(region.size()), m_serial, delta) != 0)
        return -1;
    if (!StreamWriteAt(m_stream, regionStart, region.data(), int(region.size())))
        return -1;
    return parse() < 0 ? -1 : 0;
}

// Takes over the comments and items of another Ogg block in memory; the vendor string and page
// positions remain this file's own. Returns false, with nothing changed, for a null source,
// another block type, itself, a missing item list, or a comment header too large on either side.
bool AudioTagOggBlock::Adopt(AudioTagBlock* source)
{
    auto* from = source ? dynamic_cast<AudioTagOggBlock*>(source->Unwrapped()) : nullptr;
    if (!from || from == this || !from->m_items || !m_items || from->m_tooLarge || m_tooLarge)
        return false;
    size_t adopted = 0;
    std::vector<AudioTagVorbisEntry> comments = AudioTagAdoptComments(from->m_comments, m_comments, &adopted);
    if (!adopted && from->m_items->Count() == 0)
        return false; // nothing of the source's own: this file's comments stay as they are
    m_comments = std::move(comments);
    AudioTagCopyItems(from->m_items, m_items, AudioTagSlot_Ogg);
    // The snapshot has to come from the same source as the items, or the next Write would compare
    // them with this file's old values.
    m_parsed = from->m_parsed;
    // Carrying is switched back on, since Write passes the adopted comments to the builder only
    // with this flag set.
    m_carry = true;
    return true;
}
