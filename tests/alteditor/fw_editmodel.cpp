// The edit model records and the media setting's records, answers and
// geometry (no engine calls).
#include "QBaseVEMediaSetting.h"
#include "ZvTestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

namespace {

// Durations are in microseconds: the 60000000 used further down is one minute.
QDQSrcVideoInfo source1280(int64_t durationUs = 0)
{
    QDQSrcVideoInfo s;
    s.nWidth = 1280;
    s.nHeight = 720;
    s.nAspectX = 16;
    s.nAspectY = 9;
    s.nDuration = durationUs;
    return s;
}

} // namespace

// For brightness 100 is neutral. The offsets fit two slopes cut toward zero: (50 - 100) * 255 /
// 100 = -127.5 gives -127, and (250 - 100) * 255 / 300 = 127.5 gives 127. From 400 up the offset
// stays at 255.
TEST(EditModel, EngineValueConversions)
{
    struct Case { unsigned value; int offset; };
    for (const Case& c : {Case {50, -127}, Case {250, 127}, Case {1000, 255}, Case {0, -255}, Case {100, 0},
                          Case {400, 255}})
        EXPECT_EQ(c.offset, QVEEffectInfo::brightnessConvertToOffsety(c.value)) << c.value;
    QVBaseEffectParam p;
    // Hue is scaled by 1.8 and truncated, not rounded: 59.94 gives 59, and the negative twin gives
    // -59, not -60.
    p.dHue = 33.3;
    EXPECT_EQ(59, p.hueValue());
    p.dHue = -33.3;
    EXPECT_EQ(-59, p.hueValue());
    // The percentages are lopsided around 100: a negative one counts once (100 - 40 = 60), a
    // positive one three times (100 + 3 * 100 = 400).
    p.nBrightness = -100;
    p.nSaturation = 100;
    p.nContrast = -40;
    EXPECT_EQ(0, p.brightnessValue());
    EXPECT_EQ(400, p.saturationValue());
    EXPECT_EQ(60, p.contrastValue());
}

TEST(EditModel, ComparedFieldsAndDeepCopies)
{
    QBaseVEMediaInfo a, b;
    b.watermark.image.bMeasured = true;
    b.watermark.image.nPicWidth = 640;
    b.watermark.image.nPicHeight = 480;
    EXPECT_EQ(a, b) << "preview bookkeeping is not an edit";
    b.watermark.text.bRemeasure = true;
    EXPECT_NE(a, b);

    baseIndexItemInfo x, y;
    x.nDataLen = y.nDataLen = 2;
    // The records take over these buffers; the test never frees them. Different addresses alone
    // would explain the inequality, but the copy below is equal at another address, so contents
    // decide.
    x.pData = new unsigned char[2] {1, 2};
    y.pData = new unsigned char[2] {1, 3};
    EXPECT_NE(x, y);
    baseIndexItemInfo copy(x);
    EXPECT_NE(copy.pData, x.pData);
    EXPECT_EQ(copy, x);
    baseIndexItemInfo empty;
    empty.nDataLen = 5;  // a length without a buffer copies as nothing
    baseIndexItemInfo emptyCopy(empty);
    EXPECT_EQ(nullptr, emptyCopy.pData);
    EXPECT_EQ(0u, emptyCopy.nDataLen);
    copy = y;
    EXPECT_EQ(copy, y);
    copy.reset();
    EXPECT_EQ(nullptr, copy.pData);
    EXPECT_EQ(-1, copy.nIndex);

    // A subtitle item's reset keeps the stream's codec data.
    subltItemInfo s1, s2;
    s1.nDataLen = s2.nDataLen = 1;
    s1.pData = new unsigned char[1] {7};
    s2.pData = new unsigned char[1] {8};
    s1.nStreamIndex = 3;
    s1.reset();
    // After both resets the records differ only in their codec byte, 7 against 8, so the
    // inequality below needs both buffers to survive and to be compared.
    s2.reset();
    EXPECT_EQ(-1, s1.nStreamIndex);
    ASSERT_NE(nullptr, s1.pData);
    EXPECT_NE(s1, s2);

    // Records inside lists are deep copies too.
    QVESubtitleInfo list;
    list.items.append(s1);
    QVESubtitleInfo listCopy(list);
    // If the lists shared a buffer, this write would change the source list too, which must still
    // read 7.
    listCopy.items[0].pData[0] = 9;
    EXPECT_EQ(7, list.items[0].pData[0]);
    EXPECT_NE(list, listCopy);
}

