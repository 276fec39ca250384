// The older history list: its column set, in-cell button registry, tool
// tips and playing one record after another; and the overlay geometry
// conversions of the player layer.
#include "QChunkControl.h"
#include "QDelegateControl.h"
#include "QHistoryChunk.h"
#include "QHistoryDelegate.h"
#include "QHistoryHeaderManager.h"
#include "QHistoryListWgt.h"
#include "QHistoryManager.h"
#include "QHistoryModel.h"
#include "QCheckHeaderView.h"
#include "QBaseDetailsModel.h"
#include "QMediaGeometryInterface.h"
#include "QStyleBtnManager.h"
#include "QZVStyleButton.h"
#include "ZvTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// ---- geometry ----

TEST(MediaGeometry, CentreAndCornerRoundTrip)
{
    // The centre is measured from the middle of the frame, the corner from the top left. A centre
    // of 0, 0 therefore gives 0.5 - 0.2 / 2 = 0.4 across and 0.5 - 0.1 / 2 = 0.45 down.
    double sx = -1, sy = -1;
    QMediaGeometryInterface::convertToSource(0, 0, 0.2, 0.1, 1920, 1080, sx, sy);
    EXPECT_DOUBLE_EQ(sx, 0.4);
    EXPECT_DOUBLE_EQ(sy, 0.45);
    double rx = -1, ry = -1;
    QMediaGeometryInterface::convertToRelative(sx, sy, 0.2, 0.1, 1920, 1080, rx, ry);
    // EXPECT_DOUBLE_EQ allows only a few steps between neighbouring doubles, which is next to
    // nothing around 0, so a small rest from the subtraction needs a fixed tolerance.
    EXPECT_NEAR(rx, 0, 1e-12);
    EXPECT_NEAR(ry, 0, 1e-12);

    double cx = 0, cy = 0, lx = 0, ly = 0;
    // Both points use the same origin here, so half the size is added and later taken off again:
    // 0.1 + 0.4 / 2 = 0.3 and 0.2 + 0.6 / 2 = 0.5.
    QMediaGeometryInterface::leftTopToCenter(0.1, 0.2, 0.4, 0.6, cx, cy);
    QMediaGeometryInterface::centerToLeftTop(cx, cy, 0.4, 0.6, lx, ly);
    EXPECT_DOUBLE_EQ(cx, 0.3);
    EXPECT_DOUBLE_EQ(cy, 0.5);
    EXPECT_DOUBLE_EQ(lx, 0.1);
    EXPECT_DOUBLE_EQ(ly, 0.2);
}

TEST(MediaGeometry, ZeroResolutionGivesZerosOrTheSizeUnchanged)
{
    // Each pair has just one side at zero, so a check on the width alone or the height alone would
    // not pass both rounds.
    for (auto wh : {std::pair<int, int>{0, 1080}, {1920, 0}}) {
        // The outputs start at 7 to tell a written zero from a value that was left alone.
        double a = 7, b = 7;
        QMediaGeometryInterface::convertToSource(0.1, 0.1, 0.2, 0.2, wh.first, wh.second, a, b);
        EXPECT_EQ(a, 0);
        EXPECT_EQ(b, 0);
        a = b = 7;
        QMediaGeometryInterface::convertToRelative(0.1, 0.1, 0.2, 0.2, wh.first, wh.second, a, b);
        EXPECT_EQ(a, 0);
        EXPECT_EQ(b, 0);
        int px = 7, py = 7;
        QMediaGeometryInterface::getResolutionSourcePos(0.5, 0.5, 1, wh.first, wh.second, px, py);
        EXPECT_EQ(px, 0);
        EXPECT_EQ(py, 0);
        a = b = 7;
        QMediaGeometryInterface::getResolutionRelativePos(10, 10, 1, wh.first, wh.second, a, b);
        EXPECT_EQ(a, 0);
        EXPECT_EQ(b, 0);
        EXPECT_EQ(QMediaGeometryInterface::getMediaScale(0.25, 0.25, 200, 100, wh.first, wh.second), 0);
        // With no resolution there is nothing to scale by, so the given size comes back as it was.
        QMediaGeometryInterface::changeMediaScale(0.25, 0.5, 100, 200, wh.first, wh.second, a, b);
        EXPECT_EQ(a, 0.25);
        EXPECT_EQ(b, 0.5);
    }
}

