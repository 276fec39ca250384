#pragma once

#include "FormatAllInfo.h"
#include "ZVPlistNode.h"

#include <memory>
#include <string>
#include <vector>

// One format of a category of the profile list.
struct FormatBaseInfo
{
    std::string title;
    std::string id;
    std::string ext;
    std::string category;
    std::string icon;
};

// Reader of the format profile property list. One instance per process, loaded
// once; lists and records it returns stay its own until the next call of the
// same operation.
class QPlistRead
{
public:
    static QPlistRead* getPlistRead(std::string path);

    std::vector<std::string> getCategories();
    std::vector<FormatBaseInfo>* getCategoriesInfoList(std::string category);
    FormatAllInfo* GetFormatInfoForPlist(std::string category, std::string id, std::string videoEncoder,
                                         std::string resolution, std::string audioEncoder, std::string channels);
    std::string getFormatInfoForKey(std::string category, std::string id, std::string key);
    std::string getCodecsForKey(std::string key);

    static void analysisTextInfo(std::string text, std::vector<std::string>& out);
    static void analysisTextInfo(std::string text, std::string unit, std::vector<std::string>& out);
    static void analysisFilter(std::string filter, std::string videoEncoder, std::vector<std::string>& out);

    bool isLoaded() const { return m_root != nullptr; }

    // Tests only: drops the process-wide reader so the next call loads again.
    static void releasePlistRead();

private:
    explicit QPlistRead(const std::string& path);
    const ZVPlistNode* findFormat(const std::string& category, const std::string& id) const;

    static QPlistRead* m_self;

    std::string m_path;
    std::unique_ptr<std::vector<FormatBaseInfo>> m_infoList;
    std::unique_ptr<FormatAllInfo> m_allInfo;
    std::vector<std::string> m_categories;
    std::unique_ptr<ZVPlistNode> m_root;
};

std::string& trim(std::string& text);
// The text of a key of a dictionary; an empty key means "supports".
std::string getDictValue(const ZVPlistNode* dictionary, std::string key);
