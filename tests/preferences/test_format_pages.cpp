// The Video and Audio format pages over the shipped format tree, with the
// video and audio format managers built as the recording front end builds
// them, usage events held in a halted sender queue, and the application log.
#include "AnalyticsTestUtil.h"
#include "KXLogFile.h"
#include "QAudioFormatSettingWgt.h"
#include "QFormatSetWgt.h"
#include "QFormatType.h"
#include "QFormatWidget.h"
#include "QGASender.h"
#include "QProjectConfig.h"
#include "QVideoFormatSettingWgt.h"
#include "QZVBaseButton.h"
#include "QZVFormatManager.h"
#include "QZVGAManager.h"
#include "QZVListView.h"
#include "QZVSDComboBox.h"
#include "ZvTestSupport.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using namespace MEDIA_FORMAT;

namespace {

// A test calls makeManagers() first and builds its pages as locals, so they are gone before
// TearDown() drops the managers whose raw pointers they were given. The usage queue and the log
// directory are set up anew for each test, so counts of events and log lines are not carried over
// from the test before.
class FormatPages : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        // The base goes first, because the data path on the next line is asked for after the
        // temporary home is in place.
        TempHomeTest::SetUp();
        data = QZVProjectPath::getAppDataPath(QString(), QString()) + "/format/";
        KXLogEnable(true);
        // logLines() reads this same file back. The UTF-8 buffer is a temporary that lives until
        // the end of the statement, so the pointer is valid for the call itself and no longer.
        KXLogInit(logDir.path().toUtf8().constData(), "log.txt");
        // Events are queued for a sender that never runs, so the test sees them.
        QZVGAManager* ga = QZVGAManager::GAManager();
        ga->initGAConfig("device-1+1", "Zenvora Screen Recorder", "", "");
        // destroy() stops the thread but leaves the object usable: usageEvents() still reads its
        // queue, and TearDown() deletes it.
        ga->gaThread()->destroy();
        ga->loadGAConfigureFile(QZVProjectPath::getResourcePath() + "/GAConfigure.dat");
    }
    void TearDown() override
    {
        // The managers write their files when they are destroyed, so they go while the temporary
        // home still exists, ahead of the base TearDown().
        video.reset();
        audio.reset();
        QGASender::ReleaseGASender();
        // The thread is reached through the usage manager, so it has to be fetched and deleted
        // before that manager is released. Here destroy() runs a second time, after the call in
        // SetUp().
        if (QZVGAThread* t = QZVGAManager::GAManager()->gaThread()) {
            t->destroy();
            delete t;
        }
        QZVGAManager::releaseGAManager();
        KXLogClose();
        KXLogEnable(false);
        TempHomeTest::TearDown();
    }
    // With `initial` the managers start on the front end's initial formats.
    void makeManagers(bool initial)
    {
        // Both managers read the same template but are given separate custom, recent and current
        // files, the audio ones with a leading "A", so neither overwrites what the other saves.
        const QString templ = QZVProjectPath::getResourcePath() + "/config/FormatConfig.xml";
        video = std::make_unique<QZVFormatManager>(nullptr, QZVFormatManager::FormatFilters(0x18), templ,
                                                   data + "FormatCostom.xml", data + "FormatRecent.xml",
                                                   data + "FormatCurrent.xml");
        audio = std::make_unique<QZVFormatManager>(nullptr, QZVFormatManager::FormatFilters(0x14), templ,
                                                   data + "AFormatCostom.xml", data + "AFormatRecent.xml",
                                                   data + "AFormatCurrent.xml");
        // Without this step currentFormat() stays null, which the tests of a missing choice rely
        // on.
        if (initial) {
            video->setInitCurrentFormat("Video", "MP4", "Same as source");
            audio->setInitCurrentFormat("Audio", "MP3", "Same as source");
        }
    }
    // Ids come in queue order. The fixture clears nothing between steps, so a test compares with
    // whatever has been pending since SetUp().
    QList<int> usageEvents() const
    {
        QList<int> ids;
        for (const QZVGAInfo& info : QZVGAManager::GAManager()->gaThread()->pendingEvents())
            ids << info.id;
        return ids;
    }
    // Reads the file from disk on each call, so a test can count lines before and after a step and
    // compare the two.
    QStringList logLines() const
    {
        return zvtest::readLines(logDir.path() + "/log.txt");
    }
    // Selects the tile with that name in a format list, as a click does.
    static bool selectTile(QFormatWidget* list, const QString& name)
    {
        QAbstractItemModel* model = list->listView()->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex index = model->index(r, 0);
            if (model->data(index, Qt::DisplayRole).toString() == name) {
                // Setting the current index does not make a Qt view emit its click signal, so the
                // click handler is called by hand after it. The order matters to a handler that
                // reads the list's current node. The first exact match wins; without a match
                // nothing is touched and the result is false.
                list->listView()->setCurrentIndex(index);
                list->OnClickListItem(index);
                return true;
            }
        }
        return false;
    }
    static void pickPreset(QZVSDComboBox* combo, int index)
    {
        // setCurrentIndex() does not emit activated(), which Qt keeps for a user's choice, so it
        // is emitted here. The index is set first, so that a slot reading the combo sees the new
        // entry.
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

    // Ends with a slash, so file names are appended directly.
    QString data;
    QTemporaryDir logDir;
    // Null until makeManagers() runs; tests may reset it early to have the files written.
    std::unique_ptr<QZVFormatManager> video;
    std::unique_ptr<QZVFormatManager> audio;
};

} // namespace

