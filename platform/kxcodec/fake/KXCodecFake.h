// Recording fake of the media engine for call-sequence tests.
//
// While a FakeEngine lives, every KXCodec_ call is logged as one line
// "Name(arg, arg, ...)" and answered by the fake: creators return new handles
// (printed as player#1, cfg#2, ...), opens/starts/adds/setters return 1, getters
// and queries 0 / null / "" unless scripted with answer()/answerText(). Frames,
// packets, pictures, crop calculators and image/level helpers are real engine
// objects, so code that reads their memory runs unchanged.
#pragma once

#include "kxcodec.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kxfake {

class FakeEngine {
public:
    FakeEngine();   // routes every KXCodec_ call to this fake
    ~FakeEngine();  // restores the real engine
    FakeEngine(const FakeEngine&) = delete;
    FakeEngine& operator=(const FakeEngine&) = delete;

    std::vector<std::string> log() const;
    // Lines whose call name starts with one of the prefixes (e.g. {"Recorder", "ConfigSetVideo"}).
    std::vector<std::string> calls(const std::vector<std::string>& prefixes) const;
    void clearLog();

    // Scripted answers for a call name: a queue, the last value sticks.
    // For calls that return an image buffer, a value N > 0 gives an N x N BMP;
    // for level blocks N values per channel (2 channels); for frames a new frame.
    void answer(const std::string& name, std::vector<int64_t> values);
    void answerDouble(const std::string& name, std::vector<double> values);
    void answerText(const std::string& name, std::vector<std::string> values);

    // Handles still referenced (by label, e.g. "stream#2 refs=1"); empty when all were released.
    std::vector<std::string> unreleased() const;
    bool expectAllReleased() const { return unreleased().empty(); }

    // The handle printed as `label` ("player#1"), or null.
    void* handle(const std::string& label) const;
    std::string label(const void* handle) const;

    // Fire the callbacks the code under test registered (on the calling thread).
    // Returns false when nothing is registered.
    bool fireFrame(void* player, void* frame, bool original = false);
    bool fireRecorderEvent(void* recorder, unsigned event, void* frame);
    bool fireTrackSeek(void* track, uint64_t timeUs);
};

}  // namespace kxfake
