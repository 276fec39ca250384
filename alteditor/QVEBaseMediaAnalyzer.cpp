/*
 * Opens a media file, disc image or disc folder through the KXCodec engine and turns what it
 * reports into names, formats, stream labels, bit rates, tags and cover pictures. Nothing is
 * opened at construction: the first query that needs the file opens it, and the handle stays open
 * until destruction. One handle, m_discProbe, settles whether the path is a disc and of which
 * kind; the other, m_probe, does the reading. The record, tag, cover and protection queries first
 * pass through readyFor, which opens the file and selects a program. That selection is shared
 * state, so the getters used afterwards answer for whichever program was chosen last.
 */
#include "QVEBaseMediaAnalyzer.h"

#include "AudioTagFile.h"
#include "QBaseConvertController.h"
#include "QDQFormatInfo.h"
#include "QFormatAnalysisManager.h"
#include "QProjectConfig.h"
#include "QVEMediaInfo.h"
#include "QZVMediaInterface.h"
#include "Utf32Text.h"

#include <QByteArray>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <algorithm>

namespace {

// Columns are the two-letter code, two three-letter codes and the English name. The two
// three-letter codes differ where a language has two, as with "deu" and "ger" for German. The
// lookup loops stop at the row with a null name, so that row must stay last and each row before it
// needs a name. The "qaa" row has an empty two-letter code, which a two-letter lookup can't match.
const QVEBaseMediaAnalyzer::LanguageRow kAnalyzerLanguages[] = {
    {"aa", "aar", "aar", "Afar"},
    {"ab", "abk", "abk", "Abkhazian"},
    {"af", "afr", "afr", "Afrikaans"},
    {"sq", "sqi", "alb", "Albanian"},
    {"am", "amh", "amh", "Amharic"},
    {"ar", "ara", "ara", "Arabic"},
    {"hy", "hye", "arm", "Armenian"},
    {"as", "asm", "asm", "Assamese"},
    {"ae", "ave", "ave", "Avestan"},
    {"ay", "aym", "aym", "Aymara"},
    {"az", "aze", "aze", "Azerbaijani"},
    {"ba", "bak", "bak", "Bashkir"},
    {"eu", "eus", "baq", "Basque"},
    {"be", "bel", "bel", "Belarusian"},
    {"bn", "ben", "ben", "Bengali"},
    {"bh", "bih", "bih", "Bihari"},
    {"bi", "bis", "bis", "Bislama"},
    {"bs", "bos", "bos", "Bosnian"},
    {"br", "bre", "bre", "Breton"},
    {"bg", "bul", "bul", "Bulgarian"},
    {"my", "mya", "bur", "Burmese"},
    {"ca", "cat", "cat", "Catalan"},
    {"ch", "cha", "cha", "Chamorro"},
    {"ce", "che", "che", "Chechen"},
    {"zh", "zho", "chi", "Chinese"},
    {"cu", "chu", "chu", "Church Slavic"},
    {"cv", "chv", "chv", "Chuvash"},
    {"kw", "cor", "cor", "Cornish"},
    {"co", "cos", "cos", "Corsican"},
    {"cs", "ces", "cze", "Czech"},
    {"da", "dan", "dan", "Danish"},
    {"nl", "nld", "dut", "Dutch"},
    {"dz", "dzo", "dzo", "Dzongkha"},
    {"en", "eng", "eng", "English"},
    {"eo", "epo", "epo", "Esperanto"},
    {"et", "est", "est", "Estonian"},
    {"fo", "fao", "fao", "Faroese"},
    {"fj", "fij", "fij", "Fijian"},
    {"fi", "fin", "fin", "Finnish"},
    {"fr", "fra", "fre", "French"},
    {"fy", "fry", "fry", "Frisian"},
    {"ka", "kat", "geo", "Georgian"},
    {"de", "deu", "ger", "German"},
    {"gd", "gla", "gla", "Gaelic (Scots)"},
    {"ga", "gle", "gle", "Irish"},
    {"gl", "glg", "glg", "Gallegan"},
    {"gv", "glv", "glv", "Manx"},
    {"el", "gre", "ell", "Greek, Modern ()"},
    {"gn", "grn", "grn", "Guarani"},
    {"gu", "guj", "guj", "Gujarati"},
    {"he", "heb", "heb", "Hebrew"},
    {"hz", "her", "her", "Herero"},
    {"hi", "hin", "hin", "Hindi"},
    {"ho", "hmo", "hmo", "Hiri Motu"},
    {"hu", "hun", "hun", "Hungarian"},
    {"is", "isl", "ice", "Icelandic"},
    {"iu", "iku", "iku", "Inuktitut"},
    {"ie", "ile", "ile", "Interlingue"},
    {"ia", "ina", "ina", "Interlingua"},
    {"id", "ind", "ind", "Indonesian"},
    {"ik", "ipk", "ipk", "Inupiaq"},
    {"it", "ita", "ita", "Italian"},
    {"jv", "jaw", "jav", "Javanese"},
    {"ja", "jpn", "jpn", "Japanese"},
    {"kl", "kal", "kal", "Kalaallisut (Greenlandic)"},
    {"kn", "kan", "kan", "Kannada"},
    {"ks", "kas", "kas", "Kashmiri"},
    {"kk", "kaz", "kaz", "Kazakh"},
    {"km", "khm", "khm", "Khmer"},
    {"ki", "kik", "kik", "Kikuyu"},
    {"rw", "kin", "kin", "Kinyarwanda"},
    {"ky", "kir", "kir", "Kirghiz"},
    {"kv", "kom", "kom", "Komi"},
    {"ko", "kor", "kor", "Korean"},
    {"kj", "kua", "kua", "Kuanyama"},
    {"ku", "kur", "kur", "Kurdish"},
    {"lo", "lao", "lao", "Lao"},
    {"la", "lat", "lat", "Latin"},
    {"lv", "lav", "lav", "Latvian"},
    {"ln", "lin", "lin", "Lingala"},
    {"lt", "lit", "lit", "Lithuanian"},
    {"lb", "ltz", "ltz", "Letzeburgesch"},
    {"mk", "mkd", "mac", "Macedonian"},
    {"mh", "mah", "mah", "Marshall"},
    {"ml", "mal", "mal", "Malayalam"},
    {"mi", "mri", "mao", "Maori"},
    {"mr", "mar", "mar", "Marathi"},
    {"ms", "msa", "may", "Malay"},
    {"mg", "mlg", "mlg", "Malagasy"},
    {"mt", "mlt", "mlt", "Maltese"},
    {"mo", "mol", "mol", "Moldavian"},
    {"mn", "mon", "mon", "Mongolian"},
    {"na", "nau", "nau", "Nauru"},
    {"nv", "nav", "nav", "Navajo"},
    {"nr", "nbl", "nbl", "Ndebele, South"},
    {"nd", "nde", "nde", "Ndebele, North"},
    {"ng", "ndo", "ndo", "Ndonga"},
    {"ne", "nep", "nep", "Nepali"},
    {"no", "nor", "nor", "Norwegian"},
    {"nn", "nno", "nno", "Norwegian Nynorsk"},
    {"nb", "nob", "nob", "Norwegian Bokmaal"},
    {"ny", "nya", "nya", "Chichewa; Nyanja"},
    {"oc", "oci", "oci", "Occitan (post 1500); Provencal"},
    {"or", "ori", "ori", "Oriya"},
    {"om", "orm", "orm", "Oromo"},
    {"od", "osd", "osd", "On Screen Display"},
    {"os", "oss", "oss", "Ossetian; Ossetic"},
    {"pa", "pan", "pan", "Panjabi"},
    {"fa", "fas", "per", "Persian"},
    {"pi", "pli", "pli", "Pali"},
    {"pl", "pol", "pol", "Polish"},
    {"pt", "por", "por", "Portuguese"},
    {"ps", "pus", "pus", "Pushto"},
    {"qu", "que", "que", "Quechua"},
    {"", "qaa", "qaa", "Original audio"},
    {"rm", "roh", "roh", "Raeto-Romance"},
    {"ro", "ron", "rum", "Romanian"},
    {"rn", "run", "run", "Rundi"},
    {"ru", "rus", "rus", "Russian"},
    {"sg", "sag", "sag", "Sango"},
    {"sa", "san", "san", "Sanskrit"},
    {"sr", "srp", "scc", "Serbian"},
    {"hr", "hrv", "scr", "Croatian"},
    {"si", "sin", "sin", "Sinhalese"},
    {"sk", "slk", "slo", "Slovak"},
    {"sl", "slv", "slv", "Slovenian"},
    {"se", "sme", "sme", "Northern Sami"},
    {"sm", "smo", "smo", "Samoan"},
    {"sn", "sna", "sna", "Shona"},
    {"sd", "snd", "snd", "Sindhi"},
    {"so", "som", "som", "Somali"},
    {"st", "sot", "sot", "Sotho, Southern"},
    {"es", "spa", "spa", "Spanish"},
    {"sc", "srd", "srd", "Sardinian"},
    {"ss", "ssw", "ssw", "Swati"},
    {"su", "sun", "sun", "Sundanese"},
    {"sw", "swa", "swa", "Swahili"},
    {"sv", "swe", "swe", "Swedish"},
    {"ty", "tah", "tah", "Tahitian"},
    {"ta", "tam", "tam", "Tamil"},
    {"tt", "tat", "tat", "Tatar"},
    {"te", "tel", "tel", "Telugu"},
    {"tg", "tgk", "tgk", "Tajik"},
    {"tl", "tgl", "tgl", "Tagalog"},
    {"th", "tha", "tha", "Thai"},
    {"bo", "bod", "tib", "Tibetan"},
    {"ti", "tir", "tir", "Tigrinya"},
    {"to", "ton", "ton", "Tonga (Tonga Islands)"},
    {"tn", "tsn", "tsn", "Tswana"},
    {"ts", "tso", "tso", "Tsonga"},
    {"tr", "tur", "tur", "Turkish"},
    {"tk", "tuk", "tuk", "Turkmen"},
    {"tw", "twi", "twi", "Twi"},
    {"ug", "uig", "uig", "Uighur"},
    {"uk", "ukr", "ukr", "Ukrainian"},
    {"ur", "urd", "urd", "Urdu"},
    {"uz", "uzb", "uzb", "Uzbek"},
    {"vi", "vie", "vie", "Vietnamese"},
    {"vo", "vol", "vol", "Volapuk"},
    {"cy", "cym", "wel", "Welsh"},
    {"wo", "wol", "wol", "Wolof"},
    {"xh", "xho", "xho", "Xhosa"},
    {"yi", "yid", "yid", "Yiddish"},
    {"yo", "yor", "yor", "Yoruba"},
    {"za", "zha", "zha", "Zhuang"},
    {"zu", "zul", "zul", "Zulu"},
    {nullptr, nullptr, nullptr, nullptr},
};

// Appends one code point as one to three UTF-8 bytes. There is no four-byte form, so cp must stay
// below 0x10000; HTMLTransfer ensures this by reducing the number modulo 65536.
void analyzerAppendUtf8(QByteArray& out, unsigned cp)
{
    if (cp < 0x80) {
        out.append(char(cp));
    } else if (cp < 0x800) {
        // Two bytes carry 5 and 6 bits: 0xE9 becomes C3 A9.
        out.append(char(0xC0 | (cp >> 6)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else {
        // Three bytes carry 4, 6 and 6 bits: 0x20AC becomes E2 82 AC.
        out.append(char(0xE0 | (cp >> 12)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    }
}

} // namespace

// Points at static data that lives as long as the program, so the caller must not free it. Walk it
// up to the null name or by languageTableSize().
const QVEBaseMediaAnalyzer::LanguageRow* QVEBaseMediaAnalyzer::languageTable()
{
    return kAnalyzerLanguages;
}

int QVEBaseMediaAnalyzer::languageTableSize()
{
    // The closing null row is not counted.
    return int(sizeof(kAnalyzerLanguages) / sizeof(kAnalyzerLanguages[0])) - 1;
}

// Returns the English name for a two- or three-letter code, or a null string if the code is
// unknown or has another length. Table codes are matched case-sensitively, so "EN" finds nothing,
// while "und" is accepted in either case.
QString QVEBaseMediaAnalyzer::languageName(const QString& code)
{
    const QByteArray c = code.toUtf8();
    if (c.size() == 2) {
        for (const LanguageRow* r = kAnalyzerLanguages; r->name; ++r)
            if (c == r->code2)
                return QString::fromUtf8(r->name);
        // A two-letter code that isn't found ends here and never reaches the three-letter columns.
        return QString();
    }
    if (c.size() != 3)
        return QString();
    if (code.compare(QLatin1String("und"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Undefined");
    // The first three-letter column is searched through the whole table before the second, so a
    // match there wins wherever its row stands. "deu" is found in this pass, "ger" only in the
    // next one.
    for (const LanguageRow* r = kAnalyzerLanguages; r->name; ++r)
        if (c == r->code3a)
            return QString::fromUtf8(r->name);
    for (const LanguageRow* r = kAnalyzerLanguages; r->name; ++r)
        if (c == r->code3b)
            return QString::fromUtf8(r->name);
    return QString();
}

// Picks the first text that isn't empty: language name, raw language code, title, then
// "Undefined". The title therefore counts only when the stream has no language at all. For example
// "deu" with codec "aac" gives "German (aac)", and an unknown code "xyz" gives "xyz (aac)".
QString QVEBaseMediaAnalyzer::audioStreamLabel(const QString& language, const QString& title, const QString& codecName)
{
    QString label = languageName(language);
    if (label.isEmpty())
        label = language;
    if (label.isEmpty())
        label = title;
    if (label.isEmpty())
        label = QStringLiteral("Undefined");
    if (!codecName.isEmpty())
        label += QStringLiteral(" (%1)").arg(codecName);
    return label;
}

// Unlike the audio label, this one shows language and title together. "eng", "Forced" and "srt"
// give "English (Forced)(srt)"; without the title it is "English (srt)".
QString QVEBaseMediaAnalyzer::subtitleStreamLabel(const QString& language, const QString& title,
                                                  const QString& codecName)
{
    QString label;
    if (!language.isEmpty()) {
        QString name = languageName(language);
        if (name.isEmpty())
            name = language;
        // The trailing space separates the language from the bracket that follows, be it the
        // title's or the codec's.
        label += name + QLatin1Char(' ');
    }
    if (!title.isEmpty())
        label += QLatin1Char('(') + title + QLatin1Char(')');
    // With neither language nor title the codec name stands alone, without brackets.
    if (label.isEmpty())
        label = codecName;
    else
        label += QLatin1Char('(') + codecName + QLatin1Char(')');
    return label;
}

// Zero means the rate is unknown, and 80000 bits per second are then assumed for each channel:
// stereo gives 160000. With zero channels the guess is zero too.
qint64 QVEBaseMediaAnalyzer::audioBitRateOrGuess(qint64 audioBitRate, int channels)
{
    return audioBitRate != 0 ? audioBitRate : qint64(channels) * 80000;
}

// Derives the video rate from file size and duration when the stream states none. A 10,000,000
// byte file of 10 s gives 10,000,000 / (10 * 1.02 * 0.125) = 7,843,137 in total; less 160,000 for
// audio that leaves 7,683,137 for video. An unknown size or duration gives 0, which also avoids
// dividing by zero.
quint32 QVEBaseMediaAnalyzer::estimatedVideoBitRate(qint64 fileSize, qint64 durationUs, qint64 audioBitRate)
{
    if (fileSize <= 0 || durationUs <= 0)
        return 0;
    // Bits per second, less 2 % for the container.
    const double whole = double(fileSize) / (double(durationUs) / 1000000.0 * 1.02 * 0.125);
    const qint64 wholeRate = qint64(whole);
    const qint64 video = wholeRate - audioBitRate;
    // If subtracting the audio leaves 999 or less, including a negative value, the audio rate
    // can't be right for this file, so the whole rate is returned. This also keeps a negative
    // number from wrapping in the unsigned result.
    return quint32(video <= 999 ? wholeRate : video);
}

QString QVEBaseMediaAnalyzer::charToQString(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// Despite the char pointer, the text must be UTF-16 that ends with a 16-bit zero, since the length
// is found by searching for that zero. Null gives a null string.
QString QVEBaseMediaAnalyzer::stdWToQString(const char* text)
{
    return text ? QString::fromUtf16(reinterpret_cast<const char16_t*>(text)) : QString();
}

bool QVEBaseMediaAnalyzer::IsUTF8(const char* text)
{
    return QBaseConvertController::IsUTF8(text);
}

// Replaces HTML entities in one pass and returns the result; the argument itself is not changed.
// Replaced text is not scanned again, so "&amp;lt;" becomes "&lt;" and not "<". Handled are the
// five names in the table, in either case, and decimal references such as "&#65;". Work is done on
// UTF-8 bytes, which is fine because '&' never occurs inside a multi-byte character.
QString QVEBaseMediaAnalyzer::HTMLTransfer(QString& text)
{
    const QByteArray in = text.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    struct Named { const char* entity; char value; };
    // Each name includes its semicolon, so "&amp" without one is not taken for an entity. "nbsp;"
    // yields an ordinary space.
    static const Named named[] = {{"quot;", '"'}, {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"nbsp;", ' '}};
    int i = 0;
    while (i < in.size()) {
        if (in[i] != '&') {
            out.append(in[i++]);
            continue;
        }
        const QByteArray rest = in.mid(i + 1);
        bool done = false;
        for (const Named& n : named) {
            const int len = int(qstrlen(n.entity));
            if (rest.left(len).compare(n.entity, Qt::CaseInsensitive) == 0) {
                out.append(n.value);
                // Steps over the '&' as well as the name and its semicolon.
                i += 1 + len;
                done = true;
                break;
            }
        }
        if (done)
            continue;
        // A digit must follow the '#', so hexadecimal references such as "&#x41;" stay in the text
        // as written.
        if (rest.size() >= 2 && rest[0] == '#' && rest[1] >= '0' && rest[1] <= '9') {
            unsigned cp = 0;
            // The remainder is taken at each digit, so a long run of digits can't overflow and the
            // value always fits the three bytes of analyzerAppendUtf8.
            for (int k = 1; k < rest.size() && rest[k] >= '0' && rest[k] <= '9'; ++k)
                cp = (cp * 10 + unsigned(rest[k] - '0')) % 65536;
            analyzerAppendUtf8(out, cp);
            const int semi = in.indexOf(';', i);
            i = semi < 0 ? in.size() : semi + 1;
            continue;
        }
        // Not a known entity: the '&' is kept and scanning goes on with the next character.
        out.append('&');
        ++i;
    }
    return QString::fromUtf8(out);
}

// ---------------------------------------------------------------------------
// Probing

namespace {

// Puts the first character into the lowest byte, the order in which FFmpeg builds codec tags:
// 'd','r','m','i' gives 0x696D7264.
constexpr uint32_t analyzerFourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

// FFmpeg's name for its MP4 and QuickTime demuxer. It is compared as one whole string, so it must
// match in full, commas included.
const char kAnalyzerMp4Family[] = "mov,mp4,m4a,3gp,3g2,mj2";

// A null pointer becomes a null QString while an empty text becomes an empty one. Callers use
// isNull() on that difference to tell a missing entry from a blank one.
QString analyzerEngineText(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace

// Stores its arguments and puts the path into the project's form. The file isn't touched yet, so a
// bad path shows up later as a failed query. The flag is not deleted by the destructor.
QVEBaseMediaAnalyzer::QVEBaseMediaAnalyzer(QString path, bool* flag) : m_path(path), m_flag(flag)
{
    QZVProjectPath::formatPath(m_path);
}

// Each handle is closed before it is released. Handles obtained through getVideoInfo() end here
// too, so they must not outlive the analyzer.
QVEBaseMediaAnalyzer::~QVEBaseMediaAnalyzer()
{
    if (m_discProbe) {
        KXCodec_InfoClose(m_discProbe);
        KXCodec_InfoRelease(m_discProbe);
        m_discProbe = nullptr;
    }
    if (m_probe) {
        KXCodec_InfoClose(m_probe);
        KXCodec_InfoRelease(m_probe);
        m_probe = nullptr;
    }
    delete m_tagCache;
    m_tagCache = nullptr;
}

// Reads one metadata entry from the main probe. The result is a null string if the file isn't open
// or the key is missing.
QString QVEBaseMediaAnalyzer::metaText(const char* key) const
{
    return m_probe ? analyzerEngineText(KXCodec_InfoGetMetaData(m_probe, key)) : QString();
}

// --- discs -------------------------------------------------------------------

bool QVEBaseMediaAnalyzer::checkIsDVDFile()
{
    if (m_path.isEmpty())
        return false;
    // A folder may hold a disc structure, so folders are tested along with the image suffixes.
    // Other files are rejected here by name alone, without creating a handle.
    const QFileInfo file(m_path);
    static const QStringList discSuffixes = {"iso", "img", "dvd", "nrg", "cue"};
    if (!file.isDir() && !discSuffixes.contains(file.suffix().toLower())) {
        m_isDisc = false;
        return false;
    }
    // The handle doubles as the mark that the test has been done. It is kept even when the open
    // fails, so the engine is asked once and later calls return the remembered m_isDisc.
    if (!m_discProbe) {
        m_discProbe = KXCodec_InfoCreate(-1);
        qDebug() << "-------Info_OpenDVDChecked------->";
        const QByteArray utf8 = m_path.toUtf8();
        if (m_discProbe && KXCodec_InfoOpenDVDChecked(m_discProbe, utf8.constData()) != 0) {
            m_discKind = analyzerEngineText(KXCodec_InfoGetFormatName(m_discProbe));
            m_isDisc = true;
            // A value other than zero makes IsDVDEncrypt() true. A text that isn't a number reads
            // as 0.
            if (const char* scramble = KXCodec_InfoGetMetaData(m_discProbe, "dvd_scramble"))
                m_scramble = int(QByteArray(scramble).trimmed().toUInt());
        } else {
            m_isDisc = false;
        }
        qDebug() << "-------Info_OpenDVDChecked---2---->";
    }
    return m_isDisc;
}

// Uses the remembered answer once a disc probe exists. For ordinary files there is no probe, so
// the quick suffix test runs again on each call.
bool QVEBaseMediaAnalyzer::IsDVDFile()
{
    return m_discProbe ? m_isDisc : checkIsDVDFile();
}

// Runs the disc test first if needed, since m_scramble is filled in there.
bool QVEBaseMediaAnalyzer::IsDVDEncrypt()
{
    if (!m_discProbe)
        checkIsDVDFile();
    return m_scramble != 0;
}

bool QVEBaseMediaAnalyzer::IsCDFileType()
{
    return IsDVDFile() && m_discKind == QLatin1String("ACD");
}

bool QVEBaseMediaAnalyzer::isDVDBluray()
{
    return IsDVDFile() && m_discKind == QLatin1String("Bluray");
}

// The engine's format name for the disc, such as "DVD", "Bluray" or "ACD"; it is set only when the
// disc test succeeds.
QString QVEBaseMediaAnalyzer::dvdFileFormat()
{
    if (!m_discProbe)
        checkIsDVDFile();
    return m_discKind;
}

// --- the main probe ------------------------------------------------------------

bool QVEBaseMediaAnalyzer::loadFileInfo()
{
    // A failed open is final for this object: later calls return false at once and don't try the
    // file again. A new analyzer is needed to retry.
    if (m_openFailed)
        return false;
    if (m_probe)
        return true;
    m_probe = KXCodec_InfoCreate(-1);
    const QByteArray utf8 = m_path.toUtf8();
    // The disc test has to come first because it selects the open call and sets m_discKind, which
    // the program count below depends on.
    const bool disc = IsDVDFile();
    const bool opened = m_probe
                        && (disc ? KXCodec_InfoOpenDVD(m_probe, utf8.constData())
                                 : KXCodec_InfoOpen(m_probe, utf8.constData()))
                               != 0;
    if (!opened) {
        m_openFailed = true;
        KXCodec_InfoRelease(m_probe);
        // A probe that isn't null means an opened file throughout the class, so the failed one
        // must not remain.
        m_probe = nullptr;
        return false;
    }
    // For these two kinds the count is stored six lower than the engine reports, so the search in
    // setRefreshPrograme leaves out the last six. With 10 reported, programs 0 to 3 are searched.
    if (disc && (m_discKind == QLatin1String("DVD") || m_discKind == QLatin1String("Bluray")))
        m_programCount = KXCodec_InfoGetProgrCount(m_probe) - 6;
    else if (disc && m_discKind == QLatin1String("ACD"))
        m_programCount = KXCodec_InfoGetChapterCount(m_probe); // each track is a chapter
    else
        m_programCount = KXCodec_InfoGetProgrCount(m_probe);
    return true;
}

// Opens the file if needed. The handle stays the property of the analyzer: the caller must not
// close or release it, and changing its selected program or stream affects the analyzer as well.
KXCodecInfoHandle QVEBaseMediaAnalyzer::getVideoInfo()
{
    return loadFileInfo() ? m_probe : nullptr;
}

int QVEBaseMediaAnalyzer::getProgrCount()
{
    return m_probe || loadFileInfo() ? m_programCount : 0;
}

// Selects the program in the engine but doesn't record it in m_currentProgram, unlike
// setRefreshPrograme. Methods that number titles or tracks go by the recorded value.
bool QVEBaseMediaAnalyzer::loadFileInfoForIndex(int index)
{
    return loadFileInfo() && KXCodec_InfoSetProgrIndex(m_probe, index) != 0;
}

// Makes a program current, both in the engine and in m_currentProgram. Minus one means the first
// program that has a video or audio stream. It doesn't open the file, so call loadFileInfo()
// first, as readyFor does.
bool QVEBaseMediaAnalyzer::setRefreshPrograme(int program)
{
    if (!m_probe)
        return false;
    // Tracks of an audio CD are chapters, so there is no program to switch to. The number is
    // recorded without a range check and later used as the chapter index.
    if (IsCDFileType()) {
        m_currentProgram = program == -1 ? 0 : program;
        return true;
    }
    if (program == -1) {
        for (int i = 0; i < m_programCount; ++i) {
            KXCodec_InfoSetProgrIndex(m_probe, i);
            if (KXCodec_InfoGetVideoCount(m_probe) != 0 || KXCodec_InfoGetAudioCount(m_probe) != 0) {
                m_currentProgram = i;
                return true;
            }
        }
        // No program has a stream. The engine is left on the last one tried, while
        // m_currentProgram keeps its old value.
        return false;
    }
    if (KXCodec_InfoSetProgrIndex(m_probe, program) == 0)
        return false;
    m_currentProgram = program;
    return true;
}

// Common entry for queries on one program. The order matters: the file must be open before a
// program can be selected, and the engine getters answer for the selected program.
bool QVEBaseMediaAnalyzer::readyFor(int program)
{
    return loadFileInfo() && m_probe && setRefreshPrograme(program);
}

// --- names ------------------------------------------------------------------------

QString QVEBaseMediaAnalyzer::getProgramName()
{
    // Needs an open file and relies on m_currentProgram, so the program must have been selected
    // beforehand.
    if (!m_probe)
        return QString();
    QString name = analyzerEngineText(KXCodec_InfoGetProgrName(m_probe));
    if (IsDVDFile()) {
        if (m_discKind == QLatin1String("Bluray")) {
            const QString clip = metaText("dvd_clip");
            // The entry holds two numbers counted from zero, shown counted from one with three
            // digits: "0,4" adds "_title_001_005". With fewer than two parts the name stays as it
            // is.
            const QStringList parts = clip.split(QLatin1Char(','));
            if (!clip.isNull() && parts.size() >= 2)
                name += QStringLiteral("_title_%1_%2")
                            .arg(parts.at(0).trimmed().toInt() + 1, 3, 10, QLatin1Char('0'))
                            .arg(parts.at(1).trimmed().toInt() + 1, 3, 10, QLatin1Char('0'));
        } else if (m_discKind == QLatin1String("DVD")) {
            name += QStringLiteral("_title_%1").arg(m_currentProgram + 1, 3, 10, QLatin1Char('0'));
        } else if (m_discKind == QLatin1String("ACD")) {
            // On a CD the track title replaces the program name instead of extending it. Without a
            // title, track index 0 becomes "Track_01".
            name = analyzerEngineText(KXCodec_InfoGetChapterTitle(m_probe, uint32_t(m_currentProgram)));
            if (name.isEmpty())
                name = QStringLiteral("Track_%1").arg(m_currentProgram + 1, 2, 10, QLatin1Char('0'));
            qDebug() << "--getProgramName-" << name;
        }
    }
    // Last resort is the file name without its last suffix: "a.b.mkv" gives "a.b".
    if (name.isEmpty())
        name = QFileInfo(m_path).completeBaseName();
    return name;
}

// Never returns an empty string: whatever yields no suffix below ends up as "mp4". Disc kinds get
// the suffix of their usual stream files, other files keep the one in their path.
QString QVEBaseMediaAnalyzer::getFileSuffix()
{
    QString suffix;
    if (IsDVDFile()) {
        if (m_discKind == QLatin1String("Bluray")) {
            suffix = QStringLiteral("m2ts");
        } else if (m_discKind == QLatin1String("DVD")) {
            suffix = QStringLiteral("vob");
        } else if (m_discKind == QLatin1String("ACD")) {
            // The brand tells how the CD's audio is stored; anything but these three is treated as
            // "wav".
            const QString brand = metaText("major_brand");
            if (brand == QLatin1String("FLAC"))
                suffix = QStringLiteral("flac");
            else if (brand == QLatin1String("APE"))
                suffix = QStringLiteral("ape");
            else if (brand == QLatin1String("MP3"))
                suffix = QStringLiteral("mp3");
            else
                suffix = QStringLiteral("wav");
        }
    } else {
        suffix = QFileInfo(m_path).suffix();
    }
    return suffix.isEmpty() ? QStringLiteral("mp4") : suffix;
}

// Finds the name the format manager is asked about. Disc kinds use the engine's own name; other
// files prefer the FFmpeg name and fall back to the engine's if there is none. The major brand
// goes along because one FFmpeg name covers several formats, as in the MP4 family.
QString QVEBaseMediaAnalyzer::getFileFormat()
{
    if (!m_probe)
        return QString();
    const QString formatName = analyzerEngineText(KXCodec_InfoGetFormatName(m_probe));
    QString name;
    if (formatName == QLatin1String("DVD") || formatName == QLatin1String("Bluray")
        || formatName == QLatin1String("ACD")) {
        name = formatName;
    } else {
        // These three keep the engine's name, because the FFmpeg name is not looked up for them.
        if (formatName != QLatin1String("HEIC") && formatName != QLatin1String("LIVP")
            && formatName != QLatin1String("LPHW"))
            name = metaText("ffmpeg_format");
        if (name.isEmpty())
            name = formatName;
    }
    QFormatAnalysisManager formats;
    return QString::fromStdString(
        formats.formatForFormatName(name.toStdString(), metaText("major_brand").toStdString()));
}

QString QVEBaseMediaAnalyzer::getSrcShowFileFormat()
{
    if (!m_probe)
        return QString();
    QFormatAnalysisManager formats;
    return formats.showFormatForFormatName(getFileFormat(), QFileInfo(m_path).suffix());
}

// --- protected media -----------------------------------------------------------------

bool QVEBaseMediaAnalyzer::isAppleDrmFile(int program)
{
    if (!readyFor(program))
        return false;
    if (metaText("ffmpeg_format") != QLatin1String(kAnalyzerMp4Family))
        return false;
    // In MP4 files "drmi" marks protected video and "drms" protected audio. Either one is enough.
    return KXCodec_InfoGetVideoCodecTag(m_probe) == analyzerFourCC('d', 'r', 'm', 'i')
           || KXCodec_InfoGetAudioCodecTag(m_probe) == analyzerFourCC('d', 'r', 'm', 's');
}

bool QVEBaseMediaAnalyzer::isAudibleDrmFile(int program)
{
    if (!readyFor(program))
        return false;
    // Brands have four characters, hence the trailing space in "aax ". A file of the MP4 family is
    // decided here and never reaches the "aa" test below.
    if (metaText("ffmpeg_format") == QLatin1String(kAnalyzerMp4Family))
        return metaText("major_brand").toLower() == QLatin1String("aax ");
    return analyzerEngineText(KXCodec_InfoGetFormatName(m_probe)).toLower() == QLatin1String("aa");
}

// --- records --------------------------------------------------------------------------

bool QVEBaseMediaAnalyzer::getVEMediaInfo(QBaseVEMediaInfo& info, int program)
{
    // The stream lists are appended to, so pass a fresh info; tracks already in it would stay in
    // front of the new ones.
    if (!readyFor(program))
        return false;
    info.strFilePath = m_path;
    // Taken from the member and not from the argument, since the argument may be -1 while the
    // member holds the program actually chosen.
    info.nProgramIndex = m_currentProgram;
    initCropInfo(&info.crop);
    initEffectInfo(&info.effect);
    initAudioInfo(&info.audio);
    initSubtitleInfo(&info.subtitle);
    initWatermarkInfoInfo(&info.watermark);
    return true;
}

void QVEBaseMediaAnalyzer::initAudioInfo(QVEAudioInfo* info)
{
    if (!info || !m_probe)
        return;
    const int count = KXCodec_InfoGetAudioCount(m_probe);
    for (int i = 0; i < count; ++i) {
        // The getters below answer for the selected stream, so this call must come first in each
        // round. The selection isn't restored after the loop.
        KXCodec_InfoSetAudioIndex(m_probe, i);
        AudioItemInfo item;
        item.nIndex = i;
        item.strName = audioStreamLabel(analyzerEngineText(KXCodec_InfoGetAudioLanguage(m_probe)),
                                        analyzerEngineText(KXCodec_InfoGetAudioTitle(m_probe)),
                                        analyzerEngineText(KXCodec_InfoGetAudioCodecName(m_probe)));
        item.bEnabled = true;
        item.nCodecID = KXCodec_InfoGetAudioCodec(m_probe);
        item.nChannels = int(KXCodec_InfoGetAudioChannels(m_probe));
        item.nBitsPerSample = int(KXCodec_InfoGetAudioBitsPerSample(m_probe));
        item.nSampleRate = int(KXCodec_InfoGetAudioSampleRate(m_probe));
        const unsigned char* extra = KXCodec_InfoGetAudioExtraData(m_probe);
        const uint32_t extraSize = KXCodec_InfoGetAudioExtraDataSize(m_probe);
        if (extra && extraSize) {
            // The item gets its own new[] copy so that it doesn't depend on the engine's buffer.
            // Without extra data pData and nDataLen keep their defaults.
            item.pData = new unsigned char[extraSize];
            std::copy(extra, extra + extraSize, item.pData);
            item.nDataLen = extraSize;
        }
        info->tracks.append(item);
    }
}

void QVEBaseMediaAnalyzer::initSubtitleInfo(QVESubtitleInfo* info)
{
    if (!info || !m_probe)
        return;
    const int count = KXCodec_InfoGetSubtlCount(m_probe);
    for (int i = 0; i < count; ++i) {
        // As with audio, the stream must be selected before its getters are read, and the
        // selection stays moved afterwards.
        KXCodec_InfoSetSubtlIndex(m_probe, i);
        subltItemInfo item;
        item.nStreamIndex = i;
        item.strName = subtitleStreamLabel(analyzerEngineText(KXCodec_InfoGetSubtlLanguage(m_probe)),
                                           analyzerEngineText(KXCodec_InfoGetSubtlTitle(m_probe)),
                                           analyzerEngineText(KXCodec_InfoGetSubtlCodecName(m_probe)));
        // Marks the entry as a stream found in the file itself.
        item.bFromSource = true;
        item.nCodec = KXCodec_InfoGetSubtlCodec(m_probe);
        const unsigned char* extra = KXCodec_InfoGetSubtlExtraData(m_probe);
        const uint32_t extraSize = KXCodec_InfoGetSubtlExtraDataSize(m_probe);
        if (extra && extraSize) {
            item.pData = new unsigned char[extraSize];
            std::copy(extra, extra + extraSize, item.pData);
            item.nDataLen = extraSize;
        }
        info->items.append(item);
    }
}

bool QVEBaseMediaAnalyzer::getSrcVideoInfo(QDQSrcVideoInfo& info, int program)
{
    // Fills the record from the selected program. The name, format and suffix helpers need the
    // open probe and the current program, so they work only after this check.
    if (!readyFor(program))
        return false;
    KXCodecInfoHandle p = m_probe;
    info.strName = getProgramName();
    info.bDisc = IsDVDFile();
    info.nDuration = int64_t(KXCodec_InfoGetDuration(p));
    info.nVideoCodecID = KXCodec_InfoGetVideoCodec(p);
    info.nAudioCodecID = KXCodec_InfoGetAudioCodec(p);
    info.bHasVideo = KXCodec_InfoHasVideo(p) != 0;
    info.bHasAudio = KXCodec_InfoHasAudio(p) != 0;
    info.nVideoAttrA = KXCodec_InfoGetVideoAttrA(p);
    info.nVideoAttrB = KXCodec_InfoGetVideoAttrB(p);
    info.strFormat = getFileFormat();
    info.strSuffix = getFileSuffix();
    info.strShowFormat = getSrcShowFileFormat();
    info.nWidth = KXCodec_InfoGetVideoWidth(p);
    info.nHeight = KXCodec_InfoGetVideoHeight(p);
    info.nAspectX = KXCodec_InfoGetVideoAspectRatioX(p);
    info.nAspectY = KXCodec_InfoGetVideoAspectRatioY(p);
    info.nFrameRateNum = int32_t(KXCodec_InfoGetVideoFrameRateNum(p));
    info.nFrameRateDen = int32_t(KXCodec_InfoGetVideoFrameRateDen(p));
    info.nVideoBitrate = int32_t(KXCodec_InfoGetVideoBitrate(p));
    info.nChannels = int32_t(KXCodec_InfoGetAudioChannels(p));
    info.nBitsPerSample = KXCodec_InfoGetAudioAttrA(p);
    info.nSampleRate = int32_t(KXCodec_InfoGetAudioSampleRate(p));
    info.nAudioBitrate = int32_t(KXCodec_InfoGetAudioBitrate(p));
    info.nAudioStreamCount = KXCodec_InfoGetAudioCount(p);

    // Must come before the video estimate, which subtracts this rate. A stereo stream without a
    // stated rate counts as 160000.
    info.nAudioBitrate = int32_t(audioBitRateOrGuess(info.nAudioBitrate, info.nChannels));
    // Stays 0 for a folder, which has no single file size, so no video rate is estimated for a
    // disc folder.
    const qint64 localSize = QFileInfo(m_path).isFile() ? QFileInfo(m_path).size() : 0;
    // A stated rate is never replaced. The estimate needs a video stream, a duration and a file
    // size.
    if (info.nVideoBitrate == 0 && info.nDuration != 0 && info.bHasVideo && localSize != 0)
        info.nVideoBitrate = int32_t(estimatedVideoBitRate(localSize, info.nDuration, info.nAudioBitrate));

    info.nVideoAttrD = KXCodec_InfoGetVideoAttrD(p);
    info.nVideoAttrC = KXCodec_InfoGetVideoAttrC(p);
    const unsigned char* extra = KXCodec_InfoGetVideoExtraData(p);
    const uint32_t extraSize = KXCodec_InfoGetVideoExtraDataSize(p);
    if (extra && extraSize) {
        // Frees the buffer of an earlier use, so pVideoExtra must be null or come from new[] when
        // the record is passed in.
        delete[] info.pVideoExtra;
        info.pVideoExtra = new unsigned char[extraSize];
        std::copy(extra, extra + extraSize, info.pVideoExtra);
        info.nVideoExtraSize = extraSize;
    }

    if (info.bDisc) {
        // For discs the size comes from the engine, as the path may be a folder. A missing entry
        // gives 0.
        const QString discSize = metaText("dvd_size");
        info.nFileSize = discSize.isNull() ? 0 : discSize.trimmed().toLongLong();
    } else {
        info.nFileSize = localSize;
    }

    if (IsCDFileType()) {
        info.bPlaySection = true;
        // Saved before nDuration is narrowed from the whole disc to one track, because the size
        // share below needs both values.
        const uint64_t whole = uint64_t(info.nDuration);
        info.nStartTime = int64_t(KXCodec_InfoGetChapterStartTime(p, uint32_t(m_currentProgram)));
        info.nDuration = int64_t(KXCodec_InfoGetChapterDuration(p, uint32_t(m_currentProgram)));
        // Gives the track a share of the disc size by playing time: a track of 6 minutes on a 60
        // minute disc of 600 MB counts as 60 MB. The check for zero guards the division.
        if (whole != 0 && info.nFileSize != 0)
            info.nFileSize = int64_t(double(info.nFileSize) * (double(info.nDuration) / double(whole)));
    }
    return true;
}

// --- tags and cover ---------------------------------------------------------------------

bool QVEBaseMediaAnalyzer::getAudioTagInfo(QDQAudioTagInfo& tags, int program)
{
    if (!readyFor(program))
        return false;
    // Pairs each metadata key with the record member it fills, so that one loop serves them all. A
    // new tag needs just another row.
    struct Field { const char* key; QString QDQAudioTagInfo::*field; };
    static const Field fields[] = {
        {"title", &QDQAudioTagInfo::title},         {"artist", &QDQAudioTagInfo::artist},
        {"album_artist", &QDQAudioTagInfo::albumArtist}, {"composer", &QDQAudioTagInfo::composer},
        {"album", &QDQAudioTagInfo::album},         {"genre", &QDQAudioTagInfo::genre},
        {"track", &QDQAudioTagInfo::track},         {"year", &QDQAudioTagInfo::year},
        {"date", &QDQAudioTagInfo::date},           {"grouping", &QDQAudioTagInfo::grouping},
        {"comment", &QDQAudioTagInfo::comment},     {"disc", &QDQAudioTagInfo::disc},
        {"copyright", &QDQAudioTagInfo::copyright},
    };
    // A missing key leaves the member as the caller passed it.
    for (const Field& f : fields)
        if (const char* value = KXCodec_InfoGetMetaData(m_probe, f.key))
            tags.*f.field = QString::fromUtf8(value);
    if (const char* cover = KXCodec_InfoGetMetaData(m_probe, "cover_image")) {
        // Under this key the engine returns no text but a picture handle passed through a char
        // pointer, hence the casts. It must not be read as a string.
        auto picture = reinterpret_cast<KXCodecPicture>(const_cast<char*>(cover));
        const unsigned char* bytes = KXCodec_PictureGetData(picture);
        const int32_t size = KXCodec_PictureGetSize(picture);
        if (bytes && size > 0) {
            // This constructor copies the bytes, so the cover stays valid without the engine's
            // picture.
            tags.cover = QByteArray(reinterpret_cast<const char*>(bytes), size);
            tags.nCoverLen = size;
        }
    }

    // The second source, a separate tag reader, is run once per analyzer and its result cached.
    // Containers it isn't used for return here with what the engine supplied, and the cache stays
    // null.
    if (!m_tagCache) {
        QString container = metaText("ffmpeg_format");
        if (container.isEmpty())
            container = analyzerEngineText(KXCodec_InfoGetFormatName(m_probe));
        static const QStringList tagged = {"aac", "ac3", "mp3", "wav"};
        if (!tagged.contains(container.toLower()))
            return true;
        // Created before the tag file is opened, so a failed open leaves an empty cache. The code
        // after this block can then rely on a cache, and the file is not tried again.
        m_tagCache = new QDQAudioTagInfo;
        if (AudioTagFile* file = CreateAudioTagFile()) {
            const zvtext::Utf32Buffer widePath = zvtext::utf8ToUtf32(m_path.toUtf8().constData());
            if (widePath && file->Open(widePath.get()) == 0) {
                // Read from the last item to the first; for a repeated id the first item wins.
                for (int i = file->ItemCount() - 1; i >= 0; --i) {
                    const AudioTagItem item = file->GetItem(i);
                    if (item.type != AudioTagItemType_Text || !item.data || item.size <= 0)
                        continue;
                    // The size is in bytes and the text in four-byte characters, so 20 bytes make
                    // 5 characters.
                    const QString text = QString::fromUcs4(static_cast<const char32_t*>(item.data),
                                                           int(item.size / sizeof(char32_t)));
                    QString* field = nullptr;
                    switch (item.id) {
                    case AudioTagItem_Title: field = &m_tagCache->title; break;
                    case AudioTagItem_Artist: field = &m_tagCache->artist; break;
                    case AudioTagItem_Album: field = &m_tagCache->album; break;
                    case AudioTagItem_Genre: field = &m_tagCache->genre; break;
                    case AudioTagItem_Comment: field = &m_tagCache->comment; break;
                    case AudioTagItem_Copyright: field = &m_tagCache->copyright; break;
                    case AudioTagItem_AlbumArtist: field = &m_tagCache->albumArtist; break;
                    case AudioTagItem_Composer: field = &m_tagCache->composer; break;
                    default: break;
                    }
                    // An empty item must not wipe a value already found under the same id.
                    if (field && !text.isEmpty())
                        *field = text;
                }
                file->Close();
            }
            // Stands outside the check on Open, because the object has to be destroyed even if the
            // file couldn't be opened.
            DestroyAudioTagFile(file);
        }
    }
    // The tag reader fills these eight members and they take precedence over the engine's values,
    // but only where they aren't empty. Track, year, date, grouping and disc always come from the
    // engine.
    QString QDQAudioTagInfo::*const cached[] = {
        &QDQAudioTagInfo::title,   &QDQAudioTagInfo::artist,    &QDQAudioTagInfo::album,
        &QDQAudioTagInfo::genre,   &QDQAudioTagInfo::comment,   &QDQAudioTagInfo::copyright,
        &QDQAudioTagInfo::composer, &QDQAudioTagInfo::albumArtist,
    };
    for (auto field : cached)
        if (!(m_tagCache->*field).isEmpty())
            tags.*field = m_tagCache->*field;
    return true;
}

// True means the program could be selected, not that a picture was found. Without one the image is
// left unchanged, so the caller should check the image itself.
bool QVEBaseMediaAnalyzer::getMediaCoverImage(QImage& image, int width, int height, int program)
{
    if (!readyFor(program))
        return false;
    // The picture returned here belongs to the caller, so it is deleted once it has been assigned.
    if (QImage* picture = QZVMediaInterface::getInfoImage(m_probe, false, width, height, 0.3)) {
        image = *picture;
        delete picture;
    }
    return true;
}
