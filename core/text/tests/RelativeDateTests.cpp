/*
 * Checks the wording of relativeDate against a fixed "now", so the results do not depend on the
 * running clock. A table covers past and future offsets, and a last check takes the earliest time
 * the clock can hold.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "core/text/RelativeDate.h"

using namespace cadrillo;
using namespace std::chrono;

TEST(RelativeDate, LargestWholeUnitInWords) {
    const system_clock::time_point now = sys_days{2026y / 12 / 14} + 12h;
    struct Case {
        seconds ago;
        const char* text;
    };
    // A positive offset lies in the past. Units are cut down to whole ones: 47h is still one day,
    // 20 days are two weeks.
    for (const Case& c : {Case{0s, "now"},
                          {59s, "now"},
                          {60s, "1 minute ago"},
                          {2h + 5min, "2 hours ago"},
                          {24h, "yesterday"},
                          {47h, "yesterday"},
                          {72h, "3 days ago"},
                          {days{7}, "last week"},
                          {days{20}, "2 weeks ago"},
                          {days{31}, "last month"},
                          {days{100}, "3 months ago"},
                          {days{366}, "last year"},
                          {days{800}, "2 years ago"},
                          {-30s, "now"},
                          {-2h, "in 2 hours"},
                          {-24h, "tomorrow"},
                          {-days{14}, "in 2 weeks"}})
        EXPECT_EQ(text::relativeDate(now - c.ago, now), c.text) << c.ago.count();
    // With 64-bit nanosecond ticks the gap is 2^63 ns, about 292.3 years and one tick more than a
    // signed count holds; a coarser clock would change the expected number.
    EXPECT_EQ(text::relativeDate(system_clock::time_point::min(), system_clock::time_point{}),
              "292 years ago");
}
