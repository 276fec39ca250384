// The format profile property list: our reader, the lookups and the shipped list.
#include "QPlistRead.h"
#include "ZVAVCodecAnalysis.h"

#include "ZvTestSupport.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

using Strings = std::vector<std::string>;

// Keeps the process-wide QPlistRead from leaking between tests. QPlistRead::getPlistRead hands
// back the reader that already exists whatever path it gets, so the reader is released both before
// and after each test, and the first open() or cases() in a test decides which file its later
// lookups read.
class ProfileList : public ::testing::Test
{
protected:
    // Released here as well as in TearDown, because a test outside this fixture in the same
    // process may have left a reader open, and open() would then return that one.
    void SetUp() override { QPlistRead::releasePlistRead(); }
    void TearDown() override { QPlistRead::releasePlistRead(); }

    // The path counts only when no reader exists; after that the call returns the open reader and
    // ignores its argument. A test that needs a second file has to call releasePlistRead first.
    static QPlistRead* open(const QString& path) { return QPlistRead::getPlistRead(path.toStdString()); }
    static QPlistRead* cases() { return open(zvtest::fixturePath("formats/profile_cases.plist")); }
    static QString shipped() { return zvtest::sourceDir() + "/resources/profile/profiles_mac.plist"; }
};

} // namespace

// Checks the two text splitters on their own, without a reader: analysisTextInfo for comma lists
// and analysisFilter for the table from video encoder to audio encoders.
TEST_F(ProfileList, SplittingSupportsLists)
{
    Strings out{"kept"};
    // Results are appended, so "kept" stays in front. Pieces are trimmed and empty ones dropped,
    // "0" becomes "Auto" without the suffix, and the second 128 stays because duplicates are not
    // merged.
    QPlistRead::analysisTextInfo("0, 128 ,192,,128", " kbps", out);
    EXPECT_EQ(out, (Strings{"kept", "Auto", "128 kbps", "192 kbps", "128 kbps"}));
    Strings plain;
    QPlistRead::analysisTextInfo(" a ,b", plain);
    EXPECT_EQ(plain, (Strings{"a", "b"}));

    // A filter is made of groups split by "|", each a key, a colon and a comma list. A group
    // without a colon, as in "MP3|H264", gives nothing even when its text equals the key, and
    // neither does an empty key.
    struct Case
    {
        const char* filter;
        const char* key;
        Strings expected;
    } cases[] = {
        {"H264:AAC,MP3|MP4V:MP3", "H264", {"AAC", "MP3"}},
        {"H264:AAC,MP3|MP4V:MP3", "MP4V", {"MP3"}},
        // A key is matched at the start of a group only.
        {"MP4V:MP3|XH264:OGG|H264:AAC", "H264", {"AAC"}},
        {"MP4V:MP3|XH264:OGG", "H264", {}},
        {"H264:AAC", "VP9", {}},
        {"", "H264", {}},
        {"H264:AAC", "", {}},
        {"MP3|H264", "H264", {}},
    };
    for (const Case& c : cases) {
        // A fresh vector for each case, so that entries of the case before cannot show up in the
        // comparison.
        Strings out;
        QPlistRead::analysisFilter(c.filter, c.key, out);
        EXPECT_EQ(out, c.expected) << c.filter << " / " << c.key;
    }
}

TEST_F(ProfileList, OneReaderPerProcess)
{
    QPlistRead* first = cases();
    ASSERT_TRUE(first->isLoaded());
    // The shipped list's path is ignored because the fixture's reader is still open. The pointer
    // is the same, and the next two checks show that its content was not reloaded either.
    EXPECT_EQ(open(shipped()), first);
    EXPECT_EQ(first->getCategories(), (Strings{"Cat", "Empty"}));
    EXPECT_EQ(first->getFormatInfoForKey("Cat", "1", "note"), "kept");
}

