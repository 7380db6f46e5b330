/*
 * Checks how a take and its layers become a list of files to play, each with a start position and
 * a gain. Layers refer to other takes by id, and make looks them up in the list it is given. A
 * stored file name with a folder part, or an empty one, yields no source.
 */
#include <gtest/gtest.h>

#include "core/analysis/TakeMixPlan.h"
#include "core/model/UUID.h"

using namespace cadrillo;
using Source = TakeMixPlan::Source;

namespace {

Take takeNamed(const std::string& file, std::optional<double> downbeat, double latency) {
    Take t(UUID::random(), file, file, distantPast);
    if (downbeat) t.downbeatOffset = Seconds(*downbeat);
    t.latencyOffset = Seconds(latency);
    return t;
}

}  // namespace

TEST(TakeMixPlan, LayersLineUpByTheirDownbeats) {
    auto take = takeNamed("b.m4a", 2.0, 0.05);
    const auto layer = takeNamed("a.m4a", 1.5, 0.03);
    const auto undated = takeNamed("c.m4a", std::nullopt, 0.2);
    // The second layer's id belongs to no take and is dropped. The repeated one stays, as a layer
    // may play twice with different gains.
    take.layers = {{layer.id, 0.7}, {UUID::random(), 1.0}, {undated.id, 0.5}, {layer.id, 1.2}};
    const std::vector takes{take, layer, undated};

    EXPECT_EQ(TakeMixPlan::make(take, takes, false).sources,
              (std::vector<Source>{{"b.m4a", Seconds(0.05), 1.0}}));
    const auto plan = TakeMixPlan::make(take, takes, true);
    ASSERT_EQ(plan.sources.size(), 4u);
    EXPECT_EQ(plan.sources[0], (Source{"b.m4a", Seconds(0.05), 1.0}));
    EXPECT_EQ(plan.sources[1].file, "a.m4a");
    // The layer's latency plus the difference of the downbeats: 0.03 + (1.5 - 2.0) = -0.47. A
    // negative start is kept, not cut to 0.
    EXPECT_NEAR(plan.sources[1].fileStart.value(), -0.47, 1e-12);
    EXPECT_EQ(plan.sources[1].gain, 0.7);
    // Without a downbeat there is nothing to line up, so the start is the layer's latency alone.
    EXPECT_EQ(plan.sources[2], (Source{"c.m4a", Seconds(0.2), 0.5}));
    EXPECT_EQ(plan.sources[3].gain, 1.2);
}

TEST(TakeMixPlan, StoredNamesOutsideTheTakesFolderAreLeftOut) {
    auto take = takeNamed("b.m4a", std::nullopt, 0);
    auto escaping = takeNamed("../../secret.m4a", std::nullopt, 0);
    auto nested = takeNamed("sub/a.m4a", std::nullopt, 0);
    take.layers = {{escaping.id, 1.0}, {nested.id, 1.0}};
    EXPECT_EQ(TakeMixPlan::make(take, std::vector{take, escaping, nested}, true).sources,
              (std::vector<Source>{{"b.m4a", Seconds(0), 1.0}}));
    EXPECT_TRUE(TakeMixPlan::make(escaping, std::vector{escaping}, true).sources.empty());
}

TEST(TakeMixPlan, ATakeWhoseOwnNameIsUnsafePlaysNothingNotEvenItsLayers) {
    const auto layer = takeNamed("a.m4a", std::nullopt, 0);
    for (const char* name : {"../b.m4a", "", "sub/b.m4a"}) {
        auto take = takeNamed(name, std::nullopt, 0);
        // The layer itself could be played, so an empty plan shows that the take's own name
        // decides for the whole mix.
        take.layers = {{layer.id, 1.0}};
        EXPECT_TRUE(TakeMixPlan::make(take, std::vector{take, layer}, true).sources.empty())
            << name;
    }
}
