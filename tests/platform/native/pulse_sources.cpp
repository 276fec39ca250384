// Audio input enumeration against the test sound server, including the per-user
// virtual system-sound device (a null sink and a remapped source of the same name).
#include "PulseSourceList.h"
#include "ZvTestSupport.h"

#include <QElapsedTimer>

namespace {

// Compares listPulseSources with what pactl reports, and checks that it fails in time when no
// server answers. The first test loads its own virtual device, a null sink and a source remapped
// from its monitor, then expects the same descriptions in the same order and one monitor per sink.
// The second points PULSE_SERVER at a socket that does not exist and restores it afterwards.
QStringList pactlSourceDescriptions() {
    qputenv("LC_ALL", "C");
    auto r = zvtest::run("pactl", {"list", "sources"});
    QStringList out;
    for (const QString& line : QString::fromUtf8(r.out).split('\n')) {
        const QString t = line.trimmed();
        // 13 is the length of "Description: ", so only the name is kept.
        if (t.startsWith("Description: ")) out << t.mid(13);
    }
    return out;
}

// Loads the virtual device for the test's life.
struct VirtualDevice {
    QStringList modules;
    VirtualDevice() {
        // The single quotes keep the property list together as one module argument; the double
        // quotes do the same for a name with spaces.
        const QString desc = QString("'device.description=\"%1\"'").arg(zvaudio::kVirtualDeviceName);
        auto sink = zvtest::run("pactl", {"load-module", "module-null-sink", "sink_name=zv_virtual_test",
                                          "sink_properties=" + desc});
        modules << QString::fromUtf8(sink.out).trimmed();
        auto src = zvtest::run("pactl", {"load-module", "module-remap-source", "master=zv_virtual_test.monitor",
                                         "source_name=zv_virtual_test_input", "source_properties=" + desc});
        modules << QString::fromUtf8(src.out).trimmed();
    }
    ~VirtualDevice() {
        // Unloads in reverse, because the remapped source depends on the sink's monitor. An empty
        // entry means the load printed no index.
        for (auto it = modules.rbegin(); it != modules.rend(); ++it)
            if (!it->isEmpty()) zvtest::run("pactl", {"unload-module", *it});
    }
};

}  // namespace

TEST(PulseSources, ListsWhatTheServerReportsIncludingTheVirtualDevice) {
    ZV_REQUIRE_PULSE();
    VirtualDevice device;
    std::vector<zvaudio::AudioSourceInfo> sources;
    ASSERT_TRUE(zvaudio::listPulseSources(sources));
    QStringList ours;
    int monitors = 0;
    for (const auto& s : sources) {
        ours << QString::fromStdString(s.description);
        monitors += s.isMonitor ? 1 : 0;
    }
    EXPECT_EQ(ours, pactlSourceDescriptions());
    EXPECT_TRUE(ours.contains(zvaudio::kVirtualDeviceName)) << ours.join(", ").toStdString();
    const auto sinks = zvtest::run("pactl", {"list", "short", "sinks"}).out.trimmed().split('\n');
    EXPECT_EQ(monitors, sinks.size()) << "one monitor per sink, the virtual sink's included";
}

TEST(PulseSources, NoServerFailsWithinTheTimeout) {
    const QByteArray saved = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/kx-no-server");
    QElapsedTimer timer;
    timer.start();
    // Starts with a made-up entry, to show that a failed listing empties the vector instead of
    // leaving old sources in it.
    std::vector<zvaudio::AudioSourceInfo> sources{{"x", "y", false}};
    EXPECT_FALSE(zvaudio::listPulseSources(sources, 500));
    EXPECT_TRUE(sources.empty());
    EXPECT_LT(timer.elapsed(), 2000);
    if (saved.isNull()) qunsetenv("PULSE_SERVER");
    else qputenv("PULSE_SERVER", saved);
}
