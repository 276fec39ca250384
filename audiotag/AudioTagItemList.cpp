/*
 * Keeps the tag values of an audio file in a growable array of items and does the text work around
 * them. Bytes read from a tag go through DecodeText into wide text; Add and Set then hand the
 * value to storeValue, which makes the list's own heap copy and spells out genre references such
 * as "(17)". ConvertText goes the other way, from wide text to the bytes of an encoding. The
 * snapshot functions compare a list with values taken earlier, so that a field can be told as
 * changed or untouched. Failures come back as -1, null or false, and the text that DecodeText and
 * ConvertText return belongs to the caller, who releases it with free.
 */
#include "AudioTagItemList.h"
#include "AudioTagBlock.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iconv.h>
#include <string>
#include <vector>

namespace {

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
// The byte order is part of the name because iconv may put a byte order mark before the text when
// asked for plain "UTF-32", and that mark would become the first character.
const char* const WideCharset = "UTF-32BE";
#else
const char* const WideCharset = "UTF-32LE";
#endif

// The position in the table is the genre number, 0 to 147, so entries must not be moved. The
// functions below test against 147 and 148 as literal numbers; a longer table means changing those
// too.
const char* const Genres[148] = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop",
    "Jazz", "Metal", "New Age", "Oldies", "Other", "Pop", "R&B", "Rap",
    "Reggae", "Rock", "Techno", "Industrial", "Alternative", "Ska", "Death Metal", "Pranks",
    "Soundtrack", "Euro-Techno", "Ambient", "Trip-Hop", "Vocal", "Jazz+Funk", "Fusion", "Trance",
    "Classical", "Instrumental", "Acid", "House", "Game", "Sound Clip", "Gospel", "Noise",
    "AlternRock", "Bass", "Soul", "Punk", "Space", "Meditative", "Instrumental Pop", "Instrumental Rock",
    "Ethnic", "Gothic", "Darkwave", "Techno-Industrial", "Electronic", "Pop-Folk", "Eurodance", "Dream",
    "Southern Rock", "Comedy", "Cult", "Gangsta", "Top 40", "Christian Rap", "Pop/Funk", "Jungle",
    "Native American", "Cabaret", "New Wave", "Psychadelic", "Rave", "Showtunes", "Trailer", "Lo-Fi",
    "Tribal", "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock",
    "Folk", "Folk-Rock", "National Folk", "Swing", "Fast Fusion", "Bebob", "Latin", "Revival",
    "Celtic", "Bluegrass", "Avantgarde", "Gothic Rock", "Progressive Rock", "Psychedelic Rock", "Symphonic Rock", "Slow Rock",
    "Big Band", "Chorus", "Easy Listening", "Acoustic", "Humour", "Speech", "Chanson", "Opera",
    "Chamber Music", "Sonata", "Symphony", "Booty Bass", "Primus", "Porn Groove", "Satire", "Slow Jam",
    "Club", "Tango", "Samba", "Folklore", "Ballad", "Power Ballad", "Rhytmic Soul", "Freestyle",
    "Duet", "Punk Rock", "Drum Solo", "A capella", "Euro-House", "Dance Hall", "Goa", "Drum & Bass",
    "Club-House", "Hardcore", "Terror", "Indie", "BritPop", "Negerpunk", "Polsk Punk", "Beat",
    "Christian Gangsta Rap", "Heavy Metal", "Black Metal", "Crossover", "Contemporary C", "Christian Rock", "Merengue", "Salsa",
    "Thrash Metal", "Anime", "JPop", "SynthPop",
};

