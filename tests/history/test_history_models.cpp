// Columns, the history list models and the media table's tool tip.
#include "QHistoryChunk.h"
#include "QHistoryHeaderManager.h"
#include "QHistoryManager.h"
#include "QHistoryModel.h"
#include "QProjectSetting.h"
#include "QTableViewEx.h"
#include "QZVProjectSetting.h"
#include "ZvTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <memory>

namespace {

// Owns the records the tests list. Models are given the address of rows and read the same list, so
// each test declares the fixture before its model and proxy; locals are destroyed in reverse
// order, and the records outlive what displays them. The pointer add() returns is borrowed, for
// setting further values.
struct HistoryRowsFixture
{
    ~HistoryRowsFixture()
    {
        for (IBaseChunk* row : rows)
            delete row;
    }
    QHistoryChunk* add(const QString& path, const QString& type = "Video", quint64 created = 0)
    {
        auto* record = new QHistoryChunk(false);
        record->SetValue("FilePath", QNodeValue(path));
        record->SetValue("MediaType", QNodeValue(type));
        record->SetValue("CreateTime", QNodeValue((unsigned long long)created));
        rows.push_back(record);
        return record;
    }
    QHistoryRows rows;
};

// Names of the proxy's rows, in its order.
QStringList shown(QHistorySortModelEx& proxy)
{
    QStringList names;
    // Column 1 is Name in the {"Cover", "Name"} header list the callers set. Indexing through the
    // proxy gives its filtered, sorted view rather than the list order.
    for (int r = 0; r < proxy.rowCount(); ++r)
        names << proxy.index(r, 1).data().toString();
    return names;
}

// Installs a settings object with the given project mode for one test.
struct ProjectModeScope
{
    explicit ProjectModeScope(RecorderProjectMode mode)
    {
        auto* settings = new QProjectSetting;
        QZVProjectSetting::projectInstance()->setProDataConfig(settings);
        // The mode is written after the object is installed, through the same pointer, so it must
        // be set before the test triggers any filtering.
        settings->n_project_mode = mode;
    }
    // The destructor body runs before members are destroyed, so the settings are uninstalled while
    // the temporary home still exists.
    ~ProjectModeScope() { QZVProjectSetting::projectInstance()->setProDataConfig(nullptr); }
    zvtest::TempHome home;
};

}  // namespace

TEST(HistoryColumns, AddReplaceDeleteAndLookups)
{
    QHistoryHeaderManager headers;
    QSignalSpy changes(&headers, &QHistoryHeaderManager::emitHeaderChange);
    EXPECT_EQ(headers.addHistoryHeader({"FilePath"}, 0, DisplayFileName), 0);
    EXPECT_EQ(headers.addHistoryHeader({"Width", "Height"}, 1, DisplayDefault), 1);
    // Column 5 is past the end with two columns present, so the header lands at the next free
    // column, 2.
    EXPECT_EQ(headers.addHistoryHeader({"FileSize"}, 5, DisplaySizeAuto), 2);
    EXPECT_EQ(headers.addHistoryHeader({"Duration"}, 1, DisplayTimeHMS), 1) << "replaces column 1";
    EXPECT_EQ(headers.columnCount(), 3);
    // at() takes a list position and atColumn() a column number. After the replacement the list is
    // FilePath (0), FileSize (2), Duration (1), so position 2 holds column 1.
    EXPECT_EQ(headers.at(2)->key(0), "Duration") << "the new header goes last in the list";
    EXPECT_EQ(headers.atColumn(1)->key(0), "Duration");
    EXPECT_EQ(headers.getColumn("  FilePath "), 0);
    // Height was the second key of the replaced column and went with it. The line above shows that
    // lookups ignore surrounding spaces.
    EXPECT_EQ(headers.getColumn("Height"), -1);
    headers.deleteColumn(1);
    EXPECT_EQ(headers.columnCount(), 2);
    EXPECT_EQ(headers.getKey(1), "FileSize") << "renumbered";
    // Neither a delete beyond the last column nor a new display mode may emit the change signal.
    const int before = changes.size();
    headers.deleteColumn(3);
    headers.setColumnDisplay(0, DisplayBaseName);
    EXPECT_EQ(changes.size(), before);
    EXPECT_EQ(headers.getKey(-1), "");
    EXPECT_EQ(headers.at(2), nullptr);
    EXPECT_EQ(headers.getHeaderName("FilePath"), "FilePath");
    // Until here the name falls back to the key itself; with a null callback it becomes empty.
    headers.setHeaderCallBack(nullptr);
    EXPECT_EQ(headers.getHeaderName("FilePath"), "");
}

