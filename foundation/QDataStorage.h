#pragma once

#include <map>
#include <string>

// A typed key/value store kept in memory. Values are kept as their raw bytes,
// so a key has to be read back with the getter of the type it was stored with.
class QDataStorage
{
public:
    QDataStorage() = default;
    virtual ~QDataStorage() = default;

    virtual void setStringValue(std::string key, std::string value);
    virtual void setIntValue(std::string key, int value);
    virtual void setInt64Value(std::string key, long long value);
    virtual void setBoolValue(std::string key, bool value);
    virtual void setDoubleValue(std::string key, double value);
    virtual std::string getStringValue(std::string key);
    virtual int getIntValue(std::string key);
    virtual long long getInt64Value(std::string key);
    virtual bool getBoolValue(std::string key);
    virtual double getDoubleValue(std::string key);

private:
    template <typename T> void storeRaw(const std::string& key, T value);
    // Reads at most the stored size into a zeroed value, so a narrower stored
    // value never reads past its bytes.
    template <typename T> T readRaw(const std::string& key) const;

    std::map<std::string, std::string> m_values;
};
