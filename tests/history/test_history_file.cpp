// RecordHistory.xml through the manager: the format read back by Python,
// bad files, two managers on one file, and the signals of removals.
#include "QHistoryChunk.h"
#include "QHistoryManager.h"
#include "ZvCapturedLog.h"
#include "ZvTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Builds a heap record with the usual fields filled in. The tests hand it to a manager with
// AddHistoryItem(record, false), which lists this very object instead of a copy. Category is set
// only when one is given, so other records have no such value at all.
QHistoryChunk* historyRecord(const QString& path, const QString& category = QString())
{
    auto* record = new QHistoryChunk(false);
    record->SetValue("FilePath", QNodeValue(path));
    record->SetValue("Duration", QNodeValue((long long)60000000));
    record->SetValue("FileSize", QNodeValue((long long)1234));
    record->SetValue("CreateTime", QNodeValue((long long)1700000000));
    record->SetValue("Width", QNodeValue(1920));
    record->SetValue("Height", QNodeValue(1080));
    record->SetValue("MediaType", QNodeValue("Video"));
    record->SetValue("FormatType", QNodeValue("mp4"));
    record->SetValue("IsNewFile", QNodeValue(true));
    if (!category.isEmpty())
        record->SetValue("Category", QNodeValue(category));
    return record;
}

// Reads the file with a manager of its own, so a test sees what is on disk and not what its own
// manager has in memory. Saving is off and the second argument of ReadHistory is false, so looking
// at the file cannot change it.
QStringList pathsIn(const QString& file)
{
    QHistoryManager reader;
    reader.SetSaveAuto(false);
    reader.ReadHistory(file, false);
    QStringList paths;
    for (int i = 0; i < reader.GetItemCount(); ++i)
        paths << reader.GetItemAt(i)->Value("FilePath").toQString();
    return paths;
}

}  // namespace

TEST(HistoryFile, WrittenFormatReadByPython)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("RecordHistory.xml");
    {
        // Lives in a block of its own, so that the file is complete, with anything written when
        // the manager ends, before Python opens it.
        QHistoryManager manager;
        manager.ReadHistory(file, true);
        // As a plain string this is C:\Videos\\one.mp4. It is stored as C:/Videos/one.mp4, with
        // forward slashes and the doubled separator reduced to one, as is /v//two.mp4 below.
        QHistoryChunk* first = historyRecord("C:\\Videos\\\\one.mp4");
        first->SetValue("IsNewFile", QNodeValue(false));
        ASSERT_TRUE(manager.AddHistoryItem(first, false));
        // Only the path is set here. The numeric attributes are still written, as 0, while
        // MediaType and FormatType are left out, which gives 11 attributes instead of 13.
        auto* second = new QHistoryChunk(false);
        second->SetValue("FilePath", QNodeValue("/v//two.mp4"));
        manager.AddHistoryItem(second, false);
    }
    const char* script = R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
print(root.tag, root.get("VERSION"))
for item in root.findall("HISTORY_ITEM"):
    print(len(list(item)), repr(item.text), "|".join(item.attrib.keys()))
    print("|".join(item.attrib.values()))
)";
    const zvtest::RunResult r = zvtest::run("python3", {"-c", script, file});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QStringList lines = QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts);
    // One line for the root and two for each of the two records.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], "ROOTITEM 1");
    // "0 None" means no child elements and no text: all of a record is in its attributes. Their
    // order is fixed by the writer and not by the SetValue calls, which set Duration before
    // FileSize.
    EXPECT_EQ(lines[1], "0 None FilePath|FileSize|Duration|CreateTime|PlayPosition|Width|Height|BitRate|SampleRate|"
                        "Channels|IsNewFile|MediaType|FormatType");
    EXPECT_EQ(lines[2], "C:/Videos/one.mp4|1234|60000000|1700000000|0|1920|1080|0|0|0|0|Video|mp4");
    EXPECT_EQ(lines[3], "0 None FilePath|FileSize|Duration|CreateTime|PlayPosition|Width|Height|BitRate|SampleRate|"
                        "Channels|IsNewFile");
    EXPECT_EQ(lines[4], "/v/two.mp4|0|0|0|0|0|0|0|0|0|0");
}

