// Output (sinks) and input (sources) devices of the user's sound server, their
// defaults, volume and mute, over the shared connection (PulseConnection.h).
#pragma once

#include <cstdint>
#include <functional>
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

// True when the user's sound server answers within timeoutMs. Without one a
// missing or refused socket answers at once; a later call connects again, so a
// server started meanwhile is found.
bool pulseServerAnswers(int timeoutMs = 1000);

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

// Waits until an output or input device described so is listed, waking on the
// server's change events; false when none is within timeoutMs.
bool waitForPulseDevice(const std::string& description, int timeoutMs);

// Follows the server's device changes for as long as it lives: onChange runs
// on the sound server's thread after any sink or source came, went or changed
// (defaults, volume, mute) and after a reconnection; it must only hand the
// news on (e.g. post to its own thread). Connects to the server if needed.
class PulseDeviceWatch {
public:
    explicit PulseDeviceWatch(std::function<void()> onChange, int timeoutMs = 2000);
    ~PulseDeviceWatch();
    PulseDeviceWatch(const PulseDeviceWatch&) = delete;
    PulseDeviceWatch& operator=(const PulseDeviceWatch&) = delete;
    // False when no server answered at construction.
    bool connected() const { return m_connected; }

private:
    int m_id = 0;
    bool m_connected = false;
};

}  // namespace zvaudio