// ISO 639-1 code, ISO 639-2/T and ISO 639-2/B.
struct Language
{
    const char* two;
    const char* t;
    // The code LanguageCodeFor returns: "ger" for "de", where the T code would be "deu".
    const char* b;
};
const Language Languages[] = {
    {"aa", "aar", "aar"}, {"ab", "abk", "abk"}, {"ae", "ave", "ave"}, {"af", "afr", "afr"},
    {"ak", "aka", "aka"}, {"am", "amh", "amh"}, {"an", "arg", "arg"}, {"ar", "ara", "ara"},
    {"as", "asm", "asm"}, {"av", "ava", "ava"}, {"ay", "aym", "aym"}, {"az", "aze", "aze"},
    {"ba", "bak", "bak"}, {"be", "bel", "bel"}, {"bg", "bul", "bul"}, {"bh", "bih", "bih"},
    {"bi", "bis", "bis"}, {"bm", "bam", "bam"}, {"bn", "ben", "ben"}, {"bo", "bod", "tib"},
    {"br", "bre", "bre"}, {"bs", "bos", "bos"}, {"ca", "cat", "cat"}, {"ce", "che", "che"},
    {"ch", "cha", "cha"}, {"co", "cos", "cos"}, {"cr", "cre", "cre"}, {"cs", "ces", "cze"},
    {"cu", "chu", "chu"}, {"cv", "chv", "chv"}, {"cy", "cym", "wel"}, {"da", "dan", "dan"},
    {"de", "deu", "ger"}, {"dv", "div", "div"}, {"dz", "dzo", "dzo"}, {"ee", "ewe", "ewe"},
    {"el", "ell", "gre"}, {"en", "eng", "eng"}, {"eo", "epo", "epo"}, {"es", "spa", "spa"},
    {"et", "est", "est"}, {"eu", "eus", "baq"}, {"fa", "fas", "per"}, {"ff", "ful", "ful"},
    {"fi", "fin", "fin"}, {"fj", "fij", "fij"}, {"fo", "fao", "fao"}, {"fr", "fra", "fre"},
    {"fy", "fry", "fry"}, {"ga", "gle", "gle"}, {"gd", "gla", "gla"}, {"gl", "glg", "glg"},
    {"gn", "grn", "grn"}, {"gu", "guj", "guj"}, {"gv", "glv", "glv"}, {"ha", "hau", "hau"},
    {"he", "heb", "heb"}, {"hi", "hin", "hin"}, {"ho", "hmo", "hmo"}, {"hr", "hrv", "hrv"},
    {"ht", "hat", "hat"}, {"hu", "hun", "hun"}, {"hy", "hye", "arm"}, {"hz", "her", "her"},
    {"ia", "ina", "ina"}, {"id", "ind", "ind"}, {"ie", "ile", "ile"}, {"ig", "ibo", "ibo"},
    {"ii", "iii", "iii"}, {"ik", "ipk", "ipk"}, {"io", "ido", "ido"}, {"is", "isl", "ice"},
    {"it", "ita", "ita"}, {"iu", "iku", "iku"}, {"ja", "jpn", "jpn"}, {"jv", "jav", "jav"},
    {"ka", "kat", "geo"}, {"kg", "kon", "kon"}, {"ki", "kik", "kik"}, {"kj", "kua", "kua"},
    {"kk", "kaz", "kaz"}, {"kl", "kal", "kal"}, {"km", "khm", "khm"}, {"kn", "kan", "kan"},
    {"ko", "kor", "kor"}, {"kr", "kau", "kau"}, {"ks", "kas", "kas"}, {"ku", "kur", "kur"},
    {"kv", "kom", "kom"}, {"kw", "cor", "cor"}, {"ky", "kir", "kir"}, {"la", "lat", "lat"},
    {"lb", "ltz", "ltz"}, {"lg", "lug", "lug"}, {"li", "lim", "lim"}, {"ln", "lin", "lin"},
    {"lo", "lao", "lao"}, {"lt", "lit", "lit"}, {"lu", "lub", "lub"}, {"lv", "lav", "lav"},
    {"mg", "mlg", "mlg"}, {"mh", "mah", "mah"}, {"mi", "mri", "mao"}, {"mk", "mkd", "mac"},
    {"ml", "mal", "mal"}, {"mn", "mon", "mon"}, {"mr", "mar", "mar"}, {"ms", "msa", "may"},
    {"mt", "mlt", "mlt"}, {"my", "mya", "bur"}, {"na", "nau", "nau"}, {"nb", "nob", "nob"},
    {"nd", "nde", "nde"}, {"ne", "nep", "nep"}, {"ng", "ndo", "ndo"}, {"nl", "nld", "dut"},
    {"nn", "nno", "nno"}, {"no", "nor", "nor"}, {"nr", "nbl", "nbl"}, {"nv", "nav", "nav"},
    {"ny", "nya", "nya"}, {"oc", "oci", "oci"}, {"oj", "oji", "oji"}, {"om", "orm", "orm"},
    {"or", "ori", "ori"}, {"os", "oss", "oss"}, {"pa", "pan", "pan"}, {"pi", "pli", "pli"},
    {"pl", "pol", "pol"}, {"ps", "pus", "pus"}, {"pt", "por", "por"}, {"qu", "que", "que"},
    {"rm", "roh", "roh"}, {"rn", "run", "run"}, {"ro", "ron", "rum"}, {"ru", "rus", "rus"},
    {"rw", "kin", "kin"}, {"sa", "san", "san"}, {"sc", "srd", "srd"}, {"sd", "snd", "snd"},
    {"se", "sme", "sme"}, {"sg", "sag", "sag"}, {"si", "sin", "sin"}, {"sk", "slk", "slo"},
    {"sl", "slv", "slv"}, {"sm", "smo", "smo"}, {"sn", "sna", "sna"}, {"so", "som", "som"},
    {"sq", "sqi", "alb"}, {"sr", "srp", "srp"}, {"ss", "ssw", "ssw"}, {"st", "sot", "sot"},
    {"su", "sun", "sun"}, {"sv", "swe", "swe"}, {"sw", "swa", "swa"}, {"ta", "tam", "tam"},
    {"te", "tel", "tel"}, {"tg", "tgk", "tgk"}, {"th", "tha", "tha"}, {"ti", "tir", "tir"},
    {"tk", "tuk", "tuk"}, {"tl", "tgl", "tgl"}, {"tn", "tsn", "tsn"}, {"to", "ton", "ton"},
    {"tr", "tur", "tur"}, {"ts", "tso", "tso"}, {"tt", "tat", "tat"}, {"tw", "twi", "twi"},
    {"ty", "tah", "tah"}, {"ug", "uig", "uig"}, {"uk", "ukr", "ukr"}, {"ur", "urd", "urd"},
    {"uz", "uzb", "uzb"}, {"ve", "ven", "ven"}, {"vi", "vie", "vie"}, {"vo", "vol", "vol"},
    {"wa", "wln", "wln"}, {"wo", "wol", "wol"}, {"xh", "xho", "xho"}, {"yi", "yid", "yid"},
    {"yo", "yor", "yor"}, {"za", "zha", "zha"}, {"zh", "zho", "chi"}, {"zu", "zul", "zul"},
    {"", "qaa", "qaa"},
};