TEST(HistoryFile, ReadsRecordsInOrderAmongOtherElements)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("RecordHistory.xml");
    // Only direct children of the root count. OTHER and the loose text are passed over, and the
    // record inside X is not picked up.
    ASSERT_TRUE(zvtest::writeFile(file, "<?xml version=\"1.0\"?><ROOTITEM VERSION=\"1\">"
                                        "<HISTORY_ITEM FilePath=\"/a.mp4\"/><OTHER/>"
                                        "<HISTORY_ITEM FilePath=\"/b.mp4\"/>text<X><HISTORY_ITEM FilePath=\"/no.mp4\"/></X>"
                                        "<HISTORY_ITEM FilePath=\"/c.mp4\"/></ROOTITEM>"));
    EXPECT_EQ(pathsIn(file), (QStringList{"/a.mp4", "/b.mp4", "/c.mp4"}));
}

TEST(HistoryFile, BadFilesGiveAnEmptyListAndAreKept)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("RecordHistory.xml");
    struct Case
    {
        // One damaged file and what reading it must do: whether something is logged, whether the
        // bytes are kept under ".bad", and a piece of text the log must contain.
        QByteArray content;
        bool logged;
        bool keptAsBad;
        const char* line;
    };
    // In turn: a version above 1, a file cut off inside an attribute, a different root element,
    // and the right root without a VERSION.
    const Case cases[] = {
        {"<?xml version=\"1.0\"?><ROOTITEM VERSION=\"2\"><HISTORY_ITEM FilePath=\"/new.mp4\"/></ROOTITEM>", true, true,
         "[UI] History XML Version > 1"},
        {"<?xml version=\"1.0\"?><ROOTITEM VERSION=\"1\"><HISTORY_ITEM FilePath=", true, true, "Error:"},
        // Well-formed, but no history: replaced all the same by the next save.
        {"<?xml version=\"1.0\"?><OTHER VERSION=\"1\"><HISTORY_ITEM FilePath=\"/x.mp4\"/></OTHER>", true, true, "Error:"},
        {"<?xml version=\"1.0\"?><ROOTITEM><HISTORY_ITEM FilePath=\"/x.mp4\"/></ROOTITEM>", true, true, "Error:"},
    };
    for (const Case& c : cases) {
        // A copy left by the previous case would make the check for ".bad" pass by itself.
        QFile::remove(file + ".bad");
        ASSERT_TRUE(zvtest::writeFile(file, c.content));
        // Declared outside the manager's block, so it also catches what is logged while the
        // manager saves and ends.
        zvtest::CapturedLog log;
        {
            QHistoryManager manager;
            // The read fails, but with true as second argument the path is still taken for saving,
            // which is why the record added below ends up in this file.
            EXPECT_FALSE(manager.ReadHistory(file, true));
            EXPECT_EQ(manager.GetItemCount(), 0);
            EXPECT_EQ(QFile::exists(file + ".bad"), c.keptAsBad) << c.content.constData();
            if (c.keptAsBad)
                EXPECT_EQ(zvtest::readBytes(file + ".bad"), c.content);
            manager.AddHistoryItem(historyRecord("/mine.mp4"), false);
        }
        if (c.logged)
            EXPECT_TRUE(log.text().contains(c.line)) << log.text().toStdString();
        else
            EXPECT_TRUE(log.text().trimmed().isEmpty() || !log.text().contains("History")) << log.text().toStdString();
        EXPECT_EQ(pathsIn(file), QStringList{"/mine.mp4"}) << "the next save replaces the whole history";
    }
}