// Checks the plain lookups, mainly what they give for a miss: a null list for categories, but an
// empty string for single values.
TEST_F(ProfileList, CategoriesAndBaseInfo)
{
    QPlistRead* reader = cases();
    std::vector<FormatBaseInfo>* list = reader->getCategoriesInfoList("Cat");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ(list->at(0).title, "With video");
    EXPECT_EQ(list->at(0).id, "1");
    EXPECT_EQ(list->at(0).ext, "mp4");
    EXPECT_EQ(list->at(0).icon, "mp4");
    EXPECT_EQ(list->at(1).category, "Cat");
    EXPECT_EQ(reader->getCategoriesInfoList(""), nullptr);
    // "Empty" is among the names getCategories returns, yet its list is null and not an empty
    // vector. A caller that walks the categories therefore has to test the pointer even for a
    // listed name.
    EXPECT_EQ(reader->getCategoriesInfoList("Empty"), nullptr);
    EXPECT_EQ(reader->getCategoriesInfoList("Missing"), nullptr);

    EXPECT_EQ(reader->getFormatInfoForKey("Cat", "2", "title"), "Audio only");
    EXPECT_EQ(reader->getFormatInfoForKey("Cat", "2", "absent"), "");
    EXPECT_EQ(reader->getFormatInfoForKey("Cat", "9", "title"), "");
    EXPECT_EQ(reader->getFormatInfoForKey("", "1", "title"), "");

    EXPECT_EQ(reader->getCodecsForKey("AAC"), "Advanced Audio");
    // The trailing space belongs to the value: short codec keys come back filled up to four
    // characters. The test with the broken file gets "AAC " the same way when there is no list to
    // give a longer name.
    EXPECT_EQ(reader->getCodecsForKey("MP3"), "MP3 ");
    EXPECT_EQ(reader->getCodecsForKey("H264"), "AVC");
    EXPECT_EQ(reader->getCodecsForKey("Auto"), "Auto");
    EXPECT_EQ(reader->getCodecsForKey(""), "");
}

// The arguments after category and id are the chosen video encoder, resolution, audio encoder and
// channels. An empty choice takes the format's default, which this test follows through all the
// dependent fields.
TEST_F(ProfileList, DefaultsOfAFormatWithVideo)
{
    // "Auto" as the resolution is not handled like an unmatched size: it leads to the default
    // 1280*720, while a size without a set falls to the first one, 1920*1080, in the next test.
    FormatAllInfo* info = cases()->GetFormatInfoForPlist("Cat", "1", "", "Auto", "", "");
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(info->bOnlyAudio);
    EXPECT_TRUE(info->bAuto);
    EXPECT_EQ(info->ext, "mp4");
    EXPECT_EQ(info->videoEncoders, (Strings{"Auto", "H264", "MP4V"}));
    EXPECT_EQ(info->videoEncoder, "H264");
    // Two parameter sets share the size 1280*720 and both are listed, so a size does not identify
    // one set.
    EXPECT_EQ(info->resolutions, (Strings{"Auto", "1920*1080", "1280*720", "1280*720"}));
    // The last exact match of the resolution wins.
    EXPECT_EQ(info->resolution, "1280*720");
    // The three rates belong to the chosen resolution's set, so they change together with it:
    // 1280*720 gives 5500 as default here, 1920*1080 gives 8000 in the next test.
    EXPECT_EQ(info->videoBitrateDefault, "5500 kbps");
    EXPECT_EQ(info->videoBitrateLow, "2500 kbps");
    EXPECT_EQ(info->videoBitrateHigh, "6500 kbps");
    EXPECT_EQ(info->videoBitrates, (Strings{"Auto", "5500 kbps"}));
    EXPECT_EQ(info->frameRate, "24 fps");
    EXPECT_EQ(info->frameRates, (Strings{"Auto", "24 fps"}));
    // The filter decides the audio encoders; no "Auto" in front of them.
    EXPECT_EQ(info->audioEncoders, (Strings{"AAC", "MP3"}));
    EXPECT_EQ(info->audioEncoder, "AAC");
    EXPECT_EQ(info->channelsList, (Strings{"Auto", "1", "2"}));
    EXPECT_EQ(info->channels, "2");
    EXPECT_EQ(info->audioBitrateDefault, "128 kbps");
    EXPECT_EQ(info->audioBitrateLow, "96 kbps");
    EXPECT_EQ(info->audioBitrateHigh, "128 kbps");
    EXPECT_EQ(info->sampleRate, "48000 HZ");
    EXPECT_EQ(info->sampleRates, (Strings{"Auto", "48000 HZ"}));
    EXPECT_EQ(info->category, "Cat");
    EXPECT_EQ(info->formatId, "1");
}