// Widens byte by byte, which holds for ASCII such as the genre names. The cast to unsigned keeps a
// high byte from turning into a negative character.
std::wstring asciiToWide(const char* s)
{
    std::wstring w;
    for (; *s; ++s)
        w += wchar_t(static_cast<unsigned char>(*s));
    return w;
}

// Runs one whole iconv conversion; false when any input is left unconverted.
bool iconvAll(const char* to, const char* from, const char* in, size_t inLen, std::vector<char>& out)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        return false;
    // Four bytes of output for a byte of input is the worst case here, an ASCII character becoming
    // UTF-32, so a single iconv call is enough and no loop for a full buffer is needed.
    out.assign(inLen * 4 + 16, 0);
    char* inp = const_cast<char*>(in);
    size_t inLeft = inLen;
    char* outp = out.data();
    size_t outLeft = out.size();
    size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    // An invalid or cut off sequence makes iconv return -1; the whole text is then refused rather
    // than kept in part.
    bool ok = r != size_t(-1) && inLeft == 0;
    if (ok) {
        // Flush any shift state.
        ok = iconv(cd, nullptr, nullptr, &outp, &outLeft) != size_t(-1);
    }
    // Closed before the result is looked at, so the failing path does not leak the descriptor.
    iconv_close(cd);
    if (!ok)
        return false;
    // outLeft counts the bytes iconv did not use; what remains is exactly the converted text,
    // without a terminator.
    out.resize(out.size() - outLeft);
    return true;
}

// Makes a calloc copy that the caller frees. The extra zeroed element is the terminator, so an
// empty string gives a valid empty text and null means that memory ran out.
wchar_t* dupWide(const std::wstring& w)
{
    wchar_t* p = static_cast<wchar_t*>(std::calloc(w.size() + 1, sizeof(wchar_t)));
    if (p && !w.empty())
        std::memcpy(p, w.data(), w.size() * sizeof(wchar_t));
    return p;
}

// Converts len bytes to a wide string the caller frees; null when the bytes are not valid in the
// source charset.
wchar_t* iconvToWide(const char* from, const char* bytes, size_t len)
{
    std::vector<char> out;
    if (!iconvAll(WideCharset, from, bytes, len, out))
        return nullptr;
    std::wstring w(out.size() / 4, L'\0');
    if (!w.empty())
        std::memcpy(&w[0], out.data(), w.size() * 4);
    return dupWide(w.c_str()); // up to the first NUL
}

// UTF-8 well-formedness for the detection rule: two, three and four byte
// sequences (four bytes carry the characters outside the BMP).
bool looksUtf8(const unsigned char* p, size_t n)
{
    size_t i = 0;
    while (i < n) {
        unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int follow = 0;
        // The lead byte tells how many bytes follow. The test is coarse: an overlong form such as
        // C0 80 passes here and is left for iconv to refuse.
        if (c >= 0xC0 && c <= 0xDF)
            follow = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            follow = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            follow = 3;
        else
            return false;
        // The last byte of the sequence sits at i + follow and must lie inside the text. E4 BD
        // alone (n = 2, follow = 2) fails, so a text cut inside a character does not count as
        // UTF-8.
        if (i + size_t(follow) >= n)
            return false;
        for (int k = 1; k <= follow; ++k)
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
        i += size_t(follow) + 1;
    }
    // Pure ASCII and empty input end up here as well and count as UTF-8.
    return true;
}

