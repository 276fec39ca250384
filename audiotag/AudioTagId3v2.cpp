#include "AudioTagId3v2.h"
#include "AudioTagBytes.h"
#include "AudioTagCarry.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <memory>
#include <string>
#include <vector>
#include <zlib.h>

using AudioTagBytes::be32;
using AudioTagBytes::putBE32;

namespace {

// The item each frame gives (2.2 frames are read in their 2.3 form).
struct FrameName
{
    int id;
    const char* name;
};
const FrameName Frames[] = {
    {0, "TIT2"}, {1, "TPE1"}, {2, "TALB"}, {3, "TCON"}, {4, "TYER"}, {4, "TDRC"}, {5, "TRCK"}, {6, "COMM"},
    {7, "TCOP"}, {8, "USLT"}, {9, "APIC"}, {9, "GEOB"}, {10, "TPE2"}, {11, "TCOM"}, {13, "TPOS"},
};

int lookupFrame(const char* name)
{
    for (const FrameName& f : Frames)
        if (std::memcmp(f.name, name, 4) == 0)
            return f.id;
    return -1;
}

const char* frameFor(int id)
{
    switch (id) {
    case 0: return "TIT2";
    case 1: return "TPE1";
    case 2: return "TALB";
    case 3: return "TCON";
    case 4: return "TYER";
    case 5: return "TRCK";
    case 6: return "COMM";
    case 7: return "TCOP";
    case 8: return "USLT";
    case 9: return "APIC";
    case 10: return "TPE2";
    case 11: return "TCOM";
    case 13: return "TPOS";
    }
    return nullptr;
}

// The 2.3 frames that complete TYER to a date: day and month, hour and minute.
bool isDayMonth(const char* name)
{
    return std::strcmp(name, "TDAT") == 0;
}
bool isTime(const char* name)
{
    return std::strcmp(name, "TIME") == 0;
}

uint32_t synchsafe(const unsigned char* p)
{
    return (uint32_t(p[0] & 0x7F) << 21) | (uint32_t(p[1] & 0x7F) << 14) | (uint32_t(p[2] & 0x7F) << 7) | (p[3] & 0x7F);
}

// Index of the NUL terminator of the given width from pos (a wide one on an
// even offset from pos); the size when there is none.
size_t findTerminator(const std::vector<unsigned char>& b, size_t pos, bool wide)
{
    if (wide) {
        for (size_t i = pos; i + 1 < b.size(); i += 2)
            if (b[i] == 0 && b[i + 1] == 0)
                return i;
        return b.size();
    }
    for (size_t i = pos; i < b.size(); ++i)
        if (b[i] == 0)
            return i;
    return b.size();
}

// Index of the byte after a NUL terminator of the given width, from pos; n when none.
size_t skipTerminated(const std::vector<unsigned char>& b, size_t pos, bool wide)
{
    const size_t end = findTerminator(b, pos, wide);
    return end < b.size() ? end + (wide ? 2 : 1) : end;
}

bool wideEncoding(int enc)
{
    return enc == 1 || enc == 2;
}

// One text value by the frame's encoding byte and any byte order mark it begins with.
std::wstring decodeValue(int encByte, const unsigned char* p, size_t n)
{
    if (n == 0)
        return std::wstring();
    std::vector<char> text(p, p + n);
    text.insert(text.end(), 4, 0);
    const char* t = text.data();
    size_t len = n;
    int code;
    switch (encByte) {
    case 0: code = AudioTagEnc_Latin1; break;
    case 1:
        if (len >= 2 && (unsigned char)t[0] == 0xFE && (unsigned char)t[1] == 0xFF) {
            code = AudioTagEnc_Utf16BE; t += 2; len -= 2;
        } else if (len >= 2 && (unsigned char)t[0] == 0xFF && (unsigned char)t[1] == 0xFE) {
            code = AudioTagEnc_Utf16LE; t += 2; len -= 2;
        } else {
            code = AudioTagEnc_Detect;
        }
        break;
    case 2: code = AudioTagEnc_Utf16BE; break;
    case 3: code = AudioTagEnc_Utf8; break;
    default: code = AudioTagEnc_Detect; break;
    }
    const unsigned char* u = reinterpret_cast<const unsigned char*>(t);
    if (len >= 3 && u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF) {
        code = AudioTagEnc_Utf8; t += 3; len -= 3;
    } else if (len >= 2 && u[0] == 0xFE && u[1] == 0xFF) {
        code = AudioTagEnc_Utf16BE; t += 2; len -= 2;
    } else if (len >= 2 && u[0] == 0xFF && u[1] == 0xFE) {
        code = AudioTagEnc_Utf16LE; t += 2; len -= 2;
    }
    wchar_t* w = AudioTagItemList::DecodeText(t, int(len), code);
    std::wstring out = w ? w : L"";
    std::free(w);
    return out;
}

// The values of a text field from pos, each ended by a NUL of the encoding's
// width (the last one may be unterminated), joined by "/" as 2.3 writes them.
std::wstring joinedValues(const std::vector<unsigned char>& b, size_t pos, int enc, int* count = nullptr)
{
    const bool wide = wideEncoding(enc);
    std::wstring all;
    int n = 0;
    while (pos < b.size()) {
        const size_t end = findTerminator(b, pos, wide);
        const std::wstring v = decodeValue(enc, b.data() + pos, end - pos);
        if (!v.empty()) {
            if (n++)
                all += L'/';
            all += v;
        }
        if (end >= b.size())
            break;
        pos = end + (wide ? 2 : 1);
    }
    if (count)
        *count = n;
    return all;
}

// A frame identifier: capitals and digits (a space tolerated after the first).
bool frameName(const unsigned char* p, int n)
{
    for (int i = 0; i < n; ++i)
        if (!((p[i] >= 'A' && p[i] <= 'Z') || (p[i] >= '0' && p[i] <= '9') || (i > 0 && p[i] == ' ')))
            return false;
    return true;
}

// Whether the 2.4 frames from pos, with synchsafe or plain sizes, run up to the
// padding or the end of the tag, each with a frame identifier.
bool framesWalk(const std::vector<unsigned char>& data, size_t pos, bool plain)
{
    while (pos + 10 <= data.size() && data[pos] != 0) {
        if (!frameName(&data[pos], 4))
            return false;
        const size_t size = plain ? be32(&data[pos + 4]) : synchsafe(&data[pos + 4]);
        if (size > data.size() - pos - 10)
            return false;
        pos += 10 + size;
    }
    return true;
}

// Undoes unsynchronisation: every 0xFF 0x00 back to 0xFF.
std::vector<unsigned char> resync(const unsigned char* p, size_t n)
{
    std::vector<unsigned char> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        out.push_back(p[i]);
        if (p[i] == 0xFF && i + 1 < n && p[i + 1] == 0x00)
            ++i;
    }
    return out;
}

