#include "QVEBaseMediaAnalyzer.h"

#include "QBaseConvertController.h"

#include <QByteArray>

namespace {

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

void analyzerAppendUtf8(QByteArray& out, unsigned cp)
{
    if (cp < 0x80) {
        out.append(char(cp));
    } else if (cp < 0x800) {
        out.append(char(0xC0 | (cp >> 6)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else {
        out.append(char(0xE0 | (cp >> 12)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    }
}

} // namespace

const QVEBaseMediaAnalyzer::LanguageRow* QVEBaseMediaAnalyzer::languageTable()
{
    return kAnalyzerLanguages;
}

int QVEBaseMediaAnalyzer::languageTableSize()
{
    return int(sizeof(kAnalyzerLanguages) / sizeof(kAnalyzerLanguages[0])) - 1;
}

QString QVEBaseMediaAnalyzer::languageName(const QString& code)
{
    const QByteArray c = code.toUtf8();
    if (c.size() == 2) {
        for (const LanguageRow* r = kAnalyzerLanguages; r->name; ++r)
            if (c == r->code2)
                return QString::fromUtf8(r->name);
        return QString();
    }
    if (c.size() != 3)
        return QString();
    if (code.compare(QLatin1String("und"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Undefined");
    for (const LanguageRow* r = kAnalyzerLanguages; r->name; ++r)
        if (c == r->code3a)
            return QString::fromUtf8(r->name);
    for (const LanguageRow* r = kAnalyzerLanguages; r->name; ++r)
        if (c == r->code3b)
            return QString::fromUtf8(r->name);
    return QString();
}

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

QString QVEBaseMediaAnalyzer::subtitleStreamLabel(const QString& language, const QString& title,
                                                  const QString& codecName)
{
    QString label;
    if (!language.isEmpty()) {
        QString name = languageName(language);
        if (name.isEmpty())
            name = language;
        label += name + QLatin1Char(' ');
    }
    if (!title.isEmpty())
        label += QLatin1Char('(') + title + QLatin1Char(')');
    if (label.isEmpty())
        label = codecName;
    else
        label += QLatin1Char('(') + codecName + QLatin1Char(')');
    return label;
}

qint64 QVEBaseMediaAnalyzer::audioBitRateOrGuess(qint64 audioBitRate, int channels)
{
    return audioBitRate != 0 ? audioBitRate : qint64(channels) * 80000;
}

quint32 QVEBaseMediaAnalyzer::estimatedVideoBitRate(qint64 fileSize, qint64 durationUs, qint64 audioBitRate)
{
    if (fileSize <= 0 || durationUs <= 0)
        return 0;
    // Bits per second, less 2 % for the container.
    const double whole = double(fileSize) / (double(durationUs) / 1000000.0 * 1.02 * 0.125);
    const qint64 wholeRate = qint64(whole);
    const qint64 video = wholeRate - audioBitRate;
    return quint32(video <= 999 ? wholeRate : video);
}

QString QVEBaseMediaAnalyzer::charToQString(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

QString QVEBaseMediaAnalyzer::stdWToQString(const char* text)
{
    return text ? QString::fromUtf16(reinterpret_cast<const char16_t*>(text)) : QString();
}

bool QVEBaseMediaAnalyzer::IsUTF8(const char* text)
{
    return QBaseConvertController::IsUTF8(text);
}

QString QVEBaseMediaAnalyzer::HTMLTransfer(QString& text)
{
    const QByteArray in = text.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    struct Named { const char* entity; char value; };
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
                i += 1 + len;
                done = true;
                break;
            }
        }
        if (done)
            continue;
        if (rest.size() >= 2 && rest[0] == '#' && rest[1] >= '0' && rest[1] <= '9') {
            unsigned cp = 0;
            for (int k = 1; k < rest.size() && rest[k] >= '0' && rest[k] <= '9'; ++k)
                cp = (cp * 10 + unsigned(rest[k] - '0')) % 65536;
            analyzerAppendUtf8(out, cp);
            const int semi = in.indexOf(';', i);
            i = semi < 0 ? in.size() : semi + 1;
            continue;
        }
        out.append('&');
        ++i;
    }
    return QString::fromUtf8(out);
}