TEST(HistoryModels, ModelTesterRunsCleanWith0And1And50Rows)
{
    for (int count : {0, 1, 50}) {
        HistoryRowsFixture f;
        for (int i = 0; i < count; ++i)
            f.add(QStringLiteral("/x/%1.mp4").arg(i), i % 3 ? "Video" : "Audio", quint64(i));
        QHistoryModelEx model;
        model.setHeaderList({"Cover", "Name"});
        model.setDatas(&f.rows);
        model.refresh();
        QHistorySortModelEx proxy;
        proxy.setSourceModel(&model);
        // Attached once both models are filled, the testers check every signal from the sorting,
        // filtering and insertion below. Fatal mode aborts the run at the first broken model rule.
        QAbstractItemModelTester modelTester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        QAbstractItemModelTester proxyTester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
        proxy.sort(1);
        proxy.setFilterFileType(QHistorySortModelEx::FileTypeVideo);
        // Back to all types, so that the final count includes the Audio rows: of 50 rows, those
        // with i divisible by 3 are Audio, 17 in all.
        proxy.setFilterFileType(QHistorySortModelEx::FileTypeAll);
        f.add("/x/late.mp4");
        // The record must already be in the shared list, since this call only tells the model that
        // a last row was added.
        model.insertRefeshLastRow();
        EXPECT_EQ(proxy.rowCount(), count + 1);
    }
}

TEST(HistoryModels, TypeFilterAndProjectMode)
{
    HistoryRowsFixture f;
    f.add("/v.mp4", "Video");
    f.add("/a.mp3", "Audio");
    f.add("/l.mp3", "audio");
    f.add("/i.png", "Image");
    QHistoryModelEx model;
    model.setHeaderList({"Cover", "Name"});
    model.setDatas(&f.rows);
    model.refresh();
    QHistorySortModelEx proxy;
    proxy.setSourceModel(&model);
    // Created after setSourceModel(), which itself resets the proxy and would spoil the counts.
    QSignalSpy resets(&proxy, &QAbstractItemModel::modelReset);

    proxy.setFilterFileType(QHistorySortModelEx::FileTypeAudio);
    EXPECT_EQ(shown(proxy), QStringList{"a.mp3"}) << "MediaType compares with case";
    EXPECT_EQ(resets.size(), 1);
    proxy.setFilterFileType(QHistorySortModelEx::FileTypeAudio);
    EXPECT_EQ(resets.size(), 1) << "the same filter again does not reset";

    {
        ProjectModeScope audio(ProjectMode_Audio);
        // Even with all types requested, the audio project mode narrows the list to Audio records.
        proxy.setFilterFileType(QHistorySortModelEx::FileTypeAll);
        EXPECT_EQ(shown(proxy), QStringList{"a.mp3"});
    }
    {
        ProjectModeScope webcam(ProjectMode_Webcam);
        // The filter is still FileTypeAll from the block above, and setting an equal filter does
        // nothing. Passing through FileTypeNone makes the next call a real change, so the rows are
        // filtered again under the new mode.
        proxy.setFilterFileType(QHistorySortModelEx::FileTypeNone);
        proxy.setFilterFileType(QHistorySortModelEx::FileTypeAll);
        // Webcam mode drops exactly "Audio"; the lower-case "audio" record stays.
        EXPECT_EQ(shown(proxy), (QStringList{"v.mp4", "l.mp3", "i.png"}));
    }
}

