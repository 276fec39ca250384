// The Mouse page over a settings object installed for the test: the shipped
// click sounds, adding sounds through the file chooser, saving, playing, and
// the highlight picture icons.
#include "KxTestMedia.h"
#include "QColorButton.h"
#include "QCursorPreviewWidget.h"
#include "QCursorSelectDlg.h"
#include "QMouseSettingWgt.h"
#include "QProjectConfig.h"
#include "QProjectSetting.h"
#include "QZVBaseButton.h"
#include "QZVBaseSlider.h"
#include "QZVCheckBox.h"
#include "QZVProjectSetting.h"
#include "QZVRadioButton.h"
#include "ZvCursorImages.h"
#include "ZvPrefsModal.h"
#include "ZvTestSupport.h"

#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QJsonArray>
#include <QLineEdit>

#include <memory>

namespace {

// Runs each test in a temporary home with a fresh settings object installed in the shared project
// settings. A page takes its values from that object when it is built and writes them back in
// SaveSetting(). Tests therefore prepare q_mouse before they create a page.
class MousePage : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        settings = new QProjectSetting();
        settings->loadAppPath();
        QZVProjectSetting::projectInstance()->setProDataConfig(settings);
        // The mouse record starts from its defaults, so a test states only the values it changes.
        settings->q_mouse.Reset();
    }
    void TearDown() override
    {
        // Removes the modal runner and the installed settings, which are global and would
        // otherwise reach into the next test.
        ZvPrefsModal::setRunner(nullptr);
        QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);
        TempHomeTest::TearDown();
    }
    // The next file chooser the page opens picks `file` (is cancelled when empty).
    void answerChooserWith(const QString& file)
    {
        // The answer has to be arranged before the page opens its chooser, because the opening
        // call does not return until the chooser is closed.
        zvtest::answerNextModal<QFileDialog>([this, file](QFileDialog* chooser) {
            ++choosersOpened;
            if (file.isEmpty()) {
                chooser->reject();
                return;
            }
            chooser->selectFile(file);
            // A shown chooser whose name field has the focus keeps its text on selectFile().
            if (auto* name = chooser->findChild<QLineEdit*>("fileNameEdit"))
                name->setText(QFileInfo(file).fileName());
            // done() is protected in QFileDialog but public in QDialog, so the call goes through
            // the base class and still reaches the virtual override.
            static_cast<QDialog*>(chooser)->done(QDialog::Accepted);
        });
    }
    // Chooses "Add Sound..." on one side as the user does.
    static void chooseAddSound(QMouseSettingWgt& page, bool left)
    {
        QSoundComboBox* combo = page.soundCombo(left);
        // "Add Sound..." is the last item however many sounds are listed, so its row is worked out
        // from the count.
        const int add = combo->count() - 1;
        combo->setCurrentIndex(add);
        emit combo->activated(add);
    }
    QString copyInto(const QString& source, const QString& folder, const QString& name)
    {
        QDir().mkpath(folder);
        const QString target = folder + "/" + name;
        // QFile::copy() does not replace an existing target, so each name can be used once per
        // folder.
        QFile::copy(source, target);
        return target;
    }

    QProjectSetting* settings = nullptr;
    int choosersOpened = 0;
};

// One second is long enough for a test to see the sound playing and short enough to wait for its
// end.
QString mouseSineMp3()
{
    return kxtest::media("mouse_sine_1s.mp3", { "-f", "lavfi", "-i", "sine=frequency=660:duration=1", "-c:a",
                                                "libmp3lame" });
}

} // namespace

TEST_F(MousePage, ShippedClickSoundsAreShortMp3AudioAndNamedByTheDefaults)
{
    KX_REQUIRE_FFMPEG();
    for (bool left : { true, false }) {
        const QString file = QMouseSettingWgt::builtInSound(left);
        const QJsonObject probe = kxtest::ffprobe(file);
        EXPECT_EQ("mp3", probe["format"].toObject()["format_name"].toString()) << file.toStdString();
        // ffprobe reports the duration as a JSON string, so it is converted by way of toString().
        EXPECT_LT(probe["format"].toObject()["duration"].toString().toDouble(), 0.5);
        const QJsonArray streams = probe["streams"].toArray();
        ASSERT_EQ(1, streams.size());
        EXPECT_EQ("audio", streams[0].toObject()["codec_type"].toString());
        EXPECT_TRUE(QMouseSettingWgt::isClickSoundFile(file));
    }
    QMouseSettingWgt page;
    for (bool left : { true, false }) {
        QSoundComboBox* combo = page.soundCombo(left);
        // With no sounds of the user's own, a list holds the two built-in sounds and "Add
        // Sound...". Both sides offer the same two, and only the selected one differs.
        ASSERT_EQ(3, combo->count());
        EXPECT_EQ("Default1", combo->itemText(0));
        EXPECT_EQ(QMouseSettingWgt::builtInSound(true), combo->itemData(0).toString());
        EXPECT_EQ("Default2", combo->itemText(1));
        EXPECT_EQ(QMouseSettingWgt::builtInSound(false), combo->itemData(1).toString());
        EXPECT_EQ("Add Sound...", combo->itemText(2));
        EXPECT_EQ(left ? 0 : 1, combo->currentIndex()); // the record's defaults
        EXPECT_TRUE(page.deleteButton(left)->isHidden());
        EXPECT_FALSE(combo->isEnabled()); // sound off by default
    }
}