TEST(EditModel, ForgettingMusicSlotsLeavesCopiesAlone)
{
    QVEAudioInfo audio;
    audioBgItemInfo item;
    int slot = 0;
    // pSlot points at a local variable, so the record only borrows it: a copy duplicates the
    // pointer, and no record may delete its target.
    item.pSlot = &slot;
    audio.musics.append(item);
    const QVEAudioInfo copy(audio);
    audio.resetBgPlayObject();
    EXPECT_EQ(nullptr, audio.musics[0].pSlot);
    EXPECT_EQ(&slot, copy.musics[0].pSlot);
}

TEST(EditModel, CoverImageFromFile)
{
    QTemporaryDir dir;
    const QString emptyFile = dir.path() + "/empty.png";
    // Opening for writing creates a file of zero bytes, closed again when the temporary ends. It
    // exists but yields no cover.
    QFile(emptyFile).open(QIODevice::WriteOnly);
    QDQAudioTagInfo tags;
    tags.setCoverImage(emptyFile);
    EXPECT_EQ(0, tags.nCoverLen);
    QImage image;
    EXPECT_FALSE(tags.getCoverToImage(image));

    QImage picture(8, 4, QImage::Format_RGB32);
    picture.fill(Qt::green);
    // The format is named because the .dat suffix tells QImage nothing. The cover keeps the
    // encoded file, so its length is the file size and not a pixel count.
    ASSERT_TRUE(picture.save(dir.path() + "/cover.dat", "PNG"));
    tags.setCoverImage(dir.path() + "/cover.dat");
    EXPECT_EQ(QFileInfo(dir.path() + "/cover.dat").size(), tags.nCoverLen);
    ASSERT_TRUE(tags.getCoverToImage(image));
    EXPECT_EQ(QSize(8, 4), image.size());
    tags.setCoverImage(QString());
    EXPECT_TRUE(tags.cover.isEmpty());
}

