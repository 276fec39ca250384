// A source read again from its first packet.
#include "kx_converter.h"

#include <cstring>

namespace kx {

bool rewindSource(Source& s, std::mutex& guard) {
    if (!s.fmt || !s.stream || !s.fmt->pb || !s.fmt->pb->seekable) return false;
    // After a seek Matroska's and MP4's readers drop every packet before the time of the key
    // picture they land on: sound that comes before the first picture (Opus's priming, a
    // soundtrack that starts first, a picture that starts late) would be lost. The file is
    // opened afresh instead.
    const char* name = s.fmt->iformat->name;
    if (std::strncmp(name, "matroska", 8) != 0 && std::strncmp(name, "mov,", 4) != 0) return seekSource(s, 0) >= 0;
    AVIOContext* io = nullptr;
    const bool copying = s.fmt->flags & AVFMT_FLAG_NOPARSE;
    AVFormatContext* fresh = openInput(s.stream, s.path.empty() ? "stream" : s.path.c_str(), &io, true, copying);
    if (!fresh || fresh->nb_streams != s.fmt->nb_streams) {
        if (fresh) avformat_close_input(&fresh);
        closeStreamIO(&io);
        return seekSource(s, 0) >= 0;
    }
    fresh->interrupt_callback.opaque = s.fmt->interrupt_callback.opaque;
    // Others may look at the source's streams meanwhile (a merge compares its parts with the first).
    std::lock_guard<std::mutex> lock(guard);
    avformat_close_input(&s.fmt);
    closeStreamIO(&s.io);
    s.fmt = fresh;
    s.io = io;
    return true;
}

}  // namespace kx