TEST_F(MousePage, AddingSoundsAcceptsPlainAudioAndRefusesTheRestSilently)
{
    KX_REQUIRE_FFMPEG();
    const QString mp3 = copyInto(mouseSineMp3(), homePath() + "/sounds", "tick.mp3");
    // A file with a video stream must be refused even though it also has sound.
    const QString movie = kxtest::media("mouse_movie.mp4", { "-f", "lavfi", "-i", "testsrc=size=160x120:duration=1",
                                                             "-f", "lavfi", "-i", "sine=duration=1", "-shortest" });
    // This one holds nothing but audio. What sets it apart is the brand written into the
    // container, which has to be four characters long, hence the blank.
    const QString book = kxtest::media("mouse_book.m4a", { "-f", "lavfi", "-i", "sine=duration=1", "-c:a", "aac",
                                                           "-brand", "aax " });
    // The name ends in .mp3 but the content is plain text, so the refusal has to come from looking
    // into the file.
    const QString text = homePath() + "/notes.mp3";
    ASSERT_TRUE(zvtest::writeFile(text, "not a sound\n"));
    // A sound that would pass on its own lies in a folder with "||" in its name. The stored lists
    // are joined with "||", so such a path would fall apart into two entries when read back.
    const QString piped = copyInto(mouseSineMp3(), homePath() + "/a||b", "tick.mp3");
    ASSERT_TRUE(QFile::exists(piped));

    settings->q_mouse.bSoundLeftClick = true;
    QMouseSettingWgt page;
    QSoundComboBox* combo = page.soundCombo(true);

    // Accepted: selected, listed, the chooser's folder remembered.
    answerChooserWith(mp3);
    chooseAddSound(page, true);
    EXPECT_EQ(1, choosersOpened);
    ASSERT_EQ(4, combo->count());
    // Added sounds go between the built-in ones and "Add Sound...", so the first gets row 2 and
    // the count rises from 3 to 4.
    EXPECT_EQ(2, combo->currentIndex());
    EXPECT_EQ("tick.mp3", combo->currentText());
    EXPECT_EQ(mp3, combo->currentData().toString());
    EXPECT_FALSE(page.deleteButton(true)->isHidden());
    EXPECT_EQ(QFileInfo(mp3).absolutePath(), settings->m_strDefaultOpenPath);

    // Refused or cancelled: nothing added, the previous choice stays.
    for (const QString& refused : { movie, book, text, piped, QString() }) {
        answerChooserWith(refused);
        chooseAddSound(page, true);
        EXPECT_EQ(4, combo->count()) << refused.toStdString();
        EXPECT_EQ(2, combo->currentIndex()) << refused.toStdString();
        EXPECT_FALSE(QMouseSettingWgt::isClickSoundFile(refused)) << refused.toStdString();
    }
    // The first entry is the empty part that comes from splitting an empty stored list, and mid(1)
    // skips it.
    EXPECT_EQ(QStringList{ mp3 }, page.soundFiles(true).mid(1));
    // One accepted file and five refused or cancelled ones make six choosers, so each attempt
    // opened exactly one.
    EXPECT_EQ(6, choosersOpened);

    // The same file twice: listed twice, the later one chosen.
    answerChooserWith(mp3);
    chooseAddSound(page, true);
    // Rows 2 and 3 now name the same file. The selection has to go by row, since a search by path
    // would stop at row 2.
    EXPECT_EQ(5, combo->count());
    EXPECT_EQ(3, combo->currentIndex());

    page.SaveSetting();
    const MouseSetting& m = settings->q_mouse;
    // The stored list was empty: split keeps its one empty part, saved back as it was.
    EXPECT_EQ("||" + mp3 + "||" + mp3, m.soundLeftFiles);
    EXPECT_EQ(mp3, m.curSoundLeftFile);
    EXPECT_TRUE(m.bSoundLeftClick);
    EXPECT_EQ(QString(), m.soundRightFiles);
    // The right side was not touched, so its current file is still the built-in sound chosen by
    // default.
    EXPECT_EQ(QMouseSettingWgt::builtInSound(false), m.curSoundRightFile);

    // Deleting the chosen file removes its first entry and falls back to "Default1".
    page.deleteButton(true)->click();
    // One of the two equal entries goes, so the count falls from 5 to 4 while the other copy stays
    // in the list.
    EXPECT_EQ(0, combo->currentIndex());
    EXPECT_EQ(4, combo->count());
}

