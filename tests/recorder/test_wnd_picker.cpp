// The window picker's rules without a display: game ranking, order, placement,
// the mode panels, and OK without a choice.
#include "IBaseChunk.h"
#include "QProjectSetting.h"
#include "QSelectWindowWgt.h"
#include "QWndSelectWgt.h"
#include "QZVBaseButton.h"
#include "QZVProjectSetting.h"
#include "VRSettings.h"
#include "ZvTestSupport.h"

#include <QSignalSpy>

#include <memory>

namespace {

// Tests the picker's rules by calling them directly with made-up windows and titles. GameRank
// sorts a window into accepted, abandoned or neither, and the sort model orders a list by such a
// number first and by title second. The remaining tests cover where the popup is placed, how the
// two panels shorten a title and ask for the list, and that OK without a chosen window leaves the
// settings alone.
QWndRecord windowOf(const QString& cls, const QString& title)
{
    QWndRecord w;
    w.m_strBundleIdentifier = cls;
    w.m_strTitle = title;
    return w;
}

struct RankCase
{
    const char* what;
    QList<GameFilter> accepted;
    QList<GameFilter> abandoned;
    int rank;
};

} // namespace

TEST(WndPicker, GameRankFollowsTheListsIgnoringCase)
{
    const QWndRecord wnd = windowOf("SteamGame", "Level One");
    // Rank 0 means accepted, -1 abandoned and 1 that neither list matched. The accepted list has
    // the first word, so the second case gives 0 although the abandoned entry fits too. An empty
    // entry must not act as a wildcard, or one blank filter would claim every window.
    const RankCase cases[] = {
        {"accepted by application alone", {{"steamgame", "", ""}}, {}, 0},
        {"accepted wins over abandoned", {{"SteamGame", "", ""}}, {{"SteamGame", "", "Level One"}}, 0},
        {"abandoned by class and title", {}, {{"steamgame", "", "LEVEL ONE"}}, -1},
        {"abandoned entry with another title", {}, {{"SteamGame", "", "Menu"}}, 1},
        {"an empty entry matches nothing", {{"", "", ""}}, {{"", "", ""}}, 1},
    };
    for (const RankCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(QWndSelectWgt::GameRank(wnd, c.accepted, c.abandoned), c.rank);
    }
}

TEST(WndPicker, KnownGamesFirstThenTitlesByCodeUnits)
{
    QWndModel model(nullptr);
    QWndSortModel proxy;
    // Owns the chunks while rows holds plain pointers to them for the model; they have to stay
    // alive for as long as the sorted rows are read.
    std::vector<std::unique_ptr<IBaseChunk>> owned;
    std::vector<IBaseChunk*> rows;
    // zulu leads through its ID of 0. The rest share ID 1 and compare by code unit: A (0x41), Z
    // (0x5A), b (0x62), É (0xC9). An order that ignored case would put beta before Zed.
    const std::pair<const char*, int> items[] = {{"beta", 1}, {"Zed", 1}, {"zulu", 0}, {"Alpha", 1}, {"\xc3\x89t\xc3\xa9", 1}};
    for (const auto& [title, id] : items) {
        owned.emplace_back(new IBaseChunk(false));
        owned.back()->SetTitle(title);
        owned.back()->SetID(id);
        rows.push_back(owned.back().get());
    }
    model.setDatas(&rows);
    model.loadAllData();
    proxy.setSourceModel(&model);
    proxy.sort(0, Qt::AscendingOrder);
    QStringList order;
    for (int r = 0; r < proxy.rowCount(); ++r)
        order << proxy.index(r, 0).data(Qt::DisplayRole).toString();
    EXPECT_EQ(order, QStringList({"zulu", "Alpha", "Zed", "beta", QString::fromUtf8("\xc3\x89t\xc3\xa9")}));
    EXPECT_EQ(proxy.index(0, 0).data(Qt::ToolTipRole).toString(), "zulu");
    EXPECT_EQ(proxy.index(0, 0).data(Qt::SizeHintRole).toSize(), model.itemSize());
}

TEST(WndPicker, PopupNearTheCornerStaysOnTheScreen)
{
    const QRect screen(0, 0, 1920, 1080);
    const QSize size(546, 382);
    // The popup is pushed back by just enough to fit: 1920 - 546 = 1374 and 1080 - 382 = 698.
    EXPECT_EQ(QWndSelectWgt::KeepInside(QPoint(1900, 1060), size, screen), QPoint(1374, 698));
    EXPECT_EQ(QWndSelectWgt::KeepInside(QPoint(100, 200), size, screen), QPoint(100, 200));
    // The limits are the given screen's own edges, so on a monitor starting at x = 1920 the point
    // -40 becomes 1920, not 0.
    EXPECT_EQ(QWndSelectWgt::KeepInside(QPoint(-40, -5), size, QRect(1920, 0, 1280, 1024)), QPoint(1920, 0));
}

TEST(WndPicker, PanelsElideTheTitleAndAskForTheListBelowTheButton)
{
    QSelectWindowWgt wnd(nullptr);
    QSelectGameWgt game(nullptr);
    wnd.resize(236, 248);
    wnd.resetControlLocation();
    const QString title = "A rather long window title that never fits the button";
    wnd.OnSetText(title);
    game.OnSetText(title);
    for (QZVBaseButton* b : {wnd.m_btnWnds, game.m_btnGames}) {
        EXPECT_NE(b->text(), title);
        EXPECT_TRUE(b->text().endsWith(QChar(0x2026))) << b->text().toStdString();
        EXPECT_EQ(b->toolTip(), title);
    }
    // The window panel has 94 pixels for its text and the game panel 110, so the same title keeps
    // more characters on the game button.
    EXPECT_LE(QFontMetrics(wnd.m_btnWnds->font()).horizontalAdvance(wnd.m_btnWnds->text()), 94);
    EXPECT_LE(QFontMetrics(game.m_btnGames->font()).horizontalAdvance(game.m_btnGames->text()), 110);
    EXPECT_GT(game.m_btnGames->text().size(), wnd.m_btnWnds->text().size());

    QSignalSpy asked(&wnd, &QSelectWindowWgt::emitShowWindowList);
    wnd.m_btnWnds->click();
    ASSERT_EQ(asked.count(), 1);
    const QRect b = wnd.m_btnWnds->geometry();
    // QRect::bottom() is the last row inside the button, so one more is the first row beneath it.
    // The point is sent in screen coordinates.
    EXPECT_EQ(asked[0][0].toPoint(), wnd.mapToGlobal(QPoint(18, b.bottom() + 1)));
    EXPECT_EQ(b.topLeft(), QPoint(18, 84));
}

TEST(WndPicker, OkWithoutAChoiceOnlyHides)
{
    zvtest::TempHome home;
    auto* settings = new QProjectSetting();
    settings->InitValues();
    QZVProjectSetting::projectInstance()->setProDataConfig(settings);
    {
        // The inner block destroys the picker before the settings are withdrawn below, so it does
        // not outlive them.
        QWndSelectWgt picker(nullptr);
        QSignalSpy chosen(&picker, &QWndSelectWgt::emitSelectedWindow);
        picker.OnBtnOK();
        EXPECT_EQ(chosen.count(), 0);
        EXPECT_TRUE(settings->q_record.wndWindowTarget.m_strTitle.isEmpty());
        EXPECT_EQ(picker.size(), QSize(546, 382));
        EXPECT_EQ(picker.m_btnOK->text(), "OK");
        EXPECT_EQ(picker.m_btnCancel->text(), "Cancel");
    }
    QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);
}
