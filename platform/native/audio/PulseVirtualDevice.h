// The per-user virtual system-sound device: a null sink, a remapped source of
// its monitor (both described as kVirtualDeviceName) and a loopback from it to
// the real output, so the user still hears what is recorded. Loaded into the
// user's own sound server; no rights and no scripts are involved.
#pragma once

#include <string>

namespace zvaudio {

// Server names of the sink and the source.
extern const char* const kVirtualSinkName;
extern const char* const kVirtualSourceName;

struct VirtualDeviceState {
    bool serverAnswered = false;
    bool sink = false;
    bool source = false;
    bool loopback = false;
};

// What the server holds now.
VirtualDeviceState queryVirtualDevice(int timeoutMs = 2000);

// Loads whichever of the three parts are missing. True when the sink and the
// source exist afterwards; failures log an "Error:" line.
bool ensureVirtualDevice(int timeoutMs = 5000);

// How many streams are playing (not paused) into the device's sink now; -1
// when the server does not answer or the sink is not there. What the sink
// receives is silent while this is 0.
int virtualSinkPlayers(int timeoutMs = 1000);

// Unloads the modules of the device (for tests and uninstalling).
bool removeVirtualDevice(int timeoutMs = 2000);

}  // namespace zvaudio
