// The panels' spring: released at 0, near its place within its response, at rest by the
// end of its run.

#include <gtest/gtest.h>

#include "app/metronome/views/Spring.h"

namespace cadrillo {
namespace {

TEST(Spring, RisesWithinItsResponseAndRestsByTheEndOfItsRun) {
    const struct { double response, damping; } springs[] = {{0.36, 0.8}, {0.32, 0.85}};
    for (const auto& spring : springs) {
        SCOPED_TRACE(spring.response);
        EXPECT_NEAR(Spring::position(0, spring.response, spring.damping), 0, 1e-12);
        EXPECT_GT(Spring::position(spring.response / 2, spring.response, spring.damping), 0.85);
        EXPECT_NEAR(
            Spring::position(Spring::settleMilliseconds / 1000.0, spring.response, spring.damping),
            1, 0.002);
    }
}

}  // namespace
}  // namespace cadrillo
