/*
 * Writes small made-up buffers into a TunerFeed and checks how much it holds, what a window
 * returns and what makes it drop what it held. The fixture keeps a running capture time, so one
 * write follows on from the last unless a case gives its own time, rate or thread. Every test
 * starts with the feed on; switching it on again empties it, which the table tests use to start
 * each case afresh.
 */
#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <thread>

#include "app/audio/TunerFeed.h"

namespace cadrillo {
namespace {

struct Feed : ::testing::Test {
    TunerFeed feed;
    // The capture time just past what was written last.
    HostTime next{1'000'000'000};
    void SetUp() override { feed.setOn(true); }

    // Buffers that follow on from each other, unless a capture time is given.
    void write(const std::vector<std::vector<float>>& channels,
               std::optional<std::vector<std::int64_t>> list = std::nullopt, double rate = 44100,
               std::optional<HostTime> first = std::nullopt) {
        // Only pointers are passed, and the frame count comes from the first channel, so there
        // must be at least one channel and all must be equally long.
        std::vector<const float*> pointers;
        for (const auto& c : channels)
            pointers.push_back(c.data());
        const SampleFrames frames(static_cast<std::int64_t>(channels[0].size()));
        const HostTime at = first.value_or(next);
        feed.write(pointers, frames, at, rate, list);
        // Moves on by the buffer's own length: 10 frames at 44100 Hz last about 0.227 ms.
        next = HostTime(at.value() + toHostTime(toSeconds(frames, rate)).value());
    }
    // That many milliseconds after the end of what was written last.
    HostTime after(double milliseconds) const {
        // Worked out as a double so that the milliseconds may be negative. The clock starts at
        // 1,000,000,000, so going back 20 ms (20,000,000) stays above zero before the cast to
        // unsigned.
        return HostTime(
            static_cast<std::uint64_t>(static_cast<double>(next.value()) + milliseconds * 1e6));
    }
};

TEST_F(Feed, StoresTheChosenChannelsAveraged) {
    struct Case {
        std::vector<std::vector<float>> channels;
        std::optional<std::vector<std::int64_t>> list;
        std::vector<float> stored;  // empty: nothing stored
    };
    // The first case asks for channel 1 of a mono buffer, so nothing is stored. Averaging goes
    // frame by frame: (1 + 3) / 2 = 2 and (2 + 4) / 2 = 3, and no list means all channels.
    const std::vector<Case> cases{
        {{{1, 2}}, std::vector<std::int64_t>{1}, {}},
        {{{1, 2}, {3, 4}}, std::vector<std::int64_t>{1}, {3, 4}},
        {{{1, 2}, {3, 4}}, std::vector<std::int64_t>{0, 1}, {2, 3}},
        {{{1, 2}, {3, 4}}, std::nullopt, {2, 3}},
    };
    for (const auto& c : cases) {
        feed.setOn(true);
        write(c.channels, c.list);
        const auto state = feed.state();
        EXPECT_EQ(state.filled, c.stored.size());
        if (c.stored.empty()) continue;
        EXPECT_EQ(feed.window(2)->samples, c.stored);
        EXPECT_EQ(state.sampleRate, 44100);
    }
}

TEST_F(Feed, IgnoresWritesWhileOff) {
    feed.setOn(false);
    write({{1, 2, 3}});
    EXPECT_EQ(feed.state().filled, 0u);
    EXPECT_EQ(feed.state().received, 0);
    // The ignored write came at 44100, so 48000 shows that its rate wasn't taken over either.
    EXPECT_EQ(feed.state().sampleRate, 48000);
}

TEST_F(Feed, KeepsTheLatestRingfulInTimeOrder) {
    std::vector<float> ramp(40000);
    // Each sample's value is its own index, so the window's first and last values tell which
    // samples were kept.
    std::iota(ramp.begin(), ramp.end(), 0.0f);
    write({ramp});
    const auto state = feed.state();
    EXPECT_EQ(state.filled, TunerFeed::capacity);
    // Received counts all that was written, including samples no longer held.
    EXPECT_EQ(state.received, 40000);
    const auto window = feed.window(TunerFeed::capacity);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->samples.front(), 40000.0f - TunerFeed::capacity);
    EXPECT_EQ(window->samples.back(), 39999.0f);
    EXPECT_EQ(window->received, 40000);
}

TEST_F(Feed, AWindowLargerThanWhatIsFilledIsNoneAndWindowsDoNotConsume) {
    write({{1, 2, 3}});
    EXPECT_EQ(feed.window(4), std::nullopt);
    // Reading the same window twice gives the same samples, and a shorter one gives the newest: 2
    // and 3 of 1, 2, 3.
    EXPECT_EQ(feed.window(3)->samples, feed.window(3)->samples);
    EXPECT_EQ(feed.window(2)->samples, (std::vector<float>{2, 3}));
    feed.setOn(true);
    EXPECT_EQ(feed.window(1), std::nullopt) << "switching empties it";
}

// A window never joins audio across a gap or an overlap, nor two streams' buffers: the
// tuner's own input handing over to the recorder's, or one of them late.
TEST_F(Feed, AWindowHoldsOnlyAudioThatFollowsOnInOneStream) {
    const std::vector<float> ten(10, 1.0f);
    struct Case {
        const char* what;
        std::function<void()> second;
        std::size_t filled;
    };
    // Each buffer has 10 samples: 20 filled means the second joined the first, 10 that it replaced
    // it. A step back of 4 ms is still joined, one of 20 ms either way is not. In the last case
    // only the writing thread differs, and the join ends that write before the state is read.
    const std::vector<Case> cases{
        {"follows on", [&] { write({ten}); }, 20},
        {"its clock settling back by a few milliseconds",
         [&] { write({ten}, {}, 44100, after(-4)); }, 20},
        {"after a gap", [&] { write({ten}, {}, 44100, after(20)); }, 10},
        {"overlapping", [&] { write({ten}, {}, 44100, after(-20)); }, 10},
        {"at another rate", [&] { write({ten}, {}, 48000); }, 10},
        {"from another stream", [&] { std::thread([&] { write({ten}); }).join(); }, 10},
    };
    for (const auto& c : cases) {
        feed.setOn(true);
        write({ten});
        c.second();
        EXPECT_EQ(feed.state().filled, c.filled) << c.what;
        EXPECT_EQ(feed.state().received, 20) << c.what;
        // Eleven samples can't come from one buffer, so such a window exists only when the two
        // were joined.
        EXPECT_EQ(feed.window(11).has_value(), c.filled == 20) << c.what;
    }
}

}  // namespace
}  // namespace cadrillo
