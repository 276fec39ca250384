// The editing module's widgets and its dialog chain, on the offscreen platform.
#include "QDQPlayerCtrlWgt.h"
#include "QDQStyleConfig.h"
#include "QInitProject.h"
#include "QProjectConfig.h"
#include "QSubrOutlineDialog.h"
#include "QZVAppProjectSetting.h"
#include "QZVBaseButton.h"
#include "QZVBaseSlider.h"
#include "QZVMessageBox.h"
#include "QZVProjectSetting.h"
#include "ZvTestSupport.h"

#include <QFontDatabase>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

namespace {

// The message box callback and the project settings are shared by the whole process, so this
// fixture puts both back after each test to keep one test from affecting the next.
class ModuleWidgetsTest : public zvtest::TempHomeTest
{
protected:
    void TearDown() override
    {
        QZVMessageBox::setOptionCallback(nullptr);
        // This comes before the base TearDown, so the settings are gone while the base fixture is
        // still in place.
        QZVProjectSetting::projectInstance()->setProDataConfig(nullptr); // deletes it
        m_settings = nullptr;
        zvtest::TempHomeTest::TearDown();
    }
    // The project setting takes ownership of the new object. The returned pointer is only borrowed
    // and is valid until TearDown.
    QZVAppProjectSetting* installSettings()
    {
        m_settings = new QZVAppProjectSetting();
        m_settings->loadAppPath();
        QZVProjectSetting::projectInstance()->setProDataConfig(m_settings);
        return m_settings;
    }
    QZVAppProjectSetting* m_settings = nullptr;
};

// The smallest concrete dialog of the chain.
class ProbeDialog : public QDQSubMainDialog
{
public:
    void resetAllWarning() override {}
    void resetAllOutpath() override {}

protected:
    void InitProjectInfo() override {}
    QMargins mainTransparentMargins() override { return QMargins(8, 8, 8, 8); }
};

} // namespace

TEST(ModulePlayerBar, StartsReadyAndFormatsTimes)
{
    QDQPlayerCtrlWgt bar;
    bar.resize(640, 48);
    bar.show();
    // The starting text has no spaces round the slash; the texts set by setPlayLabelTime do.
    EXPECT_EQ("00:00:00/00:00:00", bar.timeLabel()->text());
    EXPECT_TRUE(bar.playButton()->isVisible());
    EXPECT_FALSE(bar.pauseButton()->isVisible());
    EXPECT_TRUE(bar.fullScreenButton()->isVisible());
    EXPECT_FALSE(bar.restoreButton()->isVisible());
    EXPECT_FALSE(bar.nextFrameButton()->isVisible());
    EXPECT_FALSE(bar.previousFrameButton()->isVisible());
    EXPECT_DOUBLE_EQ(100.0, bar.volumeSlider()->value());
    EXPECT_DOUBLE_EQ(0.0, bar.seekSlider()->value());

    // Times are microseconds: 3723000000 is 3723 s, or 1 h 2 min 3 s. The position is capped at
    // the duration, so a zero duration shows zero for both, and hours may take three digits.
    const struct { qulonglong play, duration; const char* text; } cases[] = {
        {5000000ull, 3723000000ull, "00:00:05 / 01:02:03"},
        {9000000000ull, 3723000000ull, "01:02:03 / 01:02:03"}, // past the end shows the end
        {5000000ull, 0ull, "00:00:00 / 00:00:00"},
        {360000000000ull + 1000000ull, 400000000000ull, "100:00:01 / 111:06:40"},
    };
    for (const auto& c : cases) {
        bar.setPlayLabelTime(c.play, c.duration);
        EXPECT_EQ(c.text, bar.timeLabel()->text()) << c.play << " " << c.duration;
    }

    // Layout: play 20 px in, full screen 20 px from the right, all centred vertically.
    EXPECT_EQ(20, bar.playButton()->x());
    // QRect::right() is the last pixel inside the rectangle, so one is added to get the outer
    // edge.
    EXPECT_EQ(bar.width() - 20, bar.fullScreenButton()->geometry().right() + 1);
    EXPECT_EQ(bar.height() / 2 - bar.playButton()->height() / 2, bar.playButton()->y());
    // The row is chained from the right: the time text ends 16 px before the volume button, and
    // the seek slider ends 16 px before the time text.
    EXPECT_EQ(bar.volumeButton()->x() - 16, bar.timeLabel()->geometry().right() + 1);
    EXPECT_EQ(bar.timeLabel()->x() - 16, bar.seekSlider()->geometry().right() + 1);
}

