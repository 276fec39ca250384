// Background sound of a conversion: the audio files (or streams) of the configuration's
// background slots, decoded once and summed into the output sound where they show.
#pragma once

#include "kx_model.h"

#include <vector>

namespace kx {

struct BackgroundSound {
    std::vector<float> samples;  // interleaved, at the output's rate and channels
    int channels = 2;
    int64_t showStart = 0, showLength = 0;  // output sample frames; length 0 = to the end
    bool loop = false;
    float gain = 1;

    // Decodes the slot's file or stream; false when the slot has none or it does not decode.
    bool load(const Slot& slot, int rate, int channels);
};

// All slots of the model with a file or stream source.
std::vector<BackgroundSound> loadBackgrounds(const EditModel& m, int rate, int channels);

// Adds the background sound at output sample frame `pos` into an encoder frame (any
// sample format), clipped to full scale.
void mixBackgrounds(const std::vector<BackgroundSound>& sounds, AVFrame* f, int64_t pos);

}  // namespace kx