TEST_F(FormatPages, VideoSmallSizeSendsItsEventAndIsSavedAsTheEncodersModel)
{
    makeManagers(true);
    // A null root would mean that the template did not load, and the page expectations below would
    // then say nothing useful.
    ASSERT_NE(nullptr, video->getRootNode());
    {
        // The inner scope ends this page before the next one is built and before the manager is
        // reset.
        QVideoFormatSettingWgt page(video.get());
        EXPECT_EQ("Video", page.GetTagName());
        EXPECT_EQ("Video", page.categoryBar()->GetCheckType());
        EXPECT_EQ("MP4", page.formatList()->GetCurrentNodeName());
        EXPECT_EQ(0, page.m_cmbPreset->currentIndex()); // no record yet: the panel's initial model
        QSignalSpy presets(&page, &QVideoFormatSettingWgt::sigCurrentPresetMode);

        // Row and model numbers differ: row 0 is SetModel0, row 1 is SetModel2 and row 2 is the
        // customized state. Picking row 1 must therefore give 2 in the panel, in the signal and in
        // the file.
        pickPreset(page.m_cmbPreset, 1);
        EXPECT_EQ(QList<int>{ 30 }, usageEvents());
        EXPECT_EQ(SetModel2, page.formatPanel()->GetCurrentPresetModel());
        page.SaveSetting();
        // The spy was there before the pick, so a count of one covers the pick and the save
        // together.
        ASSERT_EQ(1, presets.count());
        EXPECT_EQ(2, presets.at(0).at(0).toInt());
        ASSERT_NE(nullptr, video->currentFormat());
        EXPECT_EQ("MP4", video->currentFormat()->mediaType);
    }
    // A new page remembers the encoder's preset.
    {
        QVideoFormatSettingWgt page(video.get());
        // The manager's files are not written yet, so the preset comes from the record it holds in
        // memory.
        EXPECT_EQ(1, page.m_cmbPreset->currentIndex());
    }
    video.reset(); // the manager writes its files
    ZV_REQUIRE_PROGRAM("xmllint");
    // XPath's string() gives empty text when no node matches, so a missing record fails the
    // comparison with "2" instead of passing unnoticed. Trimming removes the line end that xmllint
    // prints.
    const zvtest::RunResult r = zvtest::run(
        "xmllint", { "--xpath",
                     "string(//CustomDefInfos/item[@categorie='Video' and @mediaType='MP4' and "
                     "@encoder='Same as source']/Default/SetModel/@value)",
                     data + "FormatCostom.xml" });
    EXPECT_EQ("2", QString::fromUtf8(r.out).trimmed()) << r.err.toStdString();
}

TEST_F(FormatPages, VideoChoicesMoveTheComboAndTheWorkingFormat)
{
    makeManagers(true);
    QVideoFormatSettingWgt page(video.get());
    // A format without a "sourceFile" encoder gives its first one; the panel's
    // edits turn the combo to "Customized" without an event.
    page.categoryBar()->setCheckType("Video");
    ASSERT_TRUE(selectTile(page.formatList(), "AVI"));
    EXPECT_EQ("AVI", page.workingFormat().mediaType);
    EXPECT_FALSE(page.workingFormat().encoder.isEmpty());
    page.OnFormatSetChanged();
    EXPECT_EQ(2, page.m_cmbPreset->currentIndex());
    // A "Device" entry is its own encoder.
    page.categoryBar()->setCheckType("Device");
    // Makes sure that index (0, 0) exists before its name is read and clicked.
    ASSERT_GT(page.formatList()->listView()->model()->rowCount(), 0);
    const QModelIndex first = page.formatList()->listView()->model()->index(0, 0);
    const QString device = first.data().toString();
    page.formatList()->OnClickListItem(first);
    EXPECT_EQ(device, page.workingFormat().encoder);
    EXPECT_EQ("Device", page.workingFormat().categorie);
    // Changing category, clicking tiles and editing the panel must all have stayed silent up to
    // here, which also gives the button test below an empty queue to start from.
    EXPECT_TRUE(usageEvents().isEmpty());

    // The Setting button toggles the panel.
    EXPECT_TRUE(page.formatPanel()->isHidden());
    page.m_btnSetting->click();
    EXPECT_FALSE(page.formatPanel()->isHidden());
    page.m_btnSetting->click();
    EXPECT_TRUE(page.formatPanel()->isHidden());
    // One event for each click, whether it opens or closes the panel.
    EXPECT_EQ(QList<int>({ 32, 32 }), usageEvents());
}

