// The format manager over the shipped template: first start, exit writes,
// custom and recent formats, descriptions and filters.
#include "FormatsTestUtil.h"
#include "QFormatAnalysisManager.h"

#include <QDir>
#include <QSet>
#include <QFile>

using namespace MEDIA_FORMAT;
using formatstest::appData;
using formatstest::makeManager;
using formatstest::xpath;

namespace {

// Does not create the format folder, unlike the fixture for the list files: the manager has to do
// that itself on a first start.
class FormatManager : public zvtest::TempHomeTest
{
protected:
    QString file(const QString& name) const { return appData() + "/format/" + name; }
};

// Walks category, media type and encoder by name, and gives null as soon as one step fails, also
// when there is no template tree. Callers assert on the result before use.
MediaEncoderChunk* encoderOf(QZVFormatManager& m, const char* category, const char* media, const char* name)
{
    QFEBaseChunk* c = m.getRootNode() ? m.getRootNode()->getChildByName(category) : nullptr;
    QFEBaseChunk* t = c ? c->getChildByName(media) : nullptr;
    return t ? dynamic_cast<MediaEncoderChunk*>(t->getChildByName(name)) : nullptr;
}

} // namespace

TEST_F(FormatManager, FirstStartAndTheFilesWrittenAtExit)
{
    ZV_REQUIRE_PROGRAM("xmllint");
    {
        auto video = makeManager(true);
        // Both managers live in the same folder at the same time. The "A" prefix keeps their files
        // apart, so neither overwrites the other's at exit.
        auto audio = makeManager(false);
        EXPECT_TRUE(QDir(appData() + "/format").exists());
        ASSERT_NE(video->getRootNode(), nullptr);
        EXPECT_EQ(video->currentFormat(), nullptr);
        EXPECT_EQ(video->RecentList()->rootChunk()->GetChildCount(), 0);
        QFEBaseChunk* custom = video->CostomList()->rootChunk();
        EXPECT_EQ(custom->Name(), "Custom");
        // The custom tree is filled with media types from the start, but none of them holds a
        // format yet. Code that asks whether there are custom formats has to look one level below
        // the root.
        ASSERT_GT(custom->GetChildCount(), 0);
        for (int i = 0; i < custom->GetChildCount(); ++i)
            EXPECT_EQ(custom->GetChildByIndex(i)->GetChildCount(), 0);

        // A first start leaves the current format null; this call supplies one and does nothing
        // when one exists.
        video->setInitCurrentFormat("Video", "MP4", "Same as source");
        audio->setInitCurrentFormat("Audio", "MP3", "Same as source");
        ASSERT_NE(video->currentFormat(), nullptr);
        EXPECT_NE(video->currentFormat()->sourceChunk(), nullptr);
        const QDQFormatInfo v = video->getFormatInfo();
        EXPECT_EQ(v.strCategory, "Video");
        EXPECT_EQ(v.strEncoder, "Same as source");
        EXPECT_EQ(v.strFormat, "mp4");
        EXPECT_EQ(v.strSuffix, "mp4");
        EXPECT_TRUE(v.bSourceFile);
        EXPECT_FALSE(v.bOnlyAudio);
        EXPECT_EQ(v.strVideoEncoder, "H264");
        // Codec keys are four characters long, padded with a blank, so "AAC" without the blank
        // would not match.
        EXPECT_EQ(v.strAudioEncoder, "AAC ");
        // A format that follows the source fixes no size, hence a width of 0.
        EXPECT_EQ(v.nWidth, 0);
        EXPECT_EQ(v.nAudioBitrate, 192000);
        const QDQFormatInfo a = audio->getFormatInfo();
        EXPECT_TRUE(a.bOnlyAudio);
        EXPECT_EQ(a.strFormat, "mp3");
        EXPECT_EQ(a.strAudioEncoder, "MP3 ");
        EXPECT_EQ(a.nSampleRate, 44100);
    }
    // The scope above has ended, so the destructors have written the files by now.
    EXPECT_EQ(xpath(file("FormatCurrent.xml"), "string(/root/Current/format/@encoder)"), "Same as source");
    EXPECT_EQ(xpath(file("FormatCurrent.xml"), "string(/root/Current/format/@mediaType)"), "MP4");
    EXPECT_EQ(xpath(file("AFormatCurrent.xml"), "string(/root/Current/format/@categorie)"), "Audio");
    EXPECT_EQ(xpath(file("AFormatCurrent.xml"), "string(/root/Current/format/@mediaType)"), "MP3");
    EXPECT_EQ(xpath(file("FormatCostom.xml"), "count(/root/Custom/CustomDefInfos)"), "1");
    // The answer "0" also proves that the file exists and parses, since a failed query returns the
    // marker text instead.
    EXPECT_EQ(xpath(file("FormatRecent.xml"), "count(/root/recent/item)"), "0");

    // The next start reads the current format back, bound.
    auto again = makeManager(true);
    ASSERT_NE(again->currentFormat(), nullptr);
    // A current format read from file has names only; the non-null source shows that the manager
    // bound it to the tree while starting.
    EXPECT_NE(again->currentFormat()->sourceChunk(), nullptr);
    EXPECT_EQ(again->getFormatInfo().strMediaType, "MP4");
}

