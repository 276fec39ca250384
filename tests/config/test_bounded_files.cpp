// Files of the store that could crash or freeze a start: elements nested past what the
// parsers' recursion bears, larger than any file written here, or not files at all (a
// FIFO, a folder, a device). Each is refused with an "Error:" line and defaults; one that
// was read is kept as ".bad"; nothing waits on a FIFO.
#include "CBaseSetting.h"
#include "ConfigTestUtil.h"
#include "ZVXmlFiles.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

QByteArray elements(int levels)
{
    QByteArray text;
    text.reserve(levels * 7);
    for (int i = 0; i < levels; ++i)
        text += "<a>";
    for (int i = 0; i < levels; ++i)
        text += "</a>";
    return text;
}

// A settings file whose elements nest `levels` deep below its root.
QByteArray nested(int levels)
{
    return "<?xml version=\"1.0\"?>\n<Root_Item>" + elements(levels) + "</Root_Item>\n";
}

// Runs `work` on a thread of its own and waits up to 20 s for it. One still blocked in
// opening `fifo` is then let go (a writer opens it), so that the test ends and fails.
bool doneInTime(const std::function<void()>& work, const QString& fifo)
{
    std::atomic<bool> done{false};
    std::thread t([&] {
        work();
        done = true;
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const bool inTime = done;
    while (!done) {
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    t.join();
    return inTime;
}

class BoundedFilesTest : public zvtest::TempHomeTest
{
protected:
    QString file(const QString& name) { return homePath() + "/" + name; }
};

} // namespace

TEST(XmlNesting, CountsElementsOnly)
{
    struct Case
    {
        const char* text;
        int depth;
    };
    const Case cases[] = {
        {"<a><b/><c x='>' y=\"/>\"><!-- <d><d> --><![CDATA[<e><e>]]><?pi <f>?></c></a>", 2},
        {"<?xml version=\"1.0\"?><!DOCTYPE a [<!ELEMENT a (b)><!ATTLIST b c CDATA \">\">]><a><b></b><b/></a>", 2},
        {"<a><b><c></c></b><b/></a><a/>", 3},
        {"<a><b><c>", 3}, // cut off: counted all the same
        {"no elements", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.depth, ZVXmlFiles::xmlNestingDepth(c.text)) << c.text;
    EXPECT_EQ(ZVXmlFiles::kMaxXmlDepth + 1, ZVXmlFiles::xmlNestingDepth(nested(200000)));
}

// Every kind of bad file through both readers of the store: the settings store (over
// TinyXML) and the DOM files. A file nested within the bound is read as ever.
TEST_F(BoundedFilesTest, NestedHugeAndSpecialFilesGiveDefaultsAndNeverBlock)
{
    LogCapture log(homePath() + "/log");
    const QByteArray hugeText = "<Root_Item><COMMON><a>1</a></COMMON><b>"
                                + QByteArray(int(ZVXmlFiles::kMaxXmlBytes), 'x') + "</b></Root_Item>";
    struct Case
    {
        const char* name;
        std::function<bool(const QString&)> make;
        bool read; // a file that is read and refused: kept as ".bad"
    };
    const Case cases[] = {
        {"nested 200000 levels", [&](const QString& p) { return zvtest::writeFile(p, nested(200000)); }, true},
        {"nested one level past the bound",
         [&](const QString& p) { return zvtest::writeFile(p, nested(ZVXmlFiles::kMaxXmlDepth)); }, true},
        {"larger than 64 MB", [&](const QString& p) { return zvtest::writeFile(p, hugeText); }, true},
        {"a FIFO", [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; }, false},
        {"a folder", [](const QString& p) { return QDir().mkpath(p); }, false},
        {"a link to a device", [](const QString& p) { return QFile::link("/dev/zero", p); }, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString settings = file(QString("settings%1.xml").arg(n)), dom = file(QString("dom%1.xml").arg(n));
        ++n;
        ASSERT_TRUE(c.make(settings) && c.make(dom));
        const QByteArray before = c.read ? zvtest::readBytes(settings) : QByteArray();
        const int logged = log.text().count("Error:");

        int a = 7;
        bool loaded = true;
        EXPECT_TRUE(doneInTime([&] {
            CBaseSetting set;
            set.Bind("COMMON", "a", SETTING_VAL_INT, &a);
            loaded = set.Load(settings);
        }, settings)) << "blocked";
        EXPECT_FALSE(loaded);
        EXPECT_EQ(7, a);
        EXPECT_EQ(c.read, QFileInfo::exists(settings + ".bad"));
        if (c.read)
            EXPECT_TRUE(zvtest::readBytes(settings + ".bad") == before) << "not kept whole";

        QDomDocument doc;
        bool domLoaded = false;
        EXPECT_TRUE(doneInTime([&] { domLoaded = ZVXmlFiles::loadDom(dom, doc); }, dom)) << "blocked";
        // A file read and refused is an empty document, its bytes moved aside; no file, no document.
        EXPECT_EQ(c.read, domLoaded);
        if (c.read) {
            EXPECT_EQ("ROOTITEM", doc.documentElement().tagName());
            EXPECT_TRUE(zvtest::readBytes(dom + ".bad") == before);
        }
        EXPECT_GE(log.text().count("Error:"), logged + 2) << log.text().toStdString();
    }

    // Within the bound: read as ever.
    const QString deep = file("deep.xml");
    ASSERT_TRUE(zvtest::writeFile(deep, "<Root_Item><COMMON><a>1</a></COMMON>" + elements(ZVXmlFiles::kMaxXmlDepth - 1)
                                            + "</Root_Item>"));
    int a = 7;
    CBaseSetting set;
    set.Bind("COMMON", "a", SETTING_VAL_INT, &a);
    EXPECT_TRUE(set.Load(deep));
    EXPECT_EQ(1, a);
    EXPECT_FALSE(QFileInfo::exists(deep + ".bad"));
}
