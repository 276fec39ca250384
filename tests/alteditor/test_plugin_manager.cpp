// The effect loader: the folder rule, what it logs, and what it hands to the effect engine.
#include "ZvTestSupport.h"

#include "ZVKXPluginManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Runs the effect loader against folders with real, absent, junk and fake modules, and checks its
// log lines, its function lookups and the calls it passes on. The loader is one shared instance,
// so the fixture resets its base folder before each test and unloads it afterwards. Qt messages
// are diverted into this list, which lets tests count exact log lines. A test that needs its own
// folder calls makeBase() before Init(), because that is what points the loader at the folder.
QStringList g_messages;

void collect(QtMsgType, const QMessageLogContext&, const QString& message) { g_messages << message; }

uint32_t g_setterCalls = 0;
// The result encodes the size it was given: a 56-byte record yields 1056 and size 0 yields 1000. A
// plain 0 from SetEffectNameParam therefore means that the setter's answer did not come back.
uint32_t countingSetter(void*, const char*, const void*, uint32_t size)
{
    ++g_setterCalls;
    return 1000 + size;
}

class PluginManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_messages.clear();
        g_setterCalls = 0;
        m_previous = qInstallMessageHandler(collect);
        ZVKXPluginManager::setBaseFolder(QString());
    }
    void TearDown() override
    {
        // The instance outlives the fixture, while m_dir is deleted with it, so the libraries
        // loaded from that folder are released first. The message handler is still the collecting
        // one at this point.
        ZVKXPluginManager::GetInstance()->UnInit();
        ZVKXPluginManager::setBaseFolder(QString());
        qInstallMessageHandler(m_previous);
        qunsetenv("FAKE_FXHOST_LOG");
        qunsetenv("FAKE_FXHOST_REFUSE");
    }
    // A bundle-like folder whose Frameworks/ holds the given files under the given names.
    QString makeBase(const QList<QPair<QString, QString>>& files)
    {
        // ASSERT macros return without a value, so a helper that returns a QString has to use
        // EXPECT.
        EXPECT_TRUE(QDir(m_dir.path()).mkpath("Frameworks"));
        // Each pair is a source path and the name to give the copy, so one built library can also
        // appear under another module's name.
        for (const auto& f : files)
            EXPECT_TRUE(QFile::copy(f.first, m_dir.path() + "/Frameworks/" + f.second)) << f.second.toStdString();
        ZVKXPluginManager::setBaseFolder(m_dir.path());
        return m_dir.path();
    }
    // Counts entries equal to the whole text; a message that merely contains it does not count.
    int count(const QString& message) const { return g_messages.count(message); }

    QTemporaryDir m_dir;
    QtMessageHandler m_previous = nullptr;
};

} // namespace

#ifdef FRAMEFX_MODULE_PATH