TEST_F(FormatManager, ProbeProgramWritesBothCurrentFormats)
{
    ZV_REQUIRE_PROGRAM("xmllint");
    // Runs the managers in a process of their own, where they are children of a QObject and are
    // deleted by it, not by a smart pointer. The exit writes have to happen on that path too.
    const zvtest::RunResult r = zvtest::run(zvtest::binDir() + "/formats_probe", {});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // The probe sets its own organization and application names, so its data folder is taken from
    // its output and not from appData().
    const QString data = QString::fromUtf8(r.out).trimmed();
    // Makes sure the child process stayed inside the temporary home before its files are examined.
    ASSERT_TRUE(data.startsWith(homePath())) << data.toStdString();
    const QString video = data + "/format/FormatCurrent.xml";
    const QString audio = data + "/format/AFormatCurrent.xml";
    EXPECT_EQ(zvtest::run("xmllint", {"--noout", video, audio}).exitCode, 0);
    // Joins the three attributes into one string, so a single comparison covers the whole choice.
    EXPECT_EQ(xpath(video, "concat(//format/@categorie,'/',//format/@mediaType,'/',//format/@encoder)"),
              "Video/MP4/Same as source");
    EXPECT_EQ(xpath(audio, "concat(//format/@categorie,'/',//format/@mediaType,'/',//format/@encoder)"),
              "Audio/MP3/Same as source");
}

TEST_F(FormatManager, TreesHoldOnlyTheirKinds)
{
    auto video = makeManager(true);
    auto audio = makeManager(false);
    const QStringList v = formatstest::dumpTree(video->getRootNode());
    const QStringList a = formatstest::dumpTree(audio->getRootNode());
    // An empty dump would pass the loops below without checking a line.
    ASSERT_FALSE(v.isEmpty());
    ASSERT_FALSE(a.isEmpty());
    EXPECT_TRUE(v.contains("Video/MP4/Same as source 0"));
    EXPECT_TRUE(a.contains("Audio/MP3/Same as source 1"));
    // The last character of a dump line is the encoder's editModel: 0 throughout the video tree, 1
    // throughout the audio tree.
    for (const QString& line : v)
        EXPECT_TRUE(line.endsWith(" 0")) << line.toStdString();
    for (const QString& line : a)
        EXPECT_TRUE(line.endsWith(" 1")) << line.toStdString();
    // Conversion-only rows (keep the source's streams) never reach a recording tree.
    EXPECT_FALSE(v.join('\n').contains("Original/"));
    EXPECT_FALSE(a.join('\n').contains("Original/"));
}

