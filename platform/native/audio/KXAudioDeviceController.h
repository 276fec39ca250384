// Device primitives that keep no state: the name lookup and the installer of
// the per-user system-sound device (PulseVirtualDevice.h).
#pragma once

#include <string>

class KXAudioDeviceController
{
public:
    // True when the name is not empty and some output or input device (monitors
    // of outputs left out) is described exactly so.
    static bool hasAudioDeviceWithName(const std::string& name);

    // Loads the system-sound device into the user's own sound server when it is
    // not there yet: no bundle, no script, no rights. The path is the resource
    // path callers pass; nothing is read from it. A present device is neither
    // loaded nor logged; otherwise up to ten attempts, each logged.
    static void installAudioDriverWithPath(const std::string& path);

    // Process id of the user's sound server ("pulseaudio" or "pipewire-pulse"),
    // or 0.
    static int soundServerPid();
};