TEST_F(MousePage, StoredListsAndCurrentFilesChooseTheirItems)
{
    KX_REQUIRE_FFMPEG();
    const QString mp3 = copyInto(mouseSineMp3(), homePath() + "/s", "one.mp3");
    const QString gone = homePath() + "/s/gone.mp3";
    const struct
    {
        QString list;
        QString current;
        int selected;
        int count;
    } cases[] = {
        { mp3 + "||" + gone, mp3, 2, 4 },                        // a vanished file is not offered
        { mp3, gone, 0, 4 },                                     // no match: "Default1"
        { mp3, QMouseSettingWgt::builtInSound(false), 1, 4 },    // "Default2"
        { QString(), QString(), 0, 3 },
    };
    for (const auto& c : cases) {
        settings->q_mouse.soundRightFiles = c.list;
        settings->q_mouse.curSoundRightFile = c.current;
        // The page is built after the record is filled, because the lists are put together from
        // the stored values at that point.
        QMouseSettingWgt page;
        EXPECT_EQ(c.selected, page.soundCombo(false)->currentIndex()) << c.list.toStdString();
        EXPECT_EQ(c.count, page.soundCombo(false)->count()) << c.list.toStdString();
        page.SaveSetting();
        EXPECT_EQ(c.list, settings->q_mouse.soundRightFiles); // kept, vanished files too
    }
}

TEST_F(MousePage, PlayingASoundEndsWithBothPlayButtonsShown)
{
    KX_REQUIRE_FFMPEG();
    ZV_REQUIRE_PULSE();
    const QString mp3 = copyInto(mouseSineMp3(), homePath() + "/p", "play.mp3");
    settings->q_mouse.bSoundLeftClick = true;
    settings->q_mouse.bSoundRightClick = true;
    settings->q_mouse.soundLeftFiles = mp3;
    settings->q_mouse.curSoundLeftFile = mp3;
    QMouseSettingWgt page;
    // The two sides share one loaded sound. Starting the left one while the right one plays has to
    // bring the right play button back and replace what is loaded.
    page.playButton(false)->click(); // the short built-in right sound
    EXPECT_TRUE(page.playButton(false)->isHidden());
    page.playButton(true)->click(); // the left one takes over
    EXPECT_TRUE(page.playButton(true)->isHidden());
    EXPECT_FALSE(page.pauseButton(true)->isHidden());
    EXPECT_FALSE(page.playButton(false)->isHidden());
    EXPECT_EQ(mp3, page.loadedSound());
    // Both sounds are short, so waiting for the play buttons covers the natural end of playback,
    // with no click on pause.
    ZV_WAIT_TRUE(!page.playButton(true)->isHidden() && !page.playButton(false)->isHidden());
    EXPECT_TRUE(page.pauseButton(true)->isHidden());
    EXPECT_TRUE(page.pauseButton(false)->isHidden());
    EXPECT_TRUE(page.loadedSound().isEmpty());

    // Switching a side off while it plays stops it.
    page.playButton(true)->click();
    // This must hold before the box is clicked, or the checks below would pass without anything
    // having played.
    ASSERT_TRUE(page.playButton(true)->isHidden());
    // click() toggles the box as a user would, here from on to off, since the left sound was
    // enabled in the record.
    page.soundCheck(true)->click();
    EXPECT_FALSE(page.playButton(true)->isHidden());
    EXPECT_FALSE(page.soundCombo(true)->isEnabled());
    EXPECT_TRUE(page.loadedSound().isEmpty());
}