// A media scale is a percentage, 100 being the object's own size: 0.25 * 1600 / 200 = 2, or 200.
// For the second case the height gives 0.5 * 900 / 100 = 4.5, or 450, against 80 from the width.
TEST(MediaGeometry, PixelsAndScales)
{
    // The larger axis scale: width 0.25 of 1600 px is 400 px for a 200-px object.
    EXPECT_DOUBLE_EQ(QMediaGeometryInterface::getMediaScale(0.25, 0.1, 200, 100, 1600, 900), 200);
    // The height scale wins when it is larger.
    EXPECT_DOUBLE_EQ(QMediaGeometryInterface::getMediaScale(0.1, 0.5, 200, 100, 1600, 900), 450);
    // A width this close to 0 counts as none, and the result is 0 although the height alone would
    // give 450.
    EXPECT_EQ(QMediaGeometryInterface::getMediaScale(0.0000001, 0.5, 200, 100, 1600, 900), 0);

    int px = 0, py = 0;
    QMediaGeometryInterface::getResolutionSourcePos(0.3337, 0.5, 0, 1000, 601, px, py);
    EXPECT_EQ(px, 333) << "truncated; a zero scale counts as 1";
    EXPECT_EQ(py, 300);
    double x = 0, y = 0;
    // The position is divided by the scale as well as by the resolution: 500 / 2 / 1000 = 0.25 and
    // 150 / 2 / 300 = 0.25.
    QMediaGeometryInterface::getResolutionRelativePos(500, 150, 2, 1000, 300, x, y);
    EXPECT_DOUBLE_EQ(x, 0.25);
    EXPECT_DOUBLE_EQ(y, 0.25);

    double nw = 0, nh = 0;
    // Going from scale 100 to 150 multiplies both sides by 1.5, so 0.2 becomes 0.3 and 0.1 becomes
    // 0.15.
    QMediaGeometryInterface::changeMediaScale(0.2, 0.1, 100, 150, 1920, 1080, nw, nh);
    EXPECT_NEAR(nw, 0.3, 1e-12);
    EXPECT_NEAR(nh, 0.15, 1e-12);
}

// ---- style button registry ----

struct StyleBtnRegistryFixture
{
    // The fixture owns the buttons; the registry only refers to them. They are deleted here,
    // before the registry member is destroyed. Button groups are not covered, so a test deletes
    // its group itself unless the registry has done so.
    ~StyleBtnRegistryFixture() { qDeleteAll(buttons); }
    QZVStyleButton* button()
    {
        buttons << new QZVStyleButton();
        return buttons.last();
    }
    QList<QZVStyleButton*> buttons;
    QStyleBtnManager registry;
};

TEST(StyleBtnManager, LookupsByKindColumnAndKey)
{
    StyleBtnRegistryFixture f;
    auto* group2 = new QDelegateControl(2);
    QZVStyleButton* play1 = f.button();
    QZVStyleButton* play2 = f.button();
    // The five entries overlap on purpose: "Duration" occurs in columns 2 and 5, column 2 holds a
    // keyed and an unkeyed button with one group, and an empty key means that a button is bound by
    // its column number alone.
    f.registry.addStyleBtn(2, "Duration", "a.png", play1, group2, HistoryBtnPlay);
    f.registry.addStyleBtn(3, "", "b.png", play2, nullptr, HistoryBtnPlay);
    f.registry.addStyleBtn(2, "", "c.png", f.button(), group2, HistoryBtnRemove);
    f.registry.addStyleBtn(5, "Duration", "d.png", f.button(), nullptr, HistoryBtnOpen);
    f.registry.addStyleBtn(6, "FileSize", "e.png", f.button(), nullptr, HistoryBtnNone);

    EXPECT_EQ(f.registry.getBtnAt(HistoryBtnPlay), play1) << "the first play button added";
    EXPECT_EQ(f.registry.getBtnAt(HistoryBtnPause), nullptr);
    // The lookups treat blanks differently: getColumn compares the key as given, while
    // getKeyBtnSize and getKeyBtnCtrl trim it first.
    EXPECT_EQ(f.registry.getColumn("Duration "), -1) << "exact key";
    EXPECT_EQ(f.registry.getColumn("Duration"), 2);
    EXPECT_EQ(f.registry.getKeyBtnSize("Duration "), 2) << "trimmed key";
    // The index counts within the buttons of one key, in the order they were added. Index 1 is the
    // one in column 5; index 2 is past the end and gives null.
    EXPECT_EQ(f.registry.getKeyBtnCtrl(" Duration", 1)->column(), 5);
    EXPECT_EQ(f.registry.getKeyBtnCtrl("Duration", 2), nullptr);
    EXPECT_EQ(f.registry.getColumnBtnCtrl(2, 1)->imgPath(), "c.png");
    EXPECT_EQ(f.registry.getColumnBtnCtrl(3, 1), nullptr);
    EXPECT_EQ(f.registry.getColumnBtn(3, 0), play2);
    EXPECT_EQ(f.registry.getBtnWgt(2), group2);
    // The button in column 3 was added with a null group, so the column has a button but no group.
    EXPECT_FALSE(f.registry.haveBtnWgt(3));
    // Each key is listed once and the empty key is left out. The order is not part of the check,
    // hence the sort.
    QStringList keys = f.registry.getBtnKeys();
    keys.sort();
    EXPECT_EQ(keys, QStringList({"Duration", "FileSize"}));
    // No key was detached in this test, so the registry has not deleted the group.
    delete group2;
}