// A zlib-compressed frame body; false when it does not inflate whole or grows past the load limit.
bool inflateBody(const unsigned char* p, size_t n, std::vector<unsigned char>& out)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = const_cast<Bytef*>(p);
    z.avail_in = uInt(n);
    out.clear();
    unsigned char buf[16384];
    int r = Z_OK;
    while (r == Z_OK) {
        z.next_out = buf;
        z.avail_out = sizeof buf;
        r = inflate(&z, Z_NO_FLUSH);
        if (r != Z_OK && r != Z_STREAM_END)
            break;
        out.insert(out.end(), buf, buf + (sizeof buf - z.avail_out));
        if (out.size() > size_t(AudioTagLoadLimit())) {
            r = Z_MEM_ERROR;
            break;
        }
        if (r == Z_OK && z.avail_in == 0 && z.avail_out != 0)
            r = Z_DATA_ERROR; // the stream ends early
    }
    inflateEnd(&z);
    return r == Z_STREAM_END;
}

// A 2.3 frame: identifier, plain size, flags and body.
std::vector<unsigned char> frameBytes(const char* name, unsigned char flags0, unsigned char flags1,
                                      const std::vector<unsigned char>& body)
{
    std::vector<unsigned char> f(10, 0);
    std::memcpy(&f[0], name, 4);
    putBE32(&f[4], uint32_t(body.size()));
    f[8] = flags0;
    f[9] = flags1;
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

// Text as 2.3 writes it: a byte order mark and UTF-16LE, with a terminator when asked.
void putUtf16(std::vector<unsigned char>& out, const std::wstring& text, bool terminate)
{
    out.push_back(0xFF);
    out.push_back(0xFE);
    int len = 0;
    char* t = AudioTagItemList::ConvertText(text.c_str(), AudioTagEnc_Utf16LE, &len);
    if (t)
        out.insert(out.end(), t, t + len);
    std::free(t);
    if (terminate) {
        out.push_back(0);
        out.push_back(0);
    }
}

// A text frame body of one value (encoding 1).
std::vector<unsigned char> textBody(const std::wstring& text)
{
    std::vector<unsigned char> body{1};
    putUtf16(body, text, false);
    return body;
}

// One encoded string from at; at moves past its terminator. Bytes that are not
// the UTF-8 they claim to be are kept as ISO-8859-1 rather than lost.
std::wstring readString(const std::vector<unsigned char>& b, size_t& at, int enc, bool* terminated)
{
    const bool wide = wideEncoding(enc);
    const size_t end = findTerminator(b, at, wide);
    *terminated = end < b.size();
    std::wstring w = decodeValue(enc, b.data() + at, end - at);
    if (w.empty() && end > at && enc == 3) {
        std::vector<char> raw(b.begin() + long(at), b.begin() + long(end));
        raw.push_back(0);
        wchar_t* l = AudioTagItemList::DecodeText(raw.data(), int(end - at), AudioTagEnc_DetectLatin1);
        w = l ? l : L"";
        std::free(l);
    }
    at = *terminated ? end + (wide ? 2 : 1) : end;
    return w;
}

// The fields after the encoding byte of each frame that carries one: a digit
// copies that many bytes, 'L' a Latin-1 string with its NUL, 'E' one encoded
// string, '+' the encoded strings to the end as one value (2.3 has one value a
// frame), '*' the encoded strings to the end as they are, 'S' synchronised
// lyrics entries (an encoded string and a 4-byte time) to the end, 'R' the rest.
const char* encodedLayout(const char* name)
{
    static const struct
    {
        const char* name;
        const char* layout;
    } Layouts[] = {
        {"TXXX", "E+"}, {"TIPL", "*"},     {"TMCL", "*"},    {"IPLS", "*"},    {"WXXX", "ER"},
        {"COMM", "3E*"}, {"USLT", "3E*"},  {"USER", "3*"},   {"SYLT", "311ES"}, {"APIC", "L1ER"},
        {"GEOB", "LEER"}, {"OWNE", "L8*"}, {"COMR", "L8L1EELR"},
    };
    for (const auto& l : Layouts)
        if (std::strcmp(l.name, name) == 0)
            return l.layout;
    return name[0] == 'T' ? "+" : nullptr;
}

// A 2.4 frame body in the form 2.3 readers take: UTF-8 and big-endian UTF-16
// text becomes UTF-16 with a byte order mark, and the values of a text frame
// one value joined by "/". Bodies that need neither stay as they are.
std::vector<unsigned char> toVersion3(const char* name, const std::vector<unsigned char>& b)
{
    const char* layout = encodedLayout(name);
    if (!layout || b.empty() || b[0] > 3)
        return b;
    const int enc = b[0];
    std::vector<unsigned char> out{1};
    size_t at = 1;
    bool joined = false;
    bool t = false;
    for (const char* f = layout; *f && at <= b.size(); ++f) {
        const char c = *f;
        if (c >= '1' && c <= '9') {
            const size_t n = std::min(size_t(c - '0'), b.size() - at);
            out.insert(out.end(), b.begin() + long(at), b.begin() + long(at + n));
            at += n;
        } else if (c == 'L') {
            const size_t end = skipTerminated(b, at, false);
            out.insert(out.end(), b.begin() + long(at), b.begin() + long(end));
            at = end;
        } else if (c == 'E') {
            if (at >= b.size())
                break;
            const std::wstring w = readString(b, at, enc, &t);
            putUtf16(out, w, t);
        } else if (c == '+') {
            if (at >= b.size())
                break;
            std::wstring all;
            int n = 0;
            while (at < b.size()) {
                const std::wstring w = readString(b, at, enc, &t);
                if (!w.empty()) {
                    if (n++)
                        all += L'/';
                    all += w;
                }
            }
            joined = n > 1;
            putUtf16(out, all, false);
        } else if (c == '*' || c == 'S') {
            while (at < b.size()) {
                const std::wstring w = readString(b, at, enc, &t);
                putUtf16(out, w, t);
                if (c == 'S') {
                    const size_t n = std::min<size_t>(4, b.size() - at);
                    out.insert(out.end(), b.begin() + long(at), b.begin() + long(at + n));
                    at += n;
                }
            }
        } else if (c == 'R') {
            break;
        }
    }
    if (enc != 2 && enc != 3 && !joined)
        return b;
    out.insert(out.end(), b.begin() + long(std::min(at, b.size())), b.end());
    return out;
}

// The 2.3 name a 2.4 frame is carried under; null for a frame a rewrite makes wrong.
const char* nameInVersion3(const char* name)
{
    if (std::strcmp(name, "TIPL") == 0 || std::strcmp(name, "TMCL") == 0)
        return "IPLS";
    if (std::strcmp(name, "TDOR") == 0)
        return "TORY";
    // Byte offsets into the file or to the next tag, which a rewrite moves.
    if (std::strcmp(name, "SEEK") == 0 || std::strcmp(name, "ASPI") == 0)
        return nullptr;
    return name;
}

// A 2.4 frame in its 2.3 form, and its body as readers take it.
struct ConvertedFrame
{
    std::vector<unsigned char> bytes; // 2.3 header and body; empty: left out
    std::vector<unsigned char> plain; // the body, inflated and resynchronised
    bool readable = false;
};

ConvertedFrame convertFrame(const char* name, unsigned char status, unsigned char fmt,
                            const std::vector<unsigned char>& data, bool tagUnsync, int depth);

// CHAP and CTOC carry frames of their own: they take the 2.3 form too.
std::vector<unsigned char> chapterToVersion3(const char* name, const std::vector<unsigned char>& b, int depth)
{
    size_t at = skipTerminated(b, 0, false); // element id
    if (std::strcmp(name, "CHAP") == 0) {
        at += 16; // start and end times and offsets
    } else {
        if (at + 2 > b.size())
            return b;
        const int count = b[at + 1];
        at += 2;
        for (int i = 0; i < count && at < b.size(); ++i)
            at = skipTerminated(b, at, false);
    }
    if (at > b.size() || depth > 0)
        return b;
    std::vector<unsigned char> out(b.begin(), b.begin() + long(at));
    const bool plain = !framesWalk(b, at, false) && framesWalk(b, at, true);
    while (at + 10 <= b.size() && b[at] != 0 && frameName(&b[at], 4)) {
        const size_t size = plain ? be32(&b[at + 4]) : synchsafe(&b[at + 4]);
        if (size > b.size() - at - 10)
            break;
        char sub[5] = {0};
        std::memcpy(sub, &b[at], 4);
        const std::vector<unsigned char> data(b.begin() + long(at + 10), b.begin() + long(at + 10 + size));
        const ConvertedFrame f = convertFrame(sub, b[at + 8], b[at + 9], data, false, depth + 1);
        out.insert(out.end(), f.bytes.begin(), f.bytes.end());
        at += 10 + size;
    }
    return out;
}

// TDOR holds a date; TORY the year alone.
std::vector<unsigned char> originalYear(const std::vector<unsigned char>& b)
{
    if (b.empty())
        return b;
    const std::wstring date = joinedValues(b, 1, b[0]);
    std::vector<unsigned char> out{0};
    for (size_t i = 0; i < 4 && i < date.size() && date[i] >= L'0' && date[i] <= L'9'; ++i)
        out.push_back((unsigned char)date[i]);
    return out.size() == 5 ? out : toVersion3("TDOR", b);
}

ConvertedFrame convertFrame(const char* name, unsigned char status, unsigned char fmt,
                            const std::vector<unsigned char>& data, bool tagUnsync, int depth)
{
    ConvertedFrame r;
    size_t at = 0;
    int group = -1, method = -1;
    uint32_t dataLength = 0;
    if ((fmt & 0x40) && at < data.size())
        group = data[at++];
    if ((fmt & 0x04) && at < data.size())
        method = data[at++];
    if ((fmt & 0x01) && at + 4 <= data.size()) {
        dataLength = synchsafe(data.data() + at);
        at += 4;
    }
    std::vector<unsigned char> rest(data.begin() + long(std::min(at, data.size())), data.end());
    if ((fmt & 0x02) || tagUnsync)
        rest = resync(rest.data(), rest.size());
    bool compressed = (fmt & 0x08) != 0;
    r.readable = (fmt & 0x04) == 0;
    if (r.readable && compressed) {
        std::vector<unsigned char> inflated;
        if (inflateBody(rest.data(), rest.size(), inflated)) {
            rest.swap(inflated);
            compressed = false;
        } else {
            r.readable = false;
        }
    }
    if (r.readable)
        r.plain = rest;
    const char* name3 = nameInVersion3(name);
    if (!name3)
        return r;
    // 2.4 status flags sit one place lower than in 2.3; a 2.3 frame header is
    // followed by the decompressed size, the encryption method and the group, in that order.
    const unsigned char flags0 = (unsigned char)((status & 0x70) << 1);
    unsigned char flags1 = 0;
    std::vector<unsigned char> body;
    if (compressed) {
        flags1 |= 0x80;
        body.push_back((unsigned char)(dataLength >> 24));
        body.push_back((unsigned char)(dataLength >> 16));
        body.push_back((unsigned char)(dataLength >> 8));
        body.push_back((unsigned char)dataLength);
    }
    if (method >= 0) {
        flags1 |= 0x40;
        body.push_back((unsigned char)method);
    }
    if (group >= 0) {
        flags1 |= 0x20;
        body.push_back((unsigned char)group);
    }
    if (!r.readable) {
        body.insert(body.end(), rest.begin(), rest.end());
    } else {
        const std::vector<unsigned char> converted = std::strcmp(name, "CHAP") == 0 || std::strcmp(name, "CTOC") == 0
            ? chapterToVersion3(name, rest, depth)
            : std::strcmp(name, "TDOR") == 0 ? originalYear(rest)
                                             : toVersion3(name, rest);
        body.insert(body.end(), converted.begin(), converted.end());
    }
    r.bytes = frameBytes(name3, flags0, flags1, body);
    return r;
}

// The 2.3 frame each 2.2 frame became; iTunes' own 2.2 frames too.
const char* const Version2Names[][2] = {
    {"BUF", "RBUF"}, {"CNT", "PCNT"}, {"COM", "COMM"}, {"CRA", "AENC"}, {"ETC", "ETCO"}, {"EQU", "EQUA"},
    {"GEO", "GEOB"}, {"IPL", "IPLS"}, {"LNK", "LINK"}, {"MCI", "MCDI"}, {"MLL", "MLLT"}, {"PIC", "APIC"},
    {"POP", "POPM"}, {"REV", "RVRB"}, {"RVA", "RVAD"}, {"SLT", "SYLT"}, {"STC", "SYTC"}, {"TAL", "TALB"},
    {"TBP", "TBPM"}, {"TCM", "TCOM"}, {"TCO", "TCON"}, {"TCR", "TCOP"}, {"TDA", "TDAT"}, {"TDY", "TDLY"},
    {"TEN", "TENC"}, {"TFT", "TFLT"}, {"TIM", "TIME"}, {"TKE", "TKEY"}, {"TLA", "TLAN"}, {"TLE", "TLEN"},
    {"TMT", "TMED"}, {"TOA", "TOPE"}, {"TOF", "TOFN"}, {"TOL", "TOLY"}, {"TOR", "TORY"}, {"TOT", "TOAL"},
    {"TP1", "TPE1"}, {"TP2", "TPE2"}, {"TP3", "TPE3"}, {"TP4", "TPE4"}, {"TPA", "TPOS"}, {"TPB", "TPUB"},
    {"TRC", "TSRC"}, {"TRD", "TRDA"}, {"TRK", "TRCK"}, {"TSI", "TSIZ"}, {"TSS", "TSSE"}, {"TT1", "TIT1"},
    {"TT2", "TIT2"}, {"TT3", "TIT3"}, {"TXT", "TEXT"}, {"TXX", "TXXX"}, {"TYE", "TYER"}, {"UFI", "UFID"},
    {"ULT", "USLT"}, {"WAF", "WOAF"}, {"WAR", "WOAR"}, {"WAS", "WOAS"}, {"WCM", "WCOM"}, {"WCP", "WCOP"},
    {"WPB", "WPUB"}, {"WXX", "WXXX"}, {"TCP", "TCMP"}, {"TST", "TSOT"}, {"TSP", "TSOP"}, {"TSA", "TSOA"},
    {"TS2", "TSO2"}, {"TSC", "TSOC"}, {"GP1", "GRP1"}, {"MVN", "MVNM"}, {"MVI", "MVIN"}, {"PCS", "PCST"},
    {"TDS", "TDES"}, {"TID", "TGID"}, {"WFD", "WFED"},
};

const char* nameFromVersion2(const unsigned char* name)
{
    for (const auto& n : Version2Names)
        if (std::memcmp(n[0], name, 3) == 0)
            return n[1];
    return nullptr;
}

// A 2.2 frame body in its 2.3 form: a picture's image format becomes its MIME type and a
// link names the 2.3 frame; every other body is laid out alike in both. False for a frame
// 2.3 has no place for (CRM, and frames of no standard).
bool bodyFromVersion2(const char* name3, const std::vector<unsigned char>& b, std::vector<unsigned char>& out)
{
    if (std::strcmp(name3, "APIC") == 0) {
        if (b.size() < 4)
            return false;
        std::string format(reinterpret_cast<const char*>(b.data() + 1), 3);
        for (char& c : format)
            c = char(std::tolower((unsigned char)c));
        const std::string mime = format == "jpg" ? "image/jpeg" : format == "-->" ? format : "image/" + format;
        out.assign(b.begin(), b.begin() + 1);
        out.insert(out.end(), mime.begin(), mime.end());
        out.push_back(0);
        out.insert(out.end(), b.begin() + 4, b.end());
        return true;
    }
    if (std::strcmp(name3, "LINK") == 0) {
        const char* linked = b.size() >= 3 ? nameFromVersion2(b.data()) : nullptr;
        if (!linked)
            return false;
        out.assign(linked, linked + 4);
        out.insert(out.end(), b.begin() + 3, b.end());
        return true;
    }
    out = b;
    return true;
}

// A date of the form yyyy[-MM-dd[THH:mm[:ss]]] as the 2.3 frames TYER, TDAT
// (ddMM) and TIME (HHmm); false for text of another form.
bool splitDate(const std::wstring& v, std::wstring& year, std::wstring& dayMonth, std::wstring& time)
{
    auto digits = [&](size_t at, size_t n) {
        if (at + n > v.size())
            return false;
        for (size_t i = at; i < at + n; ++i)
            if (v[i] < L'0' || v[i] > L'9')
                return false;
        return true;
    };
    if (!digits(0, 4))
        return false;
    year = v.substr(0, 4);
    dayMonth.clear();
    time.clear();
    if (v.size() == 4)
        return true;
    if (v[4] != L'-' || !digits(5, 2))
        return false;
    if (v.size() == 7)
        return true; // a month without a day has no 2.3 frame
    if (v[7] != L'-' || !digits(8, 2))
        return false;
    dayMonth = v.substr(8, 2) + v.substr(5, 2);
    if (v.size() == 10)
        return true;
    if ((v[10] != L'T' && v[10] != L' ') || !digits(11, 2))
        return false;
    if (v.size() == 13)
        return true;
    if (v[13] != L':' || !digits(14, 2))
        return false;
    time = v.substr(11, 2) + v.substr(14, 2);
    return v.size() == 16 || (v.size() == 19 && v[16] == L':' && digits(17, 2));
}

} // namespace

