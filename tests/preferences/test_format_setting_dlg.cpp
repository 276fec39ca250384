// The format settings panel over a profile list of its own: filling the value
// lists, reloading on a codec change, presets, and the saved default choice
// in VideoDefaultFormatSetting.xml.
#include "QFormatSettingDlg.h"
#include "QPlistRead.h"
#include "QVideoSettingXml.h"
#include "QZVBaseButton.h"
#include "QZVComboBox.h"
#include "ZvTestSupport.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDomDocument>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>

namespace {

// Gives each test its own home folder and a profile reader loaded from the fixture plist. The
// reader is a shared instance, so it is released before loading and again at the end. Otherwise a
// test could go on with profiles that another one had loaded.
class FormatSettingDlg : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        // The temporary home is set up first, so what follows already runs inside it. TearDown()
        // undoes the two steps in reverse order.
        TempHomeTest::SetUp();
        QPlistRead::releasePlistRead();
        reader = QPlistRead::getPlistRead(
            (zvtest::sourceDir() + "/tests/preferences/fixtures/format_dialog_profiles.plist").toStdString());
        ASSERT_TRUE(reader->isLoaded());
    }
    void TearDown() override
    {
        QPlistRead::releasePlistRead();
        TempHomeTest::TearDown();
    }

    FormatAllInfo* profile(const char* category, const char* id)
    {
        return reader->GetFormatInfoForPlist(category, id, "", "", "", "");
    }
    static QStringList texts(const QComboBox* box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    // The list items carry the raw profile value in UserRole beside the text they show, so "H.264
    // / AVC" has the key "H264". Tests compare keys where the stored value matters.
    static QString key(const QComboBox* box) { return box->currentData(Qt::UserRole).toString(); }
    // A user's choice in a list: the row, then the activation the list sends.
    static void choose(QComboBox* box, const QString& text)
    {
        const int row = box->findText(text);
        ASSERT_GE(row, 0) << text.toStdString();
        box->setCurrentIndex(row);
        // QComboBox sends activated() only for a user's action and not for setCurrentIndex(), so
        // it is sent by hand. A failed ASSERT above leaves only this helper, and the calling test
        // goes on.
        emit box->activated(row);
    }
    static QString formatFile() { return QVideoSettingXml::appDataFile("VideoDefaultFormatSetting.xml"); }

    QPlistRead* reader = nullptr;
};

} // namespace

TEST_F(FormatSettingDlg, FillsTheEightListsFromAProfile)
{
    QFormatSettingDlg dlg;
    // The quality list is already filled before a profile is set, unlike the lists that depend on
    // the profile.
    EXPECT_EQ(11, dlg.m_cmbVQuality->count());
    EXPECT_EQ(QString("10 %"), dlg.m_cmbVQuality->itemText(1));
    // A null profile is accepted and leaves the encoder list empty.
    dlg.setFormatInfoToCtrl(nullptr, true);
    EXPECT_EQ(0, dlg.m_cmbVEncoder->count());

    dlg.setFormatInfoToCtrl(profile("Video", "10"), true);
    EXPECT_EQ(QString("Video"), dlg.getCategories());
    EXPECT_EQ(QString("10"), dlg.getFormatId());
    const struct
    {
        QZVComboBox* box;
        QStringList items;
        // The expected current item is not simply the first or the last one. The encoders start on
        // their first item, while the resolution starts on the second, "1280*720", and the bit
        // rates on the highest.
        QString current;
    } lists[] = {
        {dlg.m_cmbVEncoder, {"H.264 / AVC", "MPEG4"}, "H.264 / AVC"},
        {dlg.m_cmbVResolution, {"1920*1080", "1280*720"}, "1280*720"},
        {dlg.m_cmbVFrame, {"24 fps", "30 fps"}, "30 fps"},
        {dlg.m_cmbVBitRate, {"2000 kbps", "5000 kbps", "6000 kbps"}, "6000 kbps"},
        {dlg.m_cmbAEncoder, {"AAC Audio", "MP3 "}, "AAC Audio"},
        {dlg.m_cmbAChannel, {"Auto", "Mono", "Stereo", "5.1 Surround", "4"}, "Stereo"},
        {dlg.m_cmbASample, {"44100 HZ", "48000 HZ"}, "48000 HZ"},
        {dlg.m_cmbABitRate, {"96 kbps", "128 kbps", "192 kbps"}, "192 kbps"},
    };
    for (const auto& l : lists) {
        EXPECT_EQ(l.items, texts(l.box)) << l.box->objectName().toStdString();
        EXPECT_EQ(l.current, l.box->currentText()) << l.box->objectName().toStdString();
    }
    EXPECT_EQ(QString("H264"), key(dlg.m_cmbVEncoder));
    EXPECT_EQ(QString("AAC"), key(dlg.m_cmbAEncoder));
    // The keys keep the order of the shown names. "5.1 Surround" stands for 6 channels, and 4 has
    // no name of its own, so key and text are the same.
    QStringList channelKeys;
    for (int i = 0; i < dlg.m_cmbAChannel->count(); ++i)
        channelKeys << dlg.m_cmbAChannel->itemData(i, Qt::UserRole).toString();
    EXPECT_EQ(QStringList({"0", "1", "2", "6", "4"}), channelKeys);
    // The quality list is off for this profile with concrete values. Profile 11, used in a later
    // test, turns it on.
    EXPECT_FALSE(dlg.m_cmbVQuality->isEnabled());
    EXPECT_FALSE(dlg.m_btnVideo->isHidden());

    // Both "Auto" and "0" give "Auto", and a channel count without a name is returned unchanged.
    const std::pair<const char*, const char*> names[] = {{"Auto", "Auto"}, {"0", "Auto"},       {"1", "Mono"},
                                                          {"2", "Stereo"}, {"6", "5.1 Surround"}, {"4", "4"}};
    for (const auto& n : names)
        EXPECT_EQ(QString(n.second), QFormatSettingDlg::getChannelName(n.first)) << n.first;
}

