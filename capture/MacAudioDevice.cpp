/*
 * Keeps a snapshot of the sound server's output and input devices as heap records, and changes a
 * device's default, mute or volume state through the zvaudio helpers. The constructor fills both
 * lists, and refresh() empties them before filling them again. The per-device calls look the
 * record up with getDeviceInfo(), which checks the index first, so a bad index ends in null, false
 * or -1. Mute and volume are not in the snapshot: they are asked of the server by UID at the time
 * of the call.
 */
#include "MacAudioDevice.h"

#include "PulseDevices.h"

#include <cstring>

namespace {

// The caller owns the array and must free it with delete[], as releaseList() does; the extra byte
// holds the terminating zero.
char* copyText(const std::string& s)
{
    char* c = new char[s.size() + 1];
    std::memcpy(c, s.c_str(), s.size() + 1);
    return c;
}

void fill(const std::vector<zvaudio::PulseDevice>& from, const std::string& defaultUid,
          std::vector<AudioDeviceInfo*>* to, int* defaultIndex)
{
    for (const zvaudio::PulseDevice& d : from) {
        // The size before the push is the position this device is about to get. With no match the
        // index keeps its earlier value, 0 after construction or releaseList().
        if (d.uid == defaultUid)
            *defaultIndex = int(to->size());
        auto* info = new AudioDeviceInfo;
        info->name = copyText(d.name);
        info->UID = copyText(d.uid);
        info->deviceID = d.index;
        info->builtIn = d.builtIn;
        to->push_back(info);
    }
}

} // namespace

MacAudioDevice::MacAudioDevice()
{
    initDeviceInfo();
}

MacAudioDevice::~MacAudioDevice()
{
    releaseList();
}

// Appends to the lists without clearing them, so they must be empty on entry; refresh() sees to
// that. A failed query and a server without devices both give false.
bool MacAudioDevice::initDeviceInfo()
{
    zvaudio::PulseDeviceLists lists;
    if (!zvaudio::listPulseDevices(lists) || (lists.outputs.empty() && lists.inputs.empty()))
        return false;
    fill(lists.outputs, lists.defaultOutput, &m_outputs, &m_nDefaultOutput);
    fill(lists.inputs, lists.defaultInput, &m_inputs, &m_nDefaultInput);
    return true;
}

void MacAudioDevice::releaseList()
{
    for (auto* l : {&m_outputs, &m_inputs}) {
        for (AudioDeviceInfo* d : *l) {
            delete[] d->name;
            delete[] d->UID;
            delete d;
        }
        l->clear();
    }
    m_nDefaultOutput = m_nDefaultInput = 0;
}

bool MacAudioDevice::refresh()
{
    releaseList();
    return initDeviceInfo();
}

bool MacAudioDevice::isNeedRefresh()
{
    MacAudioDevice now;
    return !compareDevice(&now);
}

bool MacAudioDevice::compareDevice(MacAudioDevice* other)
{
    return other && m_nDefaultOutput == other->m_nDefaultOutput && m_nDefaultInput == other->m_nDefaultInput &&
           m_outputs.size() == other->m_outputs.size() && m_inputs.size() == other->m_inputs.size();
}

AudioDeviceInfo* MacAudioDevice::getDeviceInfo(bool input, int index) const
{
    return isValid(input, index) ? list(input)[size_t(index)] : nullptr;
}

const char* MacAudioDevice::getDeviceName(bool input, int index) const
{
    const AudioDeviceInfo* d = getDeviceInfo(input, index);
    return d ? d->name : nullptr;
}

const char* MacAudioDevice::getDeviceUID(bool input, int index) const
{
    const AudioDeviceInfo* d = getDeviceInfo(input, index);
    return d ? d->UID : nullptr;
}

bool MacAudioDevice::getDeviceBuiltIn(bool input, int index) const
{
    const AudioDeviceInfo* d = getDeviceInfo(input, index);
    return d && d->builtIn;
}

bool MacAudioDevice::setDefaultDevice(bool input, int index)
{
    const AudioDeviceInfo* d = getDeviceInfo(input, index);
    // The stored default moves after the server has accepted the change, so a refusal leaves the
    // snapshot as it was.
    if (!d || !zvaudio::setPulseDefaultDevice(input, d->UID))
        return false;
    (input ? m_nDefaultInput : m_nDefaultOutput) = index;
    return true;
}

int MacAudioDevice::getDeviceMute(bool input, int index) const
{
    const AudioDeviceInfo* d = getDeviceInfo(input, index);
    return d ? zvaudio::pulseDeviceMute(input, d->UID) : -1;
}

bool MacAudioDevice::setDeviceMute(bool input, int index, int mute)
{
    const AudioDeviceInfo* d = getDeviceInfo(input, index);
    return d && zvaudio::setPulseDeviceMute(input, d->UID, mute != 0);
}

int MacAudioDevice::getDeviceVolume(bool input, int index) const
{
    const AudioDeviceInfo* d = getDeviceInfo(input, index);
    return d ? zvaudio::pulseDeviceVolume(input, d->UID) : -1;
}

bool MacAudioDevice::setDeviceVolume(bool input, int index, int volume)
{
    // The cast turns negative values into huge ones, so one test covers both ends: -1 becomes
    // 4294967295 and is refused, while 0 and 100 pass.
    if (unsigned(volume) > 100u)
        return false;
    const AudioDeviceInfo* d = getDeviceInfo(input, index);
    return d && zvaudio::setPulseDeviceVolume(input, d->UID, volume);
}
