// The picture of a clock that a recording can be read back by: the monotonic clock's
// milliseconds (low 24 bits) as two rows of square blocks, the bits from the highest on
// and beneath them their complements, white for 1. A picture caught halfway between two
// paints, or blurred by the encoder, fails the complement check and reads as none.
#pragma once

#include <cstdint>
#include <ctime>

namespace zvclock {

constexpr int kBits = 24;
constexpr int kBlock = 24; // pixels a side
constexpr int kWidth = kBits * kBlock;
constexpr int kHeight = 2 * kBlock;
constexpr uint32_t kMask = (1u << kBits) - 1;

inline int64_t monotonicMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

inline uint32_t code(int64_t ms)
{
    return uint32_t(ms) & kMask;
}

// Whether block `bit` of row `row` is white for the value.
inline bool white(uint32_t value, int bit, int row)
{
    const bool one = (value >> (kBits - 1 - bit)) & 1u;
    return row == 0 ? one : !one;
}

// Reads the value from an 8-bit grey picture (rows of `stride` bytes) whose code's
// top-left corner lies at (x, y); -1 when it does not read as one.
inline int64_t read(const uint8_t* grey, int stride, int x, int y)
{
    uint32_t value = 0;
    for (int bit = 0; bit < kBits; ++bit) {
        bool rows[2];
        for (int row = 0; row < 2; ++row) {
            // The middle half of the block: its edges are blurred by the encoder.
            const int cx = x + bit * kBlock + kBlock / 4, cy = y + row * kBlock + kBlock / 4;
            int sum = 0;
            for (int dy = 0; dy < kBlock / 2; ++dy)
                for (int dx = 0; dx < kBlock / 2; ++dx)
                    sum += grey[(cy + dy) * stride + cx + dx];
            const int mean = sum / (kBlock / 2 * kBlock / 2);
            if (mean > 64 && mean < 192)
                return -1;
            rows[row] = mean >= 192;
        }
        if (rows[0] == rows[1])
            return -1;
        value = (value << 1) | (rows[0] ? 1u : 0u);
    }
    return value;
}

// The milliseconds from `a` to `b` of two values taken within a few hours of each other.
inline int64_t between(uint32_t a, uint32_t b)
{
    int64_t d = int64_t(b & kMask) - int64_t(a & kMask);
    if (d > int64_t(kMask / 2))
        d -= int64_t(kMask) + 1;
    else if (d < -int64_t(kMask / 2))
        d += int64_t(kMask) + 1;
    return d;
}

} // namespace zvclock
