// The media analyser's language names, bit-rate estimate and entity decoding.
#include "QVEBaseMediaAnalyzer.h"

#include <gtest/gtest.h>

TEST(AnalyzerLanguage, TableRowsAndLookup)
{
    // The size excludes the closing row, whose null name marks the end; t[166] is therefore still
    // a readable row.
    EXPECT_EQ(166, QVEBaseMediaAnalyzer::languageTableSize());
    const QVEBaseMediaAnalyzer::LanguageRow* t = QVEBaseMediaAnalyzer::languageTable();
    EXPECT_EQ(nullptr, t[166].name);
    // The rows are found by code rather than by a fixed index, so the test does not depend on the
    // table's order.
    int greek = -1, qaa = -1;
    for (int i = 0; i < 166; ++i) {
        if (QByteArray(t[i].code2) == "el")
            greek = i;
        if (QByteArray(t[i].code3a) == "qaa")
            qaa = i;
    }
    ASSERT_GE(greek, 0);
    // Greek has two three-letter codes in ISO 639-2, and the row must carry both so that either
    // one finds the name.
    EXPECT_STREQ("gre", t[greek].code3a);
    EXPECT_STREQ("ell", t[greek].code3b);
    ASSERT_GE(qaa, 0);
    EXPECT_STREQ("", t[qaa].code2);

    struct Case { const char* code; const char* name; };
    // Lookup needs a whole code: "engl" finds nothing although "eng" does. Case counts as well, so
    // "EN" fails, while "UND" is accepted like "und".
    const Case cases[] = {
        {"en", "English"},        {"eng", "English"},   {"fre", "French"}, {"fra", "French"},
        {"ell", "Greek, Modern ()"}, {"und", "Undefined"}, {"UND", "Undefined"},
        {"qaa", "Original audio"}, {"ny", "Chichewa; Nyanja"},
        {"EN", ""},               {"xx", ""},          {"", ""},          {"engl", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QString::fromUtf8(c.name), QVEBaseMediaAnalyzer::languageName(QString::fromUtf8(c.code))) << c.code;
}

TEST(AnalyzerLanguage, StreamLabels)
{
    struct Case { const char* lang; const char* title; const char* codec; const char* audio; const char* subtitle; };
    // The two label kinds differ on purpose-built rows. With a known language the audio label
    // drops the title, but the subtitle label keeps it, as "French (Forced)(subrip)" shows.
    // Without a codec the audio label has no brackets, while the subtitle label keeps an empty
    // pair. An unknown code such as "zz" is shown as it stands.
    const Case cases[] = {
        {"eng", "", "aac", "English (aac)", "English (aac)"},
        {"fre", "Forced", "subrip", "French (subrip)", "French (Forced)(subrip)"},
        {"und", "", "", "Undefined", "Undefined ()"},
        {"zz", "", "", "zz", "zz ()"},
        {"", "", "", "Undefined", ""},
        {"", "Commentary", "ac3", "Commentary (ac3)", "(Commentary)(ac3)"},
        {"", "", "subrip", "Undefined (subrip)", "subrip"},
        {"eng", "", "", "English", "English ()"},
    };
    for (const Case& c : cases) {
        const QString lang = QString::fromUtf8(c.lang), title = QString::fromUtf8(c.title);
        const QString codec = QString::fromUtf8(c.codec);
        EXPECT_EQ(QString::fromUtf8(c.audio), QVEBaseMediaAnalyzer::audioStreamLabel(lang, title, codec)) << c.audio;
        EXPECT_EQ(QString::fromUtf8(c.subtitle), QVEBaseMediaAnalyzer::subtitleStreamLabel(lang, title, codec))
            << c.subtitle;
    }
}

TEST(AnalyzerBitRate, EstimateFromTheWholeFile)
{
    // 1 275 000 bytes over 10 s is 1 000 000 bit/s once the container's 2 % is taken off.
    EXPECT_EQ(872000u, QVEBaseMediaAnalyzer::estimatedVideoBitRate(1275000, 10000000, 128000));
    EXPECT_EQ(1000000u, QVEBaseMediaAnalyzer::estimatedVideoBitRate(1275000, 10000000, 2000000))
        << "audio above the whole-file rate";
    // Audio at 999,001 would leave 999 bit/s for the video. The whole-file rate is expected
    // instead, so a very small remainder is treated like a negative one.
    EXPECT_EQ(1000000u, QVEBaseMediaAnalyzer::estimatedVideoBitRate(1275000, 10000000, 999001));
    // A size or duration of zero gives 0, so an unknown duration never leads to a division by
    // zero.
    EXPECT_EQ(0u, QVEBaseMediaAnalyzer::estimatedVideoBitRate(0, 10000000, 0));
    EXPECT_EQ(0u, QVEBaseMediaAnalyzer::estimatedVideoBitRate(1275000, 0, 0));
    // A missing rate is guessed at 80,000 bit/s a channel, 160,000 for two; a known rate is
    // returned unchanged.
    EXPECT_EQ(160000, QVEBaseMediaAnalyzer::audioBitRateOrGuess(0, 2));
    EXPECT_EQ(96000, QVEBaseMediaAnalyzer::audioBitRateOrGuess(96000, 2));
}

TEST(AnalyzerText, HtmlEntities)
{
    struct Case { const char* in; const char* out; };
    // For the wrapped number, 65601 - 65536 = 65, the letter A. Entity names match in any case,
    // and an ampersand that starts no known entity stays in the text.
    const Case cases[] = {
        {"caf&#233;", "caf\xC3\xA9"},
        {"&#233", "\xC3\xA9"},                 // no ';': skipped to the end
        {"&#8364;x", "\xE2\x82\xAC" "x"},      // three bytes
        {"&#65601;", "A"},                     // taken modulo 65536
        {"a&AMP;b", "a&b"},
        {"&quot;&lt;&gt;&nbsp;", "\"<> "},
        {"R&D &x", "R&D &x"},
        {"end&", "end&"},
    };
    for (const Case& c : cases) {
        QString in = QString::fromUtf8(c.in);
        EXPECT_EQ(QByteArray(c.out), QVEBaseMediaAnalyzer::HTMLTransfer(in).toUtf8()) << c.in;
    }
    EXPECT_EQ(QString(), QVEBaseMediaAnalyzer::charToQString(nullptr));
    // The text is UTF-16 handed over through a char pointer. Its ASCII letters contain a zero
    // byte, so reading it as an ordinary byte string would stop within the first letter.
    const char16_t wide[] = u"Zoé";
    EXPECT_EQ(QString::fromUtf8("Zoé"), QVEBaseMediaAnalyzer::stdWToQString(reinterpret_cast<const char*>(wide)));
}
