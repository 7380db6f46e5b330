/*
 * Checks a small cache that keeps one value for each key together with a stamp, where a lookup
 * succeeds only with the stamp last stored. The second test runs one sequence under two rules for
 * a full map: fill it, store once more, look up, clear.
 */
#include "core/multitrack/StampedCache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cadrillo {
namespace {

template <FullCache whenFull>
using Small = StampedCache<std::vector<int>, 3, whenFull>;

TEST(StampedCache, GivesAValueOnlyForTheStampItWasKeptWith) {
    Small<FullCache::emptiedByNewKey> cache;
    cache.store("a", "1", {1, 2});
    EXPECT_EQ(cache.find("a", "1"), (std::vector<int>{1, 2}));
    EXPECT_EQ(cache.find("a", "2"), std::nullopt);
    EXPECT_EQ(cache.find("b", "1"), std::nullopt);
    // A stale entry stays until stored again.
    EXPECT_EQ(cache.count(), 1u);
    cache.store("a", "2", {3});
    EXPECT_EQ(cache.find("a", "1"), std::nullopt);
    EXPECT_EQ(cache.find("a", "2"), (std::vector<int>{3}));
    // A found value is a copy: changing it leaves the kept one alone.
    auto found = cache.find("a", "2");
    found->push_back(4);
    EXPECT_EQ(cache.find("a", "2"), (std::vector<int>{3}));
    cache.remove("a");
    EXPECT_EQ(cache.find("a", "2"), std::nullopt);
}

TEST(StampedCache, AFullMapIsEmptiedAsItsRuleSays) {
    struct Case {
        bool anyStore;
        std::string key;
        std::size_t countAfter;
    };
    // The map is full with k0, k1 and k2. Storing k1 again with stamp "t" keeps three entries
    // under emptiedByNewKey, but under emptiedByAnyStore the map is emptied first and one remains.
    // A new key leaves one entry under both.
    for (const Case& c :
         {Case{false, "k1", 3}, Case{false, "new", 1}, Case{true, "k1", 1}, Case{true, "new", 1}}) {
        auto fill = [&](auto& cache) {
            for (int i = 0; i < 3; ++i)
                cache.store("k" + std::to_string(i), "s", {i});
            // A failed ASSERT_EQ leaves only the lambda, which must therefore return void.
            ASSERT_EQ(cache.count(), 3u);
            cache.store(c.key, "t", {9});
            EXPECT_EQ(cache.count(), c.countAfter) << c.anyStore << " " << c.key;
            EXPECT_EQ(cache.find(c.key, "t"), (std::vector<int>{9}));
            cache.clear();
            EXPECT_EQ(cache.count(), 0u);
        };
        if (c.anyStore) {
            Small<FullCache::emptiedByAnyStore> cache;
            fill(cache);
        } else {
            Small<FullCache::emptiedByNewKey> cache;
            fill(cache);
        }
    }
}

}  // namespace
}  // namespace cadrillo
