/*
 * Checks two notions of equal titles: sameIgnoringCase ignores capitals and accent composition,
 * while compare also takes digit runs by value.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/model/FinderOrder.h"

using namespace cadrillo;

TEST(FinderOrder, TitlesAreTheSameInAnyCapitalsButNotWithOtherAccentsOrDigits) {
    struct Case {
        std::string a;
        std::string b;
        bool same;
    };
    // A differing accent, a leading zero or a trailing space is enough to keep two titles apart.
    const std::vector<Case> cases{
        {"Harbour Lights", "harbour LIGHTS", true},
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", true},  // Été, éTÉ
        {"E\xCC\x81t\xC3\xA9", "\xC3\x89t\xC3\xA9", true},  // decomposed and composed
        {"Blue Hour", "Blu\xC3\xA9 Hour", false},
        {"Song 2", "Song 02", false},
        {"Song", "Song ", false},
        {"", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FinderOrder::sameIgnoringCase(c.a, c.b), c.same) << c.a << " / " << c.b;
    // The file manager's order still takes digits by their value.
    EXPECT_EQ(FinderOrder::compare("Song 2", "Song 02"), 0);
}
