// Test and benchmark hooks of the recorder (not part of the application's interface).
#pragma once

#include <cstdint>
#include <functional>

namespace kxcodec_testing {

// Waits until the recorder's encoder thread has taken every queued picture.
void recorderWaitIdle(void* recorder);
// Pictures written to the file and pictures dropped at the queue by the last recording.
int64_t recorderWrittenFrames(void* recorder);
int64_t recorderDroppedFrames(void* recorder);
// Frame slots that repeated the previous picture because none came in time (drops aside).
int64_t recorderLateFrames(void* recorder);
// Holds the encoder thread before its next picture and sound while `hold` is set, a stop's
// drain included: an encoder that cannot keep up.
void recorderHoldEncoder(void* recorder, bool hold);
// Called on the encoder thread before each picture it encodes (empty: none), so that a
// test can make encoding as slow as it likes on its own clock.
void recorderOnEncode(void* recorder, std::function<void()> hook);
// How long the oldest picture waiting for the encoder has waited, in recording time (0
// when none waits).
int64_t recorderBacklogUs(void* recorder);
// What the running recording holds for its encoder: pictures queued, and sound frames
// mixed but not yet encoded; sound frames dropped because too much was held.
int64_t recorderQueuedPictures(void* recorder);
int64_t recorderHeldSoundFrames(void* recorder);
int64_t recorderDroppedSoundFrames(void* recorder);

}  // namespace kxcodec_testing
