// Subtitles burnt into pictures: a subtitle file (or a subtitle stream of the source
// file) rendered by libass through libavfilter, styled from the edit model.
#pragma once

#include "kx_picture.h"

#include <string>

struct AVFilterGraph;
struct AVFilterContext;

namespace kx {

class SubtitleBurner {
public:
    ~SubtitleBurner();
    // `file` is the subtitle file, or the source file with `streamIndex` >= 0 (the
    // index among its subtitle streams). False when libass cannot read them.
    bool build(int width, int height, const std::string& file, int streamIndex, const EditModel& m);
    bool active() const { return graph_ != nullptr; }
    // Draws the subtitles shown at source time `timeUs` into the picture.
    bool apply(Picture& p, int64_t timeUs);

private:
    AVFilterGraph* graph_ = nullptr;
    AVFilterContext* src_ = nullptr;
    AVFilterContext* sink_ = nullptr;
    int width_ = 0, height_ = 0;
    int64_t delayUs_ = 0;
    int64_t lastPts_ = INT64_MIN;
};

// The subtitle style of the model as a libass style override ("" when nothing is set).
std::string subtitleStyle(const EditModel& m);

}  // namespace kx