TEST(HistoryModels, SortModesAndNameEditing)
{
    HistoryRowsFixture f;
    // The two times straddle the signed 32-bit limit: 2147483653 and 2147483643. Cut to a signed
    // int, the first would turn negative and sort ahead of the others.
    f.add("/x/apple.mp4", "Video", (1ULL << 31) + 5);
    f.add("/x/Zed.mp4", "Video", (1ULL << 31) - 5);
    f.add("/x/Clip.1.mp4", "Video", 100);
    f.add("/x/Clip.2.mp4", "Video", 100);
    QHistoryModelEx model;
    model.setHeaderList({"Cover", "Name"});
    model.setDatas(&f.rows);
    model.refresh();
    QHistorySortModelEx proxy;
    proxy.setSourceModel(&model);

    proxy.SetSortMode(QHistorySortModelEx::SortByName);
    proxy.sort(1, Qt::AscendingOrder);
    // Names compare by character code, so upper case precedes lower: C (67), Z (90), a (97).
    EXPECT_EQ(shown(proxy), (QStringList{"Clip.1.mp4", "Clip.2.mp4", "Zed.mp4", "apple.mp4"}));
    proxy.SetSortMode(QHistorySortModelEx::SortByTime);
    proxy.sort(0, Qt::AscendingOrder);
    EXPECT_EQ(shown(proxy), (QStringList{"Clip.1.mp4", "Clip.2.mp4", "Zed.mp4", "apple.mp4"}))
        << "equal times keep list order; 2^31 + 5 after 2^31 - 5";

    QSignalSpy names(&model, &QHistoryModelEx::emitChangeName);
    // Editing only announces the new name as the signal's second argument; the stored FilePath is
    // unchanged. Source row 0 is still apple.mp4, because sorting the proxy does not move source
    // rows.
    EXPECT_TRUE(model.setData(model.index(0, 1), "renamed.mp4", Qt::DisplayRole));
    ASSERT_EQ(names.size(), 1);
    EXPECT_EQ(names.first().at(1).toString(), "renamed.mp4");
    EXPECT_EQ(f.rows[0] ? static_cast<QHistoryChunk*>(f.rows[0])->Value("FilePath").toQString() : QString(),
              "/x/apple.mp4");
    EXPECT_EQ(model.flags(model.index(0, 1)), Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
}

TEST(HistoryModels, HeaderColumnsTextAndTypedSort)
{
    HistoryRowsFixture f;
    QHistoryChunk* big = f.add("/b.mkv");
    big->SetValue("Width", QNodeValue(1920));
    big->SetValue("Height", QNodeValue(1080));
    big->SetValue("FormatType", QNodeValue("mkv"));
    QHistoryChunk* small = f.add("/s.mp4");
    small->SetValue("Width", QNodeValue(1280));
    small->SetValue("Height", QNodeValue(720));
    small->SetValue("FormatType", QNodeValue("mp4"));
    QHistoryHeaderManager headers;
    headers.addHistoryHeader({"Width", "Height"}, 0, DisplayDefault);
    headers.addHistoryHeader({"FormatType"}, 1, DisplayDefault);
    // No record stores a Resolution value; the text is built from Width and Height, as in
    // 1280x720.
    headers.addHistoryHeader({"Resolution"}, 2, DisplayDefault);
    QHistoryModel model;
    model.setHeaderManager(&headers);
    model.setDatas(&f.rows);
    model.refresh();
    // A column with several keys is titled by its first, while its cell joins the values with a
    // line break.
    EXPECT_EQ(model.headerList(), (QStringList{"Width", "FormatType", "Resolution"}));
    EXPECT_EQ(model.index(0, 0).data().toString(), "1920\n1080");
    EXPECT_EQ(model.index(0, 1).data().toString(), "MKV");
    QHistorySortModel proxy;
    proxy.setHeaderManager(&headers);
    proxy.setSourceModel(&model);
    proxy.sort(2, Qt::AscendingOrder);
    // The smaller video was added second, so finding it first shows that the sort moved it.
    EXPECT_EQ(proxy.index(0, 2).data().toString(), "1280x720");
}

TEST(HistoryModels, MediaTableToolTip)
{
    HistoryRowsFixture f;
    QHistoryChunk* video = f.add("/x/My.Clip.final.mov", "Video");
    // Sizes use decimal units: 1536000 / 1000000 = 1.536, shown as 1.54 MB. Dividing by 1024 twice
    // would give 1.46.
    video->SetValue("FileSize", QNodeValue((unsigned long long)1536000));
    QHistoryChunk* audio = f.add("/x/song.mp3", "Audio");
    audio->SetValue("Title", QNodeValue("A Song"));
    audio->SetValue("Artist", QNodeValue("Someone"));
    QHistoryModelEx model;
    model.setHeaderList({"Cover", "Name"});
    model.setDatas(&f.rows);
    model.refresh();
    QHistorySortModelEx proxy;
    proxy.setSourceModel(&model);
    QTableViewEx view;
    view.setModel(&proxy);
    view.setSortModel(&proxy);
    QString tip;
    // Called by name through the meta-object system, so the method name and the argument types
    // must match the declaration. If the call fails, tip keeps its old text and the checks below
    // fail.
    QMetaObject::invokeMethod(&view, "showToolTipText", Q_RETURN_ARG(QString, tip), Q_ARG(QModelIndex, proxy.index(0, 1)));
    EXPECT_TRUE(tip.contains("Name: My.Clip.final.mov")) << tip.toStdString();
    EXPECT_TRUE(tip.contains("File size: 1.54 MB")) << tip.toStdString();
    // No sort was applied, so proxy row 1 is the second record added, the audio one.
    QMetaObject::invokeMethod(&view, "showToolTipText", Q_RETURN_ARG(QString, tip), Q_ARG(QModelIndex, proxy.index(1, 1)));
    EXPECT_TRUE(tip.contains("A Song")) << tip.toStdString();
    EXPECT_TRUE(tip.contains("Someone")) << tip.toStdString();
}