TEST(StyleBtnManager, DetachingAKeyDeletesItsGroupOnlyWhenUnused)
{
    // Alone in column 2: the group goes with the key's buttons.
    {
        StyleBtnRegistryFixture f;
        auto* group = new QDelegateControl(2);
        QZVStyleButton* b = f.button();
        // The button gets a real column first, so that the -1 checked below can only come from
        // detaching.
        b->setColumn(2);
        f.registry.addStyleBtn(2, "Duration", "", b, group, HistoryBtnPlay);
        f.registry.removeColumnWidget(" Duration ");
        EXPECT_EQ(f.registry.getColumnBtnSize(2), 0);
        EXPECT_EQ(f.registry.getBtnWgt(2), nullptr);
        // The entry stays registered under its key with no column and no group, which lets the
        // button be placed again when the key returns.
        EXPECT_EQ(f.registry.at(0)->column(), -1);
        EXPECT_EQ(f.registry.at(0)->btnWgt(), nullptr);
        EXPECT_EQ(b->getColumn(), -1) << "the button itself is detached too";
        // The registry deleted the group (a leak checker would also tell).
        EXPECT_EQ(f.registry.size(), 1);
    }
    // Shared with a button added by column number: the group survives.
    {
        StyleBtnRegistryFixture f;
        auto* group = new QDelegateControl(2);
        f.registry.addStyleBtn(2, "Duration", "", f.button(), group, HistoryBtnPlay);
        // This entry has no key, so removing "Duration" passes it by. It still uses the group, and
        // deleting the group would leave it with a dead pointer.
        f.registry.addStyleBtn(2, "", "", f.button(), group, HistoryBtnRemove);
        f.registry.removeColumnWidget("Duration");
        EXPECT_EQ(f.registry.getBtnWgt(2), group);
        EXPECT_EQ(f.registry.getColumnBtnSize(2), 1);
        // The registry kept the group because it was still in use, so the test has to free it.
        delete group;
    }
}

// ---- the older list ----

// A history of records whose files exist (or not) in a temporary folder.
struct OlderListFixture
{
    OlderListFixture()
    {
        manager = new QHistoryManager();
        manager->SetSaveAuto(false);
    }
    // Adds a record and returns it for later checks; the manager holds it, so callers must not
    // delete it. With fileExists false the record names a path where nothing was written, which is
    // the missing-file case.
    QHistoryChunk* add(const QString& name, bool fileExists = true)
    {
        auto* record = new QHistoryChunk(false);
        const QString path = dir.filePath(name);
        if (fileExists)
            zvtest::writeFile(path, "x");
        record->SetValue("FilePath", QNodeValue(path));
        record->SetValue("FileSize", QNodeValue((unsigned long long)2048));
        record->SetValue("Duration", QNodeValue((unsigned long long)61000000));
        record->SetValue("MediaType", QNodeValue(QString("Video")));
        manager->AddHistoryItem(record, false);
        return record;
    }
    // The fixture is declared before the list in each test, so the list is destroyed first and the
    // folder with its files outlasts it.
    QTemporaryDir dir;
    QHistoryManager* manager;  // handed to the list, which owns it
};

