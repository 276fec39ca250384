/*
 * Checks the recorder's smaller app pieces one at a time: language choice, web addresses, message
 * box texts, style set-up, the list of shown dialogs, the close and About dialogs, the device id
 * and the updater. The tests drive the real classes and replace only the outer edges, such as
 * opening an address or fetching the version feed, with lambdas that record the call. Much of the
 * state touched is process-wide, reached through static calls or shared instances, so it carries
 * over from test to test. Several tests therefore clear it before they start or put it back before
 * they end.
 */
#include "QConverterOperate.h"
#include "QInitProject.h"
#include "QProjectConfig.h"
#include "QShowCloseDlg.h"
#include "QZVAboutDlg.h"
#include "QZVAppProjectSetting.h"
#include "QZVBaseButton.h"
#include "QZVInitStyleManager.h"
#include "QZVCheckBox.h"
#include "QZVMessageBox.h"
#include "QZVProductSetting.h"
#include "QZVProjectSetting.h"
#include "QZVRadioButton.h"
#include "ZvDeviceId.h"
#include "ZvShownDialogs.h"
#include "ZvTestSupport.h"
#include "ZvUpdater.h"

#include <QApplication>
#include <QEvent>
#include <QUrlQuery>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

TEST(ConverterOperate, LanguageNamesAreCaseSensitive)
{
    const std::pair<const char*, int> cases[] = {{"English", 0}, {"Chinese", 1}, {"German", 2}, {"French", 3},
                                                 {"Japanese", 4}, {"JAPANESE", 0}, {"english", 0}, {"", 0},
                                                 {"Klingon", 0}};
    for (const auto& c : cases) {
        // Starting from Japanese (4) makes the fallback visible. The empty name follows "english",
        // which already gave 0, so a setter that ignored unknown names would otherwise pass
        // unnoticed.
        QConverterOperate::setLanguageType("Japanese");
        QConverterOperate::setLanguageType(c.first);
        EXPECT_EQ(c.second, QConverterOperate::getLanguageType()) << c.first;
    }
    QConverterOperate::setLanguageType("English");
    EXPECT_EQ(QString(), QConverterOperate::getScreenshotsPath());
}

TEST(ProductSetting, PageAddressesAndBackend)
{
    EXPECT_TRUE(QZVProductSetting::getProductHelpUrl().endsWith("page_type=help&lang=en"));
    EXPECT_TRUE(QZVProductSetting::getProductHomeUrl().endsWith("page_type=home&lang=en"));
    // The closing "&" pins the whole number: pid=3601 would not match.
    EXPECT_TRUE(QZVProductSetting::getProductHomeUrl().contains("/api/product/redirect?pid=360&"));
    QList<QUrl> opened;
    QZVProductSetting::setOpenUrlBackend([&](const QUrl& u) { opened << u; return true; });
    EXPECT_TRUE(QZVProductSetting::openUrl(QUrl(QZVProductSetting::getProductHelpUrl())));
    // Removed before the ASSERT, which leaves the test on failure: the lambda holds a reference to
    // the local list and must not stay installed after it is gone.
    QZVProductSetting::setOpenUrlBackend(nullptr);
    ASSERT_EQ(1, opened.size());
    EXPECT_EQ("help", QUrlQuery(opened[0]).queryItemValue("page_type"));
}

TEST(ProjectLook, MessageBoxesMadeAfterTheCallbackUseItsTexts)
{
    // Makes a new box on each call, so the result shows whichever callback is in force at that
    // moment.
    auto buttonTexts = [] {
        QZVMessageBox box;
        box.setButtonStyle(QZVMessageBox::YesNoButtons);
        box.InitBtn();
        QStringList texts;
        for (QZVBaseButton* b : box.buttons())
            texts << b->text();
        return std::make_pair(texts, box.getMessageBoxOption().iconRaise);
    };
    // Clears a callback left by an earlier test, so that "before" really shows the built-in texts
    // and the raise of 5.
    QZVMessageBox::setOptionCallback(nullptr);
    const auto before = buttonTexts();
    QInitProject::InitMessageBox();
    const auto after = buttonTexts();
    QZVMessageBox::setOptionCallback(nullptr);
    EXPECT_EQ(QStringList({"Yes", "No"}), before.first);
    EXPECT_EQ(5, before.second);
    EXPECT_EQ(QStringList({"YES", "NO"}), after.first);
    EXPECT_EQ(-7, after.second);
}