// Reads two bytes at a time up to a zero unit or the end; an odd last byte is ignored. The caller
// frees the result.
wchar_t* decodeUtf16(const unsigned char* p, size_t n, bool bigEndian)
{
    std::wstring w;
    size_t i = 0;
    auto unit = [&](size_t at) -> uint32_t {
        return bigEndian ? (uint32_t(p[at]) << 8) | p[at + 1] : (uint32_t(p[at + 1]) << 8) | p[at];
    };
    while (i + 1 < n) {
        uint32_t u = unit(i);
        if (u == 0)
            break;
        i += 2;
        // A high surrogate followed by a low one is joined: D83C DFB5 gives 0x10000 + (0x3C << 10)
        // + 0x3B5 = 0x1F3B5. A surrogate without its partner is copied as it stands.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
            uint32_t lo = unit(i);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                i += 2;
            }
        }
        w += wchar_t(u);
    }
    return dupWide(w);
}

// Returns a length in bytes. With a negative length the scan has no limit, so the text must then
// end in a zero unit as wide as unitSize.
size_t boundedLen(const char* bytes, int length, int unitSize)
{
    // The length up to the first NUL unit, within length when it is given.
    size_t limit = length < 0 ? SIZE_MAX : size_t(length);
    size_t i = 0;
    while (i + unitSize <= limit) {
        bool zero = true;
        // A unit ends the text only if its bytes are all zero and it starts at a multiple of
        // unitSize. In UTF-16LE "A" is 41 00, and its single zero byte must not stop the scan.
        for (int k = 0; k < unitSize; ++k)
            if (bytes[i + k] != 0)
                zero = false;
        if (zero)
            return i;
        i += size_t(unitSize);
    }
    // Without a terminator the result is rounded down to whole units: length 7 with unitSize 2
    // gives 6.
    return i;
}

} // namespace

// ---------------------------------------------------------------- list

AudioTagItemList::AudioTagItemList(int capacity)
{
    m_capacity = capacity > 0 ? capacity : 20;
    m_items = static_cast<AudioTagItem*>(std::calloc(size_t(m_capacity), sizeof(AudioTagItem)));
    // With the capacity at 0 the list stays usable: the next Add sees it as full and tries to
    // allocate again.
    if (!m_items)
        m_capacity = 0;
}

AudioTagItemList::~AudioTagItemList()
{
    // The values are separate allocations, so they are freed while the array that points to them
    // still exists.
    Clear();
    std::free(m_items);
}

// The returned item shares its data pointer with the list. The pointer is good until that entry is
// replaced by Set, removed or cleared; an index out of range gives the empty item with id -1.
AudioTagItem AudioTagItemList::Get(int index) const
{
    if (index < 0 || index >= m_count)
        return AudioTagEmptyItem();
    return m_items[index];
}

// Gives dst a heap copy of the value of src. On failure dst may already hold the caller's own
// pointer, so callers pass a local item and drop it when false comes back.
bool AudioTagItemList::storeValue(AudioTagItem& dst, const AudioTagItem& src)
{
    if (src.size <= 0 || !src.data)
        return false;
    dst = src;
    // Genre text may refer to genres by number. The loop copies plain characters and replaces
    // references, so "(17)(RX)" becomes "Rock Remix" and "(4)Eurodisco" becomes "Disco Eurodisco".
    if (src.id == AudioTagItem_Genre && src.type == AudioTagItemType_Text) {
        // Copy first so a text without terminator is never read past its size.
        std::wstring raw(size_t(src.size) / 4, L'\0');
        std::memcpy(&raw[0], src.data, raw.size() * 4);
        raw = raw.c_str();
        const size_t n = raw.size();
        std::wstring outText;
        size_t i = 0;
        while (i < n) {
            wchar_t c = raw[i];
            if (c != L'(') {
                outText += c;
                ++i;
                continue;
            }
            // A doubled parenthesis stands for a literal one: "((Live)" is stored as "(Live)".
            if (i + 1 < n && raw[i + 1] == L'(') {
                outText += L'(';
                i += 2;
                continue;
            }
            // i + 3 < n keeps the look ahead inside the text. The trailing space separates the
            // name from what follows and is dropped at the end if nothing does.
            if (i + 3 < n && raw[i + 3] == L')'
                && ((raw[i + 1] == L'R' && raw[i + 2] == L'X') || (raw[i + 1] == L'C' && raw[i + 2] == L'R'))) {
                outText += raw[i + 1] == L'R' ? L"Remix " : L"Cover ";
                i += 4;
                continue;
            }
            size_t j = i + 1;
            long number = 0;
            bool ok = false;
            while (j < n && raw[j] >= L'0' && raw[j] <= L'9') {
                number = number * 10 + (raw[j] - L'0');
                ++j;
                // Leaving as soon as the number passes 147 keeps a long run of digits from
                // overflowing: "(99999)" stops at 999.
                if (number > 147)
                    break;
            }
            // At least one digit and the closing parenthesis are required. "()", "(17" and "(200)"
            // fail and are kept as literal text.
            if (j > i + 1 && j < n && raw[j] == L')' && number <= 147)
                ok = true;
            if (ok) {
                const std::wstring name = asciiToWide(Genres[number]);
                outText += name;
                outText += L' ';
                i = j + 1;
                // "(17)Rock": a refinement that only repeats the name is the name once.
                size_t k = i;
                while (k < n && raw[k] != L'(')
                    ++k;
                // The text up to the next parenthesis is skipped only if it equals the whole name,
                // ignoring case. "(17)rock" gives "Rock", while "(17)Rock & Roll" gives "Rock Rock
                // & Roll".
                if (k - i == name.size() && std::equal(name.begin(), name.end(), raw.begin() + long(i), [](wchar_t a, wchar_t b) {
                        return std::towlower(wint_t(a)) == std::towlower(wint_t(b));
                    }))
                    i = k;
            } else {
                // Copied through literally from the opening parenthesis.
                outText += L'(';
                ++i;
            }
        }
        // Removes the separator left by a last reference: "(17)" has produced "Rock " by now.
        if (!outText.empty() && outText.back() == L' ')
            outText.pop_back();
        if (outText.empty())
            return false;
        wchar_t* copy = static_cast<wchar_t*>(std::calloc(outText.size() + 2, sizeof(wchar_t)));
        if (!copy)
            return false;
        std::memcpy(copy, outText.data(), outText.size() * 4);
        dst.data = copy;
        dst.size = int32_t(outText.size() * 4);
        return true;
    }
    // The eight zero bytes behind the copy let wcslen below stop even if the source had no
    // terminator.
    unsigned char* copy = static_cast<unsigned char*>(std::calloc(size_t(src.size) + 8, 1));
    if (!copy)
        return false;
    std::memcpy(copy, src.data, size_t(src.size));
    dst.data = copy;
    if (src.type == AudioTagItemType_Text) {
        size_t chars = wcslen(reinterpret_cast<const wchar_t*>(copy));
        // Text that begins with NUL is empty and is not stored. The copy has to be freed here
        // because the caller discards dst on failure.
        if (chars == 0) {
            std::free(copy);
            return false;
        }
        // Cuts the size back to the first NUL, so that size and the visible text agree. Binary
        // values keep the size they came with.
        dst.size = int32_t(chars * 4);
    }
    return true;
}