TEST(ModulePlayerBar, VolumeSignalsTipsAndMuteFace)
{
    QDQPlayerCtrlWgt bar;
    QSignalSpy volume(&bar, &QBasePlayControl::emitVolumeChange);

    // Called by name through the meta-object system, which reaches the slot whatever its access
    // level.
    QMetaObject::invokeMethod(&bar, "OnVolumeChange", Q_ARG(double, 0.5));
    ASSERT_EQ(1, volume.count());
    // The two handlers scale the same 0.5 differently: this one emits 100 while its tool tip says
    // 50, and OnVolumeSliderChange emits 50.
    EXPECT_EQ(100u, volume.takeFirst().at(0).toUInt());
    EXPECT_EQ("Volume: 50", bar.volumeButton()->toolTip());

    bar.OnVolumeSliderChange(0.5);
    ASSERT_EQ(1, volume.count());
    EXPECT_EQ(50u, volume.takeFirst().at(0).toUInt());

    QMetaObject::invokeMethod(&bar, "ChangeBtnVolImage", Q_ARG(double, 0.0));
    EXPECT_TRUE(bar.volumeShowsMute());
    // A value just above 0.001 already shows the normal face, so only volumes at or very near zero
    // look muted.
    QMetaObject::invokeMethod(&bar, "ChangeBtnVolImage", Q_ARG(double, 0.0011));
    EXPECT_FALSE(bar.volumeShowsMute());
    bar.setPlayVolumeSlider(0);
    EXPECT_TRUE(bar.volumeShowsMute());
    EXPECT_DOUBLE_EQ(0.0, bar.volumeSlider()->value());

    QSignalSpy play(&bar, &QBasePlayControl::emitPlay);
    QSignalSpy next(&bar, &QDQPlayerCtrlWgt::emitBtnNextClicked);
    bar.playButton()->click();
    bar.nextButton()->click();
    EXPECT_EQ(1, play.count());
    EXPECT_EQ(1, next.count());
    bar.showPlayOrPause(true);
    // The bar is never shown in this test, so isVisible() would be false for both buttons;
    // isVisibleTo() asks what would show if the bar did.
    EXPECT_TRUE(bar.pauseButton()->isVisibleTo(&bar));
    EXPECT_FALSE(bar.playButton()->isVisibleTo(&bar));
}

TEST_F(ModuleWidgetsTest, ProgressDialogCancelAndElidedText)
{
    {
        QDQProgressDlg dlg;
        // With custom close the click only sends the signal and the dialog stays open for its
        // owner to close. In the second block the click also hides it.
        dlg.setCustomClose(true);
        dlg.show();
        QSignalSpy cancel(&dlg, &QDQProgressDlg::btnCancelClicked);
        ASSERT_NE(nullptr, dlg.cancelButton());
        dlg.cancelButton()->click();
        EXPECT_EQ(1, cancel.count());
        EXPECT_TRUE(dlg.isVisible());
    }
    {
        QDQProgressDlg dlg;
        dlg.show();
        QSignalSpy cancel(&dlg, &QDQProgressDlg::btnCancelClicked);
        dlg.cancelButton()->click();
        EXPECT_EQ(1, cancel.count());
        EXPECT_FALSE(dlg.isVisible());
        // The result 2 can be told apart from QDialog's own Rejected (0) and Accepted (1).
        EXPECT_EQ(2, dlg.result());

        dlg.show();
        // Two hundred wide letters cannot fit, so the text is cut and ends in an ellipsis; a short
        // text is shown unchanged.
        dlg.setProgressText(QString(200, 'W'));
        EXPECT_TRUE(dlg.progressLabel()->text().endsWith(QChar(0x2026)));
        dlg.setProgressText("12%");
        EXPECT_EQ("12%", dlg.progressLabel()->text());
        const QRect bar = dlg.progressBar()->geometry();
        const QRect label = dlg.progressLabel()->geometry();
        EXPECT_EQ(bar.right() - 1, label.right());
        // bottom() is the last row inside the label, so a difference of 11 leaves 10 empty rows
        // above the bar.
        EXPECT_EQ(bar.top() - 11, label.bottom());
    }
}

