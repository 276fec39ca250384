/*
 * Converts integers to and from bytes by shifts alone, so neither the host's byte order nor the
 * pointer's alignment matters. Lengths are not checked: readers and put functions need the full
 * width available at p, while the append functions grow the vector.
 */
#pragma once

#include <cstdint>
#include <vector>

// Fixed-width integers as the containers store them: read from bytes, put at a
// place, or appended. One copy for every format, so the library's files can be
// compiled together.
namespace AudioTagBytes {

inline uint16_t le16(const unsigned char* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t le32(const unsigned char* p)
{
    // Widened before shifting: as a plain int, a top byte of 0x80 or more would reach the sign
    // bit.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t le64(const unsigned char* p)
{
    // The high half must be 64 bits wide before the shift, as shifting a 32-bit value by 32 is
    // undefined.
    return uint64_t(le32(p)) | (uint64_t(le32(p + 4)) << 32);
}
inline uint16_t be16(const unsigned char* p)
{
    return uint16_t((p[0] << 8) | p[1]);
}
inline uint32_t be32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
inline uint64_t be64(const unsigned char* p)
{
    return (uint64_t(be32(p)) << 32) | be32(p + 4);
}

inline void putLE32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (v >> (8 * i)) & 0xFF;
}
inline void putLE64(unsigned char* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = (v >> (8 * i)) & 0xFF;
}
inline void putBE32(unsigned char* p, uint32_t v)
{
    p[0] = v >> 24;
    p[1] = (v >> 16) & 0xFF;
    p[2] = (v >> 8) & 0xFF;
    p[3] = v & 0xFF;
}
inline void putBE64(unsigned char* p, uint64_t v)
{
    putBE32(p, uint32_t(v >> 32));
    putBE32(p + 4, uint32_t(v));
}

inline void appendLE16(std::vector<unsigned char>& v, uint16_t x)
{
    v.push_back(x & 0xFF);
    // Needs no mask: 0x1234 appends 0x34, then 0x12.
    v.push_back(x >> 8);
}
inline void appendLE32(std::vector<unsigned char>& v, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back((x >> (8 * i)) & 0xFF);
}
inline void appendLE64(std::vector<unsigned char>& v, uint64_t x)
{
    for (int i = 0; i < 8; ++i)
        v.push_back((x >> (8 * i)) & 0xFF);
}
inline void appendBE32(std::vector<unsigned char>& v, uint32_t x)
{
    // Counts down to push the top byte first; i must be signed to end the loop at -1.
    for (int i = 3; i >= 0; --i)
        v.push_back((x >> (8 * i)) & 0xFF);
}

} // namespace AudioTagBytes