TEST_F(PluginManagerTest, LoadsFromTheFrameworksFolderBesideBin)
{
    auto* manager = ZVKXPluginManager::GetInstance();
    // absolutePath() resolves the "..", so both sides of the later comparison have the same form.
    const QString base = QDir(QCoreApplication::applicationDirPath() + "/..").absolutePath();
    ASSERT_TRUE(QFile::exists(base + "/Frameworks/libFxhost.so"));
    // Part of the setup: the single log line expected below is the one about this absent library,
    // which Init() tolerates.
    ASSERT_FALSE(QFile::exists(base + "/Frameworks/libMarkwipe.so"));
    EXPECT_EQ(QDir(ZVKXPluginManager::baseFolder()).absolutePath(), base);

    ASSERT_TRUE(manager->Init());
    EXPECT_EQ(count("Error: Can not find " + ZVKXPluginManager::baseFolder() + "/Frameworks/libMarkwipe.so"), 1)
        << g_messages.join('\n').toStdString();
    EXPECT_EQ(g_messages.size(), 1) << g_messages.join('\n').toStdString();
    EXPECT_TRUE(manager->Init());
    EXPECT_EQ(g_messages.size(), 1) << "a second Init loads nothing";

    void* record = nullptr;
    int32_t size = 0;
    manager->GetParamBuffer("Swirl", 5000, &record, &size);
    ASSERT_TRUE(record);
    EXPECT_EQ(size, 56);
    EXPECT_TRUE(manager->GetProcessAddress("Framefx", "KXGetInfo"));
    EXPECT_TRUE(manager->GetProcessAddress("Fxhost", "Fxhost_LoadModule"));
    EXPECT_FALSE(manager->GetProcessAddress("Markwipe", "KXGetInfo"));
    EXPECT_FALSE(manager->GetProcessAddress(nullptr, "KXGetInfo"));
    EXPECT_FALSE(manager->GetProcessAddress("Framefx", nullptr));

    // The engine hands the effect to the setter; a module that is not loaded gets nothing.
    int handle = 0;
    EXPECT_EQ(manager->SetEffectNameParam("Framefx", countingSetter, &handle, "Swirl", record, uint32_t(size)), 1056u);
    // A null effect name with no data still reaches the setter, giving 1000 + 0.
    EXPECT_EQ(manager->SetEffectNameParam("Framefx", countingSetter, &handle, nullptr, nullptr, 0), 1000u);
    EXPECT_EQ(manager->SetEffectNameParam("Markwipe", countingSetter, &handle, "Swirl", record, 56), 0u);
    EXPECT_EQ(manager->SetEffectNameParam("Framefx", nullptr, &handle, "Swirl", record, 56), 0u);
    // Only the first two calls got through; an unloaded module and a null setter both return 0
    // without a call.
    EXPECT_EQ(g_setterCalls, 2u);
    EXPECT_EQ(manager->ReleaseParamBuffer(record), 0);

    FilterGroupParam* group = nullptr;
    manager->GetFilterGroupParam("Flip Roll Left", 5000, &group);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->count, 2);
    manager->ReleaseFilterGroupParam(group);

    // After UnInit nothing reaches the unloaded libraries; Init loads them again.
    manager->UnInit();
    EXPECT_FALSE(manager->isInitialized());
    EXPECT_FALSE(manager->GetProcessAddress("Framefx", "KXGetInfo"));
    EXPECT_EQ(manager->SetEffectNameParam("Framefx", countingSetter, &handle, "Swirl", nullptr, 0), 0u);
    record = nullptr;
    // The value -1 is a marker: finding it unchanged proves that GetParamBuffer wrote nothing, not
    // even a zero size.
    size = -1;
    manager->GetParamBuffer("Swirl", 5000, &record, &size);
    EXPECT_EQ(record, nullptr);
    EXPECT_EQ(size, -1);
    ASSERT_TRUE(manager->Init());
    manager->GetParamBuffer("Vignette", 5000, &record, &size);
    EXPECT_TRUE(record);
    EXPECT_EQ(size, 56);
    manager->ReleaseParamBuffer(record);
}

TEST_F(PluginManagerTest, WithoutTheEngineNothingLoads)
{
    auto* manager = ZVKXPluginManager::GetInstance();
    const QString base = makeBase({{FRAMEFX_MODULE_PATH, "libFramefx.so"}});
    EXPECT_FALSE(manager->Init());
    // A failed Init() does not count as initialised, so the second call searches again and logs
    // the missing engine again, which makes two equal messages.
    EXPECT_FALSE(manager->Init()) << "a second Init tries again";
    EXPECT_EQ(count("Error: Can not find " + base + "/Frameworks/libFxhost.so"), 2);
    EXPECT_FALSE(manager->GetProcessAddress("Framefx", "KXGetInfo"));
    EXPECT_EQ(manager->SetEffectNameParam("Framefx", countingSetter, nullptr, "Swirl", nullptr, 0), 0u);
}