TEST_F(FormatManager, CustomFormatsPersistWithTheirUnits)
{
    ZV_REQUIRE_PROGRAM("xmllint");
    {
        auto video = makeManager(true);
        MediaEncoderChunk* source = encoderOf(*video, "Video", "MP4", "H264 720p");
        ASSERT_NE(source, nullptr);
        // Adds two formats under the same name, so the list has to make the names unique. The bit
        // rates 3000 and 3001 tell them apart after the reload.
        for (int i = 0; i < 2; ++i) {
            auto* custom = new QFECostomEncoder();
            custom->setEncoderChunk(source, true);
            custom->setName(source->Name());
            // Starts from the encoder's complete defaults, so the fields not set below keep valid
            // values.
            custom->Default = source->Default;
            custom->Default.VBitRate = 3000 + i;
            custom->Default.FrameRate = 29.97f;
            custom->Default.fps = 30000;
            // The rate is given as a float and as the fraction 30000/1001; the two have to agree,
            // because the file check reads the float and the info check reads the fraction.
            custom->Default.scale = 1001;
            custom->Default.ABitRate = 96;
            // On success the list keeps the object. On failure it stays with the caller, which is
            // why the orphan below is deleted by hand.
            ASSERT_TRUE(video->CostomList()->addChunk(custom));
        }
        // Names a media type that the custom tree does not have, so there is no node to hang it
        // under.
        auto* orphan = new QFECostomEncoder();
        orphan->categorie = "Video";
        orphan->mediaType = "NoSuchType";
        orphan->encoder = "x";
        EXPECT_FALSE(video->CostomList()->addChunk(orphan));
        delete orphan;
    }
    const QString costom = file("FormatCostom.xml");
    EXPECT_EQ(xpath(costom, "count(/root/Custom/item)"), "2");
    EXPECT_EQ(xpath(costom, "string(/root/Custom/item[1]/@name)"), "H264 720p Custom");
    // A format named like its template encoder gets " Custom" appended, and the next one with that
    // name also gets "_1".
    EXPECT_EQ(xpath(costom, "string(/root/Custom/item[2]/@name)"), "H264 720p Custom_1");
    EXPECT_EQ(xpath(costom, "string(/root/Custom/item[1]/Default/FrameRate/@value)"), "29.97");

    auto video = makeManager(true);
    QDQFormatInfo info;
    ASSERT_TRUE(video->getFormatInfo(info, "Custom", "MP4", "H264 720p Custom_1"));
    // Bit rates are stored in thousands and handed out in full: 3001 becomes 3001000, and the
    // audio rate 96 becomes 96000.
    EXPECT_EQ(info.nVideoBitrate, 3001000);
    EXPECT_EQ(info.nAudioBitrate, 96000);
    EXPECT_EQ(info.nFrameRateNum, 30000);
    EXPECT_EQ(info.nFrameRateDen, 1001);
    EXPECT_EQ(info.strFormat, "mp4");
    EXPECT_EQ(info.strCategory, "Custom");
    MediaEncoderChunk copy;
    // getMediaChunk refuses the custom format that getFormatInfo just found, while it fills the
    // copy for the template encoder on the next line.
    EXPECT_FALSE(video->getMediaChunk(copy, "Custom", "MP4", "H264 720p Custom_1"));
    EXPECT_TRUE(video->getMediaChunk(copy, "Video", "MP4", "H264 720p"));
    EXPECT_EQ(copy.Default.width, 1280);

    // A current format naming a custom format binds to it.
    ASSERT_TRUE(video->setCurrentFormat("Custom", "MP4", "H264 720p Custom"));
    // The name without "_1" is the first of the two, with a stored rate of 3000.
    EXPECT_EQ(video->getFormatInfo().nVideoBitrate, 3000000);
}