TEST_F(FormatSettingDlg, AudioOnlyProfileHidesTheVideoPage)
{
    QFormatSettingDlg dlg;
    // A fixed width makes the centred position of the audio button predictable: with the video
    // button gone it sits at (659 - its width) / 2.
    dlg.resize(659, 310);
    dlg.setFormatInfoToCtrl(profile("Sounds", "20"), true);
    // isHidden() is asked because the dialog is never shown here. isVisible() would be false for
    // every control and prove nothing.
    EXPECT_TRUE(dlg.m_btnVideo->isHidden());
    EXPECT_TRUE(dlg.m_cmbVEncoder->isHidden());
    EXPECT_FALSE(dlg.m_cmbAEncoder->isHidden());
    EXPECT_EQ(0, dlg.m_cmbVEncoder->count());
    dlg.resetControlLocation();
    EXPECT_EQ(QPoint((659 - dlg.m_btnAudio->width()) / 2, 20), dlg.m_btnAudio->pos());
    EXPECT_EQ(QPoint(8, 5), dlg.m_btnClose->pos());
}

TEST_F(FormatSettingDlg, CodecChangeReloadsAndPresetsPickBitRates)
{
    QFormatSettingDlg dlg;
    dlg.setFormatInfoToCtrl(profile("Video", "10"), true);
    // The spy is connected after the first fill, so it counts only signals that follow a choice
    // made here.
    QSignalSpy customized(&dlg, &QFormatSettingDlg::emitCustomized);
    choose(dlg.m_cmbVEncoder, "MPEG4");
    // One codec choice sends one signal, although it also refills the other lists.
    EXPECT_EQ(1, customized.count());
    EXPECT_EQ(QString("MPEG4"), key(dlg.m_cmbVEncoder));
    EXPECT_EQ(QStringList({"640*480"}), texts(dlg.m_cmbVResolution));
    EXPECT_EQ(QString("2000 kbps"), dlg.m_cmbVBitRate->currentText());
    // The audio choice is carried over into the reloaded lists, and an audio
    // change keeps the chosen video encoder's lists.
    EXPECT_EQ(QString("Stereo"), dlg.m_cmbAChannel->currentText());
    choose(dlg.m_cmbAChannel, "Mono");
    EXPECT_EQ(QString("MPEG4"), key(dlg.m_cmbVEncoder));
    EXPECT_EQ(QStringList({"640*480"}), texts(dlg.m_cmbVResolution));
    EXPECT_EQ(QStringList({"22050 HZ", "44100 HZ"}), texts(dlg.m_cmbASample));
    EXPECT_EQ(2, customized.count());

    // A bit rate puts quality on "Auto"; a quality puts the bit rate on its first item.
    choose(dlg.m_cmbVQuality, "50 %");
    // After the reload to MPEG4 the lowest rate on offer is 800 kbps, so any quality other than
    // "Auto" is expected to land there.
    EXPECT_EQ(QString("800 kbps"), dlg.m_cmbVBitRate->currentText());
    choose(dlg.m_cmbVBitRate, "1500 kbps");
    EXPECT_EQ(QString("Auto"), dlg.m_cmbVQuality->currentText());

    // Small size and high quality pick opposite ends of the current encoder's bit rates, here 800
    // and 2000 kbps. The 6000 kbps of the H264 list is no longer on offer.
    dlg.setVideoQuality(SmallSize);
    EXPECT_EQ(QString("800 kbps"), dlg.m_cmbVBitRate->currentText());
    dlg.setVideoQuality(HighQuality);
    EXPECT_EQ(QString("2000 kbps"), dlg.m_cmbVBitRate->currentText());

    // The automatic profile: the quality list is on, presets choose every first item.
    dlg.setFormatInfoToCtrl(profile("Video", "11"), true);
    EXPECT_TRUE(dlg.m_cmbVQuality->isEnabled());
    // The quality is moved off its first item beforehand, so the "Auto" expected below can only
    // come from the preset.
    dlg.m_cmbVQuality->setCurrentIndex(4);
    dlg.setVideoQuality(SmallSize);
    for (QComboBox* box : {dlg.m_cmbVEncoder, dlg.m_cmbVResolution, dlg.m_cmbVBitRate, dlg.m_cmbVQuality,
                           dlg.m_cmbAEncoder, dlg.m_cmbAChannel})
        EXPECT_EQ(QString("Auto"), box->currentText()) << box->objectName().toStdString();
}

