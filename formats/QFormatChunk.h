#pragma once

#include "IBaseChunk.h"

#include <map>
#include <string>

// A row record of the format pages that keeps typed values under text keys in
// a store of its own, apart from the base's store.
class QFormatChunk : public IBaseChunk
{
public:
    QFormatChunk() : IBaseChunk(false) {}
    ~QFormatChunk() override = default;

    void setStringValue(std::string key, std::string value) override;
    void setIntValue(std::string key, int value) override;
    void setInt64Value(std::string key, long long value) override;
    void setBoolValue(std::string key, bool value) override;
    void setDoubleValue(std::string key, double value) override;
    std::string getStringValue(std::string key) override;
    int getIntValue(std::string key) override;
    long long getInt64Value(std::string key) override;
    bool getBoolValue(std::string key) override;
    double getDoubleValue(std::string key) override;

private:
    template <typename T> void put(const std::string& key, T value);
    template <typename T> T take(const std::string& key) const;

    std::map<std::string, std::string> m_store;
};
