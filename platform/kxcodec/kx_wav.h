// WAV and AIFF files a writer left without their sizes: killed before it went back to
// write them at the end, or stopped by a full disk. The sizes and the samples' block size
// say what the file holds.
#pragma once

#include <string>

namespace kx {

// Gives a WAV file whose sizes are not written (or reach past its end) the sizes of the
// whole samples it holds, and cuts a sample a writer left half written. In place: only
// the two sizes change and the file gets shorter, so it needs no room on the disk.
// 1 finished, 2 nothing to do (not such a file), 0 failed.
int finishWav(const std::string& path);
// The same for an AIFF file: its form and sound sizes and its count of sample frames.
int finishAiff(const std::string& path);

}  // namespace kx
