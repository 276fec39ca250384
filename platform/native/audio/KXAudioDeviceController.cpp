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
        if (pid <= 0 || *end != '\0')
            continue;
        const std::string dir = std::string("/proc/") + e->d_name;
        struct stat st;
        // The user's own server only; other users' servers are not ours to watch.
        if (stat(dir.c_str(), &st) != 0 || st.st_uid != me)
            continue;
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
    const auto present = [] {
        const zvaudio::VirtualDeviceState st = zvaudio::queryVirtualDevice();
        return st.sink && st.source;
    };
    if (present())
        return;
    const int pid0 = soundServerPid();
    KXLog("[CC]coreaudiod PID is: %d (%d)", pid0, 0);
    KXLog("[CC]Start install the driver");
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (!zvaudio::queryVirtualDevice().serverAnswered) {
            KXLog("[CC]Install driver failure*** >>(%d)", -1);
            usleep(200 * 1000);
            continue;
        }
        if (!zvaudio::ensureVirtualDevice()) {
            KXLog("[CC]Install driver failure*** <<(%d)", 1);
            usleep(200 * 1000);
            continue;
        }
        if (present()) {
            KXLog("[CC]Install driver successfully! (%d)", soundServerPid());
            return;
        }
        KXLog("[CC]Installing driver...");
    }
}
