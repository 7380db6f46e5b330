/*
 * Checks progress values and a throttle that lets at most one report through per interval. The
 * tests pass in both the clock and the sink, so no real time has to go by, and a report's count
 * shows which one got through.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/library/LoadProgressThrottle.h"

using namespace cadrillo;
using Seconds = LoadProgressThrottle::Seconds;

TEST(LoadProgress, EqualityAndLabel) {
    const LoadProgress a{"Blue Hour", "song.json", 3};
    EXPECT_EQ(a, (LoadProgress{"Blue Hour", "song.json", 3}));
    EXPECT_NE(a, (LoadProgress{"Blue Hour", "song.json", 4}));
    EXPECT_EQ(loadProgressLabel(a), "Blue Hour \u2014 song.json");
}

TEST(LoadProgressThrottle, PassesAtMostOncePerInterval) {
    const struct {
        double interval;
        // In the fourth row 0.06 is measured from 0.00, not from the dropped 0.04, and 0.11 from
        // 0.06. A gap equal to the interval passes.
        std::vector<double> times;
        std::vector<int> passed;  // indexes of the reports that reach the sink
    } cases[] = {
        {0.05, {100.0}, {0}},  // the first passes whatever the clock says
        {0.05, {0.00, 0.02, 0.05, 0.08}, {0, 2}},
        {0.0, {1.0, 1.0, 1.0}, {0, 1, 2}},
        // A dropped report does not move the window.
        {0.05, {0.00, 0.04, 0.06, 0.09, 0.11}, {0, 2, 4}},
        // A clock that goes back drops reports until it has caught up by the interval.
        {0.05, {1.00, 0.50, 0.90, 1.04, 1.05}, {0, 4}},
    };
    for (const auto& c : cases) {
        // The clock reads this variable by reference, so the loop below must advance this one and
        // not a counter of its own.
        std::size_t tick = 0;
        std::vector<int> passed;
        LoadProgressThrottle throttle(
            Seconds(c.interval), [&] { return Seconds(c.times[tick]); },
            [&](const LoadProgress& p) { passed.push_back(static_cast<int>(p.count)); });
        for (tick = 0; tick < c.times.size(); ++tick)
            throttle.report({"Item", "song.json", static_cast<int>(tick)});
        EXPECT_EQ(passed, c.passed) << "interval " << c.interval;
    }
}

TEST(LoadProgressThrottle, OneOfManyConcurrentReportsInOneWindowPasses) {
    std::atomic<int> passed{0};
    // The clock stands still, so after the first report the other 1599 fall within the same
    // window.
    LoadProgressThrottle throttle(
        Seconds(1.0), [] { return Seconds(5.0); }, [&](const LoadProgress&) { ++passed; });
    std::vector<std::jthread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i)
                throttle.report({"Item", "album.json", t * 1000 + i});
        });
    // Destroying the threads joins them, so the count is final when it is read.
    threads.clear();
    EXPECT_EQ(passed.load(), 1);
}
