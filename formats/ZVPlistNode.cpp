/*
 * Turns the XML text of a property list into a tree of ZVPlistNode values. parseFile loads the
 * bytes and passes them to parse, which has TinyXML build a document, checks for a plist root and
 * hands its first child element to the recursive readValue. The result is all or nothing: an error
 * at any depth travels up as false with a message, and parse then drops the partly filled tree.
 * The nodes hold their own copies of the text, because the TinyXML document is gone once parse
 * returns.
 */
#include "ZVPlistNode.h"

#include <tinyxml.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// Deep documents are refused rather than risking the stack.
constexpr int kMaxDepth = 64;

bool readValue(const TiXmlElement* e, ZVPlistNode& out, int depth, std::string& error)
{
    // The top value has depth 0, so depths 0 to 64 pass and a value at depth 65 is refused.
    if (depth > kMaxDepth) {
        error = "nesting too deep";
        return false;
    }
    const char* tag = e->Value();
    const char* text = e->GetText();
    if (std::strcmp(tag, "dict") == 0) {
        out.kind = ZVPlistNode::Dict;
        const TiXmlElement* child = e->FirstChildElement();
        // Children are taken in pairs, a key element and then its value, and the last step of the
        // loop moves on to the next key. Two keys in a row fail, because the second is read as a
        // value and matches no known tag.
        while (child) {
            if (std::strcmp(child->Value(), "key") != 0) {
                error = std::string("expected <key> in <dict>, found <") + child->Value() + ">";
                return false;
            }
            const char* key = child->GetText();
            const TiXmlElement* valueElement = child->NextSiblingElement();
            if (!valueElement) {
                error = "a <key> without a value";
                return false;
            }
            ZVPlistNode value;
            if (!readValue(valueElement, value, depth + 1, error))
                return false;
            // An empty key element has null text and is stored under the empty string. A repeated
            // key is kept as a further entry.
            out.entries.emplace_back(key ? key : "", std::move(value));
            child = valueElement->NextSiblingElement();
        }
        return true;
    }
    if (std::strcmp(tag, "array") == 0) {
        out.kind = ZVPlistNode::Array;
        for (const TiXmlElement* child = e->FirstChildElement(); child; child = child->NextSiblingElement()) {
            ZVPlistNode value;
            if (!readValue(child, value, depth + 1, error))
                return false;
            out.items.push_back(std::move(value));
        }
        return true;
    }
    struct Scalar
    {
        const char* tag;
        ZVPlistNode::Kind kind;
    };
    static const Scalar scalars[] = {
        {"string", ZVPlistNode::String}, {"integer", ZVPlistNode::Integer}, {"real", ZVPlistNode::Real},
        {"date", ZVPlistNode::Date},     {"data", ZVPlistNode::Data},
    };
    for (const Scalar& s : scalars) {
        if (std::strcmp(tag, s.tag) == 0) {
            out.kind = s.kind;
            out.text = text ? text : "";
            return true;
        }
    }
    if (std::strcmp(tag, "true") == 0 || std::strcmp(tag, "false") == 0) {
        out.kind = ZVPlistNode::Boolean;
        // These elements have no text of their own, so the tag name, true or false, becomes the
        // value.
        out.text = tag;
        return true;
    }
    error = std::string("unknown element <") + tag + ">";
    return false;
}

} // namespace

const ZVPlistNode* ZVPlistNode::value(const std::string& key) const
{
    if (kind != Dict)
        return nullptr;
    // A linear search in file order, so the first of two equal keys wins.
    for (const auto& entry : entries)
        if (entry.first == key)
            return &entry.second;
    return nullptr;
}

std::unique_ptr<ZVPlistNode> ZVPlistNode::parse(const std::string& xml, std::string* error)
{
    std::string message;
    auto fail = [&](const std::string& m) {
        if (error)
            *error = m;
        return nullptr;
    };
    // Keep the blanks of string values.
    TiXmlBase::SetCondenseWhiteSpace(false);
    // Whitespace condensing is a static TinyXML setting: it has to be switched off before Parse
    // runs, and it stays off for later documents in the process.
    TiXmlDocument doc;
    doc.Parse(xml.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (doc.Error())
        return fail(doc.ErrorDesc() ? doc.ErrorDesc() : "parse error");
    const TiXmlElement* root = doc.RootElement();
    if (!root || std::strcmp(root->Value(), "plist") != 0)
        return fail("the root element is not <plist>");
    const TiXmlElement* top = root->FirstChildElement();
    if (!top)
        return fail("an empty <plist>");
    auto node = std::make_unique<ZVPlistNode>();
    if (!readValue(top, *node, 0, message))
        return fail(message);
    return node;
}

std::unique_ptr<ZVPlistNode> ZVPlistNode::parseFile(const std::string& path, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot open the file";
        return nullptr;
    }
    std::ostringstream bytes;
    // An empty file ends up as an empty string here, which parse refuses with an error.
    bytes << in.rdbuf();
    return parse(bytes.str(), error);
}
