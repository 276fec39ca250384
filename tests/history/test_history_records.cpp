// History records and the display forms of their values.
#include "HistoryDisplay.h"
#include "QHistoryChunk.h"
#include "QXMLElement.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QPointer>

#include <ctime>
#include <memory>

// Checks how the values of a history record turn into text, and how a record stores, derives,
// loads, saves and copies them. The first test runs plain conversions through a table and keeps no
// record. The later ones put values in with SetValue or from an XML element and read them back
// with Value, either raw or in the default display form. Saving changes the record it works on, so
// the checks made after ToHistoryNode depend on that order.
TEST(HistoryDisplayFormats, Table)
{
    // The dateTimeFormat row expects second 0 as 1970-01-01 00:00:00, which holds only in UTC. The
    // rows call the formatters while the array is being built, so the zone has to be set, and
    // reread by tzset, before that.
    qputenv("TZ", "UTC");
    tzset();
    struct Case
    {
        QString got;
        QString expected;
    };
    // Sizes step by 1000 and the unit is chosen before rounding: 999999 is still below a million,
    // so 999.999 shows as "1000 KB", while 1536000 gives 1.536 and shows as "1.54 MB". Times are
    // microseconds and are cut, not rounded: 59999999 stays at 59 seconds, and 187000000 is 187 s,
    // or 3 min 7 s.
    const Case cases[] = {
        {DisplayFormat::sizeFormat(0, DisplaySizeAuto), "0 B"},
        {DisplayFormat::sizeFormat(999, DisplaySizeAuto), "999 B"},
        {DisplayFormat::sizeFormat(1000, DisplaySizeAuto), "1 KB"},
        {DisplayFormat::sizeFormat(999999, DisplaySizeAuto), "1000 KB"},
        {DisplayFormat::sizeFormat(1536000, DisplaySizeAuto), "1.54 MB"},
        {DisplayFormat::sizeFormat(1000000000000ULL, DisplaySizeAuto), "1 TB"},
        {DisplayFormat::sizeFormat(5000000, DisplaySizeKB), "5000 KB"},
        {DisplayFormat::sizeFormat(0, DisplaySizeMB), "0 MB"},
        {DisplayFormat::sizeFormat(1500, DisplayDefault), "1.5 KB"},
        {DisplayFormat::timeFormat(187000000, DisplayTimeHMS), "00:03:07"},
        {DisplayFormat::timeFormat(187000000, DisplayTimeHM), "00:03"},
        {DisplayFormat::timeFormat(187000000, DisplayTimeHMSMs), "00:03:07.000"},
        {DisplayFormat::timeFormat(59999999, DisplayTimeHMS), "00:00:59"},
        {DisplayFormat::timeFormat(360000000000ULL, DisplayTimeHMS), "100:00:00"},
        {DisplayFormat::timeFormat(3600000000ULL, DisplayDefault), "3600000000"},
        {DisplayFormat::frequencyFormat(44100, DisplayFrequencyAuto), "44.1 KHz"},
        {DisplayFormat::frequencyFormat(999, DisplayFrequencyAuto), "999 Hz"},
        {DisplayFormat::bitFormat(999, DisplayBitRateAuto), "999 bps"},
        {DisplayFormat::bitFormat(1000, DisplayBitRateAuto), "1 kbps"},
        {DisplayFormat::bitFormat(5000000, DisplayBitRateAuto), "5000 kbps"},
        {DisplayFormat::channelsFormat(8, DisplayChannelsLayout), "7.1"},
        {DisplayFormat::channelsFormat(2, DisplayChannelsLayout), "2"},
        {DisplayFormat::channelsFormat(6, DisplayChannelsName), "5.1Sound Channel"},
        {DisplayFormat::channelsFormat(3, DisplayChannelsName), "3 Sound Channel"},
        {DisplayFormat::channelsFormat(2, DisplayChannelsName), "Stereo"},
        {DisplayFormat::channelsFormat(-1, DisplayChannelsName), "0"},
        {DisplayFormat::dateTimeFormat(0, DisplayDefault), "1970-01-01 00:00:00"},
        {DisplayFormat::filePathFormat("/x/My.Clip.final.mov", DisplayFileName), "My.Clip.final.mov"},
        {DisplayFormat::filePathFormat("/x/README", DisplayFileName), "README"},
        {DisplayFormat::filePathFormat("C:\\x\\a.mp4", DisplayDefault), "C:/x/a.mp4"},
        {DisplayFormat::filePathFormat("/x/My.Clip.final.mov", DisplayBaseName), "My.Clip.final"},
        {DisplayFormat::filePathFormat("/x/My.Clip.final.mov", DisplayPathNoSuffix), "/x/My.Clip.final"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected);
}

TEST(HistoryRecord, KeysValuesAndDerivedKeys)
{
    QHistoryChunk record(false);
    // Blanks around a key are dropped on storing, so the plain spelling finds the value. Upper
    // case belongs to the display form alone; the raw text stays "mp4".
    record.SetValue("  FormatType ", QNodeValue("mp4"));
    EXPECT_EQ(record.Value("FormatType", DisplayDefault), "MP4");
    record.SetValue("formattype", QNodeValue("mkv"));
    EXPECT_EQ(record.Value("FormatType").toQString(), "mp4") << "keys keep their case";
    EXPECT_EQ(record.Value("formattype").toQString(), "");

    // Each field converts to its own type on the way in: "12px" keeps its leading number, -1
    // becomes 0 instead of wrapping to a huge unsigned size, and "yes" reads back as "1".
    record.SetValue("Width", QNodeValue("12px"));
    EXPECT_EQ(record.Value("Width").toInt(), 12);
    record.SetValue("FileSize", QNodeValue((long long)-1));
    EXPECT_EQ(record.Value("FileSize").toQUInt64(), 0u);
    record.SetValue("IsNewFile", QNodeValue("FALSE"));
    EXPECT_FALSE(record.Value("IsNewFile").toBool());
    record.SetValue("IsNewFile", QNodeValue("yes"));
    EXPECT_EQ(record.Value("IsNewFile").toQString(), "1");

    // The width is 12 by now, but a resolution needs both sides, so the text is empty and not
    // "12x0".
    EXPECT_EQ(record.Value("Resolution").toQString(), "") << "no height yet";
    record.SetValue("Height", QNodeValue(720));
    record.SetValue("Width", QNodeValue(1280));
    EXPECT_EQ(record.Value("Resolution").toQString(), "1280x720");
    record.SetValue("SampleRate", QNodeValue(44100));
    EXPECT_EQ(record.Value("AudioQuality").toQString(), "") << "no channels";
    // Writing to a derived key has no effect: "999x9" does not replace the resolution built from
    // width and height, and Genre stays empty.
    for (const char* key : {"Genre", "Resolution", "AudioQuality"})
        record.SetValue(key, QNodeValue("999x9"));
    EXPECT_EQ(record.Value("Resolution").toQString(), "1280x720");
    EXPECT_EQ(record.Value("Genre").toQString(), "");

    record.SetValue("FilePath", QNodeValue("C:\\a\\\\b.mp4"));
    EXPECT_EQ(record.Value("FilePath").toQString(), "C:\\a\\\\b.mp4") << "stored unchanged";
}

TEST(HistoryRecord, NodeFromAndToXml)
{
    // The path in the XML is C:\x\\a.mp4; loading turns backslashes round and merges the doubled
    // one. Width appears as attribute and as child: the child wins but its text is not read, so
    // the result is 0, neither 640 nor 9.
    std::unique_ptr<QXMLElement> node(QXMLElement::CreateElementByBuffer(
        "<HISTORY_ITEM FilePath=\"C:\\x\\\\a.mp4\" Width=\"640\" Height=\"480\" Unknown=\"1\"><Width>9</Width></HISTORY_ITEM>"));
    ASSERT_TRUE(node);
    QHistoryChunk read(node.get(), false);
    EXPECT_EQ(read.Value("FilePath").toQString(), "C:/x/a.mp4");
    EXPECT_EQ(read.Value("Width").toInt(), 0) << "a child element named Width carries no value";
    EXPECT_EQ(read.Value("Height").toInt(), 480);

    QHistoryChunk onlyPath(false);
    onlyPath.SetValue("FilePath", QNodeValue("/a//b.mp4"));
    std::unique_ptr<QXMLElement> written(onlyPath.ToHistoryNode());
    ASSERT_TRUE(written);
    // One child more than the ten that an empty record writes below: the path is saved only when
    // there is one.
    EXPECT_EQ(written->GetChildCount(), 11);
    EXPECT_EQ(onlyPath.Value("FilePath").toQString(), "/a/b.mp4") << "saving normalises the record itself";
    QHistoryChunk empty(false);
    std::unique_ptr<QXMLElement> emptyNode(empty.ToHistoryNode());
    EXPECT_EQ(emptyNode->GetChildCount(), 10);
}

TEST(HistoryRecord, CopiesTypedFieldsOnlyAndTheExRecordOwnsItsData)
{
    QHistoryChunk a(false);
    a.SetValue("Title", QNodeValue("T"));
    a.SetIsPlay(true);
    a.SetCheck(2);
    // The copy takes over the stored values, but play state and check state belong to the source
    // record alone.
    QHistoryChunk b(&a, false);
    EXPECT_EQ(b.Value("Title").toQString(), "T");
    EXPECT_FALSE(b.IsPlay());
    EXPECT_NE(b.GetCheck(), 2);

    // A QPointer turns null when its object is destroyed, so the deletion can be checked without
    // touching freed memory.
    QPointer<QObject> settings = new QObject;
    {
        QHistoryChunkEx ex;
        ex.setData(settings.data());
        QHistoryChunk plain(false);
        // Both records hold the same object. Locals are destroyed in reverse order, the plain
        // record first, so if that one deleted its data too, the object would be deleted twice.
        plain.setData(settings.data());
    }
    EXPECT_TRUE(settings.isNull()) << "the Ex record deletes its row data, a plain one does not";
}