void AudioTagItemList::growIfFull()
{
    if (m_count < m_capacity)
        return;
    int cap = m_capacity > 0 ? m_capacity * 2 : 20;
    void* p = std::realloc(m_items, size_t(cap) * sizeof(AudioTagItem));
    // A failed realloc leaves the old array valid, so nothing is lost; Add finds the list still
    // full and returns -1.
    if (!p)
        return;
    m_items = static_cast<AudioTagItem*>(p);
    m_capacity = cap;
}

int AudioTagItemList::Set(int index, const AudioTagItem& item)
{
    if (index < 0 || index >= m_count || item.size <= 0)
        return -1;
    AudioTagItem stored;
    // The new value is copied before the old one is freed. A failure thus leaves the entry as it
    // was, and item may even point at the data being replaced.
    if (!storeValue(stored, item))
        return -1;
    std::free(const_cast<void*>(m_items[index].data));
    m_items[index] = stored;
    return 0;
}

int AudioTagItemList::Add(const AudioTagItem& item)
{
    if (item.size <= 0)
        return -1;
    // Room is made before the value is copied, so a list that cannot grow returns without a copy
    // that would need freeing.
    growIfFull();
    if (m_count >= m_capacity)
        return -1;
    AudioTagItem stored;
    if (!storeValue(stored, item))
        return -1;
    m_items[m_count++] = stored;
    return 0;
}

int AudioTagItemList::Add(int block, int id, int type, int size, const void* data)
{
    return Add(AudioTagItem{block, id, type, size, data});
}