TEST_F(FormatPages, VideoResetWithoutChoiceGivesMp4SameAsSourceHighQuality)
{
    // Starts without a current format, so neither a category nor a tile is selected and
    // ResetDefault() has to supply all three names itself.
    makeManagers(false);
    QVideoFormatSettingWgt page(video.get());
    EXPECT_EQ(QString(), page.categoryBar()->GetCheckType());
    EXPECT_EQ(QString(), page.formatList()->GetCurrentNodeName());
    // Moved off row 0 so that the reset to it can be seen.
    page.m_cmbPreset->setCurrentIndex(2);
    page.ResetDefault();
    EXPECT_EQ("Video", page.workingFormat().categorie);
    EXPECT_EQ("MP4", page.workingFormat().mediaType);
    EXPECT_EQ("Same as source", page.workingFormat().encoder);
    EXPECT_EQ(0, page.m_cmbPreset->currentIndex());
    EXPECT_EQ(SetModel0, page.formatPanel()->GetCurrentPresetModel());
    EXPECT_EQ(nullptr, video->currentFormat()); // only OK stores it
}

TEST_F(FormatPages, CustomCurrentFormatUnderNoCategoryChecksVideo)
{
    makeManagers(true);
    QFEFormatChunk* current = video->currentFormat();
    ASSERT_NE(nullptr, current);
    // A custom encoder on the stack that the current format will point to. It is declared before
    // the page and so outlives it.
    QFECostomEncoder mine;
    mine.setName("Mine");
    mine.categorie = "Custom";
    mine.mediaType = "Nowhere";
    mine.encoder = "Mine";
    current->categorie = "Custom";
    current->mediaType = "Nowhere";
    current->encoder = "Mine";
    current->setSourceChunk(&mine);
    QVideoFormatSettingWgt page(video.get());
    EXPECT_EQ("Video", page.categoryBar()->GetCheckType());
    // The format belongs to the manager, which lives until TearDown(). The link is cut here
    // because the encoder it points to dies with the test body.
    current->setSourceChunk(nullptr);
}

TEST_F(FormatPages, AudioResetLooksForMp3AndRefusesFormatsOutsideAudio)
{
    makeManagers(true);
    QAudioFormatSettingWgt page(audio.get());
    EXPECT_EQ("Audio", page.GetTagName());
    EXPECT_FALSE(page.formatPanel()->videoButton()->isVisible());

    // Nothing selected: "MP3".
    page.formatList()->listView()->setCurrentIndex(QModelIndex());
    page.m_cmbPreset->setCurrentIndex(2);
    page.ResetDefault();
    EXPECT_EQ("MP3", page.workingFormat().mediaType);
    EXPECT_EQ("Same as source", page.workingFormat().encoder);
    EXPECT_EQ(0, page.m_cmbPreset->currentIndex());

    // A selection the "Audio" category lacks: one error line, nothing changes.
    QFEBaseChunk* videoCategory = audio->getRootNode()->getChildByName("Video");
    // The audio manager's filtered tree may have no "Video" category, or an empty one. The video
    // manager's tree then lends its node, which stays valid because that manager outlives the
    // page.
    if (!videoCategory || videoCategory->GetChildCount() == 0)
        videoCategory = video->getRootNode()->getChildByName("Video");
    ASSERT_NE(nullptr, videoCategory);
    // Feeds the node straight to the list, past the category bar, to get a selection that the bar
    // would not offer under "Audio".
    page.formatList()->parentNodeChange(videoCategory);
    ASSERT_TRUE(selectTile(page.formatList(), "MKV") || selectTile(page.formatList(), "MP4"));
    const QString chosen = page.formatList()->GetCurrentNodeName();
    // A copy, so the comparison after the refused reset does not look at the page's own object
    // twice.
    const QFEFormatChunk before = page.workingFormat();
    page.m_cmbPreset->setCurrentIndex(1);
    // Compared as a difference, because the log may already hold such a line. The combo stands on
    // row 1 for the same purpose: an accepted reset would move it to 0.
    const int errorsBefore = logLines().filter("[UI] Error: Default maintype node is null.").size();
    page.ResetDefault();
    EXPECT_EQ(errorsBefore + 1, logLines().filter("[UI] Error: Default maintype node is null.").size());
    EXPECT_EQ(1, page.m_cmbPreset->currentIndex());
    EXPECT_EQ(chosen, page.formatList()->GetCurrentNodeName());
    EXPECT_EQ(before.mediaType, page.workingFormat().mediaType);

    // A preset choice sends nothing; OK stores the working format.
    pickPreset(page.m_cmbPreset, 1);
    EXPECT_EQ(SetModel2, page.formatPanel()->GetCurrentPresetModel());
    EXPECT_TRUE(usageEvents().isEmpty());
    page.SaveSetting();
    // The refused reset does not block saving: the chosen format is what gets stored.
    EXPECT_EQ(before.mediaType, audio->currentFormat()->mediaType);
}

