#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "platform/audio/ThreadReaper.h"
#include "platform/audio/tests/EngineFixture.h"

namespace cadrillo {
namespace {

using namespace testsupport;

// The end of the application waits for the threads handed over only as long as its bound:
// one that finished is joined, one still inside a call that does not return is left to
// end with the process, and finishes unharmed should the call return after all.
TEST(ThreadReaper, StoppingJoinsWhatFinishedAndWaitsNoLongerThanItsBoundForTheRest) {
    auto release = std::make_shared<Signal>();
    auto ended = std::make_shared<Signal>();
    {
        ReapedThread quick([ended] { ended->raise(); });
        ReapedThread hung([release, ended] {
            release->waitFor(1, std::chrono::seconds(60));
            ended->raise();
        });
    }
    ASSERT_TRUE(ended->waitFor(1));
    EXPECT_GE(ThreadReaper::shared().unfinished(), 1u);
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_FALSE(ThreadReaper::shared().stop(std::chrono::milliseconds(200)));
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5))
        << "the stop waited past its bound";
    EXPECT_EQ(ThreadReaper::shared().unfinished(), 0u);
    release->raise();
    EXPECT_TRUE(ended->waitFor(2));

    // Handed over after a stop, a thread is reaped again.
    {
        ReapedThread again([ended] { ended->raise(); });
    }
    EXPECT_TRUE(ThreadReaper::shared().stop(std::chrono::seconds(10)));
    EXPECT_EQ(ended->count(), 3);
}

}  // namespace
}  // namespace cadrillo