TEST_F(FormatManager, AutomaticChoicesFallBackToTheEncoderDefaults)
{
    auto video = makeManager(true);
    MediaEncoderChunk* encoder = encoderOf(*video, "Video", "MP4", "H264 720p");
    ASSERT_NE(encoder, nullptr);
    // The test makes sense only for an encoder that permits an automatic resolution, so that is
    // checked first.
    ASSERT_TRUE(encoder->formatAuto & AutoResolution);
    QFECustomDefInfo* mine = encoder->customDefInfo();
    // Registers the record with the list, which keeps the pointer; the test goes on changing the
    // record through it.
    video->CostomList()->addCustomDefInfo(mine);
    mine->width = 0;
    mine->UseAutoFlags = AutoResolution;
    QDQFormatInfo info;
    ASSERT_TRUE(video->getFormatInfo(info, "Video", "MP4", "H264 720p"));
    // The stored width is 0, but the flag marks the resolution as automatic, so the encoder's own
    // 1280x720 is used.
    EXPECT_EQ(info.nWidth, 1280);
    EXPECT_EQ(info.nHeight, 720);
    EXPECT_EQ(info.nAutoFlags, int(AutoResolution));
    // The lookup reads the record anew each time, so the change works without registering it
    // again. With the flag cleared, the stored 0 counts as the user's value and is passed on as it
    // is.
    mine->UseAutoFlags = 0;
    ASSERT_TRUE(video->getFormatInfo(info, "Video", "MP4", "H264 720p"));
    EXPECT_EQ(info.nWidth, 0);
    EXPECT_EQ(info.nAutoFlags, 0);
    // Fields the test left alone keep the encoder's values: 5000 in thousands gives 5000000.
    EXPECT_EQ(info.nVideoBitrate, 5000000);
}

TEST_F(FormatManager, CurrentFormatSetters)
{
    auto video = makeManager(true);
    video->setInitCurrentFormat("Video", "NoSuchType", "x");
    ASSERT_NE(video->currentFormat(), nullptr);
    // The initial setter accepts names that match nothing and leaves the format unbound, while
    // setCurrentFormat with three names refuses them. Code using currentFormat() therefore has to
    // allow for a null source.
    EXPECT_EQ(video->currentFormat()->sourceChunk(), nullptr);
    EXPECT_EQ(video->getFormatInfo(), QDQFormatInfo());
    video->setInitCurrentFormat("Video", "MP4", "Same as source"); // a current one exists: nothing
    EXPECT_EQ(video->currentFormat()->mediaType, "NoSuchType");

    EXPECT_FALSE(video->setCurrentFormat("Video", "MP4", "no such encoder"));
    // A refused change leaves the previous choice in place, even though that one was unbound.
    EXPECT_EQ(video->currentFormat()->mediaType, "NoSuchType");
    EXPECT_TRUE(video->setCurrentFormat("Video", "MKV", "H264 1080p"));
    EXPECT_EQ(video->getFormatInfo().strFormat, "mkv");
    EXPECT_EQ(video->getFormatInfo().nWidth, 1920);

    QFEFormatChunk* held = video->currentFormat();
    QFEFormatChunk other;
    other.setEncoderChunk(encoderOf(*video, "Video", "MOV", "H264 1080p"));
    video->setCurrentFormat(other);
    // Setting from another chunk copies into the existing object, so pointers held by callers stay
    // valid and see the new choice.
    EXPECT_EQ(video->currentFormat(), held);
    EXPECT_EQ(video->getFormatInfo().strFormat, "mov");

    QDQFormatInfo untouched;
    untouched.nWidth = 77;
    EXPECT_FALSE(video->getFormatInfo(untouched, "Video", "MP4", "nothing"));
    // On failure the output argument is not touched, not even reset, so the caller has to check
    // the return value.
    EXPECT_EQ(untouched.nWidth, 77);

    video->releaseCurFormat();
    EXPECT_EQ(video->currentFormat(), nullptr);
    video->setCurrentFormat(other); // without a current format nothing happens
    EXPECT_EQ(video->currentFormat(), nullptr);
}

