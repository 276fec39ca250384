// The per-user virtual system-sound device loaded into the test sound server.
#include "PulseSourceList.h"
#include "PulseVirtualDevice.h"
#include "ZvTestSupport.h"

namespace {
int moduleCount()
{
    const QByteArray out = zvtest::run("pactl", {"list", "short", "modules"}).out.trimmed();
    return out.isEmpty() ? 0 : out.split('\n').size();
}
} // namespace

TEST(PulseVirtualDevice, LoadsOnceWithLoopbackAndUnloads)
{
    ZV_REQUIRE_PULSE();
    zvaudio::removeVirtualDevice(20000);
    EXPECT_FALSE(zvaudio::queryVirtualDevice().sink);

    const int before = moduleCount();
    ASSERT_TRUE(zvaudio::ensureVirtualDevice(20000));
    const auto st = zvaudio::queryVirtualDevice();
    EXPECT_TRUE(st.serverAnswered);
    EXPECT_TRUE(st.sink);
    EXPECT_TRUE(st.source);
    EXPECT_TRUE(st.loopback) << "forwarded to the real output";
    EXPECT_EQ(moduleCount(), before + 3);

    std::vector<zvaudio::AudioSourceInfo> sources;
    ASSERT_TRUE(zvaudio::listPulseSources(sources));
    int named = 0;
    for (const auto& s : sources)
        if (s.description == zvaudio::kVirtualDeviceName && !s.isMonitor)
            ++named;
    EXPECT_EQ(named, 1) << "one input named like the device";

    // A second request loads nothing more.
    ASSERT_TRUE(zvaudio::ensureVirtualDevice(20000));
    EXPECT_EQ(moduleCount(), before + 3);

    EXPECT_TRUE(zvaudio::removeVirtualDevice(20000));
    const auto gone = zvaudio::queryVirtualDevice();
    EXPECT_FALSE(gone.sink);
    EXPECT_FALSE(gone.source);
    EXPECT_FALSE(gone.loopback);
    EXPECT_EQ(moduleCount(), before);
}

TEST(PulseVirtualDevice, NoServerFailsQuickly)
{
    const QByteArray saved = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/zv-no-server");
    EXPECT_FALSE(zvaudio::ensureVirtualDevice(500));
    EXPECT_FALSE(zvaudio::queryVirtualDevice(500).serverAnswered);
    if (saved.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", saved);
}