AudioTagId3v2Block::AudioTagId3v2Block(AudioTagStream* stream, int* result, int slot)
    : m_stream(stream)
    , m_slot(slot)
{
    int r = parse();
    if (result)
        *result = r;
}

AudioTagId3v2Block::~AudioTagId3v2Block()
{
    delete m_items;
}

int AudioTagId3v2Block::Reload()
{
    return parse();
}

int AudioTagId3v2Block::parse()
{
    delete m_items;
    m_items = new AudioTagItemList(20);
    m_tagLength = 0;
    m_frames.clear();
    m_parsed = AudioTagSnapshot();
    for (int k = 0; k < 2; ++k) {
        m_fieldLanguage[k].clear();
        m_languageValues[k].clear();
    }
    if (!m_stream)
        return -1;
    AudioTagStreamView view(m_stream);
    // Some writers put a new tag in front of the old one: readers that take
    // them all show the first tag's value of a field, so the tags are one here.
    int64_t at = 0;
    for (int n = 0; n < 64; ++n) {
        const int64_t length = parseTag(view, at, n > 0);
        if (length <= 0)
            break;
        at += length;
    }
    m_tagLength = at;
    mergePeopleLists();
    languageFields();
    m_parsed.Take(m_items);
    return 0;
}

int64_t AudioTagId3v2Block::parseTag(AudioTagStreamView& view, int64_t offset, bool later)
{
    unsigned char h[10];
    if (view.Seek(offset) != offset || view.Read(h, 10) != 10 || std::memcmp(h, "ID3", 3) != 0 || h[3] > 4 || h[3] < 2)
        return 0;
    if (later && ((h[6] | h[7] | h[8] | h[9]) & 0x80))
        return 0; // no tag header: audio that happens to begin with "ID3"
    const int version = h[3];
    const int64_t size = synchsafe(h + 6);
    int64_t tagLength = size + 10;
    if (version >= 3 && (h[5] & 0x10))
        tagLength += 10;
    // The whole tag in memory: unsynchronisation and frame sizes are undone there.
    // No more than the file holds, whatever the header claims.
    const int64_t inFile = std::max<int64_t>(0, std::min<int64_t>(size, view.Length() - offset - 10));
    std::vector<unsigned char> data(static_cast<size_t>(inFile));
    const int got = inFile > 0 ? view.Read(data.data(), int(inFile)) : 0;
    data.resize(size_t(std::max(got, 0)));
    if (version == 2 && (h[5] & 0x40))
        return tagLength; // a compressed 2.2 tag: no scheme was ever defined
    if (version <= 3 && (h[5] & 0x80))
        data = resync(data.data(), data.size()); // the whole tag, frame headers included
    // A later tag adds only the fields the tags before it lack.
    bool earlier[AudioTagItem_IdCount] = {};
    const int itemsBefore = m_items->Count();
    const size_t framesBefore = m_frames.size();
    if (later)
        for (int i = 0; i < itemsBefore; ++i)
            if (m_items->Get(i).id >= 0 && m_items->Get(i).id < AudioTagItem_IdCount)
                earlier[m_items->Get(i).id] = true;
    m_yearIndex = -1;
    m_dayMonth.clear();
    m_time.clear();
    size_t pos = 0;
    if (version >= 3 && (h[5] & 0x40) && data.size() >= 4) {
        // The 2.4 size counts its own four bytes, the 2.3 size does not.
        const size_t ext = version == 3 ? be32(data.data()) + 4 : synchsafe(data.data());
        pos = ext;
    }
    const size_t headerSize = version == 2 ? 6 : 10;
    // Some writers put plain sizes in 2.4 frames: taken when synchsafe ones do not walk the tag.
    const bool plainSizes = version == 4 && !framesWalk(data, pos, false) && framesWalk(data, pos, true);
    while (pos + headerSize <= data.size()) {
        const unsigned char* fh = data.data() + pos;
        char name[5] = {0};
        size_t frameSize;
        if (version == 2) {
            std::memcpy(name, fh, 3);
            frameSize = (size_t(fh[3]) << 16) | (size_t(fh[4]) << 8) | fh[5];
        } else {
            std::memcpy(name, fh, 4);
            frameSize = version == 3 || plainSizes ? be32(fh + 4) : synchsafe(fh + 4);
        }
        if (fh[0] == 0)
            break; // padding
        if (!frameName(fh, version == 2 ? 3 : 4))
            break; // not a frame: what follows cannot be trusted
        pos += headerSize;
        if (frameSize > data.size() - pos)
            break;
        const std::vector<unsigned char> raw(data.begin() + long(pos), data.begin() + long(pos + frameSize));
        pos += frameSize;
        Frame f;
        std::vector<unsigned char> plain; // the body as readers take it
        bool readable = true;
        if (version == 2) {
            // Upgraded frame for frame: a rewrite keeps them as 2.3 readers take them.
            const char* name3 = nameFromVersion2(fh);
            if (!name3 || !bodyFromVersion2(name3, raw, plain))
                continue;
            std::memcpy(name, name3, 5);
            f.name = name;
            f.bytes = frameBytes(name, 0, 0, plain);
        } else if (version == 3) {
            f.name = name;
            f.bytes = frameBytes(name, fh[8], fh[9], raw);
            // After the header: decompressed size, encryption method, group, as flagged.
            const unsigned char fl = fh[9];
            size_t at = (fl & 0x80 ? 4 : 0) + (fl & 0x40 ? 1 : 0) + (fl & 0x20 ? 1 : 0);
            readable = (fl & 0x40) == 0 && at <= raw.size();
            if (readable) {
                plain.assign(raw.begin() + long(at), raw.end());
                if (fl & 0x80) {
                    std::vector<unsigned char> inflated;
                    readable = inflateBody(plain.data(), plain.size(), inflated);
                    plain.swap(inflated);
                }
            }
        } else {
            ConvertedFrame c = convertFrame(name, fh[8], fh[9], raw, (h[5] & 0x80) != 0, 0);
            if (c.bytes.size() >= 4)
                f.name.assign(reinterpret_cast<const char*>(c.bytes.data()), 4);
            f.bytes = std::move(c.bytes);
            plain = std::move(c.plain);
            readable = c.readable;
        }
        // A compressed or encrypted frame of a known kind is carried unread, and replaced
        // when its field is written.
        m_frameLanguage.clear();
        const int id = readable ? readFrame(name, plain)
            : isDayMonth(name) || isTime(name) ? int(AudioTagItem_Year)
                                               : lookupFrame(name);
        f.id = id;
        if (id >= 0 && version == 4 && !(frameFor(id) && f.name == frameFor(id)) &&
            !(id == AudioTagItem_CoverArt && f.name == "GEOB"))
            f.carriable = false; // TDRC: written as TYER, TDAT and TIME
        if (version == 4 && f.bytes.empty() && id < 0)
            continue; // a 2.4 frame that no rewrite can keep right
        f.language = m_frameLanguage;
        m_frames.push_back(std::move(f));
    }
    // TYER with TDAT and TIME is one date.
    if (m_yearIndex >= 0 && m_yearIndex < m_items->Count()) {
        const AudioTagItem y = m_items->Get(m_yearIndex);
        std::wstring year(static_cast<const wchar_t*>(y.data)), day, time;
        auto digits = [](const std::wstring& s) {
            return s.size() == 4 && std::all_of(s.begin(), s.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
        };
        if (digits(year) && digits(m_dayMonth)) {
            const int dd = std::stoi(m_dayMonth.substr(0, 2)), mm = std::stoi(m_dayMonth.substr(2, 2));
            if (dd >= 1 && dd <= 31 && mm >= 1 && mm <= 12) {
                std::wstring date = year + L"-" + m_dayMonth.substr(2, 2) + L"-" + m_dayMonth.substr(0, 2);
                if (digits(m_time) && std::stoi(m_time.substr(0, 2)) < 24 && std::stoi(m_time.substr(2, 2)) < 60)
                    date += L"T" + m_time.substr(0, 2) + L":" + m_time.substr(2, 2);
                m_items->Set(m_yearIndex, AudioTagItem{m_slot, AudioTagItem_Year, AudioTagItemType_Text,
                                                       int(date.size() * 4), date.c_str()});
            }
        }
    }
    if (later) {
        for (int i = m_items->Count() - 1; i >= itemsBefore; --i) {
            const int id = m_items->Get(i).id;
            if (id >= 0 && id < AudioTagItem_IdCount && earlier[id])
                m_items->Remove(i);
        }
        m_frames.erase(std::remove_if(m_frames.begin() + long(framesBefore), m_frames.end(),
                                      [&](const Frame& f) { return f.id >= 0 && f.id < AudioTagItem_IdCount && earlier[f.id]; }),
                       m_frames.end());
    }
    return tagLength;
}

void AudioTagId3v2Block::languageFields()
{
    for (int k = 0; k < 2; ++k) {
        const int id = k == 0 ? AudioTagItem_Comment : AudioTagItem_Lyrics;
        const auto& values = m_languageValues[k];
        if (values.empty())
            continue;
        // The first frame's language, as readers (FFmpeg among them) show the comment.
        const std::string chosen = values.front().first;
        m_fieldLanguage[k] = chosen;
        for (Frame& f : m_frames)
            if (f.id == id && !f.language.empty() && f.language != chosen)
                f.id = -1; // another language's field: carried as it is
        for (const auto& v : values) {
            if (v.first != chosen || v.second.empty())
                continue;
            m_items->Add(m_slot, id, AudioTagItemType_Text, int(v.second.size() * 4), v.second.c_str());
            break;
        }
    }
}

void AudioTagId3v2Block::mergePeopleLists()
{
    // Only frames with a plain body (no compression, encryption or group) are joined.
    std::vector<size_t> lists;
    for (size_t i = 0; i < m_frames.size(); ++i)
        if (m_frames[i].name == "IPLS" && m_frames[i].bytes.size() >= 11 && m_frames[i].bytes[9] == 0)
            lists.push_back(i);
    if (lists.size() < 2)
        return;
    std::vector<unsigned char> merged{1};
    for (size_t i : lists) {
        const std::vector<unsigned char> body(m_frames[i].bytes.begin() + 10, m_frames[i].bytes.end());
        size_t at = 1;
        bool terminated;
        while (at < body.size())
            putUtf16(merged, readString(body, at, body[0], &terminated), true);
    }
    Frame& first = m_frames[lists[0]];
    first.bytes = frameBytes("IPLS", first.bytes[8], 0, merged);
    for (size_t k = lists.size() - 1; k > 0; --k)
        m_frames.erase(m_frames.begin() + long(lists[k]));
}

int AudioTagId3v2Block::readFrame(const char* name, const std::vector<unsigned char>& body)
{
    if (isDayMonth(name) || isTime(name)) {
        if (!body.empty())
            (isTime(name) ? m_time : m_dayMonth) = joinedValues(body, 1, body[0]);
        return AudioTagItem_Year;
    }
    int id = lookupFrame(name);
    if (id < 0 || body.size() < 2)
        return -1;
    const int enc = body[0];
    const bool wide = wideEncoding(enc);
    const size_t limit = size_t(AudioTagLoadLimit());
    const bool isPic = std::strcmp(name, "APIC") == 0;
    const bool isGeo = std::strcmp(name, "GEOB") == 0;
    if (isPic) {
        size_t p = skipTerminated(body, 1, false);
        p += 1; // picture type
        if (p > body.size())
            return -1;
        p = skipTerminated(body, p, wide);
        if (p < body.size() && body.size() - p <= limit)
            m_items->AddPicture(m_slot, AudioTagItem_CoverArt, int(body.size() - p), body.data() + p);
        return id; // a picture too large to load is still the cover: replaced with it
    }
    if (isGeo) {
        if (body.size() < 7 || strncasecmp(reinterpret_cast<const char*>(body.data() + 1), "image/", 6) != 0)
            return -1;
        size_t p = skipTerminated(body, 7, false);
        p = skipTerminated(body, p, wide);
        p = skipTerminated(body, p, wide);
        if (p < body.size() && body.size() - p <= limit)
            m_items->AddPicture(m_slot, AudioTagItem_CoverArt, int(body.size() - p), body.data() + p);
        return id;
    }
    std::wstring text;
    if (id == AudioTagItem_Comment || id == AudioTagItem_Lyrics) {
        if (body.size() < 4)
            return -1;
        size_t p = skipTerminated(body, 4, wide);
        // A described comment (iTunNORM, a player's private note) is not the comment field.
        const size_t bom = wide && body.size() >= 6 && ((body[4] == 0xFF && body[5] == 0xFE) || (body[4] == 0xFE && body[5] == 0xFF)) ? 2 : 0;
        if (p > 4 + bom + (wide ? 2 : 1))
            return -1;
        // One field per language: the field's is known once the whole tag is read
        // (languageFields).
        m_frameLanguage.assign(reinterpret_cast<const char*>(body.data() + 1), 3);
        if (p < body.size() && body.size() - p <= limit)
            text = decodeValue(enc, body.data() + p, findTerminator(body, p, wide) - p);
        m_languageValues[id == AudioTagItem_Comment ? 0 : 1].emplace_back(m_frameLanguage, text);
        return id;
    } else if (body.size() - 1 <= limit) {
        text = joinedValues(body, 1, enc);
    }
    if (!text.empty()) {
        const int before = m_items->Count();
        m_items->Add(m_slot, id, AudioTagItemType_Text, int(text.size() * 4), text.c_str());
        if (id == AudioTagItem_Year && m_items->Count() > before && std::strcmp(name, "TYER") == 0)
            m_yearIndex = before;
    }
    return id;
}

int AudioTagId3v2Block::Write()
{
    if (!m_stream || !m_items)
        return -1;
    AudioTagKeptItems kept = AudioTagPruneItems(m_items, 13, true);
    kept.present[AudioTagItem_Grouping] = false;
    // The new frames of each id, from the first kept value.
    std::vector<std::vector<unsigned char>> fresh(AudioTagItem_IdCount);
    for (int k = 0; k < kept.count; ++k) {
        int id = kept.order[k];
        if (!kept.present[id] || !frameFor(id))
            continue;
        const AudioTagItem& it = kept.byId[id];
        std::vector<unsigned char>& frames = fresh[size_t(id)];
        std::vector<unsigned char> body;
        if (id == AudioTagItem_CoverArt) {
            const char* mime = AudioTagItemList::ImageMime(AudioTagItemList::ImageKind(it.data, it.size));
            body.push_back(1);
            body.insert(body.end(), mime, mime + std::strlen(mime) + 1);
            body.push_back(3);
            const unsigned char desc[] = {0xFF, 0xFE, 0x65, 0x00, 0x00, 0x00};
            body.insert(body.end(), desc, desc + sizeof desc);
            const unsigned char* d = static_cast<const unsigned char*>(it.data);
            body.insert(body.end(), d, d + it.size);
        } else {
            const std::wstring text(static_cast<const wchar_t*>(it.data));
            int len = 0;
            char* check = AudioTagItemList::ConvertText(text.c_str(), AudioTagEnc_Utf16LE, &len);
            if (!check)
                continue;
            std::free(check);
            std::wstring year, dayMonth, time;
            if (id == AudioTagItem_Year && splitDate(text, year, dayMonth, time)) {
                // 2.3 keeps a date in three frames; TYER holds the year alone.
                frames = frameBytes("TYER", 0, 0, textBody(year));
                if (!dayMonth.empty()) {
                    const std::vector<unsigned char> f = frameBytes("TDAT", 0, 0, textBody(dayMonth));
                    frames.insert(frames.end(), f.begin(), f.end());
                }
                if (!time.empty()) {
                    const std::vector<unsigned char> f = frameBytes("TIME", 0, 0, textBody(time));
                    frames.insert(frames.end(), f.begin(), f.end());
                }
                continue;
            }
            body.push_back(1);
            if (id == AudioTagItem_Comment || id == AudioTagItem_Lyrics) {
                // The field keeps its language; a new one takes the user's.
                const std::string& field = m_fieldLanguage[id == AudioTagItem_Comment ? 0 : 1];
                const char* lang = field.size() == 3 ? field.c_str() : AudioTagItemList::LocaleLanguageCode();
                if (!lang)
                    lang = "eng";
                body.insert(body.end(), lang, lang + 3);
                const unsigned char emptyDesc[] = {0xFF, 0xFE, 0x00, 0x00};
                body.insert(body.end(), emptyDesc, emptyDesc + 4);
            }
            putUtf16(body, text, false);
        }
        frames = frameBytes(frameFor(id), 0, 0, body);
    }
    // An id the caller changed, or whose frames only exist in a form 2.3 lacks, is written
    // from its value at the place of its first frame; every other frame stays as it was.
    bool fromValue[AudioTagItem_IdCount];
    m_parsed.FromValue(m_items, m_carry, fromValue);
    for (const Frame& f : m_frames)
        if (f.id >= 0 && !f.carriable)
            fromValue[f.id] = true;
    std::vector<unsigned char> tag(10, 0);
    const uint32_t frames = AudioTagCarryBytes(m_frames, fresh, fromValue, kept, m_carry, tag);
    const int64_t len = m_stream->Length();
    if (len < 0)
        return -1;
    const int64_t oldLength = std::min(m_tagLength, len);
    if (frames == 0) {
        if (oldLength > 0) {
            if (ResizeStreamRegion(m_stream, 0, oldLength, 0) != 0)
                return -1;
            return parse() < 0 ? -1 : 0;
        }
        return 1;
    }
    const uint64_t size = tag.size() - 10;
    if (size > 0x0FFFFFFF)
        return -1; // the 28-bit size field cannot hold it
    std::memcpy(&tag[0], "ID3", 3);
    tag[3] = 3;
    tag[4] = 0;
    tag[5] = 0;
    tag[6] = (size >> 21) & 0x7F;
    tag[7] = (size >> 14) & 0x7F;
    tag[8] = (size >> 7) & 0x7F;
    tag[9] = size & 0x7F;
    if (ResizeStreamRegion(m_stream, 0, oldLength, int64_t(tag.size())) != 0)
        return -1;
    if (!StreamWriteAt(m_stream, 0, tag.data(), int(tag.size())))
        return -1;
    return parse() < 0 ? -1 : 0;
}

bool AudioTagId3v2Block::describesFile(const Frame& f)
{
    if (f.name == "TLEN" || f.name == "TSSE" || f.name == "CHAP" || f.name == "CTOC")
        return true;
    if ((f.name != "COMM" && f.name != "TXXX") || f.bytes.size() < 11 || f.bytes[9] != 0)
        return false;
    // The encoder delay and padding iTunes notes in a described comment or text.
    const std::vector<unsigned char> body(f.bytes.begin() + 10, f.bytes.end());
    const size_t at = f.name == "COMM" ? 4 : 1;
    if (body.size() < at)
        return false;
    const bool wide = wideEncoding(body[0]);
    const std::wstring desc = decodeValue(body[0], body.data() + at, findTerminator(body, at, wide) - at);
    return desc == L"iTunSMPB";
}

std::wstring AudioTagId3v2Block::fieldKey(const Frame& f)
{
    std::wstring key(f.name.begin(), f.name.end());
    if (f.id >= 0)
        return L"#" + std::to_wstring(f.id); // TYER, TDAT, TDRC: one field
    if (f.bytes.size() < 11 || f.bytes[9] != 0)
        return key;
    const std::vector<unsigned char> body(f.bytes.begin() + 10, f.bytes.end());
    // Frames of one name that readers tell apart: by description (in any language), by owner.
    size_t at;
    if (f.name == "TXXX" || f.name == "WXXX")
        at = 1;
    else if (f.name == "COMM" || f.name == "USLT")
        at = 4;
    else if (f.name == "UFID" || f.name == "PRIV" || f.name == "POPM")
        return key + L':' + decodeValue(0, body.data(), findTerminator(body, 0, false));
    else
        return key;
    if (body.size() < at)
        return key;
    return key + L':' + decodeValue(body[0], body.data() + at, findTerminator(body, at, wideEncoding(body[0])) - at);
}

bool AudioTagId3v2Block::adopt(AudioTagBlock* source, bool keepOwnFields)
{
    auto* from = source ? dynamic_cast<AudioTagId3v2Block*>(source->Unwrapped()) : nullptr;
    if (!from || from == this || !from->m_items || !m_items)
        return false;
    size_t adopted = 0;
    std::vector<Frame> frames = AudioTagAdoptEntries(from->m_frames, m_frames, describesFile, &adopted);
    if (!adopted)
        return false; // nothing of the source's own: this file's tag stays as it is
    std::unique_ptr<AudioTagItemList> items(new AudioTagItemList(20));
    AudioTagCopyItems(from->m_items, items.get(), m_slot);
    std::string fieldLanguage[2] = {from->m_fieldLanguage[0], from->m_fieldLanguage[1]};
    if (keepOwnFields) {
        std::vector<std::wstring> theirs;
        for (const Frame& f : from->m_frames)
            theirs.push_back(fieldKey(f));
        bool sourceHas[AudioTagItem_IdCount] = {};
        for (const Frame& f : from->m_frames)
            if (f.id >= 0 && f.id < AudioTagItem_IdCount)
                sourceHas[f.id] = true;
        for (const Frame& f : m_frames)
            if (!describesFile(f) && std::find(theirs.begin(), theirs.end(), fieldKey(f)) == theirs.end())
                frames.push_back(f);
        for (int i = 0; i < m_items->Count(); ++i) {
            const AudioTagItem it = m_items->Get(i);
            if (it.id >= 0 && it.id < AudioTagItem_IdCount && !sourceHas[it.id])
                items->Add(it);
        }
        for (int k = 0; k < 2; ++k)
            if (fieldLanguage[k].empty())
                fieldLanguage[k] = m_fieldLanguage[k];
    }
    m_frames = std::move(frames);
    AudioTagCopyItems(items.get(), m_items, m_slot);
    if (keepOwnFields)
        m_parsed.Take(m_items);
    else
        m_parsed = from->m_parsed;
    m_fieldLanguage[0] = fieldLanguage[0];
    m_fieldLanguage[1] = fieldLanguage[1];
    m_carry = true;
    return true;
}

std::vector<std::string> AudioTagId3v2Block::CarriedFrames() const
{
    std::vector<std::string> names;
    for (const Frame& f : m_frames)
        if (f.id < 0 && !describesFile(f) && std::find(names.begin(), names.end(), f.name) == names.end())
            names.push_back(f.name);
    return names;
}