// Stands in for the play bar. The display calls do nothing; playChunk keeps the records in call
// order, repeats included, so a test can compare the whole sequence.
struct OlderListPlayControl : QHistoryPlayControl
{
    void showPlayOrPause(bool) override {}
    void setPlayProSlider(double) override {}
    void setPlayLabelTime(qulonglong, qulonglong) override {}
    void setPlayVolumeSlider(uint) override {}
    void showFullScreen(bool) override {}
    void playChunk(QHistoryChunk* chunk) override { played << chunk; }
    QList<QHistoryChunk*> played;
};

// Buttons are shared by all rows, so whether one is hidden is kept per record. The same button can
// be hidden in one row and shown in the next.
ControlAttribute* olderRowAttribute(QHistoryChunk* chunk, QZVStyleButton* button)
{
    return chunk->getChunkControl()->getControlAttribute(button);
}

TEST(OlderHistoryList, ColumnsFromEntriesAndToolTips)
{
    OlderListFixture f;
    QHistoryChunk* first = f.add("a.mp4");
    QHistoryListWgt list;
    list.resize(400, 300);
    list.setHistoryManager(f.manager);
    // Each entry makes one column, and a semicolon puts several keys into it: two entries give two
    // columns, the first with two keys.
    list.setHistoryHeaders({"FilePath;FileSize", "Duration"});

    QHistoryHeaderManager* headers = list.getHeaderManager();
    ASSERT_EQ(headers->columnCount(), 2);
    EXPECT_EQ(headers->atColumn(0)->keys(), QStringList({"FilePath", "FileSize"}));
    EXPECT_EQ(headers->atColumn(1)->keys(), QStringList({"Duration"}));
    // The kit's header stretches the last section over the rest of the view.
    list.getCheckHeaderView()->setStretchLastSection(false);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(headers->atColumn(c)->type(), DisplayDefault);
        EXPECT_EQ(list.getTableView()->columnWidth(c), 100) << c;
    }
    ASSERT_EQ(list.getSortModel()->rowCount(), 1);

    const QModelIndex cell = list.getSortModel()->index(0, 1);
    QHistoryTableView* view = list.getTableView();
    // Form 1: this column's values, one per line.
    EXPECT_EQ(view->showToolTipText(list.getSortModel()->index(0, 0)),
              first->Value("FilePath", DisplayDefault) + "\n" + first->Value("FileSize", DisplayDefault));
    // Form 2: every column's title and values; no break at the end.
    list.setHistoryToolTip(1, ToolTipAllColumns);
    // Only a column's first key serves as its title, so the file size follows on a line without
    // one. Filling all places with one arg() call matters: with single calls, a percent sign in a
    // path could be taken for a place to fill.
    const QString expected = QString("FilePath: %1\n%2\nDuration: %3")
                                 .arg(first->Value("FilePath", DisplayDefault),
                                      first->Value("FileSize", DisplayDefault), first->Value("Duration", DisplayDefault));
    EXPECT_EQ(view->showToolTipText(cell), expected);
    list.setHistoryToolTip(1, ToolTipNone);
    EXPECT_EQ(view->showToolTipText(cell), QString());
    // An invalid index, as for a point outside the rows, gives an empty text.
    EXPECT_EQ(view->showToolTipText(QModelIndex()), QString());
}

TEST(OlderHistoryList, KeyBoundButtonFollowsItsColumn)
{
    OlderListFixture f;
    f.add("a.mp4");
    QHistoryListWgt list;
    list.setHistoryManager(f.manager);
    list.setHistoryHeaders({"FilePath", "Duration"});
    // Passing a QString binds the button to a key; a number, as in the play test below, binds it
    // to a fixed column.
    EXPECT_EQ(list.addStyleBtn(QString("Missing"), HistoryBtnPlay, ""), nullptr);
    EXPECT_EQ(list.getStyleBtnMgr()->size(), 0) << "a key without a column registers nothing";

    QZVStyleButton* play = list.addStyleBtn(QString("Duration"), HistoryBtnPlay, "");
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(list.getStyleBtnMgr()->getColumn("Duration"), 1);

    // Deleting the column detaches the button but does not drop it from the registry, so it can
    // come back when its key does.
    list.getHeaderManager()->deleteColumn(1);
    EXPECT_EQ(list.getStyleBtnMgr()->getColumn("Duration"), -1) << "detached";
    EXPECT_EQ(list.getStyleBtnMgr()->getBtnWgt(1), nullptr);

    // Position -1 appends. Only FilePath is left at this point, so the new column gets number 1.
    const int column = list.getHeaderManager()->addHistoryHeader({"Duration"}, -1, DisplayDefault);
    ASSERT_EQ(column, 1);
    EXPECT_EQ(list.getStyleBtnMgr()->getColumn("Duration"), 1) << "back in the new column";
    // The group is asked for again because detaching removed the old one from the column; a
    // pointer kept from before must not be used.
    QDelegateControl* group = list.getHistoryDelegate()->columnWidget(1);
    ASSERT_NE(group, nullptr) << "the group is drawn by the delegate";
    EXPECT_EQ(group->widgetFromIndex(0), play);
    EXPECT_EQ(play->getColumn(), 1);

    // Moved: the key's column changes place.
    list.getHeaderManager()->addHistoryHeader({"FileSize"}, -1, DisplayDefault);
    // The columns were FilePath, Duration, FileSize. Without the first, Duration moves to 0 and
    // takes its group along, and FileSize, now at 1, must not be left with a group that was drawn
    // there before.
    list.getHeaderManager()->deleteColumn(0);
    EXPECT_EQ(list.getStyleBtnMgr()->getColumn("Duration"), 0);
    ASSERT_NE(list.getHistoryDelegate()->columnWidget(0), nullptr);
    EXPECT_EQ(list.getHistoryDelegate()->columnWidget(0)->widgetFromIndex(0), play);
    EXPECT_EQ(list.getHistoryDelegate()->columnWidget(1), nullptr);
}