TEST_F(ModuleWidgetsTest, FailureListKeepsOrderAndShowsPathsLiterally)
{
    QFailureListDlg dlg(QZVProjectPath::getResourcePath("/image/common/rect.png"));
    const QMargins m = QProjectConfig::getProjectConfig()->getTransparentMargins();
    // The visible area is 450 by 348; the transparent margins from the project configuration come
    // on top, and the minimum size equals the whole.
    EXPECT_EQ(QSize(450 + m.left() + m.right(), 348 + m.top() + m.bottom()), dlg.size());
    EXPECT_EQ(dlg.size(), dlg.minimumSize());
    EXPECT_EQ("Failed", dlg.getDlgTitle());
    EXPECT_EQ("Failed to import the following files:", dlg.messageLabel()->text());

    dlg.appendFailPath("/tmp/one.mp4");
    // The list is added to the path already there instead of replacing it, and the markup
    // characters must come out as typed.
    dlg.setFailPathsList({"a<b>&c.mp4", "/tmp/three.mov"});
    EXPECT_EQ("/tmp/one.mp4\na<b>&c.mp4\n/tmp/three.mov", dlg.textEdit()->toPlainText());
}

// Both looks draw the box over a nine-grid with 58-unit corners: a skin
// picture no larger than two corners leaves the middle pieces without a
// source, and a box wider than the picture shows holes.
TEST_F(ModuleWidgetsTest, MessageBoxBackgroundHasNoHolesAtAnyWidth)
{
    for (void (*install)() : {&QInitProject::InitMessageBox, &QDQStyleConfig::InitMessageBox}) {
        install();
        QImage shot;
        QMargins margins;
        // The answer must be armed before ShowMessage: it grabs the picture and margins and closes
        // the box, so both are filled in when ShowMessage returns.
        zvtest::answerNextModal<QZVMessageBox>([&](QZVMessageBox* b) {
            shot = b->grab().toImage().convertToFormat(QImage::Format_ARGB32);
            margins = b->getMessageBoxOption().transparentMargins;
            b->done(0);
        });
        QZVMessageBox::ShowMessage(nullptr,
                                   "Audio driver installation failed, please close the antivirus software \nor "
                                   "firewall and run the current program again.",
                                   "Information", QZVMessageBox::ErrorIcon, QZVMessageBox::OkButton);
        ASSERT_FALSE(shot.isNull());
        // The long text has to make the box much wider than its two corners, which take 116 units,
        // or the stretched middle would hardly be tested.
        ASSERT_GT(shot.width(), 400);
        int holes = 0;
        // Three rows, near the top, in the middle and near the bottom, are scanned inside the
        // transparent margins. Any pixel that is not fully opaque counts as a hole.
        for (int y : {margins.top() + 40, shot.height() / 2, shot.height() - margins.bottom() - 20})
            for (int x = margins.left() + 14; x < shot.width() - margins.right() - 14; ++x)
                holes += qAlpha(shot.pixel(x, y)) < 255;
        EXPECT_EQ(0, holes);
    }
}

