// The engine's device list names the sources the sound server reports.
#include "ZvTestSupport.h"
#include "kxcodec.h"

namespace {

// Reads the names from pactl's long listing, in the order it prints them, as the reference the
// engine's list is compared with.
QStringList pactlSourceDescriptions() {
    // pactl translates its output, so the "Description: " label is matched only under the C
    // locale; the child process inherits this setting.
    qputenv("LC_ALL", "C");
    auto r = zvtest::run("pactl", {"list", "sources"});
    QStringList out;
    // 13 is the length of "Description: ", so "Description: Mic" yields "Mic".
    for (const QString& line : QString::fromUtf8(r.out).split('\n'))
        if (line.trimmed().startsWith("Description: ")) out << line.trimmed().mid(13);
    return out;
}

QStringList engineList(KXCodecDeviceList list) {
    QStringList out;
    for (int i = 0; i < KXCodec_DeviceListGetCount(list); ++i) out << QString::fromUtf8(KXCodec_DeviceListGetName(list, i));
    return out;
}

}  // namespace

TEST(KxDeviceList, MatchesPactlAndFollowsRefresh) {
    ZV_REQUIRE_PULSE();
    KXCodecDeviceList list = KXCodec_DeviceListCreate(2);
    ASSERT_NE(list, nullptr);
    const QStringList before = engineList(list);
    // List equality also covers order and duplicates, not just which names occur.
    EXPECT_EQ(before, pactlSourceDescriptions());

    // The inner quotes keep the space within one property value; the outer ones keep the whole
    // property list one module argument.
    const QString desc = "'device.description=\"DOZozed Aruvud\"'";
    // load-module prints the new module's index, kept for unloading; the sink must exist before
    // the next module can use its monitor as master.
    const QString sink = QString::fromUtf8(zvtest::run("pactl", {"load-module", "module-null-sink", "sink_name=kx_virtual_test", "sink_properties=" + desc}).out).trimmed();
    const QString src = QString::fromUtf8(zvtest::run("pactl", {"load-module", "module-remap-source", "master=kx_virtual_test.monitor", "source_name=kx_virtual_test_input", "source_properties=" + desc}).out).trimmed();
    EXPECT_EQ(engineList(list), before) << "a list is a snapshot until refreshed";
    EXPECT_EQ(KXCodec_DeviceListRefresh(list, 1), 1);
    const QStringList after = engineList(list);
    EXPECT_EQ(after, pactlSourceDescriptions());
    // The application looks the virtual device up by name, ignoring case.
    EXPECT_TRUE(after.contains("dozozed aruvud", Qt::CaseInsensitive)) << after.join(", ").toStdString();
    // Valid indexes end at size - 1, so this asks one past the last.
    EXPECT_EQ(KXCodec_DeviceListGetName(list, int(after.size())), nullptr);
    // Unloaded in reverse order, since the source reads from the sink's monitor.
    zvtest::run("pactl", {"unload-module", src});
    zvtest::run("pactl", {"unload-module", sink});
    KXCodec_DeviceListRelease(list);

    KXCodecDeviceList other = KXCodec_DeviceListCreate(1);
    EXPECT_EQ(KXCodec_DeviceListGetCount(other), 0) << "only audio inputs are listed";
    KXCodec_DeviceListRelease(other);
}