TEST(OlderHistoryList, PlaysRecordsOneAfterAnother)
{
    OlderListFixture f;
    QHistoryChunk* a = f.add("a.mp4");
    QHistoryChunk* b = f.add("b.mp4");
    QHistoryChunk* c = f.add("c.mp4");
    QHistoryListWgt list;
    list.setHistoryManager(f.manager);
    list.setHistoryHeaders({"FilePath", "Duration"});
    // Both buttons share column 1 and trade places: the row that plays hides play and shows pause.
    QZVStyleButton* play = list.addStyleBtn(1, HistoryBtnPlay, "");
    QZVStyleButton* pause = list.addStyleBtn(1, HistoryBtnPause, "");
    OlderListPlayControl bar;
    list.setPlayControlWgt(&bar);
    QSignalSpy continued(&list, &QHistoryListWgt::emitContinuePlayChunk);

    list.playChunk(c);
    EXPECT_EQ(list.currentChunk(), c);
    EXPECT_TRUE(c->IsPlay());
    EXPECT_TRUE(olderRowAttribute(c, play)->hidden);
    EXPECT_FALSE(olderRowAttribute(c, pause)->hidden);
    // Asking for the record that is already current sends the continue signal and does not hand it
    // to the bar again, which is why c appears only twice in the list checked below.
    list.playChunk(c);
    EXPECT_EQ(continued.size(), 1) << "the current item again, with two or more records";

    // Next and previous follow the order a, b, c and wrap at both ends, so c is followed by a.
    list.OnPlayerNext();
    EXPECT_EQ(list.currentChunk(), a) << "after the last comes the first";
    EXPECT_FALSE(c->IsPlay());
    // The row left behind gets its play button back, but only while the mouse is over it.
    EXPECT_FALSE(olderRowAttribute(c, play)->hidden);
    EXPECT_TRUE(olderRowAttribute(c, play)->hoverOnly);
    list.OnPlayerPrevious();
    EXPECT_EQ(list.currentChunk(), c) << "before the first comes the last";
    EXPECT_EQ(bar.played, QList<QHistoryChunk*>({c, a, c})) << "the bar is handed each record";

    // The next record's file is missing: it leaves the history, the current one pauses.
    list.playChunk(b);
    // The record c comes after b and is still in the list. Its file goes only now, so the loss is
    // noticed when the player moves on.
    QFile::remove(f.dir.filePath("c.mp4"));
    QSignalSpy paused(&list, &QHistoryListWgt::emitPauseChunk);
    list.OnPlayerNext();
    EXPECT_EQ(list.historyChunkCount(), 2);
    // The list does not skip ahead to another record: b stays current but is no longer marked as
    // playing, and one pause signal goes out.
    EXPECT_EQ(list.currentChunk(), b);
    EXPECT_FALSE(b->IsPlay());
    EXPECT_EQ(paused.size(), 1);
    // The sorted model has to lose the row too, or the view would keep showing a deleted record.
    EXPECT_EQ(list.getSortModel()->rowCount(), 2);
}

