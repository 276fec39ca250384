// Output (sinks) and input (sources) devices of the user's sound server, their
// defaults, volume and mute, over the shared connection (PulseConnection.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zvaudio {

struct PulseDevice {
    uint32_t index = 0;   // the server's index
    std::string name;     // description, what device lists show
    std::string uid;      // the server's name of the sink or source
    bool builtIn = false; // form factor "internal" or bus "pci"
    bool hasActivePort = false; // a port (speaker, headphones, line in...) is selected
};

struct PulseDeviceLists {
    std::vector<PulseDevice> outputs;  // sinks, in index order
    std::vector<PulseDevice> inputs;   // sources without monitors, in index order
    std::string defaultOutput;         // server names of the defaults
    std::string defaultInput;
};

// False when no server answers within timeoutMs (the lists are then empty).
bool listPulseDevices(PulseDeviceLists& out, int timeoutMs = 2000);

// Makes the sink (input false) or source (input true) of that server name the default.
bool setPulseDefaultDevice(bool input, const std::string& uid, int timeoutMs = 2000);

// Volume as pactl shows it: the average channel volume in percent of the
// normal volume, rounded; -1 when the device is unknown or no server answers.
int pulseDeviceVolume(bool input, const std::string& uid, int timeoutMs = 2000);
// Sets every channel to percent of the normal volume.
bool setPulseDeviceVolume(bool input, const std::string& uid, int percent, int timeoutMs = 2000);

// 0 or 1; -1 when the device is unknown or no server answers.
int pulseDeviceMute(bool input, const std::string& uid, int timeoutMs = 2000);
bool setPulseDeviceMute(bool input, const std::string& uid, bool mute, int timeoutMs = 2000);

}  // namespace zvaudio