// Turns tag bytes into wide text that the caller frees. Reading stops at the first NUL unit or at
// length, whichever comes first; a negative length relies on the NUL alone. Null means an encoding
// out of range, bytes the charset refuses or no memory.
wchar_t* AudioTagItemList::DecodeText(const char* bytes, int length, int encoding)
{
    if (!bytes || encoding < 0 || encoding > AudioTagEnc_DetectLatin1)
        return nullptr;
    const unsigned char* u = reinterpret_cast<const unsigned char*>(bytes);
    switch (encoding) {
    case AudioTagEnc_Detect: {
        size_t n = boundedLen(bytes, length, 1);
        // The length is measured once and passed on, so the second call looks at the same bytes
        // that were tested.
        return DecodeText(bytes, int(n), looksUtf8(u, n) ? AudioTagEnc_Utf8 : AudioTagEnc_Legacy);
    }
    case AudioTagEnc_Legacy: {
        size_t n = boundedLen(bytes, length, 1);
        bool high = false, onlySigns = true;
        for (size_t i = 0; i < n; ++i) {
            if (u[i] >= 0x80) {
                high = true;
                if (u[i] != 0xA9 && u[i] != 0xAE)
                    onlySigns = false;
            }
        }
        return iconvToWide(high && onlySigns ? "CP1252" : "GBK", bytes, n);
    }
    case AudioTagEnc_Utf8:
        return iconvToWide("UTF-8", bytes, boundedLen(bytes, length, 1));
    case AudioTagEnc_Latin1: {
        size_t n = boundedLen(bytes, length, 1);
        std::wstring w(n, L'\0');
        // Latin-1 byte values are the Unicode code points themselves, so no iconv is needed and no
        // byte can be refused.
        for (size_t i = 0; i < n; ++i)
            w[i] = wchar_t(u[i]);
        return dupWide(w.c_str());
    }
    case AudioTagEnc_DetectLatin1: {
        size_t n = boundedLen(bytes, length, 1);
        wchar_t* w = looksUtf8(u, n) ? iconvToWide("UTF-8", bytes, n) : nullptr;
        // looksUtf8 is looser than iconv, so the UTF-8 conversion can still fail; Latin-1 then
        // takes the bytes as they are.
        return w ? w : DecodeText(bytes, int(n), AudioTagEnc_Latin1);
    }
    case AudioTagEnc_Utf16LE:
    case AudioTagEnc_Utf16BE:
        return decodeUtf16(u, boundedLen(bytes, length, 2), encoding == AudioTagEnc_Utf16BE);
    case AudioTagEnc_Utf32: {
        size_t n = boundedLen(bytes, length, 4) / 4;
        std::wstring w(n, L'\0');
        if (n)
            std::memcpy(&w[0], bytes, n * 4);
        return dupWide(w.c_str());
    }
    }
    return nullptr;
}

int AudioTagItemList::AddText(int block, int id, int encoding, const char* bytes)
{
    if (!bytes || encoding < 0 || encoding > AudioTagEnc_DetectLatin1)
        return -1;
    // The length of -1 means that bytes must be terminated by a zero unit of the width of the
    // encoding.
    wchar_t* text = DecodeText(bytes, -1, encoding);
    if (!text)
        return -1;
    // Empty text has size 0, which Add refuses with -1. Add makes its own copy, so the decoded
    // text is freed in both cases.
    int r = Add(block, id, AudioTagItemType_Text, int(wcslen(text) * 4), text);
    std::free(text);
    return r;
}

int AudioTagItemList::AddPicture(int block, int id, int size, const void* bytes)
{
    return Add(block, id, AudioTagItemType_Binary, size, bytes);
}

// The value still passes through the genre handling of storeValue, which leaves it alone because
// no name in the table contains a parenthesis.
int AudioTagItemList::AddGenreIndex(int block, int index)
{
    if (index < 0 || index > 147)
        return -1;
    std::wstring name = asciiToWide(Genres[index]);
    return Add(block, AudioTagItem_Genre, AudioTagItemType_Text, int(name.size() * 4), name.c_str());
}

int AudioTagItemList::AddTrackNumber(int block, int number)
{
    char buf[32];
    // Digits, sign and slash are ASCII and read the same in the legacy charset, so the encoding
    // passed on does not alter them.
    std::snprintf(buf, sizeof buf, "%d", number);
    return AddText(block, AudioTagItem_Track, AudioTagEnc_Legacy, buf);
}

// Stores the pair as one text: 3 and 12 become "3/12", from which ParseNumber reads the 3.
int AudioTagItemList::AddTrackPair(int block, int number, int total)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%d/%d", number, total);
    return AddText(block, AudioTagItem_Track, AudioTagEnc_Legacy, buf);
}

int AudioTagItemList::Remove(int index)
{
    if (index < 0 || index >= m_count)
        return -1;
    std::free(const_cast<void*>(m_items[index].data));
    // Closes the gap and keeps the order. Items behind index move down by one, which a loop that
    // removes while counting upwards has to allow for.
    std::memmove(m_items + index, m_items + index + 1, size_t(m_count - index - 1) * sizeof(AudioTagItem));
    --m_count;
    return 0;
}

void AudioTagItemList::Clear()
{
    for (int i = 0; i < m_count; ++i)
        std::free(const_cast<void*>(m_items[i].data));
    // The array and its capacity stay, so the list can be filled again without a new allocation.
    m_count = 0;
}

// ---------------------------------------------------------------- text services