TEST_F(ModuleWidgetsTest, MessageBoxLookAttributesAndFonts)
{
    QDQStyleConfig::InitMessageBox();
    QZVMessageBox box;
    const QZVMessageBoxOption option = box.getMessageBoxOption();
    EXPECT_EQ("OK", option.okText);
    EXPECT_EQ("Cancel", option.cancelText);
    EXPECT_EQ("Yes", option.yesText);
    EXPECT_EQ("No", option.noText);
    // The first three entries share one colour; the fourth entry of the normal set is grey.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(QColor(46, 46, 46), option.normalTextColors[i]);
        EXPECT_EQ(QColor(255, 255, 255), option.accentTextColors[i]);
    }
    EXPECT_EQ(QColor(153, 153, 153), option.normalTextColors[3]);
    EXPECT_EQ(13, option.titleFont.pixelSize());
    EXPECT_EQ(13, option.messageFont.pixelSize());
    EXPECT_EQ(0, option.iconRaise);
    EXPECT_EQ(QZVProjectPath::getResourcePath(QString()) + "/pic/", option.iconFolder);
    EXPECT_EQ(QColor(46, 46, 46), option.palette.color(QPalette::Disabled, QPalette::Text));

    ZV_MEDIA_COM::AudioDataAttribute attr;
    // These two fields are set beforehand to show that the call keeps what it does not style: both
    // must come back unchanged.
    attr.blockHeight = 7;
    attr.barColor = Qt::red;
    QDQStyleConfig::InitAudioDataAttribute(attr);
    EXPECT_EQ(5, attr.columnWidth);
    EXPECT_EQ(7, attr.blockHeight);
    EXPECT_EQ(12, attr.columnSpacing);
    EXPECT_DOUBLE_EQ(-1.0, attr.cornerRadius);
    EXPECT_EQ(QColor(Qt::red), attr.barColor);
    EXPECT_EQ(3, attr.drawType);
    EXPECT_EQ(120, attr.waveHeight);
    EXPECT_EQ(3, attr.waveBase);
    EXPECT_EQ(QColor(0, 0, 255), attr.waveEdgeColor);
    EXPECT_EQ(QColor(177, 251, 255), attr.waveCenterColor);

    QLabel label;
    QFont f = label.font();
    // InitFont has to change the size on the label's present font; building a new font would lose
    // this style name.
    f.setStyleName("Italic");
    label.setFont(f);
    QDQStyleConfig::InitFont(&label, 13, false);
    EXPECT_EQ("Italic", label.font().styleName());
    EXPECT_EQ(13, label.font().pixelSize());
    QDQStyleConfig::InitFont(nullptr, 13, true); // ignored

    EXPECT_GE(QDQCommonFont::loadCommonFontData(), 0);
    EXPECT_EQ("Arial Unicode MS", QDQCommonFont::getDataDefaultFont());
}

TEST_F(ModuleWidgetsTest, DialogChainSwallowsKeysSignalsCloseAndSavesOnDestruction)
{
    // The settings must be installed before the dialog exists, because its destructor writes them
    // to the file read at the end.
    QZVAppProjectSetting* settings = installSettings();
    const QString file = QZVProjectPath::getAppDataPath() + "/ProjectDatas.xml";
    auto* dlg = new ProbeDialog();
    dlg->Init();
    EXPECT_EQ(Qt::Window, dlg->windowFlags() & Qt::WindowType_Mask);
    EXPECT_TRUE(dlg->windowFlags() & Qt::FramelessWindowHint);
    dlg->show();
    QSignalSpy closed(dlg, &QSubrOutlineDialog::emitSubProjectClose);
    // A plain QDialog closes on Escape and may press its default button on Enter. Here the keys
    // must neither hide the window nor send the close signal.
    for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter})
        QTest::keyClick(dlg, Qt::Key(key));
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(0, closed.count());

    dlg->setSubProjectTitle("Module");
    // An empty title is ignored and the former one stays.
    dlg->setSubProjectTitle(QString());
    EXPECT_EQ("Module", dlg->getDlgTitle());

    // With false as second argument the button is created, but hidden and disabled.
    dlg->addRestoreBtn(QZVProjectPath::getResourcePath("/image/btn_restore.png"), false);
    QZVBaseButton* first = dlg->restoreButton();
    ASSERT_NE(nullptr, first);
    EXPECT_FALSE(first->isVisibleTo(dlg));
    EXPECT_FALSE(first->isEnabled());

    dlg->close();
    EXPECT_EQ(1, closed.count());

    // Changed only after close(), so finding this path in the file proves that destruction itself
    // saves.
    settings->m_strDefaultOpenPath = "/tmp/chain-probe-path";
    delete dlg;
    EXPECT_TRUE(zvtest::readFile(file).contains("/tmp/chain-probe-path"));
}