TEST_F(FormatManager, FiltersOnATreeAlreadyRead)
{
    // Unfiltered, so the filter below has something to hide.
    const QString dir = appData() + "/format/";
    // The folder holds no such files yet, and the plain names keep this manager away from the ones
    // the front end uses.
    QZVFormatManager all(nullptr, QZVFormatManager::FormatFilters(0x2), formatstest::shippedTemplate(),
                         dir + "c.xml", dir + "r.xml", dir + "cur.xml");
    QFEBaseChunk* audioCategory = all.getRootNode()->getChildByName("Audio");
    ASSERT_NE(audioCategory, nullptr);
    EXPECT_TRUE(audioCategory->getShow());
    all.setFormatFilter(QZVFormatManager::FormatFilters(0x18));
    // Changing the filter on a loaded tree hides nodes and removes none, so the pointers taken
    // before remain usable. The category is hidden along with its media types.
    EXPECT_FALSE(audioCategory->getShow());
    EXPECT_FALSE(audioCategory->GetChildByIndex(0)->getShow());
    EXPECT_TRUE(all.getRootNode()->getChildByName("Video")->getShow());
    auto* original = all.getRootNode()->getChildByName("Original");
    ASSERT_NE(original, nullptr);
    EXPECT_TRUE(original->GetChildByIndex(0)->getShow()); // a source-file type stays shown

    // Shown again by hand, so that a filter run would be noticed: it would hide the category once
    // more.
    audioCategory->setShow(true);
    all.setFormatFilter(QZVFormatManager::FormatFilters(0x18)); // same flags: nothing happens
    EXPECT_TRUE(audioCategory->getShow());

    // Source-file types have a switch of their own, which works without a change of the filter
    // flags and can be turned back.
    all.setUseSourceFile(false);
    EXPECT_FALSE(original->GetChildByIndex(0)->getShow());
    all.setUseSourceFile(true);
    EXPECT_TRUE(original->GetChildByIndex(0)->getShow());
}

TEST_F(FormatManager, WholeTemplateRoundTrip)
{
    ZV_REQUIRE_PROGRAM("xmllint");
    const QString dir = appData() + "/format/";
    const QString written = homePath() + "/FormatConfig.xml";
    QStringList before;
    // The list sizes are kept beside the tree dump, because the dump shows encoder names but not
    // the value lists behind them.
    std::vector<size_t> counts;
    {
        QZVFormatManager all(nullptr, QZVFormatManager::FormatFilters(0x2), formatstest::shippedTemplate(),
                             dir + "c.xml", dir + "r.xml", dir + "cur.xml");
        before = formatstest::dumpTree(all.getRootNode());
        // The lists are numbered from 1 to 8, so list i is found at index i - 1 of the vector
        // later on.
        for (int i = 1; i <= 8; ++i)
            counts.push_back(all.FormatList()->getFormatList(FormatList(i))->size());
        // Saves to a separate file, so the shipped template stays as it is.
        all.saveDate(written);
    }
    // Guards the comparison below: two empty trees would be equal as well.
    ASSERT_GT(before.size(), 50);
    EXPECT_EQ(zvtest::run("xmllint", {"--noout", written}).exitCode, 0);
    EXPECT_EQ(xpath(written, "count(//FrameRateList/FrameRate[@name='FR_Common']/item[@value='29.97'])"), "1");

    QZVFormatManager again(nullptr, QZVFormatManager::FormatFilters(0x2), written, dir + "c.xml", dir + "r.xml",
                           dir + "cur.xml");
    // Compares text and order, so an encoder that was lost, moved or changed in kind would show
    // up.
    EXPECT_EQ(formatstest::dumpTree(again.getRootNode()), before);
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(again.FormatList()->getFormatList(FormatList(i))->size(), counts[size_t(i - 1)]) << i;
}