TEST_F(PluginManagerTest, WithoutTheFilterLibraryParameterCallsDoNothing)
{
    auto* manager = ZVKXPluginManager::GetInstance();
    const QString base = makeBase({{FXHOST_MODULE_PATH, "libFxhost.so"}});
    ASSERT_TRUE(manager->Init());
    EXPECT_EQ(count("Error: Can not find " + base + "/Frameworks/libFramefx.so"), 1);
    EXPECT_EQ(count("Error: Can not find " + base + "/Frameworks/libMarkwipe.so"), 1);
    // This marker points at no real object. It must come back unchanged, and the release call at
    // the end must return 0 without using it.
    void* record = reinterpret_cast<void*>(0x1234);
    int32_t size = 77;
    manager->GetParamBuffer("Swirl", 5000, &record, &size);
    EXPECT_EQ(record, reinterpret_cast<void*>(0x1234));
    EXPECT_EQ(size, 77);
    EXPECT_EQ(manager->ReleaseParamBuffer(record), 0);
}

TEST_F(PluginManagerTest, BrokenModuleIsReportedAndSkipped)
{
    auto* manager = ZVKXPluginManager::GetInstance();
    const QString base = makeBase({{FXHOST_MODULE_PATH, "libFxhost.so"}});
    QFile junk(base + "/Frameworks/libFramefx.so");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // The file exists but cannot be loaded as a library, so the message is the load failure and
    // not "Can not find". Init() still succeeds because the engine itself is fine.
    junk.write("not a library");
    junk.close();
    ASSERT_TRUE(manager->Init());
    EXPECT_EQ(count("Error: Load Framefx failed."), 1) << g_messages.join('\n').toStdString();
    EXPECT_FALSE(manager->GetProcessAddress("Framefx", "KXGetInfo"));
}

TEST_F(PluginManagerTest, EngineSeesEveryModuleLoadedAndFreedOnce)
{
    auto* manager = ZVKXPluginManager::GetInstance();
    // The filter library is copied under two names, so the fake engine sees two modules and can
    // refuse one while accepting the other.
    const QString base = makeBase({{FAKE_FXHOST_PATH, "libFxhost.so"},
                                   {FRAMEFX_MODULE_PATH, "libFramefx.so"},
                                   {FRAMEFX_MODULE_PATH, "libMarkwipe.so"}});
    const QString log = base + "/engine.log";
    // Set before Init(), because the first expected log entry is the engine's own "init ".
    qputenv("FAKE_FXHOST_LOG", log.toUtf8());
    qputenv("FAKE_FXHOST_REFUSE", "Framefx");
    ASSERT_TRUE(manager->Init());
    EXPECT_EQ(count("Error: KX load Framefx failed."), 1) << g_messages.join('\n').toStdString();
    EXPECT_EQ(count("Error: KX load Markwipe failed."), 0);

    // Refused by the engine, the filter library still serves its parameter functions.
    void* record = nullptr;
    int32_t size = 0;
    manager->GetParamBuffer("Ripple", 100, &record, &size);
    EXPECT_EQ(size, 120);
    manager->ReleaseParamBuffer(record);

    EXPECT_EQ(manager->SetEffectNameParam("Nothing", countingSetter, nullptr, "Swirl", nullptr, 0), 0u);
    // The setter alone would give 1000 + 8 = 1008. The real engine returned the setter's value as
    // it was, so the extra 100 marks the way through the fake one.
    EXPECT_EQ(manager->SetEffectNameParam("Markwipe", countingSetter, nullptr, "Wipe", nullptr, 8), 1108u);
    manager->UnInit();
    // The second call must add nothing to the log; otherwise the exact comparison below fails.
    manager->UnInit();

    const QString framefx = QDir::toNativeSeparators(base + "/Frameworks/libFramefx.so");
    const QString markwipe = QDir::toNativeSeparators(base + "/Frameworks/libMarkwipe.so");
    // Modules are freed in the order they were loaded, and the engine shuts down last. Framefx is
    // listed under both load and free although the engine refused it, while the call for the
    // unknown module "Nothing" leaves no entry.
    const QStringList expected = {"init ",         "load " + framefx, "load " + markwipe, "set Wipe",
                                  "free " + framefx, "free " + markwipe, "uninit "};
    EXPECT_EQ(zvtest::readLines(log), expected) << zvtest::readFile(log).toStdString();
}

#endif