TEST(OlderHistoryList, MissingCurrentFileLeavesNoDanglingCurrentItem)
{
    OlderListFixture f;
    QHistoryChunk* only = f.add("only.mp4");
    QHistoryListWgt list;
    list.setHistoryManager(f.manager);
    list.setHistoryHeaders({"FilePath"});
    // The spy stores signal arguments as variants, which works for this pointer type only after it
    // has been registered.
    qRegisterMetaType<QHistoryChunk*>("QHistoryChunk*");
    QSignalSpy played(&list, &QHistoryListWgt::emitPlayChunk);
    QSignalSpy stopped(&list, &QHistoryListWgt::emitStopPlayer);
    QSignalSpy have(&list, &QHistoryListWgt::emitHaveHistoryItem);
    list.playChunk(only);
    // With a single record the play signal is sent again, unlike in a longer history, where the
    // same call sends the continue signal.
    list.playChunk(only);
    EXPECT_EQ(played.size(), 2) << "a history of one plays its record again";

    QFile::remove(f.dir.filePath("only.mp4"));
    // With one record, next leads back to the same one. Its file is missing, so the current record
    // itself is deleted and the list must forget it as well.
    list.OnPlayerNext();
    EXPECT_EQ(list.historyChunkCount(), 0);
    EXPECT_EQ(list.currentChunk(), nullptr);
    EXPECT_GE(stopped.size(), 1) << "the player lets go before the record is deleted";
    ASSERT_FALSE(have.isEmpty());
    // The last signal counts: it reports that the history is now empty.
    EXPECT_FALSE(have.last().at(0).toBool());
    list.OnPlayerNext();  // nothing left to use
    list.OnPlayerPlay();

    // Auto-delete off: a missing file keeps its record.
    OlderListFixture g;
    QHistoryChunk* gone = g.add("gone.mp4", false);
    QHistoryListWgt kept;
    kept.setHistoryManager(g.manager);
    kept.setAutoDeleteHistory(false);
    // The check fails for a missing file whatever the setting; the setting decides only whether
    // the record is taken out.
    EXPECT_FALSE(kept.checkPlayChunk(gone));
    EXPECT_EQ(kept.historyChunkCount(), 1);
}

TEST(OlderHistoryList, RemoveAndDeleteCommands)
{
    OlderListFixture f;
    f.add("a.mp4");
    f.add("b.mp4");
    f.add("c.mp4");
    QHistoryListWgt list;
    list.setHistoryManager(f.manager);
    list.setHistoryHeaders({"FilePath", "Duration"});
    QSignalSpy stopped(&list, &QHistoryListWgt::emitStopPlayer);
    // Finds the record behind a view row through the model's chunk role. The sorted order need not
    // be the order of adding, so a test asks which file a row stands for. A row without a record
    // gives an empty path.
    auto pathOfRow = [&](int row) {
        auto* record = dynamic_cast<QHistoryChunk*>(
            zvChunkFromVariant(list.getSortModel()->index(row, 1).data(ChunkRole)));
        return record ? record->Value("FilePath").toQString() : QString();
    };

    // Read before the command, because the record no longer exists afterwards.
    const QString deleted = pathOfRow(0);
    ASSERT_FALSE(deleted.isEmpty());
    // Delete and remove both act on the selected rows, so a row is selected before each of them.
    list.getTableView()->selectRow(0);
    list.OnDeleteHistory();
    EXPECT_EQ(stopped.size(), 0) << "delete stops nothing that is not playing";
    EXPECT_EQ(list.historyChunkCount(), 2);
    EXPECT_FALSE(QFile::exists(deleted)) << "the selected record's file went with it";
    EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files).size(), 2);

    list.getTableView()->selectRow(0);
    // Remove takes the record out and leaves its file: one record remains, but two files.
    list.OnRemoveHistory();
    EXPECT_EQ(stopped.size(), 1) << "remove always stops the player";
    EXPECT_EQ(list.historyChunkCount(), 1);
    EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files).size(), 2) << "remove keeps files";

    // The last record is made current, so deleting everything also has to clear the current item.
    list.playChunk(list.getHistoryManager()->GetItemAt(0));
    list.OnDeleteAll();
    EXPECT_EQ(list.historyChunkCount(), 0);
    EXPECT_EQ(list.currentChunk(), nullptr);
    // Only the file whose record was removed earlier is left: its record was gone, so delete-all
    // had no path to it.
    EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files).size(), 1);
}

}  // namespace
