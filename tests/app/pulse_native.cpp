// The request to install the virtual audio device loads the per-user device
// into the user's own sound server: no script, no rights.
#include "PulseVirtualDevice.h"
#include "ZvCommonInterface.h"
#include "ZvPrivileged.h"
#include "ZvTestSupport.h"

TEST(InstallAudioDriver, LoadsThePerUserDeviceWithoutRights)
{
    ZV_REQUIRE_PULSE();
    zvaudio::removeVirtualDevice(20000);
    int privileged = 0;
    ZvPrivileged::setBackend({[&] { ++privileged; return true; },
                              [&](const QString&, const QStringList&) { ++privileged; return true; }});
    ZvCommonInterface::installAudioDriverWithPath("/opt/zenvora//Resources//driver/DOZozed Aruvud.driver");
    ZvPrivileged::setBackend({});
    EXPECT_EQ(privileged, 0);
    const auto st = zvaudio::queryVirtualDevice();
    EXPECT_TRUE(st.sink);
    EXPECT_TRUE(st.source);
    EXPECT_TRUE(zvaudio::removeVirtualDevice(20000));
}
