// The API list: every row carries a known kind and a meaning, both engine tables answer
// every row, and the player's written calls agree with the kinds the list gives them.
#include "KXCodecFake.h"
#include "kx_player.h"
#include "kxcodec_dispatch.h"
#include "kxcodec_testing.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

struct Row {
    const char* family;
    const char* name;
    const char* kind;
    const char* meaning;
};

const Row kRows[] = {
#define KX_FN(family, ret, name, params, args, kind, meaning) {#family, #name, #kind, meaning},
#include "kxcodec_api.def"
#undef KX_FN
};

// Entry `index` of a dispatch table (one function pointer per row, in list order).
const void* entry(const KXCodecDispatch* table, size_t index) {
    return reinterpret_cast<const void* const*>(table)[index];
}

}  // namespace

TEST(ApiList, EveryRowHasAKnownKindAndAMeaning) {
    static_assert(sizeof(KXCodecDispatch) == sizeof(kRows) / sizeof(kRows[0]) * sizeof(void*), "one entry per row");
    const std::set<std::string> kinds = {"real", "stored", "query", "unsupported"};
    std::set<std::string> names;
    for (const Row& r : kRows) {
        EXPECT_TRUE(kinds.count(r.kind)) << r.name << " has the kind \"" << r.kind << '"';
        EXPECT_GT(std::string(r.meaning).size(), 3u) << r.name << " says nothing about its meaning";
        EXPECT_TRUE(names.insert(r.name).second) << r.name << " is listed twice";
        EXPECT_EQ(std::string(r.name).rfind(r.family, 0), 0u) << r.name << " is not named after its family";
    }
}

TEST(ApiList, BothEnginesAnswerEveryRowAndPlayerKindsMatchTheCode) {
    const KXCodecDispatch* real = kxcodec_testing::realDispatch();
    kxfake::FakeEngine fake;
    const KXCodecDispatch* faked = kxcodec_testing::activeDispatch();
    ASSERT_NE(faked, real);
    for (size_t i = 0; i < sizeof(kRows) / sizeof(kRows[0]); ++i) {
        const Row& r = kRows[i];
        EXPECT_NE(entry(real, i), nullptr) << r.name << " is missing from the real engine";
        EXPECT_NE(entry(faked, i), nullptr) << r.name << " is missing from the fake engine";
        if (std::string(r.family) != "Player") continue;
        // A written player call does real work (or refuses on purpose); stored and query rows
        // have none and fall back to the model store.
        const bool written = kx::writtenPlayerCall(r.name) != nullptr;
        const std::string kind = r.kind;
        if (written) EXPECT_TRUE(kind == "real" || kind == "unsupported") << r.name << " is written but listed as " << kind;
        else EXPECT_TRUE(kind != "unsupported") << r.name << " has no written call but is listed as " << kind;
    }
}