TEST(ProjectLook, FontFollowsTheWindowAndPaletteIsSet)
{
    QWidget window;
    QFont f("DejaVu Sans");
    f.setPixelSize(17);
    window.setFont(f);
    // The window's font is taken over into the shared project config, where it stays after this
    // test; a later test that measures text has to set its own.
    QInitProject::InitProject(&window);
    QProjectConfig* cfg = QProjectConfig::getProjectConfig();
    EXPECT_EQ(17, cfg->font().pixelSize());
    EXPECT_EQ(QMargins(8, 8, 8, 8), cfg->getTransparentMargins());
    EXPECT_EQ(22, cfg->dlgTop());
    EXPECT_EQ(QColor(33, 242, 215), QZVInitStyleManager::getInstance()->projectPalette().linkColor);
    // A second call replaces the registrations without harm.
    QInitProject::InitProject(&window);
    EXPECT_TRUE(QZVInitStyleManager::InitStyle(&window, ZV_UI::ControlBackground, "ZVABOUT_DLG"));
}

TEST(ShownDialogs, DoubledEntriesAndDestroyedDialogs)
{
    // Declared before the dialogs and so destroyed after them: a and b go away while they are
    // still listed.
    ZvShownDialogs list;
    QShowEvent show;
    QHideEvent hide;
    QDialog a, b;
    QWidget plain;
    list.observe(&a, &show);
    list.observe(&b, &show);
    list.observe(&a, &show);
    list.observe(&plain, &show);
    // Every show of a dialog adds an entry, even for one already listed, while a plain widget adds
    // none.
    EXPECT_EQ((QList<QDialog*>{&a, &b, &a}), *list.list());
    // One hide takes out one entry, the earliest: {a, b, a} becomes {b, a}.
    list.observe(&a, &hide);
    EXPECT_EQ((QList<QDialog*>{&b, &a}), *list.list());
    list.observe(&plain, &hide);
    list.observe(nullptr, &hide);
    EXPECT_EQ(2, list.count());

    // Deleted while shown (no hide seen as a dialog): the entry goes away.
    auto* dying = new QDialog();
    list.observe(dying, &show);
    list.observe(dying, &show);
    EXPECT_EQ(4, list.count());
    // Both entries must go at once, 4 back to 2; one left behind would be a dangling pointer.
    delete dying;
    EXPECT_EQ((QList<QDialog*>{&b, &a}), *list.list());
}

// Gives each test its own settings object, installed in the shared project settings for the length
// of that test. The base class is set up first and torn down last, so the settings are loaded and
// detached while its temporary home is in place.
class CloseChoiceTest : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        zvtest::TempHomeTest::SetUp();
        m_settings = new QZVAppProjectSetting();
        m_settings->loadAppPath();
        QZVProjectSetting::projectInstance()->setProDataConfig(m_settings);
    }
    void TearDown() override
    {
        QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);
        zvtest::TempHomeTest::TearDown();
    }
    QZVAppProjectSetting* m_settings = nullptr;
};

TEST_F(CloseChoiceTest, DefaultsAndRadioClicks)
{
    QShowCloseDlg dlg;
    EXPECT_EQ(QSize(315, 170), dlg.size());
    auto* ui = dlg.form();
    EXPECT_TRUE(dlg.isCloseDlg());
    EXPECT_FALSE(dlg.isNoShowThisDlg());
    EXPECT_EQ("Exit", ui->m_radioClose->text());
    // The dialog is not shown yet, so isVisible() would be false for every child; isVisibleTo()
    // tells whether the button would appear with it.
    EXPECT_FALSE(ui->m_btnCancel->isVisibleTo(&dlg));

    QTest::mouseClick(ui->m_radioMin, Qt::LeftButton, {}, QPoint(5, ui->m_radioMin->height() / 2));
    // The second click lands on a button already chosen, which must stay chosen rather than toggle
    // off.
    QTest::mouseClick(ui->m_radioMin, Qt::LeftButton, {}, QPoint(5, ui->m_radioMin->height() / 2));
    EXPECT_TRUE(ui->m_radioMin->isChecked());
    EXPECT_FALSE(dlg.isCloseDlg());
    EXPECT_EQ(QColor(33, 242, 215), ui->m_radioMin->palette().color(QPalette::Active, QPalette::WindowText));
    EXPECT_EQ(QColor(255, 255, 255), ui->m_radioClose->palette().color(QPalette::Active, QPalette::WindowText));

    dlg.show();
    EXPECT_EQ(QPoint(35, 115), ui->m_chkNote->pos());
    // Keeps 28 pixels free to the right of the button: in a dialog 315 wide, a button 80 wide
    // would start at 207.
    EXPECT_EQ(dlg.width() - ui->m_btnOk->width() - 28, ui->m_btnOk->x());

    // The stored choice is read when a dialog is made, so the change shows in a new one.
    m_settings->m_bAutoCloseMin = false;
    QShowCloseDlg second;
    EXPECT_TRUE(second.form()->m_radioMin->isChecked());
}

