#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

// One value of an XML property list. Scalars keep their text; dictionaries keep
// their keys in file order.
struct ZVPlistNode
{
    enum Kind { None, String, Integer, Real, Boolean, Date, Data, Array, Dict };

    Kind kind = None;
    std::string text;
    std::vector<ZVPlistNode> items;                          // Array
    std::vector<std::pair<std::string, ZVPlistNode>> entries; // Dict

    bool isDict() const { return kind == Dict; }
    bool isArray() const { return kind == Array; }
    // The value of a dictionary key, or null (also for a non-dictionary).
    const ZVPlistNode* value(const std::string& key) const;

    // Parses the XML form of a property list; null with `error` set when the
    // text is not one.
    static std::unique_ptr<ZVPlistNode> parse(const std::string& xml, std::string* error = nullptr);
    static std::unique_ptr<ZVPlistNode> parseFile(const std::string& path, std::string* error = nullptr);
};