char* AudioTagItemList::ConvertText(const wchar_t* text, int encoding, int* outLength)
{
    if (!text || encoding < 1 || encoding > AudioTagEnc_Latin1)
        return nullptr;
    const size_t n = wcslen(text);
    std::vector<char> out;
    int termWidth = 1;
    switch (encoding) {
    case AudioTagEnc_Legacy:
    case AudioTagEnc_Utf8:
        // Fails as a whole when iconv cannot convert a character; a caller that gets null may
        // choose a wider encoding.
        if (!iconvAll(encoding == AudioTagEnc_Legacy ? "GBK" : "UTF-8", WideCharset,
                      reinterpret_cast<const char*>(text), n * 4, out))
            return nullptr;
        break;
    case AudioTagEnc_Utf16LE:
    case AudioTagEnc_Utf16BE: {
        termWidth = 2;
        bool be = encoding == AudioTagEnc_Utf16BE;
        auto put = [&](uint32_t u) {
            if (be) {
                out.push_back(char(u >> 8));
                out.push_back(char(u & 0xFF));
            } else {
                out.push_back(char(u & 0xFF));
                out.push_back(char(u >> 8));
            }
        };
        for (size_t i = 0; i < n; ++i) {
            uint32_t c = uint32_t(text[i]);
            if (c > 0x10FFFF)
                return nullptr;
            // Characters above 0xFFFF take two units: 0x1F3B5 less 0x10000 is 0xF3B5, which splits
            // into D83C and DFB5.
            if (c >= 0x10000) {
                c -= 0x10000;
                put(0xD800 + (c >> 10));
                put(0xDC00 + (c & 0x3FF));
            } else {
                put(c);
            }
        }
        break;
    }
    case AudioTagEnc_Latin1:
        for (size_t i = 0; i < n; ++i) {
            // Refuses text with a character beyond one byte instead of writing a truncated value.
            if (uint32_t(text[i]) > 0xFF)
                return nullptr;
            out.push_back(char(text[i]));
        }
        break;
    case AudioTagEnc_Utf32:
        termWidth = 4;
        out.assign(reinterpret_cast<const char*>(text), reinterpret_cast<const char*>(text + n));
        break;
    }
    const size_t len = out.size();
    char* result = static_cast<char*>(std::calloc(len + 4, 1));
    if (!result)
        return nullptr;
    if (len)
        std::memcpy(result, out.data(), len);
    (void)termWidth; // four zero bytes cover every terminator width
    // The length is in bytes and leaves out the terminator. UTF-16 and UTF-32 results contain zero
    // bytes inside the text, so a caller needs this rather than strlen.
    if (outLength)
        *outLength = int(len);
    return result;
}

// Compares without regard to case and returns the genre number, or -1.
int AudioTagItemList::GenreIndex(const wchar_t* name)
{
    if (!name)
        return -1;
    for (int i = 0; i < 148; ++i) {
        const char* g = Genres[i];
        const wchar_t* p = name;
        while (*g && *p && std::towlower(wint_t(*p)) == std::towlower(wint_t(static_cast<unsigned char>(*g)))) {
            ++g;
            ++p;
        }
        // Both strings must end together, otherwise "Rock" could match "Rock & Roll" or the other
        // way round.
        if (!*g && !*p)
            return i;
    }
    return -1;
}

// The pointer stays valid for the rest of the program and is not to be freed. The language
// guarantees that a local static is built once even if several threads arrive together.
const wchar_t* AudioTagItemList::GenreName(int index)
{
    // Built whole on first use: conversions read tags on their own threads.
    static const std::vector<std::wstring> names = [] {
        std::vector<std::wstring> all;
        for (int i = 0; i <= 147; ++i)
            all.push_back(asciiToWide(Genres[i]));
        return all;
    }();
    if (index < 0 || index > 147)
        return nullptr;
    return names[size_t(index)].c_str();
}

// Reads the leading number, so "3/12" gives 3. Text without a number gives 0, whereas a null
// pointer gives -1.
long AudioTagItemList::ParseNumber(const wchar_t* text)
{
    if (!text)
        return -1;
    return std::wcstol(text, nullptr, 10);
}

// Looks only at the first two characters, in either case, so a locale such as "de_DE.UTF-8" can be
// passed whole and gives "ger". Null when the code is not in the table.
const char* AudioTagItemList::LanguageCodeFor(const char* two)
{
    if (!two || std::strlen(two) < 2)
        return nullptr;
    for (const Language& l : Languages) {
        if (!l.two[0])
            continue;
        if (std::tolower(static_cast<unsigned char>(two[0])) == l.two[0]
            && std::tolower(static_cast<unsigned char>(two[1])) == l.two[1])
            return l.b;
    }
    return nullptr;
}

// The first variable that is set and not empty decides. LC_ALL=C therefore gives null even if LANG
// names a language.
const char* AudioTagItemList::LocaleLanguageCode()
{
    // The POSIX order of locale variables for messages.
    const char* vars[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (const char* v : vars) {
        const char* value = std::getenv(v);
        if (!value || !*value)
            continue;
        // A letter in third place means the name is not a two-letter code. "ast_ES" would
        // otherwise be taken for "as" and come out as "asm".
        if (std::strlen(value) < 2 || (std::strlen(value) > 2 && std::isalpha(static_cast<unsigned char>(value[2]))))
            return nullptr; // "C", "POSIX" and the like name no language
        return LanguageCodeFor(value);
    }
    return nullptr;
}

// Judges by the first bytes alone and does not check that the image can be decoded. Data shorter
// than four bytes is no image, which also keeps the reads below in bounds.
AudioTagImageKind AudioTagItemList::ImageKind(const void* data, int size)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    if (!p || size < 4)
        return AudioTagImage_None;
    if (((p[0] == 0x89 && p[1] == 0x50) || (p[0] == 0x8A && p[1] == 0x4D)) && p[2] == 0x4E && p[3] == 0x47)
        return AudioTagImage_Png;
    if (p[0] == 0xFF && p[1] == 0xD8)
        return AudioTagImage_Jpeg;
    if (p[0] == 'G' && p[1] == 'I' && p[2] == 'F')
        return AudioTagImage_Gif;
    if (p[0] == 'B' && p[1] == 'M')
        return AudioTagImage_Bmp;
    return AudioTagImage_None;
}

