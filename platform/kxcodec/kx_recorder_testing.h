// Test and benchmark hooks of the recorder (not part of the application's interface).
#pragma once

#include <cstdint>

namespace kxcodec_testing {

// Waits until the recorder's encoder thread has taken every queued picture.
void recorderWaitIdle(void* recorder);
// Pictures written to the file and pictures dropped at the queue by the last recording.
int64_t recorderWrittenFrames(void* recorder);
int64_t recorderDroppedFrames(void* recorder);
// Frame slots that repeated the previous picture because none came in time (drops aside).
int64_t recorderLateFrames(void* recorder);

}  // namespace kxcodec_testing