TEST_F(ProfileList, ChoicesPickTheirParameterSets)
{
    QPlistRead* reader = cases();
    FormatAllInfo* info = reader->GetFormatInfoForPlist("Cat", "1", "H264", "3840*2160", "AAC", "1");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->resolution, "1920*1080"); // no match: the first set
    EXPECT_EQ(info->videoBitrateDefault, "8000 kbps");
    // "Auto" stands twice because one is put in front for a format with bAuto and a "0" in the
    // list's own text also turns into "Auto"; the two are not merged.
    EXPECT_EQ(info->videoBitrates, (Strings{"Auto", "Auto", "4000 kbps", "8000 kbps"}));
    EXPECT_EQ(info->channels, "1");
    EXPECT_EQ(info->audioBitrateLow, "64 kbps"); // empty low takes the default
    EXPECT_EQ(info->audioBitrateHigh, "96 kbps");

    // Nothing reads info after this call, so the test does not depend on an earlier result staying
    // valid once the reader is asked again.
    FormatAllInfo* mpeg4 = reader->GetFormatInfoForPlist("Cat", "1", "MP4V", "", "", "");
    // The filter leaves only MP3 for MP4V, so the default encoder moves from AAC to MP3 as well.
    EXPECT_EQ(mpeg4->audioEncoders, (Strings{"MP3"}));
    EXPECT_EQ(mpeg4->audioEncoder, "MP3");
    // Without a parameter set for the encoder only the "Auto" put in front remains, and the values
    // derived from a set stay empty.
    EXPECT_EQ(mpeg4->channelsList, (Strings{"Auto"}));
    EXPECT_EQ(mpeg4->channels, "");
    EXPECT_EQ(mpeg4->audioBitrateDefault, "");
}

TEST_F(ProfileList, AudioOnlyAndUnknownFormats)
{
    QPlistRead* reader = cases();
    FormatAllInfo* audio = reader->GetFormatInfoForPlist("Cat", "2", "", "", "", "");
    ASSERT_NE(audio, nullptr);
    EXPECT_TRUE(audio->bOnlyAudio);
    EXPECT_FALSE(audio->bAuto);
    EXPECT_TRUE(audio->videoEncoders.empty());
    EXPECT_EQ(audio->videoEncoder, "");
    EXPECT_EQ(audio->frameRate, "");
    // "0" in a list still reads as "Auto".
    EXPECT_EQ(audio->audioEncoders, (Strings{"MP3", "Auto"}));
    EXPECT_EQ(audio->audioEncoder, "MP3");
    EXPECT_EQ(audio->channels, "2");
    // bAuto is false for this format, so no "Auto" is put in front of its lists.
    EXPECT_EQ(audio->audioBitrates, (Strings{"128 kbps", "192 kbps", "320 kbps"}));
    EXPECT_EQ(audio->sampleRate, "44100 HZ");

    FormatAllInfo* unknown = reader->GetFormatInfoForPlist("Cat", "77", "", "", "", "");
    // An unknown id still gives an object, with only category and id filled in. Null comes back
    // just for an empty category or id, so a non-null result does not mean that the format was
    // found.
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->category, "Cat");
    EXPECT_EQ(unknown->formatId, "77");
    EXPECT_FALSE(unknown->bOnlyAudio);
    EXPECT_FALSE(unknown->bAuto);
    EXPECT_TRUE(unknown->resolutions.empty());
    EXPECT_TRUE(unknown->ext.empty());
    EXPECT_EQ(reader->GetFormatInfoForPlist("", "1", "", "", "", ""), nullptr);
    EXPECT_EQ(reader->GetFormatInfoForPlist("Cat", "", "", "", "", ""), nullptr);
}

TEST_F(ProfileList, BrokenFilesGiveAnEmptyReader)
{
    QTemporaryDir dir;
    const QString broken = dir.path() + "/broken.plist";
    // The XML stops right after a key, with no value and no closing tags, so parsing fails part
    // way through.
    zvtest::writeFile(broken, "<?xml version=\"1.0\"?><plist><dict><key>Categories</key>");
    QPlistRead* reader = open(broken);
    // A failed load still gives a usable pointer; isLoaded is what tells the failure, and the
    // lookups answer as if the list were empty.
    EXPECT_FALSE(reader->isLoaded());
    EXPECT_TRUE(reader->getCategories().empty());
    EXPECT_EQ(reader->getCategoriesInfoList("Cat"), nullptr);
    EXPECT_EQ(reader->getCodecsForKey("AAC"), "AAC ");
    // Needed before the next open: without it the missing path would get the broken reader back,
    // and the last check would pass without having tried the missing file.
    QPlistRead::releasePlistRead();
    EXPECT_FALSE(open(dir.path() + "/missing.plist")->isLoaded());
}

