#pragma once

#include <cstdint>
#include <vector>

// One device of a direction.
struct AudioDeviceInfo {
    char* name = nullptr;  // owned; the description the sound server shows
    char* UID = nullptr;   // owned; the server's name of the device
    uint32_t deviceID = 0; // the server's index
    bool builtIn = false;
};

// A snapshot of the output and input devices of the user's sound server with
// the default of each, addressed by direction (true = input) and index. Not
// thread-safe: one thread uses an object.
class MacAudioDevice
{
public:
    MacAudioDevice();
    ~MacAudioDevice();
    MacAudioDevice(const MacAudioDevice&) = delete;
    MacAudioDevice& operator=(const MacAudioDevice&) = delete;

    bool initDeviceInfo();
    void releaseList();
    bool refresh();
    // The defaults or the number of devices changed since the snapshot.
    bool isNeedRefresh();
    bool compareDevice(MacAudioDevice* other);

    int getDefaultIndex(bool input) const { return input ? m_nDefaultInput : m_nDefaultOutput; }
    int getDeviceCount(bool input) const { return int(list(input).size()); }
    bool isValid(bool input, int index) const { return index >= 0 && index < getDeviceCount(input); }
    AudioDeviceInfo* getDeviceInfo(bool input, int index) const;
    const char* getDeviceName(bool input, int index) const;
    const char* getDeviceUID(bool input, int index) const;
    bool getDeviceBuiltIn(bool input, int index) const;

    bool setDefaultDevice(bool input, int index);
    int getDeviceMute(bool input, int index) const;
    bool setDeviceMute(bool input, int index, int mute);
    int getDeviceVolume(bool input, int index) const;
    bool setDeviceVolume(bool input, int index, int volume);

private:
    const std::vector<AudioDeviceInfo*>& list(bool input) const { return input ? m_inputs : m_outputs; }

    int m_nDefaultOutput = 0;
    int m_nDefaultInput = 0;
    std::vector<AudioDeviceInfo*> m_outputs;
    std::vector<AudioDeviceInfo*> m_inputs;
};
