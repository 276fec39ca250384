/*
 * Keeps a whole file in a byte vector behind the AudioTagStream interface, so parsers can be
 * tested without a disk. Reads and writes share one position, and a test can look at data directly
 * or make writes fail.
 */
#pragma once

#include "AudioTagStream.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// A growable in-memory stream for tests and fuzzing.
class VectorStream : public AudioTagStream
{
public:
    std::vector<unsigned char> data;
    int64_t pos = 0;
    // At -1 writes never fail; 2 lets two writes through and refuses the rest.
    int failWritesAfter = -1; // simulate a full disk after that many writes

    VectorStream() = default;
    explicit VectorStream(std::vector<unsigned char> d)
        : data(std::move(d))
    {
    }
    explicit VectorStream(const std::string& s)
        : data(s.begin(), s.end())
    {
    }
    int Read(void* buf, int count) override
    {
        if (count < 0)
            return -1;
        // Seek may go past the end. The inner max then makes this 0 and the position stays put.
        int64_t n = std::min<int64_t>(count, std::max<int64_t>(0, int64_t(data.size()) - pos));
        if (n > 0)
            std::memcpy(buf, data.data() + pos, size_t(n));
        pos += n;
        return int(n);
    }
    int Write(const void* buf, int count) override
    {
        if (count < 0)
            return -1;
        if (failWritesAfter == 0)
            return -1;
        if (failWritesAfter > 0)
            --failWritesAfter;
        // Writing past the end fills the gap with zeros: size 4, position 10 and count 2 give size
        // 12.
        if (pos + count > int64_t(data.size()))
            data.resize(size_t(pos + count));
        if (count)
            std::memcpy(data.data() + pos, buf, size_t(count));
        pos += count;
        return count;
    }
    int64_t Length() override { return int64_t(data.size()); }
    int64_t SetLength(int64_t length) override
    {
        // The 1 GiB cap keeps a damaged length field from using up memory.
        if (length < 0 || length > (int64_t(1) << 30))
            return -1;
        data.resize(size_t(length));
        pos = length;
        return length;
    }
    int64_t Tell() override { return pos; }
    int64_t Seek(int64_t p) override
    {
        if (p < 0)
            return -1;
        pos = p;
        return p;
    }
};
