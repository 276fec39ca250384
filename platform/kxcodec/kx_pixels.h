// Pixel storage that swscale may write into.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace kx {

// swscale's vector code converts whole blocks of pixels and may write past the
// last pixel of a row: 32 bytes past a 600-pixel BGRA row in the unscaled
// YUV to BGRA conversion of FFmpeg 5.1 on x86-64. Past the last row that is
// past the buffer, into the heap's next block. Every buffer the scaler writes
// into keeps this much room after its last byte.
constexpr size_t kScalerSlack = 256;

// Allocates kScalerSlack bytes more than asked for, so that a vector of it can
// be filled by the scaler up to its last row.
template <class T>
struct ScalerSlackAllocator {
    using value_type = T;
    ScalerSlackAllocator() = default;
    template <class U>
    ScalerSlackAllocator(const ScalerSlackAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T) + kScalerSlack)); }
    void deallocate(T* p, size_t) { ::operator delete(p); }
    template <class U>
    bool operator==(const ScalerSlackAllocator<U>&) const { return true; }
    template <class U>
    bool operator!=(const ScalerSlackAllocator<U>&) const { return false; }
};

// BGRA (or any) pixel bytes with the scaler's room after them.
using Pixels = std::vector<uint8_t, ScalerSlackAllocator<uint8_t>>;

}  // namespace kx