// Each list has four bits in the selection word, from the video encoder at bit 28 down to the
// audio bit rate at bit 0. SaveCurrValue() combines the rows with what the word already holds, so
// a caller that wants only the current rows has to start from 0.
TEST_F(FormatSettingDlg, SelectionWordKeepsOldBits)
{
    QFormatSettingDlg dlg;
    dlg.setFormatInfoToCtrl(profile("Video", "10"), true);
    // Rows are set without sending activated(), so no reload changes the lists while the eight
    // positions are being put in place.
    dlg.m_cmbVEncoder->setCurrentIndex(1);
    dlg.m_cmbVResolution->setCurrentIndex(0);
    dlg.m_cmbVFrame->setCurrentIndex(1);
    dlg.m_cmbVBitRate->setCurrentIndex(2);
    dlg.m_cmbAEncoder->setCurrentIndex(1);
    dlg.m_cmbAChannel->setCurrentIndex(4);
    dlg.m_cmbASample->setCurrentIndex(0);
    dlg.m_cmbABitRate->setCurrentIndex(1);
    // The audio sample list is on row 0 and its bits are at 4. The 2 already stored there
    // therefore survives, which makes the result 0x10121421.
    int word = 0x2 << 4;
    dlg.SaveCurrValue(word);
    EXPECT_EQ(int((1u << 28) | (1u << 20) | (2u << 16) | (1u << 12) | (4u << 8) | (2u << 4) | 1u), word);
}

TEST_F(FormatSettingDlg, SavedDefaultIsWrittenAndRestored)
{
    {
        QFormatSettingDlg dlg;
        dlg.setFormatInfoToCtrl(profile("Video", "10"), true);
        // The encoder is chosen first because its change refills the other lists. 1500 kbps is not
        // among the H264 rates and exists only after that reload.
        choose(dlg.m_cmbVEncoder, "MPEG4");
        choose(dlg.m_cmbVBitRate, "1500 kbps");
        choose(dlg.m_cmbAChannel, "Mono");
        dlg.OnOkSet();
    }
    ASSERT_TRUE(QFile::exists(formatFile()));
    // The outside check of the file is skipped where xmllint is not installed. The restore below
    // still tests the content.
    if (zvtest::haveProgram("xmllint")) {
        const zvtest::RunResult r = zvtest::run(
            "xmllint",
            {"--xpath", "string(/ROOTITEM/FORMAT_[@Format_ID='10']/Format_Custom/@V_Encoder)", formatFile()});
        EXPECT_EQ(0, r.exitCode);
        EXPECT_EQ(QByteArray("MPEG4"), r.out.trimmed());
    }

    // A fresh panel on the same format brings the saved choice back, not the high bit rate.
    QFormatSettingDlg dlg;
    dlg.setFormatInfoToCtrl(profile("Video", "10"), true);
    // Filling the panel does not apply the saved choice by itself. This is asserted so that the
    // MPEG4 seen below is known to come from setVideoQuality(Customized).
    ASSERT_EQ(QString("H264"), key(dlg.m_cmbVEncoder));
    dlg.setVideoQuality(Customized);
    EXPECT_EQ(Customized, dlg.videoQuality());
    EXPECT_EQ(QString("MPEG4"), key(dlg.m_cmbVEncoder));
    EXPECT_EQ(QString("640*480"), dlg.m_cmbVResolution->currentText());
    EXPECT_EQ(QString("1500 kbps"), dlg.m_cmbVBitRate->currentText());
    EXPECT_EQ(QString("1"), key(dlg.m_cmbAChannel));
    ASSERT_NE(nullptr, dlg.heldQuality());
    EXPECT_EQ(QString("MPEG4"), dlg.heldQuality()->V_Encoder);

    // Another format has no saved choice: quality 1, the high bit rate.
    QFormatSettingDlg other;
    // This is profile 10 again. What leaves it without a saved choice is the removal of the file,
    // done after the fill and before the preset looks for it.
    other.setFormatInfoToCtrl(profile("Video", "10"), true);
    // Starting from the lowest rate, 2000 kbps, makes the 6000 kbps below the work of the fallback
    // and not a leftover of the fill.
    other.m_cmbVBitRate->setCurrentIndex(0);
    QFile::remove(formatFile());
    other.setVideoQuality(Customized);
    EXPECT_EQ(QString("6000 kbps"), other.m_cmbVBitRate->currentText());
    EXPECT_NE(0, other.selectionWord());
}

