// The framework's file list: covers and progress painted offscreen, the
// rename editor, and playing, stepping and removing rows of the caller's vector.
#include "QBaseDetailsModel.h"
#include "QDQBaseChunk.h"
#include "QDQBaseDelegate.h"
#include "QDQBaseTableView.h"
#include "QZVBaseSortModel.h"

#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QValidator>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Three rows backed by real files sit in one vector that the source model and the view both point
// to. The view shows the sort model, so what it removes disappears from the test's own vector, and
// indexes handed to the view or the delegate are sort model indexes.
class FileList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) {
            const QString path = dir.path() + "/" + name;
            QFile f(path);
            // Opening for writing creates the empty file. It has to exist because playing a row
            // whose file is gone removes the row.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            auto* row = new QDQBaseChunk;
            row->setLocation(path.toStdString());
            row->SetTitle(name);
            rows.push_back(row);
        }
        source.setHeaderList({"Cover", "Name", "Size"});
        source.setDatas(&rows);
        sort.setSourceModel(&source);
        view.setModel(&sort);
        view.setSourceModel(&source);
        view.setSortModel(&sort);
        view.setDatas(&rows);

        green = QImage(40, 40, QImage::Format_RGB32);
        green.fill(Qt::green);
        defaultCover = dir.path() + "/default.png";
        ASSERT_TRUE(green.save(defaultCover));
        // The column numbers follow the header list above: cover 0, name 1, size 2.
        info.nCoverColumn = 0;
        info.nLastColumn = 2;
        info.nNameColumn = 1;
        info.strDefaultCover = defaultCover;
        // Without margins the cover fills the cell, so a probe at its middle hits the picture.
        info.coverMargins = QMargins(0, 0, 0, 0);
        info.progressColor = Qt::red;
        info.progressShade = Qt::blue;
        info.progressTextColor = Qt::white;
        info.editorRect = QRect(QPoint(4, 2), QPoint(4, 20));
        info.dEditorWidthShare = 0.5;
        info.nEditorMinWidth = 30;
        delegate.setRoundDelegateInfo(info);
    }
    void TearDown() override
    {
        // Only rows still in the vector are deleted here, so whoever takes a row out of it also
        // takes over its deletion.
        for (IBaseChunk* row : rows)
            delete row;
    }

    QModelIndex at(int row, int column) { return sort.index(row, column); }
    // The cast holds because SetUp and the tests put nothing but QDQBaseChunk objects into the
    // vector. The index counts vector places while at() counts sorted ones; the tests use both
    // alike, which relies on the sort keeping the order a, b, c.
    QDQBaseChunk* row(int i) { return static_cast<QDQBaseChunk*>(rows[size_t(i)]); }
    // The cover cell of `index` painted into a 100 x 100 picture.
    QImage paintCover(const QModelIndex& index)
    {
        QImage canvas(100, 100, QImage::Format_ARGB32);
        canvas.fill(Qt::black);
        QPainter p(&canvas);
        QStyleOptionViewItem option;
        option.rect = canvas.rect();
        delegate.paintCover(&p, option, index);
        return canvas;
    }

    QTemporaryDir dir;
    // Declared before the models and the view, so it is destroyed after them and their pointer to
    // it stays valid until they are gone.
    std::vector<IBaseChunk*> rows;
    QBaseDetailsModel source;
    QZVBaseSortModel sort;
    QDQBaseTableView view;
    QDQBaseDelegate delegate;
    QDQDelegateInfo info;
    QImage green;
    QString defaultCover;
};

