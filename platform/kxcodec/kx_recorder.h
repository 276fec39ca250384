// The recorder's inner parts shared by its sources: the sound mixer timeline,
// the overlay layer and the encoder set-up.
#pragma once

#include "kx_model.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct SwrContext;

namespace kx {

constexpr int kMixRate = 44100;
constexpr int kMixChannels = 2;

inline int64_t usToSamples(int64_t us) { return us >= 0 ? (us * kMixRate + 500000) / 1000000 : -((-us * kMixRate + 500000) / 1000000); }
inline int64_t samplesToUs(int64_t n) { return n * 1000000 / kMixRate; }

// Converts any audio frame to interleaved float stereo at the mix rate.
class MixConverter {
public:
    ~MixConverter();
    // Appends the converted samples of `in` to `out` (frames = out.size() / 2).
    bool convert(const AVFrame* in, std::vector<float>& out);

private:
    SwrContext* swr_ = nullptr;
    int fmt_ = -1, rate_ = 0;
    AVChannelLayout layout_{};
};

// A float stereo timeline that sources add into; the encoder takes it in order.
class MixTimeline {
public:
    // Sums `frames` stereo frames at sample position `pos`; what lies before the
    // part already taken is dropped, and so is what lies more than kMaxAhead past it
    // (an encoder that fell behind: the sound held stays bounded).
    void add(int64_t pos, const float* data, int64_t frames);
    // Takes the frames [taken, upTo), silence where nothing was added.
    std::vector<float> take(int64_t upTo);
    int64_t taken() const { return base_; }
    int64_t held() const { return int64_t(acc_.size() / kMixChannels); }
    int64_t dropped() const { return dropped_; }
    static constexpr int64_t kMaxAhead = int64_t(kMixRate) * 10;

private:
    std::vector<float> acc_;
    int64_t base_ = 0;
    int64_t dropped_ = 0;
};

// Places the blocks of one source on the timeline by their own time stamps.
struct SourcePlacer {
    bool anchored = false;
    int64_t ts0 = 0, pos0 = 0, pausedAtAnchor = 0, lastTs = INT64_MIN, nextPos = 0;
    // Returns the sample position for a block of `frames` that arrived at recording
    // time `arrivalUs` with time stamp `ts` (INT64_MIN = none); `pausedUs` is the
    // paused total to subtract (0 for sources that subtract it themselves).
    int64_t place(int64_t ts, int64_t frames, int64_t arrivalUs, int64_t pausedUs);
};

// The watermark slots drawn into one premultiplied BGRA layer of the output size.
struct OverlayLayer {
    std::vector<uint8_t> bgra;  // premultiplied, width * 4 per row
    int width = 0, height = 0;
    int top = 0, bottom = 0;    // rows that hold anything
    bool empty() const { return bottom <= top; }
    void composite(uint8_t* dst, int stride) const;
};
class SlotPictures;
// The slots' pictures at `timeUs` come from `pictures` when given (kept decoders), else
// are read afresh.
OverlayLayer buildOverlay(const EditModel& m, int width, int height, int64_t timeUs = 0, SlotPictures* pictures = nullptr);

}  // namespace kx