TEST_F(FormatManager, TemplateOffersOnlyWritableCodecsAndContainers)
{
    const QString dir = appData() + "/format/";
    QZVFormatManager all(nullptr, QZVFormatManager::FormatFilters(0x2), formatstest::shippedTemplate(),
                         dir + "c.xml", dir + "r.xml", dir + "cur.xml");
    QFormatAnalysisManager tables;
    const QStringList notWritable = {"WMV3", "VC-1", "WMA3", "AMRN", "AMRW", "APE "};
    auto checkKey = [&](const QString& key, const QString& where) {
        // An empty key means that no codec is named, which is allowed, as for the video codec of
        // an audio format.
        if (key.isEmpty())
            return;
        // A result of 0 means the table has no codec for the key, so a recording with it could not
        // be encoded. The place is printed because one key occurs in many encoders.
        EXPECT_NE(tables.getCodecIDForEncodeKey(key), 0) << where.toStdString() << " [" << key.toStdString() << "]";
        EXPECT_FALSE(notWritable.contains(key)) << where.toStdString();
    };
    QFEBaseChunk* root = all.getRootNode();
    int encoders = 0;
    QSet<QString> containers;
    for (int c = 0; c < root->GetChildCount(); ++c) {
        QFEBaseChunk* category = root->GetChildByIndex(c);
        for (int m = 0; m < category->GetChildCount(); ++m) {
            auto* media = dynamic_cast<QMediaTypeChunk*>(category->GetChildByIndex(m));
            ASSERT_NE(media, nullptr);
            for (int e = 0; e < media->GetChildCount(); ++e) {
                auto* encoder = dynamic_cast<MediaEncoderChunk*>(media->GetChildByIndex(e));
                ASSERT_NE(encoder, nullptr);
                ++encoders;
                const QString where = category->Name() + "/" + media->Name() + "/" + encoder->Name();
                checkKey(encoder->Default.VCode.Name(), where);
                checkKey(encoder->Default.ACode.Name(), where);
                // Audio codecs occur at two levels, inside each video codec and directly under the
                // encoder, so both lists are walked.
                for (const VideoCodecInfo& v : encoder->VCode) {
                    checkKey(v.codec->Name(), where);
                    for (const AudioCodecInfo& a : v.ACode)
                        checkKey(a.codec->Name(), where);
                }
                for (const AudioCodecInfo& a : encoder->ACode)
                    checkKey(a.codec->Name(), where);
                QFEFormatChunk chosen;
                // Goes through the same conversion that turns a chosen format into settings, so
                // the container name is checked in the form that callers receive.
                chosen.setEncoderChunk(encoder);
                const QDQFormatInfo info = QZVFormatManager::formatChunkToFormatInfo(chosen);
                // Media types that follow the source are left out of the container checks, but
                // their codec keys have been checked by now.
                if (media->sourceFile)
                    continue;
                // Translates the template's format name into a container name; an empty result
                // means the name is unknown to the table.
                const QString container = tables.getFileFormatForName(info.strFormat);
                EXPECT_FALSE(info.strSuffix.isEmpty()) << where.toStdString();
                EXPECT_FALSE(container.isEmpty()) << where.toStdString();
                EXPECT_NE(container, "ape");
                EXPECT_NE(container, "amr");
                containers.insert(container);
            }
        }
    }
    // Without this, a template that loaded as an empty tree would pass, since the loops would
    // check nothing.
    EXPECT_GT(encoders, 50);

    // Every container is a muxer of the installed FFmpeg.
    if (!zvtest::haveProgram("ffmpeg"))
        return;
    const zvtest::RunResult muxers = zvtest::run("ffmpeg", {"-hide_banner", "-muxers"});
    ASSERT_EQ(muxers.exitCode, 0);
    QSet<QString> known;
    for (const QString& line : QString::fromUtf8(muxers.out).split('\n')) {
        const QStringList parts = line.simplified().split(' ');
        // A muxer line such as "E mp4 MP4 (MPEG-4 Part 14)" splits into the flag, the name and the
        // description. One entry may list several names joined by commas, as in
        // "stream_segment,ssegment", and each of them counts as known.
        if (parts.size() >= 2 && parts[0].contains('E'))
            for (const QString& name : parts[1].split(','))
                known.insert(name);
    }
    // The set holds each container once, so a name used by many encoders gives one failure
    // message, not dozens.
    for (const QString& container : containers)
        EXPECT_TRUE(known.contains(container)) << container.toStdString();
}