TEST_F(FileList, ProgressShowsItsPercentageAndADoneBand)
{
    // Progress counts thousandths of a percent: 45678 is 45.678%, and 200 * 0.45678 = 91.356 gives
    // a band 91 pixels high.
    row(0)->setProgress(45678);
    const QRect rect(0, 0, 60, 200);
    QImage canvas(rect.size(), QImage::Format_ARGB32);
    canvas.fill(Qt::black);
    {
        // The inner scope ends the painter before the canvas is read.
        QPainter p(&canvas);
        delegate.paintProgress(&p, at(0, 0), rect);
    }
    int done = 0;
    // The leftmost column is counted because the centred text does not reach it.
    for (int y = 0; y < rect.height(); ++y)
        if (canvas.pixelColor(0, y) == QColor(Qt::red))
            ++done;
    EXPECT_EQ(int(200 * 0.45678), done);
    EXPECT_EQ(QColor(Qt::red), canvas.pixelColor(0, 199)) << "the done band grows from the bottom";
    EXPECT_EQ(QColor(Qt::blue), canvas.pixelColor(0, 0));

    // The text is "45.7%": the same picture drawn by hand with that text matches, another does not.
    auto byHand = [&](const QString& text) {
        QImage ref(rect.size(), QImage::Format_ARGB32);
        ref.fill(Qt::black);
        QPainter p(&ref);
        p.fillRect(rect, Qt::blue);
        // The band covers y 109 to 199. The text is drawn last, over both colours, or the pictures
        // would not match.
        p.fillRect(QRect(0, 200 - 91, 60, 91), Qt::red);
        p.setPen(Qt::white);
        p.drawText(rect, Qt::AlignCenter, text);
        return ref;
    };
    EXPECT_TRUE(byHand("45.7%") == canvas);
    // This tells rounding from truncation: 45.678 must show as 45.7.
    EXPECT_FALSE(byHand("45.6%") == canvas);

    // No progress: nothing painted.
    QImage untouched(rect.size(), QImage::Format_ARGB32);
    untouched.fill(Qt::black);
    const QImage before = untouched;
    {
        QPainter p(&untouched);
        delegate.paintProgress(&p, at(1, 0), rect);
    }
    EXPECT_TRUE(before == untouched);
}