TEST_F(CloseChoiceTest, AboutBox)
{
    QInitProject::InitProject(nullptr);
    QZVAboutDlg about;
    EXPECT_EQ(QSize(416, 256), about.size());
    EXPECT_EQ(about.minimumSize(), about.maximumSize());
    EXPECT_EQ("Version 2.6.0", about.versionLabel()->text());
    EXPECT_EQ("Zenvora Screen Recorder", about.titleLabel()->text());

    QList<QUrl> opened;
    QZVProductSetting::setOpenUrlBackend([&](const QUrl& u) { opened << u; return true; });
    about.setHomeUrl("https://example.invalid/home");
    EXPECT_TRUE(about.linkLabel()->text().contains("https://example.invalid/home"));
    // The link's own argument is not used: the address opened must be the one given to
    // setHomeUrl().
    emit about.linkLabel()->linkActivated("ignored");
    QZVProductSetting::setOpenUrlBackend(nullptr);
    ASSERT_EQ(1, opened.size());
    EXPECT_EQ(QUrl("https://example.invalid/home"), opened[0]);
}

// Each label of the About box shows its whole text inside the label and
// inside the box's painted area, at the fonts the box sets, for the address it
// starts with and for one set later; an address too long for the box is
// shortened on the face and still opens whole.
TEST_F(CloseChoiceTest, AboutBoxTextsFit)
{
    // The platform's font, whatever an earlier test left as the kit's.
    QProjectConfig::getProjectConfig()->setFont(QApplication::font());
    // Comes after the font is set and before the box is made, so the box is built with the font
    // being measured.
    QInitProject::InitProject(nullptr);
    QZVAboutDlg about;
    about.show();
    const QMargins m = QProjectConfig::getProjectConfig()->getTransparentMargins();
    // With margins of 8, a box of 416 by 256 leaves 400 by 240 painted.
    const QRect painted = about.rect().marginsRemoved(m);
    // The label holds HTML; only the characters a user sees may count towards the width.
    auto shown = [](const QLabel* l) {
        QTextDocument doc;
        doc.setHtml(l->text());
        return doc.toPlainText().trimmed();
    };
    auto expectFits = [&](const QLabel* l, const QString& what) {
        const QString text = shown(l);
        const int width = QFontMetrics(l->font()).horizontalAdvance(text);
        EXPECT_LE(width, l->contentsRect().width()) << what.toStdString() << ": \"" << text.toStdString() << "\"";
        // QRect::right() is left + width - 1, so the 1 is added to get the true edge.
        EXPECT_LE(l->x() + width, painted.right() + 1) << what.toStdString() << " runs out of the box";
    };
    EXPECT_TRUE(shown(about.linkLabel()).startsWith("https://")) << shown(about.linkLabel()).toStdString();
    expectFits(about.titleLabel(), "title");
    expectFits(about.versionLabel(), "version");
    expectFits(about.visitLabel(), "Visit:");
    expectFits(about.linkLabel(), "link");
    // The starting address must fit unshortened, not merely fit.
    EXPECT_EQ(about.homeUrl(), shown(about.linkLabel()));

    about.setHomeUrl("https://www.example.invalid/home");
    expectFits(about.linkLabel(), "link set later");
    EXPECT_EQ("https://www.example.invalid/home", shown(about.linkLabel()));

    const QString longUrl = "https://www.example.invalid/" + QString(200, 'x');
    about.setHomeUrl(longUrl);
    expectFits(about.linkLabel(), "long link");
    QList<QUrl> opened;
    QZVProductSetting::setOpenUrlBackend([&](const QUrl& u) { opened << u; return true; });
    emit about.linkLabel()->linkActivated("ignored");
    QZVProductSetting::setOpenUrlBackend(nullptr);
    ASSERT_EQ(1, opened.size());
    // The signal carried "ignored", so the full address has to come from the box itself and not
    // from its shortened text.
    EXPECT_EQ(QUrl(longUrl), opened[0]);
}

