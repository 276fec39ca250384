// Device primitives that keep no state: the name lookup and the installer of
// the per-user system-sound device (PulseVirtualDevice.h).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class KXAudioDeviceController
{
public:
    // True when the name is not empty and some output or input device (monitors
    // of outputs left out) is described exactly so.
    static bool hasAudioDeviceWithName(const std::string& name);

    // Loads the system-sound device into the user's own sound server when it is
    // not there yet: no bundle, no script, no rights. The path is the resource
    // path callers pass; nothing is read from it. A present device is neither
    // loaded nor logged; otherwise up to ten attempts, each logged. Without a
    // sound server it gives up after the first look.
    static void installAudioDriverWithPath(const std::string& path);

    // The primitives below address a device by the server's index. A type of 1
    // means inputs (sources, monitors left out); 2 outputs (sinks); the default
    // device and the active port take any other type as outputs, the stream
    // checks as either direction. Sink and source indices are counted apart.
    static constexpr uint32_t kNoDevice = 0xffffffffu;

    // Makes the device the default input or output; true when the server accepts it.
    static bool setDefaultDevice(int type, uint32_t id);
    // Index of the default input or output; kNoDevice when it cannot be read.
    static uint32_t defaultDevice(int type);
    // True when the device has a port selected in that direction.
    static bool hasDataSource(int type, uint32_t id);
    // True when the device exists in that direction.
    static bool hasStreams(int type, uint32_t id);
    // Index and name of each device of that direction (first 64 examined).
    static std::vector<std::pair<uint32_t, std::string>> audioDevices(int type);

    // Process id of the user's sound server ("pulseaudio" or "pipewire-pulse"),
    // or 0.
    static int soundServerPid();
};
