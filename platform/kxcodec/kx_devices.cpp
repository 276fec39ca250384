// The audio input device list, from the same enumeration the audio capture uses.
#include "kx_objects.h"

#include "PulseSourceList.h"

namespace kx {
namespace {

// Keeps a snapshot of sound source descriptions behind an opaque handle. Creation and refresh both
// fill it through enumerate, while the count and name calls read only what is stored, so indexes
// hold until the next successful refresh. Calls that take a handle check it with as<> against the
// family tag first and answer 0 or null when that gives null.
struct DeviceList : Object {
    DeviceList() : Object(FamDeviceList) {}
    int kind = 0;
    std::vector<std::string> names;
};

bool enumerate(int kind, std::vector<std::string>& names) {
    names.clear();
    // Kinds other than 2 succeed with an empty list, so false means only that the sources could
    // not be listed.
    if (kind != 2) return true;
    std::vector<zvaudio::AudioSourceInfo> sources;
    if (!zvaudio::listPulseSources(sources)) return false;
    for (const auto& s : sources) names.push_back(s.description);
    return true;
}

}  // namespace
}  // namespace kx

using namespace kx;

KXCodecDeviceList kxreal::DeviceListCreate(int kind) {
    auto* list = new DeviceList;
    list->kind = kind;
    if (!enumerate(kind, list->names)) logError("no audio device list (sound server not answering)");
    return list;
}

int kxreal::DeviceListRefresh(KXCodecDeviceList list, int) {
    auto* l = as<DeviceList>(list, FamDeviceList);
    if (!l) return 0;
    // Filled aside and swapped in on success, so a failed refresh keeps the old names; a
    // successful one invalidates pointers DeviceListGetName returned.
    std::vector<std::string> names;
    if (!enumerate(l->kind, names)) return 0;
    l->names.swap(names);
    return 1;
}

int kxreal::DeviceListGetCount(KXCodecDeviceList list) {
    auto* l = as<DeviceList>(list, FamDeviceList);
    return l ? int(l->names.size()) : 0;
}

const char* kxreal::DeviceListGetName(KXCodecDeviceList list, int index) {
    auto* l = as<DeviceList>(list, FamDeviceList);
    if (!l || index < 0 || size_t(index) >= l->names.size()) return nullptr;
    return l->names[size_t(index)].c_str();
}

void kxreal::DeviceListRelease(KXCodecDeviceList list) { delete as<DeviceList>(list, FamDeviceList); }
