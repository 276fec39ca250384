// Audio input devices as the PulseAudio server reports them.
#pragma once

#include <string>
#include <vector>

namespace zvaudio {

// Display name of the per-user virtual system-sound device (a null sink plus a
// remapped source of the same description).
extern const char* const kVirtualDeviceName;

struct AudioSourceInfo {
    std::string name;         // server name, e.g. "alsa_input.pci-0000_00_1f.3.analog-stereo"
    std::string description;  // display name, e.g. "Built-in Audio Analog Stereo"
    bool isMonitor = false;   // the monitor of a sink
};

// Lists the sources of the current user's sound server. Returns false (and leaves
// `out` empty) when no server answers within timeoutMs.
bool listPulseSources(std::vector<AudioSourceInfo>& out, int timeoutMs = 2000);

}  // namespace zvaudio