TEST_F(ProfileList, ShippedListLoadsAndOffersOnlyWritableCodecs)
{
    ZV_REQUIRE_PROGRAM("/usr/bin/python3");
    // Python's plistlib counts categories and formats independently of our reader and prints them
    // as two numbers with a space between. The total is compared after the loop.
    const zvtest::RunResult py = zvtest::run(
        "/usr/bin/python3",
        {"-c", "import plistlib,sys; d=plistlib.load(open(sys.argv[1],'rb')); "
               "print(len(d['Categories']), sum(len(d[c]) for c in d['Categories']))",
         shipped()});
    ASSERT_EQ(py.exitCode, 0) << py.err.constData();

    QPlistRead* reader = open(shipped());
    ASSERT_TRUE(reader->isLoaded());
    const Strings categories = reader->getCategories();
    int formats = 0;
    ZVAVCodecAnalysis codecs;
    const Strings notWritable = {"WMV3", "vc-1", "wma3", "AMRN", "APE"};
    for (const std::string& category : categories) {
        std::vector<FormatBaseInfo>* list = reader->getCategoriesInfoList(category);
        ASSERT_NE(list, nullptr) << category;
        // The loop walks a copy, so it does not depend on the reader's own vector staying
        // unchanged while GetFormatInfoForPlist is called on the same reader.
        const std::vector<FormatBaseInfo> entries = *list;
        for (const FormatBaseInfo& entry : entries) {
            ++formats;
            FormatAllInfo* info = reader->GetFormatInfoForPlist(category, entry.id, "", "", "", "");
            ASSERT_NE(info, nullptr);
            EXPECT_FALSE(info->audioEncoder.empty()) << entry.title;
            EXPECT_FALSE(info->channels.empty()) << entry.title;
            // Video and audio encoders go through the same two checks, so both key lists are
            // joined first.
            Strings keys = info->videoEncoders;
            keys.insert(keys.end(), info->audioEncoders.begin(), info->audioEncoders.end());
            for (const std::string& key : keys) {
                // "Auto" is a choice and not a codec, so it has no ID to look up.
                if (key == "Auto")
                    continue;
                // The ID 0 means that the key names no known codec.
                EXPECT_NE(codecs.codecIDOfFourcc(key), 0u) << entry.title << " " << key;
                EXPECT_EQ(std::count(notWritable.begin(), notWritable.end(), key), 0) << key;
            }
            if (!info->bOnlyAudio) {
                EXPECT_FALSE(info->resolution.empty()) << entry.title;
            }
        }
    }
    // trimmed() removes the newline that print adds. With 3 categories and 40 formats, for
    // example, both sides would read "3 40".
    EXPECT_EQ(QByteArray::number(int(categories.size())) + " " + QByteArray::number(formats), py.out.trimmed());

    FormatAllInfo* mp4 = reader->GetFormatInfoForPlist("General Video", "4000", "", "", "", "");
    EXPECT_EQ(mp4->ext, "mp4");
    EXPECT_TRUE(mp4->bAuto);
    // "Auto" leads the list of choices, but the default encoder is still a concrete one, as the
    // next check shows.
    EXPECT_EQ(mp4->videoEncoders.front(), "Auto");
    EXPECT_EQ(mp4->videoEncoder, "H264");
    EXPECT_EQ(mp4->resolution, "1920*1080");
    EXPECT_EQ(mp4->frameRate, "30 fps");
    EXPECT_EQ(mp4->videoBitrateDefault, "8000 kbps");
    EXPECT_EQ(mp4->audioEncoder, "AAC");
    EXPECT_EQ(mp4->sampleRate, "44100 HZ");

    FormatAllInfo* mp3 = reader->GetFormatInfoForPlist("General Audio", "5000", "", "", "", "");
    EXPECT_TRUE(mp3->bOnlyAudio);
    EXPECT_EQ(mp3->ext, "mp3");
    EXPECT_EQ(mp3->audioEncoder, "MP3");
    EXPECT_EQ(mp3->audioBitrateDefault, "192 kbps");
    EXPECT_EQ(reader->getFormatInfoForKey("General Video", "4000", "title"), "MP4");
}