// A history nested far past what the parser's recursion bears, and one that is a FIFO or
// a folder: an empty history at once, the nested one kept as ".bad", the next save a whole
// new file in its place.
TEST(HistoryFile, NestedAndSpecialFilesGiveAnEmptyListAtOnce)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("RecordHistory.xml");
    // The tags are never closed. With 50000 of them, a parser that calls itself for each level
    // would need as many nested calls.
    QByteArray deep = "<?xml version=\"1.0\"?><ROOTITEM VERSION=\"1\"><HISTORY_ITEM FilePath=\"/a.mp4\"/>";
    for (int i = 0; i < 50000; ++i)
        deep += "<X>";
    struct Case
    {
        const char* name;
        // Creates the object under the history's path. Each one needs the path to be free, so the
        // loop clears it at its end.
        std::function<bool()> make;
        bool keptAsBad;
    };
    const Case cases[] = {
        {"nested 50000 levels", [&] { return zvtest::writeFile(file, deep); }, true},
        {"a FIFO", [&] { return ::mkfifo(QFile::encodeName(file).constData(), 0600) == 0; }, false},
        {"a folder", [&] { return QDir().mkpath(file); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.make());
        zvtest::CapturedLog log;
        // Written by the reader thread and polled by the test's thread, hence atomic.
        std::atomic<bool> done{false};
        // The read runs in its own thread because opening a FIFO for reading can wait for a writer
        // without end. The test then waits at most 20 seconds and reports the block instead of
        // hanging.
        std::thread reader([&] {
            QHistoryManager manager;
            // Without saving, the object under test stays as it was made until the loop removes
            // it.
            manager.SetSaveAuto(false);
            EXPECT_FALSE(manager.ReadHistory(file, true));
            EXPECT_EQ(manager.GetItemCount(), 0);
            done = true;
        });
        const bool inTime = QTest::qWaitFor([&] { return done.load(); }, 20000);
        if (!inTime) {
            // Let a reader blocked on the FIFO go, so that the test ends.
            const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_NONBLOCK);
            // With O_NONBLOCK the open fails when nobody has the FIFO open for reading, so there
            // may be no descriptor to close. When it succeeds, the close gives the reader its end
            // of file.
            if (fd >= 0)
                ::close(fd);
        }
        reader.join();
        EXPECT_TRUE(inTime) << "the reader blocked";
        EXPECT_TRUE(log.text().contains("Error:")) << log.text().toStdString();
        EXPECT_EQ(QFile::exists(file + ".bad"), c.keptAsBad);
        // Compared as a bool, so that a mismatch does not print the 150000 bytes of tags.
        if (c.keptAsBad)
            EXPECT_TRUE(zvtest::readBytes(file + ".bad") == deep);
        QFile::remove(file + ".bad");
        // QFile::remove does not delete a folder, so that case needs its own removal.
        if (QFileInfo(file).isDir())
            QDir(file).removeRecursively();
        else
            QFile::remove(file);
    }
}

TEST(HistoryFile, TwoManagersKeepEachOthersRecords)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("RecordHistory.xml");
    {
        QHistoryManager seed;
        seed.ReadHistory(file, true);
        seed.AddHistoryItem(historyRecord("/one.mp4"), false);
        seed.AddHistoryItem(historyRecord("/two.mp4"), false);
    }
    QHistoryManager a;
    // From here on, a holds one.mp4 and two.mp4 in memory and knows nothing of the record b adds
    // next.
    ASSERT_TRUE(a.ReadHistory(file, true));
    {
        QHistoryManager b;
        b.ReadHistory(file, true);
        b.AddHistoryItem(historyRecord("/three.mp4"), false);
    }
    // Index 1 is two.mp4. The save that follows has to join a's removal with the record b wrote:
    // writing a's own list alone would lose three.mp4, and keeping the file's list would bring
    // two.mp4 back.
    ASSERT_TRUE(a.DeleteHistoryItemAt(1));
    EXPECT_EQ(pathsIn(file), (QStringList{"/one.mp4", "/three.mp4"}));
    // Keeps a from writing again when it ends.
    a.SetSaveAuto(false);
}