TEST_F(FormatSettingDlg, CorruptFileIsKeptAsBadAndReplaced)
{
    // The text breaks off inside a tag, so it cannot be parsed as XML, though it does name a
    // format 7.
    const QByteArray garbage("<ROOTITEM><FORMAT_ Format_ID='7'><Format_Custom V_Encoder='X'");
    ASSERT_TRUE(zvtest::writeFile(formatFile(), garbage));
    QFormatSettingDlg dlg;
    dlg.setFormatInfoToCtrl(profile("Video", "10"), true);
    dlg.OnOkSet();
    // The hashes show that the damaged file was set aside byte for byte under the added ".bad"
    // ending.
    EXPECT_EQ(QCryptographicHash::hash(garbage, QCryptographicHash::Sha256),
              QCryptographicHash::hash(zvtest::readBytes(formatFile() + ".bad"), QCryptographicHash::Sha256));
    QString error;
    const QDomDocument doc = zvtest::loadXml(formatFile(), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QDomNodeList formats = doc.documentElement().elementsByTagName("FORMAT_");
    // The new file starts from nothing: it holds only format 10, and the entry for 7 is not
    // carried over from the damaged text.
    ASSERT_EQ(1, formats.count());
    EXPECT_EQ(QString("10"), formats.at(0).toElement().attribute("Format_ID"));
    EXPECT_EQ(QString("H264"), formats.at(0).firstChildElement("Format_Custom").attribute("V_Encoder"));
}

TEST_F(FormatSettingDlg, GeneralAudioFormatList)
{
    QFormatSettingDlg dlg;
    EXPECT_EQ(-1, dlg.formatIndex());
    // The map leads from the shown name to the format id, while SetInitialFormat() goes the other
    // way and looks for the row whose name belongs to an id.
    dlg.InitFormatMap();
    ASSERT_EQ(2u, dlg.formatMap().size());
    EXPECT_EQ("5001", dlg.formatMap().at("AAC Audio"));

    // Nothing in the list yet: no position can be chosen.
    dlg.SetInitialFormat("5000");
    EXPECT_EQ(-1, dlg.formatIndex());
    // InitFormatMap() leaves the list itself empty, so the test adds the names. "5000" then finds
    // "MP3 Audio" in row 1.
    dlg.m_cmbAFormat->addItems({"AAC Audio", "MP3 Audio"});
    dlg.SetInitialFormat("5000");
    EXPECT_EQ(1, dlg.formatIndex());
    // An unknown id changes nothing, and the earlier row 1 stays chosen.
    dlg.SetInitialFormat("404");
    EXPECT_EQ(1, dlg.formatIndex());
    EXPECT_EQ(1, dlg.m_cmbAFormat->currentIndex());

    std::vector<std::string> changed;
    QObject::connect(&dlg, &QFormatSettingDlg::emitChangeFormat, [&](std::string id) { changed.push_back(id); });
    // The slot is called by name. Sender and receiver live in the same thread, so the call is
    // direct and its effects can be checked on the next line.
    QMetaObject::invokeMethod(&dlg, "OnChangeFormat", Q_ARG(QString, QStringLiteral("AAC Audio")));
    EXPECT_EQ(std::vector<std::string>{"5001"}, changed);
    EXPECT_EQ(QString("5001"), dlg.getFormatId());
    EXPECT_TRUE(dlg.m_btnVideo->isHidden());

    // The list is moved to "AAC Audio" first, so that the reset has a change to undo.
    dlg.m_cmbAFormat->setCurrentIndex(0);
    QSignalSpy reset(&dlg, &QFormatSettingDlg::emitReset);
    QMetaObject::invokeMethod(&dlg, "OnBtnReset");
    EXPECT_EQ(1, reset.count());
    EXPECT_EQ(QString("MP3 Audio"), dlg.m_cmbAFormat->currentText());
}