// Kinds without a case of their own, AudioTagImage_None among them, are given as JPEG, so the
// result is never null.
const char* AudioTagItemList::ImageMime(AudioTagImageKind kind)
{
    switch (kind) {
    case AudioTagImage_Png:
        return "image/png";
    case AudioTagImage_Gif:
        return "image/gif";
    case AudioTagImage_Bmp:
        return "image/bmp";
    default:
        return "image/jpeg";
    }
}

// Reduces a list to one item for each field id, the first usable one, and records the ids in the
// order they were met.
AudioTagKeptItems AudioTagPruneItems(const AudioTagItemList* list, int maxId, bool checkImages)
{
    AudioTagKeptItems kept;
    if (!list)
        return kept;
    for (int i = 0; i < list->Count(); ++i) {
        AudioTagItem it = list->Get(i);
        // The test against AudioTagItem_IdCount guards the arrays indexed by id when maxId is
        // larger than the enumeration.
        if (it.id < 0 || it.id > maxId || it.id >= AudioTagItem_IdCount || it.size <= 0 || !it.data)
            continue;
        if (kept.present[it.id])
            continue;
        // A cover of unknown format is passed over before its id is marked as present, so a later
        // cover in the list can still be taken.
        if (it.id == AudioTagItem_CoverArt && checkImages
            && AudioTagItemList::ImageKind(it.data, it.size) == AudioTagImage_None)
            continue;
        kept.present[it.id] = true;
        kept.byId[it.id] = it;
        kept.order[kept.count++] = it.id;
    }
    return kept;
}

namespace {

// Collects the values of one field in list order. The type is put in front as a character, so text
// and binary values with equal bytes differ; the block is left out, so moving an item to another
// slot is no change.
std::vector<std::string> valuesOf(const AudioTagItemList* list, int id)
{
    std::vector<std::string> out;
    if (!list)
        return out;
    for (int i = 0; i < list->Count(); ++i) {
        AudioTagItem it = list->Get(i);
        if (it.id == id && it.data && it.size > 0)
            out.emplace_back(std::string(1, char('0' + it.type)) +
                             std::string(static_cast<const char*>(it.data), size_t(it.size)));
    }
    return out;
}

} // namespace

namespace {
// 48 << 20 is 50331648 bytes, 48 MiB. The same default is repeated in AudioTagSetLoadLimit.
int g_loadLimit = 48 << 20;
} // namespace

int AudioTagLoadLimit()
{
    return g_loadLimit;
}

// Zero or a negative number restores the default. The limit applies to the whole process.
void AudioTagSetLoadLimit(int bytes)
{
    g_loadLimit = bytes > 0 ? bytes : 48 << 20;
}

// Copies the bytes of the values, so later edits to the list do not reach the snapshot. A null
// list is recorded as having no values.
void AudioTagSnapshot::Take(const AudioTagItemList* list)
{
    for (int id = 0; id < AudioTagItem_IdCount; ++id)
        values[id] = valuesOf(list, id);
}

bool AudioTagSnapshot::Changed(const AudioTagItemList* list, int id) const
{
    if (id < 0 || id >= AudioTagItem_IdCount)
        return false;
    // Number, order, type and bytes of the values all count: swapping two artists is a change,
    // while setting a field to the same text is not.
    return valuesOf(list, id) != values[id];
}

// Fills out, which must have room for AudioTagItem_IdCount entries. True means the field is to be
// made from its item; without carry this holds for every field, changed or not.
void AudioTagSnapshot::FromValue(const AudioTagItemList* list, bool carry, bool* out) const
{
    for (int id = 0; id < AudioTagItem_IdCount; ++id)
        out[id] = !carry || Changed(list, id);
}

void AudioTagCopyItems(const AudioTagItemList* from, AudioTagItemList* to, int slot)
{
    if (!to)
        return;
    // The target is emptied before anything is read, so from and to must be two different lists. A
    // null from leaves the target empty.
    to->Clear();
    for (int i = 0; from && i < from->Count(); ++i) {
        AudioTagItem it = from->Get(i);
        it.block = slot;
        // The item still points at the data of the source list; Add copies it, so the two lists
        // share nothing afterwards.
        to->Add(it);
    }
}
