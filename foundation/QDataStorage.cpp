/*
 * Keeps typed values as byte strings in one map, where a later store under a key replaces the
 * earlier value whatever its type.
 */
#include "QDataStorage.h"

#include <algorithm>
#include <cstring>

// The bytes keep the machine's own order and size, so they are meant for reading back in the same
// process. The template is defined here and can only be instantiated from here.
template <typename T> void QDataStorage::storeRaw(const std::string& key, T value)
{
    m_values[key] = std::string(reinterpret_cast<const char*>(&value), sizeof(T));
}

template <typename T> T QDataStorage::readRaw(const std::string& key) const
{
    // A missing key reads as zero, so callers cannot tell it from a stored zero.
    T value{};
    auto it = m_values.find(key);
    if (it == m_values.end())
        return value;
    std::memcpy(&value, it->second.data(), std::min(sizeof(T), it->second.size()));
    return value;
}

void QDataStorage::setStringValue(std::string key, std::string value) { m_values[key] = value; }
void QDataStorage::setIntValue(std::string key, int value) { storeRaw<int>(key, value); }
void QDataStorage::setInt64Value(std::string key, long long value) { storeRaw<long long>(key, value); }
// Kept as one byte, 1 or 0, so the stored size does not depend on sizeof(bool).
void QDataStorage::setBoolValue(std::string key, bool value) { storeRaw<unsigned char>(key, value ? 1 : 0); }
void QDataStorage::setDoubleValue(std::string key, double value) { storeRaw<double>(key, value); }

std::string QDataStorage::getStringValue(std::string key)
{
    auto it = m_values.find(key);
    return it == m_values.end() ? std::string() : it->second;
}

int QDataStorage::getIntValue(std::string key) { return readRaw<int>(key); }
long long QDataStorage::getInt64Value(std::string key) { return readRaw<long long>(key); }
bool QDataStorage::getBoolValue(std::string key) { return readRaw<unsigned char>(key) != 0; }
double QDataStorage::getDoubleValue(std::string key) { return readRaw<double>(key); }