TEST(DeviceId, StableHashedOrKeptUuid)
{
    zvtest::TempHome home;
    const QString machine = home.path() + "/machine-id";
    const QString store = home.path() + "/data/DeviceId.txt";
    zvtest::writeFile(machine, "0123456789abcdef0123456789abcdef\n");
    const QString a = zvapp::deviceId(machine, store);
    EXPECT_EQ(a, zvapp::deviceId(machine, store));
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(a).hasMatch()) << a.toStdString();
    EXPECT_NE("0123456789abcdef0123456789abcdef", a);
    // An id derived from the machine file can be worked out again, so nothing is written to the
    // store.
    EXPECT_FALSE(QFileInfo::exists(store));

    const QString missing = home.path() + "/none";
    const QString b = zvapp::deviceId(missing, store);
    EXPECT_FALSE(QUuid(b).isNull());
    // Without a machine file the id must still be the same on the next call.
    EXPECT_EQ(b, zvapp::deviceId(missing, store));
    EXPECT_NE(a, b);
}

TEST(Updater, VersionsAndOutcomes)
{
    // Parts compare as numbers: 10 is above 9, though as text "10" sorts before "9".
    EXPECT_EQ(1, ZvUpdater::compareVersions("2.10", "2.9"));
    EXPECT_EQ(0, ZvUpdater::compareVersions("2.6.0.57", "2.6.0.57"));
    // Missing parts count as zero.
    EXPECT_EQ(0, ZvUpdater::compareVersions("2.6", "2.6.0.0"));
    EXPECT_EQ(-1, ZvUpdater::compareVersions("2.6.0.57", "2.6.0.58"));
    // Blank space around the version and the lines after it are dropped; text that is no version
    // gives an empty string.
    EXPECT_EQ("2.7.0", ZvUpdater::parseFeedVersion("\n  2.7.0 \nnotes"));
    EXPECT_EQ("", ZvUpdater::parseFeedVersion("<html>2.7</html>"));

    ZvUpdater* u = ZvUpdater::sharedUpdater();
    u->setInstalledVersion("2.6.0.57");
    QList<bool> stored;
    u->setSwitchStore([&](bool on) { stored << on; });
    u->setAutomaticallyChecksForUpdates(false);
    EXPECT_EQ(QList<bool>{false}, stored);
    u->setFeedURL("https://feed.invalid/version");
    EXPECT_FALSE(u->checkAtStart()); // switched off

    QStringList fetched;
    QByteArray body;
    // Answers at once, inside the call, so finished has been emitted by the time checkForUpdates()
    // returns and no event loop is needed. An empty body stands for a failed fetch.
    u->setFetchBackend([&](const QString& url, std::function<void(bool, QByteArray, QString)> done) {
        fetched << url;
        done(!body.isEmpty(), body, "refused");
    });
    QSignalSpy spy(u, &ZvUpdater::finished);
    // The two failures differ: "" is a refused fetch, "garbage" a successful one without a version
    // in it. The older 2.5 must count as up to date, not as an update.
    const std::pair<QByteArray, ZvUpdater::Outcome> cases[] = {
        {"2.7.0\n", ZvUpdater::NewerAvailable}, {"2.6.0.57", ZvUpdater::UpToDate},
        {"2.5", ZvUpdater::UpToDate}, {"", ZvUpdater::Failed}, {"garbage", ZvUpdater::Failed}};
    for (const auto& c : cases) {
        body = c.first;
        u->checkForUpdates();
        ASSERT_EQ(1, spy.count()) << c.first.constData();
        // takeFirst() empties the spy, so each round expects a count of exactly 1.
        EXPECT_EQ(c.second, spy.takeFirst().at(0).value<ZvUpdater::Result>().outcome) << c.first.constData();
    }
    EXPECT_EQ(5, fetched.size());

    u->setFeedURL("");
    u->checkForUpdates();
    ASSERT_EQ(1, spy.count());
    EXPECT_EQ(ZvUpdater::NoFeed, spy.takeFirst().at(0).value<ZvUpdater::Result>().outcome);
    // Without a feed address the outcome is still reported, but nothing is fetched: the count
    // stays at 5.
    EXPECT_EQ(5, fetched.size());
    // The shared updater holds lambdas that refer to this test's locals, so it is released before
    // they go.
    ZvUpdater::releaseSharedUpdater();
}