TEST(HistoryFile, AddRemoveSignalsAndOwnership)
{
    QTemporaryDir dir;
    QHistoryManager manager;
    manager.SetSavePath(dir.filePath("RecordHistory.xml"));
    QHistoryChunk* shared1 = historyRecord("/1.mp4", "Work");
    QHistoryChunk* shared2 = historyRecord("/2.mp4", "Work");
    QHistoryChunk* alone = historyRecord("/3.mp4", "Home");
    // With false the manager lists the given objects themselves, at positions 0 to 2.
    for (QHistoryChunk* r : {shared1, shared2, alone})
        manager.AddHistoryItem(r, false);
    QHistoryChunk mine(false);
    mine.SetValue("FilePath", QNodeValue("/4.mp4"));
    // With true it lists a copy. That is needed here, since mine is on the stack and must not be
    // freed by the manager.
    manager.AddHistoryItem(&mine, true);
    EXPECT_NE(manager.GetItemAt(3), &mine) << "a copy";
    EXPECT_EQ(manager.GetItemAt(-1), nullptr);
    EXPECT_EQ(manager.GetItemAt(4), nullptr);
    EXPECT_FALSE(manager.AddHistoryItem(nullptr, false));

    // Connected after the additions, so that it counts removals only.
    QSignalSpy categories(&manager, &QHistoryManager::emitCategoryChange);
    // With true the manager also frees the record, so shared1 must not be used after this line.
    EXPECT_TRUE(manager.DeleteHistoryItem(shared1, true));
    EXPECT_EQ(categories.size(), 0) << "Work is still there";
    // With false the record is only taken off the list and belongs to the test again, which
    // deletes it below.
    EXPECT_TRUE(manager.DeleteHistoryItem(alone, false));
    ASSERT_EQ(categories.size(), 1);
    EXPECT_FALSE(categories.last().at(0).value<QSet<QString>>().contains("Home"));
    // Returns false and leaves the record alone in spite of the true, so the delete after it is
    // the only one.
    EXPECT_FALSE(manager.DeleteHistoryItem(alone, true)) << "no longer listed";
    delete alone;
    // Blanks around the name are ignored.
    EXPECT_TRUE(manager.haveCategory(" Work "));
    EXPECT_EQ(pathsIn(dir.filePath("RecordHistory.xml")), (QStringList{"/2.mp4", "/4.mp4"}));
}

// A manager that only read the file has nowhere to save: it writes nothing and
// logs nothing, however it ends.
TEST(HistoryFile, ManagerWithoutASavePathWritesNothing)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("RecordHistory.xml");
    {
        QHistoryManager seed;
        seed.ReadHistory(file, true);
        seed.AddHistoryItem(historyRecord("/one.mp4"), false);
    }
    const QByteArray before = zvtest::readBytes(file);
    zvtest::CapturedLog log;
    {
        QHistoryManager reader;
        // The false is the point of the test: the records are loaded but the path is not taken for
        // saving.
        ASSERT_TRUE(reader.ReadHistory(file, false));
        EXPECT_EQ(reader.GetItemCount(), 1);
        reader.AddHistoryItem(historyRecord("/two.mp4"), false);
        EXPECT_TRUE(reader.DeleteHistoryItemAt(0));
    }
    EXPECT_EQ(zvtest::readBytes(file), before);
    // Neither a ".bad" copy nor a temporary file may be left beside the history.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"RecordHistory.xml"});
    EXPECT_FALSE(log.text().contains("Error:")) << log.text().toStdString();
}

TEST(HistoryFile, FailedSaveIsLogged)
{
    QTemporaryDir dir;
    zvtest::CapturedLog log;
    QHistoryManager manager;
    // This manager has no path of its own, and each save below names its target.
    manager.SetSaveAuto(false);
    manager.AddHistoryItem(historyRecord("/a.mp4"), false);
    EXPECT_FALSE(manager.SaveHistory(dir.filePath("missing/folder/RecordHistory.xml")));
    EXPECT_TRUE(log.text().contains("Error:"));
    // The same manager can save after a failure, once the folder exists.
    EXPECT_TRUE(manager.SaveHistory(dir.filePath("RecordHistory.xml")));
}
