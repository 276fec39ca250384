/*
 * Answers questions about the sound devices and makes sure that the virtual recording device
 * exists. Each device query fetches a fresh list from the sound server and keeps nothing between
 * calls, so an id should be used soon after it was read. Ids are matched against the device index,
 * while the default device is known to the server by its uid, and the methods translate between
 * the two. A server that does not answer gives the same result as a device that is not there. The
 * install step stands apart: it queries, loads and checks again in a bounded loop.
 */
#include "KXAudioDeviceController.h"

#include "KXLogFile.h"
#include "PulseDevices.h"
#include "PulseSourceList.h"
#include "PulseVirtualDevice.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

bool KXAudioDeviceController::hasAudioDeviceWithName(const std::string& name)
{
    // Devices without a name exist in the lists, so an empty name is refused early and can never
    // count as a match.
    if (name.empty())
        return false;
    zvaudio::PulseDeviceLists lists;
    if (!zvaudio::listPulseDevices(lists))
        return false;
    for (const auto* list : {&lists.outputs, &lists.inputs})
        for (const zvaudio::PulseDevice& d : *list)
            if (!d.name.empty() && d.name == name)
                return true;
    return false;
}

namespace {

// The devices of one direction as the primitives see them: type 1 inputs,
// type 2 outputs, any other both (outputs first).
std::vector<const zvaudio::PulseDevice*> controllerDevices(const zvaudio::PulseDeviceLists& lists, int type)
{
    // The pointers lead into `lists`, so the caller must keep that object alive and unchanged
    // while it uses the result.
    std::vector<const zvaudio::PulseDevice*> out;
    if (type != 1)
        for (const zvaudio::PulseDevice& d : lists.outputs)
            out.push_back(&d);
    if (type != 2)
        for (const zvaudio::PulseDevice& d : lists.inputs)
            out.push_back(&d);
    return out;
}

// Looks in one direction only: an id that belongs to a device of the other direction gives null.
const zvaudio::PulseDevice* controllerDevice(const zvaudio::PulseDeviceLists& lists, bool input, uint32_t id)
{
    for (const zvaudio::PulseDevice& d : input ? lists.inputs : lists.outputs)
        if (d.index == id)
            return &d;
    return nullptr;
}

} // namespace

bool KXAudioDeviceController::setDefaultDevice(int type, uint32_t id)
{
    zvaudio::PulseDeviceLists lists;
    if (!zvaudio::listPulseDevices(lists))
        return false;
    // Here any type but 1 means output; there is no "both" as in controllerDevices.
    const bool input = type == 1;
    const zvaudio::PulseDevice* d = controllerDevice(lists, input, id);
    return d && zvaudio::setPulseDefaultDevice(input, d->uid);
}

// Finds the index of the device whose uid the server names as default. When that uid is not among
// the listed devices, the answer is kNoDevice, as it is without a server.
uint32_t KXAudioDeviceController::defaultDevice(int type)
{
    zvaudio::PulseDeviceLists lists;
    if (!zvaudio::listPulseDevices(lists))
        return kNoDevice;
    const bool input = type == 1;
    const std::string& uid = input ? lists.defaultInput : lists.defaultOutput;
    for (const zvaudio::PulseDevice& d : input ? lists.inputs : lists.outputs)
        if (d.uid == uid)
            return d.index;
    return kNoDevice;
}

bool KXAudioDeviceController::hasDataSource(int type, uint32_t id)
{
    zvaudio::PulseDeviceLists lists;
    if (!zvaudio::listPulseDevices(lists))
        return false;
    const zvaudio::PulseDevice* d = controllerDevice(lists, type == 1, id);
    return d && d->hasActivePort;
}

// True means that the id is listed in the asked direction; no stream is looked at. With a type
// other than 1 or 2, a match in either direction is enough.
bool KXAudioDeviceController::hasStreams(int type, uint32_t id)
{
    zvaudio::PulseDeviceLists lists;
    if (!zvaudio::listPulseDevices(lists))
        return false;
    for (const zvaudio::PulseDevice* d : controllerDevices(lists, type))
        if (d->index == id)
            return true;
    return false;
}

std::vector<std::pair<uint32_t, std::string>> KXAudioDeviceController::audioDevices(int type)
{
    std::vector<std::pair<uint32_t, std::string>> out;
    zvaudio::PulseDeviceLists lists;
    if (!zvaudio::listPulseDevices(lists))
        return out;
    const std::vector<const zvaudio::PulseDevice*> devices = controllerDevices(lists, type);
    // The limit of 64 counts devices before the unnamed ones are dropped. Outputs come first, so
    // with 60 outputs and 10 inputs only the first 4 inputs are considered.
    for (size_t i = 0; i < devices.size() && i < 64; ++i)
        if (!devices[i]->name.empty())
            out.emplace_back(devices[i]->index, devices[i]->name);
    return out;
}

// Walks /proc and returns the first match, or 0 when there is none.
int KXAudioDeviceController::soundServerPid()
{
    DIR* proc = opendir("/proc");
    if (!proc)
        return 0;
    const uid_t me = getuid();
    int found = 0;
    while (dirent* e = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        // Only all-digit names are processes; "self" gives 0 and is passed over.
        if (pid <= 0 || *end != '\0')
            continue;
        const std::string dir = std::string("/proc/") + e->d_name;
        struct stat st;
        // The user's own server only; other users' servers are not ours to watch.
        if (stat(dir.c_str(), &st) != 0 || st.st_uid != me)
            continue;
        // A process may end between the listing and this read; the failed getline then skips it.
        // The kernel cuts these names to 15 characters, and "pipewire-pulse" with its 14 still
        // fits whole.
        std::ifstream comm(dir + "/comm");
        std::string name;
        if (!std::getline(comm, name))
            continue;
        if (name == "pulseaudio" || name == "pipewire-pulse") {
            found = int(pid);
            break;
        }
    }
    closedir(proc);
    return found;
}

void KXAudioDeviceController::installAudioDriverWithPath(const std::string&)
{
    // Half a device is not enough: both the sink and the source must be there. The path argument
    // is not used, and the outcome is told through the log alone.
    const auto present = [] {
        const zvaudio::VirtualDeviceState st = zvaudio::queryVirtualDevice();
        return st.sink && st.source;
    };
    if (present())
        return;
    const int pid0 = soundServerPid();
    // The process id is for the log only; 0 here does not stop the install, as the query below
    // decides whether a server answers.
    KXLog("[CC]coreaudiod PID is: %d (%d)", pid0, 0);
    KXLog("[CC]Start install the driver");
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (!zvaudio::queryVirtualDevice().serverAnswered) {
            // No server to load it into: a missing or refused socket does not
            // change by waiting, and the caller copes without the device.
            KXLog("[CC]Install driver failure*** >>(%d)", -1);
            KXLog("Error: [Audio] no sound server is reachable; sound cannot be recorded");
            return;
        }
        if (!zvaudio::ensureVirtualDevice()) {
            KXLog("[CC]Install driver failure*** <<(%d)", 1);
            // With ten attempts these waits add up to 2 s at most, during which the calling thread
            // is blocked.
            usleep(200 * 1000);
            continue;
        }
        // A successful load is not taken as proof; the server is asked again and must show both
        // ends before success is logged.
        if (present()) {
            KXLog("[CC]Install driver successfully! (%d)", soundServerPid());
            return;
        }
        KXLog("[CC]Installing driver...");
    }
}
