/*
 * Checks the media table's tooltip texts, its signal for an emptied selection and its translation
 * of an index into a screen point. Tooltip data comes through a function installed on the view
 * class, here backed by a map from row record to entry texts. The view sits on a sort model over
 * the details model, so tooltips are asked for with sort indexes while getIndexPoint takes a
 * source index.
 */
#include "IBaseChunk.h"
#include "QBaseDetailsModel.h"
#include "QTableViewEx.h"
#include "QZVBaseSortModel.h"
#include "ZvTestSupport.h"

#include <QItemSelectionModel>
#include <QMap>
#include <QSignalSpy>

#include <vector>

namespace {

// Stands in for the history library: entry texts by row record.
QMap<IBaseChunk*, MediaTipFields> g_fields;
// An unknown row returns false and leaves *out untouched.
bool fields(IBaseChunk* row, MediaTipFields* out)
{
    if (!g_fields.contains(row))
        return false;
    *out = g_fields.value(row);
    return true;
}

// Republishes showToolTipText so that the tests can call it directly.
class Tester : public QTableViewEx
{
public:
    using QTableViewEx::showToolTipText;
};

// Fills resolution and duration whatever the type, so a line absent from a description was left
// out by the type and not for lack of data.
MediaTipFields entry(const QString& type)
{
    MediaTipFields f;
    f.name = "REC_1.mp4";
    f.mediaType = type;
    f.fileSize = 1500000;
    f.fileSizeText = "1.5 MB";
    f.resolution = "1920x1080";
    f.durationText = "00:01:05";
    f.createTimeText = "2026-12-14 06:30:00";
    return f;
}

} // namespace

TEST(MediaTable, ToolTipTextsByMediaType)
{
    MediaTipFields audio = entry("Audio");
    audio.name = "my.mp3";
    audio.title = "Song";
    audio.artist = "Band";
    MediaTipFields empty = entry("Image");
    // The text still says "1.5 MB"; the numeric size of 0 alone drops the line.
    empty.fileSize = 0;
    // Type names match case-sensitively: "video" fits no known type, so its resolution and
    // duration are both left out. Audio skips the resolution it was given.
    const struct { const char* name; MediaTipFields f; const char* want; } cases[] = {
        {"video", entry("Video"),
         "Name: REC_1.mp4\nFile size: 1.5 MB\nResolution: 1920x1080\nDuration: 00:01:05\nCreate time: 2026-12-14 06:30:00"},
        {"audio", audio,
         "Name: my.mp3\nTitle: Song\nArtist: Band\nFile size: 1.5 MB\nDuration: 00:01:05\nCreate time: 2026-12-14 06:30:00"},
        {"image without size", empty, "Name: REC_1.mp4\nResolution: 1920x1080\nCreate time: 2026-12-14 06:30:00"},
        {"lower-case type", entry("video"), "Name: REC_1.mp4\nFile size: 1.5 MB\nCreate time: 2026-12-14 06:30:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.want, QTableViewEx::entryDescription(c.f));
    }
}

TEST(MediaTable, ColumnsSignalsAndPoints)
{
    std::vector<IBaseChunk*> rows{new IBaseChunk(), new IBaseChunk()};
    QBaseDetailsModel model;
    model.setHeaderList({"Name", "Size", "Rename", "Open", "Edit", "Delete", "Extra"});
    model.setDatas(&rows);
    QZVBaseSortModel sort;
    sort.setSourceModel(&model);
    Tester view;
    view.setSourceModel(&model);
    view.setSortModel(&sort);
    view.setModel(&sort);
    view.resize(600, 200);

    // No history function installed yet: an entry has no description.
    EXPECT_TRUE(view.showToolTipText(sort.index(0, 0)).isEmpty());
    g_fields[rows[0]] = entry("Video");
    QTableViewEx::setTipFieldsFunction(fields);
    EXPECT_TRUE(view.showToolTipText(sort.index(0, 1)).startsWith("Name: REC_1.mp4\n"));
    // Row 1 has no entry in the map, yet column 3 answers: action columns have fixed texts. Column
    // 1 describes the entry just as the name column does, and column 6 lies past the known columns
    // and gives nothing.
    EXPECT_EQ("Open file location", view.showToolTipText(sort.index(1, 3)));
    EXPECT_EQ("Delete", view.showToolTipText(sort.index(0, 5)));
    EXPECT_TRUE(view.showToolTipText(sort.index(0, 6)).isEmpty());
    EXPECT_TRUE(view.showToolTipText(QModelIndex()).isEmpty());
    // The function is installed for the class, not for one view, so it would stay active in later
    // tests.
    QTableViewEx::setTipFieldsFunction(nullptr);

    QSignalSpy invalid(&view, &QTableViewEx::sigClickInvalidRect);
    view.selectionModel()->select(sort.index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(0, invalid.count());
    // The signal reports a selection that became empty; selecting a row above did not raise it.
    view.selectionModel()->clearSelection();
    EXPECT_EQ(1, invalid.count());

    const QModelIndex src = model.index(1, 1);
    const QRect r = view.visualRect(sort.mapFromSource(src));
    // The expected point is the centre of the cell. The source index has to be mapped to the sort
    // model first, because the view lays out sort indexes.
    EXPECT_EQ(view.mapToGlobal(r.topLeft() + QPoint(r.width() / 2, r.height() / 2)), view.getIndexPoint(src));

    Tester bare;
    // A view without models and an invalid index still gives a defined point.
    EXPECT_EQ(QPoint(0, 0), bare.getIndexPoint(QModelIndex()));
    for (IBaseChunk* r : rows)
        delete r;
}