TEST_F(FileList, CoversComeFromTheRegistryElseTheDefault)
{
    // Text that looks like a handle but names no registered cover, and a path without a file, both
    // end at the green default.
    for (const char* text : {"0x1234", "0x0", "", "/no/such/cover.png"}) {
        row(0)->setThumbnailImage(text);
        EXPECT_EQ(QColor(Qt::green), paintCover(at(0, 0)).pixelColor(50, 50)) << text;
    }

    QImage blue(20, 20, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    row(0)->setCoverImage(blue);
    // A result of 0 from rfind with start position 0 means the text begins with "0x", so the cover
    // is now named by a handle and not by a path.
    EXPECT_EQ(0u, row(0)->getThumbnailImage().rfind("0x", 0));
    EXPECT_EQ(QColor(Qt::blue), paintCover(at(0, 0)).pixelColor(50, 50));

    // A copy names its own cover; it outlives the row it was copied from.
    auto* copy = new QDQBaseChunk(*row(0));
    EXPECT_NE(row(0)->getThumbnailImage(), copy->getThumbnailImage());
    // The copy is made before this deletion and replaces the pointer right after it, before the
    // models look at the row again. If both rows shared one handle, deleting the first could take
    // the copy's picture away.
    delete rows[0];
    rows[0] = copy;
    source.refresh();
    EXPECT_EQ(QColor(Qt::blue), paintCover(at(0, 0)).pixelColor(50, 50));

    row(0)->setCoverImage(QImage());
    EXPECT_EQ(QColor(Qt::green), paintCover(at(0, 0)).pixelColor(50, 50));

    // A failed row is shaded over its cover.
    info.failShade = QColor(255, 255, 0);
    delegate.setRoundDelegateInfo(info);
    row(0)->setFail(true);
    EXPECT_EQ(QColor(255, 255, 0), paintCover(at(0, 0)).pixelColor(50, 50));
}

TEST_F(FileList, RemovingThePlayingRowStopsThePlayerFirst)
{
    IBaseChunk* playing = rows[1];
    view.setCurChunk(playing);
    bool aliveAtStop = false;
    QObject::connect(&view, &QDQBaseTableView::emitStopPlayer, [&] {
        // The lambda runs during the emission, so it sees the vector as it is at that moment. The
        // search comes first because the title may be read only while the row is still listed.
        aliveAtStop = std::find(rows.begin(), rows.end(), playing) != rows.end() && playing->GetTitle() == "b.mp4";
    });
    QSignalSpy stop(&view, &QDQBaseTableView::emitStopPlayer);
    QSignalSpy have(&view, &QDQBaseTableView::emitHaveDatas);
    // The Rows flag widens the selection from one cell to the whole row, which OnRemove without an
    // index then removes.
    view.selectionModel()->select(at(1, 1), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view.OnRemove();
    EXPECT_EQ(1, stop.size());
    EXPECT_TRUE(aliveAtStop);
    EXPECT_EQ(nullptr, view.getCurChunk());
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ(2, source.rowCount());
    ASSERT_EQ(1, have.size());
    EXPECT_TRUE(have[0][0].toBool());

    // A row that does not play goes without stopping anything.
    view.OnRemove(at(0, 1));
    EXPECT_EQ(1, stop.size());
    EXPECT_EQ(1u, rows.size());

    view.OnRemoveAll();
    // Removing everything emits the stop even though no row is current any more; removing a single
    // idle row above did not.
    EXPECT_EQ(2, stop.size());
    EXPECT_TRUE(rows.empty());
    EXPECT_FALSE(have.last()[0].toBool());
    view.OnRemoveAll();
    EXPECT_EQ(2, stop.size()) << "an empty list emits nothing";
}

TEST_F(FileList, StepsWrapAroundAndAGoneFileIsDropped)
{
    QSignalSpy play(&view, &QDQBaseTableView::emitPlayFilePath);
    // Next from the last row must lead to the first, and previous from the first to the last, so
    // the spy holds the front path and then the back path.
    view.setCurChunk(rows.back());
    view.OnPlayerNext();
    view.setCurChunk(rows.front());
    view.OnPlayerPrevious();
    ASSERT_EQ(2, play.size());
    EXPECT_EQ(QString::fromStdString(rows.front()->getLocation()), play[0][0].toString());
    EXPECT_EQ(QString::fromStdString(rows.back()->getLocation()), play[1][0].toString());

    view.OnBtnClickPlay(at(1, 1));
    ASSERT_EQ(3, play.size());
    EXPECT_EQ(QString::fromStdString(rows[1]->getLocation()), play[2][0].toString());

    QFile::remove(QString::fromStdString(rows[1]->getLocation()));
    view.OnBtnClickPlay(at(1, 1));
    // The count stays at 3: a missing file is noticed before the play signal goes out.
    EXPECT_EQ(3, play.size());
    EXPECT_EQ(2u, rows.size()) << "the row whose file went is removed";
    EXPECT_EQ(2, source.rowCount());
}

TEST_F(FileList, RenameEditorRefusesCharactersNoFileNameHolds)
{
    QWidget parent;
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 200, 30);
    EXPECT_EQ(nullptr, delegate.createEditor(&parent, option, at(0, 0))) << "only the name column";
    auto* editor = qobject_cast<QLineEdit*>(delegate.createEditor(&parent, option, at(0, 1)));
    ASSERT_NE(nullptr, editor);
    ASSERT_NE(nullptr, editor->validator());
    // validate() takes a non-const reference, so the loop variable is a plain copy. Invalid,
    // unlike Intermediate, makes a QLineEdit refuse the input outright.
    for (QString bad : {"a/b", "a:b", "a\\b", "what?", "x|y"}) {
        int pos = 0;
        EXPECT_EQ(QValidator::Invalid, editor->validator()->validate(bad, pos)) << bad.toStdString();
    }
    QString good = "Holiday 2024 (cut)";
    int pos = 0;
    EXPECT_EQ(QValidator::Acceptable, editor->validator()->validate(good, pos));

    delegate.setEditorData(editor, at(0, 1));
    EXPECT_EQ("a.mp4", editor->text());
    editor->setText("renamed");
    // The text is written through the sort model and must arrive as the title of the row in the
    // vector.
    delegate.setModelData(editor, &sort, at(0, 1));
    EXPECT_EQ("renamed", rows[0]->GetTitle());

    delegate.setEditNameEnable(false);
    EXPECT_EQ(nullptr, delegate.createEditor(&parent, option, at(0, 1)));
}

} // namespace
