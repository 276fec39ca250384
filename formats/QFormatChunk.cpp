/*
 * Stores each value as raw bytes in one string map, so a key holds whatever was written last, of
 * whatever type. Numbers pass through put and take, text and bools go straight to the map, and a
 * missing key reads as zero, false or empty text.
 */
#include "QFormatChunk.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

template <typename T> void QFormatChunk::put(const std::string& key, T value)
{
    m_store[key] = std::string(reinterpret_cast<const char*>(&value), sizeof(T));
}

// Reads no more than was stored into a zeroed value.
template <typename T> T QFormatChunk::take(const std::string& key) const
{
    T value{};
    auto it = m_store.find(key);
    // A 4-byte int read back as a 64-bit value fills four bytes and leaves the rest zero, so on a
    // little-endian machine 5 still reads as 5.
    if (it != m_store.end())
        std::memcpy(&value, it->second.data(), std::min(sizeof(T), it->second.size()));
    return value;
}

void QFormatChunk::setStringValue(std::string key, std::string value)
{
    m_store[key] = value;
}

void QFormatChunk::setIntValue(std::string key, int value)
{
    put<int32_t>(key, value);
}

void QFormatChunk::setInt64Value(std::string key, long long value)
{
    put<int64_t>(key, value);
}

void QFormatChunk::setBoolValue(std::string key, bool value)
{
    m_store[key] = std::string(1, value ? '\1' : '\0');
}

void QFormatChunk::setDoubleValue(std::string key, double value)
{
    put<double>(key, value);
}

std::string QFormatChunk::getStringValue(std::string key)
{
    auto it = m_store.find(key);
    return it == m_store.end() ? std::string() : it->second;
}

int QFormatChunk::getIntValue(std::string key)
{
    return take<int32_t>(key);
}

long long QFormatChunk::getInt64Value(std::string key)
{
    return take<int64_t>(key);
}

bool QFormatChunk::getBoolValue(std::string key)
{
    auto it = m_store.find(key);
    // The first byte decides, so the text "0" reads as true.
    return it != m_store.end() && !it->second.empty() && it->second[0] != '\0';
}

double QFormatChunk::getDoubleValue(std::string key)
{
    return take<double>(key);
}