TEST_F(MousePage, HighlightIconsCropPicturesFourToSix)
{
    const QString folder = QZVProjectPath::getResourcePath() + "/Cursor/Hightlight/";
    for (int index = 0; index < 7; ++index) {
        // Indexes count from 0 and picture files from 1, so index 4 is picture 5.
        const QImage whole(zvCursorImagePath(folder, index + 1));
        ASSERT_FALSE(whole.isNull()) << index;
        const QImage icon = QMouseSettingWgt::highlightIcon(index);
        // From index 4 on, the icon is the lower right part of the picture: 60 percent of each
        // side, starting at 40 percent. A picture of 100 by 100 would give a 60 by 60 icon taken
        // from (40, 40). Sizes are cut to whole pixels, and the test rounds in the same way.
        if (index >= 4) {
            EXPECT_EQ(QSize(int(0.6 * whole.width()), int(0.6 * whole.height())), icon.size()) << index;
            EXPECT_EQ(whole.copy(int(0.4 * whole.width()), int(0.4 * whole.height()), icon.width(), icon.height()),
                      icon)
                << index;
        } else {
            EXPECT_EQ(whole, icon) << index;
        }
    }
    // The picker's report sets the stored index and the icon; Reset returns to 0.
    settings->q_mouse.nShowIndex = 5;
    QMouseSettingWgt page;
    EXPECT_EQ(QMouseSettingWgt::highlightIcon(5), page.pictureIcon(0));
    // The picker's signal is sent directly, which stands for a choice without opening the picker.
    emit page.picker(0)->emitCurrIndex(2, false);
    EXPECT_EQ(2, page.pictureIndex(0));
    EXPECT_EQ(QMouseSettingWgt::highlightIcon(2), page.pictureIcon(0));
    // Picker 0 belongs to the highlight itself and picker 1 to the left click, as the two stored
    // fields below show.
    emit page.picker(1)->emitCurrIndex(3, false);
    page.SaveSetting();
    EXPECT_EQ(2, settings->q_mouse.nShowIndex);
    EXPECT_EQ(3, settings->q_mouse.nLeftClickIndex);
    page.ResetDefault();
    EXPECT_EQ(0, page.pictureIndex(0));
    EXPECT_EQ(0, page.pictureIndex(1));
}

TEST_F(MousePage, ResetChangesOnlyTheControlsUntilSaved)
{
    // m refers to the live record, while before is a copy taken ahead of the page, so the two can
    // be compared after the reset.
    MouseSetting& m = settings->q_mouse;
    m.bHighlightShow = true;
    m.eHmLeftClick = 1;
    m.bHighlightLeftClick = true;
    m.nSize = 120;
    m.showColor = QColor(1, 2, 3).rgba();
    m.bSoundRightClick = true;
    m.soundRightFiles = "x||y";
    const MouseSetting before = m;
    QMouseSettingWgt page;
    // A stored left-click mode of 1 selects the picture button, which shows that the page was
    // filled from the record and not from defaults.
    EXPECT_TRUE(page.m_radioLImage->isChecked());
    EXPECT_TRUE(page.m_groupShow->isEnabled());
    EXPECT_EQ(120, int(page.m_sliderSize->value()));
    page.ResetDefault();
    // ResetDefault() leaves the record alone, so a user who does not save keeps the old values.
    // SaveSetting() is what carries the defaults over.
    EXPECT_EQ(before.soundRightFiles, m.soundRightFiles);
    EXPECT_EQ(before.nSize, m.nSize);
    EXPECT_FALSE(page.m_groupShow->isEnabled());
    EXPECT_FALSE(page.soundCombo(false)->isEnabled());
    page.SaveSetting();
    EXPECT_EQ(500, m.nSize);
    EXPECT_FALSE(m.bHighlightShow);
    EXPECT_EQ(0, m.eHmLeftClick);
    EXPECT_EQ(QColor(252, 202, 0).rgba(), m.showColor);
    EXPECT_EQ(QString(), m.soundRightFiles);
    EXPECT_FALSE(m.bSoundRightClick);
    // The reset selects the first item on the right side too. This differs from a fresh record,
    // whose right side starts on "Default2".
    EXPECT_EQ(QMouseSettingWgt::builtInSound(true), m.curSoundRightFile); // "Default1"
}

TEST_F(MousePage, ColourButtonsTakeTheChosenColourAndCancelKeepsIt)
{
    QMouseSettingWgt page;
    page.m_chkLClick->setChecked(true); // the row is off by default
    ASSERT_TRUE(page.m_btnLColor->isEnabled());
    // Cancelling comes first, while the button still has its default colour (217, 37, 43). After
    // an accepted choice that value would be gone.
    for (const bool accept : { false, true }) {
        zvtest::answerNextModal<QColorDialog>([accept](QColorDialog* d) {
            // The colour is changed in both rounds, so the cancelled one shows that a colour
            // picked in the dialog is dropped.
            d->setCurrentColor(QColor(10, 20, 30));
            if (accept)
                static_cast<QDialog*>(d)->accept();
            else
                static_cast<QDialog*>(d)->reject();
        });
        page.m_btnLColor->click();
        const QColor expected = accept ? QColor(10, 20, 30) : QColor(217, 37, 43);
        EXPECT_EQ(expected, page.GetBtnColor(page.m_btnLColor)) << accept;
        // The preview has to follow the button at once, before anything is saved.
        EXPECT_EQ(expected, page.m_wgtPreview->colHighLightLClick()) << accept;
    }
    page.SaveSetting();
    // The record gets the colour only from SaveSetting(), stored as a packed rgba value.
    EXPECT_EQ(QColor(10, 20, 30).rgba(), settings->q_mouse.leftClickColor);
}