TEST_F(FormatPages, OkWithoutEncoderLinkKeepsTheManagerAndLogsAnError)
{
    makeManagers(false);
    const size_t customBefore = video->CostomList() ? video->CostomList()->customDefInfos().size() : 0;
    QVideoFormatSettingWgt videoPage(video.get());
    QAudioFormatSettingWgt audioPage(audio.get());
    QSignalSpy presets(&videoPage, &QVideoFormatSettingWgt::sigCurrentPresetMode);
    videoPage.SaveSetting();
    audioPage.SaveSetting();
    EXPECT_EQ(nullptr, video->currentFormat());
    EXPECT_EQ(nullptr, audio->currentFormat());
    if (video->CostomList())
        EXPECT_EQ(customBefore, video->CostomList()->customDefInfos().size());
    // The preset signal is sent even though the save stored no format.
    EXPECT_EQ(1, presets.count());
    const QStringList errors = logLines().filter("[UI] Error: ");
    // One line from each page. The filter takes every UI error, so an unexpected extra one fails
    // the test too.
    EXPECT_EQ(2, errors.size()) << errors.join("\n").toStdString();
}

// The same choice with a running sender reaches a collector on this machine.
TEST(FormatPagesCollector, SmallSizePostsItsUsageEvent)
{
    // Declared first, so it is in place before the paths are asked for and is destroyed last.
    zvtest::TempHome home;
    antest::LocalServer server;
    AN_REQUIRE_SERVER(server);
    QZVGASettings ga;
    ga.endpoint = server.base();
    ga.measurementId = "G-TEST";
    ga.apiSecret = "local";
    ga.enabled = true;
    // The settings go in before the manager is configured, so the sender is aimed at the local
    // server from the start. Unlike the fixture, this test leaves the thread running.
    QZVGAManager::setGASettings(ga);
    QZVGAManager* m = QZVGAManager::GAManager();
    m->initGAConfig("device-1+1", "Zenvora Screen Recorder", "", "");
    m->loadGAConfigureFile(QZVProjectPath::getResourcePath() + "/GAConfigure.dat");
    {
        const QString data = QZVProjectPath::getAppDataPath(QString(), QString()) + "/format/";
        QZVFormatManager manager(nullptr, QZVFormatManager::FormatFilters(0x18),
                                 QZVProjectPath::getResourcePath() + "/config/FormatConfig.xml",
                                 data + "FormatCostom.xml", data + "FormatRecent.xml", data + "FormatCurrent.xml");
        manager.setInitCurrentFormat("Video", "MP4", "Same as source");
        QVideoFormatSettingWgt page(&manager);
        // Done before the wait, in a scope of its own: the request has to arrive although the page
        // and its manager are already gone.
        page.m_cmbPreset->setCurrentIndex(1);
        emit page.m_cmbPreset->activated(1);
    }
    EXPECT_TRUE(server.waitForRequests(1, 20000));
    const QList<antest::SeenRequest> seen = server.requests();
    // Guards the access to seen[0] and rejects a second request for a single choice.
    ASSERT_EQ(1, seen.size());
    EXPECT_TRUE(QString::fromUtf8(seen[0].body).contains(R"("params":{"VideoSmallSize":"-"})"))
        << seen[0].body.toStdString();
    QGASender::ReleaseGASender();
    if (QZVGAThread* t = m->gaThread()) {
        t->destroy();
        delete t;
    }
    QZVGAManager::releaseGAManager();
    // The settings are set through a static call and would otherwise stay in force for later tests
    // in the same process.
    QZVGAManager::setGASettings(QZVGASettings());
}