// Crops are centred fractions of the source frame. Filling 16:9 from 4:3 keeps (4/3) / (16/9) =
// 0.75 of the height, so y = (1 - 0.75) / 2 = 0.125. Turned, the target is 9:16 and w = (9/16) /
// (16/9) = 0.31640625.
TEST(MediaSetting, CropGeometry)
{
    struct Case
    {
        const char* name;
        int fit, aspect, rotation;
        bool vflip, hflip;
        double x, y, w, h;
        // These form a ratio more than a size: letterbox gives 16:9 as 16000 by 9000, fill and
        // stretch give the preview pixels, swapped when turned. An unknown fit mode still
        // succeeds, with the whole frame and 0 by 0.
        unsigned aw, ah;
    };
    const Case cases[] = {
        {"fill 4:3 into 16:9", 2, 4, 0, false, false, 0, 0.125, 1, 0.75, 1280, 720},
        {"fill 16:9 turned", 2, 2, 90, false, false, 0.341796875, 0, 0.31640625, 1, 720, 1280},
        {"90 with vertical flip is 270: turned", 2, 2, 90, true, false, 0.341796875, 0, 0.31640625, 1, 720, 1280},
        {"90 with horizontal flip: turned", 2, 2, 90, false, true, 0.341796875, 0, 0.31640625, 1, 720, 1280},
        {"180 with vertical flip: not turned", 2, 2, 180, true, false, 0, 0, 1, 1, 1280, 720},
        {"letterbox keeps the source aspect", 0, 0, 0, false, false, 0, 0, 1, 1, 16000, 9000},
        {"stretch takes the preview", 1, 4, 0, false, false, 0, 0, 1, 1, 1280, 720},
        {"unknown fit mode", 7, 4, 0, false, false, 0, 0, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        QBaseVEMediaSetting setting;
        QDQSrcVideoInfo src = source1280();
        setting.setSourceVideoFormat(src);
        ASSERT_EQ(QSize(1280, 720), setting.getPreviewVideoSize());
        QBaseVEMediaInfo* r = setting.videoMediaInfo(false);
        r->crop.nFitMode = c.fit;
        r->crop.nAspectChoice = c.aspect;
        r->crop.nRotation = c.rotation;
        r->crop.bVFlip = c.vflip;
        r->crop.bHFlip = c.hflip;
        double x = 0, y = 0, w = 1, h = 1;
        unsigned aw = 0, ah = 0;
        ASSERT_TRUE(setting.calcCropValue(r, x, y, w, h, aw, ah));
        EXPECT_DOUBLE_EQ(c.x, x) << c.name;
        EXPECT_DOUBLE_EQ(c.y, y) << c.name;
        EXPECT_DOUBLE_EQ(c.w, w) << c.name;
        EXPECT_DOUBLE_EQ(c.h, h) << c.name;
        EXPECT_EQ(c.aw, aw) << c.name;
        EXPECT_EQ(c.ah, ah) << c.name;
    }

    // Aspect choice 0 without a display aspect falls back to the pixel size.
    QBaseVEMediaSetting setting;
    QDQSrcVideoInfo src = source1280();
    src.nAspectX = src.nAspectY = 0;
    setting.setSourceVideoFormat(src);
    EXPECT_EQ(QSize(1280, 720), setting.getAspectResolution());
}

TEST(MediaSetting, CorrectsPictureCrop)
{
    // No crop fraction can be 9, so a value left unwritten shows. Cutting a square to 2:1 keeps
    // the full width and h = 0.5, hence y = (1 - 0.5) / 2 = 0.25.
    double x = 9, y = 9, w = 9, h = 9;
    ASSERT_TRUE(QBaseVEMediaSetting::corpCorrectVideo(x, y, w, h, 100, 100, 200, 100));
    EXPECT_DOUBLE_EQ(0, x);
    EXPECT_DOUBLE_EQ(0.25, y);
    EXPECT_DOUBLE_EQ(1, w);
    EXPECT_DOUBLE_EQ(0.5, h);
    x = y = w = h = 9;
    EXPECT_FALSE(QBaseVEMediaSetting::corpCorrectVideo(x, y, w, h, 100, 100, 0, 100));
    for (double v : {x, y, w, h})
        EXPECT_EQ(9, v) << "left as they were";
    // Products beyond 32 bits.
    ASSERT_TRUE(QBaseVEMediaSetting::corpCorrectVideo(x, y, w, h, 100000, 50000, 100000, 100000));
    // 100000 * 100000 is past the 4294967295 that 32 bits hold. Cutting 2:1 to a square keeps half
    // the width.
    EXPECT_DOUBLE_EQ(0.5, w);
    EXPECT_DOUBLE_EQ(0.25, x);
}

TEST(MediaSetting, AnswersForTheConverter)
{
    QBaseVEMediaSetting setting;
    // Without a source: the neutral fallbacks.
    EXPECT_EQ(2, setting.getConvertChannel());
    EXPECT_EQ(44100, setting.getConvertSampleRate());
    EXPECT_EQ(0, setting.getConvertABitDepth());
    EXPECT_EQ(0ull, setting.getOutputFileSize());
    QDQFormatInfo converter;
    EXPECT_FALSE(setting.getConverterVideoFormat(converter));

    QDQSrcVideoInfo src = source1280(60000000);
    src.nVideoBitrate = 1000000;
    src.nAudioBitrate = 128000;
    src.nVideoCodecID = 28;
    src.nAudioCodecID = 86018;
    setting.setSourceVideoFormat(src);
    // 60 s * (1000000 + 128000) bits / 8 = 8460000 bytes, and the estimate is 2% above that:
    // 8629200.
    EXPECT_EQ(8629200ull, setting.getOutputFileSize());
    EXPECT_EQ(28, setting.getConvertVideoEncID()) << "the default format keeps the source codec";

    QDQFormatInfo out;
    out.strFormat = "mov";
    out.strSuffix = "mov";
    out.strVideoEncoder = "PRHQ";
    out.nWidth = 640;
    out.nHeight = 360;
    out.nSampleRate = 48000;
    setting.setOutputVideoFormat(out);
    EXPECT_EQ(149, setting.getConvertVideoEncID());
    EXPECT_EQ(QSize(640, 360), setting.getPlayPreviewVideSize());
    EXPECT_EQ(QSize(640, 360), setting.getPreviewVideoSize());
    EXPECT_EQ(48000, setting.getConvertSampleRate());
    EXPECT_EQ("mov", setting.getOutputFileFormat());
    out.bOnlyAudio = true;
    // Together the two flags keep the source's codec and size, so 640 by 360 gives way to 1280 by
    // 720. The sample rate is not covered and stays at 48000.
    out.nAutoFlags = 0x01 | 0x02;
    setting.setOutputVideoFormat(out);
    EXPECT_EQ(-1, setting.getConvertVideoEncID()) << "no video wins over the kept codec";
    EXPECT_EQ(QSize(1280, 720), setting.getPlayPreviewVideSize()) << "size kept from the source";
    EXPECT_EQ(48000, setting.getConvertSampleRate());
}

TEST(MediaSetting, CancelRestoresTheEdit)
{
    QBaseVEMediaSetting setting;
    // This pointer leads into the setting, so writes through it are edits. It is fetched before
    // the edit is opened and must still reach the live record afterwards.
    QBaseVEMediaInfo* working = setting.videoMediaInfo(false);
    working->strFilePath = "/a.mp4";
    working->audio.musics.append(audioBgItemInfo());
    const QBaseVEMediaInfo before(*working);
    ASSERT_TRUE(setting.openEditMediaInfo());
    working->crop.nRotation = 90;
    working->watermark.text.strText = "x";
    working->audio.musics.clear();
    ASSERT_TRUE(setting.cancelEditMediaInfo());
    QBaseVEMediaInfo after;
    ASSERT_TRUE(setting.getVideoMediaInfo(after, false));
    EXPECT_EQ(before, after);
    EXPECT_FALSE(setting.cancelEditMediaInfo());
}

TEST(MediaSetting, LosslessMergeOfEqualItems)
{
    auto makeItem = [](QBaseVEMediaSetting& setting, bool externalSubtitle) {
        QDQSrcVideoInfo src = source1280();
        src.strFormat = "mp4";
        setting.setSourceVideoFormat(src);
        QBaseVEMediaInfo* r = setting.videoMediaInfo(false);
        AudioItemInfo a;
        a.nIndex = 0;
        a.nCodecID = 86018;
        r->audio.tracks = {a};
        subltItemInfo file;
        file.strPath = "/subs.srt";
        r->subtitle.items = {file};
        // Both kinds of item list the subtitle file; only the selection differs. With -1 the file
        // is unused and does not stand in the way of a lossless merge.
        r->subtitle.nSelected = externalSubtitle ? 0 : -1;
    };
    QBaseVEMediaSetting a, b, c;
    makeItem(a, false);
    makeItem(b, false);
    makeItem(c, true);
    EXPECT_TRUE(a.mergeLosslessCompare(b));
    EXPECT_FALSE(a.mergeLosslessCompare(c)) << "a burnt-in subtitle needs re-encoding";
    EXPECT_FALSE(c.mergeLosslessCompare(a));
    // This changes b for good, so it has to follow the comparison that expects success.
    b.videoMediaInfo(false)->audio.tracks[0].nCodecID = 86017;
    EXPECT_FALSE(a.mergeLosslessCompare(b));
}
